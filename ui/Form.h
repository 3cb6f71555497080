// Form: the base of the program's windows, with twips geometry, named controls and event hooks.
#pragma once

#include "platform/WindowSystem.h"
#include "ui/ActivationTracker.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QAction;
class QMenu;

namespace tollmark {

class Timer;

// A fixed-size top-level window without control box, minimise or maximise button, so the user
// cannot close it from the frame; only unload() does. The window draws its classic frame itself,
// a border of 1 pixel (single) or 4 pixels (double) and a 20-pixel caption bar when the caption is
// not empty, and asks the window system for none: the caption shows the same under any window
// manager and without one, no window manager's frame adds buttons, and dragging the caption bar
// moves the window. The controls live in clientArea(). Left, top, width and height are the outer
// measures in twips, frame included.
//
// Every control is registered under its name (and index in a control array), so code reaches it
// by name and its events reach the hooks below with that name. The hooks are what the window's
// behaviour fills in; an empty hook does nothing.
class Form : public QWidget
{
    Q_OBJECT
public:
    enum class Border
    {
        FixedSingle = 1,
        FixedDouble = 3
    };

    // The control an event belongs to; the window's own events carry the window's name.
    // Behaviour tells controls apart by the object itself (is(form.Text1)); the name and index are
    // the design's, which the layouts and the tests go by.
    struct Control
    {
        std::string name;
        int index = -1;
        const QObject *object = nullptr; // the control, the timer or menu item, or the window
        bool is(const QObject *o) const { return object == o; }
        bool is(const char *n, int i = -1) const { return name == n && index == i; }
    };
    // Mouse button (1 left, 2 right, 4 middle), shift state (1 Shift, 2 Ctrl, 4 Alt) and the
    // position in twips relative to the control.
    struct Mouse
    {
        int button = 0;
        int shift = 0;
        int x = 0;
        int y = 0;
    };

    Form(const QString &name, Border border, QWidget *parent = nullptr);
    ~Form() override;

    // ---- hooks ----
    std::function<void()> onLoad;
    // The window became the active window of this program (shown, or coming back from another
    // window of the program; switching from another program does not count).
    std::function<void()> onActivate;
    std::function<void()> onDeactivate;
    // Set `cancel` to keep the window.
    std::function<void(bool &cancel)> onUnload;
    std::function<void(QPainter &painter)> onPaint;
    std::function<void(const Control &)> onClick;
    std::function<void(const Control &)> onDblClick;
    std::function<void(const Control &, const Mouse &)> onMouseDown;
    std::function<void(const Control &, const Mouse &)> onMouseUp;
    std::function<void(const Control &, const Mouse &)> onMouseMove;
    // Set `keyCode` (or `keyAscii`) to 0 to swallow the key.
    std::function<void(const Control &, int &keyCode, int shift)> onKeyDown;
    std::function<void(const Control &, int &keyCode, int shift)> onKeyUp;
    std::function<void(const Control &, int &keyAscii)> onKeyPress;
    std::function<void(const Control &)> onGotFocus;
    std::function<void(const Control &)> onLostFocus;
    std::function<void(const Control &)> onChange;
    std::function<void(const Control &)> onTimer;

    // ---- life ----
    bool isLoaded() const { return m_loaded; }
    // Runs onLoad once. Whatever makes the window visible (Show, show, SetWindowPos with
    // SWP_SHOWWINDOW) loads a window that is not loaded first, so onLoad always runs before the
    // window appears.
    void load();
    // Runs onUnload, then hides the window; the next load() runs onLoad again. False when the
    // hook cancelled.
    bool unload();
    // Loads the window when it is not loaded, then shows it, brings it to the top and makes it the
    // active window. A load may show the window itself (SetWindowPos with SWP_SHOWWINDOW) and then
    // pump events until the program ends, never returning: the window is on the screen then,
    // painted and answering its events, which the pump dispatches.
    void Show();
    // Loads the window first when it is to be shown and is not loaded.
    void setVisible(bool visible) override;
    // Places the window in the order of the program's windows and shows or hides it, as
    // SetWindowPos(window, insertAfter, 0, 0, 0, 0, flags) does; the window's position and size
    // always stay as they are. `insertAfter`: HWND_TOP raises the window to the top of its band
    // (the always-on-top band or the others), HWND_TOPMOST puts it into the always-on-top band at
    // its top, HWND_NOTOPMOST takes it out of that band to the top of the others (no change for a
    // window not in the band), HWND_BOTTOM takes it out of the band to the bottom of all windows.
    // Flags: SWP_NOZORDER ignores `insertAfter`; SWP_SHOWWINDOW shows the window, SWP_HIDEWINDOW
    // hides it (it stays loaded); without SWP_NOACTIVATE the window becomes the active window,
    // with it the active window stays active. A window that is not loaded is loaded first, as
    // its window handle exists only then. False, with nothing changed, for another `insertAfter`.
    bool SetWindowPos(int insertAfter, unsigned flags);
    // The window this one comes from (the meter for the log window, the log window for the
    // settings window and the About box), or none. While that window is in the always-on-top band
    // (the meter), this one is too, so that a window manager keeps the meter from covering it;
    // being shown later, it stands above the meter. (It is not made transient for it: a window
    // manager minimises a window together with the windows it is transient for.)
    void setOwner(Form *owner);
    Form *owner() const { return m_owner; }
    // The program's record of its window that was active last; see ActivationTracker.
    void joinActivation(ActivationTracker &tracker);

    // ---- properties ----
    QString caption() const { return windowTitle(); }
    void setCaption(const QString &caption);
    Border border() const { return m_border; }
    // Puts the window into the always-on-top band or takes it out, in place: the window is neither
    // shown, hidden nor activated (SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST also orders
    // it).
    void setAlwaysOnTop(bool onTop);
    bool alwaysOnTop() const;
    // When set, keys go to the window's own hooks before the focused control's.
    void setKeyPreview(bool preview) { m_keyPreview = preview; }
    bool keyPreview() const { return m_keyPreview; }
    // A part of the window that, while it is shown, the user fills in before anything else, as
    // in a box (the log window's "Add to Log" panel). Without a window manager the window then
    // stands above the always-on-top band, as the program's boxes do, so that the meter does not
    // cover the part; once the part is hidden the meter is put back above the window.
    void setBoxPanel(QWidget *panel);
    bool showsBoxPanel() const;
    // The button that Esc clicks anywhere in the window (while it is visible and enabled).
    void setCancelButton(QAbstractButton *button) { m_cancelButton = button; }
    QAbstractButton *cancelButton() const { return m_cancelButton; }

    // Where the controls go: the area inside the frame and caption bar that the window draws
    // itself.
    QWidget *clientArea() { return m_client; }
    const QWidget *clientArea() const { return m_client; }

    void setClientSizeTwips(int width, int height);
    int clientWidthTwips() const;
    int clientHeightTwips() const;
    int leftTwips() const;
    int topTwips() const;
    int widthTwips() const;
    int heightTwips() const;
    void moveTwips(int left, int top);
    // Outer width and height; the client area takes what the frame leaves.
    void setWidthTwips(int width);
    void setHeightTwips(int height);
    // What the frame adds to the client area, in twips.
    int frameWidthTwips() const;
    int frameHeightTwips() const;

    // ---- controls ----
    QWidget *control(const QString &name, int index = -1) const;
    template <class T> T *controlAs(const QString &name, int index = -1) const
    {
        return qobject_cast<T *>(control(name, index));
    }
    Timer *timer(const QString &name) const;
    QMenu *menu(const QString &name) const;
    QAction *menuItem(const QString &name) const;
    // Shows a pop-up menu at the mouse pointer, as the classic PopupMenu does.
    void popupMenu(QMenu *menu);

protected:
    // Names `widget`, remembers its index and routes its events to the hooks.
    template <class T> T *add(T *widget, const QString &name, int index = -1)
    {
        registerControl(widget, name, index);
        return widget;
    }
    void registerControl(QWidget *widget, const QString &name, int index = -1);
    Timer *addTimer(const QString &name);
    QMenu *addMenu(const QString &name, const QString &title);
    QAction *addMenuItem(QMenu *menu, const QString &name, const QString &caption);

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Control controlOf(const QWidget *widget) const;
    Control self() const;
    // Key handling shared by the window and its controls; true when the key was swallowed.
    bool handleKey(const Control &target, QKeyEvent *event, bool press);
    bool handleMouse(const Control &target, QWidget *widget, QMouseEvent *event);
    void applyFlags();
    void showWithoutActivating();
    // A window the window manager minimised comes back as it was.
    void restoreIfMinimized();
    bool ownerOnTop() const;
    // Where the window is: for a window that draws its frame, what the window system says, which
    // a window manager's placement may have left the toolkit's record behind.
    QPoint outerPosition() const;
    ActivationTracker &activation();
    void applyFixedSize(int clientWidthPx, int clientHeightPx);
    int clientWidthPixels() const;
    int clientHeightPixels() const;
    // The frame this window draws itself: border and caption bar, in pixels.
    int ownBorderPixels() const;
    int ownCaptionPixels() const;
    // The mouse on the frame it draws: dragging the caption bar moves the window.
    bool handleFrameMouse(QMouseEvent *event);
    friend class FormClientArea;

    Border m_border;
    bool m_loaded = false;
    bool m_unloading = false;
    bool m_keyPreview = false;
    bool m_onTop = false;
    ActivationTracker m_ownActivation;
    QPointer<ActivationTracker> m_activation;
    QAbstractButton *m_cancelButton = nullptr;
    QWidget *m_pressed = nullptr;       // the passive control a left button went down on
    QWidget *m_client = nullptr;        // the area inside a frame the window draws itself
    std::optional<QPoint> m_dragOffset; // while the caption bar is dragged: pointer - window
    QPointer<Form> m_owner;
    QPointer<QWidget> m_boxPanel;
};

} // namespace tollmark
