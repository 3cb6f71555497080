// ModelWindowSystem: one program's window functions over an in-process DesktopModel.
#include "platform/testing/ModelWindowSystem.h"

namespace tollmark {

// Forwards one program's window calls to the model that seen() picks: the shared one, or an empty
// private one after loseDesktop(). Queries pass only the window, while requests that change a
// window also pass m_program, so the model knows who asks. SendKeys takes a different path, from
// the active window to its owner's key handler, called directly. How the object joined the model
// decides what its destructor undoes there.
ModelWindowSystem::ModelWindowSystem(DesktopModel &model, std::string_view name)
    : m_model(model), m_program(model.addProgram(name)), m_ownsProgram(true)
{
}

ModelWindowSystem::ModelWindowSystem(DesktopModel &model, ProgramId program)
    : m_model(model), m_program(program), m_ownsProgram(false)
{
}

ModelWindowSystem::~ModelWindowSystem()
{
    // Works on m_model, not seen(), so the shared model is tidied even after the desktop was lost.
    // For a borrowed program the handler is cleared only if this object set one; otherwise one
    // installed by someone else would vanish.
    if (m_ownsProgram)
        m_model.removeProgram(m_program);
    else if (m_setHandler)
        m_model.setKeyHandler(m_program, {});
}

void ModelWindowSystem::loseDesktop(std::string reason)
{
    // From here seen() answers with this empty model, in which m_program was never added. A
    // handler set earlier stays in the shared model.
    m_lost = std::make_unique<DesktopModel>();
    m_lostReason = std::move(reason);
}

Hwnd ModelWindowSystem::FindWindow(std::string_view className,
                                   std::optional<std::string_view> title)
{
    return seen().findWindow(className, title);
}

Hwnd ModelWindowSystem::GetWindow(Hwnd window, int relation)
{
    return seen().getWindow(window, relation);
}

int ModelWindowSystem::GetClassName(Hwnd window, char *buffer, int size)
{
    return seen().getClassName(window, buffer, size);
}

int ModelWindowSystem::GetWindowText(Hwnd window, char *buffer, int size)
{
    return seen().getWindowText(window, buffer, size);
}

Hwnd ModelWindowSystem::GetTopWindow(Hwnd window)
{
    return seen().getTopWindow(window);
}

bool ModelWindowSystem::IsWindowVisible(Hwnd window)
{
    return seen().isWindowVisible(window);
}

std::int32_t ModelWindowSystem::GetWindowLong(Hwnd window, int index)
{
    return seen().getWindowLong(window, index);
}

Status ModelWindowSystem::ActivateWindowByTitle(std::string_view title)
{
    return seen().activateWindowByTitle(title);
}

Status ModelWindowSystem::SendKeys(std::string_view keys)
{
    // Parsing comes before the look for a window: faulty notation fails even with no active
    // window, and an empty sequence succeeds without one.
    auto parsed = KeyNotation::parse(keys);
    if (!parsed)
        return parsed.status();
    if (parsed->empty())
        return Status::success();
    Hwnd target = seen().activeWindow();
    if (target == 0)
        return Status::failure("There is no active window to receive the keystrokes");
    // Held by value, so the handler stays intact during the call even if it installs another.
    KeyHandler handler = seen().keyHandler(seen().ownerOf(target));
    if (!handler)
        return Status::failure("The program of the active window does not accept keystrokes");
    handler(target, *parsed);
    return Status::success();
}

Hwnd ModelWindowSystem::CreateWindow(Hwnd parent, std::string_view className, std::string_view text,
                                     std::int32_t style)
{
    // Cleared first so that an earlier refusal is not taken for this one's. The room is asked for
    // separately because createWindow returns only a handle, with no reason.
    m_lastError.clear();
    if (Status room = seen().roomForWindow(m_program); !room.ok()) {
        m_lastError = room.message();
        return 0;
    }
    return seen().createWindow(m_program, parent, className, text, style);
}

bool ModelWindowSystem::DestroyWindow(Hwnd window)
{
    return seen().destroyWindow(m_program, window);
}

bool ModelWindowSystem::SetWindowText(Hwnd window, std::string_view text)
{
    return seen().setWindowText(m_program, window, text);
}

std::int32_t ModelWindowSystem::SetWindowLong(Hwnd window, int index, std::int32_t value)
{
    return seen().setWindowLong(m_program, window, index, value);
}

bool ModelWindowSystem::ShowWindow(Hwnd window, bool visible)
{
    return seen().showWindow(m_program, window, visible);
}

bool ModelWindowSystem::SetWindowPos(Hwnd window, int insertAfter, unsigned flags)
{
    return seen().setWindowPos(m_program, window, insertAfter, flags);
}

void ModelWindowSystem::SetKeyHandler(KeyHandler handler)
{
    // Tells the destructor that there is a handler to take back.
    m_setHandler = true;
    seen().setKeyHandler(m_program, std::move(handler));
}

} // namespace tollmark
