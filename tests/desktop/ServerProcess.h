// ServerProcess: a desktop server that a test starts on a socket of its own, and raw connections.
#pragma once

#include "platform/testing/ChildProcess.h"
#include "platform/testing/Eventually.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace tollmark {

inline int rawConnect(const std::string &path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A server process on a socket of its own, its standard error kept in a file.
class ServerProcess
{
public:
    // `prefix` runs before the server (for example prlimit with a small descriptor limit).
    ServerProcess(const std::string &socket, std::string logFile,
                  std::vector<std::string> extra = {}, std::vector<std::string> prefix = {})
        : m_log(std::move(logFile)), m_process(command(socket, extra, prefix), m_log)
    {
        EXPECT_TRUE(m_process.started());
        bool up = eventually(
            [&] {
                int fd = rawConnect(socket);
                if (fd >= 0)
                    ::close(fd);
                return fd >= 0;
            },
            std::chrono::seconds(5));
        if (!up)
            ADD_FAILURE() << "the server did not come up";
    }

    pid_t pid() const { return m_process.pid(); }
    // Sends the signal and waits until the server has ended.
    void kill(int signal) { m_process.stop(signal); }
    // The exit status once it ends by itself within `limit`, else -1.
    int waitForExit(std::chrono::milliseconds limit)
    {
        return m_process.exitCode(limit).value_or(-1);
    }
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    static std::vector<std::string> command(const std::string &socket,
                                            const std::vector<std::string> &extra,
                                            std::vector<std::string> args)
    {
        args.insert(args.end(),
                    {TOLLMARK_DESKTOP_BINARY, "--socket", socket, "--key-timeout", "1"});
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    std::string m_log;
    ChildProcess m_process;
};

} // namespace tollmark
