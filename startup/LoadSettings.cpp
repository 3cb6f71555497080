// LoadSettings: the reading rules of the settings file and the monthly booking.
#include "startup/LoadSettings.h"

#include "common/Text.h"
#include "logbook/AppendLogRecord.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsTable.h"
#include "startup/ShowWelcome.h"

#include <array>
#include <variant>

namespace tollmark {

namespace {

constexpr int BufferSize = 55;
using Buffer = std::array<char, BufferSize>;

// Reads one key into the buffer and answers the text before the first NUL. The buffer is not
// cleared first: the NUL the read ends its value with delimits it.
std::string readInto(const Context &context, const SettingDefinition &d, Buffer &buffer)
{
    context.profile.GetPrivateProfileString(d.sectionName(context.shared), d.key, d.defaultValue,
                                            buffer.data(), BufferSize, SettingsFileName);
    return textBeforeNul(std::string_view(buffer.data(), buffer.size()));
}

void store(Shared &shared, const SettingDefinition &d, const std::string &value)
{
    if (auto *amount = std::get_if<Currency Shared::*>(&d.member)) {
        if (std::optional<Currency> v = parseAmountSetting(value))
            shared.**amount = *v;
    } else {
        shared.*std::get<std::string Shared::*>(d.member) = value;
    }
}

void bookMonthlyFee(const Context &context, Buffer &buffer)
{
    Shared &shared = context.shared;
    buffer.fill('\0');
    const SettingDefinition &monthly = setting("Monthly-Basic-Rate");
    const std::string stored = readInto(context, monthly, buffer);
    if (std::optional<Currency> amount = monthlyBasicRateAmount(stored))
        shared.MonthlyBasicRate = *amount;
    const std::string month = context.clock.Now().format("mmm");
    if (monthlyFeeBooked(stored, month))
        return;
    const Status written =
        WriteSetting(context, monthly, formatMonthlyBasicRate(shared.MonthlyBasicRate, month));
    if (!written.ok())
        ReportSettingsWriteFailure(context,
                                   "The month of the monthly fee could not be recorded, so the "
                                   "fee will be booked again at the next start.",
                                   written);
    shared.LogRec.Description = "Monthly Basic Fee";
    shared.BookAmount = shared.MonthlyBasicRate;
    AppendLogRecord(context);
}

} // namespace

void LoadSettings(const Context &context, StartupView &view)
{
    Buffer buffer;
    buffer.fill('\0');
    context.pump.DoEvents();
    ShowWelcome(context, view);
    for (const SettingDefinition &d : settingsTable()) {
        if (std::string_view(d.key) == "Monthly-Basic-Rate")
            continue;
        store(context.shared, d, readInto(context, d, buffer));
    }
    bookMonthlyFee(context, buffer);
}

std::optional<std::string> MissingRateSectionMessage(const Context &context)
{
    const std::string &section = context.shared.RateSection;
    if (equalsIgnoringCase(trimmed(section), StartupSection))
        return std::nullopt;
    const std::optional<bool> present = context.profile.HasSection(section, SettingsFileName);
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
