// Help: installing the read-me and starting the viewer on it.
#include "logbook/Help.h"

#include "common/Text.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"

#include <filesystem>
#include <system_error>

namespace tollmark {

Status InstallReadme(const Context &context)
{
    const std::filesystem::path path =
        resolveFileName(context.programs.ProgramDirectory(), ReadmeName);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return Status::success();
    return replaceFileAtomically(path, std::string(ReadmeText()));
}

std::string HelpViewerPath(const Context &context, std::string_view windowsPath)
{
    std::string folder = trimmed(windowsPath);
    if (folder.empty()) {
        // The Windows directory, where Windows keeps its viewer. Here the settings live there, and
        // the viewer is installed beside Tollmark: that one serves unless the folder has its own.
        folder = context.programs.WindowsDirectory();
        const std::string companions = context.programs.CompanionDirectory();
        std::error_code ec;
        if (!companions.empty() &&
            !std::filesystem::exists(resolveFileName(folder, ViewerName), ec) &&
            std::filesystem::exists(resolveFileName(companions, ViewerName), ec))
            folder = companions;
    }
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder + ViewerName;
}

void StartHelp(const Context &context, std::string_view windowsPath)
{
    // A read-me that went missing is put back; if that fails, the viewer says the file is missing.
    (void)InstallReadme(context);
    const std::string readme =
        resolveFileName(context.programs.ProgramDirectory(), ReadmeName).string();
    const std::string viewer = HelpViewerPath(context, windowsPath);
    const Expected<HInstance> started =
        context.programs.StartProgram(viewer, {readme}, SW_SHOWNORMAL);
    if (!started)
        context.dialogs.MsgBox(
            "The help viewer could not be started.\n" + started.message() +
                "\n\"WindowsPath\" in Tollmark.Ini names the folder that holds " + ViewerName + ".",
            MB_OK | MB_ICONEXCLAMATION, ApplicationTitle);
}

} // namespace tollmark
