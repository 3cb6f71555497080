// CrashRunner: the child process, the kill, and the comparison of the files with the model.
#include "tools/crashtest/CrashRunner.h"

#include "logbook/LogRecordCodec.h"
#include "platform/AtomicFile.h"
#include "startup/ScratchLeftovers.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace tollmark {

namespace {

// What the child tells the parent through its pipe, one byte each; a message box shown is 'm',
// its text and a NUL.
constexpr char Ready = 'r';
// Begin and Done enclose each operation, so one more Begin than Done means that the child was
// stopped inside an operation.
constexpr char Begin = 'b';
constexpr char Done = 'd';
constexpr char Message = 'm';
constexpr char Length = 't'; // the time the operations took, in nanoseconds, and a NUL

// Writes straight to the descriptor, with no buffer in the process, so whatever was sent before a
// SIGKILL can still be read from the pipe. A write may take only some of the bytes, so the rest
// goes round again. EINTR is retried; after any other error the remainder is dropped.
void send(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Keys are paths relative to the root with forward slashes, such as "program/tally.lg4", which is
// the form the folder tests in afterRestart rely on. Folders get no entry of their own.
Snapshot readSnapshot(const std::filesystem::path &root)
{
    Snapshot files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        std::string relative = std::filesystem::relative(it->path(), root, ec).generic_string();
        files[relative] = readWholeFile(it->path()).valueOr(std::string());
    }
    return files;
}

std::string lowerCase(std::string text)
{
    // tolower is undefined for negative values, so each char is taken as unsigned first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The data of a snapshot, and the temporaries it holds. Named scratch files are data, except
// while an operation is under way, which may be in the middle of writing them.
struct Sorted
{
    // Keys here are in lower case, while the temporaries keep the spelling they have on disk.
    Snapshot data;
    std::vector<std::string> temporaries;
};

// Files read from disk and states from the model both pass through here before they are compared,
// and the two sides need the same `underway` value or named scratch files would show up as
// differences. An empty file is dropped where the scenario counts it as absent, so "empty" and
// "missing" then compare equal.
Sorted sortOut(const CrashScenario &scenario, const Snapshot &files, bool underway = false)
{
    Sorted sorted;
    for (const auto &[name, content] : files) {
        switch (scenario.scratchKind(name)) {
        case ScratchKind::Temporary:
            sorted.temporaries.push_back(name);
            break;
        case ScratchKind::Named:
            if (underway)
                break;
            [[fallthrough]];
        case ScratchKind::None:
            // File names are matched without regard to case: "tally.lg4" is "Tally.lg4".
            if (!(content.empty() && scenario.emptyMeansAbsent(name)))
                sorted.data[lowerCase(name)] = content;
            break;
        }
    }
    return sorted;
}

// The files as the next start of tollmark leaves them: it removes the scratch files operations
// cut short left in the program's directory (the removal's "temp.inf" among them) and in the
// Windows directory.
Snapshot afterRestart(const CrashScenario &scenario, Snapshot files)
{
    // This is the model's counterpart of RemoveScratchLeftovers, which the later run calls on the
    // real folders, so a change to one needs the same change in the other. The parent folder is
    // compared whole: a temporary in "program/sub" stays.
    std::erase_if(files, [&](const auto &file) {
        const std::filesystem::path path(file.first);
        const std::string folder = path.parent_path().generic_string();
        switch (scenario.scratchKind(file.first)) {
        case ScratchKind::Temporary:
            return folder == "program" || folder == "windows";
        case ScratchKind::Named:
            return folder == "program" && lowerCase(path.filename().string()) == "temp.inf";
        case ScratchKind::None:
            break;
        }
        return false;
    });
    return files;
}

bool isLogBook(const std::string &name)
{
    return name.size() > 4 && lowerCase(name).ends_with(".lg4");
}

std::string sizeText(const std::string &name, const std::string &content)
{
    if (!isLogBook(name))
        return std::to_string(content.size()) + " bytes";
    // With a length of 3 * LogRecordSize + 5 the text is "3 records and a fragment of 5 bytes".
    std::string text = std::to_string(content.size() / LogRecordSize) + " records";
    if (content.size() % LogRecordSize != 0)
        text += " and a fragment of " + std::to_string(content.size() % LogRecordSize) + " bytes";
    return text;
}

// The first difference between two contents, in records for a log book.
std::string firstDifference(const std::string &name, const std::string &actual,
                            const std::string &expected)
{
    std::size_t n = std::min(actual.size(), expected.size());
    std::size_t at = 0;
    while (at < n && actual[at] == expected[at])
        ++at;
    // One content is the start of the other. The caller passes only contents that differ, so their
    // lengths cannot be equal here: "abc" against an expected "abcde" stops at 3 and is a
    // cut-short copy.
    if (at == n)
        return actual.size() < expected.size() ? "it is a cut-short copy"
                                               : "it has more at the end";
    // Records count from 1 and bytes within a record from 0, so a difference at offset
    // LogRecordSize + 2 reads "record 2 differs at byte 2".
    if (isLogBook(name))
        return "record " + std::to_string(at / LogRecordSize + 1) + " differs at byte " +
               std::to_string(at % LogRecordSize);
    return "they differ from byte " + std::to_string(at);
}

// How `actual` differs from `expected`, file by file; empty when they are equal.
std::string difference(const Snapshot &actual, const Snapshot &expected)
{
    std::string out;
    auto add = [&out](const std::string &line) {
        if (!out.empty())
            out += "; ";
        out += line;
    };
    for (const auto &[name, content] : expected) {
        auto it = actual.find(name);
        if (it == actual.end())
            add(name + " is missing (expected " + sizeText(name, content) + ")");
        else if (it->second != content)
            add(name + " holds " + sizeText(name, it->second) + ", expected " +
                sizeText(name, content) + ": " + firstDifference(name, it->second, content));
    }
    // Names on both sides were compared above, so this pass looks only for files that the expected
    // state lacks.
    for (const auto &[name, content] : actual)
        if (!expected.contains(name))
            add(name + " should not be there (" + sizeText(name, content) + ")");
    return out;
}

// For a kill inside an operation: file by file, whether it is as before the operation, as after
// it, or neither.
std::string halfway(const Snapshot &actual, const Snapshot &before, const Snapshot &after)
{
    // The map serves as a sorted set of the names from all three snapshots, so a file that exists
    // in just one of them is still looked at.
    std::map<std::string, int> names;
    for (const Snapshot *s : {&actual, &before, &after})
        for (const auto &file : *s)
            names[file.first] = 0;
    // A null pointer stands for a missing file, which keeps it apart from a file that is there but
    // empty.
    auto contentOf = [](const Snapshot &s, const std::string &name) -> const std::string * {
        auto it = s.find(name);
        return it == s.end() ? nullptr : &it->second;
    };
    auto same = [](const std::string *a, const std::string *b) {
        return (!a && !b) || (a && b && *a == *b);
    };
    std::string out;
    for (const auto &[name, unused] : names) {
        const std::string *now = contentOf(actual, name);
        const std::string *was = contentOf(before, name);
        const std::string *will = contentOf(after, name);
        std::string line;
        // Files the operation does not change match both states and say nothing about how far it
        // got. This test must come first, or they would be reported as "as before it".
        if (same(now, was) && same(now, will))
            continue;
        if (same(now, was))
            line = name + " is as before it";
        else if (same(now, will))
            line = name + " is as after it";
        else
            line = name + " is neither as before nor as after it: " +
                   difference(now ? Snapshot{{name, *now}} : Snapshot{},
                              will ? Snapshot{{name, *will}} : Snapshot{});
        out += (out.empty() ? "" : "; ") + line;
    }
    return out;
}

std::string joined(const std::vector<std::string> &names)
{
    std::string out;
    for (const std::string &n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

} // namespace

const char *landingName(Landing landing)
{
    switch (landing) {
    case Landing::InOperation:
        return "in an operation";
    case Landing::Between:
        return "between operations";
    case Landing::Finished:
        return "after the end";
    }
    return "";
}

CrashRunner::CrashRunner(std::filesystem::path workFolder) : m_work(std::move(workFolder)) {}

// The name depends only on scenario and seed, so a repeated run uses the same folder again, and
// two runs with the same pair must not overlap.
std::filesystem::path CrashRunner::runFolder(const CrashScenario &scenario,
                                             std::uint64_t seed) const
{
    return m_work / (scenario.name() + "-" + std::to_string(seed));
}

// Works in three stages. A forked child performs the operations on real files and, if `delay` is
// given, is killed that long after it reports ready. The files it left are then matched against
// states computed beforehand. Last, one more operation runs in this process, to show that work can
// go on from those files. Faults in the first two stages return before the third, and a run with
// any fault keeps its folder on disk.
RunResult CrashRunner::run(CrashScenario &scenario, std::uint64_t seed,
                           std::optional<std::chrono::nanoseconds> delay)
{
    RunResult result;
    CrashFolders folders;
    folders.root = runFolder(scenario, seed);
    folders.program = folders.root / "program";
    folders.windows = folders.root / "windows";
    std::error_code ec;
    std::filesystem::remove_all(folders.root, ec);
    std::filesystem::create_directories(folders.program, ec);
    std::filesystem::create_directories(folders.windows, ec);
    if (ec) {
        result.faults.push_back(folders.root.string() + ": " + ec.message());
        return result;
    }

    // The seed alone sets the sequence of random numbers handed to prepare.
    std::mt19937_64 random(seed);
    // states[i] is the model after i operations, so three operations give states[0] to states[3].
    // It is filled before the fork, so that parent and child hold the same states.
    std::vector<Snapshot> states{scenario.prepare(folders, random)};
    const std::size_t count = scenario.operationCount();
    for (std::size_t op = 0; op < count; ++op)
        states.push_back(scenario.apply(states.back(), op));

    int fds[2];
    if (::pipe(fds) != 0) {
        result.faults.push_back(std::string("pipe: ") + std::strerror(errno));
        return result;
    }
    pid_t child = ::fork();
    if (child < 0) {
        result.faults.push_back(std::string("fork: ") + std::strerror(errno));
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    // The child must not return into the caller's code. It leaves through _exit, which also skips
    // the exit handlers and the stdio buffers it inherited from the parent.
    if (child == 0) {
        ::close(fds[0]);
        int out = fds[1];
        {
            // The inner block destroys this context before _exit, which would not run its
            // destructor.
            CrashContext crash(folders.program, folders.windows);
            crash.dialogs.onShow = [out](const ScriptedDialogs::Shown &shown) {
                if (shown.kind != ScriptedDialogs::Kind::MessageBox)
                    return;
                std::string note(1, Message);
                note += shown.text;
                note += '\0';
                send(out, note);
            };
            // Sent once the context is built, so the kill delay counts from the start of the
            // operations and not from the fork.
            send(out, std::string_view(&Ready, 1));
            auto first = std::chrono::steady_clock::now();
            for (std::size_t op = 0; op < count; ++op) {
                send(out, std::string_view(&Begin, 1));
                Status s = scenario.perform(crash, folders, states[op], op);
                // A failed status travels as a message, so the parent lets the scenario judge it
                // just like a message box. Done follows in either case.
                if (!s)
                    send(out, std::string(1, Message) + "failed: " + s.message() + '\0');
                send(out, std::string_view(&Done, 1));
            }
            // Sent after the last operation; a run killed before that leaves childTime as it was.
            auto took = std::chrono::steady_clock::now() - first;
            send(out, std::string(1, Length) +
                          std::to_string(std::chrono::nanoseconds(took).count()) + '\0');
        }
        ::_exit(0);
    }

    ::close(fds[1]);
    // The parent's copy of the write end is closed by now. Otherwise read would wait for ever
    // after the child's end instead of returning 0, and the loops on readSome would not finish.
    std::string notes;
    char buffer[4096];
    // Appends one read's worth of bytes to the notes; false means that the pipe has ended or
    // failed.
    auto readSome = [&]() {
        for (;;) {
            ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n > 0)
                notes.append(buffer, static_cast<std::size_t>(n));
            return n > 0;
        }
    };
    // Also ends when the child dies before it is ready, because the pipe closes with it.
    while (notes.find(Ready) == std::string::npos && readSome()) {
    }
    if (delay) {
        // Sleeping is far too coarse for kill moments of microseconds (a wake-up can come
        // milliseconds late), so the last stretch is waited out on the clock.
        auto moment = std::chrono::steady_clock::now() + *delay;
        // A delay of 5 ms sleeps for 3 ms and spins for the last 2; one of 800 microseconds gives
        // a negative value here and only spins.
        auto coarse = *delay - std::chrono::milliseconds(2);
        if (coarse > std::chrono::nanoseconds(0)) {
            timespec pause{static_cast<time_t>(coarse.count() / 1000000000),
                           static_cast<long>(coarse.count() % 1000000000)};
            // nanosleep writes the time still left back into `pause`, so an interrupted sleep goes
            // on where it stopped.
            while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
            }
        }
        // The child may have ended by itself during the wait. It has not been waited for yet, so
        // its pid cannot have passed to another process when the kill is sent.
        while (std::chrono::steady_clock::now() < moment) {
        }
        ::kill(child, SIGKILL);
    }
    // A run left to finish gets a minute; an operation that takes longer hangs.
    int status = 0;
    bool hung = false;
    if (delay) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    } else {
        // WNOHANG returns 0 while the child still runs, so the loop looks again about every
        // millisecond until the deadline.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                hung = true;
                ::kill(child, SIGKILL);
                // Collects the killed child, so that `status` holds its signal and no zombie stays
                // behind.
                while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            timespec pause{0, 1000000};
            ::nanosleep(&pause, nullptr);
        }
    }
    // The child is gone, so this takes what is still in the pipe and stops at its end.
    while (readSome()) {
    }
    ::close(fds[0]);

    // The child's notes: which operations began and ended, and the messages it was shown.
    std::size_t begun = 0;
    bool ready = false;
    // Texts and numbers are skipped by moving `i` to their closing NUL. Without that, a letter
    // inside a message, such as the "d" of "disk", would count as a Done.
    for (std::size_t i = 0; i < notes.size(); ++i) {
        char c = notes[i];
        if (c == Ready)
            ready = true;
        else if (c == Begin)
            ++begun;
        else if (c == Done)
            ++result.completed;
        else if (c == Length) {
            std::size_t end = notes.find('\0', i + 1);
            // The kill cut the number short, and part of its digits would give a wrong time.
            if (end == std::string::npos)
                break;
            result.childTime = std::chrono::nanoseconds(
                std::strtoll(notes.substr(i + 1, end - i - 1).c_str(), nullptr, 10));
            i = end;
        } else if (c == Message) {
            std::size_t end = notes.find('\0', i + 1);
            // A message without its NUL was cut off by the kill. Its text cannot be judged, and
            // nothing follows it.
            bool whole = end != std::string::npos;
            std::string text = notes.substr(i + 1, whole ? end - i - 1 : std::string::npos);
            if (whole && !scenario.expectedMessage(text))
                result.faults.push_back("operation " + std::to_string(begun) +
                                        " showed the message \"" + text + "\"");
            i = whole ? end : notes.size();
        }
    }
    bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!ready)
        result.faults.push_back("the child never started its operations");
    if (hung)
        result.faults.push_back("operation " + std::to_string(begun) +
                                " did not end within a minute");
    // This is tested without regard to `delay`, since a child can finish before its kill arrives.
    // One killed after its last Done but before its exit counts as Between, with all operations
    // completed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && result.completed == count)
        result.landing = Landing::Finished;
    else if (killed)
        result.landing = begun > result.completed ? Landing::InOperation : Landing::Between;
    else if (WIFSIGNALED(status))
        result.faults.push_back("operation " + std::to_string(begun) + " died of signal " +
                                std::to_string(WTERMSIG(status)));
    else
        result.faults.push_back("the child ended on its own with exit status " +
                                std::to_string(WEXITSTATUS(status)));
    bool underway = result.landing == Landing::InOperation;
    // The files must be the state before or after the operation under way, whole.
    const Snapshot killedFiles = readSnapshot(folders.root);
    Sorted after = sortOut(scenario, killedFiles, underway);
    const Snapshot before = sortOut(scenario, states[result.completed], underway).data;
    // A kill can come after Begin but before the first change to a file, or after the last change
    // but before Done, so both neighbouring states are right for an operation under way. With two
    // completed, that is states[2] or states[3].
    std::optional<std::size_t> matched;
    if (after.data == before)
        matched = result.completed;
    else if (underway &&
             after.data == sortOut(scenario, states[result.completed + 1], underway).data)
        matched = result.completed + 1;
    std::optional<Snapshot> halfwayState;
    // An operation may pass through further states that its scenario allows. The first one that
    // fits is kept, as the later run has to start its model from it.
    if (!matched && underway)
        for (const Snapshot &s : scenario.halfwayStates(states[result.completed], result.completed))
            if (after.data == sortOut(scenario, s, true).data) {
                halfwayState = s;
                result.halfway = true;
                break;
            }
    if (!matched && !halfwayState) {
        std::string fault;
        if (underway)
            fault = "killed inside operation " + std::to_string(result.completed + 1) + " of " +
                    std::to_string(count) + ": " +
                    halfway(after.data, before,
                            sortOut(scenario, states[result.completed + 1], true).data);
        else
            fault = "after " + std::to_string(result.completed) + " of " + std::to_string(count) +
                    " operations, killed " + landingName(result.landing) + ": " +
                    difference(after.data, before);
        result.faults.push_back(fault);
    }
    // Only a run that ended by itself is held to this, as a kill may well leave temporaries
    // behind.
    if (result.landing == Landing::Finished && !after.temporaries.empty())
        result.faults.push_back("temporaries left by operations that ended: " +
                                joined(after.temporaries));
    // Without a known state to start from, there would be nothing to compare the later run with.
    if (!result.faults.empty())
        return result;

    // The later run: a new start of tollmark, which removes the scratch files the kill left, then
    // the next operation, whole, from the state the kill left. A named scratch file an operation
    // was writing when it was killed is as the kill left it.
    Snapshot from = halfwayState ? *halfwayState : states[*matched];
    // Named scratch files were left out of the match above, so the model's copies prove nothing
    // about the disk. They are replaced by the ones really found there.
    if (underway) {
        std::erase_if(from, [&](const auto &file) {
            return scenario.scratchKind(file.first) == ScratchKind::Named;
        });
        for (const auto &[name, content] : killedFiles)
            if (scenario.scratchKind(name) == ScratchKind::Named)
                from[name] = content;
    }
    // Scratch files that were already in the prepared state are not counted.
    for (const auto &[name, content] : killedFiles)
        if (scenario.scratchKind(name) != ScratchKind::None && !states[0].contains(name))
            ++result.leftByKill;
    // Must come after the count and after the real scratch files were put in, since it takes out
    // what the restart removes.
    from = afterRestart(scenario, std::move(from));
    {
        // A new context on the same folders stands for the new start: nothing the child held in
        // memory carries over, only its files.
        CrashContext crash(folders.program, folders.windows);
        (void)RemoveScratchLeftovers(crash.context);
        // Index `count` is one past the operations the child was given, so a scenario's perform
        // and apply must both accept it.
        Status s = scenario.perform(crash, folders, from, count);
        if (!s)
            result.faults.push_back("the later run failed: " + s.message());
        for (const std::string &text : crash.dialogs.messages())
            if (!scenario.expectedMessage(text))
                result.faults.push_back("the later run showed the message \"" + text + "\"");
    }
    Sorted later = sortOut(scenario, readSnapshot(folders.root));
    // The expected files come from the same `from` that perform was given, so model and disk take
    // this step from one starting point.
    Snapshot wanted = sortOut(scenario, scenario.apply(from, count)).data;
    std::string diff = difference(later.data, wanted);
    if (!diff.empty())
        result.faults.push_back(
            "the later run (after a kill " + std::string(landingName(result.landing)) + ", " +
            std::to_string(result.completed) + " operations done) left: " + diff);
    // Whatever scratch file is still there now outlived its operation.
    if (!later.temporaries.empty())
        result.faults.push_back("scratch files left after the next start and operation: " +
                                joined(later.temporaries));

    // The folder goes only after a run without faults; otherwise its files stay as the later run
    // left them.
    if (result.faults.empty())
        std::filesystem::remove_all(folders.root, ec);
    return result;
}

} // namespace tollmark
