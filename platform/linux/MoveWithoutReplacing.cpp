// MoveWithoutReplacing on Linux: renameat2 with RENAME_NOREPLACE, hard links, and a flushed copy.
#include "platform/MoveWithoutReplacing.h"

#include "platform/linux/FileSteps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tollmark {

namespace {

using namespace fileSteps;

// Copies the open file `in` into the open file `out` and flushes `out`; 0 or the error.
int copyAndFlush(int in, int out)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        if (!writeAll(out, buffer, static_cast<std::size_t>(n)))
            return errno;
    }
    return ::fsync(out) == 0 ? 0 : errno;
}

} // namespace

Status moveFileByCopy(const std::filesystem::path &from, const std::filesystem::path &to)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return fail(from, errno);
    struct stat st;
    if (::fstat(in, &st) != 0) {
        int err = errno;
        ::close(in);
        return fail(from, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        return Status::failure(from.string() + ": not a regular file");
    }

    // The scratch file is new and unique, so it never meets another program's file.
    std::string scratch = (folderOf(to) / ("." + to.filename().string() + ".move-XXXXXX")).string();
    int out = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (out < 0) {
        int err = errno;
        ::close(in);
        return fail(to, err);
    }
    ::fchmod(out, st.st_mode & 07777);
    int err = copyAndFlush(in, out);
    ::close(in);
    if (::close(out) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        ::unlink(scratch.c_str());
        return fail(to, err);
    }

    // Both steps refuse an existing name, so the flushed copy appears under `to` whole or not at
    // all; the link is for file systems without the no-replace rename.
    if (::renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        err = errno;
        if (err == EINVAL || err == ENOSYS) {
            err = ::link(scratch.c_str(), to.c_str()) == 0 ? 0 : errno;
            ::unlink(scratch.c_str());
        } else {
            ::unlink(scratch.c_str());
        }
        if (err != 0)
            return fail(to, err);
    }
    syncFolder(folderOf(to));

    if (::unlink(from.c_str()) != 0) {
        // The copy is in place; the original stays too, so nothing is lost, but say so.
        err = errno;
        return Status::failure(to.string() + " was written, but " + from.string() +
                               " could not be removed: " + std::strerror(err));
    }
    syncFolder(folderOf(from));
    return Status::success();
}

Status moveFileWithoutReplacing(const std::filesystem::path &from, const std::filesystem::path &to)
{
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return fail(from, errno);
    if (!S_ISREG(st.st_mode))
        return Status::failure(from.string() + ": not a regular file");

    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        syncFolder(folderOf(to));
        syncFolder(folderOf(from));
        return Status::success();
    }
    int err = errno;
    if (err == EXDEV)
        return moveFileByCopy(from, to);
    if (err != EINVAL && err != ENOSYS)
        return fail(to, err);

    // A file system without the no-replace rename: a second name, then the old one goes. Both
    // steps refuse nothing they should not: link() fails on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) {
        err = errno;
        if (err == EXDEV || err == EPERM || err == EOPNOTSUPP)
            return moveFileByCopy(from, to);
        return fail(to, err);
    }
    syncFolder(folderOf(to));
    if (::unlink(from.c_str()) != 0) {
        err = errno;
        ::unlink(to.c_str());
        return fail(from, err);
    }
    syncFolder(folderOf(from));
    return Status::success();
}

} // namespace tollmark
