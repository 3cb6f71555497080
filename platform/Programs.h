// Programs: starting other programs, the program's own places and its end.
#pragma once

#include "common/Expected.h"
#include "common/Handles.h"

#include <string>
#include <string_view>
#include <vector>

namespace tollmark {

// Window-show styles of StartProgram.
enum : int
{
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3
};

class Programs
{
public:
    virtual ~Programs() = default;

    // Starts the program file `file` with `arguments`. A file name without a directory is looked
    // up in the current directory (letter case ignored); a path with "\" or "/" is taken as it is,
    // relative to the current directory. Nothing passes through a shell.
    // Answers the started program's instance handle, never 0. A file that cannot be started
    // says why: not found, not a program, not allowed to run, or the system's refusal.
    virtual Expected<HInstance> StartProgram(std::string_view file,
                                             const std::vector<std::string> &arguments,
                                             int showStyle) = 0;
    // 1 while the started program runs, 0 once it has ended or for an unknown instance.
    virtual int GetModuleUsage(HInstance instance) = 0;

    virtual std::string CurrentDirectory() = 0;
    // Fails when the directory does not exist, is no folder or may not be entered, saying which
    // and the system's reason; the current directory stays as it was.
    virtual Status SetCurrentDirectory(std::string_view path) = 0;
    // The folder the program was started in: relative folders the user types are taken from it.
    virtual std::string StartDirectory() = 0;
    // Where the log books, scratch files and the read-me live; exists once this returns.
    virtual std::string ProgramDirectory() = 0;
    // Where "Tollmark.Ini" lives.
    virtual std::string WindowsDirectory() = 0;
    // The folder of the program's own file, where the programs installed with it are (the text
    // viewer "write.exe"); empty when it cannot be told.
    virtual std::string CompanionDirectory() = 0;
    // The whole argument text: the arguments joined by single blanks; empty without arguments.
    virtual std::string CommandLine() = 0;
    // Ends the program at once with `exitCode`. The Linux implementation does not return; the
    // in-process one records the request and returns, so callers return straight after calling it.
    virtual void EndProgram(int exitCode) = 0;
};

} // namespace tollmark
