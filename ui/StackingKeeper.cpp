// StackingKeeper: watching the X server's stacking order and restoring the program's own.
#include "ui/StackingKeeper.h"

#include "ui/Form.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace tollmark {

namespace {

template <class T> struct Reply
{
    T *p;
    ~Reply() { std::free(p); }
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

void raiseToTop(xcb_connection_t *c, xcb_window_t window)
{
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
}

bool shown(const QWidget *w)
{
    return w->isVisible() && !(w->windowState() & Qt::WindowMinimized) &&
           w->testAttribute(Qt::WA_WState_Created);
}

// The keeper the program runs, for Form to reach; none before it is made or after it has gone.
StackingKeeper *running = nullptr;

} // namespace

StackingKeeper::StackingKeeper(QObject *parent) : QObject(parent)
{
    running = this;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // A connection of its own: the toolkit's keeps the events it selects to itself.
    int screen = 0;
    m_connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    Reply<xcb_intern_atom_reply_t> atom{xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr)};
    m_wmCheck = atom ? atom->atom : 0;
    // Windows coming up, going and changing place in the order all show as notices on the root.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    m_notifier =
        new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StackingKeeper::readEvents);
}

StackingKeeper::~StackingKeeper()
{
    if (running == this)
        running = nullptr;
    delete m_notifier;
    if (m_connection)
        xcb_disconnect(m_connection);
}

void StackingKeeper::restackRunning()
{
    if (running)
        running->restack();
}

void StackingKeeper::readEvents()
{
    bool changed = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
        case XCB_CONFIGURE_NOTIFY:
        case XCB_CIRCULATE_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_PROPERTY_NOTIFY:
            changed = true;
            break;
        default:
            break;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // The display has gone; the program learns it through the toolkit's own connection.
        m_notifier->setEnabled(false);
        return;
    }
    if (changed)
        restack();
}

bool StackingKeeper::windowManagerRuns()
{
    // An EWMH window manager names its check window on the root, and the window names itself.
    if (!m_wmCheck)
        return false;
    auto checkOf = [&](xcb_window_t w) -> xcb_window_t {
        Reply<xcb_get_property_reply_t> p{xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, w, m_wmCheck, XCB_ATOM_WINDOW, 0, 1),
            nullptr)};
        if (!p || p->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(p.p) != 4)
            return 0;
        return *static_cast<const xcb_window_t *>(xcb_get_property_value(p.p));
    };
    const xcb_window_t check = checkOf(m_root);
    return check != 0 && checkOf(check) == check;
}

void StackingKeeper::restack()
{
    if (!m_connection || windowManagerRuns())
        return;
    std::vector<xcb_window_t> band, boxes;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (!shown(w))
            continue;
        // The window's X window now: the widget's own record keeps the first one when the
        // toolkit has made the window anew.
        const QWindow *handle = w->windowHandle();
        if (!handle)
            continue;
        const auto id = static_cast<xcb_window_t>(handle->winId());
        const auto *form = qobject_cast<const Form *>(w);
        if (form && form->alwaysOnTop())
            band.push_back(id);
        else if (qobject_cast<const QDialog *>(w) || (form && form->showsBoxPanel()))
            boxes.push_back(id);
    }
    if (band.empty() && boxes.empty())
        return;

    Reply<xcb_query_tree_reply_t> tree{
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr)};
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree.p);
    const int count = xcb_query_tree_children_length(tree.p);
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_window_attributes(m_connection, children[i]));
    // Bottom to top: where the highest other window is, the lowest of the band and of the boxes.
    auto in = [](const std::vector<xcb_window_t> &set, xcb_window_t w) {
        for (xcb_window_t x : set)
            if (x == w)
                return true;
        return false;
    };
    int highestOther = -1, lowestBand = count, highestBand = -1, lowestBox = count;
    for (int i = 0; i < count; ++i) {
        Reply<xcb_get_window_attributes_reply_t> a{xcb_get_window_attributes_reply(
            m_connection, cookies[static_cast<std::size_t>(i)], nullptr)};
        if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (in(band, children[i])) {
            lowestBand = std::min(lowestBand, i);
            highestBand = i;
        } else if (in(boxes, children[i])) {
            lowestBox = std::min(lowestBox, i);
        } else if (!a->override_redirect) {
            // Menus and tooltips (override-redirect) stand above everything by their nature.
            highestOther = i;
        }
    }
    const bool bandCovered = highestOther > lowestBand && lowestBand < count;
    const bool boxesCovered =
        lowestBox < count && (lowestBox < highestBand || lowestBox < highestOther);
    if (!bandCovered && !boxesCovered)
        return;
    // Raised in their present order, so that the band and the boxes keep theirs among themselves.
    for (int i = 0; i < count; ++i)
        if (bandCovered && in(band, children[i]))
            raiseToTop(m_connection, children[i]);
    for (int i = 0; i < count; ++i)
        if (in(boxes, children[i]))
            raiseToTop(m_connection, children[i]);
    xcb_flush(m_connection);
}

} // namespace tollmark
