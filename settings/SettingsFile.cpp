// SettingsFile: single-key writes of "Tollmark.Ini" and the message when one fails.
#include "settings/SettingsFile.h"

#include <cassert>
#include <string>

namespace tollmark {

Status WriteSetting(const Context &context, const SettingDefinition &setting,
                    std::string_view value)
{
    return context.profile.WritePrivateProfileString(setting.sectionName(context.shared),
                                                     setting.key, value, SettingsFileName);
}

const SettingDefinition &setting(std::string_view key)
{
    const SettingDefinition *found = findSetting(key);
    assert(found);
    return *found;
}

void ReportSettingsWriteFailure(const Context &context, std::string_view consequence,
                                const Status &failure)
{
    context.dialogs.MsgBox(std::string(consequence) +
                               "\nThe settings file could not be written: " + failure.message(),
                           MB_OK | MB_ICONEXCLAMATION, ApplicationTitle);
}

} // namespace tollmark
