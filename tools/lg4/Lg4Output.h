// Lg4Output: what lg4's commands write their text with: a buffer in large pieces, digits at
// speed, and pieces of work made on several threads and written in order.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// "00" to "99", for writing two digits at once.
inline constexpr struct DigitPairs
{
    char text[200];
    constexpr DigitPairs() : text()
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
} Pairs;

inline char *putTwoDigits(char *p, unsigned value)
{
    p[0] = Pairs.text[2 * value];
    p[1] = Pairs.text[2 * value + 1];
    return p + 2;
}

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

// The bytes of `word` that are not printable ASCII (below 0x20, DEL, from 0x80), marked by their
// high bit; none is marked when all are.
constexpr std::uint64_t unprintableBytes(std::uint64_t word)
{
    return (((word - everyByte(0x20)) & ~word) | word | zeroBytes(word ^ everyByte(0x7F))) &
           everyByte(0x80);
}

// Whether the N bytes at `text` are all printable ASCII, looked at eight at a time and without a
// branch (for N from 8 the last word overlaps the one before).
template <std::size_t N> bool printableAscii(const char *text)
{
    static_assert(N >= 1);
    std::uint64_t other = 0;
    if constexpr (N < 8) {
        std::uint64_t word = everyByte(' ');
        std::memcpy(&word, text, N);
        other = unprintableBytes(word);
    } else {
        for (std::size_t at = 0; at + 8 < N; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, text + at, 8);
            other |= unprintableBytes(word);
        }
        std::uint64_t last;
        std::memcpy(&last, text + N - 8, 8);
        other |= unprintableBytes(last);
    }
    return other == 0;
}

// Output written straight into a buffer that goes to the stream in large pieces.
class Sink
{
public:
    explicit Sink(std::ostream &out) : m_out(out), m_data(Size) {}
    ~Sink() { flush(); }
    // Room for `n` more bytes at the returned place; commit() says how far it was filled.
    char *room(std::size_t n)
    {
        if (m_used + n > m_data.size()) {
            flush();
            if (n > m_data.size())
                m_data.resize(n);
        }
        return m_data.data() + m_used;
    }
    void commit(char *end) { m_used = static_cast<std::size_t>(end - m_data.data()); }
    // A large piece goes to the stream as it is, without a copy.
    void write(std::string_view text)
    {
        if (text.size() < Size / 2)
            return commit(put(room(text.size()), text));
        flush();
        m_out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    void flush()
    {
        m_out.write(m_data.data(), static_cast<std::streamsize>(m_used));
        m_used = 0;
    }
    static char *put(char *p, std::string_view text)
    {
        std::memcpy(p, text.data(), text.size());
        return p + text.size();
    }
    // The first N bytes of `text`, in a copy of fixed size.
    template <std::size_t N> static char *put(char *p, std::string_view text)
    {
        std::memcpy(p, text.data(), N);
        return p + N;
    }

private:
    static constexpr std::size_t Size = 1 << 18;
    std::ostream &m_out;
    std::vector<char> m_data;
    std::size_t m_used = 0;
};

// The decimal text of record numbers, which mostly go up by one: counted on in the text itself,
// once a number is written, so that the next one is ready (and the copy out of the text never
// waits for bytes just stored into it).
class NumberText
{
public:
    // The text of `n` (from 1), put in one copy of fixed size: 20 bytes are written.
    char *put(char *p, std::int64_t n)
    {
        if (n != m_value) {
            char digits[20];
            const std::size_t size =
                static_cast<std::size_t>(std::to_chars(digits, digits + 20, n).ptr - digits);
            m_first = End - size;
            std::memcpy(m_text + m_first, digits, size);
        }
        std::memcpy(p, m_text + m_first, 20);
        p += End - m_first;
        // n + 1: the nines at the end turn to zeros, and the digit before them goes up.
        std::size_t d = End;
        while (d > m_first && m_text[d - 1] == '9')
            m_text[--d] = '0';
        if (d == m_first)
            m_text[--m_first] = '1';
        else
            ++m_text[d - 1];
        m_value = n + 1;
        return p;
    }

private:
    // The digits end at End: 19 at most and room for a carry into a new first digit; then room
    // for the copy of fixed size to read.
    static constexpr std::size_t End = 21;
    char m_text[End + 20] = {};
    std::size_t m_first = End;
    std::int64_t m_value = 0; // the number the text holds; 0 for none
};

// Makes pieces of text on as many threads as this process may use (up to 8; one piece at a time
// where there is one processor) and hands each to `take` in the order of the pieces as soon as it
// and those before it are made: a file of a million records is read and formatted on every
// processor while what is made is written. A few pieces per thread are made ahead at most, so the
// memory stays the same however long the file. The threads and the buffers are kept from one run
// to the next.
class Piecework
{
public:
    // `make(i, buffer)` writes piece i's text into `buffer` (room for `bytes`) and answers where
    // it ends.
    using Make = std::function<char *(std::size_t piece, char *buffer)>;
    using Take = std::function<void(std::size_t piece, std::string_view text)>;
    Piecework();
    ~Piecework();
    Piecework(const Piecework &) = delete;
    Piecework &operator=(const Piecework &) = delete;
    void run(std::size_t pieces, std::size_t bytes, const Make &make, const Take &take);

private:
    struct Crew;
    std::unique_ptr<Crew> m_crew;
};

} // namespace tollmark
