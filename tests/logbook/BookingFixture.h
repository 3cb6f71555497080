// BookingFixture: a whole test context whose bookings run the real limit check on a recording
// gauge.
#pragma once

#include "logbook/LogBook.h"
#include "meter/CheckMeterLimit.h"
#include "platform/testing/TestContext.h"
#include "tests/meter/RecordingGauge.h"

#include <gtest/gtest.h>

#include <string>

namespace tollmark {

class BookingFixture : public ::testing::Test
{
protected:
    BookingFixture()
    {
        shown.LogFile = CurrentLogName;
        context.checkMeterLimit = [this] { CheckMeterLimit(context, settings, shown, gauge); };
    }

    // A record as the system books it.
    static LogRecord record(const std::string &description, std::int64_t raw,
                            const std::string &day = "Mon-01/15/96",
                            const std::string &time = "10:00")
    {
        return LogRecord{description, Currency::fromRaw(raw), day, time};
    }
    LogBook currentLog() const { return LogBook(folder.path(), CurrentLogName); }
    std::string logBytes() const { return folder.read(CurrentLogName); }

    TestContext test;
    const TestFolder &folder = test.programFolder;
    FakePrograms &programs = test.programs;
    ManualClock &clock = test.clock; // Mon 15 Jan 1996 10:00
    ScriptedDialogs &dialogs = test.dialogs;
    Settings settings;
    ShownLog shown;
    Context &context = test.context;
    RecordingGauge gauge;
};

} // namespace tollmark
