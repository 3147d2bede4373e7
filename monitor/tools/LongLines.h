#pragma once

#include <QString>

namespace tools {

// Breaks lines longer than a limit into several, for text that arrives in pieces: a text box
// lays out a visible line whole, and a line of tens of thousands of characters holds the window
// for a large part of a second. Line breaks are "\n"; the count of characters since the last one
// carries over from piece to piece.
class LongLines {
public:
    explicit LongLines(int longest) : m_longest(longest) {}

    QString split(const QString &text);

private:
    int m_longest;
    int m_column = 0; // characters since the last line break
};

} // namespace tools
