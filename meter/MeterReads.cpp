// MeterReads: the buffered window reads and the tests the meter applies to what it reads.
#include "meter/MeterReads.h"

#include "common/Text.h"

#include <vector>

namespace tollmark {

// The buffer starts zero-filled and the text is cut at the first NUL, so a read that writes
// nothing gives an empty text, which none of the tests below matches.
std::string ReadWindowText(const Context &context, Hwnd window, int bufferSize)
{
    // A negative size would turn into a huge one in the cast below.
    if (bufferSize < 1)
        return {};
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize), '\0');
    context.windows.GetWindowText(window, buffer.data(), bufferSize);
    return textBeforeNul(std::string_view(buffer.data(), buffer.size()));
}

bool IsConnectionText(std::string_view text)
{
    return startsWith(text, "Disconnect") || startsWith(text, "DISCONNECT");
}

bool IsLeaveText(std::string_view text)
{
    return startsWith(text, "Leave") || startsWith(text, "LEAVE");
}

bool IsExtendedStatus(std::string_view status)
{
    return startsWith(status, "E");
}

bool IsTerminalTitle(std::string_view title)
{
    return startsWith(title, "Ter");
}

// Each marker must lie whole within what the read kept: with MainTitleBuffer that is the first 39
// characters.
AreaMarkers AreaMarkersOf(std::string_view mainTitle)
{
    AreaMarkers m;
    m.plus = positionOf(mainTitle, "+");
    m.dollar = positionOf(mainTitle, "$");
    m.cbSimulator = positionOf(mainTitle, "CB Simulator");
    m.executiveNews = positionOf(mainTitle, "Executive News");
    return m;
}

std::optional<SurchargeArea> SurchargeAreaOf(std::string_view mainTitle, const AreaMarkers &markers)
{
    // The client's area titles read "Service: " and the area's name, which begins at the 10th
    // character.
    constexpr std::size_t NameStart = 10;
    // The position of "+" serves as a length, not as an end: in "Service: Travel+ Forum" it is 16,
    // so up to 16 characters from the 10th are taken, giving "Travel+ Forum".
    if (markers.plus > 0)
        return SurchargeArea{middle(mainTitle, NameStart, markers.plus), SurchargeKind::Extended};
    if (markers.dollar > 0)
        return SurchargeArea{middle(mainTitle, NameStart, markers.dollar), SurchargeKind::Premium};
    if (markers.cbSimulator > 0)
        return SurchargeArea{middle(mainTitle, NameStart, 25), SurchargeKind::CB};
    if (markers.executiveNews > 0)
        return SurchargeArea{"Executive News Service", SurchargeKind::News};
    return std::nullopt;
}

std::optional<SurchargeArea> SurchargeAreaOf(std::string_view mainTitle)
{
    return SurchargeAreaOf(mainTitle, AreaMarkersOf(mainTitle));
}

std::string PlusWindowDescription(std::string_view title)
{
    const std::size_t plus = positionOf(title, "+");
    if (plus == 0)
        return {};
    // The 1-based position equals the length up to and including the "+": 7 in "Travel+ Forum"
    // gives "Travel+".
    return trimmed(title.substr(0, plus));
}

bool IsMinimizedStyle(std::int32_t style)
{
    // The style is signed, so a pop-up, whose top bit is set, gives a negative quotient and never
    // counts as minimised. 0x36CF0000 is 919535616, about 4.6, and rounds to 5.
    return roundHalfEven(static_cast<double>(style) / 200000000.0).value_or(0) >= 4;
}

} // namespace tollmark
