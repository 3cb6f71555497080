// logbook_benchmark: times the log book operations on a log of 100,000 records against plain file
// I/O.
//
// Usage: logbook_benchmark [FOLDER]   (FOLDER: where its scratch folder goes; default the system's
// temporary folder). It works in a new folder of its own inside FOLDER and removes only that.
//
// Every figure is the median of 31 rounds, the operations taking turns within a round. Goals: the
// total within 2 times a plain read of the whole file, the removal of record 1 within 3 times a
// plain copy of the file. The removal flushes its scratch file to disk, so the copy is shown also
// with a flush, the fair comparison.
#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace tollmark;

namespace {

constexpr int Records = 100000;

// One measured operation: what to do before it (untimed) and the work itself.
struct Operation
{
    std::function<void()> before;
    std::function<void()> work;
    std::vector<double> millis;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the operations in turn, round after round, so that each sees the same conditions (caches,
// other load on the machine) as the others.
void measure(std::vector<Operation *> operations, int rounds)
{
    for (int r = 0; r < rounds; ++r) {
        for (Operation *op : operations) {
            if (op->before)
                op->before();
            auto start = std::chrono::steady_clock::now();
            op->work();
            auto end = std::chrono::steady_clock::now();
            op->millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
}

void fail(const Status &s)
{
    if (!s) {
        std::fprintf(stderr, "logbook_benchmark: %s\n", s.message().c_str());
        std::exit(1);
    }
}

constexpr const char *Usage =
    "usage: logbook_benchmark [FOLDER]\n"
    "Times the log book operations on a log of 100,000 records against plain file I/O, in a new\n"
    "folder inside FOLDER (default: the system's temporary folder), which is removed afterwards.\n";

// A new folder of our own inside `parent`, so that the clean-up removes nothing of anyone else's.
std::filesystem::path freshFolder(const std::filesystem::path &parent)
{
    std::string pattern = (parent / "tollmark-logbook-benchmark-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "logbook_benchmark: %s: %s\n", parent.c_str(), std::strerror(errno));
        std::exit(1);
    }
    return pattern;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string &arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr,
                         "logbook_benchmark: unknown option '%s' (--help shows the usage)\n",
                         arg.c_str());
            return 2;
        }
    }
    if (args.size() > 1) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const std::filesystem::path folder = freshFolder(
        args.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(args[0]));
    const std::filesystem::path log = folder / "Tally.lg4";
    const std::filesystem::path copy = folder / "copy.lg4";

    std::string content;
    content.reserve(static_cast<std::size_t>(Records) * LogRecordSize);
    for (int i = 0; i < Records; ++i) {
        LogRecord r{"Prime-Time Basic Charges " + std::to_string(i % 1000),
                    Currency::fromRaw(100 + i % 5000), "Mon-01/15/96", "10:00"};
        LogRecordBytes b = encodeLogRecord(r);
        content.append(b.data(), b.size());
    }
    auto reset = [&] { fail(replaceFileAtomically(log, content)); };
    reset();
    LogBook book(folder, "TALLY.LG4");

    const int rounds = 31;

    // The floor: one read of the whole file into a buffer of its size. Each round starts from the
    // log of 100,000 records again.
    std::string buffer(content.size(), '\0');
    Operation readFloor{reset,
                        [&] {
                            std::ifstream in(log, std::ios::binary);
                            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                            if (static_cast<std::size_t>(in.gcount()) != content.size())
                                std::exit(1);
                        },
                        {}};
    Operation plainCopy{nullptr,
                        [&] {
                            std::filesystem::copy_file(
                                log, copy, std::filesystem::copy_options::overwrite_existing);
                        },
                        {}};
    Operation flushedCopy{nullptr,
                          [&] {
                              std::filesystem::copy_file(
                                  log, copy, std::filesystem::copy_options::overwrite_existing);
                              fail(flushFileToDisk(copy));
                          },
                          {}};
    Operation count{nullptr,
                    [&] {
                        const Expected<std::int64_t> n = book.count();
                        fail(n.status());
                        if (*n != Records)
                            std::exit(1);
                    },
                    {}};
    Operation total{nullptr, [&] { fail(book.total().status()); }, {}};
    const LogRecord extra{"Executive News Service", Currency::fromRaw(25000), "Tue-01/16/96",
                          "17:05"};
    Operation append{reset, [&] { fail(book.append(extra)); }, {}};
    Operation removal{reset, [&] { fail(book.remove(1)); }, {}};
    measure({&readFloor, &plainCopy, &flushedCopy, &count, &total, &append, &removal}, rounds);

    std::filesystem::remove_all(folder);

    double floorMs = median(readFloor.millis), copyMs = median(plainCopy.millis);
    double flushedMs = median(flushedCopy.millis);
    std::printf("log book of %d records (%zu bytes), median of %d rounds\n", Records,
                content.size(), rounds);
    std::printf("  %-30s %9.3f ms\n", "read the whole file (floor)", floorMs);
    std::printf("  %-30s %9.3f ms\n", "plain copy of the file", copyMs);
    std::printf("  %-30s %9.3f ms\n", "copy of the file, flushed", flushedMs);
    std::printf("  %-30s %9.3f ms  %6.2f x floor\n", "count", median(count.millis),
                median(count.millis) / floorMs);
    std::printf("  %-30s %9.3f ms  %6.2f x floor   (goal: at most 2)\n", "total",
                median(total.millis), median(total.millis) / floorMs);
    std::printf("  %-30s %9.3f ms  %6.2f x floor\n", "append", median(append.millis),
                median(append.millis) / floorMs);
    std::printf("  %-30s %9.3f ms  %6.2f x copy, %.2f x flushed copy   (goal: at most 3)\n",
                "remove record 1", median(removal.millis), median(removal.millis) / copyMs,
                median(removal.millis) / flushedMs);
    return 0;
}
