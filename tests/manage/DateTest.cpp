// The management calendar: day numbers from 1 January 1900 (day 1).
#include <gtest/gtest.h>

#include "manage/season/Date.h"

namespace {

struct YmdCase {
    unsigned y, m, d;
    unsigned dayNumber;
    unsigned weekday;
};

TEST(Date, DayNumbersWeekdaysAndRoundTrips) {
    const YmdCase cases[] = {
        {1900, 1, 1, 1, 1},        // day 1, a Monday
        {1900, 12, 31, 365, 1},    // 1900 is no leap year
        {1900, 3, 1, 60, 4},       // follows 28 February 1900
        {2000, 2, 29, 36584, 2},   // 2000 is a leap year
        {2004, 7, 10, 38177, 6},   // a Saturday
        {2070, 12, 31, 62457, 3},  // the table's last day
    };
    for (const YmdCase& c : cases) {
        const Date date(c.y, c.m, c.d);
        EXPECT_EQ(static_cast<unsigned>(date), c.dayNumber) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(date.GetDayOfWeek(), c.weekday) << c.y << "-" << c.m << "-" << c.d;
        unsigned y, m, d;
        date.GetYmd(y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
    Date feb28(1900, 2, 28);
    ++feb28;
    unsigned y, m, d;
    feb28.GetYmd(y, m, d);
    EXPECT_EQ(m * 100 + d, 301u);
    EXPECT_EQ(Date(2005, 1, 1).DaysSince(Date(2004, 1, 1)), 366);
    EXPECT_EQ(Date(2004, 2, 10).GetNumDaysInMonth(), 29u);
    EXPECT_EQ(Date(1900, 2, 10).GetNumDaysInMonth(), 28u);
    EXPECT_EQ(Date().GetDayOfWeek(), 0u);
    Date().GetYmd(y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 19000100u);
    // Every day of the table comes back as itself, in order; past it, 2071.
    unsigned previous = 0;
    for (unsigned n = 1; n <= 62457; ++n) {
        Date(uint16_t(n)).GetYmd(y, m, d);
        const unsigned key = y * 10000 + m * 100 + d;
        ASSERT_GT(key, previous) << n;
        ASSERT_EQ(static_cast<unsigned>(Date(y, m, d)), n);
        previous = key;
    }
    Date(62458).GetYmd(y, m, d);
    EXPECT_EQ(y, 2071u);
    Date(65535).GetYmd(y, m, d);
    EXPECT_EQ(y, 2071u);
}

TEST(Date, LeapDaysAroundTheDate) {
    struct Case {
        unsigned y, m, d;
        bool before, after;
    } cases[] = {
        {2004, 2, 28, false, true},  // the year to come holds 29 February 2004
        {2004, 3, 1, true, false},
        {2003, 3, 1, false, true},   // the year to come holds 29 February 2004
        {2005, 2, 28, true, false},  // the year past holds 29 February 2004
        {2006, 6, 1, false, false},
    };
    for (const Case& c : cases) {
        const Date date(c.y, c.m, c.d);
        EXPECT_EQ(date.HasLeapDayInYearBefore(), c.before) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(date.HasLeapDayInYearAfter(), c.after) << c.y << "-" << c.m << "-" << c.d;
    }
    EXPECT_TRUE(Date::IsLeapYear(2000));
    EXPECT_FALSE(Date::IsLeapYear(1900));
    EXPECT_FALSE(Date::IsLeapYear(2100));
}

TEST(Date, EasterAndWeekdaysOnOrAfter) {
    struct Case {
        unsigned year, month, day;
    } easter[] = {{2005, 3, 27}, {2006, 4, 16}, {2008, 3, 23}, {2011, 4, 24}, {1943, 4, 25}, {2038, 4, 25}, {1913, 3, 23}};
    for (const Case& c : easter)
        EXPECT_EQ(static_cast<unsigned>(Date::GetEasterSunday(c.year)), static_cast<unsigned>(Date(c.year, c.month, c.day)))
            << c.year;
    // 4 January 2005 is a Tuesday; the first Saturday from it is the 8th.
    EXPECT_EQ(Date(2005, 1, 4).GetDayOfWeek(), 2u);
    EXPECT_EQ(static_cast<unsigned>(Date(2005, 1, 4, 6)), static_cast<unsigned>(Date(2005, 1, 8)));
    // On the weekday itself the date stands.
    EXPECT_EQ(static_cast<unsigned>(Date(2004, 7, 10, 6)), static_cast<unsigned>(Date(2004, 7, 10)));
    EXPECT_EQ(static_cast<unsigned>(Date(2004, 7, 4, 6)), 38177u);
}

}  // namespace

#include "tests/data/StatsWorldFixture.h"

namespace {

TEST(Date, WorldDescriptionsGiveTheirDayAsADate) {
    auto withDay = [](const std::string& day) {
        std::string text = kSmallWorld;
        text.replace(text.find("day 38960"), 9, "day " + day);
        return text;
    };
    WorldDescription world;
    std::string error;
    ASSERT_TRUE(ParseWorld(withDay("2004-07-10"), world, error)) << error;
    EXPECT_EQ(world.day, 38177);
    ASSERT_TRUE(ParseWorld(withDay("38960"), world, error)) << error;
    EXPECT_EQ(world.day, 38960);
    EXPECT_FALSE(ParseWorld(withDay("2005-02-29"), world, error));
    EXPECT_NE(error.find("expects a date from 1900-01-01 to 2070-12-31"), std::string::npos) << error;
}

}  // namespace
