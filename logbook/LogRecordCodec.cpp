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

// Reads one tagged text at `offset` of a whole record; on success moves `offset` past it.
StampReading readStamp(std::string_view record, std::size_t &offset, std::string_view &text)
{
    StampReading r;
    text = {};
    if (offset + 4 > LogRecordSize) {
        r.fault = StampFault::NoRoom;
        return r;
    }
    // offset + 4 lies within the record, which is whole: the bytes can be read directly.
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(record[i]); };
    r.tag = static_cast<std::uint16_t>(at(offset) | (at(offset + 1) << 8));
    r.length = static_cast<std::uint16_t>(at(offset + 2) | (at(offset + 3) << 8));
    if (r.tag != TextTag) {
        r.fault = StampFault::WrongTag;
        return r;
    }
    if (offset + 4 + r.length > LogRecordSize) {
        r.fault = StampFault::PastEnd;
        return r;
    }
    text = record.substr(offset + 4, r.length);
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

LogRecordView viewLogRecord(std::string_view record)
{
    LogRecordView v;
    v.description = record.substr(0, DescriptionLength);
    v.amount = decodeLogAmount(record);
    // The stamps as this system writes them, tried first: tag 8 and length 12, then tag 8 and
    // length 5. What the general reading below finds for them, with two comparisons.
    static constexpr char DayHeader[] = {8, 0, 12, 0}, TimeHeader[] = {8, 0, 5, 0};
    if (std::memcmp(record.data() + FirstStampOffset, DayHeader, 4) == 0 &&
        std::memcmp(record.data() + FirstStampOffset + 16, TimeHeader, 4) == 0) {
        v.day = {StampFault::None, TextTag, 12};
        v.time = {StampFault::None, TextTag, 5};
        v.dayText = record.substr(FirstStampOffset + 4, 12);
        v.timeText = record.substr(FirstStampOffset + 20, 5);
        return v;
    }
    std::size_t offset = FirstStampOffset;
    v.day = readStamp(record, offset, v.dayText);
    if (v.day.fault == StampFault::None)
        v.time = readStamp(record, offset, v.timeText);
    else
        v.time.fault = StampFault::Unreachable;
    return v;
}

DecodedLogRecord decodeLogRecord(std::string_view bytes)
{
    // Bytes missing at the end read as zeros, bytes past 70 are ignored.
    LogRecordBytes whole{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), LogRecordSize), whole.begin());
    LogRecordView v = viewLogRecord(std::string_view(whole.data(), whole.size()));
    DecodedLogRecord d;
    d.record.Description = fromWindows1252(v.description);
    d.record.Amount = Currency::fromRaw(v.amount);
    d.record.Day = fromWindows1252(v.dayText);
    d.record.Time = fromWindows1252(v.timeText);
    d.day = v.day;
    d.time = v.time;
    return d;
}

bool isDayStamp(std::string_view text)
{
    if (text.size() != 12 || text[3] != '-' || text[6] != '/' || text[9] != '/' ||
        !digits(text, 4, 1, 12) || !digits(text, 7, 1, 31) || !digits(text, 10, 0, 99))
        return false;
    // Tried on every record of a report, so without building a name for each day.
    static constexpr char names[] = "SunMonTueWedThuFriSat";
    for (const char *name = names; *name; name += 3)
        if (text[0] == name[0] && text[1] == name[1] && text[2] == name[2])
            return true;
    return false;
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
