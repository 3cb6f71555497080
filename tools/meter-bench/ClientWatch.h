// ClientWatch: the simulated client's windows as an observer of the desktop sees them, each
// change stamped with the moment its notice arrived.
#pragma once

#include "platform/desktop/DesktopClient.h"

#include <chrono>
#include <string>
#include <vector>

namespace tollmark {

// What the meter goes by: the main window, whether all its children are there, and the ribbon's
// connection and Leave buttons.
struct ClientState
{
    bool present = false;   // a "Cim:Main" window exists
    bool complete = false;  // with its status bar, document area and ribbon status field
    bool connected = false; // a ribbon child reads "Disconnect"
    bool leave = false;     // a ribbon child reads "Leave"
    bool operator==(const ClientState &) const = default;
};

// An observer that keeps a copy of the window tree (the server pushes every change) and records
// the client's state after each batch of notices.
class ClientWatch
{
public:
    using Clock = std::chrono::steady_clock;
    struct Change
    {
        Clock::time_point at;
        ClientState state;
    };

    Status open(const std::string &socket);
    int descriptor() const { return m_desktop.descriptor(); }
    // Takes in the notices that arrived; false once the server is lost.
    bool process();
    const ClientState &state() const { return m_history.back().state; }
    const std::vector<Change> &history() const { return m_history; }
    // The round trip of a keystroke that changes nothing ({ESC}) to the client's active window,
    // in milliseconds; nothing when no program took it.
    std::optional<double> keystrokeRoundTrip();

private:
    ClientState read();
    void note(Clock::time_point at);

    DesktopClient m_desktop;
    std::vector<Change> m_history{{Clock::now(), {}}};
};

} // namespace tollmark
