// MoveWithoutReplacing on Linux: renameat2 with RENAME_NOREPLACE, hard links, and a flushed copy
// made as an unnamed file.
#include "platform/MoveWithoutReplacing.h"

#include "platform/AtomicFile.h"
#include "platform/linux/FileSteps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tollmark {

namespace {

using namespace fileSteps;

using Sink = std::function<Status(std::string_view piece)>;

// Hands the content of the open file `in`, read from its start, to `write` piece by piece.
Status readEach(int in, const std::filesystem::path &from, const Sink &write)
{
    char buffer[65536];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(in, buffer, sizeof buffer, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(from, errno);
        }
        if (n == 0)
            return Status::success();
        if (Status s = write(std::string_view(buffer, static_cast<std::size_t>(n))); !s)
            return s;
        at += n;
    }
}

// The copy as an unnamed file beside `to`, given the name `to` once it is complete and flushed;
// the link refuses a taken name. Nothing when the file system cannot do it this way (no unnamed
// files, no /proc to link through): the caller then takes a named scratch file.
std::optional<Status> copyAsUnnamedFile(int in, const std::filesystem::path &from,
                                        const std::filesystem::path &to, unsigned mode)
{
    int out = openUnnamedFile(folderOf(to), 0600);
    if (out < 0) {
        if (unnamedFilesUnsupported(errno))
            return std::nullopt;
        return fail(to, errno);
    }
    Status s = readEach(in, from, [&](std::string_view piece) {
        return writeAll(out, piece.data(), piece.size()) ? Status::success() : fail(to, errno);
    });
    if (s && (::fchmod(out, mode) != 0 || ::fsync(out) != 0))
        s = fail(to, errno);
    int err = s ? linkUnnamedFile(out, to) : 0;
    ::close(out);
    if (err == ENOENT)
        return std::nullopt;
    return err == 0 ? s : fail(to, err);
}

// The copy under the fixed scratch name beside `to`, then renamed to `to` if that is still free.
Status copyThroughScratchFile(int in, const std::filesystem::path &from,
                              const std::filesystem::path &to, unsigned mode)
{
    const std::filesystem::path scratch = scratchFileFor(to);
    const ContentWriter copy = [&](const Sink &write) { return readEach(in, from, write); };
    if (Status s = writeScratchFile(scratch, copy, mode); !s)
        return s;
    // Both steps refuse an existing name, so the flushed copy appears under `to` whole or not at
    // all; the link is for file systems without the no-replace rename.
    int err = 0;
    if (::renameat2(AT_FDCWD, scratch.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        err = errno;
        if (err == EINVAL || err == ENOSYS)
            err = ::link(scratch.c_str(), to.c_str()) == 0 ? 0 : errno;
        ::unlink(scratch.c_str());
    }
    return err == 0 ? Status::success() : fail(to, err);
}

} // namespace

Expected<Moved> moveFileByCopy(const std::filesystem::path &from, const std::filesystem::path &to)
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
    const unsigned mode = st.st_mode & 07777;
    std::optional<Status> copied = copyAsUnnamedFile(in, from, to, mode);
    if (!copied)
        copied = copyThroughScratchFile(in, from, to, mode);
    ::close(in);
    if (!*copied)
        return *copied;
    syncFolder(folderOf(to));

    if (::unlink(from.c_str()) != 0) {
        // The copy is in place and the original stays too: nothing is lost, but the caller must
        // say so.
        return Moved{fail(from, errno).message()};
    }
    syncFolder(folderOf(from));
    return Moved{};
}

Expected<Moved> moveFileWithoutReplacing(const std::filesystem::path &from,
                                         const std::filesystem::path &to)
{
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return fail(from, errno);
    if (!S_ISREG(st.st_mode))
        return Status::failure(from.string() + ": not a regular file");

    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        syncFolder(folderOf(to));
        syncFolder(folderOf(from));
        return Moved{};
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
    return Moved{};
}

} // namespace tollmark
