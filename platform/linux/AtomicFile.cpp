// AtomicFile on Linux: temporary file beside the target, fsync, rename, fsync of the folder.
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tollmark {

namespace {

std::string reason(int err)
{
    return std::strerror(err);
}

Status fail(const std::filesystem::path &p, int err)
{
    return Status::failure(p.string() + ": " + reason(err));
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const std::filesystem::path &folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes `bytes` into a fresh temporary file in `folder`; returns its path or an error.
Status writeTemporary(const std::filesystem::path &folder, const std::string &stem,
                      const char *data, std::size_t size, std::filesystem::path &tempPath)
{
    std::string pattern = (folder / ("." + stem + ".tmp-XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(folder / stem, errno);
    tempPath = pattern;
    if (!writeAll(fd, data, size) || ::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        return fail(folder / stem, err);
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(pattern.c_str());
        return fail(folder / stem, err);
    }
    return Status::success();
}

} // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path &path, std::string *error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno == ENOENT ? std::string() : path.string() + ": " + reason(errno);
        return std::nullopt;
    }
    std::string content;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = path.string() + ": " + reason(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

Status replaceFileAtomically(const std::filesystem::path &target, const std::string &bytes)
{
    std::filesystem::path folder = target.parent_path();
    std::error_code ec;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    std::filesystem::path temp;
    Status s = writeTemporary(folder.empty() ? "." : folder, target.filename().string(),
                              bytes.data(), bytes.size(), temp);
    if (!s.ok())
        return s;
    // Keep the permissions of the file being replaced.
    struct stat st;
    if (::stat(target.c_str(), &st) == 0)
        ::chmod(temp.c_str(), st.st_mode & 07777);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail(target, err);
    }
    syncFolder(folder);
    return Status::success();
}

Status flushFileToDisk(const std::filesystem::path &path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(path, errno);
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    return rc == 0 ? Status::success() : fail(path, err);
}

Status moveFileOver(const std::filesystem::path &from, const std::filesystem::path &target)
{
    if (::rename(from.c_str(), target.c_str()) == 0) {
        syncFolder(target.parent_path());
        return Status::success();
    }
    if (errno != EXDEV)
        return fail(target, errno);
    // Another file system: copy beside the target first, so the final step is still a rename.
    std::string error;
    auto content = readWholeFile(from, &error);
    if (!content)
        return Status::failure(error.empty() ? from.string() + ": No such file or directory"
                                             : error);
    Status s = replaceFileAtomically(target, *content);
    if (!s.ok())
        return s;
    ::unlink(from.c_str());
    return Status::success();
}

} // namespace tollmark
