// TitleWatch: the top-level windows of an X display, their owners' process ids and their titles,
// as a person's window list would show them.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>
#include <xcb/xcb.h>

namespace tollmark {

// Learns of every top-level window through the root window's structure events and of every title
// change through the window's property events, each stamped with the moment it was read.
// follow() names the program (by process id) and the title by which its window of interest is
// recognised when it is mapped; from then on that window's showing and its titles are recorded.
class TitleWatch
{
public:
    using Clock = std::chrono::steady_clock;
    struct Title
    {
        Clock::time_point at;
        std::string text;
    };

    TitleWatch() = default;
    ~TitleWatch();
    TitleWatch(const TitleWatch &) = delete;
    TitleWatch &operator=(const TitleWatch &) = delete;

    // False, with the reason in error(), when the display cannot be reached.
    bool open(const std::string &display);
    const std::string &error() const { return m_error; }
    int descriptor() const;
    // Takes in every event that has arrived; false once the connection to the display is lost.
    bool process();

    void follow(pid_t pid, const std::string &firstTitle);
    // When the followed window was first mapped with the first title; nothing before.
    std::optional<Clock::time_point> shown() const { return m_shown; }
    // Its titles since then, the first one included.
    const std::vector<Title> &titles() const { return m_titles; }
    // A mapped top-level window of the program `pid` with this title; 0 when there is none.
    xcb_window_t windowOf(pid_t pid, const std::string &title) const;

private:
    struct Window
    {
        pid_t pid = 0;
        std::string title;
        bool mapped = false;
    };
    void learn(xcb_window_t window);
    void readProperties(xcb_window_t window, Window &w);
    void consider(xcb_window_t window, const Window &w, Clock::time_point now);
    xcb_atom_t atom(const char *name);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_netWmName = 0, m_netWmPid = 0, m_utf8 = 0;
    std::map<xcb_window_t, Window> m_windows;
    pid_t m_pid = 0;
    std::string m_firstTitle;
    xcb_window_t m_followed = 0;
    std::optional<Clock::time_point> m_shown;
    std::vector<Title> m_titles;
    std::string m_error;
};

} // namespace tollmark
