// SpendingTally: dates of stamps, kinds of charge, and the totals of one pass over log books.
#include "logbook/SpendingTally.h"

#include "common/Text.h"
#include "logbook/LogRecordCodec.h"
#include "logbook/Windows1252.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tollmark {

namespace {

bool isLeap(int year)
{
    // 2000 is a leap year by the rule of 400, while 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Does not check its input: both characters must be digits, which dateOfDayStamp leaves to
// isDayStamp.
int twoDigits(std::string_view text, std::size_t at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

} // namespace

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table.
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

std::optional<CivilDate> dateOfDayStamp(std::string_view day)
{
    if (!isDayStamp(day))
        return std::nullopt;
    // Two-digit years from 80 on belong to the 1900s, lower ones to the 2000s: 80 is 1980, 79 is
    // 2079. The month is read at position 4 and the day at position 7.
    int yy = twoDigits(day, 10);
    CivilDate d{yy >= 80 ? 1900 + yy : 2000 + yy, twoDigits(day, 4), twoDigits(day, 7)};
    // Rejects days the month does not have: 29 February passes for 96 but not for 97.
    if (d.day > daysInMonth(d.year, d.month))
        return std::nullopt;
    return d;
}

std::string monthName(int year, int month)
{
    static const char *names[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
    return std::string(names[month - 1]) + " " + std::to_string(year);
}

std::string_view chargeKindName(ChargeKind kind)
{
    switch (kind) {
    case ChargeKind::Connection:
        return "connection";
    case ChargeKind::ExtendedAreaOrForum:
        return "\"+\" area or forum";
    case ChargeKind::PremiumArea:
        return "\"$\" area";
    case ChargeKind::CBSimulator:
        return "CB Simulator";
    case ChargeKind::NewsService:
        return "Executive News Service";
    case ChargeKind::Terminal:
        return "terminal";
    case ChargeKind::MonthlyFee:
        return "monthly fee";
    case ChargeKind::Other:
        break;
    }
    return "other";
}

// The order of the tests matters. Whole names are compared first, because "Terminal Mode (+)" and
// "Terminal Mode ($)" would otherwise be taken for areas by their signs. A description with both
// signs counts by its "+". The comparisons are exact, so padding must have been trimmed.
ChargeKind kindOfCharge(std::string_view description)
{
    for (std::string_view connection : {"Prime-Time Basic Charges", "Non-Prime Basic Charges",
                                        "Prime-Time Network Charges", "Non-Prime Network Charges"})
        if (description == connection)
            return ChargeKind::Connection;
    if (description == "Monthly Basic Fee")
        return ChargeKind::MonthlyFee;
    for (std::string_view terminal :
         {"Terminal Mode (+)", "Terminal Mode ($)", "Terminal Mode (%)"})
        if (description == terminal)
            return ChargeKind::Terminal;
    if (description == "Executive News Service")
        return ChargeKind::NewsService;
    if (description.find('+') != std::string_view::npos)
        return ChargeKind::ExtendedAreaOrForum;
    if (description.find('$') != std::string_view::npos)
        return ChargeKind::PremiumArea;
    if (description.find("CB Simulator") != std::string_view::npos)
        return ChargeKind::CBSimulator;
    return ChargeKind::Other;
}

bool isOneOffCharge(ChargeKind kind)
{
    // These kinds enter the month's estimate once, as booked; the others are projected over the
    // whole month.
    return kind == ChargeKind::MonthlyFee || kind == ChargeKind::Other;
}

std::string descriptionOfBytes(std::string_view bytes)
{
    return fromWindows1252(trimmedRight(bytes));
}

// Computes amount * numerator / denominator, rounding halves to the even neighbour: 5 / 2 gives 2
// and 7 / 2 gives 4. The denominator must be above 0. The product of two 64-bit numbers fits in
// 128 bits, so just the quotient needs a range check.
std::optional<Currency> scaled(Currency amount, std::int64_t numerator, std::int64_t denominator)
{
    __int128 product = static_cast<__int128>(amount.raw()) * numerator;
    __int128 q = product / denominator, r = product % denominator;
    __int128 twice = (r < 0 ? -r : r) * 2;
    // The sign comes from the product because the quotient may be 0: -3 / 4 gives 0 with remainder
    // -3 and has to become -1.
    if (twice > denominator || (twice == denominator && q % 2 != 0))
        q += product < 0 ? -1 : 1;
    if (q > std::numeric_limits<std::int64_t>::max() ||
        q < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Currency::fromRaw(static_cast<std::int64_t>(q));
}

// Finds the group of a raw description, creating it when new. A small table of recently used
// groups is tried before the map, as descriptions repeat a lot in a log. `bytes` must hold at
// least DescriptionLength bytes.
SpendingGroup &DescriptionGroups::of(std::string_view bytes)
{
    static_assert(DescriptionLength == 30 && sizeof(Recent::bytes) == DescriptionLength);
    std::uint64_t words[4];
    // The words start at bytes 0, 8, 16 and 22; the last overlaps the third by two bytes so that
    // the read ends exactly at byte 30.
    for (std::size_t i = 0; i < 4; ++i)
        std::memcpy(&words[i], bytes.data() + std::min<std::size_t>(8 * i, 22), 8);
    const std::uint64_t mixed =
        (words[0] ^ (words[1] * 0x9E3779B97F4A7C15ull) ^ (words[2] * 0xC2B2AE3D27D4EB4Full) ^
         (words[3] * 0x165667B19E3779F9ull)) *
        0xFF51AFD7ED558CCDull;
    // The top bits of the product pick the slot. Two descriptions may share one, so the bytes are
    // compared before the group is used; a clash costs a lookup in the map and replaces the slot.
    Recent &recent = m_recent[mixed >> (64 - RecentBits)];
    if (recent.group && std::memcmp(recent.bytes, bytes.data(), DescriptionLength) == 0)
        return *recent.group;
    auto found = m_all.find(bytes);
    if (found == m_all.end())
        found = m_all.emplace(std::string(bytes), SpendingGroup()).first;
    std::memcpy(recent.bytes, bytes.data(), DescriptionLength);
    recent.group = &found->second; // elements of an unordered_map stay where they are
    return found->second;
}

SpendingTally::SpendingTally(SpendingGrouping grouping, int currentYear, int currentMonth)
    : m_grouping(grouping), m_currentYear(currentYear), m_currentMonth(currentMonth)
{
}

void SpendingTally::add(std::string_view descriptionBytes, std::int64_t amount,
                        const std::optional<CivilDate> &date)
{
    // Amounts without a date go into their own sum and into none of the others.
    if (!date) {
        m_leftOut.add(amount);
        return;
    }
    const int month = date->year * 12 + date->month - 1;
    if (m_grouping != SpendingGrouping::Month) {
        // Grouped by raw bytes here; rows() works out the kind once per distinct description
        // instead of once per record.
        m_descriptions.of(descriptionBytes).add(amount);
    } else {
        // Records of the same month in a row reuse the last group without a lookup. The null test
        // covers the first record.
        if (month != m_lastMonth || !m_lastGroup) {
            m_lastMonth = month;
            m_lastGroup = &m_months[month];
        }
        m_lastGroup->add(amount);
    }
    m_all.add(amount);
    // Kept under either grouping, since estimate() needs this month's charges by description.
    if (month == m_currentYear * 12 + m_currentMonth - 1) {
        m_thisMonth.add(amount);
        m_thisMonthsDescriptions.of(descriptionBytes).add(amount);
    }
}

std::vector<SpendingRow> SpendingTally::rows() const
{
    std::vector<SpendingRow> rows;
    if (m_grouping == SpendingGrouping::Month) {
        for (const auto &[month, group] : m_months) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d-%02d", month / 12, month % 12 + 1);
            rows.push_back({name, group, month});
        }
    } else if (m_grouping == SpendingGrouping::Kind) {
        std::map<ChargeKind, SpendingGroup> kinds; // in the order of the kinds
        // Several descriptions can fall into one kind, so their groups are merged.
        for (const auto &[bytes, group] : m_descriptions.all())
            kinds[kindOfCharge(descriptionOfBytes(bytes))].add(group);
        for (const auto &[kind, group] : kinds)
            rows.push_back({std::string(chargeKindName(kind)), group});
    }
    return rows;
}

bool SpendingTally::overflowed() const
{
    if (m_all.overflow || m_thisMonth.overflow || m_leftOut.overflow)
        return true;
    // Merging can overflow where the single groups did not, so the finished rows are checked as
    // well as the descriptions behind them.
    for (const SpendingRow &row : rows())
        if (row.group.overflow)
            return true;
    for (const auto &[bytes, group] : m_descriptions.all())
        if (group.overflow)
            return true;
    // The same split as in estimate(), whose two sums can overflow on their own.
    SpendingGroup oneOff, metered;
    for (const auto &[bytes, group] : m_thisMonthsDescriptions.all())
        (isOneOffCharge(kindOfCharge(descriptionOfBytes(bytes))) ? oneOff : metered).add(group);
    return oneOff.overflow || metered.overflow;
}

// Projects the metered charges to the month's end and adds the one-off ones unscaled. On 10
// February 1996, 20.00 metered and a fee of 9.95 give 20.00 * 29 / 10 + 9.95 = 67.95. `day` must
// be at least 1, as it is the divisor.
std::optional<Currency> SpendingTally::estimate(int day) const
{
    SpendingGroup oneOff, metered;
    for (const auto &[bytes, group] : m_thisMonthsDescriptions.all())
        (isOneOffCharge(kindOfCharge(descriptionOfBytes(bytes))) ? oneOff : metered).add(group);
    if (oneOff.overflow || metered.overflow)
        return std::nullopt;
    const int days = daysInMonth(m_currentYear, m_currentMonth);
    std::optional<Currency> pace = scaled(Currency::fromRaw(metered.amount), days, day);
    if (!pace)
        return std::nullopt;
    return pace->plus(Currency::fromRaw(oneOff.amount));
}

} // namespace tollmark
