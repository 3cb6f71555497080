// DesktopModel: every window of every program on the desktop, with the classic window semantics.
#pragma once

#include "common/Handles.h"
#include "common/Status.h"
#include "platform/WindowSystem.h"
#include "platform/desktop/DesktopProtocol.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// A program connected to the desktop; 0 means none.
using ProgramId = std::uint32_t;

// One model serves the desktop server and in-process tests alike; it does no I/O and never
// blocks. Observer queries take a handle and answer for a missing window (0, empty, false) when
// the handle is 0 or has gone. Owner operations name the calling program and refuse to touch a
// window of another program.
//
// Order: top-level windows are kept topmost first, with the topmost band always above the other
// top-level windows; each window's children are kept top first. A new window goes to the top of
// its level (top-level windows to the top of the band below the topmost one).
//
// Handles: 16-bit, never 0 and never 1 (SetWindowPos reads 1 as HWND_BOTTOM). A freed handle
// waits in line behind every handle freed before it, and fresh handles are used up first, so a
// handle is not handed out again before 60,000 others have been while at most 5,534 windows live
// at once; with more live windows the handle that has been free longest comes back first.
//
// The active window is a top-level window (or 0). Showing a top-level window activates it and
// brings it to the top of its band; when the active window goes or is hidden, the next visible
// top-level window in z-order of the same program becomes active, or when that program has none
// left, the next visible top-level window of any program.
class DesktopModel
{
public:
    static constexpr std::size_t MaxClassNameBytes = DesktopLimits::MaxNameBytes;
    static constexpr std::size_t MaxTextBytes = DesktopLimits::MaxTextBytes;
    static constexpr int ReuseDistance = 60000;
    static constexpr Hwnd FirstHandle = 2;

    DesktopModel();
    ~DesktopModel();
    DesktopModel(const DesktopModel &) = delete;
    DesktopModel &operator=(const DesktopModel &) = delete;

    // ---- programs ----
    // Adds a program (its name is for logs and the spy only) and returns its id, never 0.
    ProgramId addProgram(std::string_view name = {});
    // The program leaves: all its windows are destroyed, its keystroke handler forgotten.
    void removeProgram(ProgramId program);
    bool hasProgram(ProgramId program) const;
    std::string programName(ProgramId program) const;
    // The keystroke receiver of a program, used by in-process window systems; empty when none.
    void setKeyHandler(ProgramId program, WindowSystem::KeyHandler handler);
    WindowSystem::KeyHandler keyHandler(ProgramId program) const;
    // What a program holds: its windows, and the bytes of their class names and texts together.
    std::size_t windowCountOf(ProgramId program) const;
    std::size_t textBytesOf(ProgramId program) const;
    // The handles no window holds, of DesktopLimits::Handles.
    std::size_t freeHandleCount() const { return DesktopLimits::Handles - m_liveCount; }
    // Whether `program` may take one more handle: only while more handles are free than it holds
    // windows. No program can take more than half of what is free, so a few greedy programs
    // leave room for the others (four that take all they can, one after the other, leave 8,191
    // handles free), and a program that holds none is refused only when no handle is left.
    // Fails with a message that names the limit, for the program to show.
    Status roomForWindow(ProgramId program) const;

    // ---- observer ----
    bool isWindow(Hwnd window) const;
    Hwnd findWindow(std::string_view className, std::optional<std::string_view> title) const;
    Hwnd getWindow(Hwnd window, int relation) const;
    Hwnd getTopWindow(Hwnd window) const;
    bool isWindowVisible(Hwnd window) const;
    std::int32_t getWindowLong(Hwnd window, int index) const;
    // Class name and text; empty for a missing window.
    std::string className(Hwnd window) const;
    std::string windowText(Hwnd window) const;
    // The buffer forms with the classic truncation: see WindowSystem.
    int getClassName(Hwnd window, char *buffer, int size) const;
    int getWindowText(Hwnd window, char *buffer, int size) const;
    // Copies at most size - 1 bytes of `text` and a NUL into `buffer`; returns the count copied.
    // Copies nothing and returns 0 when size < 1 or buffer is null.
    static int copyToBuffer(std::string_view text, char *buffer, int size);

    Hwnd activeWindow() const { return m_active; }
    Hwnd parentOf(Hwnd window) const;
    ProgramId ownerOf(Hwnd window) const;
    bool isTopmost(Hwnd window) const;
    // The top-level windows in z-order, and a window's children top first.
    std::vector<Hwnd> topLevelWindows() const { return m_topLevel; }
    std::vector<Hwnd> children(Hwnd window) const;
    std::size_t windowCount() const { return m_liveCount; }

    // Brings the first top-level window in z-order whose title equals `title` without regard to
    // case (the whole title: a title that only begins with it does not count) to the top of its
    // band and makes it the active window. Fails when there is none.
    Status activateWindowByTitle(std::string_view title);
    // The message of that failure.
    static std::string noWindowTitled(std::string_view title);

    // ---- owner ----
    // Returns 0 when refused: unknown program, parent missing or of another program, class name
    // empty or longer than 255 bytes, text longer than 64 KiB, a NUL in either, no free handle.
    Hwnd createWindow(ProgramId program, Hwnd parent, std::string_view className,
                      std::string_view text, std::int32_t style);
    bool destroyWindow(ProgramId program, Hwnd window);
    bool setWindowText(ProgramId program, Hwnd window, std::string_view text);
    // GWL_STYLE only; returns the previous style, 0 when refused. Clearing WS_VISIBLE hides the
    // window; setting it shows the window without activating it.
    std::int32_t setWindowLong(ProgramId program, Hwnd window, int index, std::int32_t value);
    bool showWindow(ProgramId program, Hwnd window, bool visible);
    // See WindowSystem::SetWindowPos. A child window ignores the topmost band (HWND_TOPMOST acts
    // as HWND_TOP, HWND_NOTOPMOST leaves it in place). HWND_BOTTOM takes a topmost window out of
    // the band. A sibling handle places the window right below that sibling, kept within the
    // window's own band. Fails for a missing window, another program's window or a sibling handle
    // that is not a sibling.
    bool setWindowPos(ProgramId program, Hwnd window, int insertAfter, unsigned flags);

    // True when `text` is acceptable as a class name / window text (limits, no NUL).
    static bool isValidClassName(std::string_view className);
    static bool isValidText(std::string_view text);

    // ---- changes ----
    // While recording, the model notes what changed, so that copies elsewhere can be kept
    // current (the server tells its subscribers). takeChanges() hands over what changed since the
    // last call, with windows and levels named once each in the order they first changed.
    struct Changes
    {
        std::vector<Hwnd> gone;    // windows destroyed with all their children
        std::vector<Hwnd> windows; // windows created, or whose text, style or band changed
        std::vector<Hwnd> levels;  // parents whose children changed order; 0: the top level
        bool active = false;       // the active window is another one
        bool empty() const { return gone.empty() && windows.empty() && levels.empty() && !active; }
    };
    void recordChanges(bool on) { m_recording = on; }
    Changes takeChanges();

    // ---- copy ----
    // A model may be a copy of another, told of every change (a subscriber's notices): these set
    // a window, remove one with its children, set the order of a level and the active window,
    // exactly as told, leaving the rules of the owner operations to the original. A window whose
    // parent is unknown is ignored; an order that names a window not on that level skips it.
    void copyWindow(Hwnd window, Hwnd parent, ProgramId owner, std::string_view className,
                    std::string_view text, std::int32_t style, bool topmost);
    void copyGone(Hwnd window);
    void copyOrder(Hwnd parent, const std::vector<Hwnd> &order);
    void copyActive(Hwnd window);
    // Forgets every window (the copy's source went away).
    void clearCopy();

private:
    struct Window
    {
        ProgramId owner = 0;
        Hwnd parent = 0;
        std::string className;
        std::string text;
        std::int32_t style = 0;
        bool topmost = false;
        std::vector<Hwnd> children; // top first
    };
    struct Program
    {
        std::string name;
        WindowSystem::KeyHandler keyHandler;
        std::size_t windows = 0;
        std::size_t textBytes = 0;
    };

    const Window *find(Hwnd window) const;
    Window *find(Hwnd window);
    Window *ownedBy(ProgramId program, Hwnd window);
    std::vector<Hwnd> &levelOf(const Window &window);
    const std::vector<Hwnd> &levelOf(const Window &window) const;
    Hwnd allocateHandle();
    // Frees the window and its children; their handles go back to the allocator when `recycle`.
    void destroyTree(Hwnd window, bool recycle = true);
    void account(const Window &window, bool add);
    void noteWindow(Hwnd window);
    void noteLevel(Hwnd parent);
    void removeFromLevel(Hwnd window);
    // Moves a top-level window to the top of its band or a child to the top of its siblings.
    void raise(Hwnd window);
    void activate(Hwnd window);
    // After the active window of `program` went or was hidden: its next visible top-level
    // window, else the next visible top-level window of any program.
    void activateNext(ProgramId program);
    std::size_t firstNonTopmostIndex() const;

    std::vector<std::unique_ptr<Window>> m_windows; // indexed by handle
    std::vector<Hwnd> m_topLevel;                   // topmost first
    std::deque<Hwnd> m_freeHandles;                 // oldest freed first
    unsigned m_nextFresh = FirstHandle;
    std::size_t m_liveCount = 0;
    Hwnd m_active = 0;
    ProgramId m_nextProgram = 1;
    std::map<ProgramId, Program> m_programs;
    bool m_recording = false;
    Changes m_changes;
    std::vector<std::uint8_t> m_marks; // per handle: 1 window noted, 2 level noted
    Hwnd m_reportedActive = 0;
    std::vector<std::uint8_t> m_scratch; // per handle, zero between calls (copyOrder)
};

} // namespace tollmark
