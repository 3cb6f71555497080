// ToolkitMessages: the message handler that drops Qt's notes about its environment.
#include "ui/ToolkitMessages.h"

#include <cstdio>
#include <cstring>

namespace tollmark {

namespace {

// Warnings of Qt itself, by the start of their text, that an ordinary run prints.
const char *const chatter[] = {
    // QStandardPaths, when the session gives no runtime folder: Qt uses /tmp/runtime-USER.
    "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to ",
    // The offscreen and minimal platforms, which have no window manager to ask.
    "This plugin does not support ",
};

// The handler in place before ours; Qt's message handler is one for the whole process, and so
// is this record of the one it replaced.
QtMessageHandler &previousHandler()
{
    static QtMessageHandler previous = nullptr;
    return previous;
}

void filter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isToolkitChatter(type, context.category, message))
        return;
    if (QtMessageHandler previous = previousHandler())
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

bool isToolkitChatter(QtMsgType type, const char *category, const QString &message)
{
    if (type != QtWarningMsg || (category && std::strcmp(category, "default") != 0))
        return false;
    for (const char *start : chatter)
        if (message.startsWith(QLatin1String(start)))
            return true;
    return false;
}

void quietToolkitMessages()
{
    static const bool installed = [] {
        previousHandler() = qInstallMessageHandler(filter);
        return true;
    }();
    (void)installed;
}

} // namespace tollmark
