// DesktopServer: accepting programs, reading and answering frames, forwarding keystrokes.
#include "DesktopServer.h"

#include "platform/desktop/DesktopPaths.h"
#include "platform/desktop/FrameCodec.h"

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

// A program that does not read its replies is dropped once this much waits for it.
constexpr std::size_t MaxPendingOutput = 16 * 1024 * 1024;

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
           (c.name.empty() ? std::string() : " (" + c.name + ")");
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
    std::signal(SIGPIPE, SIG_IGN);
    return Status::success();
}

int DesktopServer::run()
{
    auto idleSince = Clock::now();
    auto lastActivity = Clock::time_point();
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    for (;;) {
        if (m_connections.empty() && Clock::now() - idleSince >= m_options.idleExit)
            return 0;
        fds.clear();
        ids.clear();
        fds.push_back({m_listener, POLLIN, 0});
        fds.push_back({m_signals, POLLIN, 0});
        for (auto &[id, c] : m_connections) {
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.output.empty() ? 0 : POLLOUT)), 0});
            ids.push_back(id);
        }
        auto wake = Clock::now() + std::chrono::hours(1);
        if (m_connections.empty())
            wake = idleSince + m_options.idleExit;
        for (auto &[serial, p] : m_pending)
            wake = std::min(wake, p.deadline);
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
        // The idle time counts from the moment the last program left.
        if (!m_connections.empty())
            idleSince = Clock::now();
    }
}

void DesktopServer::accept()
{
    for (;;) {
        int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return; // EAGAIN, or a connection that went away before we took it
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
    c.input.append(chunk, static_cast<std::size_t>(n));
    std::size_t pos = 0;
    while (m_connections.count(id)) {
        Connection &conn = m_connections.at(id);
        if (pos >= conn.input.size())
            break;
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
    if (m_connections.count(id))
        m_connections.at(id).input.erase(0, pos);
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
            return;
        drop(id, {}); // it went away; its reading side will not tell us more
        return;
    }
}

void DesktopServer::reply(std::uint64_t id, DesktopMessage message)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    std::string bytes = FrameCodec::encode(message);
    if (bytes.empty()) {
        // Only a window list could outgrow a frame, and 65,534 windows fit; keep the program
        // going with an empty answer rather than none.
        message.windows.clear();
        bytes = FrameCodec::encode(message);
    }
    Connection &c = it->second;
    bool wasEmpty = c.output.empty();
    c.output += bytes;
    if (c.output.size() > MaxPendingOutput) {
        drop(id, "it does not read its replies");
        return;
    }
    if (wasEmpty)
        writeTo(id);
}

void DesktopServer::replyStatus(std::uint64_t id, std::uint32_t serial, bool ok,
                                const std::string &text)
{
    DesktopMessage r;
    r.type = MessageType::StatusReply;
    r.serial = serial;
    r.flag = ok;
    r.text = text;
    reply(id, std::move(r));
}

void DesktopServer::drop(std::uint64_t id, const std::string &why)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection c = std::move(it->second);
    m_connections.erase(it);
    if (!why.empty())
        log("dropped " + describe(c) + ": " + why);
    ::close(c.fd);
    if (c.program) {
        m_model.removeProgram(c.program);
        m_connectionOf.erase(c.program);
    }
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
            replyStatus(keys.sender, keys.senderSerial, false,
                        "The program of the active window did not process the keystrokes within " +
                            std::to_string(m_options.keyTimeout.count() / 1000.0).substr(0, 3) +
                            " s");
        } else {
            ++p;
        }
    }
}

bool DesktopServer::handle(std::uint64_t id, const DesktopMessage &m, std::string &why)
{
    Connection &c = m_connections.at(id);
    if (!FrameCodec::isRequest(m.type)) {
        why = "sent message type " + std::to_string(static_cast<int>(m.type)) +
              ", which only the server sends";
        return false;
    }
    if (c.program == 0) {
        if (m.type != MessageType::Hello) {
            why = "its first message was not Hello";
            return false;
        }
        if (m.version != FrameCodec::Version) {
            why = "it speaks protocol version " + std::to_string(m.version) + ", this server " +
                  std::to_string(FrameCodec::Version);
            return false;
        }
        c.name = m.name;
        c.program = m_model.addProgram(m.name);
        m_connectionOf[c.program] = id;
        DesktopMessage r;
        r.type = MessageType::Welcome;
        r.serial = m.serial;
        r.version = FrameCodec::Version;
        r.program = c.program;
        reply(id, std::move(r));
        return true;
    }

    const ProgramId program = c.program;
    DesktopMessage r;
    r.serial = m.serial;
    auto handleReply = [&](Hwnd h) {
        r.type = MessageType::HandleReply;
        r.window = h;
        reply(id, std::move(r));
    };
    auto boolReply = [&](bool b) {
        r.type = MessageType::BoolReply;
        r.flag = b;
        reply(id, std::move(r));
    };
    auto intReply = [&](std::int32_t v) {
        r.type = MessageType::IntReply;
        r.number = v;
        reply(id, std::move(r));
    };
    auto textReply = [&](bool found, std::string text) {
        r.type = MessageType::TextReply;
        r.flag = found;
        r.text = std::move(text);
        reply(id, std::move(r));
    };

    switch (m.type) {
    case MessageType::Hello:
        why = "it said hello twice";
        return false;
    case MessageType::FindWindow:
        handleReply(m_model.findWindow(m.name, m.flag ? std::optional<std::string_view>(m.text)
                                                      : std::nullopt));
        return true;
    case MessageType::GetWindow:
        handleReply(m_model.getWindow(m.window, m.number));
        return true;
    case MessageType::GetClassName:
        textReply(m_model.isWindow(m.window), m_model.className(m.window));
        return true;
    case MessageType::GetWindowText:
        textReply(m_model.isWindow(m.window), m_model.windowText(m.window));
        return true;
    case MessageType::GetTopWindow:
        handleReply(m_model.getTopWindow(m.window));
        return true;
    case MessageType::IsWindowVisible:
        boolReply(m_model.isWindowVisible(m.window));
        return true;
    case MessageType::GetWindowLong:
        intReply(m_model.getWindowLong(m.window, m.number));
        return true;
    case MessageType::ActivateWindowByTitle: {
        Status s = m_model.activateWindowByTitle(m.text);
        if (s.ok()) {
            // The owner learns that another program brought its window forward, so that it can
            // show it in front on the screen too.
            const Hwnd active = m_model.activeWindow();
            const std::uint64_t owner = m_connectionOf.at(m_model.ownerOf(active));
            if (owner != id && m_connections.at(owner).acceptsKeys) {
                DesktopMessage notice;
                notice.type = MessageType::Activated;
                notice.window = active;
                reply(owner, std::move(notice));
            }
        }
        replyStatus(id, m.serial, s.ok(), s.message());
        return true;
    }
    case MessageType::SendKeys: {
        if (m.keys.empty()) {
            replyStatus(id, m.serial, true, {});
            return true;
        }
        Hwnd target = m_model.activeWindow();
        if (target == 0) {
            replyStatus(id, m.serial, false, "There is no active window to receive the keystrokes");
            return true;
        }
        std::uint64_t receiver = m_connectionOf.at(m_model.ownerOf(target));
        if (!m_connections.at(receiver).acceptsKeys) {
            replyStatus(id, m.serial, false,
                        "The program of the active window does not accept keystrokes");
            return true;
        }
        std::uint32_t delivery = m_nextDelivery++;
        if (m_nextDelivery == 0)
            m_nextDelivery = 1;
        m_pending[delivery] =
            PendingKeys{id, m.serial, receiver, Clock::now() + m_options.keyTimeout};
        DesktopMessage k;
        k.type = MessageType::Keys;
        k.serial = delivery;
        k.window = target;
        k.keys = m.keys;
        reply(receiver, std::move(k));
        return true;
    }
    case MessageType::KeysDone: {
        auto p = m_pending.find(m.serial);
        if (p != m_pending.end() && p->second.receiver == id) {
            PendingKeys keys = p->second;
            m_pending.erase(p);
            replyStatus(keys.sender, keys.senderSerial, true, {});
        }
        return true; // a late acknowledgement, after the time limit, is ignored
    }
    case MessageType::CreateWindow:
        handleReply(m_model.createWindow(program, m.window, m.name, m.text, m.number));
        return true;
    case MessageType::DestroyWindow:
        boolReply(m_model.destroyWindow(program, m.window));
        return true;
    case MessageType::SetWindowText:
        boolReply(m_model.setWindowText(program, m.window, m.text));
        return true;
    case MessageType::SetWindowLong:
        intReply(m_model.setWindowLong(program, m.window, m.number, m.value));
        return true;
    case MessageType::ShowWindow:
        boolReply(m_model.showWindow(program, m.window, m.flag));
        return true;
    case MessageType::SetWindowPos:
        boolReply(m_model.setWindowPos(program, m.window, m.number, m.flags));
        return true;
    case MessageType::AcceptKeys:
        c.acceptsKeys = m.flag;
        boolReply(true);
        return true;
    case MessageType::ListWindows: {
        r.type = MessageType::WindowListReply;
        r.window = m_model.activeWindow();
        // Tree order without recursion: each window, then its children top first.
        std::vector<Hwnd> stack;
        std::vector<Hwnd> top = m_model.topLevelWindows();
        stack.assign(top.rbegin(), top.rend());
        while (!stack.empty()) {
            Hwnd h = stack.back();
            stack.pop_back();
            r.windows.push_back({h, m_model.parentOf(h), m_model.ownerOf(h)});
            std::vector<Hwnd> kids = m_model.children(h);
            stack.insert(stack.end(), kids.rbegin(), kids.rend());
        }
        reply(id, std::move(r));
        return true;
    }
    default:
        why = "sent an unknown request";
        return false;
    }
}

} // namespace tollmark
