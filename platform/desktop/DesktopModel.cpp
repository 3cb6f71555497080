// DesktopModel: the window tree, z-order, handles and activation of the desktop.
#include "platform/desktop/DesktopModel.h"

#include "common/Text.h"

#include <algorithm>
#include <cstring>

namespace tollmark {

namespace {

// The window, mark and scratch tables have one slot for each number below this, so a handle
// indexes them directly, without a search.
constexpr unsigned HandleCount = 65536;
// Bits of one mark slot. They are separate because the same handle can be noted both for its own
// data and, as a parent, for the order of its children.
constexpr std::uint8_t WindowNoted = 1, LevelNoted = 2;
static_assert(DesktopLimits::Handles == HandleCount - DesktopModel::FirstHandle);

bool hasNul(std::string_view text)
{
    // Searches for the character, not for a string literal: "\0" as a C string is empty, and an
    // empty string is found in every text.
    return text.find('\0') != std::string_view::npos;
}

} // namespace

// The three tables get their full size here and are not resized later, so growing never moves a
// slot.
DesktopModel::DesktopModel() : m_windows(HandleCount), m_marks(HandleCount), m_scratch(HandleCount)
{
}

DesktopModel::~DesktopModel() = default;

// ---- programs ----

ProgramId DesktopModel::addProgram(std::string_view name)
{
    ProgramId id = m_nextProgram++;
    if (id == 0) // after four billion programs; skip the value that means none
        id = m_nextProgram++;
    m_programs[id] = Program{std::string(name), {}};
    return id;
}

// An unknown id changes nothing. There is no list of windows per program, so the windows are found
// by scanning the whole handle table.
void DesktopModel::removeProgram(ProgramId program)
{
    if (!m_programs.count(program))
        return;
    // Destroy its top-level windows, then any child it may still own below them. The top-level
    // ones leave the z-order in one pass: one by one, each a search through all the others, a
    // program that ends with thousands of them would hold the server up for seconds.
    std::vector<Hwnd> own;
    for (unsigned h = 0; h < HandleCount; ++h)
        if (m_windows[h] && m_windows[h]->owner == program && m_windows[h]->parent == 0)
            own.push_back(static_cast<Hwnd>(h));
    if (!own.empty()) {
        // Worked out before anything is destroyed, because afterwards the slot of the active
        // window is empty and its owner can no longer be read.
        const bool wasActive = m_active != 0 && m_windows[m_active]->owner == program &&
                               m_windows[m_active]->parent == 0;
        // Must run before destroyTree: the predicate reads the owner through each listed handle,
        // and a destroyed window has a null slot.
        m_topLevel.erase(std::remove_if(m_topLevel.begin(), m_topLevel.end(),
                                        [&](Hwnd h) { return m_windows[h]->owner == program; }),
                         m_topLevel.end());
        for (Hwnd h : own) {
            destroyTree(h);
            if (m_recording)
                m_changes.gone.push_back(h);
        }
        // All of the program's top-level windows have left the z-order by now, so activateNext
        // finds none of them and picks the highest visible window of another program, or none.
        if (wasActive) {
            m_active = 0;
            activateNext(program);
        }
    }
    // Destroying one window takes its subtree along, so slots further on may become empty during
    // the loop. Each slot is therefore tested again when its turn comes.
    for (unsigned h = 0; h < HandleCount; ++h)
        if (m_windows[h] && m_windows[h]->owner == program)
            destroyWindow(program, static_cast<Hwnd>(h));
    m_programs.erase(program);
}

bool DesktopModel::hasProgram(ProgramId program) const
{
    return m_programs.count(program) != 0;
}

std::string DesktopModel::programName(ProgramId program) const
{
    auto it = m_programs.find(program);
    return it == m_programs.end() ? std::string() : it->second.name;
}

void DesktopModel::setKeyHandler(ProgramId program, WindowSystem::KeyHandler handler)
{
    auto it = m_programs.find(program);
    if (it != m_programs.end())
        it->second.keyHandler = std::move(handler);
}

// Returns a copy, which the caller can keep after the program has been removed. An unknown program
// gives a default-constructed handler.
WindowSystem::KeyHandler DesktopModel::keyHandler(ProgramId program) const
{
    auto it = m_programs.find(program);
    return it == m_programs.end() ? WindowSystem::KeyHandler() : it->second.keyHandler;
}

// Reads the counter that account keeps up to date, so asking costs no scan of the windows.
std::size_t DesktopModel::windowCountOf(ProgramId program) const
{
    auto it = m_programs.find(program);
    return it == m_programs.end() ? 0 : it->second.windows;
}

std::size_t DesktopModel::textBytesOf(ProgramId program) const
{
    auto it = m_programs.find(program);
    return it == m_programs.end() ? 0 : it->second.textBytes;
}

// A program may take a handle only while more are free than it holds windows, so one program
// cannot use them all. With 10 handles, a program alone is refused once it holds 5 (5 free, 5
// held). A second one then stops at 3, when 2 are left. createWindow does not apply this rule
// itself, so a caller that wants it asks here first.
Status DesktopModel::roomForWindow(ProgramId program) const
{
    const std::size_t free = freeHandleCount();
    // The next test would refuse this case too, since 0 is never more than the number held. It
    // comes first to give the plainer message.
    if (free == 0)
        return Status::failure("The desktop has no free window handle: all " +
                               std::to_string(DesktopLimits::Handles) + " are in use");
    const std::size_t held = windowCountOf(program);
    if (free <= held)
        return Status::failure(
            "The desktop keeps its last " + std::to_string(free) + " free window handles (of " +
            std::to_string(DesktopLimits::Handles) +
            ") for other programs: a program may take one only while more are free than it "
            "holds windows, and this one holds " +
            std::to_string(held));
    return Status::success();
}

// Adds a window to its owner's totals or takes it out. The bytes are measured from the strings as
// they are now: a window with a 6-byte class name and a 5-byte text counts 11. A change of text
// therefore needs a removal before it and an addition after it, or the unsigned total drifts and
// may wrap.
void DesktopModel::account(const Window &window, bool add)
{
    auto it = m_programs.find(window.owner);
    if (it == m_programs.end())
        return; // a copy's windows belong to programs of the original
    std::size_t bytes = window.className.size() + window.text.size();
    if (add) {
        ++it->second.windows;
        it->second.textBytes += bytes;
    } else {
        --it->second.windows;
        it->second.textBytes -= bytes;
    }
}

// ---- changes ----

void DesktopModel::noteWindow(Hwnd window)
{
    // The mark keeps the list free of duplicates without searching it: a window changed a hundred
    // times between two calls of takeChanges is listed once.
    if (!m_recording || (m_marks[window] & WindowNoted))
        return;
    m_marks[window] |= WindowNoted;
    m_changes.windows.push_back(window);
}

// Notes that the order among the children of a parent has changed. Parent 0 stands for the
// top-level windows and uses mark slot 0.
void DesktopModel::noteLevel(Hwnd parent)
{
    if (!m_recording || (m_marks[parent] & LevelNoted))
        return;
    m_marks[parent] |= LevelNoted;
    m_changes.levels.push_back(parent);
}

// Hands over what was noted since the last call and starts afresh. A handle in the windows list
// may have been destroyed after it was noted, since destruction does not take it out, so the
// reader has to check that it still exists.
DesktopModel::Changes DesktopModel::takeChanges()
{
    Changes out = std::move(m_changes);
    m_changes = Changes();
    // Clears only the slots that were noted, not all 65536. Writing 0 drops both bits at once,
    // which is right because both lists are handed over together.
    for (Hwnd h : out.windows)
        m_marks[h] = 0;
    for (Hwnd h : out.levels)
        m_marks[h] = 0;
    // Compared with the value last reported, so an activation that moved away and came back
    // between two calls counts as no change.
    out.active = m_active != m_reportedActive;
    m_reportedActive = m_active;
    return out;
}

// ---- copy ----

void DesktopModel::copyWindow(Hwnd window, Hwnd parent, ProgramId owner, std::string_view className,
                              std::string_view text, std::int32_t style, bool topmost)
{
    // The parent has to be in the copy already, so windows must arrive with parents before their
    // children.
    if (window == 0 || window == parent || (parent != 0 && !find(parent)))
        return;
    Window *w = find(window);
    if (w && w->parent != parent) {
        copyGone(window); // a handle given out again: the old window has gone
        w = nullptr;
    }
    // The handle number comes from the original, so allocateHandle is not involved. A new window
    // starts at the front of its level, and copyOrder then gives it its real place.
    if (!w) {
        m_windows[window] = std::make_unique<Window>();
        w = m_windows[window].get();
        w->parent = parent;
        ++m_liveCount;
        std::vector<Hwnd> &level = levelOf(*w);
        level.insert(level.begin(), window);
    }
    // A window that is already there under the same parent is updated in place and keeps its
    // children and its position.
    w->owner = owner;
    w->className = std::string(className);
    w->text = std::string(text);
    w->style = style;
    w->topmost = topmost;
}

void DesktopModel::copyGone(Hwnd window)
{
    if (!find(window))
        return;
    // Comes before destroyTree, because finding the level needs the window's parent.
    removeFromLevel(window);
    // The handles are not recycled: the original decides when a number is given out again.
    destroyTree(window, false);
    // The active window may have been this one or another that went with it. No successor is
    // chosen here; copyActive supplies it.
    if (m_active != 0 && !find(m_active))
        m_active = 0;
}

// Reorders one level without ever adding or losing a window. Handles that are unknown, repeated or
// from another level are skipped. With the level 5, 6, 7 and the order 7, 9, 7, 5, where 9 is
// unknown, the result is 7, 5, 6.
void DesktopModel::copyOrder(Hwnd parent, const std::vector<Hwnd> &order)
{
    if (parent != 0 && !find(parent))
        return;
    std::vector<Hwnd> &level = parent == 0 ? m_topLevel : m_windows[parent]->children;
    std::vector<Hwnd> placed;
    placed.reserve(level.size());
    for (Hwnd h : order) {
        const Window *w = find(h);
        if (w && w->parent == parent && !m_scratch[h]) {
            m_scratch[h] = 1;
            placed.push_back(h);
        }
    }
    // Whatever the order left out keeps its place after the others.
    for (Hwnd h : level)
        if (!m_scratch[h])
            placed.push_back(h);
    // Every marked handle is in placed, so this returns the scratch table to all zeros, which the
    // next call relies on.
    for (Hwnd h : placed)
        m_scratch[h] = 0;
    level = std::move(placed);
}

// Only a live top-level window can be active. Anything else leaves the copy with no active window.
void DesktopModel::copyActive(Hwnd window)
{
    m_active = find(window) && find(window)->parent == 0 ? window : 0;
}

void DesktopModel::clearCopy()
{
    // Walks a copy of the list, because copyGone erases from m_topLevel while the loop runs.
    for (Hwnd h : std::vector<Hwnd>(m_topLevel))
        copyGone(h);
    m_active = 0;
}

// ---- observer ----

const DesktopModel::Window *DesktopModel::find(Hwnd window) const
{
    // Null when no window has this handle. The window is held by its own pointer, so the result
    // stays valid while others are created or destroyed, until this window itself goes. There is
    // no range check.
    return m_windows[window].get();
}

DesktopModel::Window *DesktopModel::find(Hwnd window)
{
    return m_windows[window].get();
}

// The gate for changes made on behalf of a program: a missing window and another program's window
// both give null, so callers treat them alike.
DesktopModel::Window *DesktopModel::ownedBy(ProgramId program, Hwnd window)
{
    Window *w = find(window);
    return w && w->owner == program ? w : nullptr;
}

std::vector<Hwnd> &DesktopModel::levelOf(const Window &window)
{
    return window.parent == 0 ? m_topLevel : m_windows[window.parent]->children;
}

const std::vector<Hwnd> &DesktopModel::levelOf(const Window &window) const
{
    return window.parent == 0 ? m_topLevel : m_windows[window.parent]->children;
}

bool DesktopModel::isWindow(Hwnd window) const
{
    return find(window) != nullptr;
}

Hwnd DesktopModel::findWindow(std::string_view className,
                              std::optional<std::string_view> title) const
{
    // Goes from the top of the z-order down, so the highest match wins. Child windows are not
    // searched. A missing title matches any window, while an empty one is still compared.
    for (Hwnd h : m_topLevel) {
        const Window &w = *m_windows[h];
        if (equalsIgnoringCase(w.className, className) &&
            (!title || equalsIgnoringCase(w.text, *title)))
            return h;
    }
    return 0;
}

Hwnd DesktopModel::getWindow(Hwnd window, int relation) const
{
    const Window *w = find(window);
    if (!w)
        return 0;
    if (relation == GW_CHILD)
        return w->children.empty() ? 0 : w->children.front();
    if (relation == GW_OWNER)
        return 0;
    // A live window is always listed in its own level, so the level is not empty and the search
    // succeeds. The cases below depend on both.
    const std::vector<Hwnd> &level = levelOf(*w);
    auto it = std::find(level.begin(), level.end(), window);
    switch (relation) {
    case GW_HWNDFIRST:
        return level.front();
    case GW_HWNDLAST:
        return level.back();
    case GW_HWNDNEXT:
        return it + 1 == level.end() ? 0 : *(it + 1);
    case GW_HWNDPREV:
        return it == level.begin() ? 0 : *(it - 1);
    default:
        return 0;
    }
}

Hwnd DesktopModel::getTopWindow(Hwnd window) const
{
    return getWindow(window, GW_CHILD);
}

bool DesktopModel::isWindowVisible(Hwnd window) const
{
    const Window *w = find(window);
    if (!w)
        return false;
    // Every ancestor must be visible too: a child with WS_VISIBLE under a hidden parent counts as
    // not visible.
    for (; w; w = w->parent ? find(w->parent) : nullptr)
        if (!(w->style & WS_VISIBLE))
            return false;
    return true;
}

std::int32_t DesktopModel::getWindowLong(Hwnd window, int index) const
{
    const Window *w = find(window);
    return w && index == GWL_STYLE ? w->style : 0;
}

std::string DesktopModel::className(Hwnd window) const
{
    const Window *w = find(window);
    return w ? w->className : std::string();
}

std::string DesktopModel::windowText(Hwnd window) const
{
    const Window *w = find(window);
    return w ? w->text : std::string();
}

// Copies as much as fits, always ends it with a NUL, and returns the length without the NUL.
// "Notepad" into a buffer of 5 gives "Note" and 4.
int DesktopModel::copyToBuffer(std::string_view text, char *buffer, int size)
{
    // Needed before the subtraction below: a size of 0 would give -1, which becomes a huge
    // unsigned length.
    if (!buffer || size < 1)
        return 0;
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    if (n > 0)
        std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// For a missing window the buffer is left untouched, unlike in getWindowText, which writes an
// empty string.
int DesktopModel::getClassName(Hwnd window, char *buffer, int size) const
{
    const Window *w = find(window);
    return w ? copyToBuffer(w->className, buffer, size) : 0;
}

int DesktopModel::getWindowText(Hwnd window, char *buffer, int size) const
{
    const Window *w = find(window);
    return copyToBuffer(w ? std::string_view(w->text) : std::string_view(), buffer, size);
}

Hwnd DesktopModel::parentOf(Hwnd window) const
{
    const Window *w = find(window);
    return w ? w->parent : 0;
}

ProgramId DesktopModel::ownerOf(Hwnd window) const
{
    const Window *w = find(window);
    return w ? w->owner : 0;
}

bool DesktopModel::isTopmost(Hwnd window) const
{
    const Window *w = find(window);
    return w && w->topmost;
}

std::vector<Hwnd> DesktopModel::children(Hwnd window) const
{
    const Window *w = find(window);
    return w ? w->children : std::vector<Hwnd>();
}

Status DesktopModel::activateWindowByTitle(std::string_view title)
{
    for (Hwnd h : m_topLevel) {
        if (equalsIgnoringCase(m_windows[h]->text, title)) {
            // raise reorders the list this loop is walking, so the function has to return without
            // another turn of the loop.
            raise(h);
            activate(h);
            return Status::success();
        }
    }
    return Status::failure(noWindowTitled(title));
}

std::string DesktopModel::noWindowTitled(std::string_view title)
{
    return "No window is titled \"" + std::string(title) + "\"";
}

// ---- owner ----

bool DesktopModel::isValidClassName(std::string_view className)
{
    // Unlike a text, a class name may not be empty. A NUL is refused in both because they are
    // handed out as C strings, which would end at it.
    return !className.empty() && className.size() <= MaxClassNameBytes && !hasNul(className);
}

bool DesktopModel::isValidText(std::string_view text)
{
    return text.size() <= MaxTextBytes && !hasNul(text);
}

// Uses up the fresh numbers first, then the one freed longest ago. This delays reuse, so an old
// handle kept by someone does not soon refer to a different window. Returns 0 when none is left.
Hwnd DesktopModel::allocateHandle()
{
    if (m_nextFresh < HandleCount)
        return static_cast<Hwnd>(m_nextFresh++);
    if (m_freeHandles.empty())
        return 0;
    Hwnd h = m_freeHandles.front();
    m_freeHandles.pop_front();
    return h;
}

// Topmost windows always come first in m_topLevel, so the length of that leading run is where the
// others begin. It is the list size when all are topmost.
std::size_t DesktopModel::firstNonTopmostIndex() const
{
    std::size_t i = 0;
    while (i < m_topLevel.size() && m_windows[m_topLevel[i]]->topmost)
        ++i;
    return i;
}

Hwnd DesktopModel::createWindow(ProgramId program, Hwnd parent, std::string_view className,
                                std::string_view text, std::int32_t style)
{
    if (!hasProgram(program) || !isValidClassName(className) || !isValidText(text))
        return 0;
    // A parent must belong to the same program, so a tree made here has a single owner. This and
    // the checks above come before the handle is taken, so a refused call uses none up.
    if (parent != 0 && !ownedBy(program, parent))
        return 0;
    Hwnd h = allocateHandle();
    if (h == 0)
        return 0;
    auto w = std::make_unique<Window>();
    w->owner = program;
    w->parent = parent;
    w->className = std::string(className);
    w->text = std::string(text);
    w->style = style;
    // Has to come before the move below, which leaves w empty.
    account(*w, true);
    m_windows[h] = std::move(w);
    ++m_liveCount;
    noteWindow(h);
    noteLevel(parent);
    if (parent == 0) {
        // The new window goes above the ordinary windows but below the topmost ones.
        m_topLevel.insert(m_topLevel.begin() + static_cast<std::ptrdiff_t>(firstNonTopmostIndex()),
                          h);
        if (style & WS_VISIBLE)
            activate(h);
    } else {
        auto &siblings = m_windows[parent]->children;
        siblings.insert(siblings.begin(), h);
    }
    return h;
}

void DesktopModel::removeFromLevel(Hwnd window)
{
    std::vector<Hwnd> &level = levelOf(*m_windows[window]);
    level.erase(std::find(level.begin(), level.end(), window));
}

// Frees a window and everything below it. It does not touch the list that holds the root, so the
// caller takes the root out first or the list keeps a dead handle.
void DesktopModel::destroyTree(Hwnd window, bool recycle)
{
    // Without recursion: a program may nest windows tens of thousands deep.
    std::vector<Hwnd> pending{window};
    while (!pending.empty()) {
        Hwnd h = pending.back();
        pending.pop_back();
        // Empties the slot but keeps the window alive until the end of this turn, as its children
        // and sizes are still needed.
        std::unique_ptr<Window> w = std::move(m_windows[h]);
        pending.insert(pending.end(), w->children.begin(), w->children.end());
        account(*w, false);
        if (recycle)
            m_freeHandles.push_back(h);
        --m_liveCount;
    }
}

bool DesktopModel::destroyWindow(ProgramId program, Hwnd window)
{
    Window *w = ownedBy(program, window);
    if (!w)
        return false;
    bool wasActive = m_active == window;
    removeFromLevel(window);
    destroyTree(window);
    // Only the root is recorded. Whatever was below it has gone with it, and copyGone likewise
    // removes a whole tree.
    if (m_recording)
        m_changes.gone.push_back(window);
    // Done after the window has left the z-order, because activateNext looks up every window
    // listed there.
    if (wasActive) {
        m_active = 0;
        activateNext(program);
    }
    return true;
}

bool DesktopModel::setWindowText(ProgramId program, Hwnd window, std::string_view text)
{
    Window *w = ownedBy(program, window);
    if (!w || !isValidText(text))
        return false;
    account(*w, false);
    w->text = std::string(text);
    account(*w, true);
    noteWindow(window);
    return true;
}

// Returns the former style. The 0 for a refused call looks the same as a former style of 0.
std::int32_t DesktopModel::setWindowLong(ProgramId program, Hwnd window, int index,
                                         std::int32_t value)
{
    Window *w = ownedBy(program, window);
    if (!w || index != GWL_STYLE)
        return 0;
    std::int32_t previous = w->style;
    w->style = value;
    noteWindow(window);
    // The style is already cleared at this point, so activateNext does not choose this window
    // again.
    if (!(value & WS_VISIBLE) && m_active == window)
        activateNext(program);
    return previous;
}

// The result tells whether the program owns such a window, not whether it was visible before.
// Showing a top-level window also raises and activates it; a child only changes its style.
bool DesktopModel::showWindow(ProgramId program, Hwnd window, bool visible)
{
    Window *w = ownedBy(program, window);
    if (!w)
        return false;
    noteWindow(window);
    if (visible) {
        w->style |= WS_VISIBLE;
        if (w->parent == 0) {
            raise(window);
            activate(window);
        }
    } else {
        w->style &= ~WS_VISIBLE;
        if (m_active == window)
            activateNext(program);
    }
    return true;
}

bool DesktopModel::setWindowPos(ProgramId program, Hwnd window, int insertAfter, unsigned flags)
{
    Window *w = ownedBy(program, window);
    if (!w)
        return false;
    // insertAfter is either one of these four constants or the handle of a sibling to be placed
    // below.
    bool special = insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM ||
                   insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST;
    noteWindow(window);
    if (!(flags & SWP_NOZORDER)) {
        const Window *sibling = nullptr;
        if (!special) {
            // Checked as an int before the conversion, so that only a number within the handle
            // table is looked up.
            if (insertAfter < 0 || insertAfter >= static_cast<int>(HandleCount))
                return false;
            Hwnd s = static_cast<Hwnd>(insertAfter);
            // The sibling must be in the same level and not be the window itself, which is erased
            // before the sibling is searched for. Otherwise that search would find nothing.
            sibling = find(s);
            if (!sibling || sibling->parent != w->parent || s == window)
                return false;
        }
        noteLevel(w->parent);
        if (w->parent != 0) {
            std::vector<Hwnd> &level = levelOf(*w);
            // Children have no topmost band, so HWND_NOTOPMOST leaves them in place, and
            // HWND_TOPMOST acts like HWND_TOP.
            if (insertAfter != HWND_NOTOPMOST) {
                level.erase(std::find(level.begin(), level.end(), window));
                if (insertAfter == HWND_BOTTOM)
                    level.push_back(window);
                else if (sibling)
                    level.insert(
                        std::find(level.begin(), level.end(), static_cast<Hwnd>(insertAfter)) + 1,
                        window);
                else
                    level.insert(level.begin(), window);
            }
        } else {
            // Work out the band and the place within it.
            auto pos = std::find(m_topLevel.begin(), m_topLevel.end(), window);
            std::size_t oldIndex = static_cast<std::size_t>(pos - m_topLevel.begin());
            bool move = true;
            if (insertAfter == HWND_TOPMOST)
                w->topmost = true;
            else if (insertAfter == HWND_BOTTOM)
                w->topmost = false;
            else if (insertAfter == HWND_NOTOPMOST) {
                // Read before the flag is cleared on the next line.
                move = w->topmost; // a window outside the band stays where it is
                w->topmost = false;
            }
            if (move) {
                m_topLevel.erase(m_topLevel.begin() + static_cast<std::ptrdiff_t>(oldIndex));
                // Counted after the window was taken out and its flag updated, so the window
                // itself does not affect the boundary.
                std::size_t band = firstNonTopmostIndex();
                std::size_t index = 0;
                if (insertAfter == HWND_BOTTOM)
                    index = m_topLevel.size();
                else if (sibling) {
                    auto at = std::find(m_topLevel.begin(), m_topLevel.end(),
                                        static_cast<Hwnd>(insertAfter));
                    // One past the sibling means directly below it. Take two topmost windows and
                    // then an ordinary one, so band is 2. An ordinary window placed after the
                    // first gets index 1, raised to 2; a topmost window placed after the third
                    // gets 3, lowered to 2.
                    index = static_cast<std::size_t>(at - m_topLevel.begin()) + 1;
                    // Stay within the window's own band.
                    index = w->topmost ? std::min(index, band) : std::max(index, band);
                } else
                    index = w->topmost ? 0 : band;
                m_topLevel.insert(m_topLevel.begin() + static_cast<std::ptrdiff_t>(index), window);
            }
        }
    }
    // Hiding wins when both flags are given.
    if (flags & SWP_HIDEWINDOW) {
        w->style &= ~WS_VISIBLE;
        if (m_active == window)
            activateNext(program);
    } else if (flags & SWP_SHOWWINDOW) {
        w->style |= WS_VISIBLE;
    }
    // Applies even if the z-order was left alone: without SWP_NOACTIVATE, a visible top-level
    // window becomes active.
    if (!(flags & SWP_NOACTIVATE) && !(flags & SWP_HIDEWINDOW) && w->parent == 0 &&
        (w->style & WS_VISIBLE))
        activate(window);
    return true;
}

void DesktopModel::raise(Hwnd window)
{
    Window *w = find(window);
    noteLevel(w->parent);
    std::vector<Hwnd> &level = levelOf(*w);
    level.erase(std::find(level.begin(), level.end(), window));
    // Computed after the erase, so the index fits the shortened list. A topmost window or a child
    // goes to the very front, and an ordinary top-level window goes just below the topmost band.
    std::size_t index = w->parent == 0 && !w->topmost ? firstNonTopmostIndex() : 0;
    level.insert(level.begin() + static_cast<std::ptrdiff_t>(index), window);
}

// Checks nothing: callers pass a live top-level window. No change is noted either, since
// takeChanges compares m_active itself.
void DesktopModel::activate(Hwnd window)
{
    m_active = window;
}

// The caller must already have hidden the old window or taken it out of the z-order, or it could
// be chosen again. If no top-level window is visible, nothing is active.
void DesktopModel::activateNext(ProgramId program)
{
    // A program's dialog hands the activation back to the program's other windows (on Windows
    // it goes to the dialog's owner), so an always-on-top window of another program does not
    // take the keystrokes meant for the program. Only when the program has no visible
    // top-level window left does the next one in z-order become active.
    m_active = 0;
    for (Hwnd h : m_topLevel)
        if ((m_windows[h]->style & WS_VISIBLE) && m_windows[h]->owner == program) {
            m_active = h;
            return;
        }
    for (Hwnd h : m_topLevel)
        if (m_windows[h]->style & WS_VISIBLE) {
            m_active = h;
            return;
        }
}

} // namespace tollmark
