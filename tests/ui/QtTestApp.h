// QtTestApp: the one QApplication the window tests share, created on first use.
#pragma once

#include <QApplication>

namespace tollmark {

inline QApplication &qtTestApp()
{
    static int argc = 1;
    static char name[] = "tollmark-tests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace tollmark
