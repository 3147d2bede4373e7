#pragma once

#include "platform/TcpTable.h"

#include <optional>
#include <vector>

namespace fakes {

// A TCP table that gives the rows the test sets, or the error it sets.
class FakeTcpTable final : public platform::TcpTable {
public:
    void setRows(std::vector<platform::TcpRow> rows)
    {
        m_rows = std::move(rows);
        m_failure.reset();
    }
    void fail(int code, const QString &message) { m_failure = platform::Error{code, message}; }

    platform::Result<std::vector<platform::TcpRow>> read() override
    {
        ++reads;
        if (m_failure)
            return *m_failure;
        return m_rows;
    }

    int reads = 0;

private:
    std::vector<platform::TcpRow> m_rows;
    std::optional<platform::Error> m_failure;
};

} // namespace fakes
