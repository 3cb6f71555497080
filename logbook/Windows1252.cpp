// Windows1252: conversion between the log book's code page and UTF-8.
#include "logbook/Windows1252.h"

#include "common/Text.h"

#include <cstdint>
#include <cstring>

namespace tollmark {

namespace {

// Code points of the bytes 0x80 to 0x9F; the rest of the code page equals Latin-1. The undefined
// bytes map to the control character of their own number.
constexpr char32_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t codePointOf(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return HighControls[byte - 0x80];
    return byte;
}

// The byte for a code point, or '?' when the code page has none.
char byteOf(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (HighControls[i] == cp)
            return static_cast<char>(0x80 + i);
    return '?';
}

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // The code page reaches no further than the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string toWindows1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        char32_t cp = 0;
        const std::size_t length = utf8SequenceAt(utf8, i, cp);
        if (length == 0) {
            // One "?" for the offending byte; the next byte starts afresh.
            out += '?';
            ++i;
            continue;
        }
        out += byteOf(cp);
        i += length;
    }
    return out;
}

std::string_view utf8OfWindows1252(unsigned char byte)
{
    struct Table
    {
        char bytes[256][3];
        unsigned char length[256];
        Table()
        {
            for (int b = 0; b < 256; ++b) {
                std::string utf8;
                appendUtf8(utf8, codePointOf(static_cast<unsigned char>(b)));
                length[b] = static_cast<unsigned char>(utf8.size());
                utf8.copy(bytes[b], utf8.size());
            }
        }
    };
    static const Table table;
    return std::string_view(table.bytes[byte], table.length[byte]);
}

namespace {

// The length of the plain ASCII run `bytes` starts with. Plain ASCII, what nearly every record
// holds, is UTF-8 as it is, so the run is found eight bytes at a time and then copied whole: the
// log window and the export read 100,000 descriptions in one go.
std::size_t asciiRun(std::string_view bytes)
{
    std::size_t n = 0;
    for (std::uint64_t word; n + 8 <= bytes.size(); n += 8) {
        std::memcpy(&word, bytes.data() + n, 8);
        if (word & 0x8080808080808080u)
            break;
    }
    while (n < bytes.size() && static_cast<unsigned char>(bytes[n]) < 0x80)
        ++n;
    return n;
}

} // namespace

std::string fromWindows1252(std::string_view bytes)
{
    const std::size_t ascii = asciiRun(bytes);
    std::string out(bytes.substr(0, ascii));
    if (ascii == bytes.size())
        return out;
    out.resize(ascii + (bytes.size() - ascii) * MaxUtf8PerWindows1252);
    char *end = writeFromWindows1252(out.data() + ascii, bytes.substr(ascii));
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

char *writeFromWindows1252(char *out, std::string_view bytes)
{
    const std::size_t ascii = asciiRun(bytes);
    std::memcpy(out, bytes.data(), ascii);
    out += ascii;
    for (char c : bytes.substr(ascii)) {
        const std::string_view utf8 = utf8OfWindows1252(static_cast<unsigned char>(c));
        std::memcpy(out, utf8.data(), utf8.size());
        out += utf8.size();
    }
    return out;
}

} // namespace tollmark
