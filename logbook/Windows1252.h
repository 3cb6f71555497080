// Windows1252: the Windows code page the log book stores its texts in, to and from UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tollmark {

// UTF-8 text as Windows-1252 bytes, one byte a character. A character the code page lacks, and
// every byte of malformed UTF-8, becomes "?". The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same number, as
// Windows maps them, so every byte value survives a round trip.
std::string toWindows1252(std::string_view utf8);

// Windows-1252 bytes as UTF-8 text; every byte maps to one character.
std::string fromWindows1252(std::string_view bytes);

// The most bytes of UTF-8 one Windows-1252 byte becomes.
inline constexpr std::size_t MaxUtf8PerWindows1252 = 3;
// Writes the UTF-8 form of `bytes` at `out`, which has room for MaxUtf8PerWindows1252 bytes for
// each of them, and returns the end of what it wrote.
char *writeFromWindows1252(char *out, std::string_view bytes);

// The UTF-8 form of one Windows-1252 byte: one to three bytes, from a table made once.
std::string_view utf8OfWindows1252(unsigned char byte);

} // namespace tollmark
