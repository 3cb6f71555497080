// Fuzz target: the settings values' formats (amounts, "TimerXY", "Monthly-Basic-Rate") on any
// text; what reads writes back to the same value.
#include "common/Text.h"
#include "settings/SettingsTable.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace tollmark;

namespace {

const std::array<const char *, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);

    if (std::optional<Currency> amount = parseAmountSetting(text)) {
        std::string written = formatAmountSetting(*amount);
        check(parseAmountSetting(written) == amount);
        // Plain decimal text: a sign only for a negative amount, no blank, no trailing zero.
        check(!written.empty() && written.find_first_not_of("-0123456789.") == std::string::npos);
        check(written.find('.') == std::string::npos || written.back() != '0');
        check(written.back() != '.');
    }

    if (std::optional<std::pair<int, int>> place = parseTimerXY(text))
        check(parseTimerXY(formatTimerXY(place->first, place->second)) == place);

    std::optional<Currency> fee = monthlyBasicRateAmount(text);
    check(fee.has_value() == (text.find('\\') != std::string_view::npos &&
                              parseAmountSetting(text.substr(0, text.find('\\'))).has_value()));
    for (const char *month : Months) {
        // The month marker is found anywhere in the value, case-sensitively.
        check(monthlyFeeBooked(text, month) == (text.find(month) != std::string_view::npos));
        if (fee) {
            std::string rewritten = formatMonthlyBasicRate(*fee, month);
            check(monthlyBasicRateAmount(rewritten) == fee);
            check(monthlyFeeBooked(rewritten, month));
        }
    }
    return 0;
}
