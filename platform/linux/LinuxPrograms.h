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
    std::string StartDirectory() override;
    std::string ProgramDirectory() override;
    std::string WindowsDirectory() override;
    std::string CompanionDirectory() override;
    std::string CommandLine() override;
    void EndProgram(int exitCode) override;

    // Readable once a started program has ended, until takeEnded() has taken that in: a program
    // that sleeps until something happens watches it, so that it learns of such an end at once.
    // -1 where the system cannot tell (no pidfd).
    int endedDescriptor() const { return m_ended; }
    // Takes in the ends the descriptor tells of and collects the programs that ended; answers
    // whether there were any. GetModuleUsage then answers 0 for those programs.
    bool takeEnded();

    // The folder rules above, for tools that need them without a Programs object.
    static std::string defaultProgramDirectory();
    static std::string defaultWindowsDirectory();

private:
    // Collects every started program that has ended, so that none lingers as a zombie (the
    // viewer Help starts is never asked about again); its instance then answers 0.
    void reapEnded();

    std::string m_commandLine;
    std::string m_startDirectory;
    std::map<HInstance, pid_t> m_children;
    int m_ended = -1; // an epoll set of the running children's pidfds
    HInstance m_nextInstance = 1;
};

} // namespace tollmark
