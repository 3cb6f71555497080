// BookingFixture: a program directory, clock, dialogs and gauge for booking and limit tests.
#pragma once

#include "common/Shared.h"
#include "logbook/BookingContext.h"
#include "logbook/LogBook.h"
#include "platform/testing/FakePrograms.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestFolder.h"
#include "tests/logbook/RecordingGauge.h"

#include <gtest/gtest.h>

#include <string>

namespace tollmark {

class BookingFixture : public ::testing::Test
{
protected:
    BookingFixture()
    {
        programs.programDirectory = folder.str();
        programs.currentDirectory = "/";
        shared.LogFile = "tally.lg4";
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

    TestFolder folder;
    FakePrograms programs;
    ManualClock clock; // Mon 15 Jan 1996 10:00
    ScriptedDialogs dialogs;
    RecordingGauge gauge;
    Shared shared;
    BookingContext context{shared, clock, programs, dialogs, gauge};
};

} // namespace tollmark
