// RegularFile on Linux: the kind of file is checked by stat before the open and by fstat after it.
#include "platform/RegularFile.h"

#include "platform/FileNames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tollmark {

namespace {

// What a file that is no regular file is, for the message.
const char *kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

std::string messageFor(const std::filesystem::path &path, int error)
{
    // A name that is a link to nothing is told as that: the link is there, its target is not.
    if (error == ENOENT) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            const std::optional<std::filesystem::path> target = followLinks(path);
            if (target)
                return path.string() + ": a link to " + target->string() + ", which does not exist";
        }
    }
    return path.string() + ": " + std::strerror(error);
}

// Refuses what is not a regular file; success for a regular one.
Status checkKind(const std::filesystem::path &path, mode_t mode)
{
    if (S_ISREG(mode))
        return Status::success();
    if (S_ISDIR(mode))
        return Status::failure(messageFor(path, EISDIR));
    return Status::failure(path.string() + ": Not a regular file (" + kindOf(mode) + ")");
}

struct Opened
{
    int fd = -1;
    int error = 0; // errno of a failed open, 0 otherwise
    Status kind = Status::success();
};

// Opens `path` with `flags`, never blocking and never opening a device or FIFO: the kind is looked
// at first (so a device's open, which may have effects of its own, never happens) and again on the
// open descriptor (the name may have changed meanwhile).
Opened openChecked(const std::filesystem::path &path, int flags, mode_t createMode = 0)
{
    Opened result;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        result.kind = checkKind(path, st.st_mode);
        if (!result.kind)
            return result;
    }
    do
        result.fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, createMode);
    while (result.fd < 0 && errno == EINTR);
    if (result.fd < 0) {
        result.error = errno;
        return result;
    }
    if (::fstat(result.fd, &st) != 0) {
        result.error = errno;
    } else {
        result.kind = checkKind(path, st.st_mode);
        if (result.kind)
            ::fcntl(result.fd, F_SETFL, ::fcntl(result.fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (result.error != 0 || !result.kind) {
        ::close(result.fd);
        result.fd = -1;
    }
    return result;
}

int flagsFor(RegularFile::Access access)
{
    return access == RegularFile::Access::Read ? O_RDONLY : O_RDWR;
}

} // namespace

RegularFile::RegularFile(std::filesystem::path path, int fd) : m_path(std::move(path)), m_fd(fd) {}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1))
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Expected<std::optional<RegularFile>> RegularFile::openIfPresent(const std::filesystem::path &path,
                                                                Access access)
{
    Opened o = openChecked(path, flagsFor(access));
    if (!o.kind)
        return o.kind;
    if (o.error == ENOENT)
        return std::optional<RegularFile>();
    if (o.error != 0)
        return Status::failure(messageFor(path, o.error));
    return std::optional<RegularFile>(RegularFile(path, o.fd));
}

Expected<RegularFile> RegularFile::open(const std::filesystem::path &path, Access access)
{
    Expected<std::optional<RegularFile>> file = openIfPresent(path, access);
    if (!file)
        return file.status();
    if (!*file)
        return Status::failure(messageFor(path, ENOENT));
    return std::move(**file);
}

Expected<RegularFile> RegularFile::openOrCreate(const std::filesystem::path &path)
{
    // Create exclusively: with O_EXCL the open never follows a link, so a link that leads nowhere
    // cannot make us create its target. When the name exists, open what is there.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Opened created = openChecked(path, O_RDWR | O_CREAT | O_EXCL, 0666);
        if (!created.kind)
            return created.kind;
        if (created.error == 0)
            return RegularFile(path, created.fd);
        if (created.error != EEXIST)
            return Status::failure(messageFor(path, created.error));
        Opened existing = openChecked(path, O_RDWR);
        if (!existing.kind)
            return existing.kind;
        if (existing.error == 0)
            return RegularFile(path, existing.fd);
        // A dangling link stays a missing file; a file removed meanwhile is created again.
        struct stat st;
        if (existing.error != ENOENT || ::lstat(path.c_str(), &st) == 0)
            return Status::failure(messageFor(path, existing.error));
    }
    return Status::failure(messageFor(path, EAGAIN));
}

Status RegularFile::failure(int error) const
{
    return Status::failure(messageFor(m_path, error));
}

Expected<std::uint64_t> RegularFile::size() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        return failure(errno);
    return static_cast<std::uint64_t>(st.st_size);
}

Expected<std::size_t> RegularFile::readAt(std::uint64_t offset, char *data, std::size_t size) const
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(m_fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failure(errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

Status RegularFile::writeAt(std::uint64_t offset, const char *data, std::size_t size) const
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(m_fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failure(errno);
        }
        if (n == 0)
            return failure(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    return Status::success();
}

Status RegularFile::resize(std::uint64_t length) const
{
    int rc;
    do
        rc = ::ftruncate(m_fd, static_cast<off_t>(length));
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? Status::success() : failure(errno);
}

Status RegularFile::flush() const
{
    return ::fsync(m_fd) == 0 ? Status::success() : failure(errno);
}

} // namespace tollmark
