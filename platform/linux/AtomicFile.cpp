// AtomicFile on Linux: scratch files made as unnamed files and linked in once complete; rename over
// the target; fsync of file and folder.
#include "platform/AtomicFile.h"

#include "common/Text.h"
#include "platform/RegularFile.h"
#include "platform/linux/FileSteps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tollmark {

namespace {

using namespace fileSteps;

// Removes what has the scratch file's name: a leftover of a killed write, or a planted link (the
// link itself goes, never what it points to). A folder of that name is not ours to remove.
Status removeStale(const std::filesystem::path &scratch)
{
    if (::unlink(scratch.c_str()) == 0 || errno == ENOENT)
        return Status::success();
    return fail(scratch, errno);
}

// The mode a scratch file is created with: those given are set once it is written; without, it
// has what the umask leaves of 0666 from the start, as any new file.
mode_t creationMode(const std::optional<unsigned> &permissions)
{
    return permissions ? 0600 : 0666;
}

// Fills and flushes the open file; closes it on failure.
Status fill(int fd, const std::filesystem::path &scratch, const ContentWriter &content,
            const std::optional<unsigned> &permissions)
{
    Status s = content([&](std::string_view piece) {
        return writeAll(fd, piece.data(), piece.size()) ? Status::success() : fail(scratch, errno);
    });
    if (s && ((permissions && ::fchmod(fd, *permissions & 07777) != 0) || ::fsync(fd) != 0))
        s = fail(scratch, errno);
    if (!s)
        ::close(fd);
    return s;
}

ContentWriter wholly(const std::string &bytes)
{
    return [&bytes](const std::function<Status(std::string_view)> &write) { return write(bytes); };
}

} // namespace

Expected<std::optional<std::string>> readFileIfPresent(const std::filesystem::path &path,
                                                       std::size_t limit)
{
    Expected<std::optional<RegularFile>> file =
        RegularFile::openIfPresent(path, RegularFile::Access::Read);
    if (!file)
        return file.status();
    if (!*file)
        return std::optional<std::string>();
    const RegularFile &f = **file;
    // Read in chunks up to the end, not to the length stat gives: files in /proc say 0.
    std::string content;
    Expected<std::uint64_t> size = f.size();
    if (size && *size <= limit)
        content.reserve(static_cast<std::size_t>(*size));
    char chunk[65536];
    for (;;) {
        Expected<std::size_t> n = f.readAt(content.size(), chunk, sizeof chunk);
        if (!n)
            return n.status();
        if (*n == 0)
            break;
        if (content.size() + *n > limit)
            return Status::failure(path.string() + ": larger than " + std::to_string(limit) +
                                   " bytes");
        content.append(chunk, *n);
    }
    return std::optional<std::string>(std::move(content));
}

Expected<std::string> readWholeFile(const std::filesystem::path &path, std::size_t limit)
{
    Expected<std::optional<std::string>> content = readFileIfPresent(path, limit);
    if (!content)
        return content.status();
    if (!*content)
        return fail(path, ENOENT);
    return std::move(**content);
}

Status writeScratchFile(const std::filesystem::path &scratch, const std::string &bytes,
                        std::optional<unsigned> permissions)
{
    return writeScratchFile(scratch, wholly(bytes), permissions);
}

Status writeScratchFile(const std::filesystem::path &scratch, const ContentWriter &content,
                        std::optional<unsigned> permissions)
{
    // An unnamed file in the folder, linked under the scratch name only once it is complete: a
    // write killed before that leaves nothing behind, and the name never holds half a file.
    int fd = openUnnamedFile(folderOf(scratch), creationMode(permissions));
    if (fd >= 0) {
        Status filled = fill(fd, scratch, content, permissions);
        if (!filled)
            return filled;
        int err = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (Status removed = removeStale(scratch); !removed) {
                ::close(fd);
                return removed;
            }
            err = linkUnnamedFile(fd, scratch);
            if (err == 0) {
                ::close(fd);
                return Status::success();
            }
            if (err != EEXIST)
                break;
        }
        ::close(fd);
        if (err != ENOENT) // without /proc the named way below still works
            return fail(scratch, err);
    } else if (!unnamedFilesUnsupported(errno)) {
        return fail(scratch, errno);
    }

    // A file system without unnamed files: the scratch file is made under its name, exclusively
    // (which never follows a link), after whatever had the name is gone.
    for (int attempt = 0;; ++attempt) {
        if (Status removed = removeStale(scratch); !removed)
            return removed;
        fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    creationMode(permissions));
        if (fd >= 0)
            break;
        if (errno != EEXIST || attempt == 2)
            return fail(scratch, errno);
    }
    Status filled = fill(fd, scratch, content, permissions);
    if (!filled || ::close(fd) != 0) {
        Status s = filled ? fail(scratch, errno) : filled;
        ::unlink(scratch.c_str());
        return s;
    }
    return Status::success();
}

std::filesystem::path scratchFileFor(const std::filesystem::path &target)
{
    return folderOf(target) / ("." + target.filename().string() + std::string(ScratchSuffix));
}

bool isScratchFileName(std::string_view name)
{
    return name.size() > 1 + ScratchSuffix.size() && name.front() == '.' &&
           name.ends_with(ScratchSuffix);
}

FolderLocks::FolderLocks(const std::vector<std::filesystem::path> &folders)
{
    std::vector<std::pair<dev_t, ino_t>> locked;
    for (const std::filesystem::path &folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st = {};
        // Two locks of one process on the same folder would shut each other out.
        if (::fstat(fd, &st) != 0 || std::find(locked.begin(), locked.end(),
                                               std::pair{st.st_dev, st.st_ino}) != locked.end()) {
            ::close(fd);
            continue;
        }
        int result;
        do
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            if (errno == EWOULDBLOCK)
                m_busy.push_back(folder);
            ::close(fd);
            continue;
        }
        locked.emplace_back(st.st_dev, st.st_ino);
        m_descriptors.push_back(fd);
    }
}

FolderLocks::~FolderLocks()
{
    for (int fd : m_descriptors)
        ::close(fd);
}

std::vector<std::filesystem::path> removeScratchLeftovers(const std::filesystem::path &folder,
                                                          const std::vector<std::string> &named)
{
    std::vector<std::filesystem::path> removed;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool ours = isScratchFileName(name) ||
                          std::any_of(named.begin(), named.end(),
                                      [&](const auto &n) { return equalsIgnoringCase(name, n); });
        std::error_code kind;
        if (!ours || it->symlink_status(kind).type() == std::filesystem::file_type::directory)
            continue;
        if (::unlink(it->path().c_str()) == 0)
            removed.push_back(it->path());
    }
    if (!removed.empty())
        syncFolder(folder);
    return removed;
}

Status replaceFileAtomically(const std::filesystem::path &target, const std::string &bytes)
{
    return replaceFileAtomically(target, wholly(bytes));
}

Status replaceFileAtomically(const std::filesystem::path &target, const ContentWriter &content)
{
    const std::filesystem::path folder = folderOf(target);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Keep the permissions of the file being replaced; a new file gets those of any new file.
    struct stat st;
    std::optional<unsigned> permissions;
    if (::stat(target.c_str(), &st) == 0)
        permissions = st.st_mode & 07777;
    const std::filesystem::path scratch = scratchFileFor(target);
    Status s = writeScratchFile(scratch, content, permissions);
    if (!s)
        return s;
    if (::rename(scratch.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(scratch.c_str());
        return fail(target, err);
    }
    syncFolder(folder);
    return Status::success();
}

Status flushFileToDisk(const std::filesystem::path &path)
{
    Expected<RegularFile> file = RegularFile::open(path, RegularFile::Access::Read);
    if (!file)
        return file.status();
    return file->flush();
}

Status moveFileOver(const std::filesystem::path &from, const std::filesystem::path &target)
{
    if (::rename(from.c_str(), target.c_str()) == 0) {
        syncFolder(folderOf(target));
        return Status::success();
    }
    if (errno != EXDEV)
        return fail(target, errno);
    // Another file system: copy beside the target first, so the final step is still a rename.
    Expected<std::string> content = readWholeFile(from);
    if (!content)
        return content.status();
    Status s = replaceFileAtomically(target, *content);
    if (!s)
        return s;
    ::unlink(from.c_str());
    return Status::success();
}

} // namespace tollmark
