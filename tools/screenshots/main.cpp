// tollmark-screenshots: renders each window of the program offscreen into PNG files.
//
// Usage: tollmark-screenshots [--help] OUTDIR
// Every window is shown as designed, inside a drawn classic frame with its title bar (an
// offscreen window has no frame of its own). The log window shows a few sample rows and the
// meter a sample gauge so that the pictures show the grid and the gauge; nothing is read or
// written.
#include "common/SystemLocale.h"
#include "logbook/Form3.h"
#include "meter/Form2.h"
#include "platform/Context.h"
#include "platform/desktop/DesktopClient.h"
#include "platform/linux/LinuxProfile.h"
#include "platform/linux/LinuxPrograms.h"
#include "platform/linux/LinuxSystemInfo.h"
#include "platform/linux/SystemClock.h"
#include "settings/SetupTexts.h"
#include "settings/setupform.h"
#include "startup/ShowWelcome.h"
#include "startup/StartupWindow.h"
#include "startup/startupform.h"
#include "ui/ClassicLook.h"
#include "ui/Grid.h"
#include "ui/ProgramWindows.h"
#include "ui/QtDialogs.h"
#include "ui/QtEventPump.h"
#include "ui/QtScreen.h"
#include "ui/SSCommand.h"
#include "ui/SSFrame.h"
#include "ui/SSPanel.h"
#include "ui/ToolkitMessages.h"
#include "ui/WindowPlatform.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <cstdio>
#include <cstring>

using namespace tollmark;

namespace {

// The window's picture as the screen shows it: the window draws its classic frame and caption bar
// itself.
QImage framed(Form &form)
{
    form.show();
    QApplication::processEvents();
    return form.grab().toImage();
}

bool save(Form &form, const QDir &dir, const char *name)
{
    const QString path = dir.filePath(QString::fromUtf8(name));
    if (!framed(form).save(path)) {
        std::fprintf(stderr, "tollmark-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// A few rows laid out the way the log window lays out its grid.
void sampleLog(Grid &grid)
{
    const double shares[] = {0.05, 0.4, 0.18, 0.1, 0.1, 0.12};
    const int width = 7100, height = 5055;
    grid.setRows(21);
    for (int r = 1; r < grid.rows(); ++r)
        grid.setRowHeight(r, height / 20);
    for (int c = 0; c < 6; ++c)
        grid.setColWidth(c, static_cast<int>(width * shares[c]));
    const char *titles[] = {"#", "FORUM", "Day", "Time", "Amount", "Balance"};
    for (int c = 0; c < 6; ++c)
        grid.setTextMatrix(0, c, titles[c]);
    const char *rows[][5] = {
        {"Monthly Basic Fee             ", "Tue-12/01/26", "09:12", "$8.95", "$8.95"},
        {"Non-Prime Basic Charges       ", "Wed-12/02/26", "21:40", "$1.60", "$10.55"},
        {"Computer Club Forum (+)       ", "Wed-12/02/26", "21:58", "$2.40", "$12.95"},
    };
    for (int r = 0; r < 3; ++r) {
        grid.setTextMatrix(r + 1, 0, std::to_string(r + 1));
        for (int c = 0; c < 5; ++c)
            grid.setTextMatrix(r + 1, c + 1, rows[r][c]);
    }
    grid.setRow(3);
    grid.setCol(5);
}

const char usage[] = R"(Usage: tollmark-screenshots [--help] [--] OUTDIR

Renders each window of Tollmark offscreen, inside the classic frame and title bar, into PNG
files in OUTDIR (made when missing) and prints the name of each file written. The log window
shows three sample rows and the meter a sample gauge; nothing is read or written elsewhere.

  --help   show this text and exit
  --       end of options: the next argument is OUTDIR even when it starts with "-"

Exit status: 0 when every picture was written, 1 when one could not be, 2 for a wrong command
line.
)";

} // namespace

int main(int argc, char **argv)
{
    takeSystemLocale(); // before anything shows money
    quietToolkitMessages();
    const char *outdir = nullptr;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (options && std::strcmp(arg, "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (options && std::strcmp(arg, "--") == 0) {
            options = false;
        } else if (options && arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "tollmark-screenshots: unknown option '%s' (see --help)\n", arg);
            return 2;
        } else if (outdir) {
            std::fprintf(
                stderr, "tollmark-screenshots: one folder only, not also '%s' (see --help)\n", arg);
            return 2;
        } else {
            outdir = arg;
        }
    }
    if (!outdir || !*outdir) {
        std::fprintf(stderr,
                     "tollmark-screenshots: name the folder for the pictures (see --help)\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const std::string problem = displayProblem(
            "tollmark-screenshots", "without QT_QPA_PLATFORM the pictures are made offscreen");
        !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    // The toolkit sees the program's name only: the arguments are this program's own.
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QDir dir(QString::fromLocal8Bit(outdir));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tollmark-screenshots: cannot create %s\n", outdir);
        return 1;
    }
    bool ok = true;

    {
        // The start-up window draws its welcome text, and as the About box the figures of this
        // machine, as in a run: the same drawing with nothing else of the start-up, which would
        // read the settings and start WinCIM.
        Settings settings;
        ShownLog shown;
        CimWindows cim;
        SystemClock clock;
        LinuxPrograms programs(toolkitArgc, argv);
        LinuxProfile profile([] { return std::string(); });
        QtDialogs dialogs;
        QtScreen screen;
        LinuxSystemInfo systemInfo;
        DesktopClient desktop;
        QtEventPump pump;
        const Context context{clock,      programs, profile, dialogs, screen,
                              systemInfo, desktop,  pump,    {}};
        startupform startup;
        const ProgramWindows windows{&startup, nullptr, nullptr, nullptr};
        StartupWindow view(context, startup, windows, settings, shown, cim, nullptr);
        startup.onLoad = nullptr;
        startup.onActivate = nullptr;
        ShowWelcome(context, view);
        ok &= save(startup, dir, "startupform.png");
        startup.setCaption(QStringLiteral("About..."));
        startup.Command1->show();
        ShowWelcome(context, view);
        ok &= save(startup, dir, "startupform-about.png");
    }
    {
        Form2 meter;
        meter.setCaption(QStringLiteral("Off-Line"));
        meter.Panel3D1->setFloodPercent(42);
        ok &= save(meter, dir, "Form2.png");
        meter.setCaption(QStringLiteral("Terminal"));
        meter.setHeightTwips(Form2::TerminalHeight);
        meter.Command3D2[1]->setBevelWidth(0);
        meter.Command3D1->setEnabled(true);
        ok &= save(meter, dir, "Form2-terminal.png");
    }
    {
        Form3 log;
        sampleLog(*log.Grid1);
        ok &= save(log, dir, "Form3.png");
        log.Frame3D1->show();
        log.Frame3D1->raise();
        ok &= save(log, dir, "Form3-add.png");
    }
    {
        setupform setup;
        setup.Label24->setText(QStringLiteral("COM1"));
        ok &= save(setup, dir, "setupform.png");
        setup.Insert->show();
        setup.Insert->raise();
        setup.Label23->setText(QString::fromUtf8(setupPromptFor("+")));
        ok &= save(setup, dir, "setupform-insert.png");
    }
    return ok ? 0 : 1;
}
