// WindowSystem: the window functions of the shared desktop, as an observer and as a window owner.
#pragma once

#include "common/Handles.h"
#include "common/Status.h"
#include "platform/KeyNotation.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// Relations of GetWindow.
enum : int
{
    GW_HWNDFIRST = 0,
    GW_HWNDLAST = 1,
    GW_HWNDNEXT = 2,
    GW_HWNDPREV = 3,
    GW_OWNER = 4,
    GW_CHILD = 5
};
// GetWindowLong index of the style bits.
enum : int
{
    GWL_STYLE = -16
};
// Style bits.
enum : std::int32_t
{
    WS_OVERLAPPED = 0x00000000,
    WS_MAXIMIZEBOX = 0x00010000,
    WS_MINIMIZEBOX = 0x00020000,
    WS_THICKFRAME = 0x00040000,
    WS_SYSMENU = 0x00080000,
    WS_CAPTION = 0x00C00000,
    WS_MAXIMIZE = 0x01000000,
    WS_CLIPCHILDREN = 0x02000000,
    WS_CLIPSIBLINGS = 0x04000000,
    WS_VISIBLE = 0x10000000,
    WS_MINIMIZE = 0x20000000,
    WS_CHILD = 0x40000000,
    WS_OVERLAPPEDWINDOW = 0x00CF0000,
};
// Insert-after values of SetWindowPos.
enum : int
{
    HWND_TOP = 0,
    HWND_BOTTOM = 1,
    HWND_TOPMOST = -1,
    HWND_NOTOPMOST = -2
};
// SetWindowPos flags.
enum : unsigned
{
    SWP_NOSIZE = 0x0001,
    SWP_NOMOVE = 0x0002,
    SWP_NOZORDER = 0x0004,
    SWP_NOACTIVATE = 0x0010,
    SWP_SHOWWINDOW = 0x0040,
    SWP_HIDEWINDOW = 0x0080,
};

// The window functions one program sees. Every program (Tollmark, the simulated client, the spy)
// has its own WindowSystem connected to the one desktop; a window belongs to the program that
// created it and goes when that program leaves.
//
// Observer side: queries with the classic meanings; a handle that is 0 or has gone answers like
// a missing window (0, empty text, false) and never fails otherwise.
// Owner side: the program's own windows.
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    // ---- observer ----
    // First top-level window in z-order whose class equals `className` without regard to case,
    // and whose title does so too when `title` is given; 0 when there is none.
    virtual Hwnd FindWindow(std::string_view className, std::optional<std::string_view> title) = 0;
    // GW_HWNDFIRST/LAST: first/last window on the level of `window`; GW_HWNDNEXT/PREV: the next
    // or previous sibling in z-order; GW_OWNER: the owner window (0 here, windows have parents
    // only); GW_CHILD: the topmost child. 0 when there is none.
    virtual Hwnd GetWindow(Hwnd window, int relation) = 0;
    // Copy at most size - 1 characters and a NUL into `buffer` and return the count copied. For an
    // invalid handle GetClassName leaves the buffer as it was and GetWindowText stores an empty
    // text; both return 0. A size below 1 copies nothing.
    virtual int GetClassName(Hwnd window, char *buffer, int size) = 0;
    virtual int GetWindowText(Hwnd window, char *buffer, int size) = 0;
    // The topmost child of `window`, 0 when it has none.
    virtual Hwnd GetTopWindow(Hwnd window) = 0;
    // True when the window and every parent carry WS_VISIBLE.
    virtual bool IsWindowVisible(Hwnd window) = 0;
    // GWL_STYLE: the style bits; 0 for an invalid handle or another index.
    virtual std::int32_t GetWindowLong(Hwnd window, int index) = 0;
    // Brings the first top-level window whose title equals `title` without regard to case to the
    // top and makes it the active window; fails when there is none.
    virtual Status ActivateWindowByTitle(std::string_view title) = 0;
    // Sends the keystrokes of `keys` (KeyNotation) to the program that owns the active window and
    // waits until that program reports them processed. Fails, sending nothing, on a notation error;
    // fails when there is no active window or the owner does not answer in time.
    virtual Status SendKeys(std::string_view keys) = 0;

    // ---- owner ----
    // Creates a window of this program: top-level when parent is 0, else the parent's topmost
    // child. It is visible when `style` has WS_VISIBLE; a visible top-level window becomes active.
    // Returns 0 when the desktop refuses (bad parent, limits; lastError() tells which limit).
    virtual Hwnd CreateWindow(Hwnd parent, std::string_view className, std::string_view text,
                              std::int32_t style) = 0;
    // Destroys the window and its children. Only the owner may destroy its windows.
    virtual bool DestroyWindow(Hwnd window) = 0;
    virtual bool SetWindowText(Hwnd window, std::string_view text) = 0;
    // GWL_STYLE: replaces the style (WS_VISIBLE included) and returns the previous one.
    virtual std::int32_t SetWindowLong(Hwnd window, int index, std::int32_t value) = 0;
    // Shows or hides (the WS_VISIBLE bit); showing a top-level window activates it.
    virtual bool ShowWindow(Hwnd window, bool visible) = 0;
    // Z-order move: insertAfter HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST, or a sibling
    // handle to place the window right below; SWP_SHOWWINDOW/SWP_HIDEWINDOW change visibility,
    // and unless SWP_NOACTIVATE a shown top-level window becomes active.
    virtual bool SetWindowPos(Hwnd window, int insertAfter, unsigned flags) = 0;
    // The program's keystroke receiver: called with each batch of keystrokes sent to one of this
    // program's windows, in order; the batch counts as processed when the handler returns.
    using KeyHandler = std::function<void(Hwnd activeWindow, const std::vector<KeyEvent> &keys)>;
    virtual void SetKeyHandler(KeyHandler handler) = 0;

    // ---- the desktop itself ----
    // Empty while this program reaches the desktop. Once it has lost it (the server ended or
    // stopped answering): why, in one line. A lost desktop stays lost, and every query then
    // answers as for a window that has gone; this is how a program watching another tells "its
    // windows went" from "nothing can be seen any more".
    virtual const std::string &lostReason() const = 0;
    // Why the desktop refused this program's last request, when a limit of the desktop refused it
    // (too many windows, no free handle, too much text): one line that names the limit. Empty
    // when the last request was not refused for a limit.
    virtual const std::string &lastError() const = 0;
};

} // namespace tollmark
