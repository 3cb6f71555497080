// DesktopClient: the window functions of one program, over the socket of the desktop server.
#pragma once

#include "platform/WindowSystem.h"
#include "platform/desktop/DesktopMessage.h"
#include "platform/desktop/DesktopModel.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tollmark {

// Connecting: open() finds the server at the given socket path (DesktopPaths::defaultSocketPath
// when empty) and, when none listens, starts one ("tollmark-desktop --socket PATH --background",
// found by DesktopPaths::serverProgram) under a lock file so that two starters do not race. A
// server that closes the connection before its greeting (it was ending, idle) is tried once more,
// which starts a new one when it has gone.
//
// Observers: by default every query is a blocking round trip to the server. With
// Options::observe the program subscribes instead: the server sends the whole window tree and
// then a notice of every change, the client keeps a copy of the tree, and a query is a read of
// that copy, as current as the last notice taken in. Notices are taken in by processIncoming()
// (so an observer watches descriptor() as an owner does), and while the client waits for any
// answer from the server; sync() takes in every notice of what the server had done before it.
// A program's own changes, and what the receiver of its keystrokes did with them, are in its copy
// once the call that caused them has returned. Once the connection is lost (the server ended, or
// did not answer for 5 s), queries answer as for a vanished window: 0, empty text, false, failed
// Status.
//
// Requests the server refuses because they would take the program over one of its limits
// (PROTOCOL.md) answer as refused (0, false) and leave the reason in lastError() until the next
// request; the connection stays.
//
// Owners receive keystrokes: a program that sets a KeyHandler watches descriptor() for
// readability (poll, or a QSocketNotifier in a Qt event loop) and calls processIncoming() when it
// is readable. processIncoming() calls the handler once a batch, in order, and acknowledges the
// batch when the handler returns; the program that sent the keys is waiting for exactly that.
// So the handler should deliver the keys before returning (in Qt: QApplication::sendEvent of key
// events to the focused widget). Keys that arrive while the program is inside another call to
// the server are kept and delivered by the next processIncoming(); the descriptor stays readable
// until they are. The exception is SendKeys: while it waits, keys for this very program are
// delivered at once, so a program can type into its own windows.
//
// Losing the server: the ServerLostHandler is called once, from processIncoming() (the
// descriptor becomes readable when the loss is noticed inside another call), with a one-line
// message for standard error.
//
// Handlers may make calls on the client (create windows, set texts, even send keys) but must not
// destroy it. On a machine with several processors a call looks for its reply for up to 0.2 ms
// before it sleeps, and the server does the same for the next request: a round trip then takes
// microseconds instead of the cost of waking two processes.
class DesktopClient : public WindowSystem
{
public:
    struct Options
    {
        std::string socketPath;    // empty: the default path
        std::string programName;   // shown in the server's log lines
        bool startServer = true;   // start a server when none listens
        std::string serverProgram; // empty: DesktopPaths::serverProgram()
        bool observe = false;      // answer queries from a copy the server keeps current
    };
    using ServerLostHandler = std::function<void(const std::string &message)>;
    static constexpr std::chrono::milliseconds ReplyTimeout{5000};
    // The server gives up on the keystrokes' receiver after 5 s; this is how long SendKeys waits
    // for the server's answer.
    static constexpr std::chrono::milliseconds KeysReplyTimeout{7000};

    DesktopClient();
    ~DesktopClient() override;
    DesktopClient(const DesktopClient &) = delete;
    DesktopClient &operator=(const DesktopClient &) = delete;

    Status open(const Options &options);
    void close();
    bool isConnected() const { return m_socket >= 0; }
    std::uint32_t programId() const { return m_program; }
    const std::string &socketPath() const { return m_socketPath; }

    // For the event loop: readable when processIncoming() has work; -1 before open().
    int descriptor() const { return m_poller; }
    // Takes in what the server sent (notices, keystrokes) and delivers keystrokes; true when
    // something arrived.
    bool processIncoming();
    // A round trip after which the copy holds everything the server had done before; false when
    // the connection is lost.
    bool sync();
    bool isObserving() const { return m_observing; }
    void setServerLostHandler(ServerLostHandler handler) { m_lostHandler = std::move(handler); }
    // An owner that accepts keystrokes is told when another program has activated one of its
    // windows by title, as a classic program is sent WM_ACTIVATE; the handler runs from
    // processIncoming(), in order with the keystrokes.
    using ActivationHandler = std::function<void(Hwnd window)>;
    void setActivationHandler(ActivationHandler handler)
    {
        m_activationHandler = std::move(handler);
    }

    // The whole window tree in tree order, and the active window (for tollmark-spy).
    std::vector<WindowListEntry> listWindows(Hwnd *activeWindow = nullptr);
    // Sends already parsed key events, as SendKeys does after parsing.
    Status sendKeyEvents(const std::vector<KeyEvent> &keys);

    Hwnd FindWindow(std::string_view className, std::optional<std::string_view> title) override;
    Hwnd GetWindow(Hwnd window, int relation) override;
    int GetClassName(Hwnd window, char *buffer, int size) override;
    int GetWindowText(Hwnd window, char *buffer, int size) override;
    Hwnd GetTopWindow(Hwnd window) override;
    bool IsWindowVisible(Hwnd window) override;
    std::int32_t GetWindowLong(Hwnd window, int index) override;
    Status ActivateWindowByTitle(std::string_view title) override;
    Status SendKeys(std::string_view keys) override;

    Hwnd CreateWindow(Hwnd parent, std::string_view className, std::string_view text,
                      std::int32_t style) override;
    bool DestroyWindow(Hwnd window) override;
    bool SetWindowText(Hwnd window, std::string_view text) override;
    std::int32_t SetWindowLong(Hwnd window, int index, std::int32_t value) override;
    bool ShowWindow(Hwnd window, bool visible) override;
    bool SetWindowPos(Hwnd window, int insertAfter, unsigned flags) override;
    void SetKeyHandler(KeyHandler handler) override;
    // Set from the moment the loss is noticed, before the ServerLostHandler runs.
    const std::string &lostReason() const override { return m_lostMessage; }
    const std::string &lastError() const override { return m_lastError; }

private:
    // Connects (starting a server when allowed) and says hello.
    Status greet(const Options &options);
    Status connectSocket(bool mayStart);
    Status startServer();
    bool sendMessage(DesktopMessage message);
    // Sends `request` and waits for its answer, of the type the message table gives; nothing
    // when the connection is lost or broken, or the server refused the request (lastError()).
    std::optional<DesktopMessage> call(DesktopMessage request,
                                       std::chrono::milliseconds timeout = ReplyTimeout);
    // Keeps the copy of the tree current.
    void applyNotice(const DesktopMessage &notice);
    // Reads what the socket has (waiting until `deadline` when `wait`); false when lost.
    bool readSome(std::optional<std::chrono::steady_clock::time_point> deadline);
    // Takes complete frames out of the input; replies go to m_replies, keys to m_keys.
    bool takeFrames();
    void deliverKeys();
    void lose(const std::string &why);
    void wake();

    Options m_options;
    std::string m_socketPath;
    int m_socket = -1;
    int m_poller = -1;
    int m_wakeup = -1;
    std::uint32_t m_program = 0;
    std::uint32_t m_serial = 0;
    std::string m_input;
    std::deque<DesktopMessage> m_replies;
    std::deque<DesktopMessage> m_keys;
    KeyHandler m_keyHandler;
    ActivationHandler m_activationHandler;
    bool m_acceptKeys = false;
    ServerLostHandler m_lostHandler;
    std::string m_lostMessage;
    bool m_lostPending = false;
    bool m_processing = false;
    bool m_spin = false; // look for a reply briefly before sleeping (several processors only)
    bool m_observing = false;
    bool m_arrived = false; // notices or keys came in since the last processIncoming()
    std::unique_ptr<DesktopModel> m_copy; // the window tree, once observing
    std::string m_lastError;
    bool m_timedOut = false;            // the last loss: the server did not answer in time
    bool m_closedBeforeWelcome = false; // the last greeting: the server closed the connection
};

} // namespace tollmark
