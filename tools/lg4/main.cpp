// lg4: prints and checks log book files from the command line.
#include "common/SystemLocale.h"
#include "tools/lg4/Lg4.h"

#include <cerrno>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace {

// Standard output written with write(2), keeping the reason of the first write that failed (a
// full disk): every later write fails too, and each failure leaves that reason in errno for the
// message that reports it.
class StandardOutput : public std::streambuf
{
public:
    StandardOutput() { setp(m_buffer, m_buffer + sizeof m_buffer); }
    ~StandardOutput() override { sync(); }

protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // Large pieces (an export's) go out as they are, without a copy into the buffer.
    std::streamsize xsputn(const char *data, std::streamsize size) override
    {
        if (size < static_cast<std::streamsize>(sizeof m_buffer) / 2)
            return std::streambuf::xsputn(data, size);
        if (sync() != 0 || !writeAll(data, static_cast<std::size_t>(size)))
            return 0;
        return size;
    }
    int sync() override
    {
        const bool written = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(m_buffer, m_buffer + sizeof m_buffer);
        return written ? 0 : -1;
    }

private:
    bool writeAll(const char *p, std::size_t n)
    {
        while (m_error == 0 && n > 0) {
            const ssize_t written = ::write(STDOUT_FILENO, p, n);
            if (written < 0) {
                if (errno != EINTR)
                    m_error = errno;
                continue;
            }
            p += written;
            n -= static_cast<std::size_t>(written);
        }
        if (m_error == 0)
            return true;
        errno = m_error;
        return false;
    }

    char m_buffer[1 << 16];
    int m_error = 0;
};

} // namespace

int main(int argc, char **argv)
{
    tollmark::takeSystemLocale();
    std::vector<std::string> args(argv + 1, argv + argc);
    StandardOutput standardOutput;
    std::ostream out(&standardOutput);
    return tollmark::runLg4(args, tollmark::lg4PlacesOfThisProcess(), out, std::cerr);
}
