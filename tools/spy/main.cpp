// tollmark-spy: prints the desktop's window tree, or types keystrokes into the active window.
#include "SpyPrinter.h"

#include "platform/desktop/DesktopClient.h"
#include "platform/desktop/DesktopModel.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace tollmark;

namespace {

// Connects to a desktop server that is already running and then either types keystrokes or prints
// the window tree, not both in one call. For the tree it takes one flat list of windows, derives
// each depth from the parent's, and asks the desktop for class, text, style and visibility window
// by window. Exit status 2 stands for a bad command line, 1 for trouble with the desktop.
const char Usage[] = "usage: tollmark-spy [--socket PATH] [--keys TEXT]\n"
                     "  Prints every window of the desktop, one a line; with --keys types TEXT\n"
                     "  (keystroke notation, \"^G\" is Ctrl+G, \"{ENTER}\" or \"~\" is Enter) into "
                     "the active window.\n"
                     "  --help  this text\n";

} // namespace

int main(int argc, char **argv)
{
    DesktopClient::Options options;
    options.programName = "tollmark-spy";
    options.startServer = false; // an empty desktop started just to look at it tells nothing
    // Optional, so that even an empty TEXT selects typing and not the tree.
    std::optional<std::string> keys;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--socket" || a == "--keys") && i + 1 >= argc) {
            std::fprintf(stderr, "tollmark-spy: option %s needs a value (see --help)\n", a.c_str());
            return 2;
        }
        if (a == "--socket") {
            options.socketPath = argv[++i];
        } else if (a == "--keys") {
            keys = argv[++i];
        } else if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "tollmark-spy: unknown option \"%s\" (see --help)\n",
                         SpyPrinter::escaped(a).c_str());
            return 2;
        }
    }

    DesktopClient desktop;
    if (Status s = desktop.open(options); !s) {
        std::fprintf(stderr, "tollmark-spy: %s\n", SpyPrinter::escaped(s.message()).c_str());
        return 1;
    }

    if (keys) {
        if (Status s = desktop.SendKeys(*keys); !s) {
            std::fprintf(stderr, "tollmark-spy: %s\n", SpyPrinter::escaped(s.message()).c_str());
            return 1;
        }
        return 0;
    }

    Hwnd active = 0;
    std::vector<WindowListEntry> windows = desktop.listWindows(&active);
    std::map<Hwnd, int> depth;
    // One buffer serves every window, with a byte added for the terminating null.
    std::vector<char> text(DesktopModel::MaxTextBytes + 1);
    for (const WindowListEntry &e : windows) {
        // Handle 0 also means "no parent" below, so it cannot be an entry of its own.
        if (e.window == 0)
            continue;
        // One pass is enough as long as parents come before their children in the list: a top
        // window gets 0, its child 1, a grandchild 2. A parent not met yet counts as depth 0,
        // because operator[] inserts a zero.
        int d = e.parent ? depth[e.parent] + 1 : 0;
        depth[e.window] = d;
        char cls[DesktopModel::MaxClassNameBytes + 1] = "";
        desktop.GetClassName(e.window, cls, sizeof cls);
        int n = desktop.GetWindowText(e.window, text.data(), static_cast<int>(text.size()));
        std::string line = SpyPrinter::line(
            d, e.window, cls, std::string_view(text.data(), static_cast<std::size_t>(n)),
            desktop.GetWindowLong(e.window, GWL_STYLE), desktop.IsWindowVisible(e.window),
            e.window == active);
        std::printf("%s\n", line.c_str());
    }
    // A connection lost during the loop could leave lines incomplete, so it is checked before
    // reporting success.
    if (!desktop.isConnected()) {
        std::fprintf(stderr, "tollmark-spy: lost the desktop server while reading it\n");
        return 1;
    }
    return 0;
}
