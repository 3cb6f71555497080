// DesktopClient: connecting (and starting the server), request/reply round trips, keystrokes.
#include "platform/desktop/DesktopClient.h"

#include "platform/desktop/DesktopModel.h"
#include "platform/desktop/DesktopPaths.h"
#include "platform/desktop/FrameCodec.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Carries one program's window calls to the desktop server as frames over a Unix socket. A request
// goes out through call(), which stamps it with a serial, sends it and reads until the reply with
// that serial turns up. Whatever else arrives meanwhile is sorted by takeFrames(): replies and
// keystrokes are queued, notices go into the local window copy. Keystrokes wait for
// processIncoming(), or for a SendKeys call in progress, because handlers may call back into the
// client. A failure of the connection ends in lose(), which empties the copy and wakes the event
// loop; open() has to succeed before requests get answers.
extern char **environ;

namespace tollmark {

namespace {

using Clock = std::chrono::steady_clock;

// Upper bound on the busy look for a reply in readSome(); past it the call sleeps in poll().
constexpr std::chrono::microseconds SpinWindow{200};

// Whole milliseconds for poll(). The cast truncates, so 1 is added to keep poll() from waking just
// before the deadline: 2.7 ms left gives 2, then 3. Less than 1 ms left truncates to 0 and does
// not wait. The cap of 1 << 30 keeps the value within an int.
int millisecondsUntil(Clock::time_point deadline)
{
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, 1 << 30));
}

// A connected socket, or -1 with errno set.
int connectTo(const std::string &path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies the terminating NUL too, so the path and its NUL must fit in sun_path. open() runs
    // checkSocketPath() before the first connect.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        // close() may overwrite errno, and connectSocket() decides from it whether a server should
        // be started.
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

} // namespace

// Looking for a reply without sleeping pays only when the server can run at the same time on
// another processor. With one processor, or when sysconf() fails with -1, m_spin stays false.
DesktopClient::DesktopClient() : m_spin(::sysconf(_SC_NPROCESSORS_ONLN) > 1) {}

DesktopClient::~DesktopClient()
{
    close();
}

// Returns to the unconnected state and may be called at any time, also half way through greet().
// The handlers and m_lostMessage survive, so a later open() can announce the key handler again and
// lostReason() keeps its text. Clearing m_lostPending means that a deliberate close does not call
// the ServerLostHandler.
void DesktopClient::close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_poller >= 0)
        ::close(m_poller);
    if (m_wakeup >= 0)
        ::close(m_wakeup);
    m_socket = m_poller = m_wakeup = -1;
    m_program = 0;
    m_input.clear();
    m_replies.clear();
    m_keys.clear();
    m_acceptKeys = false;
    m_lostPending = false;
    m_observing = false;
    if (m_copy)
        m_copy->clearCopy();
}

Status DesktopClient::open(const Options &options)
{
    close();
    m_options = options;
    m_socketPath =
        options.socketPath.empty() ? DesktopPaths::defaultSocketPath() : options.socketPath;
    if (Status s = DesktopPaths::checkSocketPath(m_socketPath); !s)
        return s;
    Status greeted = greet(options);
    // A server that ends for want of programs closes the connections it had not yet taken in:
    // this one came just as it left. Once more then, starting a server when none is left.
    if (!greeted && options.startServer && m_closedBeforeWelcome)
        greeted = greet(options);
    if (!greeted)
        return greeted;
    m_lostPending = false;
    // A first greeting that failed and was then repeated leaves its reason here, but lostReason()
    // has to be empty while connected.
    m_lostMessage.clear();
    if (options.observe) {
        // The tree's notices come before the answer: the copy is whole once it has come.
        if (!m_copy)
            m_copy = std::make_unique<DesktopModel>();
        // Must be set before the call: the notices that build the tree arrive while it waits, and
        // applyNotice() drops them unless m_observing is set.
        m_observing = true;
        if (!call(DesktopMessages::Subscribe(true))) {
            Status s = Status::failure(m_socketPath + ": the desktop server did not let this "
                                                      "program watch its windows");
            close();
            return s;
        }
        // The initial tree is not news, so the first processIncoming() does not report it as an
        // arrival.
        m_arrived = false;
    }
    // The handler was set before open() or kept from an earlier connection. close() has reset
    // m_acceptKeys, so SetKeyHandler() sees a change and tells this server that the program takes
    // keystrokes.
    if (m_keyHandler) {
        KeyHandler handler = m_keyHandler;
        m_keyHandler = nullptr;
        SetKeyHandler(handler);
    }
    return Status::success();
}

// One complete attempt: connect, set up the descriptors, exchange Hello and welcome. On failure
// everything it opened is closed again, so open() can simply call it a second time.
Status DesktopClient::greet(const Options &options)
{
    m_closedBeforeWelcome = false;
    if (Status s = connectSocket(options.startServer); !s)
        return s;

    // One descriptor for the event loop that becomes readable for either of two reasons: bytes on
    // the socket, or a wake() for work already held in memory. When lose() closes the socket,
    // epoll drops it and the wakeup descriptor alone still signals.
    m_poller = ::epoll_create1(EPOLL_CLOEXEC);
    m_wakeup = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_poller < 0 || m_wakeup < 0) {
        Status s = Status::failure(std::string("Cannot watch the desktop connection: ") +
                                   std::strerror(errno));
        close();
        return s;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = m_socket;
    ::epoll_ctl(m_poller, EPOLL_CTL_ADD, m_socket, &ev);
    ev.data.fd = m_wakeup;
    ::epoll_ctl(m_poller, EPOLL_CTL_ADD, m_wakeup, &ev);

    // The name is cut or blanked rather than refused: a field over its limit encodes to nothing,
    // and the greeting would fail for the sake of a log name.
    std::string name = options.programName.substr(0, DesktopLimits::MaxNameBytes);
    if (name.find('\0') != std::string::npos)
        name.clear();
    m_timedOut = false;
    std::optional<DesktopMessage> welcome =
        call(DesktopMessages::Hello(DesktopLimits::Version, name));
    if (!welcome || welcome->version != DesktopLimits::Version || welcome->program == 0) {
        // Has to be worked out before close(), which sets m_socket to -1 in any case. An error
        // reply leaves the socket open and a timeout sets m_timedOut, so neither makes open() try
        // again; another loss, such as a closed connection, does.
        m_closedBeforeWelcome = !welcome && m_socket < 0 && !m_timedOut;
        Status s =
            Status::failure(m_socketPath + ": the desktop server did not accept this program" +
                            (m_lostMessage.empty() ? std::string() : " (" + m_lostMessage + ")"));
        close();
        return s;
    }
    m_program = welcome->program;
    return Status::success();
}

Status DesktopClient::connectSocket(bool mayStart)
{
    int fd = connectTo(m_socketPath);
    // ENOENT means there is no socket file, ECONNREFUSED that the file is there but nobody
    // listens. Other errors, such as a denied permission, would not be cured by starting a server.
    if (fd < 0 && mayStart && (errno == ENOENT || errno == ECONNREFUSED)) {
        if (Status s = DesktopPaths::prepareFolder(m_socketPath); !s)
            return s;
        std::string lockPath = DesktopPaths::lockPathFor(m_socketPath);
        // O_CLOEXEC keeps the lock out of the spawned server, which would otherwise hold it for as
        // long as it runs. O_NOFOLLOW makes the open fail when the lock path is a symbolic link.
        int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0)
            return Status::failure(lockPath + ": " + std::strerror(errno));
        // Another starter may hold the lock while its server comes up; wait for it a while.
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (::flock(lock, LOCK_EX | LOCK_NB) != 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Whoever held the lock before may have brought a server up, so the socket is tried again
        // before starting one.
        fd = connectTo(m_socketPath);
        if (fd < 0) {
            Status started = startServer();
            // Tried even when startServer() reported a failure: if a server can be reached now, it
            // does not matter who started it. The failure is returned only when the connection
            // fails too.
            fd = connectTo(m_socketPath);
            if (fd < 0 && !started) {
                ::close(lock);
                return started;
            }
        }
        ::close(lock);
    }
    if (fd < 0)
        return Status::failure(m_socketPath +
                               ": cannot reach the desktop server: " + std::strerror(errno));

    // Only a server of this same user may see our windows and type into them.
    ucred peer{};
    socklen_t len = sizeof peer;
    // m_socket is set only after this check, so no frame, not even Hello, goes to a server of
    // another user.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return Status::failure(m_socketPath + ": the desktop server there belongs to another user");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_socket = fd;
    return Status::success();
}

// Runs the server program and waits for its first process to exit, which with --background signals
// that the socket is listening. Called with the starter's lock held.
Status DesktopClient::startServer()
{
    std::string program =
        m_options.serverProgram.empty() ? DesktopPaths::serverProgram() : m_options.serverProgram;
    if (program.empty())
        return Status::failure(
            "The desktop server tollmark-desktop was not found beside this program; "
            "set TOLLMARK_DESKTOP_SERVER to its path");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input and output go to /dev/null; standard error is not redirected, so the server's
    // complaints still reach the user.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args{program, "--socket", m_socketPath, "--background"};
    // posix_spawn wants writable char pointers. They point into the strings of args, which must
    // therefore stay unchanged until the spawn has returned.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0)
        return Status::failure(program + ": " + std::strerror(rc));
    // With --background the server returns once it listens, leaving its listening half behind.
    auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    for (;;) {
        // With WNOHANG the result is 0 while the process still runs, which leaves room for the
        // deadline check. A final waitpid() after the kill collects the process so that it does
        // not remain a zombie.
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0 && errno != EINTR)
            return Status::failure(program + ": " + std::strerror(errno));
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return Status::failure(program + ": the desktop server did not come up within 5 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Status::failure(program + ": the desktop server could not start on " + m_socketPath);
    return Status::success();
}

// Makes descriptor() readable although nothing new is on the socket. The eventfd adds up its
// writes, so several wakes before the next processIncoming() are cleared by its single read.
void DesktopClient::wake()
{
    if (m_wakeup >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeup, &one, sizeof one);
    }
}

// The first reason wins: once the socket is closed, later calls return at once. Only the socket is
// closed, since the poller and wakeup descriptors must still bring the event loop to
// processIncoming(), where the ServerLostHandler runs. m_observing stays set, so an observer's
// queries read the emptied copy.
void DesktopClient::lose(const std::string &why)
{
    if (m_socket < 0)
        return;
    ::close(m_socket);
    m_socket = -1;
    m_keys.clear();
    if (m_copy)
        m_copy->clearCopy(); // every window has gone as far as this program can tell
    m_lostMessage = "Lost the desktop server (" + m_socketPath + "): " + why;
    m_lostPending = true;
    wake();
}

// Writes one whole frame, waiting whenever the socket buffer is full. A false result with the
// connection still up means the message could not be encoded; other failures go through lose(),
// because a frame sent in part would leave the server out of step.
bool DesktopClient::sendMessage(DesktopMessage message)
{
    if (m_socket < 0)
        return false;
    std::string bytes = FrameCodec::encode(message);
    if (bytes.empty())
        return false; // a field over its limit: nothing the server could answer
    std::size_t sent = 0;
    // One deadline for the whole frame, not a fresh one for each piece.
    auto deadline = Clock::now() + ReplyTimeout;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that would end the program.
        ssize_t n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{m_socket, POLLOUT, 0};
            if (::poll(&p, 1, millisecondsUntil(deadline)) > 0)
                continue;
            m_timedOut = true;
            lose("it did not take a request for 5 s");
            return false;
        }
        lose(std::strerror(errno));
        return false;
    }
    return true;
}

// With a deadline it waits for data; without one it takes only what is already there. True does
// not promise a new frame, so callers check their queues and come back.
bool DesktopClient::readSome(std::optional<Clock::time_point> deadline)
{
    if (m_socket < 0)
        return false;
    if (deadline) {
        // The answer usually comes within microseconds; look for it a little while before
        // sleeping, since being woken costs more than the round trip itself.
        if (m_spin) {
            auto until = Clock::now() + SpinWindow;
            pollfd p{m_socket, POLLIN, 0};
            while (::poll(&p, 1, 0) == 0 && Clock::now() < until)
                ;
        }
        pollfd p{m_socket, POLLIN, 0};
        int r = ::poll(&p, 1, millisecondsUntil(*deadline));
        // An interrupted wait counts as no news: call() looks at its queues and returns here with
        // the same deadline.
        if (r < 0 && errno == EINTR)
            return true;
        if (r == 0) {
            m_timedOut = true;
            lose("it did not answer for " + std::to_string(ReplyTimeout.count() / 1000) + " s");
            return false;
        }
    }
    char chunk[64 * 1024];
    for (;;) {
        ssize_t n = ::recv(m_socket, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            m_input.append(chunk, static_cast<std::size_t>(n));
            // A short read means the socket is drained for now. Stopping here also lets frames
            // that came just before a close be handled first; the close itself shows up as 0 bytes
            // on the next read.
            if (static_cast<std::size_t>(n) < sizeof chunk)
                break;
            continue;
        }
        if (n == 0) {
            lose("the connection was closed");
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        lose(std::strerror(errno));
        return false;
    }
    return takeFrames();
}

// Sorts the complete frames in m_input in the order they came. Notices are applied on the spot, so
// by the time call() finds a reply the copy already holds the notices sent before it.
bool DesktopClient::takeFrames()
{
    std::size_t pos = 0;
    bool keysArrived = false;
    while (pos < m_input.size()) {
        FrameCodec::Decoded d = FrameCodec::decode(
            reinterpret_cast<const std::uint8_t *>(m_input.data()) + pos, m_input.size() - pos);
        // The incomplete tail stays in m_input and is decoded again from its start once more bytes
        // have come.
        if (d.state == FrameCodec::Decoded::State::NeedMore)
            break;
        // Requests travel only from client to server, so a request type from the server is treated
        // like a malformed frame. The stream cannot be trusted to line up again after either,
        // hence the loss of the connection.
        if (d.state == FrameCodec::Decoded::State::Malformed ||
            DesktopProtocol::isRequest(d.message.type)) {
            lose("it sent a malformed frame" + (d.error.empty() ? std::string() : ": " + d.error));
            return false;
        }
        pos += d.frameBytes;
        if (d.message.type == MessageType::Keys || d.message.type == MessageType::Activated) {
            m_keys.push_back(std::move(d.message));
            keysArrived = true;
            m_arrived = true;
        } else if (DesktopProtocol::layout(d.message.type)->group == MessageLayout::Group::Notice) {
            applyNotice(d.message);
            m_arrived = true;
        } else {
            m_replies.push_back(std::move(d.message));
        }
    }
    m_input.erase(0, pos);
    // Keys taken in during another call have already left the socket, so without this the
    // descriptor could fall quiet with a batch still queued. During processIncoming() no wake is
    // needed, as deliverKeys() runs until the queue is empty.
    if (keysArrived && !m_processing)
        wake(); // the event loop's processIncoming() delivers them
    return true;
}

void DesktopClient::applyNotice(const DesktopMessage &n)
{
    if (!m_observing || !m_copy)
        return;
    switch (n.type) {
    case MessageType::WindowNotice:
        m_copy->copyWindow(n.window, n.parent, n.program, n.name, n.text, n.number, n.flags & 1);
        break;
    case MessageType::GoneNotice:
        m_copy->copyGone(n.window);
        break;
    case MessageType::OrderNotice:
        m_copy->copyOrder(n.parent, n.handles);
        break;
    case MessageType::ActiveNotice:
        m_copy->copyActive(n.window);
        break;
    default:
        break;
    }
}

// Calls may be nested: a handler run from here can make its own call, which may read this call's
// reply first. That reply then waits in m_replies, and the serial tells each caller which one is
// its own.
std::optional<DesktopMessage> DesktopClient::call(DesktopMessage request,
                                                  std::chrono::milliseconds timeout)
{
    // Looked up first, because the request is moved away when it is sent.
    const MessageType replyType = DesktopProtocol::layout(request.type)->answer;
    if (m_socket < 0)
        return std::nullopt;
    // Serial 0 is skipped when the counter wraps: after 4294967295 comes 1.
    if (++m_serial == 0)
        ++m_serial;
    std::uint32_t serial = m_serial;
    request.serial = serial;
    m_lastError.clear();
    bool typing = request.type == MessageType::SendKeys;
    if (!sendMessage(std::move(request)))
        return std::nullopt;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
            if (it->serial != serial)
                continue;
            DesktopMessage reply = std::move(*it);
            m_replies.erase(it);
            if (reply.type == MessageType::ErrorReply) {
                // A refusal by the server is not a loss: the reason is kept for lastError() and
                // the connection goes on.
                m_lastError = reply.text;
                return std::nullopt;
            }
            if (reply.type != replyType) {
                lose("it answered with the wrong kind of reply");
                return std::nullopt;
            }
            return reply;
        }
        if (typing && !m_keys.empty())
            deliverKeys(); // keys for this very program: it would otherwise wait for itself
        // A key handler may have closed or lost the connection, so the socket is checked again
        // before reading.
        if (m_socket < 0 || !readSome(deadline))
            return std::nullopt;
    }
}

// Empties the queue in order. Each batch is taken off before its handler runs, since the handler
// may send keys itself and so enter this method again.
void DesktopClient::deliverKeys()
{
    while (!m_keys.empty() && m_socket >= 0) {
        DesktopMessage batch = std::move(m_keys.front());
        m_keys.pop_front();
        if (batch.type == MessageType::Activated) {
            if (m_activationHandler) {
                ActivationHandler handler = m_activationHandler;
                handler(batch.window);
            }
            continue; // a notice: nobody waits for an answer
        }
        // Without a handler the batch is still acknowledged below, so the program that sent it
        // does not wait for nothing.
        if (m_keyHandler) {
            KeyHandler handler = m_keyHandler; // the handler may replace itself
            handler(batch.window, batch.keys);
        }
        DesktopMessage done = DesktopMessages::KeysDone();
        done.serial = batch.serial;
        std::string bytes = FrameCodec::encode(done);
        // Sent directly: the acknowledgement must keep the batch's serial.
        std::size_t sent = 0;
        while (m_socket >= 0 && sent < bytes.size()) {
            ssize_t n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{m_socket, POLLOUT, 0};
                if (::poll(&p, 1, static_cast<int>(ReplyTimeout.count())) <= 0)
                    lose("it did not take an acknowledgement for 5 s");
            } else
                lose(n < 0 ? std::strerror(errno) : "the connection was closed");
        }
    }
}

// The event loop's entry point. A nested call from a handler returns false at once, and the outer
// run delivers whatever is still queued.
bool DesktopClient::processIncoming()
{
    if (m_processing)
        return false;
    m_processing = true;
    if (m_wakeup >= 0) {
        // The wakeup is cleared before any work, so a wake() raised during the work keeps the
        // descriptor readable for another turn.
        std::uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(m_wakeup, &count, sizeof count);
    }
    if (m_socket >= 0)
        readSome(std::nullopt);
    // Also delivers batches that an earlier call read and left in the queue, even when the socket
    // has nothing new.
    deliverKeys();
    m_processing = false;
    if (m_lostPending) {
        // Cleared before the handler runs, so one loss is reported once even if the handler comes
        // back here.
        m_lostPending = false;
        m_arrived = true;
        if (m_lostHandler)
            m_lostHandler(m_lostMessage);
    }
    // Covers the time since the last run, including notices taken in while other calls waited for
    // their replies.
    bool arrived = m_arrived;
    m_arrived = false;
    return arrived;
}

bool DesktopClient::sync()
{
    // The reply itself carries nothing of interest; its place in the stream behind the earlier
    // notices does the work.
    return call(DesktopMessages::Sync()).has_value();
}

// ---- observer ----

Hwnd DesktopClient::FindWindow(std::string_view className, std::optional<std::string_view> title)
{
    // open() creates m_copy before it sets m_observing, so the pointer is valid here and in the
    // queries below. Reading the copy costs no round trip and takes in no notices.
    if (m_observing)
        return m_copy->findWindow(className, title);
    if (className.size() > DesktopLimits::MaxNameBytes ||
        (title && title->size() > DesktopLimits::MaxTextBytes))
        return 0; // no window could have it
    auto r = call(DesktopMessages::FindWindow(className, title.has_value(),
                                              title.value_or(std::string_view())));
    return r ? r->window : 0;
}

Hwnd DesktopClient::GetWindow(Hwnd window, int relation)
{
    if (m_observing)
        return m_copy->getWindow(window, relation);
    if (window == 0)
        return 0;
    auto r = call(DesktopMessages::GetWindow(window, relation));
    return r ? r->window : 0;
}

int DesktopClient::GetClassName(Hwnd window, char *buffer, int size)
{
    if (m_observing)
        return m_copy->getClassName(window, buffer, size);
    auto r = window ? call(DesktopMessages::GetClassName(window)) : std::nullopt;
    // The flag separates a missing window from one whose text is merely empty; only the latter may
    // touch the buffer.
    if (!r || !r->flag)
        return 0; // the buffer stays as it was
    return DesktopModel::copyToBuffer(r->text, buffer, size);
}

int DesktopClient::GetWindowText(Hwnd window, char *buffer, int size)
{
    if (m_observing)
        return m_copy->getWindowText(window, buffer, size);
    auto r = window ? call(DesktopMessages::GetWindowText(window)) : std::nullopt;
    // Unlike GetClassName(), a missing window or a lost connection still goes through the copy, so
    // that the caller's buffer receives an empty text.
    return DesktopModel::copyToBuffer(r ? std::string_view(r->text) : std::string_view(), buffer,
                                      size);
}

Hwnd DesktopClient::GetTopWindow(Hwnd window)
{
    if (m_observing)
        return m_copy->getTopWindow(window);
    if (window == 0)
        return 0;
    auto r = call(DesktopMessages::GetTopWindow(window));
    return r ? r->window : 0;
}

bool DesktopClient::IsWindowVisible(Hwnd window)
{
    if (m_observing)
        return m_copy->isWindowVisible(window);
    if (window == 0)
        return false;
    auto r = call(DesktopMessages::IsWindowVisible(window));
    return r && r->flag;
}

std::int32_t DesktopClient::GetWindowLong(Hwnd window, int index)
{
    if (m_observing)
        return m_copy->getWindowLong(window, index);
    if (window == 0)
        return 0;
    auto r = call(DesktopMessages::GetWindowLong(window, index));
    // 0 is also the style of a window with no bits set, so it does not by itself prove that the
    // window has gone.
    return r ? r->number : 0;
}

// Goes to the server even when observing, because it changes the desktop. A false flag in the
// reply comes with the server's reason in its text.
Status DesktopClient::ActivateWindowByTitle(std::string_view title)
{
    if (title.size() > DesktopLimits::MaxTextBytes || title.find('\0') != std::string_view::npos)
        return Status::failure(DesktopModel::noWindowTitled(title)); // no window can have it
    auto r = call(DesktopMessages::ActivateWindowByTitle(title));
    if (!r)
        return Status::failure(m_lostMessage.empty() ? "Not connected to the desktop server"
                                                     : m_lostMessage);
    return r->flag ? Status::success() : Status::failure(r->text);
}

Status DesktopClient::SendKeys(std::string_view keys)
{
    auto parsed = KeyNotation::parse(keys);
    if (!parsed)
        return parsed.status();
    return sendKeyEvents(*parsed);
}

Status DesktopClient::sendKeyEvents(const std::vector<KeyEvent> &keys)
{
    if (keys.empty())
        return Status::success();
    if (m_socket < 0)
        return Status::failure(m_lostMessage.empty() ? "Not connected to the desktop server"
                                                     : m_lostMessage);
    DesktopMessage m = DesktopMessages::SendKeys(keys);
    // Encoded once just to see whether it fits. call() would return nothing for an oversized
    // message, which would then be reported as a missing connection.
    if (FrameCodec::encode(m).empty())
        return Status::failure("Too many keystrokes for one message to the desktop server");
    auto r = call(std::move(m), KeysReplyTimeout);
    if (!r)
        return Status::failure(m_lostMessage.empty() ? "Not connected to the desktop server"
                                                     : m_lostMessage);
    return r->flag ? Status::success() : Status::failure(r->text);
}

// Asks the server even when observing. If the call fails, the list is empty and *activeWindow is
// set to 0.
std::vector<WindowListEntry> DesktopClient::listWindows(Hwnd *activeWindow)
{
    auto r = call(DesktopMessages::ListWindows());
    if (activeWindow)
        *activeWindow = r ? r->window : 0;
    return r ? r->windows : std::vector<WindowListEntry>();
}

// ---- owner ----

Hwnd DesktopClient::CreateWindow(Hwnd parent, std::string_view className, std::string_view text,
                                 std::int32_t style)
{
    // Cleared here because the early return never reaches call(), which clears it otherwise; the
    // reason for an older refusal would seem to belong to this one.
    m_lastError.clear();
    if (!DesktopModel::isValidClassName(className) || !DesktopModel::isValidText(text))
        return 0; // refused as the desktop would, without a message it could not carry
    auto r = call(DesktopMessages::CreateWindow(parent, className, text, style));
    return r ? r->window : 0;
}

bool DesktopClient::DestroyWindow(Hwnd window)
{
    auto r = call(DesktopMessages::DestroyWindow(window));
    return r && r->flag;
}

bool DesktopClient::SetWindowText(Hwnd window, std::string_view text)
{
    m_lastError.clear();
    if (!DesktopModel::isValidText(text))
        return false;
    auto r = call(DesktopMessages::SetWindowText(window, text));
    return r && r->flag;
}

std::int32_t DesktopClient::SetWindowLong(Hwnd window, int index, std::int32_t value)
{
    auto r = call(DesktopMessages::SetWindowLong(window, index, value));
    // 0 can be the previous style as well as a failed call; the return value alone does not tell
    // them apart.
    return r ? r->number : 0;
}

bool DesktopClient::ShowWindow(Hwnd window, bool visible)
{
    auto r = call(DesktopMessages::ShowWindow(window, visible));
    return r && r->flag;
}

bool DesktopClient::SetWindowPos(Hwnd window, int insertAfter, unsigned flags)
{
    auto r = call(DesktopMessages::SetWindowPos(window, insertAfter, flags));
    return r && r->flag;
}

// The server is told only when the program goes from having no handler to having one or back;
// swapping one handler for another sends nothing. Without a connection the handler is just kept,
// and open() announces it.
void DesktopClient::SetKeyHandler(KeyHandler handler)
{
    bool accept = static_cast<bool>(handler);
    // Stored before the server is told, so a batch that follows the answer closely already finds
    // its handler.
    m_keyHandler = std::move(handler);
    if (m_socket < 0 || accept == m_acceptKeys)
        return;
    // m_acceptKeys changes only once the server has agreed, so after a refusal the next
    // SetKeyHandler() asks again.
    if (call(DesktopMessages::AcceptKeys(accept)))
        m_acceptKeys = accept;
}

} // namespace tollmark
