// Expected: a value, or the reason in words why there is none.
#pragma once

#include "common/Status.h"

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace tollmark {

// Stops the program: the value of an Expected was taken although it holds the failure `message`.
[[noreturn]] void valueOfAFailure(const std::string &message);

// What an operation that yields a value returns: either the value or a failed Status. Like
// Status it must be looked at; the value may only be taken when ok(). Taking it from a failure is
// a fault of the program: value(), * and -> then stop the program with the failure's message,
// rather than read what is not there.
//
//   Expected<LogRecord> r = book.read(3);
//   if (!r)
//       return r.status();
//   use(*r);
template <class T> class [[nodiscard]] Expected
{
public:
    // A value.
    Expected(T value) : m_value(std::move(value)) {}
    // A failure; `failure` must not be a success.
    Expected(Status failure) : m_status(std::move(failure)) { assert(!m_status.ok()); }
    static Expected failure(std::string message)
    {
        return Expected(Status::failure(std::move(message)));
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Success when there is a value, else the failure with its message.
    const Status &status() const { return m_status; }
    const std::string &message() const { return m_status.message(); }

    T &value() & { return checked(); }
    const T &value() const & { return checked(); }
    T &&value() && { return std::move(checked()); }
    T &operator*() & { return checked(); }
    const T &operator*() const & { return checked(); }
    T &&operator*() && { return std::move(checked()); }
    T *operator->() { return &checked(); }
    const T *operator->() const { return &checked(); }
    // The value, or `fallback` when there is none.
    T valueOr(T fallback) const & { return m_value ? *m_value : std::move(fallback); }

private:
    T &checked()
    {
        if (!m_value)
            valueOfAFailure(m_status.message());
        return *m_value;
    }
    const T &checked() const
    {
        if (!m_value)
            valueOfAFailure(m_status.message());
        return *m_value;
    }

    std::optional<T> m_value;
    Status m_status = Status::success();
};

} // namespace tollmark
