// SetupTexts: the data tables of the settings window.
#include "settings/SetupTexts.h"

namespace tollmark {

namespace {
// Text colours of the displays.
constexpr std::uint32_t Red = 0x000000FF;
// The low byte is red, so these numbers read backwards from the usual RRGGBB order: full green is
// the same in both, but red is 0x0000FF, which would be blue in RRGGBB.
constexpr std::uint32_t Green = 0x0000FF00;
// Red and green both at full, FF in the lowest byte and FF in the next. Read as RRGGBB the same
// number would be cyan, so swapping this value with Cyan's mixes up the two colours.
constexpr std::uint32_t Yellow = 0x0000FFFF;
constexpr std::uint32_t White = 0x00FFFFFF;
// Blue and green at full with the red byte 00. The highest byte is 00 in each of these colours.
constexpr std::uint32_t Cyan = 0x00FFFF00;
} // namespace

// The table is built on the first call and lives until the program ends, so references to it and
// pointers taken from its rows stay valid. The size is part of the type: a new row needs the count
// raised here and in the header, and a count larger than the rows given leaves null codes, which
// the comparison in setupPromptFor cannot take. Eleven codes are those of the display table; "go"
// alone belongs to no display.
const std::array<SetupPrompt, 12> &setupPrompts()
{
    // clang-format off
    static const std::array<SetupPrompt, 12> table{{
        {"+", "\nEnter the amount for the Extended Surcharge (+). No dollar signs please"},
        {"$", "\nEnter the amount for the Premium Surcharge ($). No dollar signs please"},
        {"go", "\nEnter a Valid Go Command to a Forum executed when starting Wincim !"},
        {"Bp", "\nEnter the amount for Basic Connection Fee (08:00 to 19:00 Mon to Fri). No dollar signs please"},
        {"Bn", "Enter the amount for Basic Connection Fee (19:01 to 07:59 Mon to Fri and 24 hours Sat and Sun). No dollar signs please"},
        {"np", "\nEnter the amount for Network Connection Fee (08:00 to 19:00 Mon to Fri). No dollar signs please"},
        {"nn", "Enter the amount for Network Connection Fee (19:01 to 07:59 Mon to Fri and 24 hours Sat and Sun). No dollar signs please"},
        {"m", "\nEnter the maximum amount you intend to spend on Compuserve. No dollar signs please"},
        {"%", "\nEnter the amount for a Service in Terminal mode with a different cost (%). No dollar signs please"},
        {"CB", "\nEnter the amount for CB Simulator. No dollar signs please"},
        {"ENS", "\nEnter the amount for Executive News Service. No dollar signs please"},
        {"mbr", "\nEnter the amount of your monthly Compuserve charge. No dollar signs please"},
    }};
    // clang-format on
    return table;
}

// Takes the whole code, case included: "CB" finds the CB Simulator prompt, "cb" finds nothing. The
// pointer returned is to a string literal, so the caller neither frees nor copies it.
const char *setupPromptFor(std::string_view code)
{
    // The left side is a string_view, so == compares characters and not addresses. The codes are
    // distinct, so the order of the rows does not affect the result.
    for (const SetupPrompt &p : setupPrompts())
        if (code == p.code)
            return p.text;
    // A caller has to test for this null before handing the result to a string_view parameter such
    // as SetPrompt's, since a string_view must not be built from a null pointer.
    return nullptr;
}

// The keys are the names setupform gives its controls when it adds them. Each of its 38 named
// controls has one row here, so renaming a control there without changing its row makes its help
// text disappear without any error.
const std::array<SetupHelpText, 38> &setupHelpTexts()
{
    // clang-format off
    static const std::array<SetupHelpText, 38> table{{
        {"Command1", "Closes the Form and records all information in your Tollmark.ini file "},
        {"Command3D1", "Saves your Info to Tollmark.ini"},
        {"Command3D2", "Connects to Basic services on Wincim startup"},
        {"Command3D3", "Starts Wincim and waits for you to connect"},
        {"Command3D4", "If you like Wincim to go to a specific area of Compuserve on startup then insert a valid GO command here "},
        {"Command3D5", "Cancels Text or Numeric Values"},
        {"Frame3D1", "Insert applicable Rates"},
        {"Frame3D2", "Startup Options - You must choose one !!"},
        {"Frame3D3", "If you incur long distance 'Network' charges or Pay for CIS Basic time by the minute"},
        {"Frame3D4", "Insert the Rates Tollmark Needs to work here"},
        {"Frame3D5", "Forums with non standard charges or configurations. If you find any Forums that don't work with Tollmark let me know and I'll add them to the next Version"},
        {"Insert", "Area for insertion of the Values you wanted to change"},
        {"Label1", "Dblclick the LabelBox and insert the Extended Rate for your BPS (Baud) setting "},
        {"Label2", "Dblclick the LabelBox and insert the Extended Rate for your BPS (Baud) setting"},
        {"Label3", "CB Club Charges Dblclick the LabelBox and insert Charges"},
        {"Label4", "Dblclick the LabelBox and insert the value of CompuServe and other charges at which Tollmark will interrupt and tell you you to renew the meter."},
        {"Label5", "Dblclick the LabelBox and insert the Maximum amount you like to spend on Compuserve"},
        {"Label6", "Dblclick the LabelBox and insert the Premium Rate for your BPS (Baud) setting"},
        {"Label7", "Dblclick the LabelBox and insert the charges you incur from  0800 to 1900 hours weekdays"},
        {"Label8", "Dblclick the LabelBox and insert the Premium Rate for your BPS (Baud) setting"},
        {"Label9", "Special Rate for Forums in terminal mode with non-standard charge rates Dblclick the LabelBox and insert Charges "},
        {"Label10", "Charges incurred while connected to Compuserve"},
        {"Label11", "Special Rate for Forums in terminal mode with non-standard charge rates Dblclick the LabelBox and insert Charges"},
        {"Label12", "Executive News Services Charges Dblclick the LabelBox and insert Charges"},
        {"Label13", "CB Club  Charges Dblclick the LabelBox and insert Charges"},
        {"Label14", "Executive News Services Charges Dblclick the LabelBox and insert Charges"},
        {"Label15", "Dblclick the LabelBox and insert the charges you incur from  1900 to 0800 hours weekdays and weekends"},
        {"Label16", "Dblclick the LabelBox and insert the charges you incur from  0800 to 1900 hours weekdays"},
        {"Label17", "Dblclick the LabelBox and insert the charges you incur from  1900 to 0800 hours weekdays and weekends"},
        {"Label18", "Network or Long distance charges incurred while connected by modem"},
        {"Label19", "Uses the internal computer system time/date settings -  valid from  0800 to 1900 hours weekdays"},
        {"Label20", "Uses your Computers internal Time settings, valid from  1901 to 0800 hours weekdays and all day weekends."},
        {"Label21", "Dblclick the LabelBox and insert your Monthly Compuserve charge"},
        {"Label22", "Dblclick the LabelBox and insert your Monthly Compuserve charge"},
        {"Label23", "Instructions for Changing Values"},
        {"Label24", "The COM Port Id must be the same as your Modem. To change open 'Tollmark.ini' (in your windows directory) and modify"},
        {"Panel3D1", "Help Text !"},
        {"Text1", "Insert Your Info Here "},
    }};
    // clang-format on
    return table;
}

// Compares whole names, so "Label1" does not pick up the text of "Label10". SetupWindow calls it
// for mouse movement, with at most 38 short comparisons each time.
const char *setupHelpTextFor(std::string_view control)
{
    // Returns at the first match, which is the only one as no control name occurs twice in the
    // table.
    for (const SetupHelpText &h : setupHelpTexts())
        if (control == h.control)
            return h.text;
    // An unknown name is an ordinary result, not an error: MouseOver accepts null as "no help
    // text".
    return nullptr;
}

// The rows must stand in the order of the SettingDisplay enumerators, because setupDisplay and
// SetupWindow::display use the enumerator's value as an index. Moving a row without its enumerator
// would show one setting in another's label. The label must also be the name of a QLabel created
// by setupform, which looks the displays up by these names.
const std::array<SetupDisplay, 11> &setupDisplays()
{
    // clang-format off
    static const std::array<SetupDisplay, 11> table{{
        {SettingDisplay::ExtendedRate,     "Label1",  "Extended-Rate",      "+",   Red,    true},
        {SettingDisplay::PremiumRate,      "Label6",  "Premium-Rate",       "$",   Green,  true},
        {SettingDisplay::MonthlyBasicRate, "Label22", "Monthly-Basic-Rate", "mbr", Yellow, true},
        {SettingDisplay::MeterLimit,       "Label4",  "Meter-Limit",        "m",   Yellow, true},
        {SettingDisplay::SpecialRate,      "Label9",  "Special-Rate",       "%",   White,  true},
        {SettingDisplay::CBRate,           "Label3",  "CB-Rate",            "CB",  Green,  false},
        {SettingDisplay::NewsRate,         "Label12", "News-Rate",          "ENS", Red,    false},
        {SettingDisplay::BasicPrime,       "Label7",  "Basic-Prime",        "Bp",  Cyan,   false},
        {SettingDisplay::BasicOff,         "Label15", "Basic-off",          "Bn",  Cyan,   false},
        {SettingDisplay::NetworkPrime,     "Label16", "Network-Prime",      "np",  Red,    false},
        {SettingDisplay::NetworkOff,       "Label17", "Network-off",        "nn",  Red,    false},
    }};
    // clang-format on
    return table;
}

// Direct indexing, without a search. NewsRate, for example, has the value 6 and so gives the
// seventh row, "Label12" with the key "News-Rate".
const SetupDisplay &setupDisplay(SettingDisplay display)
{
    // The index is not checked, so the argument must be one of the eleven enumerators; a number
    // cast to the enum from elsewhere needs its range tested first.
    return setupDisplays()[static_cast<std::size_t>(display)];
}

// The reverse of setupDisplay: from the label's name to its row, as in "Label17" to Network-off.
// The pointer refers to the static table and stays valid for the rest of the run.
const SetupDisplay *setupDisplayFor(std::string_view label)
{
    // The loop variable has to be a reference. With a copy, the address returned would be that of
    // a local that is gone when the function ends.
    for (const SetupDisplay &d : setupDisplays())
        if (label == d.label)
            return &d;
    // Reached also for real labels that only carry a caption, such as "Label2" with its "+ ".
    return nullptr;
}

} // namespace tollmark
