// LogFixture: a whole test context with small fixture log books, for the log window's actions.
#pragma once

#include "logbook/LogBook.h"
#include "logbook/LogGrid.h"
#include "logbook/ShownLog.h"
#include "platform/testing/TestContext.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tollmark {

class LogFixture : public ::testing::Test
{
protected:
    LogFixture() { shown.LogFile = ShownCurrentLog; }

    // A record as the system books it: 30-character description, the stamps of a booking.
    static LogRecord record(const std::string &description, std::int64_t raw,
                            const std::string &day = "Mon-01/15/96",
                            const std::string &time = "10:00")
    {
        return LogRecord{fixedDescription(description), Currency::fromRaw(raw), day, time};
    }
    // Writes `records` as the log book `name` in the program's directory.
    void writeLog(const std::string &name, const std::vector<LogRecord> &records) const
    {
        folder.write(name, "");
        LogBook book(folder.path(), name);
        for (const LogRecord &r : records)
            EXPECT_TRUE(book.append(r).ok());
    }
    // `n` records "Forum 1", "Forum 2", ... of 1.00, 2.00, ...
    static std::vector<LogRecord> numbered(int n)
    {
        std::vector<LogRecord> out;
        for (int i = 1; i <= n; ++i)
            out.push_back(record("Forum " + std::to_string(i), i * 10000));
        return out;
    }
    std::vector<LogRecord> readLog(const std::string &name) const
    {
        const Expected<std::vector<DecodedLogRecord>> decoded =
            LogBook(folder.path(), name).readAll();
        EXPECT_TRUE(decoded.ok()) << decoded.message();
        std::vector<LogRecord> out;
        for (const DecodedLogRecord &d : decoded.valueOr({}))
            out.push_back(d.record);
        return out;
    }
    std::string bytes(const std::string &name) const { return folder.read(name); }
    bool exists(const std::string &name) const
    {
        return std::filesystem::exists(folder.path() / name);
    }

    TestContext test;
    const TestFolder &folder = test.programFolder;
    FakePrograms &programs = test.programs;
    ManualClock &clock = test.clock; // Mon 15 Jan 1996 10:00
    ScriptedDialogs &dialogs = test.dialogs;
    Settings settings;
    ShownLog shown;
    Context &context = test.context;
};

} // namespace tollmark
