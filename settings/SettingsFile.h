// SettingsFile: writing settings to "Tollmark.Ini" and telling the user when a write fails.
#pragma once

#include "platform/Context.h"
#include "settings/SettingsTable.h"

#include <string_view>

namespace tollmark {

// Writes `value` as the setting's key in its section (the rate section for the nine rates).
Status WriteSetting(const Context &context, const SettingDefinition &setting,
                    std::string_view value);
// The row of the settings table for `key`; the key must be one of the table.
const SettingDefinition &setting(std::string_view key);

// Collects the outcome of the writes of one operation, so that a folder that cannot be written
// is reported once, not once per key.
class SettingsWrites
{
public:
    void note(Status status)
    {
        if (!status.ok() && m_failure.ok())
            m_failure = std::move(status);
    }
    bool failed() const { return !m_failure.ok(); }
    const Status &failure() const { return m_failure; }

private:
    Status m_failure = Status::success();
};

// The message box for a failed write: `consequence` says what was not kept ("Your settings were
// not saved."), the failure names the file and the reason.
void ReportSettingsWriteFailure(const Context &context, std::string_view consequence,
                                const Status &failure);

} // namespace tollmark
