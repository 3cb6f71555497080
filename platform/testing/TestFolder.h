// TestFolder: a fresh temporary folder for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace tollmark {

class TestFolder
{
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder &) = delete;
    TestFolder &operator=(const TestFolder &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    // Writes `bytes` to the file at `relative`, creating folders on the way.
    void write(const std::string &relative, const std::string &bytes) const;
    // The whole content of the file at `relative`, or empty when it cannot be read.
    std::string read(const std::string &relative) const;

private:
    std::filesystem::path m_path;
};

} // namespace tollmark
