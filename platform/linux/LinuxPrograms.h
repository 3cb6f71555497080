// LinuxPrograms: program start with posix_spawn, the program's folders and its end.
#pragma once

#include "platform/Programs.h"

#include <map>
#include <sys/types.h>

namespace tollmark {

// Folders: the Windows directory is $WINDIR, else $XDG_CONFIG_HOME/tollmark (~/.config/tollmark);
// the program directory is $TOLLMARK_HOME, else $XDG_DATA_HOME/tollmark (~/.local/share/tollmark),
// created on first use. Started programs inherit the environment and the current directory.
class LinuxPrograms : public Programs
{
public:
    LinuxPrograms(int argc, char **argv);
    ~LinuxPrograms() override;

    Expected<HInstance> StartProgram(std::string_view file,
                                     const std::vector<std::string> &arguments,
                                     int showStyle) override;
    int GetModuleUsage(HInstance instance) override;
    std::string CurrentDirectory() override;
    Status SetCurrentDirectory(std::string_view path) override;
    std::string ProgramDirectory() override;
    std::string WindowsDirectory() override;
    std::string CommandLine() override;
    void EndProgram(int exitCode) override;

    // The folder rules above, for tools that need them without a Programs object.
    static std::string defaultProgramDirectory();
    static std::string defaultWindowsDirectory();

private:
    std::string m_commandLine;
    std::map<HInstance, pid_t> m_children;
    HInstance m_nextInstance = 1;
};

} // namespace tollmark
