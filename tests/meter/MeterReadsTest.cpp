// Tests of the meter's reads: the minimised test by style, buffer bounds and the forum description.
#include "meter/MeterReads.h"

#include "platform/testing/TestContext.h"

#include <gtest/gtest.h>

using namespace tollmark;

// Checks the minimised test as a function of style bits alone, with no window needed, and the text
// reads against one window in a test context whose title is longer than every expected result. The
// functions that interpret a text then get literal strings. The two tests share no state.
TEST(MeterReads, MinimisedExactlyWhenTheMainWindowCarriesWsMinimize)
{
    constexpr std::int32_t Visible = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    constexpr std::int32_t Clip = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // Neighbouring rows isolate the minimise bit: 0x10CF0000 gives false, and with 0x20000000
    // added, 0x30CF0000 gives true.
    struct Case
    {
        std::int32_t style;
        bool minimised;
    } cases[] = {
        {Visible | Clip, false},                            // 0x16CF0000: 2
        {Visible | Clip | WS_MINIMIZE, true},               // 0x36CF0000: 5
        {Visible, false},                                   // 0x10CF0000: 1
        {Visible | WS_MINIMIZE, true},                      // 0x30CF0000: 4
        {Visible | Clip | WS_MAXIMIZE, false},              // 0x17CF0000: 2
        {Visible | WS_MAXIMIZE, false},                     // 0x11CF0000: 1
        {Visible | Clip | WS_MAXIMIZE | 0x08000000, false}, // disabled too: 3
        {WS_VISIBLE | WS_MINIMIZE, true},                   // no frame bits: 4
        {Visible | Clip | WS_MINIMIZE | 0x08000000, true},  // all bits but child and pop-up
        {0, false},                                         // a window that has gone
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsMinimizedStyle(c.style), c.minimised) << std::hex << c.style;
}

TEST(MeterReads, TextsAreReadThroughTheirBuffers)
{
    TestContext test;
    // Sixty characters exceed each limit below, so the buffer decides the length: 49, 39 or 54.
    const std::string title(60, 'x');
    const Hwnd window = test.windows.CreateWindow(0, "Cim:Main", title, WS_VISIBLE);
    EXPECT_EQ(ReadWindowText(test.context, window, RibbonTextBuffer), std::string(49, 'x'));
    EXPECT_EQ(ReadWindowText(test.context, window, MainTitleBuffer), std::string(39, 'x'));
    EXPECT_EQ(ReadWindowText(test.context, window, PlusTitleBuffer), std::string(54, 'x'));
    // No window, like a buffer of size zero, reads as empty text.
    EXPECT_EQ(ReadWindowText(test.context, 0, RibbonTextBuffer), "");
    EXPECT_EQ(ReadWindowText(test.context, window, 0), "");

    // Leading blanks go and the text ends at the plus sign; without one the result is empty.
    EXPECT_EQ(PlusWindowDescription("  PC Forum + Messages"), "PC Forum +");
    EXPECT_EQ(PlusWindowDescription("+"), "+");
    EXPECT_EQ(PlusWindowDescription("PC Forum"), "");
    EXPECT_FALSE(SurchargeAreaOf("Compuserve Information Manager"));
    // Case matters, but words after the match do not.
    EXPECT_FALSE(IsConnectionText("disconnect"));
    EXPECT_TRUE(IsConnectionText("DISCONNECT now"));
}
