// Tests of the settings window's prompt, help-text and display tables.
#include "settings/SettingsTable.h"
#include "settings/SetupTexts.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace tollmark;

TEST(SetupTexts, PromptsStartWithALineFeedExceptTheNonPrimeFees)
{
    // The count and the set below work together: twelve entries that yield twelve different codes
    // leave no room for a duplicate, which the set alone would swallow.
    EXPECT_EQ(setupPrompts().size(), 12u);
    std::set<std::string> codes;
    for (const SetupPrompt &p : setupPrompts()) {
        codes.insert(p.code);
        const std::string code = p.code;
        const bool lineFeed = code != "Bn" && code != "nn";
        // Checks both directions: "Bn" and "nn" must not begin with a line feed, and every other
        // prompt must.
        EXPECT_EQ(p.text[0] == '\n', lineFeed) << code;
    }
    EXPECT_EQ(codes, (std::set<std::string>{"+", "$", "go", "Bp", "Bn", "np", "nn", "m", "%", "CB", "ENS", "mbr"}));
    EXPECT_STREQ(setupPromptFor("go"), "\nEnter a Valid Go Command to a Forum executed when starting Wincim !");
    EXPECT_STREQ(setupPromptFor("nn"), "Enter the amount for Network Connection Fee (19:01 to 07:59 Mon to Fri and 24 "
                                       "hours Sat and Sun). No dollar signs please");
    // The lookup is case-sensitive: "go" finds its prompt above, while "GO" gives a null pointer.
    EXPECT_EQ(setupPromptFor("GO"), nullptr);
}

TEST(SetupTexts, HelpTextsKeepTheirBlanks)
{
    EXPECT_EQ(setupHelpTexts().size(), 38u);
    struct Case
    {
        const char *control;
        const char *text;
    };
    // Blanks count in these comparisons: Label1 and Label2 differ only in the blank at the end,
    // and Label7 has two before "0800", so trimming or collapsing blanks in the table would fail
    // here.
    const Case cases[] = {
        {"Command1", "Closes the Form and records all information in your Tollmark.ini file "},
        {"Command3D4", "If you like Wincim to go to a specific area of Compuserve on startup then insert a valid GO "
                       "command here "},
        {"Label1", "Dblclick the LabelBox and insert the Extended Rate for your BPS (Baud) setting "},
        {"Label2", "Dblclick the LabelBox and insert the Extended Rate for your BPS (Baud) setting"},
        {"Label7", "Dblclick the LabelBox and insert the charges you incur from  0800 to 1900 hours weekdays"},
        {"Label13", "CB Club  Charges Dblclick the LabelBox and insert Charges"},
        {"Frame3D2", "Startup Options - You must choose one !!"},
        {"Frame3D3", "If you incur long distance 'Network' charges or Pay for CIS Basic time by the minute"},
        {"Text1", "Insert Your Info Here "},
        {"Panel3D1", "Help Text !"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(setupHelpTextFor(c.control), c.text) << c.control;
    EXPECT_EQ(setupHelpTextFor("Label99"), nullptr);
    std::set<std::string> names;
    // insert() reports false in `second` for a name already in the set, so a control listed twice
    // is named in the failure.
    for (const SetupHelpText &h : setupHelpTexts())
        EXPECT_TRUE(names.insert(h.control).second) << "twice: " << h.control;
}

TEST(SetupTexts, EveryDisplayNamesASettingAndAPrompt)
{
    for (const SetupDisplay &d : setupDisplays()) {
        const SettingDefinition *setting = findSetting(d.key);
        // Fatal, unlike the checks after it, because the next line dereferences the setting.
        ASSERT_NE(setting, nullptr) << d.key;
        EXPECT_EQ(setting->type, SettingDefinition::Type::Amount) << d.key;
        EXPECT_NE(setupPromptFor(d.code), nullptr) << d.code;
        EXPECT_NE(setupHelpTextFor(d.label), nullptr) << d.label;
    }
    ASSERT_NE(setupDisplayFor("Label17"), nullptr);
    EXPECT_STREQ(setupDisplayFor("Label17")->code, "nn");
    // A help text does not imply a display: Label2 has the former, as the test above shows, but no
    // entry here.
    EXPECT_EQ(setupDisplayFor("Label2"), nullptr);
}
