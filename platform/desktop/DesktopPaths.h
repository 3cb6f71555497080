// DesktopPaths: where the desktop server listens, its lock file, and the checks on both.
#pragma once

#include "common/Status.h"

#include <string>

namespace tollmark {

// The socket is `$TOLLMARK_DESKTOP`, else `$XDG_RUNTIME_DIR/tollmark-desktop`, else
// `/tmp/tollmark-desktop-<uid>/socket`: /tmp itself is open to everyone, so the fallback keeps the
// socket in a folder of its own that only the user may enter. Starters serialise on a lock file
// beside the socket (the socket path plus ".lock").
class DesktopPaths
{
public:
    static std::string defaultSocketPath();
    static std::string lockPathFor(const std::string &socketPath) { return socketPath + ".lock"; }
    // Creates the socket's folder with mode 0700 when it is missing. A folder under /tmp named
    // after the user must be a real folder owned by the user and closed to others; anything else
    // is refused (someone may have put it there to catch the user's windows and keys).
    static Status prepareFolder(const std::string &socketPath);
    // A socket path must fit a Unix socket address.
    static Status checkSocketPath(const std::string &socketPath);
    // The server program: `$TOLLMARK_DESKTOP_SERVER`, else "tollmark-desktop" beside the running
    // executable, else, for an executable inside the build tree, the one this build made; empty
    // when none of them exists. An installed program never looks into the tree it was built in.
    static std::string serverProgram();
};

} // namespace tollmark
