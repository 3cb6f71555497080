// VirtualDisplay: a private X display (Xvfb) for the tests that need a real window system.
#pragma once

#include <string>
#include <sys/types.h>

namespace tollmark {

// Starts Xvfb on a display number no other server holds, with one screen of `width` x `height`
// at 24 bits, and waits until it takes connections. It keeps its state when its last client
// leaves, as a desktop does, instead of starting afresh. The server ends with this object, and with
// the test program should that end first (it is told to when its parent goes). With `authFile`
// (an X authority file) the server lets in only the programs that show one of its cookies.
class VirtualDisplay
{
public:
    explicit VirtualDisplay(int width = 1024, int height = 768, const std::string &authFile = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // False when the server could not be started (not installed, or it failed); see error().
    bool started() const { return !m_name.empty(); }
    const std::string &error() const { return m_error; }
    // The value for DISPLAY, for example ":3".
    const std::string &name() const { return m_name; }
    // The server's process id.
    pid_t pid() const { return m_pid; }

private:
    // One start; false when trying again cannot help.
    bool start(int width, int height, const std::string &authFile);

    pid_t m_pid = -1;
    std::string m_name;
    std::string m_error;
};

} // namespace tollmark
