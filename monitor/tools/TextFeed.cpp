#include "monitor/tools/TextFeed.h"

#include <algorithm>

namespace tools {

TextFeed::TextFeed(std::function<void(const QString &)> sink, QObject *parent, int slice)
    : QObject(parent), m_sink(std::move(sink)), m_slice(slice)
{
}

void TextFeed::append(const QString &text)
{
    if (text.isEmpty())
        return;
    m_pending += text;
    schedule();
}

void TextFeed::clear()
{
    m_pending.clear();
    m_taken = 0;
}

void TextFeed::flush()
{
    while (!idle())
        feedOne();
}

void TextFeed::keepNewest(qsizetype characters)
{
    const qsizetype excess = pending() - characters;
    if (excess <= 0)
        return;
    const qsizetype cut = m_taken + excess;
    const qsizetype lineEnd = m_pending.indexOf(QLatin1Char('\n'), cut - 1);
    // From the next line start when one comes before the end, else mid-line.
    m_taken = lineEnd >= 0 && lineEnd + 1 < m_pending.size() ? lineEnd + 1 : cut;
    if (m_taken >= m_pending.size())
        clear();
}

void TextFeed::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // A queued call runs on the next turn of the event loop, after what is waiting there now.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            if (idle())
                return;
            feedOne();
            if (!idle())
                schedule();
        },
        Qt::QueuedConnection);
}

void TextFeed::feedOne()
{
    qsizetype size = std::min<qsizetype>(m_slice, pending());
    if (m_taken + size < m_pending.size() && m_pending.at(m_taken + size - 1) == QLatin1Char('\r')
        && m_pending.at(m_taken + size) == QLatin1Char('\n'))
        ++size;
    const QString slice = m_pending.mid(m_taken, size);
    m_taken += size;
    // The consumed front is dropped now and then, not on every slice (that would copy the rest).
    if (m_taken == m_pending.size())
        clear();
    else if (m_taken > 4 * m_slice && m_taken > m_pending.size() / 2) {
        m_pending.remove(0, m_taken);
        m_taken = 0;
    }
    m_sink(slice);
}

} // namespace tools
