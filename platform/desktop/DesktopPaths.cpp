// DesktopPaths: socket and lock locations from the environment, folder creation and checks.
#include "platform/desktop/DesktopPaths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tollmark {

namespace {

// Works out where the desktop socket lives and which server executable to start, and gets the
// socket's folder ready. Each lookup tries an environment variable first and then falls back to a
// built-in place; a variable set to the empty string counts as unset. Nothing is cached, so each
// call reads the environment and the file system afresh.
std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

std::string tmpFolder()
{
    return "/tmp/tollmark-desktop-" + std::to_string(::geteuid());
}

// Follows symbolic links. The regular-file test is needed because access() with X_OK also accepts
// a folder that may be searched.
bool isExecutable(const std::string &path)
{
    struct stat st
    {
    };
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string DesktopPaths::defaultSocketPath()
{
    if (std::string v = env("TOLLMARK_DESKTOP"); !v.empty())
        return v;
    if (std::string v = env("XDG_RUNTIME_DIR"); !v.empty())
        return v + "/tollmark-desktop";
    return tmpFolder() + "/socket";
}

Status DesktopPaths::checkSocketPath(const std::string &socketPath)
{
    if (socketPath.empty())
        return Status::failure("The desktop socket path is empty");
    // The size must stay below sun_path's so that the closing NUL fits: with the 108 bytes of
    // Linux, 107 pass and 108 are refused.
    if (socketPath.size() >= sizeof(sockaddr_un::sun_path))
        return Status::failure(socketPath + ": the desktop socket path is longer than " +
                               std::to_string(sizeof(sockaddr_un::sun_path) - 1) + " bytes");
    return Status::success();
}

Status DesktopPaths::prepareFolder(const std::string &socketPath)
{
    if (Status s = checkSocketPath(socketPath); !s)
        return s;
    std::filesystem::path folder = std::filesystem::path(socketPath).parent_path();
    if (folder.empty())
        return Status::success(); // the current directory
    std::string f = folder.string();
    struct stat st
    {
    };
    // lstat looks at the entry itself, so a link in place of the folder shows up as a link in the
    // checks below.
    if (::lstat(f.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return Status::failure(f + ": " + std::strerror(errno));
        std::error_code ec;
        // The error is dropped here because a missing parent makes the mkdir below fail with its
        // own reason. Only the last folder gets mode 0700.
        std::filesystem::create_directories(folder.parent_path(), ec);
        // EEXIST is no failure: another starter may have made the folder since the lstat. The
        // second lstat then reads whatever stands there, so the checks below see its real owner
        // and mode.
        if (::mkdir(f.c_str(), 0700) != 0 && errno != EEXIST)
            return Status::failure(f + ": " + std::strerror(errno));
        if (::lstat(f.c_str(), &st) != 0)
            return Status::failure(f + ": " + std::strerror(errno));
    }
    // Mask 077 covers every group and other bit: 0700 passes, 0750 leaves 050 and is refused.
    if (f == tmpFolder()) {
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
            return Status::failure(
                f + ": not a private folder of this user; remove it or set TOLLMARK_DESKTOP");
    } else if (std::error_code ec;
               !S_ISDIR(st.st_mode) &&
               !(S_ISLNK(st.st_mode) && std::filesystem::is_directory(folder, ec))) {
        return Status::failure(f + ": not a folder");
    }
    return Status::success();
}

std::string DesktopPaths::serverProgram()
{
    // An override that cannot be run gives an empty result instead of falling through to another
    // server.
    if (std::string v = env("TOLLMARK_DESKTOP_SERVER"); !v.empty())
        return isExecutable(v) ? v : std::string();
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    std::string beside = (self.parent_path() / "tollmark-desktop").string();
    if (isExecutable(beside))
        return beside;
#ifdef TOLLMARK_DESKTOP_BUILD_SERVER
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    if (self.string().rfind(TOLLMARK_BUILD_TREE, 0) == 0 &&
        isExecutable(TOLLMARK_DESKTOP_BUILD_SERVER))
        return TOLLMARK_DESKTOP_BUILD_SERVER;
#endif
    return {};
}

} // namespace tollmark
