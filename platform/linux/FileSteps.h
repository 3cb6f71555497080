// FileSteps: the small POSIX steps the file operations on Linux share (failure text, folders,
// writing everything, unnamed files, flushing a folder).
#pragma once

#include "common/Status.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace tollmark::fileSteps {

// "<path>: <reason of err>".
inline Status fail(const std::filesystem::path &p, int err)
{
    return Status::failure(p.string() + ": " + std::strerror(err));
}

// The folder a path lies in; "." for a bare name.
inline std::filesystem::path folderOf(const std::filesystem::path &p)
{
    return p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
}

// Writes all `size` bytes; false with errno set when that fails (a write that takes nothing
// counts as a full disk).
inline bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// An unnamed file in `folder`, opened for writing, created with `mode` less the umask as any new
// file; -1 with errno set. It has no name until linkUnnamedFile gives it one, so a process killed
// while it fills the file leaves nothing behind.
inline int openUnnamedFile(const std::filesystem::path &folder, mode_t mode)
{
    return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// Whether openUnnamedFile failed because the file system makes no unnamed files, so a named
// scratch file must do.
inline bool unnamedFilesUnsupported(int err)
{
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

// Gives the unnamed file `fd` the name `path`; refuses a name that is taken (EEXIST), in the same
// step. 0 or the error; ENOENT also when /proc, through which the link is made, is not mounted.
inline int linkUnnamedFile(int fd, const std::filesystem::path &path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                            : errno;
}

// Flushes a folder's entries to disk, so a rename or a new name in it lasts; best effort.
inline void syncFolder(const std::filesystem::path &folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace tollmark::fileSteps
