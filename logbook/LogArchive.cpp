// LogArchive: archive moves, the current log's deletion and the text export.
#include "logbook/LogArchive.h"

#include "common/Text.h"
#include "logbook/LogBook.h"
#include "logbook/LogGrid.h"
#include "logbook/LogRecordCodec.h"
#include "logbook/Windows1252.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "platform/MoveWithoutReplacing.h"

#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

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

// Log books, the current one and its archives, are the files named "*.lg4".
bool isLogBookName(std::string_view name)
{
    constexpr std::string_view extension = ".lg4";
    return name.size() >= extension.size() &&
           equalsIgnoringCase(name.substr(name.size() - extension.size()), extension);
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

void SaveLogs(const Context &context, ShownLog &shown)
{
    const std::string folder = programDirectory(context);
    Dialogs::FileRequest request{"Save Logfile", ".lg4", ArchiveName(context.clock.Now()),
                                 LogFilter, folder};
    const Dialogs::FileAnswer answer = context.dialogs.ShowSave(request);
    if (!answer.cancelled && !answer.path.empty()) {
        const std::filesystem::path from = LogBook(folder, CurrentLogName).path();
        const std::filesystem::path to = resolveFileName(folder, answer.path);
        const Expected<Moved> moved = moveFileWithoutReplacing(from, to);
        if (!moved)
            context.dialogs.MsgBox("The log book was not archived.\n" + moved.message() +
                                       "\nEvery record stays in " + CurrentLogName + ".",
                                   MB_OK | MB_ICONSTOP, ApplicationTitle);
        else if (!moved->originalKept.empty())
            context.dialogs.MsgBox("The log book was archived as " + to.string() + ", but " +
                                       CurrentLogName + " could not be removed.\n" +
                                       moved->originalKept +
                                       "\nEvery record is in both files, and " + CurrentLogName +
                                       " stays the current log.",
                                   MB_OK | MB_ICONEXCLAMATION, ApplicationTitle);
    }
    shown.LogFile = ShownCurrentLog;
}

bool SeeLogs(const Context &context, ShownLog &shown)
{
    const std::string folder = programDirectory(context);
    Dialogs::FileRequest request{"Open Logfile", ".lg4", "tally.lg4", LogFilter, folder};
    const Dialogs::FileAnswer answer = context.dialogs.ShowOpen(request);
    if (answer.cancelled || answer.path.empty())
        return false;
    shown.LogFile = answer.path;
    return true;
}

bool DeleteLogs(const Context &context, ShownLog &shown)
{
    const int answer = context.dialogs.MsgBox(
        std::string("Your Current 'Tally.lg4' will be deleted.") + '\n' + "Continue ? ",
        MB_OKCANCEL | MB_ICONSTOP, " Delete Logs");
    if (answer != IDOK)
        return false;
    const std::filesystem::path log = LogBook(programDirectory(context), CurrentLogName).path();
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
    shown.LogFile = ShownCurrentLog;
    return true;
}

Status WriteExportText(const LogFileReader &log, const CurrencyFormat &format,
                       const std::function<Status(std::string_view lines)> &write)
{
    // The most one line can take: 30 characters of description and the 24 the two stamps share
    // at most, each up to 3 bytes in UTF-8, two amounts, four tabs, CR and LF.
    const std::size_t lineRoom =
        (DescriptionLength + 24) * MaxUtf8PerWindows1252 + 2 * format.maxLength() + 6;
    std::vector<char> lines;
    Currency total;
    Status written = Status::success();
    // Each block's records are read where they lie and their lines written straight into one
    // buffer, which goes out whole: nothing is built per record, and the text is never held
    // whole.
    const Status read = log.forEachBlock([&](std::int64_t, std::string_view block) {
        if (!written)
            return;
        lines.resize(block.size() / LogRecordSize * lineRoom);
        char *p = lines.data();
        for (std::size_t at = 0; at < block.size(); at += LogRecordSize) {
            const LogRecordView r = viewLogRecord(block.substr(at, LogRecordSize));
            const Currency amount = Currency::fromRaw(r.amount);
            const std::optional<Currency> sum = total.plus(amount);
            if (!sum) {
                written =
                    Status::failure(log.path().string() +
                                    ": the amounts add up to more than the currency range holds");
                return;
            }
            total = *sum;
            p = writeFromWindows1252(p, r.description);
            *p++ = '\t';
            p = writeFromWindows1252(p, r.dayText);
            *p++ = '\t';
            p = writeFromWindows1252(p, r.timeText);
            *p++ = '\t';
            p = format.write(p, amount);
            *p++ = '\t';
            p = format.write(p, total);
            *p++ = '\r';
            *p++ = '\n';
        }
        written = write(std::string_view(lines.data(), static_cast<std::size_t>(p - lines.data())));
    });
    return read ? written : read;
}

void ConvertLogToText(const Context &context, const ShownLog &shown, const CurrencyFormat &format)
{
    const std::string folder = programDirectory(context);
    const std::string logFile = shown.LogFile;
    const LogBook log = shown.book(context);
    const Expected<std::int64_t> records = log.count();
    if (!records) {
        // Not a failure of the export itself: the log cannot be read at all, so say why.
        context.dialogs.MsgBox("The log book cannot be read.\n" + records.message(),
                               MB_OK | MB_ICONSTOP, ApplicationTitle);
        return;
    }
    if (*records == 0) {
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
    // The text goes where no file dialog asks before replacing: over the log book itself, or an
    // archive, it would leave no record behind.
    if (isLogBookName(name)) {
        context.dialogs.MsgBox("The text was not saved: " + name +
                                   " is a log book, and its records stay.",
                               MB_OK | MB_ICONSTOP, ApplicationTitle);
        return;
    }

    // The log as it stands now, read once.
    // A text that could not be written whole is not there at all (an older file of that name
    // stays as it was), and the user is told why.
    const auto notSaved = [&](const Status &why) {
        context.dialogs.MsgBox("The text was not saved as " + name + ".\n" + why.message(),
                               MB_OK | MB_ICONSTOP, ApplicationTitle);
    };
    const Expected<LogFileReader> reader = log.openReading();
    if (!reader) {
        notSaved(reader.status());
        return;
    }
    const auto text = [&](const std::function<Status(std::string_view)> &write) {
        return WriteExportText(*reader, format, write);
    };
    if (Status written = replaceFileAtomically(resolveFileName(folder, name), text); !written) {
        notSaved(written);
        return;
    }
    context.dialogs.MsgBox("File saved as " + name, MB_OK | MB_ICONINFORMATION, " LG4 to TXT");
}

} // namespace tollmark
