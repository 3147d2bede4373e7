#include "monitor/tools/LongLines.h"

namespace tools {

QString LongLines::split(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / m_longest + 1);
    for (QChar c : text) {
        if (c == QLatin1Char('\n')) {
            m_column = 0;
        } else if (m_column == m_longest) {
            out += QLatin1Char('\n');
            m_column = 1;
        } else {
            ++m_column;
        }
        out += c;
    }
    return out;
}

} // namespace tools
