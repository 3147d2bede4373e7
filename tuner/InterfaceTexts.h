#pragma once

#include <QString>

#include <optional>

namespace tuner {

// The texts of the interface information list, in the window's language.
namespace InterfaceTexts {

constexpr int kRows = 18;

// Label of row 1..18.
QString rowLabel(int row, bool english);
// Type, administrative and operational status names; nothing for a number outside their tables
// (the cell then keeps its text).
std::optional<QString> typeName(int type, bool english);
std::optional<QString> adminStatus(int status, bool english);
std::optional<QString> operationalStatus(int status, bool english);

} // namespace InterfaceTexts

} // namespace tuner
