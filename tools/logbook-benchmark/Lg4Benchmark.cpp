// lg4_benchmark: times lg4 on a log book of 1,000,000 records against the file's own speed.
//
// Usage: lg4_benchmark [FOLDER]   (FOLDER: where its scratch folder goes; default the system's
// temporary folder). It works in a new folder of its own inside FOLDER and removes only that.
//
// Every figure is the median of 11 rounds, the operations taking turns within a round, and every
// command runs as the program runs it, in this process (the program's own start is left out).
// print, check and report write to a stream that discards what it gets, as to /dev/null, beside
// one plain read of the file: goals print within 3 times the read, check within 2, report within
// 3. The exports write a file beside the book, beside the input/output floor: the book read once
// and as many bytes as the export writes written to a file in the same folder. Goal: within 1.5
// times the floor.
#include "logbook/LogRecordCodec.h"
#include "platform/AtomicFile.h"
#include "tools/lg4/Lg4.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tollmark;

namespace {

constexpr int Records = 1000000;
constexpr int Rounds = 11;

constexpr const char *Usage =
    "usage: lg4_benchmark [FOLDER]\n"
    "Times lg4 print, check, export and report on a log book of 1,000,000 records against one\n"
    "plain read of the file (the exports, written to a file, against reading the file and writing\n"
    "as much), in a new folder inside FOLDER (default: the system's temporary folder), which is\n"
    "removed afterwards.\n";

// Counts what is written and keeps nothing.
class DiscardingBuffer : public std::streambuf
{
public:
    std::size_t written = 0;

protected:
    std::streamsize xsputn(const char *, std::streamsize n) override
    {
        written += static_cast<std::size_t>(n);
        return n;
    }
    int_type overflow(int_type c) override
    {
        ++written;
        return traits_type::not_eof(c);
    }
};

std::filesystem::path freshFolder(const std::filesystem::path &parent)
{
    std::string pattern = (parent / "tollmark-lg4-benchmark-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "lg4_benchmark: %s: %s\n", parent.c_str(), std::strerror(errno));
        std::exit(1);
    }
    return pattern;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Operation
{
    const char *name;
    std::function<void()> work;
    std::vector<double> millis;
};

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
            std::fprintf(stderr, "lg4_benchmark: unknown option '%s' (--help shows the usage)\n",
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

    // Five years of bookings with the descriptions the meter books and some typed by hand.
    const char *descriptions[] = {"Prime-Time Basic Charges",   "Non-Prime Basic Charges",
                                  "Prime-Time Network Charges", "Executive News Service",
                                  "PC World Forum +",           "Terminal Mode ($)",
                                  "Monthly Basic Fee",          "Café \"Zum Löwen\", Bonn"};
    std::string content;
    content.reserve(static_cast<std::size_t>(Records) * LogRecordSize);
    for (int i = 0; i < Records; ++i) {
        DateTime day = DateTime::fromFields(1996, 1, 1 + i / 550, (i / 23) % 24, i % 60);
        LogRecord r{descriptions[i % 8], Currency::fromRaw(100 + i % 50000),
                    day.format("ddd-mm/dd/yy"), day.format("hh:mm")};
        LogRecordBytes b = encodeLogRecord(r);
        content.append(b.data(), b.size());
    }
    if (Status s = replaceFileAtomically(log, content); !s) {
        std::fprintf(stderr, "lg4_benchmark: %s\n", s.message().c_str());
        return 1;
    }

    const Lg4Places places{folder, folder, folder / "windows",
                           DateTime::fromFields(1998, 9, 15, 12, 0)};
    DiscardingBuffer discarded;
    std::ostream sink(&discarded);
    auto lg4 = [&](std::vector<std::string> command) {
        return [&, command] {
            if (runLg4(command, places, sink, sink) != 0) {
                std::fprintf(stderr, "lg4_benchmark: lg4 failed\n");
                std::exit(1);
            }
        };
    };
    std::string buffer(1 << 20, '\0');
    auto readOnce = [&] {
        int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += static_cast<std::size_t>(n);
        ::close(fd);
        if (total != content.size())
            std::exit(1);
    };
    Operation read{"read the file once (plain)", readOnce, {}};
    std::vector<Operation> operations = {
        {"print", lg4({"print", "Tally.lg4"}), {}},
        {"check", lg4({"check", "Tally.lg4"}), {}},
        {"report --by month", lg4({"report", "--limit", "100", "Tally.lg4"}), {}},
        {"report --by description",
         lg4({"report", "--by", "description", "--limit", "100", "Tally.lg4"}),
         {}},
        {"report --by area", lg4({"report", "--by", "area", "--limit", "100", "Tally.lg4"}), {}},
    };
    const double goals[] = {3, 2, 3, 3, 3};
    // The exports into a file beside the book, and the floor for as many bytes as each writes.
    const std::filesystem::path exported = folder / "export.txt";
    struct Export
    {
        const char *name;
        std::vector<std::string> command;
        std::size_t bytes = 0;
        Operation op, floor;
    };
    std::vector<Export> exports = {
        {"export --format csv", {"export", "Tally.lg4"}, 0, {}, {}},
        {"export --format json", {"export", "--format", "json", "Tally.lg4"}, 0, {}, {}},
        {"export --format json --lines",
         {"export", "--format", "json", "--lines", "Tally.lg4"},
         0,
         {},
         {}},
    };
    for (Export &e : exports) {
        e.op = {e.name,
                [&] {
                    std::ofstream file(exported, std::ios::binary | std::ios::trunc);
                    if (runLg4(e.command, places, file, sink) != 0 || !file.flush())
                        std::exit(1);
                    e.bytes = static_cast<std::size_t>(file.tellp());
                },
                {}};
        e.op.work();
        e.floor = {"floor",
                   [&] {
                       readOnce();
                       int fd =
                           ::open(exported.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                       for (std::size_t left = e.bytes; left > 0;) {
                           const ssize_t n =
                               ::write(fd, buffer.data(), std::min(left, buffer.size()));
                           if (n <= 0)
                               std::exit(1);
                           left -= static_cast<std::size_t>(n);
                       }
                       ::close(fd);
                   },
                   {}};
    }
    auto timed = [](Operation &op) {
        auto start = std::chrono::steady_clock::now();
        op.work();
        auto end = std::chrono::steady_clock::now();
        op.millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    };
    for (int round = 0; round < Rounds; ++round) {
        timed(read);
        for (Operation &op : operations)
            timed(op);
        for (Export &e : exports) {
            timed(e.floor);
            timed(e.op);
        }
    }
    std::filesystem::remove_all(folder);

    const double floor = median(read.millis);
    std::printf("log book of %d records (%zu bytes), median of %d rounds, %u processors\n", Records,
                content.size(), Rounds, std::thread::hardware_concurrency());
    std::printf("  %-30s %9.1f ms\n", read.name, floor);
    for (std::size_t i = 0; i < operations.size(); ++i)
        std::printf("  %-30s %9.1f ms  %6.2f x read   (goal: at most %.0f)\n", operations[i].name,
                    median(operations[i].millis), median(operations[i].millis) / floor, goals[i]);
    for (const Export &e : exports)
        std::printf("  %-30s %9.1f ms  %6.2f x floor  (floor: read and write %zu bytes, %.1f ms; "
                    "goal: at most 1.5)\n",
                    e.name, median(e.op.millis), median(e.op.millis) / median(e.floor.millis),
                    e.bytes, median(e.floor.millis));
    return 0;
}
