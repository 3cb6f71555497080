// LogRecordCodec: encoding and bounds-checked decoding of 70-byte log records.
#include "logbook/LogRecordCodec.h"

#include "common/DateTime.h"
#include "logbook/Windows1252.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tollmark {

namespace {

constexpr std::size_t AmountOffset = 30;
constexpr std::size_t FirstStampOffset = 38;

unsigned char byteAt(std::string_view bytes, std::size_t offset)
{
    return offset < bytes.size() && offset < LogRecordSize
               ? static_cast<unsigned char>(bytes[offset])
               : 0;
}

std::uint16_t word(std::string_view bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(byteAt(bytes, offset) | (byteAt(bytes, offset + 1) << 8));
}

// The `length` bytes at `offset` within the record, missing ones (a short fragment) as zeros.
std::string fieldAt(std::string_view bytes, std::size_t offset, std::size_t length)
{
    std::string field(length, '\0');
    const std::size_t end = std::min(bytes.size(), LogRecordSize);
    if (offset < end)
        bytes.substr(offset, std::min(length, end - offset)).copy(field.data(), length);
    return field;
}

void putWord(LogRecordBytes &out, std::size_t offset, std::uint16_t value)
{
    out[offset] = static_cast<char>(value & 0xFF);
    out[offset + 1] = static_cast<char>(value >> 8);
}

// Writes one tagged text at `offset`, cut to at most `room` characters; returns the offset after
// it.
std::size_t putStamp(LogRecordBytes &out, std::size_t offset, const std::string &text,
                     std::size_t room)
{
    std::string bytes = toWindows1252(text).substr(0, room);
    putWord(out, offset, TextTag);
    putWord(out, offset + 2, static_cast<std::uint16_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset + 4));
    return offset + 4 + bytes.size();
}

// Reads one tagged text at `offset`; on success moves `offset` past it.
StampReading readStamp(std::string_view bytes, std::size_t &offset, std::string &text)
{
    StampReading r;
    text.clear();
    if (offset + 4 > LogRecordSize) {
        r.fault = StampFault::NoRoom;
        return r;
    }
    r.tag = word(bytes, offset);
    r.length = word(bytes, offset + 2);
    if (r.tag != TextTag) {
        r.fault = StampFault::WrongTag;
        return r;
    }
    if (offset + 4 + r.length > LogRecordSize) {
        r.fault = StampFault::PastEnd;
        return r;
    }
    text = fromWindows1252(fieldAt(bytes, offset + 4, r.length));
    offset += 4 + r.length;
    return r;
}

bool digits(std::string_view text, std::size_t at, int low, int high)
{
    char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
        return false;
    int value = (a - '0') * 10 + (b - '0');
    return value >= low && value <= high;
}

} // namespace

std::string fixedDescription(std::string_view text)
{
    std::string bytes = toWindows1252(text);
    bytes.resize(DescriptionLength, ' ');
    return fromWindows1252(bytes);
}

LogRecordBytes encodeLogRecord(const LogRecord &record)
{
    LogRecordBytes out{};
    std::string description = toWindows1252(record.Description);
    description.resize(DescriptionLength, ' ');
    std::copy(description.begin(), description.end(), out.begin());

    auto amount = static_cast<std::uint64_t>(record.Amount.raw());
    for (std::size_t i = 0; i < 8; ++i)
        out[AmountOffset + i] = static_cast<char>((amount >> (8 * i)) & 0xFF);

    // Two headers of 4 bytes each leave 24 characters for both stamps together.
    constexpr std::size_t StampRoom = LogRecordSize - FirstStampOffset - 8;
    std::size_t next = putStamp(out, FirstStampOffset, record.Day, StampRoom);
    putStamp(out, next, record.Time, StampRoom - (next - FirstStampOffset - 4));
    return out;
}

std::int64_t decodeLogAmount(std::string_view bytes)
{
    std::uint64_t amount = 0;
    if (bytes.size() >= AmountOffset + 8 && std::endian::native == std::endian::little) {
        std::memcpy(&amount, bytes.data() + AmountOffset, 8);
    } else {
        for (std::size_t i = 0; i < 8; ++i)
            amount |= static_cast<std::uint64_t>(byteAt(bytes, AmountOffset + i)) << (8 * i);
    }
    return static_cast<std::int64_t>(amount);
}

DecodedLogRecord decodeLogRecord(std::string_view bytes)
{
    DecodedLogRecord d;
    d.record.Description = fromWindows1252(fieldAt(bytes, 0, DescriptionLength));
    d.record.Amount = Currency::fromRaw(decodeLogAmount(bytes));

    std::size_t offset = FirstStampOffset;
    d.day = readStamp(bytes, offset, d.record.Day);
    if (d.day.fault == StampFault::None)
        d.time = readStamp(bytes, offset, d.record.Time);
    else
        d.time.fault = StampFault::Unreachable;
    return d;
}

bool isDayStamp(std::string_view text)
{
    if (text.size() != 12 || text[3] != '-' || text[6] != '/' || text[9] != '/')
        return false;
    bool knownDay = false;
    for (int d = 0; d < 7; ++d)
        knownDay = knownDay || text.substr(0, 3) == weekdayAbbreviation(d);
    return knownDay && digits(text, 4, 1, 12) && digits(text, 7, 1, 31) && digits(text, 10, 0, 99);
}

bool isTimeStamp(std::string_view text)
{
    return text.size() == 5 && text[2] == ':' && digits(text, 0, 0, 23) && digits(text, 3, 0, 59);
}

std::string describeStampFault(const StampReading &reading)
{
    switch (reading.fault) {
    case StampFault::None:
        return "readable";
    case StampFault::WrongTag:
        return "type tag " + std::to_string(reading.tag) + ", not " + std::to_string(TextTag);
    case StampFault::NoRoom:
        return "no room left for its tag and length";
    case StampFault::PastEnd:
        return "length " + std::to_string(reading.length) + " runs past byte " +
               std::to_string(LogRecordSize - 1);
    case StampFault::Unreachable:
        return "not reachable behind the unreadable stamp before it";
    }
    return {};
}

} // namespace tollmark
