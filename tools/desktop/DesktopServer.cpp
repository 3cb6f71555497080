// DesktopServer: accepting programs, reading and answering frames, forwarding keystrokes.
#include "DesktopServer.h"

#include "platform/desktop/DesktopPaths.h"
#include "platform/desktop/FrameCodec.h"
#include "platform/desktop/VisibleText.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace tollmark {

namespace {

using Clock = std::chrono::steady_clock;

// How long to keep looking for the next request after one was served (see run()).
constexpr std::chrono::microseconds SpinWindow{200};

// How long the listener is left alone when no descriptor is in reserve (see turnAwayNewcomer()).
constexpr std::chrono::milliseconds ListenerRest{200};

constexpr std::chrono::milliseconds FrameTimeout{DesktopLimits::FrameTimeoutMilliseconds};

// What a connection's buffer may keep of its room once it has drained; the rest goes back.
constexpr std::size_t KeptCapacity = 64 * 1024;

sockaddr_un addressOf(const std::string &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return addr;
}

} // namespace

DesktopServer::DesktopServer(Options options)
    : m_options(std::move(options)), m_spin(::sysconf(_SC_NPROCESSORS_ONLN) >
                                            1) // on one processor it would only delay the program
{
}

DesktopServer::~DesktopServer()
{
    for (auto &[id, c] : m_connections)
        ::close(c.fd);
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_signals >= 0)
        ::close(m_signals);
    if (m_reserve >= 0)
        ::close(m_reserve);
    // Remove the socket file unless another server has taken the path over since.
    struct stat st
    {
    };
    if (m_ownsSocketFile && ::lstat(m_options.socketPath.c_str(), &st) == 0 &&
        st.st_ino == m_socketInode)
        ::unlink(m_options.socketPath.c_str());
}

void DesktopServer::log(const std::string &line) const
{
    std::fprintf(stderr, "tollmark-desktop: %s\n", line.c_str());
    std::fflush(stderr);
}

std::string DesktopServer::describe(const Connection &c) const
{
    if (c.program == 0)
        return "a program that had not said hello";
    return "program " + std::to_string(c.program) +
           (c.name.empty() ? std::string() : " (" + VisibleText::escaped(c.name) + ")");
}

Status DesktopServer::listen()
{
    const std::string &path = m_options.socketPath;
    if (Status s = DesktopPaths::prepareFolder(path); !s)
        return s;
    sockaddr_un addr = addressOf(path);

    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return Status::failure(path + ": exists and is not a socket");
        int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool alive =
            probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        if (probe >= 0)
            ::close(probe);
        if (alive)
            return Status::failure(path + ": another desktop server already listens there");
        ::unlink(path.c_str()); // left behind by a server that died
    }

    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0)
        return Status::failure(std::string("socket: ") + std::strerror(errno));
    // Created with mode 0600 from the start, so no other user can ever connect.
    mode_t old = ::umask(0177);
    int rc = ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    int bindErrno = errno;
    ::umask(old);
    if (rc != 0)
        return Status::failure(path + ": " + std::strerror(bindErrno));
    m_ownsSocketFile = true;
    ::chmod(path.c_str(), 0600);
    if (::lstat(path.c_str(), &st) == 0)
        m_socketInode = st.st_ino;
    if (::listen(m_listener, 128) != 0)
        return Status::failure(path + ": " + std::strerror(errno));

    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &mask, nullptr);
    m_signals = ::signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
    m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::signal(SIGPIPE, SIG_IGN);
    return Status::success();
}

int DesktopServer::run()
{
    m_idleSince = Clock::now();
    auto lastActivity = Clock::time_point();
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    for (;;) {
        const auto frameDue = expireFrames();
        flushNotices(); // of the programs those drops took away
        if (m_connections.empty() && Clock::now() - m_idleSince >= m_options.idleExit)
            return 0;
        fds.clear();
        ids.clear();
        bool listenerRests = m_reserve < 0 && Clock::now() < m_listenerRestsUntil;
        fds.push_back({m_listener, static_cast<short>(listenerRests ? 0 : POLLIN), 0});
        fds.push_back({m_signals, POLLIN, 0});
        for (auto &[id, c] : m_connections) {
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.output.empty() ? 0 : POLLOUT)), 0});
            ids.push_back(id);
        }
        auto wake = Clock::now() + std::chrono::hours(1);
        if (m_connections.empty())
            wake = m_idleSince + m_options.idleExit;
        for (auto &[serial, p] : m_pending)
            wake = std::min(wake, p.deadline);
        wake = std::min(wake, frameDue);
        if (listenerRests)
            wake = std::min(wake, m_listenerRestsUntil);
        auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
        int timeout = wait <= 0 ? 0 : static_cast<int>(std::min<long long>(wait + 1, 3600 * 1000));
        // Programs ask in bursts (a meter scan is some forty queries back to back). Right after
        // serving one the server keeps looking for the next instead of sleeping, for a fraction
        // of a millisecond: waking a sleeping process costs more than the whole round trip.
        if (m_spin && Clock::now() - lastActivity < SpinWindow)
            timeout = 0;
        int n = ::poll(fds.data(), fds.size(), timeout);
        if (n < 0 && errno != EINTR) {
            log(std::string("poll: ") + std::strerror(errno));
            return 1;
        }
        if (n > 0) {
            lastActivity = Clock::now();
            if (fds[1].revents & POLLIN) {
                signalfd_siginfo info{};
                [[maybe_unused]] ssize_t r = ::read(m_signals, &info, sizeof info);
                return 0;
            }
            for (std::size_t i = 0; i < ids.size(); ++i) {
                short ev = fds[i + 2].revents;
                if (!ev || !m_connections.count(ids[i]))
                    continue;
                if (ev & POLLOUT)
                    writeTo(ids[i]);
                if (m_connections.count(ids[i]) && (ev & (POLLIN | POLLHUP | POLLERR)))
                    readFrom(ids[i]);
            }
            if (fds[0].revents & POLLIN)
                accept();
        }
        expireKeys();
        flushNotices();
    }
}

void DesktopServer::accept()
{
    for (;;) {
        int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE)
                turnAwayNewcomer();
            return; // EAGAIN, or a connection that went away before we took it
        }
        m_outOfDescriptors = false;
        ucred peer{};
        socklen_t len = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 ||
            peer.uid != ::geteuid()) {
            log("refused a connection from user " + std::to_string(peer.uid));
            ::close(fd);
            continue;
        }
        Connection c;
        c.fd = fd;
        m_connections.emplace(m_nextConnection++, std::move(c));
    }
}

void DesktopServer::turnAwayNewcomer()
{
    // Out of descriptors, the listener stays readable while a newcomer waits, and polling it would
    // turn this loop at full speed. The descriptor kept in reserve makes room to accept the
    // newcomer and close it at once: it hears that it cannot be served, and the programs already
    // connected go on. Should the reserve itself be lost, the listener rests a while instead.
    if (!m_outOfDescriptors)
        log("out of file descriptors: turning new programs away until some leave");
    m_outOfDescriptors = true;
    for (int turnedAway = 0; turnedAway < 64; ++turnedAway) {
        if (m_reserve >= 0) {
            ::close(m_reserve);
            m_reserve = -1;
        }
        int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0 || m_reserve < 0)
            break;
    }
    if (m_reserve < 0)
        m_listenerRestsUntil = Clock::now() + ListenerRest;
}

void DesktopServer::readFrom(std::uint64_t id)
{
    Connection &c = m_connections.at(id);
    char chunk[64 * 1024];
    ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK)) {
        if (!c.input.empty())
            log(describe(c) + " left in the middle of a frame");
        drop(id, {});
        return;
    }
    if (n < 0)
        return;
    const bool begins = c.input.empty();
    c.input.append(chunk, static_cast<std::size_t>(n));
    std::size_t pos = 0;
    while (m_connections.count(id)) {
        Connection &conn = m_connections.at(id);
        if (pos >= conn.input.size())
            break;
        if (conn.program == 0 && conn.input.size() - pos >= 4) {
            // Until it is welcomed a program may send one Hello and no more: a connection that
            // never greets must not make the server keep a whole frame for it.
            const auto *b = reinterpret_cast<const std::uint8_t *>(conn.input.data()) + pos;
            std::size_t length = std::size_t(b[0]) | std::size_t(b[1]) << 8 |
                                 std::size_t(b[2]) << 16 | std::size_t(b[3]) << 24;
            if (4 + length > DesktopLimits::MaxGreetingBytes) {
                drop(id, "malformed frame: a first frame longer than a Hello (" +
                             std::to_string(4 + length) + " bytes)");
                return;
            }
        }
        FrameCodec::Decoded d =
            FrameCodec::decode(reinterpret_cast<const std::uint8_t *>(conn.input.data()) + pos,
                               conn.input.size() - pos);
        if (d.state == FrameCodec::Decoded::State::NeedMore)
            break;
        if (d.state == FrameCodec::Decoded::State::Malformed) {
            drop(id, "malformed frame: " + d.error);
            return;
        }
        pos += d.frameBytes;
        std::string why;
        if (!handle(id, d.message, why)) {
            drop(id, "malformed frame: " + why);
            return;
        }
    }
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection &rest = it->second;
    rest.input.erase(0, pos);
    // The time limit runs from the first byte of the frame that is still unfinished.
    if (!rest.input.empty() && (begins || pos > 0))
        rest.frameBegun = Clock::now();
    recount(id);
    keepWithinBudget();
}

void DesktopServer::writeTo(std::uint64_t id)
{
    Connection &c = m_connections.at(id);
    while (!c.output.empty()) {
        ssize_t n = ::send(c.fd, c.output.data(), c.output.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.output.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            break;
        drop(id, {}); // it went away; its reading side will not tell us more
        return;
    }
    recount(id);
}

void DesktopServer::send(std::uint64_t id, const DesktopMessage &message)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    std::string bytes = FrameCodec::encode(message);
    if (bytes.empty()) {
        // Only a window list could outgrow a frame, and 65,534 windows fit; keep the program
        // going with an empty answer rather than none.
        DesktopMessage shorter = message;
        shorter.windows.clear();
        bytes = FrameCodec::encode(shorter);
    }
    queue(id, bytes);
}

void DesktopServer::queue(std::uint64_t id, const std::string &bytes)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection &c = it->second;
    bool wasEmpty = c.output.empty();
    c.output += bytes;
    if (c.output.size() > DesktopLimits::MaxUnreadBytes) {
        drop(id, "it does not read what the server sends");
        return;
    }
    if (wasEmpty)
        writeTo(id);
    else
        recount(id);
    keepWithinBudget();
}

void DesktopServer::recount(std::uint64_t id)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection &c = it->second;
    for (std::string *buffer : {&c.input, &c.output})
        if (buffer->capacity() > KeptCapacity && buffer->size() < buffer->capacity() / 4)
            buffer->shrink_to_fit();
    const std::size_t now = c.input.capacity() + c.output.capacity();
    m_buffered = m_buffered - c.counted + now;
    c.counted = now;
}

void DesktopServer::keepWithinBudget()
{
    while (m_buffered > DesktopLimits::BufferBudgetBytes) {
        auto largest = m_connections.end();
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
            if (largest == m_connections.end() || it->second.counted > largest->second.counted)
                largest = it;
        if (largest == m_connections.end())
            return;
        drop(largest->first,
             "it holds the most (" + std::to_string(largest->second.counted) +
                 " bytes) when the programs together pass the " +
                 std::to_string(DesktopLimits::BufferBudgetBytes) +
                 " bytes the server keeps for answers and notices not yet read and frames not "
                 "yet finished");
    }
}

std::chrono::steady_clock::time_point DesktopServer::expireFrames()
{
    const auto now = Clock::now();
    auto next = now + std::chrono::hours(1);
    std::vector<std::uint64_t> late;
    for (auto &[id, c] : m_connections) {
        if (c.input.empty())
            continue;
        if (now - c.frameBegun >= FrameTimeout)
            late.push_back(id);
        else
            next = std::min(next, c.frameBegun + FrameTimeout);
    }
    for (std::uint64_t id : late)
        drop(id, "malformed frame: a frame left unfinished for " +
                     std::to_string(DesktopLimits::FrameTimeoutMilliseconds / 1000) + " s");
    return next;
}

void DesktopServer::reply(std::uint64_t id, DesktopMessage message)
{
    // A subscriber hears of every change before the answer to what caused it, so that a program
    // reads its own changes, and the effects of keystrokes it sent, from its copy of the tree.
    auto it = m_connections.find(id);
    if (it != m_connections.end() && it->second.subscribed) {
        if (m_flushing) {
            // A program dropped while the notices go out: its leaving is told first.
            m_deferred.emplace_back(id, std::move(message));
            return;
        }
        flushNotices();
    }
    send(id, message);
}

void DesktopServer::answer(const Call &call, DesktopMessage message)
{
    message.serial = call.m.serial;
    reply(call.id, std::move(message));
}

void DesktopServer::replyStatus(std::uint64_t id, std::uint32_t serial, bool ok,
                                const std::string &text)
{
    DesktopMessage r = DesktopMessages::StatusReply(ok, text);
    r.serial = serial;
    reply(id, std::move(r));
}

void DesktopServer::refuse(const Call &call, const std::string &why)
{
    answer(call, DesktopMessages::ErrorReply(why));
}

void DesktopServer::drop(std::uint64_t id, const std::string &why)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection c = std::move(it->second);
    m_connections.erase(it);
    m_buffered -= c.counted;
    // The idle time counts from the moment the last program left.
    if (m_connections.empty())
        m_idleSince = Clock::now();
    if (!why.empty())
        log("dropped " + describe(c) + ": " + why);
    ::close(c.fd);
    if (c.program) {
        m_model.removeProgram(c.program);
        m_connectionOf.erase(c.program);
    }
    if (c.subscribed)
        subscribersChanged();
    // Keystrokes it was to process fail for their senders; those it sent are forgotten.
    for (auto p = m_pending.begin(); p != m_pending.end();) {
        if (p->second.receiver == id) {
            PendingKeys keys = p->second;
            p = m_pending.erase(p);
            replyStatus(
                keys.sender, keys.senderSerial, false,
                "The program of the active window ended before it processed the keystrokes");
        } else if (p->second.sender == id) {
            p = m_pending.erase(p);
        } else {
            ++p;
        }
    }
}

void DesktopServer::expireKeys()
{
    auto now = Clock::now();
    for (auto p = m_pending.begin(); p != m_pending.end();) {
        if (p->second.deadline <= now) {
            PendingKeys keys = p->second;
            p = m_pending.erase(p);
            replyStatus(
                keys.sender, keys.senderSerial, false,
                "The program of the active window did not process the keystrokes within " +
                    std::to_string(static_cast<double>(m_options.keyTimeout.count()) / 1000.0)
                        .substr(0, 3) +
                    " s");
        } else {
            ++p;
        }
    }
}

// ---- notices ----

void DesktopServer::subscribersChanged()
{
    bool any = false;
    for (auto &[id, c] : m_connections)
        any = any || c.subscribed;
    if (!any) {
        m_model.recordChanges(false);
        (void)m_model.takeChanges(); // nobody to tell
    }
}

DesktopMessage DesktopServer::windowNotice(Hwnd window) const
{
    return DesktopMessages::WindowNotice(window, m_model.parentOf(window), m_model.ownerOf(window),
                                         m_model.getWindowLong(window, GWL_STYLE),
                                         m_model.isTopmost(window) ? 1u : 0u,
                                         m_model.className(window), m_model.windowText(window));
}

DesktopMessage DesktopServer::orderNotice(Hwnd parent) const
{
    return DesktopMessages::OrderNotice(parent, parent == 0 ? m_model.topLevelWindows()
                                                            : m_model.children(parent));
}

void DesktopServer::flushNotices()
{
    // Sending may drop a program (one that does not read), whose leaving changes the tree again.
    // Those notices follow in another round of this loop, not inside this one, so that every
    // subscriber hears of the changes in the order they happened; and not with the next event
    // either, which may be an hour away while the others' copies still show the windows.
    if (m_flushing)
        return;
    m_flushing = true;
    for (;;) {
        DesktopModel::Changes changes = m_model.takeChanges();
        if (!changes.empty()) {
            flushRound(changes);
            continue;
        }
        if (m_deferred.empty())
            break;
        // Answers that a drop caused meanwhile (keystrokes that now fail), after the notices.
        std::vector<std::pair<std::uint64_t, DesktopMessage>> deferred;
        deferred.swap(m_deferred);
        for (auto &[id, message] : deferred)
            send(id, message);
    }
    m_flushing = false;
}

void DesktopServer::flushRound(const DesktopModel::Changes &changes)
{
    // Encoded once for all subscribers. Gone windows first, so that a handle given out again in
    // the same round is new to the copies; then windows parents first (a parent is always made
    // before its children), then the orders that name them, then the active window.
    std::string bytes;
    for (Hwnd h : changes.gone)
        bytes += FrameCodec::encode(DesktopMessages::GoneNotice(h));
    for (Hwnd h : changes.windows)
        if (m_model.isWindow(h))
            bytes += FrameCodec::encode(windowNotice(h));
    for (Hwnd parent : changes.levels)
        if (parent == 0 || m_model.isWindow(parent))
            bytes += FrameCodec::encode(orderNotice(parent));
    if (changes.active)
        bytes += FrameCodec::encode(DesktopMessages::ActiveNotice(m_model.activeWindow()));
    std::vector<std::uint64_t> subscribers;
    for (auto &[id, c] : m_connections)
        if (c.subscribed)
            subscribers.push_back(id);
    for (std::uint64_t id : subscribers)
        queue(id, bytes);
}

void DesktopServer::sendSnapshot(std::uint64_t id)
{
    // Tree order without recursion: each window, then its children top first.
    std::string bytes;
    std::vector<Hwnd> levels{0};
    std::vector<Hwnd> stack;
    std::vector<Hwnd> top = m_model.topLevelWindows();
    stack.assign(top.rbegin(), top.rend());
    while (!stack.empty()) {
        Hwnd h = stack.back();
        stack.pop_back();
        bytes += FrameCodec::encode(windowNotice(h));
        std::vector<Hwnd> kids = m_model.children(h);
        if (!kids.empty())
            levels.push_back(h);
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
        if (bytes.size() > 256 * 1024) {
            queue(id, bytes);
            bytes.clear();
        }
    }
    for (Hwnd parent : levels)
        bytes += FrameCodec::encode(orderNotice(parent));
    bytes += FrameCodec::encode(DesktopMessages::ActiveNotice(m_model.activeWindow()));
    queue(id, bytes);
}

// ---- requests ----

bool DesktopServer::handle(std::uint64_t id, const DesktopMessage &m, std::string &why)
{
    Connection &c = m_connections.at(id);
    if (!DesktopProtocol::isRequest(m.type)) {
        why = "sent message type " + std::to_string(static_cast<int>(m.type)) +
              ", which only the server sends";
        return false;
    }
    if (c.program == 0 && m.type != MessageType::Hello) {
        why = "its first message was not Hello";
        return false;
    }
    const Call call{id, c.program, m, why};
    switch (m.type) {
#define TOLLMARK_DESKTOP_DISPATCH(type, ...)                                                       \
    case MessageType::type:                                                                        \
        return on##type(call);
        TOLLMARK_DESKTOP_REQUESTS(TOLLMARK_DESKTOP_DISPATCH)
#undef TOLLMARK_DESKTOP_DISPATCH
    default:
        why = "sent an unknown request";
        return false;
    }
}

bool DesktopServer::onHello(const Call &call)
{
    Connection &c = m_connections.at(call.id);
    if (c.program != 0) {
        call.why = "it said hello twice";
        return false;
    }
    if (call.m.version != DesktopLimits::Version) {
        call.why = "it speaks protocol version " + std::to_string(call.m.version) +
                   ", this server " + std::to_string(DesktopLimits::Version);
        return false;
    }
    c.name = call.m.name;
    c.program = m_model.addProgram(call.m.name);
    m_connectionOf[c.program] = call.id;
    answer(call, DesktopMessages::Welcome(DesktopLimits::Version, c.program));
    return true;
}

bool DesktopServer::onFindWindow(const Call &call)
{
    const DesktopMessage &m = call.m;
    answer(call, DesktopMessages::HandleReply(m_model.findWindow(
                     m.name, m.flag ? std::optional<std::string_view>(m.text) : std::nullopt)));
    return true;
}

bool DesktopServer::onGetWindow(const Call &call)
{
    answer(call, DesktopMessages::HandleReply(m_model.getWindow(call.m.window, call.m.number)));
    return true;
}

bool DesktopServer::onGetClassName(const Call &call)
{
    answer(call, DesktopMessages::TextReply(m_model.isWindow(call.m.window),
                                            m_model.className(call.m.window)));
    return true;
}

bool DesktopServer::onGetWindowText(const Call &call)
{
    answer(call, DesktopMessages::TextReply(m_model.isWindow(call.m.window),
                                            m_model.windowText(call.m.window)));
    return true;
}

bool DesktopServer::onGetTopWindow(const Call &call)
{
    answer(call, DesktopMessages::HandleReply(m_model.getTopWindow(call.m.window)));
    return true;
}

bool DesktopServer::onIsWindowVisible(const Call &call)
{
    answer(call, DesktopMessages::BoolReply(m_model.isWindowVisible(call.m.window)));
    return true;
}

bool DesktopServer::onGetWindowLong(const Call &call)
{
    answer(call, DesktopMessages::IntReply(m_model.getWindowLong(call.m.window, call.m.number)));
    return true;
}

bool DesktopServer::onActivateWindowByTitle(const Call &call)
{
    Status s = m_model.activateWindowByTitle(call.m.text);
    if (s.ok()) {
        // The owner learns that another program brought its window forward, so that it can
        // show it in front on the screen too.
        const Hwnd active = m_model.activeWindow();
        const std::uint64_t owner = m_connectionOf.at(m_model.ownerOf(active));
        if (owner != call.id && m_connections.at(owner).acceptsKeys)
            reply(owner, DesktopMessages::Activated(active));
    }
    answer(call, DesktopMessages::StatusReply(s.ok(), s.message()));
    return true;
}

bool DesktopServer::onSendKeys(const Call &call)
{
    const DesktopMessage &m = call.m;
    if (m.keys.empty()) {
        replyStatus(call.id, m.serial, true, {});
        return true;
    }
    Hwnd target = m_model.activeWindow();
    if (target == 0) {
        replyStatus(call.id, m.serial, false,
                    "There is no active window to receive the keystrokes");
        return true;
    }
    std::uint64_t receiver = m_connectionOf.at(m_model.ownerOf(target));
    if (!m_connections.at(receiver).acceptsKeys) {
        replyStatus(call.id, m.serial, false,
                    "The program of the active window does not accept keystrokes");
        return true;
    }
    DesktopMessage k = DesktopMessages::Keys(target, m.keys);
    if (FrameCodec::encode(k).empty()) {
        // With the target added, a request that filled the largest frame no longer fits in one.
        replyStatus(call.id, m.serial, false,
                    "Too many keystrokes for one message to the desktop server");
        return true;
    }
    std::uint32_t delivery = m_nextDelivery++;
    if (m_nextDelivery == 0)
        m_nextDelivery = 1;
    m_pending[delivery] =
        PendingKeys{call.id, m.serial, receiver, Clock::now() + m_options.keyTimeout};
    k.serial = delivery;
    reply(receiver, std::move(k));
    return true;
}

bool DesktopServer::onKeysDone(const Call &call)
{
    auto p = m_pending.find(call.m.serial);
    if (p != m_pending.end() && p->second.receiver == call.id) {
        PendingKeys keys = p->second;
        m_pending.erase(p);
        replyStatus(keys.sender, keys.senderSerial, true, {});
    }
    return true; // a late acknowledgement, after the time limit, is ignored
}

bool DesktopServer::onCreateWindow(const Call &call)
{
    const DesktopMessage &m = call.m;
    if (m_model.windowCountOf(call.program) >= m_options.maxWindows)
        refuse(call,
               "A program may hold at most " + std::to_string(m_options.maxWindows) + " windows");
    else if (m_model.textBytesOf(call.program) + m.name.size() + m.text.size() >
             m_options.maxTextBytes)
        refuse(call, "A program may hold at most " + std::to_string(m_options.maxTextBytes) +
                         " bytes of class names and window texts");
    else if (Status room = m_model.roomForWindow(call.program); !room.ok())
        refuse(call, room.message());
    else
        answer(call, DesktopMessages::HandleReply(
                         m_model.createWindow(call.program, m.parent, m.name, m.text, m.number)));
    return true;
}

bool DesktopServer::onDestroyWindow(const Call &call)
{
    answer(call, DesktopMessages::BoolReply(m_model.destroyWindow(call.program, call.m.window)));
    return true;
}

bool DesktopServer::onSetWindowText(const Call &call)
{
    const DesktopMessage &m = call.m;
    std::size_t held = m_model.textBytesOf(call.program);
    std::size_t old =
        m_model.ownerOf(m.window) == call.program ? m_model.windowText(m.window).size() : 0;
    if (held - old + m.text.size() > m_options.maxTextBytes && m.text.size() > old)
        refuse(call, "A program may hold at most " + std::to_string(m_options.maxTextBytes) +
                         " bytes of class names and window texts");
    else
        answer(call,
               DesktopMessages::BoolReply(m_model.setWindowText(call.program, m.window, m.text)));
    return true;
}

bool DesktopServer::onSetWindowLong(const Call &call)
{
    const DesktopMessage &m = call.m;
    answer(call, DesktopMessages::IntReply(
                     m_model.setWindowLong(call.program, m.window, m.number, m.value)));
    return true;
}

bool DesktopServer::onShowWindow(const Call &call)
{
    answer(call, DesktopMessages::BoolReply(
                     m_model.showWindow(call.program, call.m.window, call.m.flag)));
    return true;
}

bool DesktopServer::onSetWindowPos(const Call &call)
{
    const DesktopMessage &m = call.m;
    answer(call, DesktopMessages::BoolReply(
                     m_model.setWindowPos(call.program, m.window, m.number, m.flags)));
    return true;
}

bool DesktopServer::onAcceptKeys(const Call &call)
{
    m_connections.at(call.id).acceptsKeys = call.m.flag;
    answer(call, DesktopMessages::BoolReply(true));
    return true;
}

bool DesktopServer::onListWindows(const Call &call)
{
    // Tree order without recursion: each window, then its children top first.
    std::vector<WindowListEntry> list;
    std::vector<Hwnd> stack;
    std::vector<Hwnd> top = m_model.topLevelWindows();
    stack.assign(top.rbegin(), top.rend());
    while (!stack.empty()) {
        Hwnd h = stack.back();
        stack.pop_back();
        list.push_back({h, m_model.parentOf(h), m_model.ownerOf(h)});
        std::vector<Hwnd> kids = m_model.children(h);
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    answer(call, DesktopMessages::WindowListReply(m_model.activeWindow(), list));
    return true;
}

bool DesktopServer::onSubscribe(const Call &call)
{
    bool on = call.m.flag;
    if (on && !m_connections.at(call.id).subscribed) {
        // What the others have not heard yet goes to them first; the newcomer's copy starts
        // from the tree as it is now. Telling them may drop programs, this one too (the buffer
        // budget).
        flushNotices();
        auto it = m_connections.find(call.id);
        if (it == m_connections.end())
            return true;
        m_model.recordChanges(true);
        it->second.subscribed = true;
        sendSnapshot(call.id);
    } else if (!on && m_connections.at(call.id).subscribed) {
        m_connections.at(call.id).subscribed = false;
        subscribersChanged();
    }
    answer(call, DesktopMessages::BoolReply(true));
    return true;
}

bool DesktopServer::onSync(const Call &call)
{
    answer(call, DesktopMessages::BoolReply(true));
    return true;
}

} // namespace tollmark
