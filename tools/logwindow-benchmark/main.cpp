// logwindow_benchmark: opening the log window on a log book of 100,000 records, and exporting it
// as text, each beside the time a plain read of the file takes in the same run.
//
// Every figure is the median of the rounds (default 11), the operations taking turns within a
// round so that each sees the same caches and load. Goals: the grid shown within 300 ms; the export
// within 3 times the plain read. The export flushes its file to disk before it takes its name, so
// a plain write of the same size with a flush is shown as well, the fair comparison for that part.
#include "logbook/Form3.h"
#include "logbook/LogArchive.h"
#include "logbook/LogBook.h"
#include "logbook/LogGrid.h"
#include "logbook/LogWindow.h"
#include "platform/AtomicFile.h"
#include "platform/testing/TestContext.h"
#include "ui/Grid.h"
#include "ui/ToolkitMessages.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace tollmark;

namespace {

constexpr int Records = 100000;

struct Operation
{
    const char *name;
    std::function<void()> work;
    std::vector<double> millis = {};
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void measure(std::vector<Operation *> operations, int rounds)
{
    for (int r = 0; r < rounds; ++r) {
        for (Operation *op : operations) {
            const auto start = std::chrono::steady_clock::now();
            op->work();
            const auto end = std::chrono::steady_clock::now();
            op->millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
}

void failOn(const Status &s)
{
    if (!s) {
        std::fprintf(stderr, "logwindow_benchmark: %s\n", s.message().c_str());
        std::exit(1);
    }
}

const char *usage()
{
    return "usage: logwindow_benchmark [--rounds N] [--help]\n"
           "Times opening the log window on a log book of 100,000 records and exporting it as "
           "text,\n"
           "each beside a plain read of the file, in a temporary folder. Runs offscreen unless\n"
           "QT_QPA_PLATFORM says otherwise.\n";
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 11;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage(), stdout);
            return 0;
        }
        if (a == "--rounds") {
            char *end = nullptr;
            const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            if (n < 1 || n > 1000 || !end || *end != '\0') {
                std::fprintf(stderr,
                             "logwindow_benchmark: --rounds takes a number from 1 to 1000\n");
                return 2;
            }
            rounds = static_cast<int>(n);
            ++i;
            continue;
        }
        std::fprintf(stderr, "logwindow_benchmark: unknown option '%s'\n", a.c_str());
        std::fputs(usage(), stderr);
        return 2;
    }
    quietToolkitMessages();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TestContext test;
    test.shared.LogFile = "TALLY.LG4";
    const std::filesystem::path log = test.programFolder.path() / "Tally.lg4";
    std::string content;
    content.reserve(static_cast<std::size_t>(Records) * LogRecordSize);
    for (int i = 0; i < Records; ++i) {
        const LogRecord r{fixedDescription("Computer Club Forum (+) " + std::to_string(i % 1000)),
                          Currency::fromRaw(10000 + (i * 37) % 90000), "Mon-01/15/96", "17:05"};
        const LogRecordBytes bytes = encodeLogRecord(r);
        content.append(bytes.data(), bytes.size());
    }
    failOn(replaceFileAtomically(log, content));

    ProgramWindows windows;
    Operation read{"plain read of the file", [&] { failOn(readWholeFile(log).status()); }};
    std::size_t gridRows = 0;
    Operation open{"log window shown with its grid", [&] {
                       Form3 form;
                       windows.Form3 = &form;
                       LogWindow behaviour(form, test.context, windows);
                       form.Show();
                       // The activation fills the grid; then the window is painted once.
                       QApplication::processEvents();
                       form.repaint();
                       gridRows = static_cast<std::size_t>(form.Grid1->rows());
                       form.hide();
                       windows.Form3 = nullptr;
                   }};
    const std::filesystem::path written = test.programFolder.path() / "bench.txt";
    Operation exportText{"export as text (written beside, flushed, renamed)", [&] {
                             test.dialogs.fileAnswers.push_back({false, "bench.txt"});
                             ConvertLogToText(test.context);
                         }};
    std::string sameSize;
    Operation flushedWrite{
        "plain write of the export's size, flushed",
        [&] { failOn(replaceFileAtomically(test.programFolder.path() / "plain.txt", sameSize)); }};

    // The parts of both, to see where the time goes.
    Operation decode{"  of which: records read and decoded", [&] {
                         std::vector<DecodedLogRecord> d;
                         failOn(LogBook(test.programFolder.path(), "Tally.lg4").readAll(d));
                     }};
    Operation layout{"  of which: grid content (read, amounts, balance)", [&] {
                         if (!ReadLogGrid(test.context))
                             std::exit(1);
                     }};
    Operation text{"  of which: export's text made (read included, written nowhere)", [&] {
                       Expected<LogFileReader> reader =
                           LogBook(test.programFolder.path(), "Tally.lg4").openReading();
                       const auto nowhere = [](std::string_view) { return Status::success(); };
                       if (!reader || !WriteExportText(*reader, CurrencyFormat::system(), nowhere))
                           std::exit(1);
                   }};

    // One export first, for its size and to see that it works.
    exportText.work();
    sameSize.assign(static_cast<std::size_t>(std::filesystem::file_size(written)), 'x');
    exportText.millis.clear();
    test.dialogs.shown.clear();

    const std::vector<Operation *> all{&read,   &open, &layout,      &exportText,
                                       &decode, &text, &flushedWrite};
    measure(all, rounds);
    if (gridRows != Records + 1 ||
        test.dialogs.messages().size() != static_cast<std::size_t>(rounds)) {
        std::fprintf(stderr, "logwindow_benchmark: the window or the export did not do its work\n");
        return 1;
    }

    const double reference = median(read.millis);
    std::printf("log book of %d records (%zu bytes), median of %d rounds\n", Records,
                content.size(), rounds);
    for (const Operation *op : all)
        std::printf("  %-52s %9.2f ms  %7.1f x read\n", op->name, median(op->millis),
                    median(op->millis) / reference);
    std::printf("goals: grid within 300 ms (%s), export within 3 x read (%s)\n",
                median(open.millis) <= 300 ? "met" : "NOT met",
                median(exportText.millis) <= 3 * reference ? "met" : "NOT met");
    return 0;
}
