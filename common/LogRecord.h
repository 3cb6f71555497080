// LogRecord: one booked charge as the log book holds it.
#pragma once

#include "common/Currency.h"

#include <string>

namespace tollmark {

// The in-memory form of a 70-byte log book record. Texts are UTF-8; the log book stores them in
// the Windows code page. Description is what was charged, Day the booking date
// ("ddd-mm/dd/yy"), Time the booking time ("hh:mm").
struct LogRecord
{
    std::string Description;
    Currency Amount;
    std::string Day;
    std::string Time;

    friend bool operator==(const LogRecord &, const LogRecord &) = default;
};

} // namespace tollmark
