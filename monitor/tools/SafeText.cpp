#include "monitor/tools/SafeText.h"

namespace tools {

QString SafeText::printable(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        const QChar::Category kind = c.category();
        if ((kind == QChar::Other_Control && c != QLatin1Char('\t') && c != QLatin1Char('\r')
             && c != QLatin1Char('\n'))
            || kind == QChar::Other_Format)
            c = QLatin1Char('.');
    }
    return shown;
}

} // namespace tools
