// DesktopServer: the single-threaded, poll-based window server that programs share.
#pragma once

#include "platform/desktop/DesktopMessage.h"
#include "platform/desktop/DesktopModel.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tollmark {

// One connection per program. Every frame is validated; a program that sends a malformed one is
// dropped with one line on standard error, and its windows go with it. A request that would take
// a program over its limits (windows, bytes of text, its share of the handles) is refused with an
// error reply, and the program goes on. What the server holds for the programs is bounded: each
// program's unread output, a time limit on each frame, and a budget for all the buffers together.
// Keystrokes are forwarded to the program of the active window; the sender's reply waits for that
// program's acknowledgement or for the time limit. Subscribers are told of every change of the
// window tree (PROTOCOL.md); the requests are dispatched to one handler each, as the message table
// in DesktopProtocol.h lists them.
class DesktopServer
{
public:
    struct Options
    {
        std::string socketPath;
        std::chrono::milliseconds idleExit{10000}; // after the last program left
        std::chrono::milliseconds keyTimeout{DesktopLimits::KeyTimeoutMilliseconds};
        std::size_t maxWindows = DesktopLimits::WindowsPerProgram;     // each program's
        std::size_t maxTextBytes = DesktopLimits::TextBytesPerProgram; // each program's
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
        std::size_t counted = 0;                          // of m_buffered: what its buffers take
        std::chrono::steady_clock::time_point frameBegun; // while `input` holds part of a frame
        bool acceptsKeys = false;
        bool subscribed = false;
    };
    struct PendingKeys
    {
        std::uint64_t sender = 0;
        std::uint32_t senderSerial = 0;
        std::uint64_t receiver = 0;
        std::chrono::steady_clock::time_point deadline;
    };

    // One request being handled: who sent it, and where to say why it drops the sender.
    struct Call
    {
        std::uint64_t id;
        ProgramId program;
        const DesktopMessage &m;
        std::string &why;
    };

    void accept();
    void turnAwayNewcomer();
    void readFrom(std::uint64_t id);
    void writeTo(std::uint64_t id);
    // Handles one frame; false when the program must be dropped (`why` says why).
    bool handle(std::uint64_t id, const DesktopMessage &message, std::string &why);
    // A handler for each request of the table; false drops the program (call.why says why).
#define TOLLMARK_DESKTOP_HANDLER(type, ...) bool on##type(const Call &call);
    TOLLMARK_DESKTOP_REQUESTS(TOLLMARK_DESKTOP_HANDLER)
#undef TOLLMARK_DESKTOP_HANDLER
    // Sends at once, or keeps the bytes until the program can take them.
    void send(std::uint64_t id, const DesktopMessage &message);
    void queue(std::uint64_t id, const std::string &bytes);
    // As send(), after telling a subscriber of every change so far.
    void reply(std::uint64_t id, DesktopMessage message);
    void answer(const Call &call, DesktopMessage message);
    void replyStatus(std::uint64_t id, std::uint32_t serial, bool ok, const std::string &text);
    void refuse(const Call &call, const std::string &why);
    void drop(std::uint64_t id, const std::string &why);
    // Brings m_buffered in line with what the connection's buffers take now, giving back what an
    // emptied or mostly drained buffer no longer needs.
    void recount(std::uint64_t id);
    // While the programs together hold more than the budget, drops the one that holds the most.
    void keepWithinBudget();
    // Drops the programs whose frame has stayed unfinished for the frame time limit; answers when
    // the next one is due.
    std::chrono::steady_clock::time_point expireFrames();
    // The notices of what changed since the last flush, to every subscriber.
    void flushNotices();
    void flushRound(const DesktopModel::Changes &changes);
    void sendSnapshot(std::uint64_t id);
    void subscribersChanged();
    DesktopMessage windowNotice(Hwnd window) const;
    DesktopMessage orderNotice(Hwnd parent) const;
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
    std::size_t m_buffered = 0; // the input and output buffers of all connections
    std::map<ProgramId, std::uint64_t> m_connectionOf;
    std::uint32_t m_nextDelivery = 1;
    std::map<std::uint32_t, PendingKeys> m_pending;
    std::uint64_t m_socketInode = 0;
    std::chrono::steady_clock::time_point m_idleSince;
    bool m_flushing = false;
    std::vector<std::pair<std::uint64_t, DesktopMessage>> m_deferred; // answers held during a flush
};

} // namespace tollmark
