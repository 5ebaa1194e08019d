// Menu variables: bounds kept at their type, plain ones refusing at a bound,
// cyclic ones wrapping, unavailable values skipped, and a cyclic variable
// with nothing available stopping after one turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "menu/MenuVariable.h"

namespace menu_variable_test {

// Within the range 0 to 4 used below, this leaves 0, 1 and 4 available.
bool NotTwoOrThree(int64_t v) { return v != 2 && v != 3; }
bool Nothing(int64_t) { return false; }

TEST(MenuVariableTest, ACyclicByteWrapsBetweenZeroAndOne) {
    uint8_t value = 0;
    CyclicMenuVariable v(MenuVariable::kU8, &value, 0, 1);
    EXPECT_TRUE(v.Next());
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(v.Next());
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(v.Previous());
    EXPECT_EQ(value, 1);
}

// Increase, Decrease and Set report a refusal as false, while Next returns true even when the
// value stays put, so its result does not tell whether anything changed.
TEST(MenuVariableTest, APlainVariableRefusesAtItsBoundsAndKeepsItsValue) {
    int16_t value = 10;
    MenuVariable v(MenuVariable::kS16, &value, -5, 10);
    EXPECT_FALSE(v.Increase(1));
    EXPECT_TRUE(v.Next());  // refused, the value put back: true
    EXPECT_EQ(value, 10);
    EXPECT_FALSE(v.Set(11));
    EXPECT_TRUE(v.Set(-5));
    EXPECT_FALSE(v.Decrease(1));
    EXPECT_EQ(value, -5);
    // A small type never wraps inside the test.
    int8_t small = 126;
    MenuVariable s(MenuVariable::kS8, &small, -128, 127);
    EXPECT_TRUE(s.Increase(1));
    // 127 plus 1 stored in a signed byte would be -128, which lies inside the bounds; the check
    // must therefore see 128, not the wrapped value.
    EXPECT_FALSE(s.Increase(1));
    EXPECT_EQ(small, 127);
    EXPECT_FALSE(s.IsBounded(127));
    EXPECT_TRUE(s.IsBounded(126));
}

TEST(MenuVariableTest, UnavailableValuesAreSkippedOrTheStepIsRefused) {
    struct Case {
        bool cyclic;
        int start;
        bool up;
        int expect;
    };
    // Plain: up from 1 passes 2 and 3 to reach 4, and down from 4 comes to 1. Cyclic: up from 4
    // wraps to 0, and down from 0 wraps to 4.
    const std::vector<Case> cases = {
        {false, 1, true, 4}, {false, 4, false, 1}, {true, 4, true, 0}, {true, 0, false, 4}, {true, 1, true, 4},
    };
    for (const Case& c : cases) {
        int32_t value = c.start;
        // Both variables share one value, and just the one chosen by the case is stepped.
        MenuVariable plain(MenuVariable::kS32, &value, 0, 4, NotTwoOrThree);
        CyclicMenuVariable cyclic(MenuVariable::kS32, &value, 0, 4, NotTwoOrThree);
        MenuVariable& v = c.cyclic ? static_cast<MenuVariable&>(cyclic) : plain;
        EXPECT_TRUE(c.up ? v.Next() : v.Previous());
        EXPECT_EQ(value, c.expect) << c.cyclic << " " << c.start << " " << c.up;
        // Without the availability test the raw steps reach 2 and 3.
    }
    int32_t value = 1;
    MenuVariable raw(MenuVariable::kS32, &value, 0, 4, NotTwoOrThree);
    EXPECT_TRUE(raw.NextRaw());
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(raw.IsValueAvailable(value));
    // The search starts from the minimum, so it gives 0 although 1 is nearer to the current 2.
    EXPECT_TRUE(raw.SetToFirstAvailableValue());
    EXPECT_EQ(value, 0);
}

// With nothing available, a search for the next value would never end by itself. It stops once it
// is back at the starting 3, leaves the value there and still returns true.
TEST(MenuVariableTest, ACyclicVariableWithNothingAvailableStopsAfterOneTurn) {
    uint16_t value = 3;
    CyclicMenuVariable v(MenuVariable::kU16, &value, 0, 7, Nothing);
    EXPECT_TRUE(v.Next());
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(v.Previous());
    EXPECT_EQ(value, 3);
}

TEST(MenuVariableTest, MinimumEqualToMaximumHasNoRangeAndBoolsToggle) {
    uint32_t value = 5;
    MenuVariable single(MenuVariable::kU32, &value, 5, 5);
    EXPECT_FALSE(single.HasRange());
    EXPECT_FALSE(single.Increase(1));
    int32_t flag = 0;
    // A bool variable ignores its bounds: with 0 and 0 it still has a range and can be switched
    // on.
    MenuVariable plain(MenuVariable::kBool, &flag, 0, 0);
    EXPECT_TRUE(plain.HasRange());
    EXPECT_TRUE(plain.Next());
    // Already on, a plain bool refuses with false, unlike the plain number above, whose Next
    // returns true at its bound.
    EXPECT_FALSE(plain.Next());
    EXPECT_EQ(flag, 1);
    CyclicMenuVariable cyclic(MenuVariable::kBool, &flag, 0, 1);
    EXPECT_TRUE(cyclic.Next());
    EXPECT_EQ(flag, 0);
    // Anything but zero is stored as 1.
    EXPECT_TRUE(plain.Set(7));
    EXPECT_EQ(flag, 1);
    // Unsigned 64-bit bounds compare unsigned; a float refuses Set.
    uint64_t big = UINT64_MAX - 1;
    // The maximum passes through a signed parameter as -1; compared as signed, it would lie below
    // the minimum of 0 and refuse every step.
    MenuVariable u(MenuVariable::kU64, &big, 0, int64_t(UINT64_MAX));
    EXPECT_TRUE(u.Increase(1));
    EXPECT_FALSE(u.Increase(1));
    EXPECT_TRUE(u.IsBounded(int64_t(UINT64_MAX)));
    float f = 0.5f;
    CyclicMenuVariable fv(&f, 0.0f, 1.0f);
    EXPECT_FALSE(fv.Set(1));
    // 0.5 plus 0.75 is 1.25, past the maximum of 1, and the value becomes the minimum 0 rather
    // than the 0.25 left over.
    EXPECT_TRUE(fv.IncreaseFloat(0.75f));
    EXPECT_EQ(f, 0.0f);
}

}  // namespace menu_variable_test
