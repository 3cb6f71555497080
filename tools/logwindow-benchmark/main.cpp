// logwindow_benchmark: opening the log window on a log book of 100,000 records, and exporting it
// as text, each beside the time a plain read of the file takes in the same run; then the window
// on 100,000 and 1,000,000 records, each in a process of its own, with the resident memory it adds
// beside the file's size.
//
// Every figure is the median of the rounds (default 11), the operations taking turns within a
// round so that each sees the same caches and load. Goals: the grid shown within 300 ms; the export
// within 3 times the plain read. The export flushes its file to disk before it takes its name, and
// that flush is most of its time on a disk, so the export is measured twice more without it: its
// text written to a plain file without a flush, and the whole export in memory (tmpfs), where a
// flush costs nothing. The machine's load is printed with the figures.
#include "logbook/Form3.h"
#include "logbook/LogArchive.h"
#include "logbook/LogBook.h"
#include "logbook/LogGrid.h"
#include "logbook/LogWindow.h"
#include "platform/AtomicFile.h"
#include "platform/testing/ChildProcess.h"
#include "platform/testing/TestContext.h"
#include "ui/Grid.h"
#include "ui/ToolkitMessages.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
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
           "each beside a plain read of the file, in a temporary folder ($TMPDIR, else /tmp) and\n"
           "again in /dev/shm (tmpfs, where a flush costs nothing) when there is one; then opens\n"
           "the window on 0, 100,000 and 1,000,000 records, each in a process of its own, with "
           "the\n"
           "resident memory it adds and its peak. Runs offscreen unless QT_QPA_PLATFORM says\n"
           "otherwise.\n";
}

// A program folder with its log book "Tally.lg4", and the operations on it.
struct Place
{
    TestContext test;
    Settings settings;
    ShownLog shown;
    Operation read{"plain read of the file", [this] { failOn(readWholeFile(log()).status()); }};
    Operation exportText{"export as text (written beside, flushed, renamed)", [this] {
                             test.dialogs.fileAnswers.push_back({false, "bench.txt"});
                             ConvertLogToText(test.context, shown);
                         }};

    Place() { shown.LogFile = "TALLY.LG4"; }
    std::filesystem::path folder(const char *name) const
    {
        return test.programFolder.path() / name;
    }
    std::filesystem::path log() const { return folder("Tally.lg4"); }
    LogBook book() const { return LogBook(test.programFolder.path(), "Tally.lg4"); }
};

// "0.52 0.58 0.59", or "unknown".
std::string loadAverage()
{
    const Expected<std::string> text = readWholeFile("/proc/loadavg");
    if (!text)
        return "unknown";
    std::string fields;
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = text->find(' ', at);
        fields += (i ? " " : "") + text->substr(at, end - at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return fields;
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when there is none.
std::int64_t statusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtoll(line.c_str() + prefix.size(), nullptr, 10) * 1024;
    return 0;
}

std::string logContent(int records)
{
    std::string content;
    content.reserve(static_cast<std::size_t>(records) * LogRecordSize);
    for (int i = 0; i < records; ++i) {
        const LogRecord r{fixedDescription("Computer Club Forum (+) " + std::to_string(i % 1000)),
                          Currency::fromRaw(10000 + (i * 37) % 90000), "Mon-01/15/96", "17:05"};
        const LogRecordBytes bytes = encodeLogRecord(r);
        content.append(bytes.data(), bytes.size());
    }
    return content;
}

// Opens the log window on the "Tally.lg4" in `folder`, as F12 does, `rounds` times, each beside a
// plain read of the file, and prints one line: the median times of both, and the resident memory
// the first opening added while the window was shown and at its peak (in a fresh process, so
// that nothing before it is counted).
int openOnce(const std::string &folder, int rounds)
{
    TestContext test;
    test.programs.programDirectory = folder;
    Settings settings;
    ShownLog shown;
    ProgramWindows windows;
    std::vector<double> open, read;
    std::int64_t added = 0, peak = 0, rows = 0;
    const std::filesystem::path log = std::filesystem::path(folder) / "Tally.lg4";
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        failOn(readWholeFile(log).status());
        read.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        auto form = std::make_unique<Form3>();
        windows.Form3 = form.get();
        LogWindow behaviour(*form, test.context, windows, settings, shown, nullptr);
        QApplication::processEvents();
        ::malloc_trim(0);
        const std::int64_t before = statusBytes("VmRSS");
        // The peak from here on: the kernel sets it back to what is resident now.
        if (r == 0)
            std::ofstream("/proc/self/clear_refs") << "5";
        start = std::chrono::steady_clock::now();
        form->Show();
        QApplication::processEvents();
        form->repaint();
        open.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (r == 0) {
            added = statusBytes("VmRSS") - before;
            peak = statusBytes("VmHWM") - before;
        }
        rows = form->Grid1->rows();
        form->hide();
        windows.Form3 = nullptr;
    }
    std::printf("rows %lld open %.3f ms read %.3f ms added %lld peak %lld\n",
                static_cast<long long>(rows), median(open), median(read),
                static_cast<long long>(added), static_cast<long long>(peak));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 11;
    std::string openFolder; // in a process of its own: the window on the log book there
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--open" && i + 1 < argc) {
            openFolder = argv[++i];
            continue;
        }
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
    if (!openFolder.empty())
        return openOnce(openFolder, rounds);

    // A log book in the usual temporary folder, on disk, and one in memory where there is tmpfs.
    Place disk;
    std::unique_ptr<Place> memory;
    if (std::filesystem::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0) {
        const char *saved = std::getenv("TMPDIR");
        const std::string before = saved ? saved : "";
        ::setenv("TMPDIR", "/dev/shm", 1);
        memory = std::make_unique<Place>();
        if (saved)
            ::setenv("TMPDIR", before.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    const std::string content = logContent(Records);
    for (Place *place : {&disk, memory.get()})
        if (place)
            failOn(replaceFileAtomically(place->log(), content));

    ProgramWindows windows;
    std::size_t gridRows = 0;
    Operation open{"log window shown with its grid", [&] {
                       Form3 form;
                       windows.Form3 = &form;
                       LogWindow behaviour(form, disk.test.context, windows, disk.settings,
                                           disk.shown, nullptr);
                       form.Show();
                       // The activation fills the grid; then the window is painted once.
                       QApplication::processEvents();
                       form.repaint();
                       gridRows = static_cast<std::size_t>(form.Grid1->rows());
                       form.hide();
                       windows.Form3 = nullptr;
                   }};
    Operation layout{"  of which: grid content (read, amounts, balance)", [&] {
                         if (!ReadLogGrid(disk.test.context, disk.shown))
                             std::exit(1);
                     }};
    // The export's own work without its flush and rename: the same text to a plain file.
    Operation unflushed{
        "export's text to a plain file, not flushed", [&] {
            std::FILE *out = std::fopen(disk.folder("unflushed.txt").c_str(), "wb");
            Expected<LogFileReader> reader = disk.book().openReading();
            const auto write = [out](std::string_view lines) {
                return std::fwrite(lines.data(), 1, lines.size(), out) == lines.size()
                           ? Status::success()
                           : Status::failure("write failed");
            };
            const bool done =
                out && reader && WriteExportText(*reader, CurrencyFormat::system(), write);
            if (!out || std::fclose(out) != 0 || !done)
                std::exit(1);
        }};
    Operation text{"  of which: text made, written nowhere", [&] {
                       Expected<LogFileReader> reader = disk.book().openReading();
                       const auto nowhere = [](std::string_view) { return Status::success(); };
                       if (!reader || !WriteExportText(*reader, CurrencyFormat::system(), nowhere))
                           std::exit(1);
                   }};
    std::string sameSize;
    Operation flushedWrite{"plain write of the export's size, flushed", [&] {
                               failOn(replaceFileAtomically(disk.folder("plain.txt"), sameSize));
                           }};

    // One export first, for its size and to see that it works.
    disk.exportText.work();
    sameSize.assign(static_cast<std::size_t>(std::filesystem::file_size(disk.folder("bench.txt"))),
                    'x');

    std::vector<Operation *> all{&disk.read, &open, &layout,      &disk.exportText,
                                 &unflushed, &text, &flushedWrite};
    if (memory) {
        all.push_back(&memory->read);
        all.push_back(&memory->exportText);
    }
    for (Operation *op : all)
        op->millis.clear();
    disk.test.dialogs.shown.clear();
    const std::string loadBefore = loadAverage();
    measure(all, rounds);
    const std::string loadAfter = loadAverage();
    const auto exported = [rounds](const Place &place) {
        return place.test.dialogs.messages() ==
               std::vector<std::string>(static_cast<std::size_t>(rounds),
                                        "File saved as bench.txt");
    };
    if (gridRows != Records + 1 || !exported(disk) || (memory && !exported(*memory))) {
        std::fprintf(stderr, "logwindow_benchmark: the window or the export did not do its work\n");
        return 1;
    }

    std::printf("log book of %d records (%zu bytes), median of %d rounds\n", Records,
                content.size(), rounds);
    std::printf("load average (1, 5, 15 minutes) on %u processors: %s before, %s after\n",
                std::thread::hardware_concurrency(), loadBefore.c_str(), loadAfter.c_str());
    const auto show = [](const char *title, const std::vector<Operation *> &operations) {
        std::printf("%s\n", title);
        const double reference = median(operations.front()->millis);
        for (const Operation *op : operations)
            std::printf("  %-52s %9.2f ms  %7.1f x read\n", op->name, median(op->millis),
                        median(op->millis) / reference);
    };
    show(("on disk (" + disk.test.programFolder.str() + ")").c_str(),
         {&disk.read, &open, &layout, &disk.exportText, &unflushed, &text, &flushedWrite});
    if (memory)
        show(("in memory (" + memory->test.programFolder.str() + ", tmpfs: a flush costs nothing)")
                 .c_str(),
             {&memory->read, &memory->exportText});
    const double read = median(disk.read.millis);
    std::printf("goals: grid within 300 ms (%s); export within 3 x read: flushed %.1f x, "
                "without its flush %.1f x",
                median(open.millis) <= 300 ? "met" : "NOT met",
                median(disk.exportText.millis) / read, median(unflushed.millis) / read);
    if (memory)
        std::printf(", in memory %.1f x",
                    median(memory->exportText.millis) / median(memory->read.millis));
    std::printf("\n");

    // The window at scale: each size in a fresh process (this program again), so that the memory
    // it adds is its own.
    std::printf(
        "the log window from its opening to its last repaint, each size in a process of its "
        "own (median of %d rounds; memory of the first)\n",
        std::max(rounds / 2, 3));
    // The window on an empty book first: what it adds whatever the book, for the reference.
    bool met = true;
    double emptyAdded = 0, emptyPeak = 0;
    for (const int records : {0, 100000, 1000000}) {
        TestFolder folder;
        const std::string bytes = logContent(records);
        failOn(replaceFileAtomically(folder.path() / "Tally.lg4", bytes));
        const std::filesystem::path out = folder.path() / "open.txt";
        ChildProcess child({"/proc/self/exe", "--open", folder.str(), "--rounds",
                            std::to_string(std::max(rounds / 2, 3))},
                           (folder.path() / "open.err").string(), {}, out.string());
        const std::optional<int> code = child.exitCode(std::chrono::minutes(5));
        long long rows = 0, added = 0, peak = 0;
        double shownMs = 0, readMs = 0;
        const std::string answer = folder.read("open.txt");
        if (!code || *code != 0 ||
            std::sscanf(answer.c_str(), "rows %lld open %lf ms read %lf ms added %lld peak %lld",
                        &rows, &shownMs, &readMs, &added, &peak) != 5 ||
            rows != std::max(records, LogGridMinimumRows) + 1) {
            std::fprintf(stderr,
                         "logwindow_benchmark: the window on %d records did not open: %s%s\n",
                         records, answer.c_str(), folder.read("open.err").c_str());
            return 1;
        }
        const double addedBytes = static_cast<double>(added), peakBytes = static_cast<double>(peak);
        if (records == 0) {
            emptyAdded = addedBytes;
            emptyPeak = peakBytes;
            std::printf("  %7d records: shown in %8.2f ms; resident memory added %.1f MiB, at its "
                        "peak %.1f MiB\n",
                        records, shownMs, addedBytes / 1048576.0, peakBytes / 1048576.0);
            continue;
        }
        const double file = static_cast<double>(bytes.size());
        const double goal = records == 100000 ? 100 : 300;
        const double net = addedBytes - emptyAdded, netPeak = peakBytes - emptyPeak;
        met = met && shownMs <= goal && net <= 1.5 * file && netPeak <= 1.5 * file;
        std::printf("  %7d records: shown in %8.2f ms (goal %.0f ms), a plain read of the file "
                    "%.2f ms: %.1f x read\n",
                    records, shownMs, goal, readMs, shownMs / readMs);
        std::printf("  %7d records: resident memory added %.1f MiB, at its peak %.1f MiB; beyond "
                    "the window on an empty book %.1f MiB, at its peak %.1f MiB, for a file of "
                    "%.1f MiB: %.2f x and %.2f x the file (goal at most 1.5 x)\n",
                    records, addedBytes / 1048576.0, peakBytes / 1048576.0, net / 1048576.0,
                    netPeak / 1048576.0, file / 1048576.0, net / file, netPeak / file);
    }
    std::printf("goals of the window at scale: %s\n", met ? "met" : "NOT met");
    return 0;
}
