// Tests of tollmark-desktop and the client library, against real server processes on temp sockets.
#include "platform/desktop/DesktopClient.h"
#include "platform/desktop/FrameCodec.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/Eventually.h"
#include "platform/testing/TestFolder.h"
#include "tests/desktop/ServerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tollmark;
using namespace std::chrono_literals;

namespace {

const char *const ServerBinary = TOLLMARK_DESKTOP_BINARY;

// A program on its own thread with its own connection, serving keystrokes from its event loop.
class OwnerThread
{
public:
    using Setup = std::function<void(DesktopClient &)>;
    OwnerThread(const std::string &socket, Setup setup, WindowSystem::KeyHandler handler)
    {
        std::promise<void> ready;
        auto started = ready.get_future();
        m_thread = std::thread([this, socket, setup, handler, &ready] {
            DesktopClient::Options o;
            o.socketPath = socket;
            o.programName = "owner";
            o.startServer = false;
            EXPECT_TRUE(client.open(o).ok());
            client.SetKeyHandler(handler);
            setup(client);
            ready.set_value();
            while (!m_stop) {
                pollfd p{client.descriptor(), POLLIN, 0};
                if (::poll(&p, 1, 20) > 0)
                    client.processIncoming();
            }
            client.close();
        });
        started.wait();
    }
    ~OwnerThread()
    {
        m_stop = true;
        m_thread.join();
    }
    DesktopClient client; // used by the thread only, until it has ended

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct DesktopServerTest : ::testing::Test
{
    TestFolder folder;
    std::string socket = folder.str() + "/desktop";
    std::string log = folder.str() + "/server.log";
    std::unique_ptr<ServerProcess> server = std::make_unique<ServerProcess>(socket, log);

    void open(DesktopClient &client, const char *name)
    {
        DesktopClient::Options o;
        o.socketPath = socket;
        o.programName = name;
        o.startServer = false;
        ASSERT_TRUE(client.open(o).ok()) << name;
    }
    void openObserver(DesktopClient &client, const char *name)
    {
        DesktopClient::Options o;
        o.socketPath = socket;
        o.programName = name;
        o.startServer = false;
        o.observe = true;
        ASSERT_TRUE(client.open(o).ok()) << name;
    }
    // Another connection may still be going away; give the server a moment to see it.
    template <class Condition> bool eventually(Condition condition)
    {
        return tollmark::eventually(condition, 3s);
    }
};

std::string textOf(WindowSystem &ws, Hwnd w)
{
    char buffer[256];
    int n = ws.GetWindowText(w, buffer, sizeof buffer);
    return std::string(buffer, static_cast<std::size_t>(n));
}

// Raw frames, for programs that misbehave on purpose.
void sendRaw(int fd, const std::string &bytes)
{
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
}

// Appends exactly `count` bytes from `fd` to `in`; false when they do not come within 3 s.
bool receiveExactly(int fd, std::size_t count, std::string &in)
{
    char chunk[4096];
    while (count > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 3000) <= 0)
            return false;
        ssize_t n = ::recv(fd, chunk, std::min(count, sizeof chunk), 0);
        if (n <= 0)
            return false;
        in.append(chunk, static_cast<std::size_t>(n));
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the next frame, and not a byte more: what the server sends after it (the keystrokes of
// another program, say) stays in the socket for the next read. Type None when none comes.
DesktopMessage readFrame(int fd)
{
    std::string in;
    if (!receiveExactly(fd, 4, in))
        return {};
    const auto *b = reinterpret_cast<const std::uint8_t *>(in.data());
    const std::size_t length = std::size_t(b[0]) | std::size_t(b[1]) << 8 |
                               std::size_t(b[2]) << 16 | std::size_t(b[3]) << 24;
    if (!receiveExactly(fd, length, in))
        return {};
    FrameCodec::Decoded d =
        FrameCodec::decode(reinterpret_cast<const std::uint8_t *>(in.data()), in.size());
    return d.state == FrameCodec::Decoded::State::Complete ? d.message : DesktopMessage{};
}

// Sends `m` and reads the answer's frame.
DesktopMessage rawCall(int fd, DesktopMessage m)
{
    sendRaw(fd, FrameCodec::encode(m));
    return readFrame(fd);
}

// Connects and says hello.
int rawGreeted(const std::string &socket, const char *name)
{
    int fd = rawConnect(socket);
    DesktopMessage hello;
    hello.type = MessageType::Hello;
    hello.version = DesktopLimits::Version;
    hello.name = name;
    EXPECT_EQ(rawCall(fd, hello).type, MessageType::Welcome);
    return fd;
}

// Says hello (and that it takes keystrokes, when asked), then opens its window "Raw".
int rawProgram(const std::string &socket, Hwnd *window, bool acceptKeys = false)
{
    int fd = rawGreeted(socket, "raw");
    if (acceptKeys) {
        DesktopMessage accept;
        accept.type = MessageType::AcceptKeys;
        accept.serial = 3;
        accept.flag = true;
        EXPECT_EQ(rawCall(fd, accept).type, MessageType::BoolReply);
    }
    DesktopMessage create;
    create.type = MessageType::CreateWindow;
    create.serial = 2;
    create.name = "Raw";
    create.text = "raw window";
    create.number = WS_VISIBLE;
    *window = rawCall(fd, create).window;
    EXPECT_NE(*window, 0);
    return fd;
}

bool closedByPeer(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 3000) <= 0)
        return false;
    char c;
    return ::recv(fd, &c, 1, 0) == 0;
}

} // namespace

TEST_F(DesktopServerTest, QueriesAndOwnerCallsRoundTripThroughTheServer)
{
    DesktopClient observer, owner;
    open(observer, "observer");
    open(owner, "wincim.exe");
    EXPECT_NE(observer.programId(), owner.programId());

    Hwnd main = owner.CreateWindow(0, "Cim:Main", "Compuserve Information Manager", 0x16CF0000);
    Hwnd ribbon = owner.CreateWindow(main, "RibbonClass", "", WS_CHILD | WS_VISIBLE);
    Hwnd mdi = owner.CreateWindow(main, "MDIClient", "", WS_CHILD | WS_VISIBLE);
    Hwnd button = owner.CreateWindow(ribbon, "Button", "Connect", WS_CHILD | WS_VISIBLE);
    Hwnd status = owner.CreateWindow(ribbon, "Static", "Basic Services", WS_CHILD);
    ASSERT_NE(status, 0);
    EXPECT_EQ(owner.CreateWindow(main, std::string(256, 'c'), "", 0), 0);
    EXPECT_EQ(observer.CreateWindow(main, "Intruder", "", 0), 0);

    EXPECT_EQ(observer.FindWindow("CIM:MAIN", std::nullopt), main);
    EXPECT_EQ(observer.FindWindow("Cim:Main", "compuserve information manager"), main);
    EXPECT_EQ(observer.FindWindow("Cim:Main", "Compuserve"), 0);
    EXPECT_EQ(observer.FindWindow(std::string(300, 'c'), std::nullopt), 0);
    EXPECT_EQ(observer.GetWindow(main, GW_CHILD), mdi);
    EXPECT_EQ(observer.GetWindow(mdi, GW_HWNDNEXT), ribbon);
    EXPECT_EQ(observer.GetWindow(ribbon, GW_HWNDNEXT), 0);
    EXPECT_EQ(observer.GetWindow(ribbon, GW_HWNDPREV), mdi);
    EXPECT_EQ(observer.GetTopWindow(ribbon), status);
    EXPECT_EQ(observer.GetWindow(main, GW_OWNER), 0);

    char buffer[8] = "keep";
    EXPECT_EQ(observer.GetClassName(ribbon, buffer, 7), 6);
    EXPECT_STREQ(buffer, "Ribbon");
    EXPECT_EQ(observer.GetWindowText(button, buffer, 8), 7);
    EXPECT_STREQ(buffer, "Connect");
    EXPECT_EQ(observer.GetWindowText(button, buffer, 5), 4);
    EXPECT_STREQ(buffer, "Conn");
    std::strcpy(buffer, "keep");
    EXPECT_EQ(observer.GetClassName(40000, buffer, 8), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(observer.GetWindowText(40000, buffer, 8), 0);
    EXPECT_STREQ(buffer, "");

    EXPECT_TRUE(observer.IsWindowVisible(button));
    EXPECT_FALSE(observer.IsWindowVisible(status));
    EXPECT_EQ(observer.GetWindowLong(main, GWL_STYLE), 0x16CF0000);
    ASSERT_TRUE(owner.SetWindowText(button, "Disconnect"));
    EXPECT_EQ(textOf(observer, button), "Disconnect");
    EXPECT_EQ(owner.SetWindowLong(main, GWL_STYLE, 0x16CF0000 | WS_MINIMIZE), 0x16CF0000);
    EXPECT_EQ(observer.GetWindowLong(main, GWL_STYLE), 0x36CF0000);
    EXPECT_FALSE(observer.SetWindowText(button, "Hijacked"));
    ASSERT_TRUE(owner.ShowWindow(ribbon, false));
    EXPECT_FALSE(observer.IsWindowVisible(button));
    ASSERT_TRUE(owner.ShowWindow(ribbon, true));

    // Order, the topmost band and activation across programs.
    Hwnd meter = observer.CreateWindow(0, "ThunderForm", "Off-Line", WS_VISIBLE);
    ASSERT_TRUE(observer.SetWindowPos(meter, HWND_TOPMOST, SWP_SHOWWINDOW | SWP_NOACTIVATE));
    Hwnd active = 0;
    std::vector<WindowListEntry> list = observer.listWindows(&active);
    EXPECT_EQ(active, meter); // it was active already, created visible
    ASSERT_TRUE(observer.ActivateWindowByTitle("COMPUSERVE INFORMATION MANAGER").ok());
    list = observer.listWindows(&active);
    EXPECT_EQ(active, main);
    std::vector<WindowListEntry> expected{
        {meter, 0, observer.programId()},    {main, 0, owner.programId()},
        {mdi, main, owner.programId()},      {ribbon, main, owner.programId()},
        {status, ribbon, owner.programId()}, {button, ribbon, owner.programId()}};
    EXPECT_EQ(list, expected); // the meter stays above in its band
    Status missing = observer.ActivateWindowByTitle("Nobody");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.message(), "No window is titled \"Nobody\"");

    ASSERT_TRUE(owner.DestroyWindow(ribbon));
    EXPECT_EQ(observer.GetWindowText(button, buffer, 8), 0);
    owner.close(); // the program leaves: its windows go
    EXPECT_TRUE(eventually([&] { return observer.FindWindow("Cim:Main", std::nullopt) == 0; }));
    EXPECT_TRUE(server->logLines().empty());
}

TEST_F(DesktopServerTest, KeystrokesReachTheOwnerOfTheActiveWindowAndAreWaitedFor)
{
    // A small client: Ctrl+G opens "Go", typed characters fill its field, Enter confirms.
    Hwnd main = 0, button = 0;
    Hwnd dialog = 0, field = 0;
    std::vector<std::string> seen;
    DesktopClient *self = nullptr;
    auto handler = [&](Hwnd target, const std::vector<KeyEvent> &keys) {
        for (const KeyEvent &k : keys) {
            seen.push_back((k.ctrl ? "^" : "") + (k.kind == KeyEvent::Kind::Named
                                                      ? "{" + k.name + "}"
                                                      : std::string(1, k.character)));
            if (k.ctrl && k.character == 'G') {
                dialog = self->CreateWindow(0, "#32770", "Go", WS_VISIBLE);
                field = self->CreateWindow(dialog, "Edit", "", WS_VISIBLE | WS_CHILD);
            } else if (k.kind == KeyEvent::Kind::Character && target == dialog) {
                char text[64];
                int n = self->GetWindowText(field, text, sizeof text);
                self->SetWindowText(field,
                                    std::string(text, static_cast<std::size_t>(n)) + k.character);
            } else if (k.kind == KeyEvent::Kind::Named && k.name == "ENTER" && target == dialog) {
                char text[64];
                self->GetWindowText(field, text, sizeof text);
                self->DestroyWindow(dialog);
                if (std::string(text) == "BASIC")
                    self->SetWindowText(button, "Disconnect");
            }
        }
    };
    std::optional<OwnerThread> wincim;
    wincim.emplace(
        socket,
        [&](DesktopClient &c) {
            self = &c;
            main = c.CreateWindow(0, "Cim:Main", "Compuserve Information Manager", 0x16CF0000);
            Hwnd ribbon = c.CreateWindow(main, "RibbonClass", "", WS_VISIBLE | WS_CHILD);
            button = c.CreateWindow(ribbon, "Button", "Connect", WS_VISIBLE | WS_CHILD);
        },
        handler);

    DesktopClient meter;
    open(meter, "tollmark");
    Hwnd own = meter.CreateWindow(0, "ThunderForm", "Off-Line", WS_VISIBLE);
    EXPECT_FALSE(meter.SendKeys("^G").ok()); // its own window is active and it takes no keys
    ASSERT_TRUE(meter.ActivateWindowByTitle("compuserve information manager").ok());
    ASSERT_TRUE(meter.SendKeys("^G").ok());
    // Processed when SendKeys returns: the dialog is there and active.
    Hwnd go = meter.FindWindow("#32770", "Go");
    ASSERT_NE(go, 0);
    ASSERT_TRUE(meter.SendKeys("BASIC").ok());
    ASSERT_TRUE(meter.SendKeys("{ENTER}").ok());
    EXPECT_EQ(meter.FindWindow("#32770", std::nullopt), 0);
    EXPECT_EQ(textOf(meter, button), "Disconnect");
    EXPECT_FALSE(meter.SendKeys("{BOGUS}").ok());
    ASSERT_TRUE(meter.DestroyWindow(own));
    // With the dialog gone the main window is active again: "+" and "~" keep their meanings.
    ASSERT_TRUE(meter.SendKeys("+a~").ok());
    meter.close();
    wincim.reset(); // its thread has ended: `seen` is ours to read
    EXPECT_EQ(seen,
              (std::vector<std::string>{"^G", "B", "A", "S", "I", "C", "{ENTER}", "a", "{ENTER}"}));
}

TEST_F(DesktopServerTest, AnOwnerIsToldWhenAnotherProgramActivatesItsWindow)
{
    Hwnd main = 0, other = 0;
    std::vector<std::string> events; // written by the owner's thread until it has ended
    std::optional<OwnerThread> owner;
    owner.emplace(
        socket,
        [&](DesktopClient &c) {
            main = c.CreateWindow(0, "Cim:Main", "Compuserve Information Manager", WS_VISIBLE);
            other = c.CreateWindow(0, "Cim:Other", "Other", WS_VISIBLE);
            c.setActivationHandler([&](Hwnd w) {
                events.push_back(w == main ? "main" : w == other ? "other" : "?");
            });
        },
        [&](Hwnd, const std::vector<KeyEvent> &keys) {
            events.push_back("keys " + std::to_string(keys.size()));
        });

    DesktopClient meter;
    open(meter, "tollmark");
    ASSERT_NE(meter.CreateWindow(0, "ThunderForm", "Off-Line", WS_VISIBLE), 0);
    ASSERT_TRUE(meter.ActivateWindowByTitle("compuserve information manager").ok());
    ASSERT_TRUE(meter.SendKeys("ab").ok());
    // Once more while it is active already, then its other window; its own window: no notice.
    ASSERT_TRUE(meter.ActivateWindowByTitle("Compuserve Information Manager").ok());
    ASSERT_TRUE(meter.ActivateWindowByTitle("other").ok());
    ASSERT_TRUE(meter.ActivateWindowByTitle("Off-Line").ok());
    EXPECT_FALSE(meter.ActivateWindowByTitle("nothing").ok());
    ASSERT_TRUE(meter.ActivateWindowByTitle("other").ok());
    ASSERT_TRUE(meter.SendKeys("c").ok()); // the owner has handled all before it answers this
    meter.close();
    owner.reset();
    EXPECT_EQ(events,
              (std::vector<std::string>{"main", "keys 2", "main", "other", "other", "keys 1"}));
}

TEST_F(DesktopServerTest, SendKeysFailsInsteadOfHangingAndAProgramMayTypeIntoItself)
{
    DesktopClient sleeper, sender;
    open(sleeper, "sleeper");
    open(sender, "sender");
    // Accepts keystrokes but never gets round to them (no event loop here).
    sleeper.SetKeyHandler([](Hwnd, const std::vector<KeyEvent> &) {});
    ASSERT_NE(sleeper.CreateWindow(0, "Frame", "Sleeper", WS_VISIBLE), 0);
    Status s = sender.SendKeys("x"); // the server's limit here is 1 s
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("did not process the keystrokes"), std::string::npos) << s.message();
    EXPECT_TRUE(sender.isConnected());

    // The late acknowledgement is ignored and both programs go on.
    sleeper.processIncoming();
    std::vector<KeyEvent> received;
    sender.SetKeyHandler([&](Hwnd, const std::vector<KeyEvent> &k) { received = k; });
    Hwnd mine = sender.CreateWindow(0, "Frame", "Mine", WS_VISIBLE);
    ASSERT_TRUE(sender.SendKeys("ok").ok());
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].character, 'k');
    EXPECT_EQ(textOf(sleeper, mine), "Mine");
}

TEST_F(DesktopServerTest, AMalformedFrameDropsOnlyThatProgram)
{
    DesktopClient observer, owner;
    open(observer, "observer");
    open(owner, "owner");
    Hwnd kept = owner.CreateWindow(0, "Frame", "kept", WS_VISIBLE);

    DesktopMessage welcome;
    welcome.type = MessageType::Welcome;
    welcome.version = 1;
    std::string bad[] = {
        std::string("\x06\x00\x00\x00\x77\x00\x01\x00\x00\x00", 10), // unknown type
        std::string("\xFF\xFF\xFF\x7F", 4),                          // length far over the limit
        FrameCodec::encode(welcome), // a message only the server sends
    };
    std::size_t drops = 0;
    for (const std::string &frame : bad) {
        Hwnd window = 0;
        int fd = rawProgram(socket, &window);
        ASSERT_TRUE(eventually([&] { return observer.FindWindow("Raw", std::nullopt) == window; }));
        sendRaw(fd, frame);
        EXPECT_TRUE(closedByPeer(fd));
        ::close(fd);
        ++drops;
        EXPECT_TRUE(eventually([&] { return observer.FindWindow("Raw", std::nullopt) == 0; }));
        EXPECT_TRUE(eventually([&] { return server->logLines().size() == drops; }));
    }
    // A first message that is not Hello is refused as well.
    int fd = rawConnect(socket);
    DesktopMessage early;
    early.type = MessageType::ListWindows;
    sendRaw(fd, FrameCodec::encode(early));
    EXPECT_TRUE(closedByPeer(fd));
    ::close(fd);
    EXPECT_TRUE(eventually([&] { return server->logLines().size() == drops + 1; }));

    std::vector<std::string> lines = server->logLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("dropped program"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("(raw)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("malformed frame: unknown message type 119"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[2].find("only the server sends"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("not Hello"), std::string::npos) << lines[3];
    // Nobody else noticed.
    EXPECT_EQ(observer.FindWindow("Frame", "kept"), kept);
    EXPECT_TRUE(owner.SetWindowText(kept, "still here"));
    EXPECT_EQ(textOf(observer, kept), "still here");
}

TEST_F(DesktopServerTest, AProgramKilledInTheMiddleOfARequestTakesOnlyItsOwnWindows)
{
    // The full time limit for keystrokes, so that a slow machine cannot make the time limit answer
    // before the server has seen the owner die.
    server.reset();
    server = std::make_unique<ServerProcess>(socket, log,
                                             std::vector<std::string>{"--key-timeout", "5"});
    DesktopClient observer;
    open(observer, "observer");

    // One program dies with half a request sent...
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Hwnd w = 0;
        int fd = rawProgram(socket, &w);
        DesktopMessage m;
        m.type = MessageType::SetWindowText;
        m.window = w;
        m.text = std::string(1000, 'x');
        std::string frame = FrameCodec::encode(m);
        ::send(fd, frame.data(), frame.size() / 2, MSG_NOSIGNAL);
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(eventually([&] { return observer.listWindows().empty(); }));

    // ...another while a sender waits for it to process keystrokes: the sender hears at once.
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Hwnd w = 0;
        int fd = rawProgram(socket, &w, true);
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 5000); // the keystrokes arrive...
        ::raise(SIGKILL);    // ...and it dies before answering them
    }
    ASSERT_TRUE(eventually([&] { return observer.FindWindow("Raw", std::nullopt) != 0; }));
    // Not the time limit's message: the sender heard of the end at once.
    Status s = observer.SendKeys("^G");
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("ended before it processed"), std::string::npos) << s.message();
    ::waitpid(child, &status, 0);
    EXPECT_EQ(observer.FindWindow("Raw", std::nullopt), 0);
    EXPECT_TRUE(observer.isConnected());
    Hwnd mine = observer.CreateWindow(0, "Frame", "alive", 0);
    EXPECT_EQ(textOf(observer, mine), "alive");
}

TEST_F(DesktopServerTest, FiftyProgramsWithTwoHundredWindowsEach)
{
    std::vector<std::unique_ptr<DesktopClient>> programs;
    std::vector<Hwnd> mains;
    for (int p = 0; p < 50; ++p) {
        programs.push_back(std::make_unique<DesktopClient>());
        open(*programs.back(), "program");
        DesktopClient &c = *programs.back();
        Hwnd main = c.CreateWindow(0, "Main", "Program " + std::to_string(p), WS_VISIBLE);
        ASSERT_NE(main, 0);
        mains.push_back(main);
        Hwnd parent = main;
        for (int w = 1; w < 200; ++w) {
            Hwnd h =
                c.CreateWindow(w % 20 == 0 ? main : parent, "Child",
                               std::to_string(p) + "/" + std::to_string(w), WS_VISIBLE | WS_CHILD);
            ASSERT_NE(h, 0);
            if (w % 20 == 0)
                parent = h;
        }
    }
    DesktopClient observer;
    open(observer, "observer");
    Hwnd active = 0;
    std::vector<WindowListEntry> all = observer.listWindows(&active);
    ASSERT_EQ(all.size(), 10000u);
    EXPECT_EQ(active, mains.back());
    std::set<Hwnd> distinct;
    for (const WindowListEntry &e : all)
        distinct.insert(e.window);
    EXPECT_EQ(distinct.size(), 10000u);
    EXPECT_EQ(observer.FindWindow("main", "program 17"), mains[17]);
    EXPECT_EQ(textOf(observer, observer.GetWindow(mains[17], GW_CHILD)), "17/180");

    // Half of them leave; the others keep every window.
    for (int p = 0; p < 50; p += 2)
        programs[p]->close();
    EXPECT_TRUE(eventually([&] { return observer.listWindows().size() == 5000u; }));
    EXPECT_EQ(observer.FindWindow("Main", "Program 17"), mains[17]);
    EXPECT_EQ(observer.FindWindow("Main", "Program 16"), 0);
    EXPECT_TRUE(server->logLines().empty());
}

TEST_F(DesktopServerTest, LosingTheServerAnswersAsForVanishedWindowsAndTellsTheOwner)
{
    DesktopClient owner;
    open(owner, "owner");
    EXPECT_EQ(owner.lostReason(), "");
    Hwnd w = owner.CreateWindow(0, "Cim:Main", "Compuserve Information Manager", WS_VISIBLE);
    owner.SetKeyHandler([](Hwnd, const std::vector<KeyEvent> &) {});
    std::vector<std::string> told;
    owner.setServerLostHandler([&](const std::string &m) { told.push_back(m); });

    server->kill(SIGKILL);
    // The owner's event loop sees the descriptor become readable and hears of it once.
    pollfd p{owner.descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 3000), 1);
    owner.processIncoming();
    owner.processIncoming();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].find('\n'), std::string::npos);
    EXPECT_NE(told[0].find("Lost the desktop server"), std::string::npos) << told[0];
    EXPECT_EQ(owner.lostReason(), told[0]); // and stays so, for whoever asks later
    EXPECT_FALSE(owner.isConnected());

    char buffer[16] = "keep";
    EXPECT_EQ(owner.FindWindow("Cim:Main", std::nullopt), 0);
    EXPECT_EQ(owner.GetClassName(w, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(owner.GetWindowText(w, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(owner.IsWindowVisible(w));
    EXPECT_EQ(owner.GetWindowLong(w, GWL_STYLE), 0);
    EXPECT_EQ(owner.CreateWindow(0, "X", "", 0), 0);
    EXPECT_FALSE(owner.SendKeys("a").ok());
    EXPECT_FALSE(owner.ActivateWindowByTitle("Compuserve Information Manager").ok());
}

TEST_F(DesktopServerTest, AnObserverNoticesTheLossInsideAQuery)
{
    DesktopClient observer;
    open(observer, "observer");
    std::vector<std::string> told;
    observer.setServerLostHandler([&](const std::string &m) { told.push_back(m); });
    server->kill(SIGKILL);
    EXPECT_EQ(observer.FindWindow("Anything", std::nullopt), 0);
    EXPECT_TRUE(told.empty());            // not from inside the query...
    EXPECT_NE(observer.lostReason(), ""); // though the query knows it
    pollfd p{observer.descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    observer.processIncoming(); // ...but from the event loop
    EXPECT_EQ(told.size(), 1u);
}

TEST(DesktopServerStart, ClientsStartOneServerBetweenThemAndItLeavesWhenIdle)
{
    TestFolder folder;
    std::string socket = folder.str() + "/run/desktop";
    DesktopClient::Options o;
    o.socketPath = socket;
    o.serverProgram = ServerBinary;
    // Several starters at once: the lock lets one start the server, the others use it.
    std::vector<std::unique_ptr<DesktopClient>> clients(4);
    std::vector<std::thread> starters;
    std::vector<Status> results(clients.size(), Status::success());
    for (std::size_t i = 0; i < clients.size(); ++i) {
        clients[i] = std::make_unique<DesktopClient>();
        starters.emplace_back([&, i] { results[i] = clients[i]->open(o); });
    }
    for (auto &t : starters)
        t.join();
    for (const Status &s : results)
        ASSERT_TRUE(s.ok()) << s.message();
    Hwnd w = clients[0]->CreateWindow(0, "Shared", "one desktop", 0);
    for (auto &c : clients)
        EXPECT_EQ(c->FindWindow("Shared", std::nullopt), w);

    struct stat st
    {
    };
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder.str() + "/run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The detached server: end it through its pid, and see it take its socket away.
    int fd = rawConnect(socket);
    ucred peer{};
    socklen_t len = sizeof peer;
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len), 0);
    ::close(fd);
    clients.clear();
    ::kill(peer.pid, SIGTERM);
    for (int i = 0; i < 300 && std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(std::filesystem::exists(socket));

    // A foreground server leaves by itself once its last program has gone.
    ServerProcess idle(socket, folder.str() + "/idle.log", {"--idle-exit", "0.2"});
    {
        DesktopClient c;
        o.startServer = false;
        ASSERT_TRUE(c.open(o).ok());
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(idle.waitForExit(0ms), -1); // not while a program is connected
    }
    EXPECT_EQ(idle.waitForExit(3s), 0);
    EXPECT_FALSE(std::filesystem::exists(socket));

    // Without a server and not allowed to start one: a clear failure.
    DesktopClient c;
    Status s = c.open(o);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find(socket), std::string::npos) << s.message();
}

namespace {

// Runs tollmark-spy with `args`; its standard output, and the exit status in `status`.
std::string runSpy(const std::string &args, int *status)
{
    std::string command = std::string(TOLLMARK_SPY_BINARY) + " " + args + " 2>&1";
    FILE *pipe = ::popen(command.c_str(), "r");
    std::string out;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        out.append(chunk, n);
    int rc = ::pclose(pipe);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

} // namespace

TEST_F(DesktopServerTest, SpyPrintsTheTreeAndTypesKeys)
{
    DesktopClient owner;
    open(owner, "wincim.exe");
    Hwnd main = owner.CreateWindow(0, "Cim:Main", "Compuserve Information Manager", 0x16CF0000);
    Hwnd ribbon = owner.CreateWindow(main, "RibbonClass", "", WS_CHILD | WS_VISIBLE);
    Hwnd leave = owner.CreateWindow(ribbon, "Button", "Leave", WS_CHILD);
    Hwnd quoted =
        owner.CreateWindow(ribbon, "Static", "say \"hi\"\\\tnow\x01", WS_CHILD | WS_VISIBLE);
    owner.ShowWindow(owner.CreateWindow(0, "#32770", "Go", 0), true);
    Hwnd dialog = owner.FindWindow("#32770", "Go");
    Hwnd hidden = owner.CreateWindow(0, "Hidden", "", std::int32_t(0x80000000u));
    char expected[1024];
    std::snprintf(expected, sizeof expected,
                  "%04X Hidden \"\" 80000000 hidden\n"
                  "%04X #32770 \"Go\" 10000000 visible active\n"
                  "%04X Cim:Main \"Compuserve Information Manager\" 16CF0000 visible\n"
                  "  %04X RibbonClass \"\" 50000000 visible\n"
                  "    %04X Static \"say \\\"hi\\\"\\\\\\tnow\\x01\" 50000000 visible\n"
                  "    %04X Button \"Leave\" 40000000 hidden\n",
                  hidden, dialog, main, ribbon, quoted, leave);
    int status = -1;
    EXPECT_EQ(runSpy("--socket " + socket, &status), expected);
    EXPECT_EQ(status, 0);

    // --keys: the owner here takes no keystrokes, so the spy reports why and fails.
    std::string out = runSpy("--socket " + socket + " --keys '^G'", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("does not accept keystrokes"), std::string::npos) << out;
    out = runSpy("--socket " + socket + " --keys '{NOPE}'", &status);
    EXPECT_EQ(status, 1);
    out = runSpy("--socket " + folder.str() + "/none", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("cannot reach the desktop server"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(folder.str() + "/none")); // it started none
    runSpy("--bogus", &status);
    EXPECT_EQ(status, 2);
}

TEST(DesktopServerStart, TheIdleTimeCountsFromTheMomentTheLastProgramLeft)
{
    // A program that stays longer than the idle time, doing nothing: the server must still wait
    // the whole idle time once it has gone, not end at once.
    TestFolder folder;
    std::string socket = folder.str() + "/desktop";
    ServerProcess server(socket, folder.str() + "/server.log", {"--idle-exit", "0.6"});
    DesktopClient::Options o;
    o.socketPath = socket;
    o.startServer = false;
    auto left = std::chrono::steady_clock::now();
    {
        DesktopClient c;
        ASSERT_TRUE(c.open(o).ok());
        std::this_thread::sleep_for(1000ms); // longer than the idle time, on purpose
        left = std::chrono::steady_clock::now();
    }
    EXPECT_EQ(server.waitForExit(5s), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - left, 600ms);
}

namespace {

// Runs `command` through the shell; what it printed on standard output and on standard error,
// and its exit status.
struct Ran
{
    std::string out, err;
    int status = -1;
};

Ran runCommand(const std::string &command, const TestFolder &folder)
{
    std::string errFile = folder.str() + "/stderr";
    Ran r;
    FILE *pipe = ::popen((command + " 2>" + errFile).c_str(), "r");
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        r.out.append(chunk, n);
    int rc = ::pclose(pipe);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream in(errFile);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

} // namespace

TEST(DesktopCommandLines, HelpAndUnknownOptionsAnswerAsUsersExpect)
{
    TestFolder folder;
    std::vector<std::string> programs;
    std::stringstream list(TOLLMARK_DESKTOP_PROGRAMS);
    for (std::string p; std::getline(list, p, '|');)
        programs.push_back(p);
    ASSERT_GE(programs.size(), 3u);
    for (const std::string &program : programs) {
        SCOPED_TRACE(program);
        Ran help = runCommand(program + " --help", folder);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
        struct Case
        {
            const char *args;
            const char *named;
        } cases[] = {{"--bogus", "\"--bogus\""},
                     {"--socket", "--socket"},
                     {"extra", "\"extra\""},
                     {"\"$(printf '\\033]0;x\\007')\"", "\\x1B]0;x\\x07"}};
        for (const Case &c : cases) {
            Ran bad = runCommand(program + " " + c.args, folder);
            EXPECT_EQ(bad.status, 2) << c.args;
            EXPECT_EQ(bad.out, "") << c.args;
            ASSERT_FALSE(bad.err.empty()) << c.args;
            EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1) << "one line: " << bad.err;
            EXPECT_NE(bad.err.find(c.named), std::string::npos) << bad.err;
        }
    }
}

TEST_F(DesktopServerTest, NamesAndClassesFromProgramsReachTheTerminalEscaped)
{
    // A program named with an escape sequence is dropped; the log line shows the name escaped.
    int fd = rawConnect(socket);
    DesktopMessage hello;
    hello.type = MessageType::Hello;
    hello.version = DesktopLimits::Version;
    hello.name = "evil\x1b]0;owned\x07\x9b"
                 "2J";
    EXPECT_EQ(rawCall(fd, hello).type, MessageType::Welcome);
    sendRaw(fd, std::string("\x06\x00\x00\x00\x77\x00\x01\x00\x00\x00", 10));
    EXPECT_TRUE(closedByPeer(fd));
    ::close(fd);
    ASSERT_TRUE(eventually([&] { return server->logLines().size() == 1; }));
    std::string line = server->logLines()[0];
    EXPECT_NE(line.find("(evil\\x1B]0;owned\\x07\\x9B2J)"), std::string::npos) << line;

    DesktopClient owner;
    open(owner, "owner");
    // C0 escapes, and C1 controls written as UTF-8 (U+009B is a one-character CSI, U+0090 a DCS)
    // as well as raw.
    Hwnd w = owner.CreateWindow(0, "Cls\x1b[2J\xC2\x9B",
                                "T\x1b[H\xC2\x9B"
                                "2J\xC2\x90q\x9b",
                                WS_VISIBLE);
    ASSERT_NE(w, 0);
    int status = -1;
    std::string out = runSpy("--socket " + socket, &status);
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "%04X Cls\\x1B[2J\\xC2\\x9B \"T\\x1B[H\\xC2\\x9B2J\\xC2\\x90q\\x9B\" 10000000 "
                  "visible active\n",
                  w);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.find_first_of("\x1b\x90\x9b"), std::string::npos);
}

TEST(DesktopServerLimits, OutOfDescriptorsTurnsNewcomersAwayOnceLoggedAndServesTheOthers)
{
    TestFolder folder;
    std::string socket = folder.str() + "/desktop";
    std::string log = folder.str() + "/server.log";
    ServerProcess server(socket, log, {}, {"/usr/bin/prlimit", "--nofile=12:12", "--"});
    DesktopClient::Options o;
    o.socketPath = socket;
    o.startServer = false;
    // Programs join until the server has no descriptor left for the next one, which is told so by
    // its connection closing (it would otherwise wait unanswered while the server spins).
    std::vector<std::unique_ptr<DesktopClient>> joined;
    for (int i = 0; i < 12; ++i) {
        auto c = std::make_unique<DesktopClient>();
        o.programName = "program " + std::to_string(i);
        if (!c->open(o).ok())
            break;
        joined.push_back(std::move(c));
    }
    ASSERT_GE(joined.size(), 2u);
    ASSERT_LT(joined.size(), 12u);
    for (int i = 0; i < 3; ++i) {
        int fd = rawConnect(socket);
        ASSERT_GE(fd, 0);
        pollfd p{fd, POLLIN, 0};
        char c;
        EXPECT_TRUE(::poll(&p, 1, 3000) == 1 && ::recv(fd, &c, 1, 0) <= 0) << "newcomer " << i;
        ::close(fd);
    }
    // Those connected are served throughout.
    Hwnd w = joined[0]->CreateWindow(0, "Frame", "still served", WS_VISIBLE);
    ASSERT_NE(w, 0);
    EXPECT_EQ(joined.back()->FindWindow("Frame", "still served"), w);
    std::vector<std::string> lines = server.logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("out of file descriptors"), std::string::npos) << lines[0];

    // Once one leaves, a newcomer gets in again.
    joined.pop_back();
    DesktopClient late;
    o.programName = "late";
    EXPECT_TRUE(eventually([&] { return late.open(o).ok(); }, 3s));
    EXPECT_EQ(late.FindWindow("Frame", std::nullopt), w);
}

TEST(DesktopServerLimits, AProgramOverItsLimitsIsRefusedAndTheOthersGoOn)
{
    TestFolder folder;
    std::string socket = folder.str() + "/desktop";
    ServerProcess server(socket, folder.str() + "/server.log",
                         {"--max-windows", "5", "--max-text", "100"});
    DesktopClient::Options o;
    o.socketPath = socket;
    o.startServer = false;
    DesktopClient greedy, modest;
    o.programName = "greedy";
    ASSERT_TRUE(greedy.open(o).ok());
    o.programName = "modest";
    ASSERT_TRUE(modest.open(o).ok());

    // Windows: five, then refused with a reason, and the connection stays.
    std::vector<Hwnd> mine;
    for (int i = 0; i < 5; ++i)
        mine.push_back(greedy.CreateWindow(0, "W", "", 0));
    for (Hwnd h : mine)
        ASSERT_NE(h, 0);
    EXPECT_EQ(greedy.CreateWindow(0, "W", "", 0), 0);
    EXPECT_NE(greedy.lastError().find("at most 5 windows"), std::string::npos)
        << greedy.lastError();
    EXPECT_TRUE(greedy.isConnected());
    ASSERT_TRUE(greedy.DestroyWindow(mine.back()));
    mine.back() = greedy.CreateWindow(0, "W", "", 0);
    EXPECT_NE(mine.back(), 0);

    // Text: class names and texts together; growing a text over the limit is refused, and what
    // the window held stays.
    ASSERT_TRUE(greedy.SetWindowText(mine[0], std::string(90, 't'))); // 5 classes + 90
    EXPECT_FALSE(greedy.SetWindowText(mine[1], "123456"));
    EXPECT_NE(greedy.lastError().find("at most 100 bytes"), std::string::npos)
        << greedy.lastError();
    EXPECT_TRUE(greedy.SetWindowText(mine[1], "12345"));
    EXPECT_TRUE(greedy.SetWindowText(mine[0], "short"));
    char text[8];
    EXPECT_EQ(modest.GetWindowText(mine[0], text, sizeof text), 5);

    // The other program has limits of its own.
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(modest.CreateWindow(0, "M", "", 0), 0) << i;
    EXPECT_EQ(modest.CreateWindow(0, "M", "", 0), 0);
    EXPECT_TRUE(server.logLines().empty());

    // Leaving gives everything back.
    greedy.close();
    o.programName = "next";
    DesktopClient next;
    ASSERT_TRUE(next.open(o).ok());
    EXPECT_NE(next.CreateWindow(0, "N", std::string(95, 'n'), 0), 0);
}

// One number of /proc/PID/status ("VmRSS", "VmHWM"), in bytes.
std::size_t memoryFigure(pid_t pid, const std::string &name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0)
            return std::stoul(line.substr(name.size() + 1)) * 1024;
    return 0;
}

// A prefix for a server whose memory a test judges. In the sanitizer build freed memory would
// wait in the sanitizer's quarantine (256 MiB of it) instead of going back.
std::vector<std::string> memoryAsFreed()
{
    const char *asan = std::getenv("ASAN_OPTIONS");
    if (!asan)
        return {};
    return {"/usr/bin/env", std::string("ASAN_OPTIONS=") + asan + ":quarantine_size_mb=0"};
}

// Sends `count` CreateWindow requests at once and reads their answers: the windows made, and
// the messages of the ErrorReplies. Any other answer (a HandleReply without a window) fails.
std::pair<std::size_t, std::vector<std::string>> createMany(int fd, std::size_t count)
{
    DesktopMessage create;
    create.type = MessageType::CreateWindow;
    create.name = "W";
    std::string frames;
    for (std::size_t i = 0; i < count; ++i) {
        create.serial = static_cast<std::uint32_t>(i + 1);
        frames += FrameCodec::encode(create);
    }
    // Written from another thread: the answers come back while the requests still go out.
    std::thread writer([&] { sendRaw(fd, frames); });
    std::size_t made = 0;
    std::vector<std::string> refusals;
    for (std::size_t i = 0; i < count; ++i) {
        DesktopMessage answer = readFrame(fd);
        if (answer.type == MessageType::HandleReply && answer.window != 0)
            ++made;
        else if (answer.type == MessageType::ErrorReply)
            refusals.push_back(answer.text);
        else
            ADD_FAILURE() << "answer " << i << ": type " << static_cast<int>(answer.type)
                          << ", window " << answer.window;
    }
    writer.join();
    return {made, refusals};
}

TEST(DesktopServerLimits, ProgramsThatTakeAllTheHandlesTheyMayLeaveRoomForTheNextAndAreToldWhy)
{
    // Each within its own limit of 16,384 windows, four programs would take every handle there is.
    // They may take one only while more are free than they hold: the later ones are refused with
    // the reason, and a fifth still finds room, told why in its turn when it asks for too much.
    TestFolder folder;
    std::string socket = folder.str() + "/desktop";
    ServerProcess server(socket, folder.str() + "/server.log");
    std::vector<int> greedy;
    std::vector<std::size_t> made;
    for (int i = 0; i < 4; ++i) {
        greedy.push_back(rawGreeted(socket, "greedy"));
        auto [windows, refusals] = createMany(greedy.back(), DesktopLimits::WindowsPerProgram);
        made.push_back(windows);
        EXPECT_EQ(windows + refusals.size(), DesktopLimits::WindowsPerProgram);
        for (const std::string &why : refusals)
            ASSERT_NE(why.find("free window handles (of 65534) for other programs"),
                      std::string::npos)
                << why;
    }
    EXPECT_EQ(made, (std::vector<std::size_t>{16384, 16384, 16383, 8192}));

    DesktopClient::Options o;
    o.socketPath = socket;
    o.startServer = false;
    o.programName = "fifth";
    DesktopClient fifth;
    ASSERT_TRUE(fifth.open(o).ok());
    std::size_t fifthMade = 0;
    while (fifth.CreateWindow(0, "Fifth", "", 0) != 0)
        ++fifthMade;
    EXPECT_EQ(fifthMade, 4096u);
    EXPECT_TRUE(fifth.isConnected());
    EXPECT_NE(fifth.lastError().find("keeps its last 4095 free window handles"), std::string::npos)
        << fifth.lastError();
    // A handle given back is free for whoever asks next.
    ::close(greedy[0]);
    EXPECT_TRUE(eventually([&] { return fifth.CreateWindow(0, "Fifth", "", 0) != 0; }, 5s));
    EXPECT_TRUE(fifth.lastError().empty()) << fifth.lastError();
    for (std::size_t i = 1; i < greedy.size(); ++i)
        ::close(greedy[i]);
    EXPECT_TRUE(server.logLines().empty());
}

// A server whose memory a test judges, and a program that goes on using it meanwhile.
struct DesktopServerMemory : ::testing::Test
{
    TestFolder folder;
    std::string socket = folder.str() + "/desktop";
    ServerProcess server{socket, folder.str() + "/server.log", {}, memoryAsFreed()};
    DesktopClient program;
    Hwnd window = 0;
    std::size_t before = 0; // resident bytes once the program is there

    void SetUp() override
    {
        DesktopClient::Options o;
        o.socketPath = socket;
        o.startServer = false;
        o.programName = "steady";
        ASSERT_TRUE(program.open(o).ok());
        window = program.CreateWindow(0, "Steady", "", 0);
        ASSERT_NE(window, 0);
        before = memoryFigure(server.pid(), "VmRSS");
    }
    std::size_t linesWith(const char *what) const
    {
        std::size_t n = 0;
        for (const std::string &line : server.logLines())
            n += line.find(what) != std::string::npos;
        return n;
    }
    // How much more the server has ever had resident since.
    std::size_t growth() const { return memoryFigure(server.pid(), "VmHWM") - before; }
};

TEST_F(DesktopServerMemory, WatchersThatNeverReadAreDroppedWithinTheBudget)
{
    // Fifty watchers that read nothing would each be let pile up 16 MiB of notices before they
    // are dropped: 800 MiB. The budget for all of them together keeps the server's memory near
    // 64 MiB, dropping the one that holds the most each time it is reached.
    constexpr std::size_t Watchers = 50;
    std::vector<int> watchers;
    DesktopMessage subscribe;
    subscribe.type = MessageType::Subscribe;
    subscribe.serial = 2;
    subscribe.flag = true;
    for (std::size_t i = 0; i < Watchers; ++i) {
        watchers.push_back(rawGreeted(socket, "watcher"));
        sendRaw(watchers.back(), FrameCodec::encode(subscribe));
        // The tree as it is comes first, then the answer; from then on it reads nothing.
        MessageType answer = MessageType::None;
        for (int frame = 0; frame < 10 && answer != MessageType::BoolReply; ++frame)
            answer = readFrame(watchers.back()).type;
        ASSERT_EQ(answer, MessageType::BoolReply);
    }
    const std::string big(DesktopLimits::MaxTextBytes - 8, 'x');
    for (int round = 0; round < 1000 && linesWith("dropped program") < Watchers; ++round)
        ASSERT_TRUE(program.SetWindowText(window, std::to_string(round) + big)) << round;
    ASSERT_EQ(linesWith("dropped program"), Watchers);
    EXPECT_GT(linesWith("when the programs together pass the 67108864 bytes"), Watchers / 2);
    EXPECT_LT(growth(), DesktopLimits::BufferBudgetBytes + 32u * 1024 * 1024);
    // The program that kept reading is served as before.
    EXPECT_TRUE(program.SetWindowText(window, "after"));
    for (int fd : watchers)
        ::close(fd);
}

TEST_F(DesktopServerMemory, UnfinishedFramesAreHeldWithinTheBudgetAndForFiveSecondsAtMost)
{
    // Two hundred programs each begin a frame of almost a megabyte and never finish it: the
    // server keeps no more of them than its budget allows, and none longer than the frame time
    // limit.
    constexpr std::size_t Programs = 200;
    const std::size_t length = DesktopLimits::MaxFrameBytes - 4;
    std::string begun(4, '\0');
    for (int k = 0; k < 4; ++k)
        begun[static_cast<std::size_t>(k)] = static_cast<char>((length >> (8 * k)) & 0xFF);
    begun += std::string("\x0D\x00\x01\x00\x00\x00", 6); // SetWindowText, serial 1
    begun += std::string(length - 1024, 't');            // and most of its fields
    std::vector<int> fds;
    for (std::size_t i = 0; i < Programs; ++i) {
        fds.push_back(rawGreeted(socket, "unfinished"));
        // The server may drop it while this goes out: what it does not take is left unsent.
        std::size_t sent = 0;
        while (sent < begun.size()) {
            ssize_t n = ::send(fds.back(), begun.data() + sent, begun.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
    }
    ASSERT_TRUE(program.SetWindowText(window, "served meanwhile"));
    // Every one of them is dropped: by the budget, or once its frame has waited five seconds.
    EXPECT_TRUE(eventually([&] { return linesWith("dropped program") == Programs; }, 20s))
        << linesWith("dropped program");
    EXPECT_GT(linesWith("when the programs together pass"), 0u);
    EXPECT_GT(linesWith("malformed frame: a frame left unfinished for 5 s"), 0u);
    for (int fd : fds) {
        // Closed with bytes of it unread, the connection may read as reset rather than ended.
        pollfd p{fd, POLLIN, 0};
        char c;
        EXPECT_TRUE(::poll(&p, 1, 3000) == 1 && ::recv(fd, &c, 1, 0) <= 0);
        ::close(fd);
    }
    EXPECT_LT(growth(), DesktopLimits::BufferBudgetBytes + 32u * 1024 * 1024);
    EXPECT_TRUE(program.SetWindowText(window, "and after"));
}

TEST_F(DesktopServerTest, AConnectionMaySendNoMoreThanAHelloBeforeItIsWelcomed)
{
    // A frame that says it is 1 MiB long, as the first thing on the connection: dropped at once,
    // not kept until the rest has come.
    int fd = rawConnect(socket);
    std::string header("\xF0\xFF\x0F\x00\x01\x00\x01\x00\x00\x00", 10);
    sendRaw(fd, header + std::string(1000, 'x'));
    EXPECT_TRUE(closedByPeer(fd));
    ::close(fd);
    ASSERT_TRUE(eventually([&] { return server->logLines().size() == 1; }));
    EXPECT_NE(server->logLines()[0].find("longer than a Hello"), std::string::npos)
        << server->logLines()[0];

    // The longest Hello there is gets in, with requests right behind it in the same write.
    fd = rawConnect(socket);
    DesktopMessage hello = DesktopMessages::Hello(DesktopLimits::Version, std::string(255, 'n'));
    DesktopMessage list = DesktopMessages::ListWindows();
    list.serial = 7;
    ASSERT_EQ(FrameCodec::encode(hello).size(), DesktopLimits::MaxGreetingBytes);
    sendRaw(fd, FrameCodec::encode(hello) + FrameCodec::encode(list));
    std::string in;
    char chunk[4096];
    int answers = 0;
    while (answers < 2) {
        FrameCodec::Decoded d =
            FrameCodec::decode(reinterpret_cast<const std::uint8_t *>(in.data()), in.size());
        if (d.state == FrameCodec::Decoded::State::Complete) {
            EXPECT_EQ(d.message.type,
                      answers == 0 ? MessageType::Welcome : MessageType::WindowListReply);
            in.erase(0, d.frameBytes);
            ++answers;
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 3000), 1);
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        ASSERT_GT(n, 0);
        in.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
}

TEST_F(DesktopServerTest, AnObserversCopyStartsWholeAndEveryChangeWakesItsDescriptor)
{
    // A desktop that exists before the observer comes: its copy starts as the whole tree.
    DesktopClient owner;
    open(owner, "wincim.exe");
    Hwnd main = owner.CreateWindow(0, "Cim:Main", "Compuserve Information Manager", 0x16CF0000);
    Hwnd ribbon = owner.CreateWindow(main, "RibbonClass", "", WS_CHILD | WS_VISIBLE);
    std::vector<Hwnd> buttons;
    for (int i = 0; i < 3000; ++i)
        buttons.push_back(owner.CreateWindow(ribbon, "Button", "Button " + std::to_string(i),
                                             WS_CHILD | WS_VISIBLE));
    ASSERT_NE(buttons.back(), 0);
    DesktopClient observer;
    openObserver(observer, "tollmark");
    Hwnd active = 0;
    std::vector<WindowListEntry> tree = owner.listWindows(&active);
    ASSERT_EQ(tree.size(), 3002u);
    Hwnd h = observer.GetWindow(ribbon, GW_CHILD);
    for (std::size_t i = 2; i < tree.size(); ++i, h = observer.GetWindow(h, GW_HWNDNEXT)) {
        ASSERT_EQ(h, tree[i].window) << i;
        ASSERT_EQ(textOf(observer, h), textOf(owner, h));
    }
    EXPECT_EQ(h, 0);
    EXPECT_EQ(observer.GetWindowLong(main, GWL_STYLE), 0x16CF0000);

    // A change reaches the copy without a query to the server: the descriptor becomes readable,
    // and processIncoming() takes the notice in.
    pollfd p{observer.descriptor(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    EXPECT_FALSE(observer.processIncoming());
    ASSERT_TRUE(owner.SetWindowText(buttons[0], "Disconnect"));
    ASSERT_EQ(::poll(&p, 1, 3000), 1);
    EXPECT_TRUE(eventually([&] {
        observer.processIncoming();
        return textOf(observer, buttons[0]) == "Disconnect";
    }));
    // A program that leaves takes its windows out of every copy.
    owner.close();
    EXPECT_TRUE(eventually([&] {
        observer.processIncoming();
        return observer.FindWindow("Cim:Main", std::nullopt) == 0;
    }));
    EXPECT_EQ(observer.GetWindowText(buttons[0], nullptr, 0), 0);
    EXPECT_FALSE(observer.IsWindowVisible(ribbon));

    // Losing the server empties the copy.
    Hwnd own = observer.CreateWindow(0, "ThunderForm", "Off-Line", WS_VISIBLE);
    ASSERT_NE(observer.FindWindow("ThunderForm", std::nullopt), 0); // its own, at once
    server->kill(SIGKILL);
    ASSERT_EQ(::poll(&p, 1, 3000), 1);
    observer.processIncoming();
    EXPECT_FALSE(observer.isConnected());
    EXPECT_EQ(observer.FindWindow("ThunderForm", std::nullopt), 0);
    EXPECT_EQ(textOf(observer, own), "");
}

TEST_F(DesktopServerTest, AnObserverSeesWhatItsKeystrokesDidOnceSendKeysReturns)
{
    DesktopClient *self = nullptr;
    Hwnd main = 0;
    OwnerThread wincim(
        socket,
        [&](DesktopClient &c) {
            self = &c;
            main = c.CreateWindow(0, "Cim:Main", "Compuserve Information Manager", WS_VISIBLE);
        },
        [&](Hwnd, const std::vector<KeyEvent> &keys) {
            for (const KeyEvent &k : keys)
                if (k.ctrl && k.character == 'G')
                    self->CreateWindow(0, "#32770", "Go", WS_VISIBLE);
        });
    DesktopClient meter;
    openObserver(meter, "tollmark");
    ASSERT_TRUE(meter.ActivateWindowByTitle("Compuserve Information Manager").ok());
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(meter.SendKeys("^G").ok());
        // No sync and no processIncoming(): the dialog's notice came before the answer.
        int dialogs = 0;
        for (Hwnd h = meter.GetWindow(main, GW_HWNDFIRST); h; h = meter.GetWindow(h, GW_HWNDNEXT)) {
            char cls[16];
            meter.GetClassName(h, cls, sizeof cls);
            dialogs += std::string(cls) == "#32770";
        }
        ASSERT_EQ(dialogs, round + 1);
    }
}

TEST_F(DesktopServerTest, AnObserversCopyAgreesWithTheServerAfterEveryRoundOfChanges)
{
    // Two programs change the desktop at random (make, destroy, retitle, restyle, show, hide,
    // reorder, activate, leave and come back); after each round the observer's copy must answer
    // every query as the server does. A wrong copy is a charge the meter misses.
    DesktopClient programs[2], asker, observer;
    const char *names[2] = {"first", "second"};
    for (int i = 0; i < 2; ++i)
        open(programs[i], names[i]);
    open(asker, "asker");
    openObserver(observer, "observer");

    std::uint32_t seed = 20261220;
    auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<Hwnd> own[2];
    // A live window always has a first window on its level.
    auto forget = [&](int p) {
        std::erase_if(own[p], [&](Hwnd h) { return asker.GetWindow(h, GW_HWNDFIRST) == 0; });
    };
    for (int round = 0; round < 150; ++round) {
        for (int step = 0; step < 8; ++step) {
            int p = static_cast<int>(next(2));
            DesktopClient &c = programs[p];
            std::vector<Hwnd> &mine = own[p];
            Hwnd any = mine.empty() ? 0 : mine[next(static_cast<std::uint32_t>(mine.size()))];
            switch (mine.size() < 3 ? 0 : next(10)) {
            case 0:
            case 1: {
                Hwnd parent = next(3) == 0 ? 0 : any;
                std::int32_t style = (next(2) ? WS_VISIBLE : 0) | (parent ? WS_CHILD : 0);
                Hwnd h = c.CreateWindow(parent, "C" + std::to_string(next(3)),
                                        "T" + std::to_string(next(5)), style);
                ASSERT_NE(h, 0);
                mine.push_back(h);
                break;
            }
            case 2:
                ASSERT_TRUE(c.DestroyWindow(any));
                forget(p);
                break;
            case 3:
                ASSERT_TRUE(c.SetWindowText(any, "T" + std::to_string(next(5))));
                break;
            case 4:
                c.SetWindowLong(any, GWL_STYLE,
                                static_cast<std::int32_t>(next(2) ? WS_VISIBLE : 0));
                break;
            case 5:
                ASSERT_TRUE(c.ShowWindow(any, next(2)));
                break;
            case 6: {
                const int inserts[] = {
                    HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST,
                    static_cast<int>(mine[next(static_cast<std::uint32_t>(mine.size()))])};
                const unsigned flags[] = {SWP_NOACTIVATE | SWP_SHOWWINDOW, 0, SWP_HIDEWINDOW,
                                          SWP_NOZORDER};
                (void)c.SetWindowPos(any, inserts[next(5)], flags[next(4)]);
                break;
            }
            case 7:
                (void)c.ActivateWindowByTitle("t" + std::to_string(next(5)));
                break;
            case 8:
                if (next(4) == 0) { // the program leaves; a new one takes its place
                    c.close();
                    open(c, names[p]);
                    mine.clear();
                }
                break;
            default: {
                // Keep creating beneath deep parents too.
                Hwnd h = c.CreateWindow(any, "Deep", "T0", WS_CHILD | WS_VISIBLE);
                ASSERT_NE(h, 0);
                mine.push_back(h);
                break;
            }
            }
        }
        ASSERT_TRUE(observer.sync());
        Hwnd active = 0;
        std::vector<WindowListEntry> tree = asker.listWindows(&active);
        Hwnd first = tree.empty() ? 0 : tree.front().window;
        ASSERT_EQ(observer.GetWindow(first, GW_HWNDFIRST), asker.GetWindow(first, GW_HWNDFIRST))
            << "round " << round;
        for (const WindowListEntry &e : tree) {
            Hwnd h = e.window;
            SCOPED_TRACE("round " + std::to_string(round) + ", window " + std::to_string(h));
            char a[64], b[64];
            ASSERT_EQ(observer.GetWindowText(h, a, sizeof a), asker.GetWindowText(h, b, sizeof b));
            ASSERT_STREQ(a, b);
            ASSERT_EQ(observer.GetClassName(h, a, sizeof a), asker.GetClassName(h, b, sizeof b));
            ASSERT_STREQ(a, b);
            ASSERT_EQ(observer.GetWindowLong(h, GWL_STYLE), asker.GetWindowLong(h, GWL_STYLE));
            ASSERT_EQ(observer.IsWindowVisible(h), asker.IsWindowVisible(h));
            for (int relation : {GW_HWNDFIRST, GW_HWNDLAST, GW_HWNDNEXT, GW_HWNDPREV, GW_CHILD})
                ASSERT_EQ(observer.GetWindow(h, relation), asker.GetWindow(h, relation))
                    << "relation " << relation;
        }
        // Whether its windows are the first of their class and title: FindWindow scans z-order.
        for (int k = 0; k < 3; ++k)
            for (int t = 0; t < 5; ++t)
                ASSERT_EQ(observer.FindWindow("c" + std::to_string(k), "t" + std::to_string(t)),
                          asker.FindWindow("c" + std::to_string(k), "t" + std::to_string(t)));
    }
}

TEST_F(DesktopServerTest, ASubscriberDroppedForNotReadingTakesItsWindowsOutOfTheOtherCopies)
{
    // A watcher that stops reading is dropped while the server tells it of a change; its windows
    // go with it, and every other copy must hear so at once, not with the next change whenever
    // that comes.
    Hwnd stuckWindow = 0;
    int stuck = rawProgram(socket, &stuckWindow); // connected first: told first in every round
    DesktopMessage subscribe;
    subscribe.type = MessageType::Subscribe;
    subscribe.serial = 9;
    subscribe.flag = true;
    sendRaw(stuck, FrameCodec::encode(subscribe)); // and it reads nothing from now on
    DesktopClient busy, observer;
    open(busy, "busy");
    openObserver(observer, "observer");
    ASSERT_EQ(textOf(observer, stuckWindow), "raw window");

    Hwnd w = busy.CreateWindow(0, "Busy", "", 0);
    ASSERT_NE(w, 0);
    auto dropped = [&] {
        for (const std::string &line : server->logLines())
            if (line.find("does not read") != std::string::npos)
                return true;
        return false;
    };
    std::string big(DesktopLimits::MaxTextBytes - 8, 'x');
    bool gone = false;
    for (int round = 0; round < 400 && !gone; ++round) {
        std::string text = std::to_string(round) + big;
        ASSERT_TRUE(busy.SetWindowText(w, text));
        // Wait until this round's notices have reached the observer: the round is over then.
        ASSERT_TRUE(eventually([&] {
            pollfd p{observer.descriptor(), POLLIN, 0};
            ::poll(&p, 1, 10);
            observer.processIncoming();
            char head[8];
            observer.GetWindowText(w, head, sizeof head);
            return std::string(head) == text.substr(0, 7);
        })) << round;
        gone = dropped();
    }
    ASSERT_TRUE(gone) << "the watcher that reads nothing was never dropped";
    // Nothing else happens on the desktop from here on.
    EXPECT_TRUE(eventually([&] {
        pollfd p{observer.descriptor(), POLLIN, 0};
        ::poll(&p, 1, 10);
        observer.processIncoming();
        return !observer.IsWindowVisible(stuckWindow) &&
               observer.GetWindow(stuckWindow, GW_HWNDFIRST) == 0;
    }));
    ::close(stuck);
}

TEST(DesktopServerOrder, AWatcherHearsThatTheReceiverOfItsKeysWentBeforeItHearsTheFailure)
{
    // The receiver of a watcher's keystrokes is dropped, for not reading, while the server tells
    // it of a change. The watcher's SendKeys fails then; by the time it hears so, its copy must
    // no longer hold the receiver's windows.
    TestFolder folder;
    std::string socket = folder.str() + "/desktop";
    ServerProcess server(socket, folder.str() + "/server.log", {"--key-timeout", "5"});
    Hwnd receiverWindow = 0;
    int receiver = rawProgram(socket, &receiverWindow, true); // the active window's program
    DesktopMessage subscribe;
    subscribe.type = MessageType::Subscribe;
    subscribe.serial = 9;
    subscribe.flag = true;
    sendRaw(receiver, FrameCodec::encode(subscribe)); // and it reads nothing from now on

    // The watcher, raw, so that it sees the frames in the order the server sent them.
    int watcher = rawGreeted(socket, "watcher");
    auto nextFrame = [&](DesktopMessage &m) {
        m = readFrame(watcher);
        return m.type != MessageType::None;
    };
    sendRaw(watcher, FrameCodec::encode(subscribe));
    for (DesktopMessage m; nextFrame(m) && m.type != MessageType::BoolReply;) {
    }
    DesktopMessage keys;
    keys.type = MessageType::SendKeys;
    keys.serial = 77;
    keys.keys.push_back(KeyEvent{});
    keys.keys.back().character = 'a';
    sendRaw(watcher, FrameCodec::encode(keys));
    auto heard = std::async(std::launch::async, [&] {
        bool receiverGone = false;
        for (DesktopMessage m; nextFrame(m);) {
            if (m.type == MessageType::GoneNotice && m.window == receiverWindow)
                receiverGone = true;
            if (m.type == MessageType::StatusReply && m.serial == 77)
                return std::optional<std::pair<bool, bool>>({m.flag, receiverGone});
        }
        return std::optional<std::pair<bool, bool>>();
    });

    // Another program keeps changing a long text until the receiver is dropped.
    DesktopClient busy;
    DesktopClient::Options o;
    o.socketPath = socket;
    o.programName = "busy";
    o.startServer = false;
    ASSERT_TRUE(busy.open(o).ok());
    Hwnd w = busy.CreateWindow(0, "Busy", "", 0);
    std::string big(DesktopLimits::MaxTextBytes - 8, 'x');
    for (int round = 0; round < 1000 && heard.wait_for(0s) != std::future_status::ready; ++round)
        ASSERT_TRUE(busy.SetWindowText(w, std::to_string(round) + big));
    std::optional<std::pair<bool, bool>> answer = heard.get();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->first); // the keystrokes were not processed
    EXPECT_TRUE(answer->second) << "the failure came before the notice that the receiver went";
    ::close(watcher);
    ::close(receiver);
}

TEST_F(DesktopServerTest, KeystrokesThatFillAWholeFrameAreRefusedAtOnceWithTheReason)
{
    // The server forwards keystrokes with the target window added, two bytes more than they came
    // in. A request that filled the largest frame could not be forwarded: its sender is to hear
    // why at once, not wait out the receiver's time limit for keys that were never sent.
    OwnerThread wincim(
        socket, [](DesktopClient &c) { c.CreateWindow(0, "Cim:Main", "Main", WS_VISIBLE); },
        [](Hwnd, const std::vector<KeyEvent> &) {});
    DesktopClient tollmark;
    open(tollmark, "tollmark");
    // Frame: header 10, key count 4, three bytes a character and four for the named key "A".
    const std::size_t characters = (DesktopLimits::MaxFrameBytes - 10 - 4 - 4 - 1) / 3;
    std::vector<KeyEvent> keys(characters);
    for (KeyEvent &k : keys)
        k.character = 'x';
    keys.push_back(KeyEvent{KeyEvent::Kind::Named, 0, "A"});
    ASSERT_EQ(FrameCodec::encode(DesktopMessages::SendKeys(keys)).size(),
              DesktopLimits::MaxFrameBytes - 1);
    // The refusal itself answers, not the receiver's time limit ("did not process the
    // keystrokes within 1 s"), which is all a sender heard of keys that were never sent.
    Status s = tollmark.sendKeyEvents(keys);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("Too many keystrokes"), std::string::npos) << s.message();
    // A smaller batch still goes through.
    keys.resize(100);
    EXPECT_TRUE(tollmark.sendKeyEvents(keys).ok());
}

TEST(DesktopServerStart, AServerThatLeavesAsAProgramArrivesIsStartedAgain)
{
    // An idle server ends just as a program connects: the connection was taken into the
    // listener's queue, and is closed with it before the server ever greets. The program must
    // not give up, as if no desktop could be had, but start a server of its own.
    TestFolder folder;
    std::string socket = folder.str() + "/desktop";
    int leaving = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(leaving, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(leaving, 4), 0);
    std::thread server([&] {
        pollfd p{leaving, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 5000), 1); // a program has connected
        ::unlink(socket.c_str());
        ::close(leaving);
    });
    DesktopClient c;
    DesktopClient::Options o;
    o.socketPath = socket;
    o.serverProgram = ServerBinary;
    Status s = c.open(o);
    server.join();
    ASSERT_TRUE(s.ok()) << s.message();
    Hwnd w = c.CreateWindow(0, "Started", "again", 0);
    EXPECT_NE(w, 0);
    // End the server it started, through its pid.
    int fd = rawConnect(socket);
    ucred peer{};
    socklen_t len = sizeof peer;
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len), 0);
    ::close(fd);
    c.close();
    ::kill(peer.pid, SIGTERM);
}
