// ModelWindowSystem: the window functions of one program, working directly on an in-process model.
#pragma once

#include "platform/WindowSystem.h"
#include "platform/desktop/DesktopModel.h"

#include <memory>
#include <string>

namespace tollmark {

// Several of these, each bound to its own program, share one DesktopModel in tests: Tollmark's
// logic, the simulated client and the test itself run in one process and one thread. SendKeys
// parses the keystrokes and calls the key handler of the program that owns the active window
// synchronously, so the keys have been processed when it returns.
//
// Windows are refused as the server refuses them for want of handles (DesktopModel::
// roomForWindow), with the reason in lastError(); the server's other limits, which its options
// set, are not played here.
//
// loseDesktop() plays the loss of the desktop server for this one program: from then on it sees an
// empty desktop (every query answers as for a vanished window, every request of an owner is
// refused) and lostReason() tells why, while the model and its other programs go on.
class ModelWindowSystem : public WindowSystem
{
public:
    // Joins `model` as a new program (named `name`); the program leaves, losing all its windows,
    // when this object is destroyed.
    explicit ModelWindowSystem(DesktopModel &model, std::string_view name = {});
    // Acts for an existing program of `model`, which stays when this object is destroyed.
    ModelWindowSystem(DesktopModel &model, ProgramId program);
    ~ModelWindowSystem() override;
    ModelWindowSystem(const ModelWindowSystem &) = delete;
    ModelWindowSystem &operator=(const ModelWindowSystem &) = delete;

    DesktopModel &model() const { return m_model; }
    ProgramId program() const { return m_program; }
    void loseDesktop(std::string reason);

    Hwnd FindWindow(std::string_view className, std::optional<std::string_view> title) override;
    Hwnd GetWindow(Hwnd window, int relation) override;
    int GetClassName(Hwnd window, char *buffer, int size) override;
    int GetWindowText(Hwnd window, char *buffer, int size) override;
    Hwnd GetTopWindow(Hwnd window) override;
    bool IsWindowVisible(Hwnd window) override;
    std::int32_t GetWindowLong(Hwnd window, int index) override;
    Status ActivateWindowByTitle(std::string_view title) override;
    Status SendKeys(std::string_view keys) override;

    Hwnd CreateWindow(Hwnd parent, std::string_view className, std::string_view text,
                      std::int32_t style) override;
    bool DestroyWindow(Hwnd window) override;
    bool SetWindowText(Hwnd window, std::string_view text) override;
    std::int32_t SetWindowLong(Hwnd window, int index, std::int32_t value) override;
    bool ShowWindow(Hwnd window, bool visible) override;
    bool SetWindowPos(Hwnd window, int insertAfter, unsigned flags) override;
    void SetKeyHandler(KeyHandler handler) override;
    const std::string &lostReason() const override { return m_lostReason; }
    const std::string &lastError() const override { return m_lastError; }

private:
    // The model this program sees: the shared one, or an empty one once the desktop is lost.
    DesktopModel &seen() const { return m_lost ? *m_lost : m_model; }

    DesktopModel &m_model;
    std::unique_ptr<DesktopModel> m_lost;
    std::string m_lostReason;
    std::string m_lastError;
    ProgramId m_program;
    bool m_ownsProgram;
    bool m_setHandler = false;
};

} // namespace tollmark
