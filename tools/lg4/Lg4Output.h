// Lg4Output: what lg4's commands make their text with: a log book read in pieces on every
// processor with the running total handed from piece to piece, and text put straight into place.
#pragma once

#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace tollmark {

// A running total of raw amounts; lost for good once it leaves the currency's range.
struct RunningTotal
{
    std::int64_t raw = 0;
    bool lost = false;
    void add(std::int64_t amount) { lost = lost || __builtin_add_overflow(raw, amount, &raw); }
};

// Where a piece of a log book starts: the running total of the records counted before it, and
// how many they are.
struct PieceStart
{
    RunningTotal total;
    std::int64_t counted = 0;
};

// Reads `log` in pieces of `records` records on as many threads as this process may use (up to 8)
// and hands each piece's text to `take` in order as soon as it and those before it are made; a few
// pieces per thread are made ahead at most, so the memory stays the same however long the file.
// `starts` holds where each piece starts, and last where the next file would: given whole, or
// given only the first and found as the pieces are read, by adding up the records of each that
// `counts` (all when it is empty). Once a piece's start is known, `make(piece, first, records,
// start, text)` writes the text of its records (the first of them numbered `first`) at `text`
// (room for `bytes` a record) and answers where it ends. A piece that cannot be read is made as one
// without records; the text ends before it and its failure is answered.
using Counts = std::function<bool(const LogRecordView &)>;
using MakeText =
    std::function<char *(std::size_t piece, std::int64_t first, std::string_view records,
                         const PieceStart &start, char *text)>;
Status makePieces(const LogFileReader &log, std::size_t records, std::size_t bytes,
                  std::vector<PieceStart> &starts, const Counts &counts, const MakeText &make,
                  const std::function<void(std::size_t piece, std::string_view text)> &take);

inline char *put(char *p, std::string_view text)
{
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// The first N bytes of `text`, in a copy of a size the compiler knows.
template <std::size_t N> char *put(char *p, std::string_view text)
{
    std::memcpy(p, text.data(), N);
    return p + N;
}

inline char *putTwoDigits(char *p, unsigned value)
{
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
    return p + 2;
}

// An amount of ten-thousandths in plain decimal with exactly four places ("2.5000", "-0.0100") at
// `p`; answers where it ends (25 bytes of room).
char *putFourPlaces(char *p, std::int64_t raw);

constexpr std::uint64_t everyByte(unsigned char b)
{
    return 0x0101010101010101ull * b;
}

// The zero bytes of `word`, marked by their high bit: none is marked when there is none, and the
// lowest marked byte is zero (a borrow may mark bytes above it).
constexpr std::uint64_t zeroBytes(std::uint64_t word)
{
    return (word - everyByte(1)) & ~word & everyByte(0x80);
}

// Whether the `size` bytes at `text` are all printable ASCII other than `a` and `b`, looked at
// eight at a time (the last word overlapping the one before) and without a branch.
inline bool plainAscii(const char *text, std::size_t size, unsigned char a = 0x7F,
                       unsigned char b = 0x7F)
{
    std::uint64_t other = 0;
    for (std::size_t at = 0; at < size; at += 8) {
        std::uint64_t word = everyByte(' ');
        std::memcpy(&word, text + (size < 8 ? 0 : std::min(at, size - 8)),
                    std::min<std::size_t>(size, 8));
        // Below 0x20 (the high bit set by a borrow, in a byte that had none), from 0x80, DEL, `a`
        // and `b`.
        other |= ((word - everyByte(0x20)) & ~word) | word | zeroBytes(word ^ everyByte(0x7F)) |
                 zeroBytes(word ^ everyByte(a)) | zeroBytes(word ^ everyByte(b));
    }
    return (other & everyByte(0x80)) == 0;
}

} // namespace tollmark
