// FakePrograms: program control for tests, with real folders and no real processes.
#pragma once

#include "platform/Programs.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

namespace tollmark {

// Directories are real folders (tests make them under a temporary folder) but the current
// directory is kept here, not in the process, so tests do not disturb one another. Starting a
// program calls `onStart`, which plays the program (in-process simulated client) and returns its
// instance, or fails. EndProgram only records the request.
class FakePrograms : public Programs
{
public:
    std::string currentDirectory;
    std::string startDirectory = "/";
    std::string programDirectory;
    std::string windowsDirectory;
    std::string companionDirectory;
    std::string commandLine;
    std::optional<int> endRequested;

    struct StartCall
    {
        std::string directory;
        std::string file;
        std::vector<std::string> arguments;
        int showStyle;
    };
    std::vector<StartCall> starts;
    std::function<Expected<HInstance>(const StartCall &)> onStart;
    std::map<HInstance, int> moduleUsage; // instance -> usage count

    Expected<HInstance> StartProgram(std::string_view file,
                                     const std::vector<std::string> &arguments,
                                     int showStyle) override
    {
        StartCall call{currentDirectory, std::string(file), arguments, showStyle};
        starts.push_back(call);
        if (onStart)
            return onStart(call);
        return Status::failure(std::string(file) + ": no such program");
    }
    int GetModuleUsage(HInstance instance) override
    {
        auto it = moduleUsage.find(instance);
        return it == moduleUsage.end() ? 0 : it->second;
    }
    std::string CurrentDirectory() override { return currentDirectory; }
    Status SetCurrentDirectory(std::string_view path) override
    {
        std::error_code ec;
        std::filesystem::path p(path);
        if (p.is_relative())
            p = std::filesystem::path(currentDirectory) / p;
        if (path.empty() || !std::filesystem::is_directory(p, ec))
            return Status::failure(std::string(path) + ": no such directory");
        currentDirectory = p.lexically_normal().string();
        return Status::success();
    }
    std::string StartDirectory() override { return startDirectory; }
    std::string ProgramDirectory() override
    {
        std::error_code ec;
        std::filesystem::create_directories(programDirectory, ec);
        return programDirectory;
    }
    std::string WindowsDirectory() override { return windowsDirectory; }
    std::string CompanionDirectory() override { return companionDirectory; }
    std::string CommandLine() override { return commandLine; }
    void EndProgram(int exitCode) override
    {
        if (!endRequested)
            endRequested = exitCode;
    }
};

} // namespace tollmark
