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

// On X the toolkit hands a window's pixels to the server through shared memory (MIT-SHM), and
// before it paints again over pixels it has just handed over it waits for the server to have
// read them: a round trip that wakes two more of the program's threads. A blinking text cursor
// paints the same few pixels twice a second, so each blink costs three wake-ups instead of one.
// The program's windows are small: their pixels go in the requests themselves, as they do on a
// remote display. Call sendPixelsInRequests() just before the application object is made and
// pass its answer to endPixelChoice() just after: the choice is read when the toolkit connects
// to the display, and the programs started later (the client) do not inherit it. A choice the
// user made in the environment stays as it is.
bool sendPixelsInRequests();
void endPixelChoice(bool made);

} // namespace tollmark
