// FormPlacement: the arithmetic of CenterForm and SelectAllText.
#include "common/FormPlacement.h"

#include "common/Currency.h"

#include <algorithm>

namespace tollmark {

namespace {
long long roundedTwips(double value)
{
    // Screen and window measures are small, so the rounding cannot fail; keep 0 if it ever did.
    return roundHalfEven(value).value_or(0);
}
} // namespace

TwipsPoint centeredFormPosition(long long screenWidth, long long screenHeight, long long formWidth,
                                long long formHeight)
{
    const double left =
        static_cast<double>(screenWidth) / 2.0 - static_cast<double>(formWidth) / 2.0;
    const double top =
        static_cast<double>(screenHeight) / 2.0 - static_cast<double>(formHeight) / 2.0;
    return {roundedTwips(left), roundedTwips(top)};
}

TwipsPoint keptOnScreen(const TwipsRect &window, const std::vector<TwipsRect> &screens)
{
    TwipsPoint best{window.left, window.top};
    // Squared distances of stored positions far outside every screen do not fit in 64 bits;
    // long double keeps their order.
    long double bestMove = -1;
    for (const TwipsRect &s : screens) {
        const auto clamped = [](long long at, long long size, long long from, long long extent) {
            return std::max(from, std::min(at, from + extent - size));
        };
        const TwipsPoint p{clamped(window.left, window.width, s.left, s.width),
                           clamped(window.top, window.height, s.top, s.height)};
        const long double dx =
            static_cast<long double>(p.left) - static_cast<long double>(window.left);
        const long double dy =
            static_cast<long double>(p.top) - static_cast<long double>(window.top);
        const long double move = dx * dx + dy * dy;
        if (bestMove < 0 || move < bestMove) {
            bestMove = move;
            best = p;
        }
    }
    return best;
}

TextSelection clampedSelection(int textLength, int start, int length)
{
    textLength = std::max(textLength, 0);
    const int s = std::clamp(start, 0, textLength);
    const int l = std::clamp(length, 0, textLength - s);
    return {s, l};
}

} // namespace tollmark
