#pragma once

#include "platform/RegistryStore.h"

#include <QString>

#include <optional>

// Reads a text value of the registry: the value without its terminating NUL, or nothing when the
// key or value is missing, is not text, or holds more than 1024 bytes. The key is opened for
// reading only and closed in every case.
std::optional<QString> GetKeyValue(platform::RegistryStore &registry, platform::RegistryRoot root,
                                   const QString &keyPath, const QString &valueName);
