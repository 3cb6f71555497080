// Status: the outcome of an operation that can fail, with the reason in words for the user.
#pragma once

#include <string>
#include <utility>

namespace tollmark {

// Routines never let exceptions out; an operation whose failure the caller must handle returns
// a Status. The message names what failed and why ("Tally.lg4: Permission denied").
class [[nodiscard]] Status
{
public:
    static Status success() { return Status(); }
    static Status failure(std::string message) { return Status(std::move(message)); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const std::string &message() const { return m_message; }

private:
    Status() = default;
    explicit Status(std::string message) : m_ok(false), m_message(std::move(message)) {}
    bool m_ok = true;
    std::string m_message;
};

} // namespace tollmark
