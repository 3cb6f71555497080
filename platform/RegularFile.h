// RegularFile: an open regular file; anything else a name may lead to is refused before it is read.
#pragma once

#include "common/Expected.h"
#include "common/Status.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace tollmark {

// A name can lead to a FIFO that blocks the reader forever, to a device that never ends (a link to
// /dev/zero) or to a folder. Every file the program reads or writes as a file is opened through
// this class, which follows links but takes only a regular file: anything else is refused with
// "<path>: Not a regular file (a FIFO)" and the like, and opening never waits for a writer. A
// folder is refused with "<path>: Is a directory". Other failures name the file and the reason.
//
// The file is closed when the object goes.
class RegularFile
{
public:
    enum class Access
    {
        Read,
        ReadWrite
    };

    // The regular file at `path`; a missing one is a failure ("No such file or directory").
    static Expected<RegularFile> open(const std::filesystem::path &path, Access access);
    // As open(), but a missing file is no failure: nothing.
    static Expected<std::optional<RegularFile>> openIfPresent(const std::filesystem::path &path,
                                                              Access access);
    // For reading and writing; a missing file is created empty first. Never creates through a
    // link that leads nowhere (that is reported as the missing file it is).
    static Expected<RegularFile> openOrCreate(const std::filesystem::path &path);

    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    ~RegularFile();

    const std::filesystem::path &path() const { return m_path; }

    // The length in bytes now.
    Expected<std::uint64_t> size() const;
    // Reads up to `size` bytes from `offset`; fewer only where the file ends.
    Expected<std::size_t> readAt(std::uint64_t offset, char *data, std::size_t size) const;
    // Writes all `size` bytes at `offset`.
    Status writeAt(std::uint64_t offset, const char *data, std::size_t size) const;
    // Cuts or extends (with zeros) the file to `length` bytes.
    Status resize(std::uint64_t length) const;
    // Flushes the content to disk.
    Status flush() const;

private:
    RegularFile(std::filesystem::path path, int fd);
    Status failure(int error) const;

    std::filesystem::path m_path;
    int m_fd = -1;
};

} // namespace tollmark
