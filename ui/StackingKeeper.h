// StackingKeeper: the program's own stacking order on an X display without a window manager.
#pragma once

#include <QObject>
#include <cstdint>

class QSocketNotifier;
struct xcb_connection_t;

namespace tollmark {

// A window manager keeps the always-on-top band and puts boxes above the windows they come from.
// Without one the X server stacks windows in the order they were last raised, and the meter would
// vanish under the log window, the settings window, the viewer or the client as soon as they are
// shown. Where the program runs on X and no window manager is there, the keeper watches the
// screen's top-level windows and puts the program's back in order whenever another comes up or
// is raised: its always-on-top windows (the meter) above every other window, its boxes (message
// boxes, input boxes, file dialogs, and a window while it shows its box panel) above those. It
// waits on the X connection: at rest it costs nothing. With a window manager, or on another
// platform, it does nothing.
class StackingKeeper : public QObject
{
    Q_OBJECT
public:
    explicit StackingKeeper(QObject *parent = nullptr);
    ~StackingKeeper() override;
    StackingKeeper(const StackingKeeper &) = delete;
    StackingKeeper &operator=(const StackingKeeper &) = delete;

    // Puts the program's windows in order now, when no window manager does.
    void restack();
    // The same, by the keeper of the program where there is one: for a change of the order the
    // X server does not show (a window's box panel shown or hidden, Form::setBoxPanel).
    static void restackRunning();

private:
    void readEvents();
    bool windowManagerRuns();

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_wmCheck = 0; // the atom _NET_SUPPORTING_WM_CHECK
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tollmark
