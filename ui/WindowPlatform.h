// WindowPlatform: the toolkit's window platform chosen, and its display checked, before a
// windowed program makes its application object.
#pragma once

#include <string>

namespace tollmark {

// Under a Wayland session (WAYLAND_DISPLAY set) no program may place its own windows or keep one
// above the others, which the meter and the stored window places need: unless the user chose a
// platform (QT_QPA_PLATFORM), the program runs through XWayland, the toolkit's X platform. The
// programs it starts inherit the choice.
void chooseWindowPlatform();

// Empty when the chosen platform's display answers (or the platform needs none, as offscreen
// does); else the one line to print before ending: that `program` cannot open the display, which
// one, and how to run without one (`withoutDisplay`). The toolkit itself would abort.
std::string displayProblem(const std::string &program, const std::string &withoutDisplay);

} // namespace tollmark
