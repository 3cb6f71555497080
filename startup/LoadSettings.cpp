// LoadSettings: the reading rules of the settings file and the monthly booking.
#include "startup/LoadSettings.h"

#include "common/Text.h"
#include "logbook/AppendLogRecord.h"
#include "logbook/LogBook.h"
#include "logbook/LogRecordCodec.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsTable.h"

#include <array>
#include <optional>
#include <variant>

namespace tollmark {

namespace {

constexpr int BufferSize = 55;
constexpr const char *MonthlyFeeDescription = "Monthly Basic Fee";
using Buffer = std::array<char, BufferSize>;

// Reads one key into the buffer and answers the text before the first NUL. The buffer is not
// cleared first: the NUL the read ends its value with delimits it.
std::string readInto(const Settings &settings, const ProfileReading &file,
                     const SettingDefinition &d, Buffer &buffer)
{
    file.GetPrivateProfileString(d.sectionName(settings), d.key, d.defaultValue, buffer.data(),
                                 BufferSize);
    return textBeforeNul(std::string_view(buffer.data(), buffer.size()));
}

void store(Settings &settings, const SettingDefinition &d, const std::string &value)
{
    if (auto *amount = std::get_if<Currency Settings::*>(&d.member)) {
        if (std::optional<Currency> v = parseAmountSetting(value))
            settings.**amount = *v;
    } else {
        settings.*std::get<std::string Settings::*>(d.member) = value;
    }
}

// The current log's last record, when it can be read; nothing when the log is absent or empty.
std::optional<LogRecord> lastLogRecord(const Context &context)
{
    const LogBook log(context.programs.ProgramDirectory(), CurrentLogName);
    const Expected<LogFileReader> reader = LogFileReader::open(log.path());
    if (!reader || reader->count() == 0)
        return std::nullopt;
    const Expected<LogRecordBytes> bytes = reader->recordBytes(reader->count());
    if (!bytes)
        return std::nullopt;
    return decodeLogRecord(std::string_view(bytes->data(), bytes->size())).record;
}

// Whether the fee of `now`'s month is the log's last record: booked by a start that ended before
// it could record the month. Its day stamp "ddd-mm/dd/yy" tells the month and the year.
bool feeIsLastRecord(const Context &context, Currency fee, const DateTime &now)
{
    const std::optional<LogRecord> last = lastLogRecord(context);
    if (!last || trimmedRight(last->Description) != MonthlyFeeDescription || last->Amount != fee ||
        !isDayStamp(last->Day))
        return false;
    return last->Day.substr(4, 2) == now.format("mm") &&
           last->Day.substr(10, 2) == now.format("yy");
}

void bookMonthlyFee(const Context &context, Settings &settings, const ProfileReading &file,
                    Buffer &buffer)
{
    buffer.fill('\0');
    const SettingDefinition &monthly = setting("Monthly-Basic-Rate");
    const std::string stored = readInto(settings, file, monthly, buffer);
    if (std::optional<Currency> amount = monthlyBasicRateAmount(stored))
        settings.MonthlyBasicRate = *amount;
    const DateTime now = context.clock.Now();
    const std::string month = now.format("mmm");
    if (monthlyFeeBooked(stored, month))
        return;
    // The fee goes into the log first and its month into the settings file after, so a start cut
    // short between the two leaves the fee booked and the month open: the next start finds the
    // fee as the log's last record and only records the month. The other order would lose the
    // fee of that month for good.
    if (!feeIsLastRecord(context, settings.MonthlyBasicRate, now)) {
        // A log that could not be written has been reported; the month stays open, so the next
        // start books the fee. A fee below 0.01 books nothing and is done with.
        if (AppendLogRecord(context, MonthlyFeeDescription, settings.MonthlyBasicRate).outcome ==
            BookingOutcome::NotWritten)
            return;
    }
    // A settings file that was not read cannot be rewritten either, as the user has been told:
    // the month stays open, and the next start that reads the file finds the fee as the log's
    // last record.
    if (!file.refusal().ok())
        return;
    const Status written = WriteSetting(context, settings, monthly,
                                        formatMonthlyBasicRate(settings.MonthlyBasicRate, month));
    if (!written.ok())
        ReportSettingsWriteFailure(context,
                                   "The month of the monthly fee could not be recorded, so the "
                                   "fee may be booked again at the next start.",
                                   written);
}

} // namespace

void LoadSettings(const Context &context, Settings &settings)
{
    LoadSettings(context, settings, context.profile.ReadPrivateProfile(SettingsFileName));
}

void LoadSettings(const Context &context, Settings &settings, const ProfileReading &file)
{
    Buffer buffer;
    buffer.fill('\0');
    if (!file.refusal().ok())
        context.dialogs.MsgBox("The settings file was not read.\n" + file.refusal().message() +
                                   "\nTollmark goes on with the settings it has without one, "
                                   "and cannot save settings into it.",
                               MB_OK | MB_ICONEXCLAMATION, ApplicationTitle);
    for (const SettingDefinition &d : settingsTable()) {
        if (std::string_view(d.key) == "Monthly-Basic-Rate")
            continue;
        store(settings, d, readInto(settings, file, d, buffer));
    }
    bookMonthlyFee(context, settings, file, buffer);
}

std::optional<std::string> MissingRateSectionMessage(const Context &context,
                                                     const Settings &settings,
                                                     const ProfileReading &file)
{
    const std::string &section = settings.RateSection;
    if (equalsIgnoringCase(trimmed(section), StartupSection))
        return std::nullopt;
    const std::optional<bool> present = file.HasSection(section);
    if (!present || *present)
        return std::nullopt;
    std::string folder = context.programs.WindowsDirectory();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return "The rate section [" + section +
           "] named on the command line is not in the settings "
           "file " +
           folder + SettingsFileName +
           ".\nEvery rate is 0 for this run, so connect time will not be charged. Check the "
           "command line, or enter the rates in the settings window (\"Setup INI\" in the log "
           "window), which stores them in that section.";
}

} // namespace tollmark
