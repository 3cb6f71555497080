// ScratchLeftovers: the folders the program's scratch files lie in, and their clean-up.
#include "startup/ScratchLeftovers.h"

#include "logbook/LogBook.h"
#include "platform/AtomicFile.h"
#include "platform/FileNames.h"
#include "settings/SettingsTable.h"

#include <algorithm>
#include <filesystem>

namespace tollmark {

std::vector<std::string> RemoveScratchLeftovers(const Context &context)
{
    const std::filesystem::path program = context.programs.ProgramDirectory();
    const std::filesystem::path windows = context.programs.WindowsDirectory();
    // A file replaced through a link is replaced where the link leads, beside its scratch file.
    std::vector<std::filesystem::path> folders = {program, windows};
    for (const std::filesystem::path &file :
         {resolveFileName(windows, SettingsFileName), LogBook(program, CurrentLogName).path()})
        if (const std::optional<std::filesystem::path> target = followLinks(file))
            folders.push_back(target->parent_path());

    std::vector<std::string> removed;
    std::vector<std::filesystem::path> done;
    for (const std::filesystem::path &folder : folders) {
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::weakly_canonical(folder, ec);
        if (ec || std::find(done.begin(), done.end(), real) != done.end())
            continue;
        done.push_back(real);
        // "temp.inf" is the record removal's scratch file in the program's own directory only;
        // elsewhere a file of that name may well be someone else's.
        const std::vector<std::string> named = folder == program
                                                   ? std::vector<std::string>{ScratchFileName}
                                                   : std::vector<std::string>{};
        for (const std::filesystem::path &path : removeScratchLeftovers(folder, named))
            removed.push_back(path.string());
    }
    return removed;
}

} // namespace tollmark
