// A small Qt program whose window's load pumps events until its button is clicked, then ends
// the program from inside the load, as the meter window's load does when the client has ended.
//
// Usage: ui-endless-load-probe REPORT
// Once the window has been painted it writes "ready X Y" to REPORT, the screen position of the
// button's centre; after the click it adds "done PAINTS TICKS DELETED" (the window's paint
// events, ticks of a 5 ms timer, 1 when an object given to deleteLater has gone) and ends with
// exit code 3. Should the load return, the program ends with exit code 1.
#include "platform/linux/LinuxPrograms.h"
#include "ui/ClassicLook.h"
#include "ui/Form.h"
#include "ui/QtEventPump.h"
#include "ui/ToolkitMessages.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cstdio>

using namespace tollmark;

namespace {
struct ProbeForm : Form
{
    ProbeForm() : Form(QStringLiteral("Probe"), Border::FixedSingle)
    {
        setCaption(QStringLiteral("Endless load"));
        setClientSizeTwips(screenTwips().fromPixels(240), screenTwips().fromPixels(120));
        move(200, 150);
        Command1 =
            add(new QPushButton(QStringLiteral("Done"), clientArea()), QStringLiteral("Command1"));
        Command1->setGeometry(20, 20, 100, 40);
    }
    QPushButton *Command1;
};

void report(const char *file, const QString &line)
{
    if (std::FILE *f = std::fopen(file, "a")) {
        std::fprintf(f, "%s\n", qPrintable(line));
        std::fclose(f);
    }
}
} // namespace

int main(int argc, char **argv)
{
    quietToolkitMessages();
    if (argc != 2)
        return 2;
    const char *reportFile = argv[1];
    QApplication app(argc, argv);
    LinuxPrograms programs(argc, argv);
    QtEventPump pump;
    ProbeForm form;
    int paints = 0, ticks = 0;
    bool ready = false, clicked = false;
    QPointer<QObject> doomed = new QObject;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    form.onPaint = [&](QPainter &) { ++paints; };
    form.onClick = [&](const Form::Control &c) {
        if (c.is("Command1") && !clicked) {
            clicked = true;
            doomed->deleteLater();
        }
    };
    form.onLoad = [&] {
        form.SetWindowPos(HWND_TOPMOST, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        ticker.start(5);
        while (!clicked || doomed) {
            pump.DoEvents();
            if (!ready && paints > 0 && form.windowHandle()->isExposed()) {
                ready = true;
                const QPoint at = form.Command1->mapToGlobal(form.Command1->rect().center());
                report(reportFile, QStringLiteral("ready %1 %2").arg(at.x()).arg(at.y()));
            }
        }
        report(reportFile,
               QStringLiteral("done %1 %2 %3").arg(paints).arg(ticks).arg(doomed ? 0 : 1));
        programs.EndProgram(3);
    };
    // As in Tollmark, the window is shown from an event of the running program.
    QTimer::singleShot(0, &form, [&] { form.Show(); });
    app.exec();
    return 1;
}
