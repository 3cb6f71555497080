// Help: the read-me "readme.wri" in the program's directory and the viewer that shows it.
#pragma once

#include "common/Status.h"
#include "platform/Context.h"

#include <string>
#include <string_view>

namespace tollmark {

inline constexpr const char *ReadmeName = "readme.wri";
inline constexpr const char *ViewerName = "write.exe";

// The read-me's text, as the program carries it (UTF-8 plain text).
std::string_view ReadmeText();

// Puts the read-me into the program's directory when no file of that name (in any letter case) is
// there, so a user's own copy is never overwritten. The app calls it once at start-up; "Help" calls
// it again in case the file went missing since. A failure names the file and the reason.
Status InstallReadme(const Context &context);

// The viewer's path: the folder `windowsPath` (the setting "WindowsPath") with blanks trimmed, then
// "write.exe"; where it is empty, the program's Windows directory (where "Tollmark.Ini" lives), or,
// when no "write.exe" is there, the folder of the programs installed with Tollmark where one is.
std::string HelpViewerPath(const Context &context, std::string_view windowsPath);

// "Help": starts the viewer on the read-me as a program with one argument, the read-me's path
// (never through a shell), shown normally with the focus. When it cannot be started the user is
// told in one message box what was missing and why, and the program goes on.
void StartHelp(const Context &context, std::string_view windowsPath);

} // namespace tollmark
