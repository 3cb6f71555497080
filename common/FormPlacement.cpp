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

TextSelection clampedSelection(int textLength, int start, int length)
{
    textLength = std::max(textLength, 0);
    const int s = std::clamp(start, 0, textLength);
    const int l = std::clamp(length, 0, textLength - s);
    return {s, l};
}

} // namespace tollmark
