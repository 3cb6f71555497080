// SpendingTally: what log book records add up to per month, per description and per kind of
// charge, and the current month against the spending limit with an estimate of its end.
#pragma once

#include "common/Currency.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tollmark {

// A calendar date as the log book's day stamps give it.
struct CivilDate
{
    int year = 0, month = 0, day = 0;
    int key() const { return year * 10000 + month * 100 + day; }
};

int daysInMonth(int year, int month);

// The date of a "ddd-mm/dd/yy" stamp: the two-digit year is 19yy for 80 to 99 and 20yy otherwise.
// Nothing for a stamp of another form or a day the month does not have.
std::optional<CivilDate> dateOfDayStamp(std::string_view day);

// "January 1996".
std::string monthName(int year, int month);

// The kinds of charge a description can show, in the order reports list them.
enum class ChargeKind
{
    Connection,
    ExtendedAreaOrForum,
    PremiumArea,
    CBSimulator,
    NewsService,
    Terminal,
    MonthlyFee,
    Other,
};

// "connection", "\"+\" area or forum", ... "other".
std::string_view chargeKindName(ChargeKind kind);

// The kind of charge a description (in UTF-8, without its trailing blanks) shows, by nothing but
// the description as booked. The meter books a "+" area under the part of the client's title that
// holds its "+" and a forum window marked "+" under that window's title up to its "+": "Stock
// Quotes +" and "PC Forum +" read alike, so both are one kind. The markers are tried in the
// meter's own order ("+" before "$" before "CB Simulator"). What the meter and the start-up never
// book falls under "other": mostly entries typed into the log window.
ChargeKind kindOfCharge(std::string_view description);

// Charges booked once, whatever the days that pass: the monthly fee and what was typed in by hand.
bool isOneOffCharge(ChargeKind kind);

// A description's 30 stored bytes (Windows-1252) in UTF-8, without the trailing blanks.
std::string descriptionOfBytes(std::string_view bytes);

// amount * numerator / denominator to the nearest ten-thousandth, halves to even; nothing when it
// does not fit.
std::optional<Currency> scaled(Currency amount, std::int64_t numerator, std::int64_t denominator);

// A number of records and their amounts, in ten-thousandths; `overflow` once the sum left the
// currency's range.
struct SpendingGroup
{
    std::int64_t records = 0;
    std::int64_t amount = 0;
    bool overflow = false;
    void add(std::int64_t raw)
    {
        ++records;
        overflow = __builtin_add_overflow(amount, raw, &amount) || overflow;
    }
    void add(const SpendingGroup &other)
    {
        records += other.records;
        overflow =
            __builtin_add_overflow(amount, other.amount, &amount) || overflow || other.overflow;
    }
};

// How a tally groups the records besides the current month.
enum class SpendingGrouping
{
    Month,
    Description,
    Kind,
};

// One row of a tally: the name it is shown under and its group. For months the name is
// "yyyy-mm" and `month` counts months from year 0 (year * 12 + month - 1).
struct SpendingRow
{
    std::string name;
    SpendingGroup group;
    int month = -1;
};

// Totals per description, kept by the description's 30 bytes as stored: equal descriptions have
// equal bytes, blanks and all, so nothing is cut or copied to find one. A small table of the
// descriptions met lately is tried before the map.
class DescriptionGroups
{
public:
    DescriptionGroups() = default;
    // The table of recent descriptions points into the map, which a move keeps where it is.
    DescriptionGroups(const DescriptionGroups &) = delete;
    DescriptionGroups(DescriptionGroups &&) = default;
    SpendingGroup &of(std::string_view bytes);
    // Every description's 30 bytes with its totals.
    const auto &all() const { return m_all; }

private:
    struct BytesHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const
        {
            return std::hash<std::string_view>()(s);
        }
    };
    static constexpr int RecentBits = 8;
    struct Recent
    {
        char bytes[30];
        SpendingGroup *group = nullptr;
    };
    std::array<Recent, 1 << RecentBits> m_recent{};
    std::unordered_map<std::string, SpendingGroup, BytesHash, std::equal_to<>> m_all;
};

// Takes records one at a time, in one pass over any number of log books, and answers their totals
// by the grouping asked for, the whole, the current month (by the clock) and what had no readable
// date.
class SpendingTally
{
public:
    SpendingTally(SpendingGrouping grouping, int currentYear, int currentMonth);
    SpendingTally(const SpendingTally &) = delete;
    SpendingTally(SpendingTally &&) = default;

    // One record: its description's 30 bytes as stored, its amount in ten-thousandths and the
    // date of its day stamp (nothing when it cannot be read: the record is left out).
    void add(std::string_view descriptionBytes, std::int64_t amount,
             const std::optional<CivilDate> &date);

    // Months in order, or kinds in their order (the descriptions: descriptions()).
    std::vector<SpendingRow> rows() const;
    // Every description's stored bytes with its group, in no order.
    const DescriptionGroups &descriptions() const { return m_descriptions; }

    const SpendingGroup &total() const { return m_all; }
    const SpendingGroup &thisMonth() const { return m_thisMonth; }
    const SpendingGroup &leftOut() const { return m_leftOut; }
    // True when some sum left the currency's range.
    bool overflowed() const;

    // The current month's end at the pace so far, on day `day` of it: one-off entries (the
    // monthly fee, entries typed in by hand, credits included) once, the rest as what was metered
    // divided by the days gone by (today included) times the days of the month. Nothing when it
    // does not fit the currency.
    std::optional<Currency> estimate(int day) const;
    int currentYear() const { return m_currentYear; }
    int currentMonth() const { return m_currentMonth; }

private:
    SpendingGrouping m_grouping;
    int m_currentYear, m_currentMonth;
    std::map<int, SpendingGroup> m_months;
    DescriptionGroups m_descriptions;
    // This month's records by description too, for the estimate, which tells one-off entries from
    // the rest by their kind.
    DescriptionGroups m_thisMonthsDescriptions;
    SpendingGroup m_all, m_thisMonth, m_leftOut;
    // Neighbouring records mostly share their month, so the last month's group is tried first.
    int m_lastMonth = -1;
    SpendingGroup *m_lastGroup = nullptr;
};

} // namespace tollmark
