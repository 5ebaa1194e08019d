// FOOTBALL_SUBSTITUTE's value: a side and a match minute.
#include <gtest/gtest.h>

#include "app/ForcedSubstitution.h"

namespace forced_substitution_test {

TEST(ForcedSubstitution, TheSettingIsASideAndAMinute) {
    struct Case {
        const char* value;
        bool ok;
        int32_t side, minute;
    } const cases[] = {
        {"0:0", true, 0, 0},   {"1:75", true, 1, 75}, {"0:120", true, 0, 120},
        {"2:10", false, 0, 0}, {"0:121", false, 0, 0}, {"0:", false, 0, 0},  {"0:1000", false, 0, 0},
        {"0:-5", false, 0, 0}, {"0;5", false, 0, 0},  {"1:5x", false, 0, 0}, {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t side = -1, minute = -1;
        EXPECT_EQ(ForcedSubstitution::Parse(c.value, &side, &minute), c.ok) << c.value;
        if (!c.ok) continue;
        EXPECT_EQ(side, c.side) << c.value;
        EXPECT_EQ(minute, c.minute) << c.value;
    }
}

TEST(ForcedSubstitution, ItIsAskedOnceAtItsMinute) {
    ForcedSubstitution unset(-1, 0);
    EXPECT_FALSE(unset.Armed());
    EXPECT_FALSE(unset.Update(90));
    // Before its minute it waits; the squads are not built here, so the ask
    // is refused, and it is not asked again.
    ForcedSubstitution forced(0, 30);
    EXPECT_FALSE(forced.Update(29));
    EXPECT_TRUE(forced.Armed());
    forced.Update(30);
    EXPECT_FALSE(forced.Armed());
}

}  // namespace forced_substitution_test
