// MeterLoop: the meter's polling loop and its three metering routines, step by step.
#include "meter/MeterLoop.h"

#include "common/Text.h"
#include "logbook/AppendLogRecord.h"
#include "meter/MeterReads.h"
#include "meter/MeterWindowActions.h"
#include "meter/RateModel.h"

namespace tollmark {

namespace {

constexpr int LeaveScanPause = 300;    // ms between two looks while a Leave button is there
constexpr int MinuteCountPause = 1000; // ms between two minute counts
constexpr int RibbonChildren = 18;     // ribbon children looked at in one pass
constexpr int Passes = 4; // passes that must miss "Disconnect" before a connection ends
// The longest the meter sleeps while nothing happens: the client's windows, its end and the
// program's own events all wake it at once, so this only bounds what a lost wake-up could cost.
constexpr std::chrono::milliseconds RestBound{5000};
// The terminal's count runs on the clock: its caption follows within a second.
constexpr std::chrono::milliseconds TerminalCountBound{1000};

// The started minutes since SegmentStart; a stay without a start counts from now.
std::int16_t segmentMinutes(const Context &context)
{
    const DateTime now = context.clock.Now();
    return StartedMinuteCount(context.shared.SegmentStart.value_or(now), now);
}

// Books the surcharge that has run and ends it: nothing is pending and no minute is counted.
void bookSurcharge(const Context &context, const std::string &description, Currency amount)
{
    AppendLogRecord(context, description, amount);
    context.shared.ChargePending = false;
    context.shared.MeterMinutes = 0;
}

// Whether the desktop, through which the meter sees the client, has gone: the client's windows
// then read as gone, so what runs is booked as it would be had the client ended, and the meter
// ends, as it can watch nothing any more.
bool desktopLost(const Context &context)
{
    return !context.windows.lostReason().empty();
}

std::string desktopLostText(const std::string &reason)
{
    return "Tollmark lost the desktop, through which it watches Wincim:\n" + reason +
           "\nWhat it metered until then is booked. Tollmark ends.";
}

Hwnd nextSibling(const Context &context, Hwnd window)
{
    return context.windows.GetWindow(window, GW_HWNDNEXT);
}

Hwnd firstRibbonChild(const Context &context)
{
    return context.windows.GetWindow(context.shared.hCimRibbon, GW_CHILD);
}

// The first of up to 18 ribbon children that reads "Leave", or 0.
Hwnd findLeaveButton(const Context &context)
{
    Hwnd child = firstRibbonChild(context);
    for (int k = 1; k <= RibbonChildren && child; ++k) {
        if (IsLeaveText(ReadWindowText(context, child, RibbonTextBuffer)))
            return child;
        child = nextSibling(context, child);
    }
    return 0;
}

// The connected scan: up to 18 ribbon children, each looked at for "Leave" (and while it stays,
// the area it stands for), then the client's active document for the terminal and a forum "+".
void ScanConnected(const Context &context, MeterWindowView &window)
{
    Shared &shared = context.shared;
    shared.hCimButton = firstRibbonChild(context);
    for (int k = 1; k <= RibbonChildren; ++k) {
        std::string text = ReadWindowText(context, shared.hCimButton, RibbonTextBuffer);
        const Hwnd next = nextSibling(context, shared.hCimButton);
        SyncMeterVisibility(context, window);
        while (IsLeaveText(text)) {
            k = RibbonChildren;
            TimerWait(context, window, LeaveScanPause);
            const std::string status = ReadWindowText(context, shared.hCimStatic, RibbonTextBuffer);
            context.pump.DoEvents();
            if (IsExtendedStatus(status)) {
                shared.SegmentStart = context.clock.Now();
                MeterSurchargeArea(context, window);
            }
            shared.hCimTop = context.windows.FindWindow("#32770", std::nullopt);
            if (IsTerminalTitle(ReadWindowText(context, shared.hCimTop, RibbonTextBuffer)))
                MeterTerminal(context, window);
            SyncMeterVisibility(context, window);
            text = ReadWindowText(context, shared.hCimButton, RibbonTextBuffer);
        }
        shared.hCimTop = context.windows.GetTopWindow(shared.hCimMDIClient);
        const std::string title = ReadWindowText(context, shared.hCimTop, RibbonTextBuffer);
        context.pump.DoEvents();
        if (IsTerminalTitle(title))
            MeterTerminal(context, window);
        if (positionOf(title, "+") > 0) {
            shared.SegmentStart = context.clock.Now();
            MeterPlusWindow(context, window, PlusWindowDescription(title));
        }
        ShowCaption(window, "Basic");
        shared.hCimButton = next;
    }
}

} // namespace

void TimerWait(const Context &context, MeterWindowView &window, int milliseconds)
{
    window.SetTimer1(milliseconds, true);
    context.shared.WaitFlag = true;
    PollRest rest(context.pump);
    while (context.shared.WaitFlag) {
        rest();
        context.pump.DoEvents();
    }
}

void Timer1Tick(const Context &context, MeterWindowView &window)
{
    window.SetTimer1(300, false);
    context.shared.WaitFlag = false;
}

void SyncMeterVisibility(const Context &context, MeterWindowView &window)
{
    context.pump.DoEvents();
    const std::int32_t style = context.windows.GetWindowLong(context.shared.hCimMain, GWL_STYLE);
    if (IsMinimizedStyle(style)) {
        if (window.IsVisible())
            window.Hide();
    } else if (!window.IsVisible()) {
        window.Show();
    }
}

void ShowCaption(MeterWindowView &window, std::string_view caption)
{
    if (window.Caption() != caption)
        window.SetCaption(caption);
}

void MeterLoop(const Context &context, MeterWindowView &window)
{
    Shared &shared = context.shared;
    // A round, and a look of the connected scan, that would only see what the last one saw waits
    // for a change instead.
    PollRest rest(context.pump, RestBound);
    while (context.programs.GetModuleUsage(shared.CimInstance) != 0 && !desktopLost(context)) {
        rest();
        SyncMeterVisibility(context, window);
        context.pump.DoEvents();
        ShowCaption(window, "Off-Line");

        for (int pass = 1; pass <= Passes; ++pass) {
            Hwnd child = firstRibbonChild(context);
            for (int button = 1; button <= RibbonChildren; ++button) {
                std::string text = ReadWindowText(context, child, RibbonTextBuffer);
                const Hwnd next = nextSibling(context, child);
                context.pump.DoEvents();
                SyncMeterVisibility(context, window);
                PollRest connected(context.pump, RestBound);
                while (IsConnectionText(text)) {
                    connected();
                    // On line: once the child has lost its text this pass ends, and three more
                    // passes must miss it before the connection counts as over.
                    button = RibbonChildren;
                    pass = 1;
                    const DateTime now = context.clock.Now();
                    if (!shared.NetworkStart)
                        shared.NetworkStart = now;
                    if (!shared.BasicStart)
                        shared.BasicStart = now;
                    ShowCaption(window, "Basic");
                    SyncMeterVisibility(context, window);
                    context.pump.DoEvents();
                    ScanConnected(context, window);
                    text = ReadWindowText(context, child, RibbonTextBuffer);
                }
                child = next;
            }
        }

        // Both fees end where the passes found the connection gone: a message the basic entries
        // bring up (the spending limit, a full disk) stays open for as long as the user takes,
        // and that time is not connect time.
        const DateTime end = context.clock.Now();
        if (shared.BasicStart)
            BookBasicCharges(context, end);
        if (shared.NetworkStart)
            BookNetworkCharges(context, end);
    }
    if (desktopLost(context)) {
        context.dialogs.MsgBox(desktopLostText(context.windows.lostReason()), MB_OK | MB_ICONSTOP,
                               ApplicationTitle);
        context.programs.EndProgram(1);
        return;
    }
    context.programs.EndProgram(0);
}

void MeterSurchargeArea(const Context &context, MeterWindowView &window)
{
    Shared &shared = context.shared;
    shared.SegmentStart = context.clock.Now();
    std::string title = ReadWindowText(context, shared.hCimMain, MainTitleBuffer);
    AreaMarkers markers = AreaMarkersOf(title);
    while (markers.any()) {
        // The markers of this look choose the description and the rate; they are not looked at
        // again while the minutes run.
        const SurchargeArea area = *SurchargeAreaOf(title, markers);
        const Currency rate = SurchargeRate(shared, area.kind);
        Currency amount;

        std::int16_t shown = 0;
        shared.MeterMinutes = 1;
        std::string leave;
        do {
            shared.ChargePending = true;
            shared.MeterMinutes = segmentMinutes(context);
            if (shared.MeterMinutes != shown) {
                shown = shared.MeterMinutes;
                amount = SurchargeAmount(shared.MeterMinutes, rate);
                ShowCaption(window, RunningCaption(shared.MeterMinutes, amount));
            }
            SyncMeterVisibility(context, window);
            TimerWait(context, window, MinuteCountPause);
            leave = ReadWindowText(context, shared.hCimButton, RibbonTextBuffer);
            // The Leave scan goes by both spellings of the button, so the count does too: a
            // client that writes "LEAVE" is charged for the whole stay, not for its first minute.
        } while (IsLeaveText(leave));

        // The Leave button has gone; the charge is booked once the title has lost its markers,
        // or once a Leave button is there again: then the user went straight on into another
        // area, whose title the client shows in place of this one's, and that area is metered
        // below as a stay of its own.
        PollRest rest(context.pump, RestBound);
        while (markers.any() && !findLeaveButton(context)) {
            rest();
            title = ReadWindowText(context, shared.hCimMain, MainTitleBuffer);
            markers = AreaMarkersOf(title);
            context.pump.DoEvents();
        }
        if (shared.ChargePending)
            bookSurcharge(context, area.description, amount);

        // An area the client entered meanwhile (right after leaving this one, or while the limit
        // message was open) is metered as a stay of its own: from now, and for as long as its own
        // Leave button stays.
        title = ReadWindowText(context, shared.hCimMain, MainTitleBuffer);
        markers = AreaMarkersOf(title);
        if (markers.any()) {
            shared.SegmentStart = context.clock.Now();
            shared.hCimButton = findLeaveButton(context);
        }
    }
}

void MeterPlusWindow(const Context &context, MeterWindowView &window,
                     const std::string &description)
{
    Shared &shared = context.shared;
    std::string title = ReadWindowText(context, shared.hCimTop, PlusTitleBuffer);
    std::int16_t shown = 0;
    Currency amount;
    while (positionOf(title, "+") > 0) {
        shared.ChargePending = true;
        shared.MeterMinutes = segmentMinutes(context);
        if (shared.MeterMinutes != shown) {
            shown = shared.MeterMinutes;
            amount = SurchargeAmount(shared.MeterMinutes, shared.ExtendedRate);
            ShowCaption(window, RunningCaption(shared.MeterMinutes, amount));
        }
        SyncMeterVisibility(context, window);
        TimerWait(context, window, MinuteCountPause);
        title = ReadWindowText(context, shared.hCimTop, PlusTitleBuffer);
    }
    if (shared.ChargePending)
        bookSurcharge(context, description, amount);
    shared.SegmentStart.reset();
}

void MeterTerminal(const Context &context, MeterWindowView &window)
{
    Shared &shared = context.shared;
    ShowCaption(window, "Terminal");
    window.SetHeightTwips(MeterTerminalHeight);

    TerminalMinuteCount count;
    std::int16_t shown = 0;
    std::string description;
    Currency amount;
    PollRest rest(context.pump, RestBound);
    while (context.windows.IsWindowVisible(shared.hCimTop)) {
        rest();
        context.pump.DoEvents();
        // Metering runs from "Start" until "Stop", whatever the terminal window does meanwhile;
        // only a lost desktop ends it sooner, since the meter then ends with what it has counted.
        // The count goes on once more after the rest that took in "Stop", up to that moment.
        PollRest counting(context.pump, TerminalCountBound);
        while (shared.MeteringOn && !desktopLost(context)) {
            counting();
            shared.ChargePending = true;
            count.advance(shared, context.clock.Now());
            if (shared.MeterMinutes != shown) {
                shown = shared.MeterMinutes;
                switch (shared.TerminalRateKind) {
                case 1:
                    description = "Terminal Mode (+)";
                    amount = SurchargeAmount(shared.MeterMinutes, shared.ExtendedRate);
                    break;
                case 2:
                    description = "Terminal Mode ($)";
                    amount = SurchargeAmount(shared.MeterMinutes, shared.PremiumRate);
                    break;
                case 3:
                    description = "Terminal Mode (%)";
                    amount = SurchargeAmount(shared.MeterMinutes, shared.SpecialRate);
                    break;
                default:
                    break;
                }
                ShowCaption(window, RunningCaption(shared.MeterMinutes, amount));
            }
            SyncMeterVisibility(context, window);
            context.pump.DoEvents();
        }
        if (shared.ChargePending) {
            bookSurcharge(context, description, amount);
            amount = Currency();
        }
        shown = 0;
    }
    window.SetHeightTwips(MeterAfterTerminalHeight);
    window.SetStartEnabled(false);
}

} // namespace tollmark
