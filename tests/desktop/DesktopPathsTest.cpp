// Tests of where the desktop socket lives and of the checks on its folder.
#include "platform/desktop/DesktopPaths.h"
#include "platform/testing/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tollmark;

namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv
{
public:
    // The value may come from a temporary string, since setenv copies it. The name is kept as a
    // bare pointer and must outlive the object; the tests pass literals.
    ScopedEnv(const char *name, const char *value) : m_name(name)
    {
        // Copied before the change below, because setenv and unsetenv may invalidate the pointer
        // getenv returned.
        if (const char *old = std::getenv(name))
            m_old = old;
        // Null removes the variable, while "" leaves it set but empty; the socket path test needs
        // both cases.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char *m_name;
    // Empty when the variable was not set at all, so that the destructor removes it rather than
    // leaving it set to "".
    std::optional<std::string> m_old;
};

} // namespace

TEST(DesktopPaths, TheSocketPathFollowsTheEnvironment)
{
    {
        ScopedEnv a("TOLLMARK_DESKTOP", "/somewhere/desk"), b("XDG_RUNTIME_DIR", "/run/user/7");
        EXPECT_EQ(DesktopPaths::defaultSocketPath(), "/somewhere/desk");
    }
    {
        // An empty override counts as none, so the runtime folder decides.
        ScopedEnv a("TOLLMARK_DESKTOP", ""), b("XDG_RUNTIME_DIR", "/run/user/7");
        EXPECT_EQ(DesktopPaths::defaultSocketPath(), "/run/user/7/tollmark-desktop");
    }
    {
        // With neither variable set, the effective user id keeps users apart: id 1000 gives
        // /tmp/tollmark-desktop-1000/socket.
        ScopedEnv a("TOLLMARK_DESKTOP", nullptr), b("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(DesktopPaths::defaultSocketPath(),
                  "/tmp/tollmark-desktop-" + std::to_string(::geteuid()) + "/socket");
    }
    EXPECT_EQ(DesktopPaths::lockPathFor("/a/b"), "/a/b.lock");
}

TEST(DesktopPaths, FoldersAreMadePrivateAndBadPathsRefused)
{
    TestFolder folder;
    // Neither a nor b exists yet, so both have to be made; the last part names the socket itself.
    std::string socket = folder.str() + "/a/b/desktop";
    ASSERT_TRUE(DesktopPaths::prepareFolder(socket).ok());
    struct stat st
    {
    };
    ASSERT_EQ(::stat((folder.str() + "/a/b").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(DesktopPaths::prepareFolder(socket).ok()); // again: it is there

    folder.write("file", "x");
    Status s = DesktopPaths::prepareFolder(folder.str() + "/file/desktop");
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("not a folder"), std::string::npos) << s.message();
    // 120 characters alone exceed the 108 bytes Linux has for a socket path, however short the
    // temp folder's name is.
    s = DesktopPaths::prepareFolder(folder.str() + "/" + std::string(120, 'x'));
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("longer than"), std::string::npos) << s.message();
    EXPECT_FALSE(DesktopPaths::checkSocketPath("").ok());
}

TEST(DesktopPaths, TheServerProgramComesFromTheEnvironmentFirst)
{
    TestFolder folder;
    folder.write("server", "#!/bin/sh\n");
    std::string path = folder.str() + "/server";
    ::chmod(path.c_str(), 0700);
    {
        ScopedEnv a("TOLLMARK_DESKTOP_SERVER", path.c_str());
        EXPECT_EQ(DesktopPaths::serverProgram(), path);
    }
    {
        // Named but missing: nothing else is tried behind the user's back.
        ScopedEnv a("TOLLMARK_DESKTOP_SERVER", (folder.str() + "/missing").c_str());
        EXPECT_EQ(DesktopPaths::serverProgram(), "");
    }
    // Unset, not empty, so a value from the caller's environment cannot decide the result.
    ScopedEnv a("TOLLMARK_DESKTOP_SERVER", nullptr);
    EXPECT_NE(DesktopPaths::serverProgram(), ""); // the one this build made
}
