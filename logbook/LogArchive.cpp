// LogArchive: archive moves, the current log's deletion and the text export.
#include "logbook/LogArchive.h"

#include "logbook/LogBook.h"
#include "logbook/LogGrid.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/MoveWithoutReplacing.h"

#include <filesystem>
#include <system_error>

namespace tollmark {

namespace {

constexpr const char *LogFilter = "Logfiles(*.lg4)|*.lg4";
constexpr const char *TextFilter = "text(*.txt)|*.txt";

std::string programDirectory(const Context &context)
{
    std::string folder = context.programs.ProgramDirectory();
    // Every log book operation works in the program's directory; the paths below are whole anyway.
    (void)context.programs.SetCurrentDirectory(folder);
    return folder;
}

bool hasFolder(std::string_view name)
{
    return name.find_first_of("/\\") != std::string_view::npos;
}

} // namespace

std::string ArchiveName(const DateTime &today)
{
    return today.format("ddmmmyy") + ".lg4";
}

std::string ExportName(std::string_view logFile)
{
    const std::string_view last = lastComponent(logFile);
    const std::size_t lastStart = logFile.size() - last.size();
    const std::size_t dot = last.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string_view::npos || dot == 0)
        return std::string(logFile) + ".txt";
    return std::string(logFile.substr(0, lastStart + dot + 1)) + "txt";
}

void SaveLogs(const Context &context)
{
    const std::string folder = programDirectory(context);
    Dialogs::FileRequest request{"Save Logfile", ".lg4", ArchiveName(context.clock.Now()),
                                 LogFilter, folder};
    const Dialogs::FileAnswer answer = context.dialogs.ShowSave(request);
    if (!answer.cancelled && !answer.path.empty()) {
        const std::filesystem::path from = resolveFileName(folder, CurrentLogName);
        const std::filesystem::path to = resolveFileName(folder, answer.path);
        const Status s = moveFileWithoutReplacing(from, to);
        if (!s)
            context.dialogs.MsgBox("The log book was not archived.\n" + s.message() +
                                       "\nEvery record stays in " + CurrentLogName + ".",
                                   MB_OK | MB_ICONSTOP, ApplicationTitle);
    }
    context.shared.LogFile = ShownCurrentLog;
}

bool SeeLogs(const Context &context)
{
    const std::string folder = programDirectory(context);
    Dialogs::FileRequest request{"Open Logfile", ".lg4", "tally.lg4", LogFilter, folder};
    const Dialogs::FileAnswer answer = context.dialogs.ShowOpen(request);
    if (answer.cancelled || answer.path.empty())
        return false;
    context.shared.LogFile = answer.path;
    return true;
}

bool DeleteLogs(const Context &context)
{
    const int answer = context.dialogs.MsgBox(
        std::string("Your Current 'Tally.lg4' will be deleted.") + '\n' + "Continue ? ",
        MB_OKCANCEL | MB_ICONSTOP, " Delete Logs");
    if (answer != IDOK)
        return false;
    const std::filesystem::path log = resolveFileName(programDirectory(context), "tally.lg4");
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(log, ec);
    // A missing log is no error. Only a file is the log book; a folder of that name stays.
    if (status.type() == std::filesystem::file_type::not_found)
        ec.clear();
    else if (std::filesystem::is_directory(status))
        ec = std::make_error_code(std::errc::is_a_directory);
    else if (!ec)
        std::filesystem::remove(log, ec);
    if (ec)
        context.dialogs.MsgBox("The log book was not deleted.\n" + log.string() + ": " +
                                   ec.message() + "\nEvery record stays where it was.",
                               MB_OK | MB_ICONSTOP, ApplicationTitle);
    context.pump.DoEvents();
    context.shared.LogFile = ShownCurrentLog;
    return true;
}

Expected<std::string> ExportText(const std::vector<LogRecord> &records,
                                 const CurrencyFormat &format)
{
    std::string text;
    text.reserve(records.size() * 72);
    Currency total;
    for (const LogRecord &r : records) {
        const std::optional<Currency> sum = total.plus(r.Amount);
        if (!sum)
            return Expected<std::string>::failure(
                "the amounts add up to more than the currency range holds");
        total = *sum;
        text += r.Description;
        text += '\t';
        text += r.Day;
        text += '\t';
        text += r.Time;
        text += '\t';
        text += format.format(r.Amount);
        text += '\t';
        text += format.format(total);
        text += "\r\n";
    }
    return text;
}

void ConvertLogToText(const Context &context, const CurrencyFormat &format)
{
    const std::string folder = programDirectory(context);
    const std::string logFile = context.shared.LogFile;
    std::vector<DecodedLogRecord> decoded;
    const Status read = ShownLog(context).readAll(decoded);
    if (!read) {
        // Not a failure of the export itself: the log cannot be read at all, so say why.
        context.dialogs.MsgBox("The log book cannot be read.\n" + read.message(),
                               MB_OK | MB_ICONSTOP, ApplicationTitle);
        return;
    }
    if (decoded.empty()) {
        context.dialogs.MsgBox(" No Records.", MB_OK | MB_ICONINFORMATION, " Convert Log to Text!");
        return;
    }

    const std::string proposed = ExportName(logFile);
    Dialogs::FileRequest request{"Convert To", ".txt", proposed, TextFilter,
                                 hasFolder(proposed) ? std::string() : folder};
    const Dialogs::FileAnswer answer = context.dialogs.ShowSave(request);
    if (answer.cancelled)
        return;
    // The text always lands in the program's directory, under the chosen name alone.
    const std::string name(lastComponent(answer.path));
    if (name.empty() || name == "." || name == "..")
        return;

    std::vector<LogRecord> records;
    records.reserve(decoded.size());
    for (DecodedLogRecord &d : decoded)
        records.push_back(std::move(d.record));
    const Expected<std::string> text = ExportText(records, format);
    if (!text)
        return;
    if (!replaceFileAtomically(resolveFileName(folder, name), *text))
        return;
    context.dialogs.MsgBox("File saved as " + name, MB_OK | MB_ICONINFORMATION, " LG4 to TXT");
}

} // namespace tollmark
