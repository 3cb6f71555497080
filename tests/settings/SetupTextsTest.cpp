// Tests of the settings window's prompt, help-text and display tables.
#include "settings/SetupTexts.h"
#include "settings/SettingsTable.h"

#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <string>

using namespace tollmark;

namespace {

// Compares the settings window's three text tables with full copies of what they should hold. The
// prompts and the help texts go through expectExactly, which takes a table and its lookup function
// and checks both against a map built from Entry rows. The last test then follows each display
// across the tables: its label leads to a settings key and an edit code, which must in turn be
// found in the settings table, the prompts and the help texts. A text changed in one of the tables
// therefore has to be changed here as well.
struct Entry
{
    const char *name;
    const char *text;
};

// Each expected entry is found with exactly its text, and the table holds nothing else.
template <class Table, class Lookup>
void expectExactly(const Table &table, const std::map<std::string, std::string> &expected,
                   Lookup lookup)
{
    // The count is what catches surplus rows: the loop below only asks for expected names and
    // would pass over an unknown one.
    EXPECT_EQ(table.size(), expected.size());
    for (const auto &[name, text] : expected) {
        // The lookup returns a null pointer for a name it does not know, so the pointer is checked
        // before a string is made from it. The ASSERT leaves only this helper; the calling test
        // goes on with its own checks.
        const char *found = lookup(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(std::string(found), text) << name;
    }
}

} // namespace

// The line feed belongs to the stored prompt, and the comparison is exact, so a prompt that loses
// it or gains one fails here.
TEST(SetupTexts, EveryPromptIsExactWithItsLeadingLineFeed)
{
    // Every prompt but those of "Bn" and "nn" starts with a line feed.
    // clang-format off
    const Entry prompts[] = {
        {"+", "\nEnter the amount for the Extended Surcharge (+). No dollar signs please"},
        {"$", "\nEnter the amount for the Premium Surcharge ($). No dollar signs please"},
        {"go", "\nEnter a Valid Go Command to a Forum executed when starting Wincim !"},
        {"Bp", "\nEnter the amount for Basic Connection Fee (08:00 to 19:00 Mon to Fri). No dollar signs "
               "please"},
        {"Bn", "Enter the amount for Basic Connection Fee (19:01 to 07:59 Mon to Fri and 24 hours Sat and "
               "Sun). No dollar signs please"},
        {"np", "\nEnter the amount for Network Connection Fee (08:00 to 19:00 Mon to Fri). No dollar "
               "signs please"},
        {"nn", "Enter the amount for Network Connection Fee (19:01 to 07:59 Mon to Fri and 24 hours Sat "
               "and Sun). No dollar signs please"},
        {"m", "\nEnter the maximum amount you intend to spend on Compuserve. No dollar signs please"},
        {"%", "\nEnter the amount for a Service in Terminal mode with a different cost (%). No dollar "
              "signs please"},
        {"CB", "\nEnter the amount for CB Simulator. No dollar signs please"},
        {"ENS", "\nEnter the amount for Executive News Service. No dollar signs please"},
        {"mbr", "\nEnter the amount of your monthly Compuserve charge. No dollar signs please"},
    };
    // clang-format on
    std::map<std::string, std::string> expected;
    // emplace keeps the first of two equal names. A name listed twice above would make the map
    // smaller than the table and show up as a wrong count.
    for (const Entry &e : prompts)
        expected.emplace(e.name, e.text);
    expectExactly(setupPrompts(), expected,
                  [](const std::string &code) { return setupPromptFor(code); });
    // Codes are gathered as strings, so two rows with equal text clash even when their pointers
    // differ. insert reports false in second for a code already seen, and the message names it.
    std::set<std::string> codes;
    for (const SetupPrompt &p : setupPrompts())
        EXPECT_TRUE(codes.insert(p.code).second) << "twice: " << p.code;
    // Codes are matched with their case, unlike the keys in findSetting: "go" has a prompt, "GO"
    // has none. An empty code finds nothing either.
    EXPECT_EQ(setupPromptFor("GO"), nullptr);
    EXPECT_EQ(setupPromptFor(""), nullptr);
}

// Blanks at the end and doubled blanks inside a text count. Label1 and Label2, for example, differ
// only in the blank that ends the text of Label1.
TEST(SetupTexts, EveryHelpTextIsExactWithItsBlanks)
{
    // clang-format off
    const Entry helpTexts[] = {
        {"Command1", "Closes the Form and records all information in your Tollmark.ini file "},
        {"Command3D1", "Saves your Info to Tollmark.ini"},
        {"Command3D2", "Connects to Basic services on Wincim startup"},
        {"Command3D3", "Starts Wincim and waits for you to connect"},
        {"Command3D4", "If you like Wincim to go to a specific area of Compuserve on startup then insert a valid "
                       "GO command here "},
        {"Command3D5", "Cancels Text or Numeric Values"},
        {"Frame3D1", "Insert applicable Rates"},
        {"Frame3D2", "Startup Options - You must choose one !!"},
        {"Frame3D3", "If you incur long distance 'Network' charges or Pay for CIS Basic time by the minute"},
        {"Frame3D4", "Insert the Rates Tollmark Needs to work here"},
        {"Frame3D5", "Forums with non standard charges or configurations. If you find any Forums that don't "
                     "work with Tollmark let me know and I'll add them to the next Version"},
        {"Insert", "Area for insertion of the Values you wanted to change"},
        {"Label1", "Dblclick the LabelBox and insert the Extended Rate for your BPS (Baud) setting "},
        {"Label2", "Dblclick the LabelBox and insert the Extended Rate for your BPS (Baud) setting"},
        {"Label3", "CB Club Charges Dblclick the LabelBox and insert Charges"},
        {"Label4", "Dblclick the LabelBox and insert the value of CompuServe and other charges at which "
                   "Tollmark will interrupt and tell you you to renew the meter."},
        {"Label5", "Dblclick the LabelBox and insert the Maximum amount you like to spend on Compuserve"},
        {"Label6", "Dblclick the LabelBox and insert the Premium Rate for your BPS (Baud) setting"},
        {"Label7", "Dblclick the LabelBox and insert the charges you incur from  0800 to 1900 hours weekdays"},
        {"Label8", "Dblclick the LabelBox and insert the Premium Rate for your BPS (Baud) setting"},
        {"Label9", "Special Rate for Forums in terminal mode with non-standard charge rates Dblclick the "
                   "LabelBox and insert Charges "},
        {"Label10", "Charges incurred while connected to Compuserve"},
        {"Label11", "Special Rate for Forums in terminal mode with non-standard charge rates Dblclick the "
                    "LabelBox and insert Charges"},
        {"Label12", "Executive News Services Charges Dblclick the LabelBox and insert Charges"},
        {"Label13", "CB Club  Charges Dblclick the LabelBox and insert Charges"},
        {"Label14", "Executive News Services Charges Dblclick the LabelBox and insert Charges"},
        {"Label15", "Dblclick the LabelBox and insert the charges you incur from  1900 to 0800 hours weekdays "
                    "and weekends"},
        {"Label16", "Dblclick the LabelBox and insert the charges you incur from  0800 to 1900 hours weekdays"},
        {"Label17", "Dblclick the LabelBox and insert the charges you incur from  1900 to 0800 hours weekdays "
                    "and weekends"},
        {"Label18", "Network or Long distance charges incurred while connected by modem"},
        {"Label19", "Uses the internal computer system time/date settings -  valid from  0800 to 1900 hours "
                    "weekdays"},
        {"Label20", "Uses your Computers internal Time settings, valid from  1901 to 0800 hours weekdays and "
                    "all day weekends."},
        {"Label21", "Dblclick the LabelBox and insert your Monthly Compuserve charge"},
        {"Label22", "Dblclick the LabelBox and insert your Monthly Compuserve charge"},
        {"Label23", "Instructions for Changing Values"},
        {"Label24", "The COM Port Id must be the same as your Modem. To change open 'Tollmark.ini' (in your "
                    "windows directory) and modify"},
        {"Panel3D1", "Help Text !"},
        {"Text1", "Insert Your Info Here "},
    };
    // clang-format on
    std::map<std::string, std::string> expected;
    for (const Entry &e : helpTexts)
        expected.emplace(e.name, e.text);
    expectExactly(setupHelpTexts(), expected,
                  [](const std::string &control) { return setupHelpTextFor(control); });
    // An unknown control gives a null pointer and not an empty text, so a caller has to check
    // before using the result.
    EXPECT_EQ(setupHelpTextFor("Label99"), nullptr);
    std::set<std::string> names;
    for (const SetupHelpText &h : setupHelpTexts())
        EXPECT_TRUE(names.insert(h.control).second) << "twice: " << h.control;
}

// A display is usable only if its label, key and code all lead somewhere. The prompts hold one
// code more than the displays use, "go", which belongs to no setting shown here.
TEST(SetupTexts, EachDisplayShowsItsSettingWithItsEditCode)
{
    struct Display
    {
        // The label is the name of the control, the key is that of the settings table, and the
        // code selects the prompt.
        const char *label;
        const char *key;
        const char *code;
    };
    // In the order the window lists its displays; their colours are checked on the window.
    const Display displays[] = {
        {"Label1", "Extended-Rate", "+"},         {"Label6", "Premium-Rate", "$"},
        {"Label22", "Monthly-Basic-Rate", "mbr"}, {"Label4", "Meter-Limit", "m"},
        {"Label9", "Special-Rate", "%"},          {"Label3", "CB-Rate", "CB"},
        {"Label12", "News-Rate", "ENS"},          {"Label7", "Basic-Prime", "Bp"},
        {"Label15", "Basic-off", "Bn"},           {"Label16", "Network-Prime", "np"},
        {"Label17", "Network-off", "nn"},
    };
    // The loop indexes the real table with positions of the expected one, so a different size must
    // end the test before anything is read past the end.
    ASSERT_EQ(setupDisplays().size(), std::size(displays));
    for (std::size_t i = 0; i < std::size(displays); ++i) {
        const Display &e = displays[i];
        SCOPED_TRACE(e.label);
        // Checks the order by index; the lookup by label below would succeed in any order.
        EXPECT_STREQ(setupDisplays()[i].label, e.label);
        const SetupDisplay *d = setupDisplayFor(e.label);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->key, e.key);
        EXPECT_STREQ(d->code, e.code);
        // The key is text in both tables, so a misspelt one would compile and only be noticed
        // here.
        const SettingDefinition *setting = findSetting(d->key);
        ASSERT_NE(setting, nullptr);
        // Displays hold numbers only. Monthly-Basic-Rate passes although a month is stored behind
        // its amount, because its row has the type Amount.
        EXPECT_EQ(setting->type, SettingDefinition::Type::Amount);
        EXPECT_NE(setupPromptFor(d->code), nullptr);
        EXPECT_NE(setupHelpTextFor(d->label), nullptr);
    }
    // Label2 has a help text but shows no setting, so a help text alone does not make a display.
    EXPECT_EQ(setupDisplayFor("Label2"), nullptr);
}
