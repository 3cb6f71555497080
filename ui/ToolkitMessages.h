// ToolkitMessages: the first thing every Qt program of Tollmark does in main.
#pragma once

#include <QString>
#include <QtGlobal>

namespace tollmark {

// Keeps the toolkit's notes about the environment it found off the terminal: warnings Qt prints
// on an ordinary run that say nothing about the program or the user's data (no XDG_RUNTIME_DIR,
// so Qt picks a folder of its own; a platform plugin, such as offscreen, that cannot raise a
// window or pass on size hints). Every other message, and every real warning, goes on to the
// message handler that was installed before. Call it first in main, before the QApplication is
// made; calling it again changes nothing. The environment itself is left alone: every program,
// Qt or not, finds the desktop server's socket through XDG_RUNTIME_DIR.
void quietToolkitMessages();

// True for a message quietToolkitMessages keeps off the terminal.
bool isToolkitChatter(QtMsgType type, const char *category, const QString &message);

} // namespace tollmark
