#include <gtest/gtest.h>

#include "core/CrashScreen.h"

namespace {

TEST(FatalErrorScreenDeathTest, StopsWithTheExactMessage) {
    EXPECT_EXIT(FatalErrorScreen("Out of memory!"), testing::ExitedWithCode(1), "^Out of memory!\n$");
    EXPECT_EXIT(FatalErrorf("bad file \"%s\" at %d", "stats/teams.dat", 12), testing::ExitedWithCode(1),
                "bad file \"stats/teams.dat\" at 12");
}

}  // namespace
