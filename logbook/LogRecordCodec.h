// LogRecordCodec: the 70 bytes of a log book record, written from and read into a LogRecord.
#pragma once

#include "common/LogRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tollmark {

// Layout of one record (numbers little-endian):
//   0  30  description, Windows-1252, blank-padded
//  30   8  amount, signed, ten-thousandths
//  38   2  tag of the day stamp (8: text)     40  2  its length n     42  n  its characters
//  42+n 2  tag of the time stamp (8: text)    44+n 2 its length m     46+n m its characters
//  rest    spare, written as zeros, ignored when read
inline constexpr std::size_t LogRecordSize = 70;
inline constexpr std::size_t DescriptionLength = 30;
inline constexpr std::uint16_t TextTag = 8;

using LogRecordBytes = std::array<char, LogRecordSize>;

// Why a stamp could not be read.
enum class StampFault
{
    None,
    WrongTag,   // its tag is not 8
    NoRoom,     // the record ends before its tag and length
    PastEnd,    // its length runs past the last byte of the record
    Unreachable // the stamp before it was unreadable, so where this one starts is unknown
};

struct StampReading
{
    StampFault fault = StampFault::None;
    std::uint16_t tag = 0;    // as found (meaningful for None, WrongTag and PastEnd)
    std::uint16_t length = 0; // as found (meaningful for None and PastEnd)
};

struct DecodedLogRecord
{
    LogRecord record; // an unreadable stamp is empty here
    StampReading day;
    StampReading time;
    bool stampsReadable() const
    {
        return day.fault == StampFault::None && time.fault == StampFault::None;
    }
};

// A record's fields where they lie in its bytes, for readers that go through many records:
// nothing is converted or copied. Texts are Windows-1252 bytes; an unreadable stamp's text is
// empty. Valid as long as the bytes it was made from.
struct LogRecordView
{
    std::string_view description; // all 30 bytes, blanks included
    std::int64_t amount = 0;
    StampReading day;
    StampReading time;
    std::string_view dayText;
    std::string_view timeText;
};

// The view of a record of exactly 70 bytes (`record.size()` must be LogRecordSize). Reads exactly
// as decodeLogRecord does.
LogRecordView viewLogRecord(std::string_view record);

// A description as the record holds it: converted to Windows-1252 ("?" for what it lacks), cut to
// 30 characters or padded with blanks to 30, and back to UTF-8.
std::string fixedDescription(std::string_view text);

// The record's 70 bytes. Stamps too long for the space left are cut so that the record never
// grows beyond 70 bytes (the system's own stamps, 12 and 5 characters, always fit).
LogRecordBytes encodeLogRecord(const LogRecord &record);

// Decodes the first 70 bytes of `bytes`; bytes missing at the end (a short fragment of a file)
// read as zeros, bytes past 70 are ignored. Any content is safe: lengths are taken from the
// record and checked against its end, and an unreadable stamp decodes as empty text.
DecodedLogRecord decodeLogRecord(std::string_view bytes);

// Only the amount, for totals; missing bytes read as zeros.
std::int64_t decodeLogAmount(std::string_view bytes);

// "Mon-01/15/96": a day name, month 01-12, day 01-31, two-digit year.
bool isDayStamp(std::string_view text);
// "17:05": hour 00-23, minute 00-59.
bool isTimeStamp(std::string_view text);

// A fault in words, for reports: "type tag 3, not 8", "length 65535 runs past byte 69", ...
std::string describeStampFault(const StampReading &reading);

} // namespace tollmark
