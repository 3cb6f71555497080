// ShowWelcome: the welcome text of the start-up window and the About box.
#pragma once

#include "platform/Context.h"
#include "startup/StartupView.h"

#include <string_view>

namespace tollmark {

inline constexpr const char *ProgramName = "Tollmark";
inline constexpr const char *ProgramVersionText = "V 4.09";

// A caption whose first character is "A" ("About...") makes the start-up window the About box.
bool IsAboutMode(std::string_view caption);

// Draws, from the top-left corner down: "   Welcome to:" (15 pt, bold), "Tollmark" (18 pt) and
// "V 4.09" (15 pt) centred on the window's outer width, an empty line (8.5 pt); in the About box
// also the DOS version with the free memory and the Windows version with the free resources
// (9.75 pt) and an empty line, after which the size returns to 8.5 pt. Each call starts from a
// clear window, so a repeated activation of the About box shows the text once.
void ShowWelcome(const Context &context, StartupView &view);

} // namespace tollmark
