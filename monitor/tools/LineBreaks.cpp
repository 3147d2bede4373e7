#include "monitor/tools/LineBreaks.h"

namespace tools {

QString LineBreaks::convert(const QString &text)
{
    if (text.isEmpty())
        return {}; // a CR still waiting goes on waiting for the next piece
    QString out;
    out.reserve(text.size() + 1);
    qsizetype i = 0;
    if (m_pendingCr) {
        out += QLatin1Char('\n');
        m_pendingCr = false;
        if (text.startsWith(QLatin1Char('\n')))
            i = 1;
    }
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r')) {
            out += c;
            continue;
        }
        if (i + 1 == text.size()) {
            m_pendingCr = true;
            break;
        }
        out += QLatin1Char('\n');
        if (text[i + 1] == QLatin1Char('\n'))
            ++i;
    }
    return out;
}

QString LineBreaks::finish()
{
    const bool cr = m_pendingCr;
    m_pendingCr = false;
    return cr ? QStringLiteral("\n") : QString();
}

QString LineBreaks::normalised(const QString &text)
{
    LineBreaks breaks;
    QString out = breaks.convert(text);
    out += breaks.finish();
    return out;
}

} // namespace tools
