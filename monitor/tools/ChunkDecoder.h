#pragma once

#include <QByteArray>
#include <QString>

namespace tools {

// Turns bytes that arrive in pieces into text: UTF-8 where the bytes are valid UTF-8, and every
// byte that is not part of a valid sequence as the Latin-1 character of that value. A sequence cut
// at the end of a piece waits for the next one, so split characters come out whole.
class ChunkDecoder {
public:
    QString decode(const QByteArray &bytes);
    // The end of the stream: a sequence still waiting is read as Latin-1.
    QString finish();

private:
    QByteArray m_pending; // the start of a sequence cut at the end of the last piece
};

} // namespace tools
