// DesktopServer: the single-threaded, poll-based window server that programs share.
#pragma once

#include "platform/desktop/DesktopMessage.h"
#include "platform/desktop/DesktopModel.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace tollmark {

// One connection per program. Every frame is validated; a program that sends a malformed one is
// dropped with one line on standard error, and its windows go with it. Keystrokes are forwarded
// to the program of the active window; the sender's reply waits for that program's
// acknowledgement or for the time limit.
class DesktopServer
{
public:
    struct Options
    {
        std::string socketPath;
        std::chrono::milliseconds idleExit{10000};  // after the last program left
        std::chrono::milliseconds keyTimeout{5000}; // for the receiver of keystrokes
    };

    explicit DesktopServer(Options options);
    ~DesktopServer();
    DesktopServer(const DesktopServer &) = delete;
    DesktopServer &operator=(const DesktopServer &) = delete;

    // Binds and listens (removing a stale socket file); fails when another server listens there.
    Status listen();
    // Serves until idle for idleExit or until SIGTERM/SIGINT; returns the exit code.
    int run();

private:
    struct Connection
    {
        int fd = -1;
        ProgramId program = 0; // 0 until Hello
        std::string name;
        std::string input;
        std::string output;
        bool acceptsKeys = false;
    };
    struct PendingKeys
    {
        std::uint64_t sender = 0;
        std::uint32_t senderSerial = 0;
        std::uint64_t receiver = 0;
        std::chrono::steady_clock::time_point deadline;
    };

    void accept();
    void turnAwayNewcomer();
    void readFrom(std::uint64_t id);
    void writeTo(std::uint64_t id);
    // Handles one frame; false when the program must be dropped (`why` says why).
    bool handle(std::uint64_t id, const DesktopMessage &message, std::string &why);
    void reply(std::uint64_t id, DesktopMessage message);
    void replyStatus(std::uint64_t id, std::uint32_t serial, bool ok, const std::string &text);
    void drop(std::uint64_t id, const std::string &why);
    void expireKeys();
    std::string describe(const Connection &c) const;
    void log(const std::string &line) const;

    Options m_options;
    DesktopModel m_model;
    int m_listener = -1;
    int m_signals = -1;
    int m_reserve = -1; // a descriptor kept free for turning newcomers away
    bool m_outOfDescriptors = false;
    std::chrono::steady_clock::time_point m_listenerRestsUntil;
    bool m_spin = false;
    bool m_ownsSocketFile = false;
    std::uint64_t m_nextConnection = 1;
    std::map<std::uint64_t, Connection> m_connections;
    std::map<ProgramId, std::uint64_t> m_connectionOf;
    std::uint32_t m_nextDelivery = 1;
    std::map<std::uint32_t, PendingKeys> m_pending;
    std::uint64_t m_socketInode = 0;
    std::chrono::steady_clock::time_point m_idleSince;
};

} // namespace tollmark
