// Form: life, geometry, control registry and event routing of the program's windows.
#include "ui/Form.h"

#include "ui/ClassicLook.h"
#include "ui/StackingKeeper.h"
#include "ui/Timer.h"
#include "ui/VirtualKeys.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <xcb/xcb.h>

namespace tollmark {

namespace {
constexpr int captionPixels = ClassicCaptionPixels;

const char *const controlProperty = "tollmarkControl";

QWidget *routedControl(const QObject *object)
{
    const QVariant v = object->property(controlProperty);
    return v.isValid() ? qobject_cast<QWidget *>(v.value<QObject *>()) : nullptr;
}
} // namespace

// The area inside the frame a window draws itself: it paints what the window paints on its client
// area and passes the mouse on as the window's own.
class FormClientArea : public QWidget
{
public:
    explicit FormClientArea(Form &form) : QWidget(&form), m_form(form)
    {
        setObjectName(QStringLiteral("clientArea"));
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_form.onPaint) {
            QPainter painter(this);
            m_form.onPaint(painter);
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_form.handleMouse(m_form.self(), this, event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_form.handleMouse(m_form.self(), this, event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        m_form.handleMouse(m_form.self(), this, event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        QWidget *under = childAt(mapFromGlobal(event->globalPosition().toPoint()));
        if (under && routedControl(under))
            return;
        m_form.handleMouse(m_form.self(), this, event);
    }

private:
    Form &m_form;
};

Form::Form(const QString &name, Border border, QWidget *parent)
    : QWidget(parent, Qt::Window), m_border(border), m_activation(&m_ownActivation)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(classicFont());
    setClassicColours(this, VbLightGrey, VbBlack);
    setMouseTracking(true);
    // The client area is see-through: the window fills the background beneath it, and so a
    // repaint of the window (update()) repaints what the client area draws too.
    m_client = new FormClientArea(*this);
    applyFlags();
    applyFixedSize(0, 0);
}

Form::~Form()
{
    activation().forget(*this);
}

// ---- life ----

void Form::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (onLoad)
        onLoad();
}

bool Form::unload()
{
    bool cancel = false;
    if (onUnload)
        onUnload(cancel);
    if (cancel)
        return false;
    m_unloading = true;
    hide();
    m_unloading = false;
    m_loaded = false;
    m_pressed = nullptr;
    m_dragOffset.reset();
    activation().forget(*this);
    return true;
}

void Form::setVisible(bool visible)
{
    if (visible && !m_loaded) {
        load();
        // The load may have shown the window itself, or unloaded it again.
        if (!m_loaded || isVisible())
            return;
    }
    if (visible && !isVisible())
        applyFlags(); // the band of the owner, as it is now
    QWidget::setVisible(visible);
}

void Form::Show()
{
    load();
    if (!m_loaded)
        return;
    setVisible(true);
    restoreIfMinimized();
    raise();
    activateWindow();
}

void Form::setOwner(Form *owner)
{
    m_owner = owner == this ? nullptr : owner;
}

bool Form::ownerOnTop() const
{
    // A short chain (log window, meter); the bound only guards against a loop of owners.
    int depth = 0;
    for (const Form *f = m_owner; f && depth < 8; f = f->m_owner, ++depth)
        if (f->m_onTop && f->isVisible())
            return true;
    return false;
}

void Form::restoreIfMinimized()
{
    // A window manager may minimise any window, whatever its frame offers; every way the program
    // shows a window brings it back to the screen, not just marks it shown.
    if (isVisible() && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
}

bool Form::SetWindowPos(int insertAfter, unsigned flags)
{
    const bool order = (flags & SWP_NOZORDER) == 0;
    if (order && insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST &&
        insertAfter != HWND_NOTOPMOST && insertAfter != HWND_BOTTOM)
        return false;
    load();
    if (!m_loaded)
        return false;
    // The band first, so that a window shown here appears in it at once; the order before the
    // window is shown, so that it appears in its place. Ordering needs the window to exist on the
    // screen's side (one made later would be made on top of all others).
    const bool wasOnTop = m_onTop;
    if (order) {
        if (insertAfter == HWND_TOPMOST)
            setAlwaysOnTop(true);
        else if (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM)
            setAlwaysOnTop(false);
        if (!testAttribute(Qt::WA_WState_Created))
            create();
        if (insertAfter == HWND_BOTTOM)
            lower();
        else if (insertAfter != HWND_NOTOPMOST || wasOnTop)
            raise();
    }
    if ((flags & SWP_SHOWWINDOW) && (flags & SWP_NOACTIVATE))
        showWithoutActivating();
    else if (flags & SWP_SHOWWINDOW)
        setVisible(true);
    if (flags & SWP_SHOWWINDOW)
        restoreIfMinimized();
    if ((flags & SWP_HIDEWINDOW) && !(flags & SWP_SHOWWINDOW))
        hide();
    if (!(flags & SWP_NOACTIVATE) && isVisible())
        activateWindow();
    return true;
}

void Form::showWithoutActivating()
{
    if (isVisible())
        return;
    // Qt tells the window manager not to activate a window it maps only for a window that was
    // made with Qt::WA_ShowWithoutActivating; a window made before carries the request in the
    // property of its QWindow that the platform reads when it maps the window.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (!testAttribute(Qt::WA_WState_Created))
        create();
    QWindow *window = windowHandle();
    if (window)
        window->setProperty("_q_showWithoutActivating", true);
    setVisible(true);
    if (window)
        window->setProperty("_q_showWithoutActivating", false);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void Form::joinActivation(ActivationTracker &tracker)
{
    if (&activation() == &tracker)
        return;
    activation().forget(*this);
    m_activation = &tracker;
}

ActivationTracker &Form::activation()
{
    return m_activation ? *m_activation : m_ownActivation;
}

void Form::closeEvent(QCloseEvent *event)
{
    // Without a control box the frame offers no way to close; only unload() closes the window.
    if (m_unloading)
        event->accept();
    else
        event->ignore();
}

bool Form::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        Form *before = nullptr;
        if (activation().activated(*this, before)) {
            const QPointer<Form> previous = before;
            if (previous && previous->onDeactivate)
                previous->onDeactivate();
            if (onActivate)
                onActivate();
        }
    }
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowTitleChange)
        update(); // the caption bar shows the caption and whether the window is active
    if (event->type() == QEvent::WindowStateChange && m_onTop &&
        (windowState() & Qt::WindowMinimized)) {
        // A window of the always-on-top band (the meter) is the way to the program's other
        // windows and has no other way back: a window manager that minimises it (with a window
        // of its group, or from its task list) gets it back at once.
        QTimer::singleShot(0, this, [this] { restoreIfMinimized(); });
    }
    return QWidget::event(event);
}

void Form::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    drawClassicFrame(painter, size(), m_border == Border::FixedDouble, windowTitle(),
                     isActiveWindow());
}

// ---- properties ----

void Form::setCaption(const QString &caption)
{
    const bool hadTitle = !windowTitle().isEmpty();
    const int clientWidth = clientWidthPixels(), clientHeight = clientHeightPixels();
    setWindowTitle(caption);
    if (hadTitle != !caption.isEmpty()) {
        applyFlags();
        // The caption bar comes or goes: the client area keeps its size.
        applyFixedSize(clientWidth, clientHeight);
    }
}

int Form::ownBorderPixels() const
{
    return classicBorderPixels(m_border == Border::FixedDouble);
}

int Form::ownCaptionPixels() const
{
    return windowTitle().isEmpty() ? 0 : captionPixels;
}

void Form::setAlwaysOnTop(bool onTop)
{
    if (m_onTop == onTop)
        return;
    m_onTop = onTop;
    applyFlags();
}

bool Form::alwaysOnTop() const
{
    return m_onTop;
}

void Form::setBoxPanel(QWidget *panel)
{
    // Its showing and hiding put the windows in order again (installing the filter twice keeps
    // one).
    m_boxPanel = panel;
    if (panel)
        panel->installEventFilter(this);
}

bool Form::showsBoxPanel() const
{
    return m_boxPanel && m_boxPanel->isVisibleTo(this);
}

void Form::applyFlags()
{
    // The window draws its frame and caption bar itself and asks the window system for none: no
    // window manager's frame then offers a close box, minimise or maximise button, and what the
    // caption says shows the same with any window manager and without one.
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint;
    if (m_onTop || ownerOnTop())
        flags |= Qt::WindowStaysOnTopHint;
    if (flags == windowFlags())
        return;
    if (testAttribute(Qt::WA_WState_Created)) {
        // setWindowFlags would make the window anew: hidden, shown again and given the focus. A
        // window that exists takes the new hints in place.
        overrideWindowFlags(flags);
        if (QWindow *window = windowHandle())
            window->setFlags(flags);
    } else {
        setWindowFlags(flags);
    }
}

int Form::frameWidthTwips() const
{
    return screenTwips().fromPixels(2 * ownBorderPixels());
}

int Form::frameHeightTwips() const
{
    return screenTwips().fromPixels(2 * ownBorderPixels() + ownCaptionPixels());
}

void Form::applyFixedSize(int clientWidthPx, int clientHeightPx)
{
    clientWidthPx = qMax(clientWidthPx, 0);
    clientHeightPx = qMax(clientHeightPx, 0);
    const int border = ownBorderPixels();
    m_client->setGeometry(border, border + ownCaptionPixels(), clientWidthPx, clientHeightPx);
    setFixedSize(clientWidthPx + 2 * border, clientHeightPx + 2 * border + ownCaptionPixels());
}

int Form::clientWidthPixels() const
{
    return m_client->width();
}

int Form::clientHeightPixels() const
{
    return m_client->height();
}

void Form::setClientSizeTwips(int width, int height)
{
    const Twips t = screenTwips();
    applyFixedSize(t.toPixels(width), t.toPixels(height));
}

int Form::clientWidthTwips() const
{
    return screenTwips().fromPixels(clientWidthPixels());
}
int Form::clientHeightTwips() const
{
    return screenTwips().fromPixels(clientHeightPixels());
}
int Form::leftTwips() const
{
    return screenTwips().fromPixels(outerPosition().x());
}
int Form::topTwips() const
{
    return screenTwips().fromPixels(outerPosition().y());
}

QPoint Form::outerPosition() const
{
    // A window manager reparents the window into a frame of its own and moves that frame; the
    // toolkit learns the window's place from the notices that follow, and now and then keeps the
    // frame's first place (0, 0). The X server knows.
    if (!isVisible() || !testAttribute(Qt::WA_WState_Created))
        return pos();
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return pos();
    const auto window = static_cast<xcb_window_t>(winId());
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return pos();
    const xcb_window_t root = tree->root;
    std::free(tree);
    xcb_translate_coordinates_reply_t *at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (!at)
        return pos();
    const QPointF server(at->dst_x, at->dst_y);
    std::free(at);
    return (server / devicePixelRatioF()).toPoint();
}
int Form::widthTwips() const
{
    return clientWidthTwips() + frameWidthTwips();
}
int Form::heightTwips() const
{
    return clientHeightTwips() + frameHeightTwips();
}

void Form::moveTwips(int left, int top)
{
    const Twips t = screenTwips();
    move(t.toPixels(left), t.toPixels(top));
}

void Form::setWidthTwips(int width)
{
    const Twips t = screenTwips();
    applyFixedSize(t.toPixels(width - frameWidthTwips()), clientHeightPixels());
}

void Form::setHeightTwips(int height)
{
    const Twips t = screenTwips();
    applyFixedSize(clientWidthPixels(), t.toPixels(height - frameHeightTwips()));
}

// ---- controls ----

void Form::registerControl(QWidget *widget, const QString &name, int index)
{
    widget->setObjectName(name);
    if (index >= 0)
        widget->setProperty("index", index);
    widget->setProperty(controlProperty, QVariant::fromValue<QObject *>(widget));
    widget->installEventFilter(this);
    widget->setMouseTracking(true);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
        area->viewport()->setProperty(controlProperty, QVariant::fromValue<QObject *>(widget));
        area->viewport()->installEventFilter(this);
        area->viewport()->setMouseTracking(true);
    }
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            if (onClick)
                onClick(controlOf(button));
        });
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit] {
            if (onChange)
                onChange(controlOf(edit));
        });
    }
}

Timer *Form::addTimer(const QString &name)
{
    auto *timer = new Timer(this);
    timer->setObjectName(name);
    timer->onTick = [this, name, timer] {
        if (onTimer)
            onTimer(Control{name.toStdString(), -1, timer});
    };
    return timer;
}

QMenu *Form::addMenu(const QString &name, const QString &title)
{
    auto *menu = new QMenu(title, this);
    menu->setObjectName(name);
    menu->setFont(classicFont());
    return menu;
}

QAction *Form::addMenuItem(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, name, action] {
        if (onClick)
            onClick(Control{name.toStdString(), -1, action});
    });
    return action;
}

QWidget *Form::control(const QString &name, int index) const
{
    for (QWidget *w : findChildren<QWidget *>(name)) {
        if (routedControl(w) != w)
            continue;
        const QVariant i = w->property("index");
        if ((i.isValid() ? i.toInt() : -1) == index)
            return w;
    }
    return nullptr;
}

Timer *Form::timer(const QString &name) const
{
    return findChild<Timer *>(name);
}
QMenu *Form::menu(const QString &name) const
{
    return findChild<QMenu *>(name);
}
QAction *Form::menuItem(const QString &name) const
{
    return findChild<QAction *>(name);
}

void Form::popupMenu(QMenu *menu)
{
    if (menu)
        menu->popup(QCursor::pos());
}

Form::Control Form::controlOf(const QWidget *widget) const
{
    const QVariant i = widget->property("index");
    return Control{widget->objectName().toStdString(), i.isValid() ? i.toInt() : -1, widget};
}

Form::Control Form::self() const
{
    return Control{objectName().toStdString(), -1, this};
}

// ---- events ----

bool Form::handleKey(const Control &target, QKeyEvent *event, bool press)
{
    const int shift = shiftState(*event);
    int code = virtualKeyCode(*event);
    auto &hook = press ? onKeyDown : onKeyUp;
    const bool isSelf = target.name == objectName().toStdString() && target.index == -1;
    if (m_keyPreview && !isSelf && hook && code != 0) {
        hook(self(), code, shift);
        if (code == 0)
            return true;
    }
    if (hook && code != 0) {
        hook(target, code, shift);
        if (code == 0)
            return true;
    }
    if (!press)
        return false;
    const QString text = event->text();
    if (text.size() == 1 && onKeyPress) {
        int ascii = text.at(0).unicode();
        if (m_keyPreview && !isSelf) {
            onKeyPress(self(), ascii);
            if (ascii == 0)
                return true;
        }
        onKeyPress(target, ascii);
        if (ascii == 0)
            return true;
    }
    if (event->key() == Qt::Key_Escape && m_cancelButton && m_cancelButton->isVisible() &&
        m_cancelButton->isEnabled()) {
        m_cancelButton->click();
        return true;
    }
    return false;
}

bool Form::handleMouse(const Control &target, QWidget *widget, QMouseEvent *event)
{
    const Twips t = screenTwips();
    const QPoint p = widget->mapFromGlobal(event->globalPosition().toPoint());
    const Mouse m{mouseButton(*event), shiftState(*event), t.fromPixels(p.x()),
                  t.fromPixels(p.y())};
    const bool passive =
        !qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QLineEdit *>(widget) &&
        !qobject_cast<QAbstractScrollArea *>(widget) && widget != this && widget != m_client;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton)
            m_pressed = widget;
        if (onMouseDown)
            onMouseDown(target, m);
        break;
    case QEvent::MouseButtonRelease: {
        if (onMouseUp)
            onMouseUp(target, m);
        const bool click =
            event->button() == Qt::LeftButton && m_pressed == widget && widget->rect().contains(p);
        if (event->button() == Qt::LeftButton)
            m_pressed = nullptr;
        // Buttons report their clicks themselves (mouse and keyboard alike).
        if (click && passive && onClick)
            onClick(target);
        break;
    }
    case QEvent::MouseButtonDblClick:
        // A double-click is the left button's. A second press of another button soon after the
        // first is just a press: the right button over the log grid opens its menu every time.
        if (event->button() != Qt::LeftButton) {
            if (onMouseDown)
                onMouseDown(target, m);
        } else if (onDblClick) {
            onDblClick(target);
        }
        break;
    case QEvent::MouseMove:
        if (onMouseMove)
            onMouseMove(target, m);
        break;
    default:
        break;
    }
    return passive;
}

void Form::keyPressEvent(QKeyEvent *event)
{
    // Keys a control let through arrive here as well; they were reported with the control.
    QWidget *focus = focusWidget();
    if (focus && focus != this && routedControl(focus))
        return QWidget::keyPressEvent(event);
    if (!handleKey(self(), event, true))
        QWidget::keyPressEvent(event);
}

void Form::keyReleaseEvent(QKeyEvent *event)
{
    QWidget *focus = focusWidget();
    if (focus && focus != this && routedControl(focus))
        return QWidget::keyReleaseEvent(event);
    if (!handleKey(self(), event, false))
        QWidget::keyReleaseEvent(event);
}

void Form::mousePressEvent(QMouseEvent *event)
{
    if (!handleFrameMouse(event))
        handleMouse(self(), this, event);
}
void Form::mouseReleaseEvent(QMouseEvent *event)
{
    if (!handleFrameMouse(event))
        handleMouse(self(), this, event);
}
void Form::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!handleFrameMouse(event))
        handleMouse(self(), this, event);
}

bool Form::handleFrameMouse(QMouseEvent *event)
{
    // The frame is no part of the client area: its events are the frame's, as a window system's
    // frame keeps them. The caption bar moves the window while the left button drags it.
    const QPoint global = event->globalPosition().toPoint();
    const int border = ownBorderPixels();
    const QRect bar(border, border, width() - 2 * border, ownCaptionPixels());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton && bar.contains(event->position().toPoint())) {
            // Where the window really is, so that the toolkit moves it from there.
            const QPoint at = outerPosition();
            if (at != pos())
                move(at);
            m_dragOffset = global - at;
        }
        break;
    case QEvent::MouseMove:
        if (m_dragOffset && (event->buttons() & Qt::LeftButton))
            move(global - *m_dragOffset);
        break;
    case QEvent::MouseButtonRelease:
        if (event->button() == Qt::LeftButton)
            m_dragOffset.reset();
        break;
    default:
        break;
    }
    return true;
}

void Form::mouseMoveEvent(QMouseEvent *event)
{
    if (handleFrameMouse(event))
        return;
    // A move that a button or text box let through belongs to that control, not to the window.
    QWidget *under = childAt(mapFromGlobal(event->globalPosition().toPoint()));
    if (under && routedControl(under))
        return;
    handleMouse(self(), this, event);
}

bool Form::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_boxPanel && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        StackingKeeper::restackRunning();
    QWidget *control = routedControl(watched);
    if (!control || control->window() != this)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Only the control that has the focus reports keys; frames see their children's keys too.
        if (watched != focusWidget())
            break;
        return handleKey(controlOf(control), static_cast<QKeyEvent *>(event),
                         event->type() == QEvent::KeyPress);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A move over a child control that the child did not take belongs to the child.
        if (event->type() == QEvent::MouseMove && !m_pressed) {
            QWidget *under = QApplication::widgetAt(mouse->globalPosition().toPoint());
            while (under && !routedControl(under))
                under = under->parentWidget();
            if (under && routedControl(under) != control)
                break;
        }
        return handleMouse(controlOf(control), control, mouse);
    }
    case QEvent::FocusIn:
        if (onGotFocus)
            onGotFocus(controlOf(control));
        break;
    case QEvent::FocusOut:
        if (onLostFocus)
            onLostFocus(controlOf(control));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tollmark
