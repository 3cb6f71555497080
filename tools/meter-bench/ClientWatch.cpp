// ClientWatch: reading the client's state out of the desktop's copy of the window tree.
#include "tools/meter-bench/ClientWatch.h"

#include "common/Text.h"

namespace tollmark {

// Keeps a history of the client's state, read from an observer's copy of the desktop's window
// tree. open() has to succeed first, since each reading goes through that connection. process()
// and keystrokeRoundTrip() both end in note(), which reads the tree afresh and appends an entry
// only when the state differs from the last one.
Status ClientWatch::open(const std::string &socket)
{
    DesktopClient::Options o;
    o.socketPath = socket;
    o.programName = "tollmark-meter-bench";
    o.startServer = false;
    o.observe = true;
    Status s = m_desktop.open(o);
    if (s)
        note(Clock::now());
    return s;
}

ClientState ClientWatch::read()
{
    ClientState s;
    const Hwnd main = m_desktop.FindWindow("Cim:Main", std::nullopt);
    s.present = main != 0;
    bool status = false, documents = false, field = false;
    // Looks only at direct children of the main window, and one level further down inside a
    // ribbon.
    for (Hwnd w = m_desktop.GetWindow(main, GW_CHILD); w; w = m_desktop.GetWindow(w, GW_HWNDNEXT)) {
        char name[32] = {};
        m_desktop.GetClassName(w, name, sizeof name);
        const std::string cls = name;
        status = status || cls == "msctls_statusbar32";
        documents = documents || cls == "MDIClient";
        if (cls != "RibbonClass")
            continue;
        for (Hwnd b = m_desktop.GetWindow(w, GW_CHILD); b;
             b = m_desktop.GetWindow(b, GW_HWNDNEXT)) {
            char text[64] = {};
            m_desktop.GetWindowText(b, text, sizeof text);
            // Overwriting name is harmless to the outer loop, which compares its own copy in cls.
            m_desktop.GetClassName(b, name, sizeof name);
            field = field || std::string(name) == "Static";
            s.connected = s.connected || std::string(text) == "Disconnect";
            s.leave = s.leave || startsWith(text, "Leave");
        }
    }
    s.complete = status && documents && field;
    return s;
}

void ClientWatch::note(Clock::time_point at)
{
    const ClientState s = read();
    // back() is valid even on the first call because the history starts with one default entry.
    if (!(s == m_history.back().state))
        m_history.push_back({at, s});
}

bool ClientWatch::process()
{
    // One reading follows the whole batch, so a state that came and went within it leaves no
    // entry.
    if (m_desktop.processIncoming())
        note(Clock::now());
    return m_desktop.isConnected();
}

std::optional<double> ClientWatch::keystrokeRoundTrip()
{
    const Clock::time_point sent = Clock::now();
    if (!m_desktop.SendKeys("{ESC}").ok())
        return std::nullopt;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    // What arrived meanwhile is in the copy now.
    note(Clock::now());
    return ms;
}

} // namespace tollmark
