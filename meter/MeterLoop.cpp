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
std::int16_t segmentMinutes(const Meter &meter)
{
    const Context &context = meter.context;
    const MeterState &state = meter.state;
    const DateTime now = context.clock.Now();
    return StartedMinuteCount(state.SegmentStart.value_or(now), now);
}

// Books the surcharge that has run and ends it: nothing is pending and no minute is counted.
void bookSurcharge(Meter &meter, const std::string &description, Currency amount)
{
    MeterState &state = meter.state;
    AppendLogRecord(meter.context, description, amount);
    state.ChargePending = false;
    state.MeterMinutes = 0;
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

Hwnd firstRibbonChild(const Meter &meter)
{
    return meter.context.windows.GetWindow(meter.cim.hCimRibbon, GW_CHILD);
}

// The first of up to 18 ribbon children that reads "Leave", or 0.
Hwnd findLeaveButton(const Meter &meter)
{
    const Context &context = meter.context;
    Hwnd child = firstRibbonChild(meter);
    for (int k = 1; k <= RibbonChildren && child; ++k) {
        if (IsLeaveText(ReadWindowText(context, child, RibbonTextBuffer)))
            return child;
        child = nextSibling(context, child);
    }
    return 0;
}

// The connected scan: up to 18 ribbon children, each looked at for "Leave" (and while it stays,
// the area it stands for), then the client's active document for the terminal and a forum "+".
void ScanConnected(Meter &meter)
{
    const Context &context = meter.context;
    MeterWindowView &window = meter.window;
    MeterState &state = meter.state;
    const CimWindows &cim = meter.cim;
    state.hCimButton = firstRibbonChild(meter);
    for (int k = 1; k <= RibbonChildren; ++k) {
        std::string text = ReadWindowText(context, state.hCimButton, RibbonTextBuffer);
        const Hwnd next = nextSibling(context, state.hCimButton);
        SyncMeterVisibility(meter);
        while (IsLeaveText(text)) {
            k = RibbonChildren;
            TimerWait(meter, LeaveScanPause);
            const std::string status = ReadWindowText(context, cim.hCimStatic, RibbonTextBuffer);
            context.pump.DoEvents();
            if (IsExtendedStatus(status)) {
                state.SegmentStart = context.clock.Now();
                MeterSurchargeArea(meter);
            }
            state.hCimTop = context.windows.FindWindow(DialogClass, std::nullopt);
            if (IsTerminalTitle(ReadWindowText(context, state.hCimTop, RibbonTextBuffer)))
                MeterTerminal(meter);
            SyncMeterVisibility(meter);
            text = ReadWindowText(context, state.hCimButton, RibbonTextBuffer);
        }
        state.hCimTop = context.windows.GetTopWindow(cim.hCimMDIClient);
        const std::string title = ReadWindowText(context, state.hCimTop, RibbonTextBuffer);
        context.pump.DoEvents();
        if (IsTerminalTitle(title))
            MeterTerminal(meter);
        if (positionOf(title, "+") > 0) {
            state.SegmentStart = context.clock.Now();
            MeterPlusWindow(meter, PlusWindowDescription(title));
        }
        ShowCaption(window, "Basic");
        state.hCimButton = next;
    }
}

} // namespace

void TimerWait(Meter &meter, int milliseconds)
{
    const Context &context = meter.context;
    MeterWindowView &window = meter.window;
    MeterState &state = meter.state;
    window.SetTimer1(milliseconds, true);
    state.WaitFlag = true;
    PollRest rest(context.pump);
    while (state.WaitFlag) {
        rest();
        context.pump.DoEvents();
    }
}

void Timer1Tick(Meter &meter)
{
    MeterWindowView &window = meter.window;
    MeterState &state = meter.state;
    window.SetTimer1(300, false);
    state.WaitFlag = false;
}

void SyncMeterVisibility(Meter &meter)
{
    const Context &context = meter.context;
    MeterWindowView &window = meter.window;
    const CimWindows &cim = meter.cim;
    context.pump.DoEvents();
    const std::int32_t style = context.windows.GetWindowLong(cim.hCimMain, GWL_STYLE);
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

void MeterLoop(Meter &meter)
{
    const Context &context = meter.context;
    MeterWindowView &window = meter.window;
    MeterState &state = meter.state;
    const CimWindows &cim = meter.cim;
    // A round, and a look of the connected scan, that would only see what the last one saw waits
    // for a change instead.
    PollRest rest(context.pump, RestBound);
    while (context.programs.GetModuleUsage(cim.CimInstance) != 0 && !desktopLost(context)) {
        rest();
        SyncMeterVisibility(meter);
        context.pump.DoEvents();
        ShowCaption(window, "Off-Line");

        for (int pass = 1; pass <= Passes; ++pass) {
            Hwnd child = firstRibbonChild(meter);
            for (int button = 1; button <= RibbonChildren; ++button) {
                std::string text = ReadWindowText(context, child, RibbonTextBuffer);
                const Hwnd next = nextSibling(context, child);
                context.pump.DoEvents();
                SyncMeterVisibility(meter);
                PollRest connected(context.pump, RestBound);
                while (IsConnectionText(text)) {
                    connected();
                    // On line: once the child has lost its text this pass ends, and three more
                    // passes must miss it before the connection counts as over.
                    button = RibbonChildren;
                    pass = 1;
                    const DateTime now = context.clock.Now();
                    if (!state.NetworkStart)
                        state.NetworkStart = now;
                    if (!state.BasicStart)
                        state.BasicStart = now;
                    ShowCaption(window, "Basic");
                    SyncMeterVisibility(meter);
                    context.pump.DoEvents();
                    ScanConnected(meter);
                    text = ReadWindowText(context, child, RibbonTextBuffer);
                }
                child = next;
            }
        }

        // Both fees end where the passes found the connection gone: a message the basic entries
        // bring up (the spending limit, a full disk) stays open for as long as the user takes,
        // and that time is not connect time.
        const DateTime end = context.clock.Now();
        if (state.BasicStart)
            BookBasicCharges(context, meter.settings, state, end);
        if (state.NetworkStart)
            BookNetworkCharges(context, meter.settings, state, end);
    }
    if (desktopLost(context)) {
        context.dialogs.MsgBox(desktopLostText(context.windows.lostReason()), MB_OK | MB_ICONSTOP,
                               ApplicationTitle);
        context.programs.EndProgram(1);
        return;
    }
    context.programs.EndProgram(0);
}

void MeterSurchargeArea(Meter &meter)
{
    const Context &context = meter.context;
    MeterWindowView &window = meter.window;
    MeterState &state = meter.state;
    const Settings &settings = meter.settings;
    const CimWindows &cim = meter.cim;
    state.SegmentStart = context.clock.Now();
    std::string title = ReadWindowText(context, cim.hCimMain, MainTitleBuffer);
    AreaMarkers markers = AreaMarkersOf(title);
    while (markers.any()) {
        // The markers of this look choose the description and the rate; they are not looked at
        // again while the minutes run.
        const SurchargeArea area = *SurchargeAreaOf(title, markers);
        const Currency rate = SurchargeRate(settings, area.kind);
        Currency amount;

        std::int16_t shown = 0;
        state.MeterMinutes = 1;
        std::string leave;
        do {
            state.ChargePending = true;
            state.MeterMinutes = segmentMinutes(meter);
            if (state.MeterMinutes != shown) {
                shown = state.MeterMinutes;
                amount = SurchargeAmount(state.MeterMinutes, rate);
                ShowCaption(window, RunningCaption(state.MeterMinutes, amount));
            }
            SyncMeterVisibility(meter);
            TimerWait(meter, MinuteCountPause);
            leave = ReadWindowText(context, state.hCimButton, RibbonTextBuffer);
            // The Leave scan goes by both spellings of the button, so the count does too: a
            // client that writes "LEAVE" is charged for the whole stay, not for its first minute.
        } while (IsLeaveText(leave));

        // The Leave button has gone; the charge is booked once the title has lost its markers,
        // or once a Leave button is there again: then the user went straight on into another
        // area, whose title the client shows in place of this one's, and that area is metered
        // below as a stay of its own.
        PollRest rest(context.pump, RestBound);
        while (markers.any() && !findLeaveButton(meter)) {
            rest();
            title = ReadWindowText(context, cim.hCimMain, MainTitleBuffer);
            markers = AreaMarkersOf(title);
            context.pump.DoEvents();
        }
        if (state.ChargePending)
            bookSurcharge(meter, area.description, amount);

        // An area the client entered meanwhile (right after leaving this one, or while the limit
        // message was open) is metered as a stay of its own: from now, and for as long as its own
        // Leave button stays.
        title = ReadWindowText(context, cim.hCimMain, MainTitleBuffer);
        markers = AreaMarkersOf(title);
        if (markers.any()) {
            state.SegmentStart = context.clock.Now();
            state.hCimButton = findLeaveButton(meter);
        }
    }
}

void MeterPlusWindow(Meter &meter, const std::string &description)
{
    const Context &context = meter.context;
    MeterWindowView &window = meter.window;
    MeterState &state = meter.state;
    const Settings &settings = meter.settings;
    std::string title = ReadWindowText(context, state.hCimTop, PlusTitleBuffer);
    std::int16_t shown = 0;
    Currency amount;
    while (positionOf(title, "+") > 0) {
        state.ChargePending = true;
        state.MeterMinutes = segmentMinutes(meter);
        if (state.MeterMinutes != shown) {
            shown = state.MeterMinutes;
            amount = SurchargeAmount(state.MeterMinutes, settings.ExtendedRate);
            ShowCaption(window, RunningCaption(state.MeterMinutes, amount));
        }
        SyncMeterVisibility(meter);
        TimerWait(meter, MinuteCountPause);
        title = ReadWindowText(context, state.hCimTop, PlusTitleBuffer);
    }
    if (state.ChargePending)
        bookSurcharge(meter, description, amount);
    state.SegmentStart.reset();
}

void MeterTerminal(Meter &meter)
{
    const Context &context = meter.context;
    MeterWindowView &window = meter.window;
    MeterState &state = meter.state;
    const Settings &settings = meter.settings;
    ShowCaption(window, "Terminal");
    window.SetHeightTwips(MeterTerminalHeight);

    TerminalMinuteCount count;
    std::int16_t shown = 0;
    std::string description;
    Currency amount;
    PollRest rest(context.pump, RestBound);
    while (context.windows.IsWindowVisible(state.hCimTop)) {
        rest();
        context.pump.DoEvents();
        // Metering runs from "Start" until "Stop", whatever the terminal window does meanwhile;
        // only a lost desktop ends it sooner, since the meter then ends with what it has counted.
        // The count goes on once more after the rest that took in "Stop", up to that moment.
        PollRest counting(context.pump, TerminalCountBound);
        while (state.MeteringOn && !desktopLost(context)) {
            counting();
            state.ChargePending = true;
            count.advance(state, context.clock.Now());
            if (state.MeterMinutes != shown) {
                shown = state.MeterMinutes;
                if (const std::optional<SurchargeKind> kind = state.TerminalRateKind) {
                    description = TerminalModeDescription(*kind);
                    amount = SurchargeAmount(state.MeterMinutes, SurchargeRate(settings, *kind));
                }
                ShowCaption(window, RunningCaption(state.MeterMinutes, amount));
            }
            SyncMeterVisibility(meter);
            context.pump.DoEvents();
        }
        if (state.ChargePending) {
            bookSurcharge(meter, description, amount);
            amount = Currency();
        }
        shown = 0;
    }
    window.SetHeightTwips(MeterAfterTerminalHeight);
    window.SetStartEnabled(false);
}

} // namespace tollmark
