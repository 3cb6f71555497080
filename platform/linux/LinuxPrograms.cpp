// LinuxPrograms: posix_spawn, waitpid-based module usage and the XDG folders.
#include "platform/linux/LinuxPrograms.h"

#include "platform/FileNames.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts other programs and keeps a table from instance numbers to process ids; it also answers
// for the folders, the command line and the end of the process. StartProgram enters a child in the
// table and, where the kernel offers pidfds, in an epoll set that turns readable when a child
// ends. takeEnded empties that set, then reapEnded calls waitpid and marks the entry with -1. The
// set only wakes a sleeper: without it, asking GetModuleUsage still finds every end through the
// table.
extern char **environ;

namespace tollmark {

namespace {

// A variable that is set but empty counts as unset, so an empty XDG_DATA_HOME cannot yield a
// folder at the root.
std::string envOr(const char *name, const std::string &fallback)
{
    const char *v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::string homeFolder()
{
    return envOr("HOME", "/tmp");
}

Status failure(const std::filesystem::path &path, const char *what, const std::string &reason)
{
    return Status::failure(path.string() + ": " + what + " (" + reason + ")");
}

// Why the program file `path` cannot be started, as far as looking at it tells; success when it
// is a regular file that may run.
Status checkProgramFile(const std::filesystem::path &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // errno is saved before lstat can overwrite it. stat follows links, so ENOENT together
        // with an lstat that finds a link means the link is there and its target is missing.
        const int err = errno;
        struct stat link;
        if (err == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            if (const std::optional<std::filesystem::path> target = followLinks(path))
                return failure(path, "not found",
                               "a link to " + target->string() + ", which does not exist");
        return failure(path, err == ENOENT ? "not found" : "cannot be looked at",
                       std::strerror(err));
    }
    if (S_ISDIR(st.st_mode))
        return failure(path, "not a program", std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode))
        return failure(path, "not a program",
                       S_ISFIFO(st.st_mode)  ? "a FIFO"
                       : S_ISCHR(st.st_mode) ? "a character device"
                       : S_ISBLK(st.st_mode) ? "a block device"
                                             : "not a file");
    if (::access(path.c_str(), X_OK) != 0)
        return failure(path, "not allowed to run", std::strerror(errno));
    return Status::success();
}

} // namespace

LinuxPrograms::LinuxPrograms(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            m_commandLine += ' ';
        // Joined by single blanks without quoting: "a" and "b c" become "a b c".
        m_commandLine += argv[i];
    }
    m_ended = ::epoll_create1(EPOLL_CLOEXEC);
    m_startDirectory = CurrentDirectory();
}

LinuxPrograms::~LinuxPrograms()
{
    if (m_ended >= 0) {
        takeEnded();
        ::close(m_ended); // the pidfds of children still running go with the program
    }
    // Reap children that have ended; the client itself keeps running when we end.
    for (auto &[instance, pid] : m_children)
        ::waitpid(pid, nullptr, WNOHANG);
}

std::string LinuxPrograms::defaultProgramDirectory()
{
    // TOLLMARK_HOME is used as it stands, while the XDG base gets a tollmark folder appended: with
    // only HOME=/home/u set the answer is /home/u/.local/share/tollmark.
    if (const char *v = std::getenv("TOLLMARK_HOME"); v && *v)
        return v;
    return envOr("XDG_DATA_HOME", homeFolder() + "/.local/share") + "/tollmark";
}

std::string LinuxPrograms::defaultWindowsDirectory()
{
    if (const char *v = std::getenv("WINDIR"); v && *v)
        return v;
    return envOr("XDG_CONFIG_HOME", homeFolder() + "/.config") + "/tollmark";
}

Expected<HInstance> LinuxPrograms::StartProgram(std::string_view file,
                                                const std::vector<std::string> &arguments,
                                                int /*showStyle*/)
{
    std::filesystem::path path = resolveFileName(currentDirectory(), file);
    if (Status runs = checkProgramFile(path); !runs)
        return runs;
    reapEnded();
    // Ended programs keep their entry with pid -1, so this limit counts successful starts over the
    // life of the object, not programs running now.
    if (m_children.size() >= 60000)
        return Status::failure("too many programs started");

    // The strings are complete before a pointer to one is taken, as a later insertion could move
    // them, and they must outlive the spawn call that reads through those pointers.
    std::vector<std::string> argvStrings{path.string()};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Tollmark ignores SIGXFSZ for its own writes; the client starts with the default.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGXFSZ);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (rc != 0)
        return failure(path, "could not be started", std::strerror(rc));

    // Instance 0 is never handed out and a number still in the table is skipped, so the handle of
    // an ended program cannot come to mean another one.
    while (m_children.count(m_nextInstance) || m_nextInstance == 0)
        ++m_nextInstance;
    HInstance instance = m_nextInstance++;
    m_children[instance] = pid;
    if (m_ended >= 0) {
        // Where this fails the child is simply not watched; reapEnded still finds its end by
        // process id.
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = pidfd;
        if (pidfd >= 0 && ::epoll_ctl(m_ended, EPOLL_CTL_ADD, pidfd, &ev) != 0)
            ::close(pidfd);
    }
    return instance;
}

bool LinuxPrograms::takeEnded()
{
    if (m_ended < 0)
        return false;
    bool any = false;
    epoll_event events[16];
    int n = 0;
    // The zero timeout makes this a poll that never sleeps. An ended child's pidfd stays readable,
    // so without its removal the loop would not finish. With 20 ends waiting, the rounds take 16,
    // then 4, then none.
    while ((n = ::epoll_wait(m_ended, events, 16, 0)) > 0) {
        for (int i = 0; i < n; ++i) {
            ::epoll_ctl(m_ended, EPOLL_CTL_DEL, events[i].data.fd, nullptr);
            ::close(events[i].data.fd);
        }
        any = true;
    }
    // Collected here too: while the meter is busy with a connection it asks about no program,
    // and the viewer Help started would linger until the connection ends.
    if (any)
        reapEnded();
    return any;
}

int LinuxPrograms::GetModuleUsage(HInstance instance)
{
    // The meter asks about the client at every step of its loop: the moment to collect the other
    // programs that have ended too.
    reapEnded();
    auto it = m_children.find(instance);
    return it == m_children.end() || it->second <= 0 ? 0 : 1;
}

void LinuxPrograms::reapEnded()
{
    for (auto &[instance, pid] : m_children) {
        if (pid <= 0)
            continue;
        int status = 0;
        // The answer is 0 while the child runs, its pid once collected and -1 on an error such as
        // ECHILD. In the last two cases the pid is forgotten, because the system may give it to
        // another process.
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        while (r < 0 && errno == EINTR)
            r = ::waitpid(pid, &status, WNOHANG);
        if (r != 0)
            pid = -1; // ended (or not ours any more)
    }
}

std::string LinuxPrograms::CurrentDirectory()
{
    return currentDirectory().string();
}

Status LinuxPrograms::SetCurrentDirectory(std::string_view path)
{
    if (path.empty())
        return Status::failure("no folder given");
    std::filesystem::path resolved = resolveFileName(currentDirectory(), path);
    // This moves the whole process: later relative names and programs started afterwards begin
    // from the new folder.
    if (::chdir(resolved.c_str()) != 0) {
        const int err = errno;
        return failure(resolved,
                       err == ENOENT    ? "the folder was not found"
                       : err == ENOTDIR ? "not a folder"
                       : err == EACCES  ? "the folder may not be entered"
                                        : "the folder cannot be entered",
                       std::strerror(err));
    }
    return Status::success();
}

std::string LinuxPrograms::StartDirectory()
{
    return m_startDirectory;
}

std::string LinuxPrograms::ProgramDirectory()
{
    std::string dir = defaultProgramDirectory();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

std::string LinuxPrograms::WindowsDirectory()
{
    return defaultWindowsDirectory();
}

std::string LinuxPrograms::CompanionDirectory()
{
    std::error_code ec;
    // The link names the running executable, so the answer depends on neither the current
    // directory nor argv[0]; it is empty when the link cannot be read.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

std::string LinuxPrograms::CommandLine()
{
    return m_commandLine;
}

void LinuxPrograms::EndProgram(int exitCode)
{
    // _Exit runs no destructors or atexit handlers and need not flush stdio, so buffered output is
    // written out first.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace tollmark
