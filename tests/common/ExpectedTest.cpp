// Tests of Expected: the value of a failure cannot be taken, and a success is no failure.
#include "common/Expected.h"

#include <gtest/gtest.h>

#include <string>

using namespace tollmark;

TEST(ExpectedDeathTest, TakingTheValueOfAFailureStopsWithItsMessage)
{
    const Expected<std::string> failed =
        Expected<std::string>::failure("Tally.lg4: Permission denied");
    const std::string stop = "the value of a failure was taken: Tally\\.lg4: Permission denied";
    EXPECT_DEATH((void)failed.value(), stop);
    EXPECT_DEATH((void)*failed, stop);
    EXPECT_DEATH((void)failed->size(), stop);
    EXPECT_DEATH((void)Expected<std::string>::failure("gone").value(), "failure was taken: gone");
    EXPECT_EQ(failed.valueOr("none"), "none");
}

// The constructor's check is an assertion: it holds in the test builds.
TEST(ExpectedDeathTest, AFailureCannotBeMadeOfASuccess)
{
    EXPECT_DEATH((void)Expected<int>(Status::success()), "!m_status\\.ok\\(\\)");
}
