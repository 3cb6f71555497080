// tollmark: the program's entry point.
#include "common/Shared.h"
#include "common/SystemLocale.h"
#include "common/Text.h"
#include "platform/linux/LinuxProfile.h"
#include "platform/linux/LinuxPrograms.h"
#include "settings/SettingsTable.h"

#include <cstdio>
#include <variant>

using namespace tollmark;

int main(int argc, char **argv)
{
    takeSystemLocale(); // before anything shows money
    LinuxPrograms programs(argc, argv);
    LinuxProfile profile([&] { return programs.WindowsDirectory(); });
    Shared shared;
    shared.RateSection = programs.CommandLine().empty() ? "Startup" : programs.CommandLine();

    std::printf("Tollmark 4.09\n");
    std::printf("settings file: %s\n", profile.pathOf(SettingsFileName).c_str());
    std::printf("log books:     %s\n", programs.ProgramDirectory().c_str());
    std::printf("rate section:  [%s]\n", shared.RateSection.c_str());
    for (const SettingDefinition &d : settingsTable()) {
        char buffer[55] = {};
        profile.GetPrivateProfileString(d.sectionName(shared), d.key, d.defaultValue, buffer,
                                        sizeof buffer, SettingsFileName);
        std::string value = textBeforeNul(std::string_view(buffer, sizeof buffer));
        std::printf("  %-20s %s\n", d.key, value.empty() ? "(empty)" : value.c_str());
    }
    return 0;
}
