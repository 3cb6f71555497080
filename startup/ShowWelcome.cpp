// ShowWelcome: the lines of the welcome and About text in their fonts and places.
#include "startup/ShowWelcome.h"

#include "startup/SystemFigures.h"

#include <string>

namespace tollmark {

namespace {

// Replays the whole text from a cleared view on each call, stopping before the system figures
// unless the caption marks the About box; the view keeps its font between calls, so size and
// weight are set before text is measured.
void printCentred(StartupView &view, std::string_view text)
{
    // Print puts the position back to the left edge, so each centred line sets its own: (4665 -
    // 1665) / 2 = 1500 twips.
    view.SetCurrentX((view.WidthTwips() - view.TextWidth(text)) / 2);
    view.Print(text);
}

} // namespace

bool IsAboutMode(std::string_view caption)
{
    // front() needs a non-empty string, and the form starts with an empty caption.
    return !caption.empty() && caption.front() == 'A';
}

void ShowWelcome(const Context &context, StartupView &view)
{
    view.Cls();
    view.SetFontSize(15);
    view.SetFontBold(true);
    view.Print(std::string("   ") + "Welcome to:");
    view.SetFontBold(false);
    view.SetFontSize(18);
    printCentred(view, ProgramName);
    view.SetFontSize(15);
    printCentred(view, ProgramVersionText);
    view.SetFontSize(8.5);
    view.Print("");
    if (!IsAboutMode(view.Caption()))
        return;
    view.SetFontSize(9.75);
    view.Print(std::string("  ") + "DOS V " + DosVersion(context) + "   " + FreeMemory(context));
    view.Print(std::string("  ") + "Windows V " + WinVersion(context) + "  " + "Resources " +
               std::to_string(FreeResources(context)) + "% Free");
    view.Print("");
    view.SetFontSize(8.5);
}

} // namespace tollmark
