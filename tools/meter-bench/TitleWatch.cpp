// TitleWatch: reading the X display's top-level windows and their titles as they change.
#include "tools/meter-bench/TitleWatch.h"

#include <cstdlib>
#include <cstring>

namespace tollmark {

// Keeps a table of an X display's top-level windows and records the titles of one followed window.
// open() fills the table through learn(), and process() keeps it current from events. Both paths
// pass each new or changed window to consider(), which picks the window to follow and appends its
// titles. follow() clears the earlier record and runs the windows already known through the same
// test, so it works whether the program's window came before or after the call.
TitleWatch::~TitleWatch()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

xcb_atom_t TitleWatch::atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t a = reply ? reply->atom : 0;
    std::free(reply);
    return a;
}

bool TitleWatch::open(const std::string &display)
{
    m_connection = xcb_connect(display.c_str(), nullptr);
    // xcb_connect() returns a connection object even on failure, so the error has to be asked for,
    // and the destructor still disconnects it.
    if (xcb_connection_has_error(m_connection)) {
        m_error = "cannot open the X display " + display;
        return false;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_netWmName = atom("_NET_WM_NAME");
    m_netWmPid = atom("_NET_WM_PID");
    m_utf8 = atom("UTF8_STRING");
    // Events are selected before the tree is queried, so a window created in between is not lost.
    // One reported both ways is learned twice, which just refreshes its entry.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    // Windows made before we listened.
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            learn(children[i]);
        std::free(tree);
    }
    xcb_flush(m_connection);
    return true;
}

int TitleWatch::descriptor() const
{
    return m_connection ? xcb_get_file_descriptor(m_connection) : -1;
}

void TitleWatch::readProperties(xcb_window_t window, Window &w)
{
    // All three requests go out before the first reply is awaited, which saves round trips.
    // Lengths are in units of four bytes, so 256 allows titles of up to 1024 bytes.
    xcb_get_property_cookie_t name =
        xcb_get_property(m_connection, 0, window, m_netWmName, m_utf8, 0, 256);
    xcb_get_property_cookie_t plain =
        xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256);
    xcb_get_property_cookie_t pid =
        xcb_get_property(m_connection, 0, window, m_netWmPid, XCB_ATOM_CARDINAL, 0, 1);
    auto text = [&](xcb_get_property_cookie_t cookie) -> std::optional<std::string> {
        xcb_get_property_reply_t *r = xcb_get_property_reply(m_connection, cookie, nullptr);
        std::optional<std::string> value;
        // Type XCB_NONE means the property does not exist. An existing but empty one gives an
        // empty string, and an empty UTF-8 title therefore still wins over WM_NAME.
        if (r && r->type != XCB_NONE)
            value.emplace(static_cast<const char *>(xcb_get_property_value(r)),
                          static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        return value;
    };
    const std::optional<std::string> utf8 = text(name);
    const std::optional<std::string> latin = text(plain);
    w.title = utf8 ? *utf8 : latin.value_or("");
    xcb_get_property_reply_t *r = xcb_get_property_reply(m_connection, pid, nullptr);
    // Without a value of exactly four bytes, the process id keeps what it held before.
    if (r && xcb_get_property_value_length(r) == 4)
        w.pid = static_cast<pid_t>(*static_cast<const std::uint32_t *>(xcb_get_property_value(r)));
    std::free(r);
}

void TitleWatch::learn(xcb_window_t window)
{
    // Selected before the properties are read, so a title changed during the reading still brings
    // an event.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
    Window &w = m_windows[window];
    readProperties(window, w);
    xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
    // A null reply, as for a window already destroyed, counts as not mapped.
    w.mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    consider(window, w, Clock::now());
}

void TitleWatch::consider(xcb_window_t window, const Window &w, Clock::time_point now)
{
    if (m_pid == 0 || w.pid != m_pid)
        return;
    // The first match wins and stays followed until the next follow(), even if its title changes
    // or it is unmapped.
    if (!m_followed && w.mapped && w.title == m_firstTitle) {
        m_followed = window;
        m_shown = now;
    }
    // A program may set both name properties, giving two events for one change. Readings of
    // "Off-Line", "Off-Line", "Basic" leave two entries.
    if (window == m_followed && (m_titles.empty() || m_titles.back().text != w.title))
        m_titles.push_back({now, w.title});
}

void TitleWatch::follow(pid_t pid, const std::string &firstTitle)
{
    m_pid = pid;
    m_firstTitle = firstTitle;
    m_followed = 0;
    m_shown.reset();
    m_titles.clear();
    // A window that was already mapped is stamped with this moment, not with the time it appeared.
    const Clock::time_point now = Clock::now();
    for (auto &[window, w] : m_windows)
        consider(window, w, now);
}

xcb_window_t TitleWatch::windowOf(pid_t pid, const std::string &title) const
{
    for (const auto &[window, w] : m_windows)
        if (w.pid == pid && w.mapped && w.title == title)
            return window;
    return 0;
}

bool TitleWatch::process()
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return false;
    // Runs until nothing is left, because events already queued inside xcb no longer make the
    // descriptor readable.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        const Clock::time_point now = Clock::now();
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing types.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (e->parent == m_root)
                learn(e->window);
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
            // m_followed is left as it is, so no other window takes over after the followed one is
            // destroyed.
            m_windows.erase(e->window);
        } else if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY) {
            const xcb_window_t window =
                type == XCB_MAP_NOTIFY
                    ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window
                    : reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window;
            // Both the root's and the window's own event mask report mapping, so this can run
            // twice for one change; the second pass adds nothing.
            if (auto it = m_windows.find(window); it != m_windows.end()) {
                it->second.mapped = type == XCB_MAP_NOTIFY;
                consider(it->first, it->second, now);
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_property_notify_event_t *>(event);
            // The process id counts too: a program may set it after its title, and only then can
            // consider() match the window.
            if (auto it = m_windows.find(e->window);
                it != m_windows.end() &&
                (e->atom == m_netWmName || e->atom == XCB_ATOM_WM_NAME || e->atom == m_netWmPid)) {
                readProperties(it->first, it->second);
                consider(it->first, it->second, now);
            }
        }
        std::free(event);
    }
    xcb_flush(m_connection);
    return !xcb_connection_has_error(m_connection);
}

} // namespace tollmark
