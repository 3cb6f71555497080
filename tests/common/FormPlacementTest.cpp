// Tests of the twips conversion and the arithmetic of CenterForm and SelectAllText.
#include "common/FormPlacement.h"
#include "common/Twips.h"

#include <gtest/gtest.h>

using namespace tollmark;

TEST(Twips, ConvertsEachMeasureAtTheScreensDpi)
{
    struct Case
    {
        double dpi;
        int twips;
        int pixels;
    };
    const Case cases[] = {
        {96, 15, 1},   {96, 1440, 96},   {96, 250, 17}, {96, 7, 0},   {96, 8, 1},
        {96, -15, -1}, {120, 1440, 120}, {120, 6, 1},   {144, 10, 1}, {192, 2100, 280},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Twips(c.dpi).toPixels(c.twips), c.pixels)
            << c.dpi << " dpi, " << c.twips << " twips";
    EXPECT_DOUBLE_EQ(Twips(96).perPixel(), 15.0);
    EXPECT_EQ(Twips(96).fromPixels(140), 2100);
    EXPECT_EQ(Twips(120).fromPixels(1), 12);
    // A screen that reports no DPI counts as 96.
    EXPECT_DOUBLE_EQ(Twips(0).perPixel(), 15.0);
}

TEST(CenterForm, CentresWithRealArithmeticRoundedToWholeTwips)
{
    struct Case
    {
        long long sw, sh, w, h, left, top;
    };
    const Case cases[] = {
        {9600, 7200, 4800, 3600, 2400, 1800},
        // 4800 - 2332.5 = 2467.5 and 3600 - 1897.5 = 1702.5: halves go to the even neighbour.
        {9600, 7200, 4665, 3795, 2468, 1702},
        {9601, 7201, 1380, 650, 4110, 3276},
        // A window larger than the screen gets a negative position.
        {9600, 7200, 12000, 9000, -1200, -900},
    };
    for (const Case &c : cases)
        EXPECT_EQ(centeredFormPosition(c.sw, c.sh, c.w, c.h), (TwipsPoint{c.left, c.top}))
            << c.sw << "x" << c.sh << " / " << c.w << "x" << c.h;
}

TEST(SelectAllText, SelectsTheWholeTextWhateverItsLength)
{
    EXPECT_EQ(clampedSelection(13, SelectAllStart, SelectAllLength), (TextSelection{0, 13}));
    EXPECT_EQ(clampedSelection(0, SelectAllStart, SelectAllLength), (TextSelection{0, 0}));
    EXPECT_EQ(clampedSelection(70000, SelectAllStart, SelectAllLength), (TextSelection{0, 65000}));
    EXPECT_EQ(clampedSelection(10, 4, 3), (TextSelection{4, 3}));
    EXPECT_EQ(clampedSelection(10, 12, 3), (TextSelection{10, 0}));
}

TEST(KeptOnScreen, MovesAWindowOffEveryScreenOntoTheNearestOne)
{
    // Two screens side by side, 1024 x 768 and 1280 x 1024 pixels at 15 twips a pixel; the meter
    // is 1500 x 645 twips.
    const std::vector<TwipsRect> screens = {{0, 0, 15360, 11520}, {15360, 0, 19200, 15360}};
    struct Case
    {
        long long left, top, wantLeft, wantTop;
    };
    const Case cases[] = {
        {4800, 3600, 4800, 3600},           // wholly on the first screen: stays
        {20000, 14000, 20000, 14000},       // wholly on the second, below the first's bottom
        {-99999, -99999, 0, 0},             // above and left of everything: the top-left corner
        {99999999, 99999999, 33060, 14715}, // far beyond: the second screen's bottom-right corner
        {14500, 3600, 13860, 3600},         // across the seam, mostly on the first: pulled onto it
        {15000, 12000, 15360, 12000},       // below the first, beside the second: onto the second
        {-9223372036854775807LL, 9223372036854775807LL, 0, 10875}, // the extremes do not overflow
    };
    for (const Case &c : cases)
        EXPECT_EQ(keptOnScreen({c.left, c.top, 1500, 645}, screens),
                  (TwipsPoint{c.wantLeft, c.wantTop}))
            << c.left << "|" << c.top;
    // A window larger than its screen keeps its top-left corner on it; no screen: no move.
    EXPECT_EQ(keptOnScreen({-500, 200, 20000, 500}, {{0, 0, 15360, 11520}}), (TwipsPoint{0, 200}));
    EXPECT_EQ(keptOnScreen({-500, 200, 1500, 645}, {}), (TwipsPoint{-500, 200}));
}
