// Fuzz target: LoadSettings over a settings file of any bytes, on the real profile functions.
// Input: one byte choosing the month, one choosing the rate section, then the file.
#include "common/Text.h"
#include "fuzz/FuzzContext.h"
#include "logbook/LogBook.h"
#include "platform/AtomicFile.h"
#include "platform/ProfileText.h"
#include "settings/SettingsTable.h"
#include "startup/LoadSettings.h"
#include "startup/StartupView.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <variant>

using namespace tollmark;

namespace {

const std::array<const char *, 5> RateSections = {"Startup", "Evening", "9600", " startup",
                                                  "Night Rates"};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::int64_t records()
{
    const Expected<std::int64_t> n = LogBook(FuzzContext::program(), CurrentLogName).count();
    if (!n)
        std::abort();
    return *n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    FuzzContext test;
    test.clock.set(DateTime::fromFields(1996, 1 + data[0] % 12, 15, 10, 0, 0));
    test.settings.RateSection = RateSections[data[1] % RateSections.size()];
    const std::string file(reinterpret_cast<const char *>(data) + 2, size - 2);
    std::ofstream(FuzzContext::settingsPath(), std::ios::binary) << file;

    LoadSettings(test.context, test.settings);

    // Every value as the reading rules give it: the key's text, at most 54 characters up to the
    // first NUL, an amount converted when it converts and 0 when it does not.
    for (const SettingDefinition &d : settingsTable()) {
        std::string section = d.sectionName(test.settings);
        std::optional<std::string> found = ProfileText::lookup(file, section, d.key);
        std::string value = found ? *found : trimmedRight(d.defaultValue);
        value = textBeforeNul(value.substr(0, 54));
        if (auto *text = std::get_if<std::string Settings::*>(&d.member)) {
            check(test.settings.*(*text) == value);
        } else if (std::string_view(d.key) == "Monthly-Basic-Rate") {
            check(test.settings.MonthlyBasicRate ==
                  monthlyBasicRateAmount(value).value_or(Currency()));
        } else {
            check(test.settings.*std::get<Currency Settings::*>(d.member) ==
                  parseAmountSetting(value).value_or(Currency()));
        }
    }

    // The fee: booked once, when the month was not marked, with the amount read.
    const std::string month = test.clock.Now().format("mmm");
    const std::string stored = textBeforeNul(
        ProfileText::lookup(file, "Startup", "Monthly-Basic-Rate").value_or("").substr(0, 54));
    const bool due = !monthlyFeeBooked(stored, month);
    const bool booked = test.settings.MonthlyBasicRate.raw() >= Currency::Scale / 100;
    check(records() == (due && booked ? 1 : 0));
    if (!test.dialogs.messages().empty())
        return 0; // the marker could not be written (reported): nothing more to hold it to

    // The marker now holds the month, so a second start in the month books nothing.
    Expected<std::string> rewritten = readWholeFile(FuzzContext::settingsPath());
    check(rewritten.ok());
    if (due)
        check(monthlyFeeBooked(
            ProfileText::lookup(*rewritten, "Startup", "Monthly-Basic-Rate").value_or(""), month));
    LoadSettings(test.context, test.settings);
    check(records() == (due && booked ? 1 : 0));
    return 0;
}
