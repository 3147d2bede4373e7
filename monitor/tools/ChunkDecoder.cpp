#include "monitor/tools/ChunkDecoder.h"

namespace tools {

namespace {

// Length of the UTF-8 sequence that `lead` starts, 0 for a byte that cannot start one.
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0; // continuation bytes, overlong leads C0/C1, F5-FF
}

// Whether `byte` may follow `lead` as the second byte; this rules out overlong forms,
// surrogates and code points above U+10FFFF. Later bytes only need to be continuations.
bool validSecond(unsigned char lead, unsigned char byte)
{
    switch (lead) {
    case 0xE0: return byte >= 0xA0 && byte <= 0xBF;
    case 0xED: return byte >= 0x80 && byte <= 0x9F;
    case 0xF0: return byte >= 0x90 && byte <= 0xBF;
    case 0xF4: return byte >= 0x80 && byte <= 0x8F;
    default: return byte >= 0x80 && byte <= 0xBF;
    }
}

} // namespace

QString ChunkDecoder::decode(const QByteArray &bytes)
{
    const QByteArray data = m_pending.isEmpty() ? bytes : m_pending + bytes;
    m_pending.clear();
    QString text;
    text.reserve(data.size());
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            text += QChar(lead);
            ++i;
            continue;
        }
        const int length = sequenceLength(lead);
        int valid = 1; // bytes of the sequence seen valid so far
        while (length > 0 && valid < length && i + valid < n) {
            const unsigned char byte = p[i + valid];
            if (valid == 1 ? !validSecond(lead, byte) : (byte & 0xC0) != 0x80)
                break;
            ++valid;
        }
        if (length > 0 && valid == length) {
            text += QString::fromUtf8(data.constData() + i, length);
            i += length;
        } else if (length > 0 && i + valid == n) {
            m_pending = data.mid(i); // cut by the end of the piece: wait for the rest
            break;
        } else {
            text += QChar(lead); // not UTF-8: the byte as Latin-1, then go on after it
            ++i;
        }
    }
    return text;
}

QString ChunkDecoder::finish()
{
    const QString rest = QString::fromLatin1(m_pending);
    m_pending.clear();
    return rest;
}

} // namespace tools
