#pragma once

#include <QString>

namespace tools {

// Makes every line end of a text that arrives in pieces one "\n": CR LF, a lone LF and a lone CR
// alike. A CR at the end of a piece waits to see whether an LF follows in the next one.
class LineBreaks {
public:
    QString convert(const QString &text);
    // The end of the text: a CR still waiting becomes its line break.
    QString finish();

    // A whole text at once.
    static QString normalised(const QString &text);

private:
    bool m_pendingCr = false;
};

} // namespace tools
