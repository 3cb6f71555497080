// SettingsFile: writing settings to "Tollmark.Ini" and telling the user when a write fails.
#pragma once

#include "platform/Context.h"
#include "settings/SettingsTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// Writes `value` as the setting's key in its section (the rate section of `settings` for the nine
// rates).
Status WriteSetting(const Context &context, const Settings &settings,
                    const SettingDefinition &setting, std::string_view value);
// The row of the settings table for `key`; the key must be one of the table.
const SettingDefinition &setting(std::string_view key);

// The settings one operation writes together (the settings window's CLOSE): each set in its order,
// then all written with one replacement of the file, so that a crash leaves the file as it was
// before them all or as it is after them all, and a failure is told once.
class SettingsBatch
{
public:
    SettingsBatch(const Context &context, const Settings &settings)
        : m_context(context), m_settings(settings)
    {
    }
    void set(const SettingDefinition &setting, std::string value);
    Status write() const;

private:
    const Context &m_context;
    const Settings &m_settings;
    std::vector<ProfileWrite> m_writes;
};

// The message box for a failed write: `consequence` says what was not kept ("Your settings were
// not saved."), the failure names the file and the reason.
void ReportSettingsWriteFailure(const Context &context, std::string_view consequence,
                                const Status &failure);

} // namespace tollmark
