// TestFolder: temporary folders for tests.
#include "platform/testing/TestFolder.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

namespace tollmark {

TestFolder::TestFolder()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    for (;;) {
        std::ostringstream name;
        name << "tollmark-test-" << rd() << '-' << counter++;
        m_path = base / name.str();
        if (std::filesystem::create_directory(m_path, ec))
            break;
    }
}

TestFolder::~TestFolder()
{
    std::error_code ec;
    // Restore write permission first, so tests that made folders read-only still clean up.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    // Links are passed over: the permissions would land on what they point to (a test's link to
    // /dev/zero, say).
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

void TestFolder::write(const std::string &relative, const std::string &bytes) const
{
    auto p = m_path / relative;
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string TestFolder::read(const std::string &relative) const
{
    std::ifstream in(m_path / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace tollmark
