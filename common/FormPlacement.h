// FormPlacement: where CenterForm puts a window and what SelectAllText selects, without a toolkit.
#pragma once

#include <vector>

namespace tollmark {

struct TwipsPoint
{
    long long left = 0;
    long long top = 0;
    friend bool operator==(const TwipsPoint &, const TwipsPoint &) = default;
};

// CenterForm: left = screen width / 2 - window width / 2, top likewise, computed in real
// arithmetic and rounded to whole twips (halves to the even neighbour). All measures in twips;
// the window's are its outer size, frame included.
TwipsPoint centeredFormPosition(long long screenWidth, long long screenHeight, long long formWidth,
                                long long formHeight);

struct TwipsRect
{
    long long left = 0;
    long long top = 0;
    long long width = 0;
    long long height = 0;
};

// Where a window placed at `window` goes so that the user can reach it: where it is when it lies
// wholly on one of the `screens`, else the nearest place that does, on the screen that takes the
// shortest move (edges clamped to that screen; a window larger than the screen keeps its left and
// top edges on it). No screens: where it is.
TwipsPoint keptOnScreen(const TwipsRect &window, const std::vector<TwipsRect> &screens);

// SelectAllText: selection start 0 and length 65000; a text box cuts the length to its text, so
// the whole text is selected and typing replaces it.
inline constexpr int SelectAllStart = 0;
inline constexpr int SelectAllLength = 65000;

struct TextSelection
{
    int start = 0;
    int length = 0;
    friend bool operator==(const TextSelection &, const TextSelection &) = default;
};

// The selection a text box of `textLength` characters ends up with when asked for `start` and
// `length`: both cut to the text, as the classic SelStart and SelLength do.
TextSelection clampedSelection(int textLength, int start, int length);

} // namespace tollmark
