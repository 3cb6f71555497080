// StartupFixture: a whole test context with a recording start-up window and the simulated client
// ready to be started as another program of the in-process desktop.
#pragma once

#include "logbook/LogBook.h"
#include "logbook/ShownLog.h"
#include "platform/testing/TestContext.h"
#include "settings/Settings.h"
#include "startup/ClientLaunch.h"
#include "startup/StartupView.h"
#include "tools/wincim/CimSimulator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tollmark {

// Records what is drawn and done, in order. Text is 100 twips a character wide.
class RecordingStartupView : public StartupView
{
public:
    // The font and position are copied when Print runs, so a later SetFontSize or SetCurrentX
    // doesn't change lines already recorded.
    struct Printed
    {
        std::string text;
        double points;
        bool bold;
        int x;
    };
    // Unload clears this; a test that runs a second start-up on the same view sets it back to true
    // or assigns a fresh view.
    bool visible = true;
    std::string caption;
    int width = 4665;
    std::vector<Printed> printed;
    std::vector<std::string> events; // "unload", "meter", "settings"
    std::function<void()> onShowMeter;

    bool IsVisible() override { return visible; }
    std::string Caption() override { return caption; }
    int WidthTwips() override { return width; }
    // Only the text and the position are reset; font size and weight carry over to the next Print.
    void Cls() override
    {
        printed.clear();
        x = 0;
    }
    void SetFontSize(double p) override { points = p; }
    void SetFontBold(bool b) override { bold = b; }
    // The width ignores the font, so centred positions can be worked out by hand: "Tollmark" is
    // 800 wide, which in 4665 starts at (4665 - 800) / 2 = 1932.
    int TextWidth(std::string_view text) override { return 100 * static_cast<int>(text.size()); }
    void SetCurrentX(int twips) override { x = twips; }
    void Print(std::string_view text) override
    {
        printed.push_back({std::string(text), points, bold, x});
        // Back to the left edge: a line printed without its own SetCurrentX is recorded at 0.
        x = 0;
    }
    void Unload() override
    {
        visible = false;
        events.push_back("unload");
    }
    void ShowMeterWindow() override
    {
        // Recorded before the callback, so onShowMeter already sees "meter" in events.
        events.push_back("meter");
        if (onShowMeter)
            onShowMeter();
    }
    void ShowSettingsWindow() override { events.push_back("settings"); }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Printed &p : printed)
            out.push_back(p.text);
        return out;
    }

private:
    double points = 8.25;
    bool bold = false;
    int x = 0;
};

class StartupFixture : public ::testing::Test
{
protected:
    StartupFixture()
    {
        std::filesystem::create_directories(cimFolder);
        // Any other folder or file name fails here, which is how tests make the launch ask for the
        // folder again.
        programs.onStart = [this](const FakePrograms::StartCall &call) -> Expected<HInstance> {
            if (call.directory != cimFolder.string() || call.file != "wincim.exe")
                return Status::failure(call.file + ": No such file");
            cimWindows = std::make_unique<ModelWindowSystem>(test.desktop, "wincim.exe");
            cim = std::make_unique<CimSimulator>(*cimWindows, clock, cimOptions);
            if (Status s = cim->start(); !s.ok())
                return s;
            // Reached only once the simulator has started; a count of 0 for an instance is how a
            // test says that its program has ended.
            programs.moduleUsage[7] = 1;
            return HInstance{7};
        };
        // Each round of events is a second of the client's time.
        test.pump.step = [this] {
            // The clock moves first, so the client's tick runs at the new time, and onEvents then
            // sees what that tick did.
            clock.advance(1);
            if (cim)
                cim->tick();
            if (onEvents)
                onEvents();
        };
    }

    void writeSettings(const std::string &text) { test.windowsFolder.write("Tollmark.Ini", text); }
    std::string settingsText() const { return test.windowsFolder.read("Tollmark.Ini"); }
    // The settings with a start option and the client's folder, plus `more` lines.
    void writeStartable(const std::string &option, const std::string &more = "")
    {
        // A fee of 0 already marked Jan, the month the fixture's clock starts in, books nothing.
        // `more` comes last, so it can add [Startup] keys or open another section.
        writeSettings("[Startup]\r\nStart-OPT=" + option + "\r\nWinCimPath=" + cimFolder.string() +
                      "\r\nMonthly-Basic-Rate=0\\Jan\r\n" + more);
    }
    std::vector<LogRecord> logRecords() const
    {
        // No log and a log that can't be read both give an empty list.
        if (!std::filesystem::exists(test.programFolder.path() / CurrentLogName))
            return {};
        const Expected<std::vector<DecodedLogRecord>> all =
            LogBook(test.programFolder.path(), CurrentLogName).readAll();
        if (!all)
            return {};
        std::vector<LogRecord> out;
        for (const DecodedLogRecord &d : *all)
            out.push_back(d.record);
        return out;
    }
    std::vector<std::string> messages() const { return dialogs.messages(); }

    // Declared first because the references below bind to its members and cimFolder is built from
    // its program folder.
    TestContext test;
    Settings settings;
    ShownLog shown;
    // The client's windows, as the launch found them.
    CimWindows found;
    ManualClock &clock = test.clock; // Mon 15 Jan 1996 10:00
    FakePrograms &programs = test.programs;
    ScriptedDialogs &dialogs = test.dialogs;
    const Context &context = test.context;
    RecordingStartupView view;
    std::filesystem::path cimFolder = test.programFolder.path() / "cserve" / "wincim";
    // Read when the client starts, so a test changes it before the launch.
    CimOptions cimOptions;
    // Declared before cim, so the simulator is destroyed before the windows it was built on.
    std::unique_ptr<ModelWindowSystem> cimWindows;
    std::unique_ptr<CimSimulator> cim;
    // May capture a test's locals; a test that loops clears it before they go out of scope.
    std::function<void()> onEvents;
};

} // namespace tollmark
