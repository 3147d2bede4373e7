#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace platform {

// The failure of one operation: a number the windows can show or test, and a sentence for people.
struct Error {
    int code = 0;
    QString message;
};

// A value or the error that kept the operation from producing one. Failures are values: no
// service throws or ends the process.
template <typename T>
class Result {
public:
    Result(T value) : m_v(std::move(value)) {}
    Result(Error error) : m_v(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_v); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<T>(m_v); }
    T &value() & { return std::get<T>(m_v); }
    T &&value() && { return std::get<T>(std::move(m_v)); }
    const T *operator->() const { return &value(); }
    const T &operator*() const { return value(); }

    const Error &error() const { return std::get<Error>(m_v); }

private:
    std::variant<T, Error> m_v;
};

// For operations that produce nothing but may fail.
struct Done {};
using Status = Result<Done>;
inline Status ok() { return Done{}; }

} // namespace platform
