#pragma once
// The calendar of the management game: a 16-bit day number counted from
// 1 January 1900, which is day 1 (0 is the empty date). Gregorian, 1900 to
// 2070. It is the one calendar of the program: the stats tables' birthdays
// and the season's days use the same count, so the header stays free of any
// library and the stats code can use it without linking the management code.
#include <cstdint>

namespace date_detail {
// Days from 1 January 1900 to the end of each year 1900 to 2070, fixed at
// compile time (ages of every player a search meets come through here).
struct YearEnds {
    uint16_t ends[171];
};
constexpr YearEnds MakeYearEnds() {
    YearEnds t{};
    unsigned total = 0;
    for (unsigned y = 1900; y <= 2070; ++y) {
        total += (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 ? 366u : 365u;
        t.ends[y - 1900] = static_cast<uint16_t>(total);
    }
    return t;
}
inline constexpr YearEnds kYearEnds = MakeYearEnds();
}  // namespace date_detail

class Date {
public:
    static constexpr unsigned kFirstYear = 1900;
    static constexpr unsigned kLastYear = 2070;
    static_assert(sizeof date_detail::kYearEnds.ends / sizeof(uint16_t) == kLastYear - kFirstYear + 1);

    Date() = default;
    Date(const Date&) = default;
    Date& operator=(const Date&) = default;
    explicit Date(uint16_t dayNumber) : m_day(dayNumber) {}
    Date(unsigned year, unsigned month, unsigned day) : m_day(DayNumberFromYmd(year, month, day)) {}
    // The first date on or after the given one that falls on the weekday
    // (1 Monday … 7 Sunday).
    Date(unsigned year, unsigned month, unsigned day, unsigned weekday)
        : m_day(WeekdayOnOrAfter(year, month, day, weekday)) {}

    void SetDayNumber(uint16_t dayNumber) { m_day = dayNumber; }
    operator unsigned short() const { return m_day; }
    int32_t DaysSince(const Date& other) const { return static_cast<int32_t>(m_day) - other.m_day; }
    Date& operator++() {
        ++m_day;
        return *this;
    }

    void GetYmd(unsigned& year, unsigned& month, unsigned& day) const { DayNumberToYmd(m_day, year, month, day); }
    unsigned GetYear() const {
        unsigned y, m, d;
        GetYmd(y, m, d);
        return y;
    }
    // 1 Monday … 7 Sunday; 0 for the empty date.
    unsigned GetDayOfWeek() const { return m_day == 0 ? 0 : (m_day - 1u) % 7u + 1u; }
    unsigned GetNumDaysInMonth() const {
        unsigned y, m, d;
        GetYmd(y, m, d);
        return DaysInMonth(y, m);
    }
    bool IsLeapYear() const { return IsLeapYear(GetYear()); }
    // The year that ends on this date holds a 29 February.
    bool HasLeapDayInYearBefore() const {
        unsigned y, m, d;
        GetYmd(y, m, d);
        const bool afterFeb28 = m > 2 || (m == 2 && d > 28);
        return (IsLeapYear(y) && afterFeb28) || (IsLeapYear(y - 1) && !afterFeb28);
    }
    // The year that starts on this date holds a 29 February.
    bool HasLeapDayInYearAfter() const {
        unsigned y, m, d;
        GetYmd(y, m, d);
        const bool afterFeb28 = m > 2 || (m == 2 && d > 28);
        return (IsLeapYear(y) && !afterFeb28) || (IsLeapYear(y + 1) && afterFeb28);
    }

    static bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
    // 0 for a month outside 1-12.
    static unsigned DaysInMonth(unsigned year, unsigned month) {
        static constexpr uint8_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (month < 1 || month > 12) return 0;
        return kLengths[month - 1] + (month == 2 && IsLeapYear(year) ? 1u : 0u);
    }
    // Days from 1 January 1900 to the end of the year (1900 to 2070).
    static uint16_t YearEnd(unsigned year) { return date_detail::kYearEnds.ends[year - kFirstYear]; }

    static uint16_t DayNumberFromYmd(unsigned year, unsigned month, unsigned day) {
        unsigned n = year > kFirstYear ? YearEnd(year - 1) : 0u;
        for (unsigned m = 1; m < month; ++m) n += DaysInMonth(year, m);
        return static_cast<uint16_t>(n + day);
    }
    // The empty date gives 1900-01-00; a number past 2070 gives year 2071.
    static void DayNumberToYmd(uint16_t n, unsigned& year, unsigned& month, unsigned& day) {
        // The first year whose end is not before the day. No year is longer
        // than 366 days, so counting 366 a year never passes it, and falls
        // short by at most a year over the calendar's span.
        unsigned y = kFirstYear + (n > 0 ? (n - 1u) / 366u : 0u);
        if (y > kLastYear + 1) y = kLastYear + 1;
        while (y <= kLastYear && YearEnd(y) < n) ++y;
        unsigned rest = y > kFirstYear ? n - YearEnd(y - 1) : n;
        unsigned m = 1;
        while (m < 12 && rest > DaysInMonth(y, m)) rest -= DaysInMonth(y, m++);
        year = y;
        month = m;
        day = rest;
    }
    static uint16_t WeekdayOnOrAfter(unsigned year, unsigned month, unsigned day, unsigned weekday) {
        const uint16_t n = DayNumberFromYmd(year, month, day);
        const unsigned v = Date(n).GetDayOfWeek();
        return static_cast<uint16_t>(weekday >= v ? n + weekday - v : n + weekday - v + 7);
    }

    // Easter Sunday: the Gregorian computus from 1753, the Julian one before
    // (the day number still counts Gregorian years).
    static Date GetEasterSunday(unsigned year) {
        const int y = static_cast<int>(year);
        if (year < 1753) {
            const int d = (19 * (y % 19) + 15) % 30;
            const int e = (2 * (y % 4) + 4 * (y % 7) - d + 34) % 7;
            const int month = (d + e + 114) / 31;
            return Date(year, static_cast<unsigned>(month), static_cast<unsigned>((d + e + 114) % 31 + 1));
        }
        const int g = y % 19 + 1;
        const int c = y / 100 + 1;
        const int x = 3 * c / 4 - 12;
        const int z = (8 * c + 5) / 25 - 5;
        const int sunday = 5 * y / 4 - x - 10;
        int epact = (11 * g + 20 + z - x) % 30;
        if ((epact == 25 && g > 11) || epact == 24) ++epact;
        // The full moon falls 44 - epact days after 1 March (21 March at the
        // earliest); Easter is the Sunday after it.
        int fullMoon = 44 - epact;
        if (fullMoon < 21) fullMoon += 30;
        const int d = fullMoon + 7 - (sunday + fullMoon) % 7;
        return d > 31 ? Date(year, 4, static_cast<unsigned>(d - 31)) : Date(year, 3, static_cast<unsigned>(d));
    }

private:
    uint16_t m_day = 0;
};
