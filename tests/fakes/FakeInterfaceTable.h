#pragma once

#include "platform/InterfaceTable.h"

#include <deque>

namespace fakes {

// An interface table that answers with rows the test chose. Each read returns the next queued
// answer; once one is left it keeps answering with it.
class FakeInterfaceTable final : public platform::InterfaceTable {
public:
    using Answer = platform::Result<std::vector<platform::InterfaceRow>>;

    void setRows(std::vector<platform::InterfaceRow> rows)
    {
        m_answers.clear();
        m_answers.emplace_back(std::move(rows));
    }
    void queue(Answer answer) { m_answers.push_back(std::move(answer)); }
    // From now on every read fails.
    void fail(int code = 50)
    {
        m_answers.clear();
        queue(platform::Error{code, QStringLiteral("unsupported")});
    }

    Answer read() override
    {
        ++reads;
        if (m_answers.empty())
            return std::vector<platform::InterfaceRow>{};
        Answer next = m_answers.front();
        if (m_answers.size() > 1)
            m_answers.pop_front();
        return next;
    }

    int reads = 0;

private:
    std::deque<Answer> m_answers;
};

// A row with the given name and counters; the rest as a plain up Ethernet link.
inline platform::InterfaceRow makeRow(int index, const QString &name, std::uint64_t in = 0,
                                      std::uint64_t out = 0, int type = platform::IfTypeEthernet)
{
    platform::InterfaceRow row;
    row.index = index;
    row.type = type;
    row.mtu = 1500;
    row.adminStatus = platform::AdminUp;
    row.operStatus = platform::OperOperational;
    row.inOctets = in;
    row.outOctets = out;
    row.name = name;
    row.description = name;
    return row;
}

} // namespace fakes
