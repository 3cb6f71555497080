// Fuzz target: the names of the text export. Any name the "Convert To" dialog may answer lands as
// one file in the program's directory under its last part, or is refused without a file (and the
// log book stays as it was); any log name proposes a text file beside it.
#include "fuzz/FuzzContext.h"
#include "logbook/LogArchive.h"
#include "logbook/LogRecordCodec.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

using namespace tollmark;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::set<std::string> filesBelow(const std::filesystem::path &root)
{
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        names.insert(std::filesystem::relative(it->path(), root, ec).generic_string());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string name(reinterpret_cast<const char *>(data), size);

    // The proposal keeps the log's folder and ends in "txt".
    const std::string proposed = ExportName(name);
    check(proposed.ends_with("txt"));
    const std::string_view last = lastComponent(name);
    check(proposed.substr(0, name.size() - last.size()) ==
          name.substr(0, name.size() - last.size()));

    FuzzContext test;
    LogRecordBytes record =
        encodeLogRecord(LogRecord{fixedDescription("Prime-Time Basic Charges"),
                                  Currency::fromRaw(25000), "Mon-01/15/96", "10:05"});
    std::ofstream(FuzzContext::program() / "Tally.lg4", std::ios::binary)
        .write(record.data(), record.size());
    test.shown.LogFile = "TALLY.LG4";
    const std::set<std::string> before = filesBelow(FuzzContext::root().path());
    test.dialogs.fileAnswers.push_back({false, name});
    ConvertLogToText(test.context, test.shown);

    std::set<std::string> after = filesBelow(FuzzContext::root().path());
    std::vector<std::string> added;
    for (const std::string &f : after)
        if (!before.contains(f))
            added.push_back(f);
    const std::vector<std::string> messages = test.dialogs.messages();
    // Refused without a word (a name that is no file's), or with a reason (the name of a log
    // book, a file that could not be written): no file either way, and the log as it was.
    if (messages.empty() || messages[0].starts_with("The text was not saved")) {
        check(messages.size() <= 1);
        check(added.empty());
        Expected<std::string> log = readWholeFile(FuzzContext::program() / "Tally.lg4");
        check(log.ok() && *log == std::string(record.data(), record.size()));
        return 0;
    }
    // One file, in the program's directory, under the name the message gives.
    check(messages.size() == 1 && messages[0] == "File saved as " + std::string(last));
    const std::filesystem::path written = resolveFileName(FuzzContext::program(), last);
    check(written.parent_path() == FuzzContext::program());
    Expected<std::string> text = readWholeFile(written);
    check(text.ok() && text->starts_with("Prime-Time Basic Charges      \tMon-01/15/96\t10:05\t"));
    check(added.size() <= 1);
    for (const std::string &f : added)
        check(f.starts_with("program/") && f.find('/', 8) == std::string::npos);
    return 0;
}
