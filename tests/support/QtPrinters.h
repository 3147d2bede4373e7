#pragma once

// Lets GoogleTest print Qt values readably in failure messages. Included into every test.
#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
