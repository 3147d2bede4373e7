#pragma once

#include "platform/InterfaceTable.h"

#include <fcntl.h>
#include <unistd.h>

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

    // A read takes what was written to linkChangeWriter, as the real table reads its announcements.
    Answer read() override
    {
        ++reads;
        char drained[64];
        while (m_pipe[0] >= 0 && ::read(m_pipe[0], drained, sizeof drained) > 0) {
        }
        if (m_answers.empty())
            return std::vector<platform::InterfaceRow>{};
        Answer next = m_answers.front();
        if (m_answers.size() > 1)
            m_answers.pop_front();
        return next;
    }

    // A descriptor that turns readable when the test writes to linkChangeWriter.
    int linkChangeDescriptor() override
    {
        if (m_pipe[0] < 0 && ::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        return m_pipe[0];
    }
    void linkChangesPending() override { ++pendingCalls; }
    int linkChangeWriter() const { return m_pipe[1]; }
    ~FakeInterfaceTable() override
    {
        for (const int fd : m_pipe)
            if (fd >= 0)
                ::close(fd);
    }

    int reads = 0;
    int pendingCalls = 0;

private:
    int m_pipe[2] = {-1, -1};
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
