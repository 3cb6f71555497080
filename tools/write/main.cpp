// write.exe: the read-only text viewer that Tollmark's "Help" starts on its read-me.
#include "tools/write/TextViewer.h"
#include "tools/write/WriteCommandLine.h"
#include "ui/ToolkitMessages.h"
#include "ui/WindowPlatform.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

using namespace tollmark;

int main(int argc, char **argv)
{
    quietToolkitMessages();
    const WriteCommandLine commandLine =
        WriteCommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    // Asked before help, as "--help --bad" sets both; the failure then wins with exit code 2.
    if (!commandLine.status.ok()) {
        std::fprintf(stderr, "write.exe: %s\n", commandLine.status.message().c_str());
        std::fputs(WriteCommandLine::usage(), stderr);
        return 2;
    }
    if (commandLine.help) {
        std::fputs(WriteCommandLine::usage(), stdout);
        return 0;
    }

    // The platform is chosen and checked before QApplication exists, because its constructor loads
    // the platform plugin and ends the process when none can start.
    chooseWindowPlatform();
    if (const std::string problem = displayProblem(
            "write.exe", "QT_QPA_PLATFORM=offscreen runs the viewer without a screen");
        !problem.empty()) {
        // The text already begins with the program's name, so none is put before it.
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    TextViewer viewer;
    const Status opened = viewer.open(QString::fromLocal8Bit(commandLine.file.c_str()));
    // A failed open does not end the program: the window still appears with the message in its
    // pane, and the exit code is that of the event loop.
    if (!opened.ok())
        std::fprintf(stderr, "write.exe: %s\n", opened.message().c_str());
    viewer.show();
    viewer.activateWindow();
    return app.exec();
}
