// SettingsFile: writes of "Tollmark.Ini" and the message when one fails.
#include "settings/SettingsFile.h"

#include <cassert>
#include <string>

namespace tollmark {

Status WriteSetting(const Context &context, const Settings &settings,
                    const SettingDefinition &setting, std::string_view value)
{
    return context.profile.WritePrivateProfileString(setting.sectionName(settings), setting.key,
                                                     value, SettingsFileName);
}

// The section name is taken now, so the entry keeps its section even if RateSection changes before
// write(). Nothing reaches the file yet.
void SettingsBatch::set(const SettingDefinition &setting, std::string value)
{
    m_writes.push_back({setting.sectionName(m_settings), setting.key, std::move(value)});
}

// The collected entries are not cleared, so a second call would send them all again.
Status SettingsBatch::write() const
{
    return m_context.profile.WritePrivateProfileStrings(m_writes, SettingsFileName);
}

// The reference stays valid for the rest of the program, since the row lies in the static table.
const SettingDefinition &setting(std::string_view key)
{
    const SettingDefinition *found = findSetting(key);
    assert(found);
    return *found;
}

void ReportSettingsWriteFailure(const Context &context, std::string_view consequence,
                                const Status &failure)
{
    // The consequence gets the first line and the reason the second, so `consequence` should be a
    // whole sentence.
    context.dialogs.MsgBox(std::string(consequence) +
                               "\nThe settings file could not be written: " + failure.message(),
                           MB_OK | MB_ICONEXCLAMATION, ApplicationTitle);
}

} // namespace tollmark
