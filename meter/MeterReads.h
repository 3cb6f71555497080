// MeterReads: what the meter reads from the client's windows and how it takes the texts.
#pragma once

#include "meter/RateModel.h"
#include "platform/Context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tollmark {

// Buffer sizes of the reads; a read keeps at most size - 1 characters, which bounds what the
// tests below can find.
inline constexpr int RibbonTextBuffer = 50; // ribbon children, status field, titles of the loop
inline constexpr int MainTitleBuffer = 40;  // the main title while an area is metered
inline constexpr int PlusTitleBuffer = 55;  // a forum window's title while it is metered

// The text of a window through a buffer of `bufferSize`: empty for 0 or a window that has gone.
std::string ReadWindowText(const Context &context, Hwnd window, int bufferSize);

// A ribbon child whose text starts with "Disconnect" or "DISCONNECT": the client is on line.
bool IsConnectionText(std::string_view text);
// A ribbon child whose text starts with "Leave" or "LEAVE": the user is inside an area.
bool IsLeaveText(std::string_view text);
// The status field of a surcharged area starts with "E" ("Extended Services").
bool IsExtendedStatus(std::string_view status);
// A dialog or document whose title starts with "Ter" is the terminal.
bool IsTerminalTitle(std::string_view title);

// The positions (1-based, 0 when absent) of the four markers of a surcharged area in the main
// title.
struct AreaMarkers
{
    std::size_t plus = 0;
    std::size_t dollar = 0;
    std::size_t cbSimulator = 0;
    std::size_t executiveNews = 0;
    bool any() const { return plus > 0 || dollar > 0 || cbSimulator > 0 || executiveNews > 0; }
};
AreaMarkers AreaMarkersOf(std::string_view mainTitle);

// What a surcharged area is booked as and charged at.
struct SurchargeArea
{
    std::string description;
    SurchargeKind kind = SurchargeKind::Extended;
    friend bool operator==(const SurchargeArea &, const SurchargeArea &) = default;
};
// By the first marker that is there: "+" gives the title from its 10th character, as many
// characters long as the position of "+", at ExtendedRate; "$" the same with its position, at
// PremiumRate; "CB Simulator" the 25 characters from the 10th, at CBRate; "Executive News" the
// description "Executive News Service" at NewsRate. Parts cut short by the end of the title end
// there. Nothing when no marker is there.
std::optional<SurchargeArea> SurchargeAreaOf(std::string_view mainTitle,
                                             const AreaMarkers &markers);
std::optional<SurchargeArea> SurchargeAreaOf(std::string_view mainTitle);

// The description a forum window marked "+" is booked as: its title up to and including the first
// "+", without surrounding blanks; empty when the title has no "+".
std::string PlusWindowDescription(std::string_view title);

// Whether the client's main window, by its style, is minimised: the style divided by 200000000 and
// rounded (halves to even) is 4 or more. A main window (neither child nor pop-up) that is visible
// gives 4 or 5 exactly while WS_MINIMIZE is set, and at most 3 otherwise, with or without the clip
// bits and also when maximised (restored 0x16CF0000 gives 2, minimised 0x36CF0000 5, minimised
// without the clip bits 0x30CF0000 4). A window that has gone reads 0: not minimised.
bool IsMinimizedStyle(std::int32_t style);

} // namespace tollmark
