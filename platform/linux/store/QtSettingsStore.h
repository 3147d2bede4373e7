#pragma once

#include "platform/SettingsStore.h"

namespace platform {

// Per-user settings in QSettings' native store: ~/.config/<application>.conf, one group per section.
class QtSettingsStore final : public SettingsStore {
public:
    QString read(const QString &application, const QString &section, const QString &key,
                 const QString &defaultValue) const override;
    void write(const QString &application, const QString &section, const QString &key,
               const QString &value) override;
};

} // namespace platform
