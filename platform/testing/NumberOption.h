// NumberOption: the number a benchmark's option gives, for their command lines.
#pragma once

#include <cerrno>
#include <cstdlib>

namespace tollmark {

// A decimal number from `low` to `high` in `text`, all of it; false for anything else, and then
// `value` is left as it was.
inline bool readNumber(const char *text, double low, double high, double &value)
{
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !(v >= low && v <= high))
        return false;
    value = v;
    return true;
}

} // namespace tollmark
