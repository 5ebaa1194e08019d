/*
 * Checks how money is displayed, rounded, converted and paid out after a fixture, then how match
 * weather is drawn and climates are looked up. The selected currency is static state of
 * CurrencyLogic, so the tests that switch it go through UseCurrency and hold a CurrencyReset.
 * FixtureFinances also needs a loaded world, whose database is given a FinanceLink as its view of
 * the management game. The weather tests read documents from a MemoryFileSource and seed the
 * shared generator before drawing, so their results repeat.
 */
#include <gtest/gtest.h>

#include "StatsWorldFixture.h"
#include "core/MathUtil.h"
#include "data/CountryInfo.h"
#include "data/Currency.h"

namespace {

// Game versions whose currency is 0 … 6 (language 1).
const int kVersionOfCurrency[kNumCurrencies] = {4, 1, 9, 10, 11, 2, 12};

// A negative version means the one listed for the currency; a test names the version itself when
// it also picks a language. The assertion catches a version that selects another currency, but a
// failed ASSERT in a helper leaves only the helper, so the calling test runs on.
void UseCurrency(int currency, int language = 1, int version = -1) {
    CurrencyLogic::SelectForGameVersion(version < 0 ? kVersionOfCurrency[currency] : version, language);
    ASSERT_EQ(CurrencyLogic::m_GameCurrency, currency);
}

// The destructor also runs when a failed ASSERT returns early from a test, so the selection does
// not leak into the next one.
struct CurrencyReset {
    ~CurrencyReset() { CurrencyLogic::SelectForGameVersion(0, 1); }
};

}  // namespace

TEST(Currency, DisplayOf1234567InEveryCurrency) {
    CurrencyReset reset;
    struct Case {
        int currency;
        // In the rows below, \xA3 is a literal of its own because a hex escape takes in every hex
        // digit after it: joined to the amount, the digits would become part of the character
        // code.
        const char* plain;
        const char* rounded;
    };
    // Currencies 3 and 4 show thousands and ten-thousands of their stored
    // units; the products pass 32 bits and must not wrap.
    const Case cases[] = {
        {0, "\xA3" "1,234,567", "\xA3" "1,200,000"},
        {1, "1,234,567 \x80", "1,200,000 \x80"},
        {2, "$1,234,567", "$1,200,000"},
        {3, "1,234,567,000 \xA5", "1,234,400,000 \xA5"},
        {4, "12,345,670,000 W", "12,345,600,000 W"},
        {5, "$1,234,567", "$1,200,000"},
        {6, "1,234,567 KR", "1,200,000 KR"},
    };
    for (const Case& c : cases) {
        UseCurrency(c.currency);
        EXPECT_EQ(CurrencyLogic::GetDisplayValue(1234567, false), c.plain) << c.currency;
        EXPECT_EQ(CurrencyLogic::GetDisplayValue(1234567, true), c.rounded) << c.currency;
    }
    // Separators by language: points for language 4, spaces for 2.
    UseCurrency(1, 4, 1);
    EXPECT_EQ(CurrencyLogic::GetDisplayValue(1234567, false), "1.234.567 \x80");
    UseCurrency(1, 2, 1);
    EXPECT_EQ(CurrencyLogic::GetDisplayValue(1234567, false), "1 234 567 \x80");
    // Currency 4's own starting balance and the largest stored amount.
    UseCurrency(4);
    EXPECT_EQ(CurrencyLogic::GetDisplayValue(CurrencyLogic::GetDefaultStartingBalance(), false), "10,000,000,000 W");
    // 4294967295 stored units x 10000 gives the 14 digits expected here.
    EXPECT_EQ(CurrencyLogic::GetDisplayValue(0xFFFFFFFFu, false), "42,949,672,950,000 W");
    EXPECT_EQ(CurrencyLogic::GetDisplayValue(0, true), "0 W");
}

// Rounding goes down, not to the nearest step: 40999 becomes 40000 and 45678901 becomes 45500000.
// The currency is an argument, so nothing has to be selected first. Currency 7 lies outside 0 to 6
// and its amount comes back unchanged.
TEST(Currency, RoundingSteps) {
    struct Case {
        int currency;
        uint64_t amount, rounded;
    };
    const Case cases[] = {
        {0, 1234567, 1200000}, {0, 40000, 40000},     {0, 40999, 40000},      {0, 25000000, 25000000},
        {0, 25400000, 25000000}, {0, 41234567, 41000000}, {1, 45678901, 45500000}, {1, 61234567, 61000000},
        {3, 7999, 7800},       {3, 8100, 8000},       {4, 8100, 8000},        {4, 9000000, 9000000},
        {4, 5050000, 5000000}, {5, 120000, 120000},   {6, 450000000, 450000000}, {6, 455000000, 450000000},
        {7, 1234567, 1234567},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurrencyLogic::RoundMonetaryValue(c.amount, c.currency), c.rounded) << c.currency << "/" << c.amount;
}

TEST(Currency, ShortDisplay) {
    CurrencyReset reset;
    UseCurrency(0, 4, 4);
    EXPECT_EQ(CurrencyLogic::GetShortDisplayValue(1234567, 1), "\xA3" "1.2m");
    // The amount is rounded before it is shortened: 1234567 becomes 1200000, hence 1.20m and not
    // 1.23m.
    EXPECT_EQ(CurrencyLogic::GetShortDisplayValue(1234567, 2), "\xA3" "1.20m");
    // A fraction of zero is dropped even when two decimals are asked for.
    EXPECT_EQ(CurrencyLogic::GetShortDisplayValue(2000000, 2), "\xA3" "2m");
    EXPECT_EQ(CurrencyLogic::GetShortDisplayValue(45000, 1), "\xA3" "45k");
    // The language sets the decimal sign as well: a point for 4, a comma for 1.
    UseCurrency(0, 1, 4);
    EXPECT_EQ(CurrencyLogic::GetShortDisplayValue(1234567, 1), "\xA3" "1,2m");
    UseCurrency(3);
    EXPECT_EQ(CurrencyLogic::GetShortDisplayValue(1500, 1), "1,5\xA5");  // no letter for this version
    UseCurrency(6);
    EXPECT_EQ(CurrencyLogic::GetShortDisplayValue(1234567, 0), "1m");
}

TEST(Currency, ConversionBandsAndBalances) {
    CurrencyReset reset;
    UseCurrency(0);
    // A team of rating 80 starts with 30000000 base units.
    EXPECT_EQ(CurrencyLogic::GetStartingBankBalance(80), 30000000u);
    // Ratings fall into bands, and 80 is the first of its band: one point less starts with
    // 20000000.
    EXPECT_EQ(CurrencyLogic::GetStartingBankBalance(79), 20000000u);
    EXPECT_EQ(CurrencyLogic::GetStartingBankBalance(36), 1000000u);
    // The second argument picks the end of the band: 1 for the upper, 0 for the lower.
    EXPECT_EQ(CurrencyLogic::GetValueRange(0, 1), 499999u);
    EXPECT_EQ(CurrencyLogic::GetValueRange(7, 0), 25000000u);
    UseCurrency(3);
    // 30000000 x 0.195782 at the rate's single precision.
    EXPECT_EQ(CurrencyLogic::GetStartingBankBalance(80), 5873459u);
    // With true the converted amount is also rounded down, here from about 5873459 to 5800000.
    EXPECT_EQ(CurrencyLogic::ConvertToGameCurrency(30000000, true), 5800000u);
    // The way back divides by a single-precision rate, so the result is compared within one unit.
    EXPECT_NEAR(CurrencyLogic::ConvertFromGameCurrency(5873460), 30000000.0, 1.0);
    EXPECT_EQ(CurrencyLogic::GetDefaultStartingBalance(), 1000000u);
    UseCurrency(6);
    // Currency 6's first two bands share 500000.
    EXPECT_EQ(CurrencyLogic::GetValueRange(0, 1), 500000u);
    EXPECT_EQ(CurrencyLogic::GetValueRange(1, 0), 500000u);
    EXPECT_EQ(CurrencyLogic::GetValueRange(6, 1), 249999999u);
    EXPECT_EQ(CurrencyLogic::m_BidRanges[6][6].step, 5000000);
    // The last bid range ends at the largest signed 32-bit value, so no int amount lies above it.
    EXPECT_EQ(CurrencyLogic::m_BidRanges[6][6].upTo, 2147483647);
}

namespace {

// Stands in for the management game: the test sets the human team and the wages, which are the
// same for whichever team is asked about. Income and payments add up over calls, and human = -1
// means that no team is the player's.
struct FinanceLink : ManagementLink {
    int16_t human = -1;
    uint32_t wages = 0;
    uint32_t income = 0, paid = 0;
    int16_t HumanTeamId() const override { return human; }
    uint32_t GetTeamWages(int16_t) const override { return wages; }
    void RecordFixtureFinances(uint32_t in, uint32_t out) override {
        income += in;
        paid += out;
    }
};

}  // namespace

TEST(Currency, FixtureFinances) {
    CurrencyReset reset;
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    FinanceLink link;
    db.SetManagementLink(&link);
    const int rating = db.GetTeamRating(0);
    // From 25 up, the lowest paying rate of 6000 brings in at least 150000, so the unsigned gate -
    // 1000 below cannot wrap.
    ASSERT_GE(rating, 25);

    struct Case {
        int16_t competition;
        int kind, roundKind, roundValue;
        int16_t human;
        int humanPosition, awayPosition, teams;
        int64_t expected;  // before rounding, base units
    };
    const Case cases[] = {
        {16, 3, 0, 0, -1, 0, 0, 0, rating * 12000},
        {40, 10, 16, 0, -1, 0, 0, 0, rating * 25000},
        // League: top against bottom of 11 teams adds 0.4 x (2 x 0.6 - 1).
        {40, 1, 0, 0, 0, 0, 10, 11, rating * 6000 + static_cast<int64_t>(rating * 6000 * 0.4 * 0.2)},
        // A league of one team has no positions to weigh.
        {40, 1, 0, 0, 0, 0, 0, 1, rating * 6000},
        // Cup round: (0.5 x 50 + 75) % of the income.
        {40, 5, 0, 50, 0, 0, 0, 0, rating * 20000},
        {40, 7, 0, 0, -1, 0, 0, 0, 0},  // a kind that brings nothing
    };
    for (const Case& c : cases) {
        link.human = c.human;
        link.wages = 1000;
        // Processing changes both balances, so they are set again for each case. The away side
        // gets less than its wages of 1000 to reach the stop at zero.
        db.SetTeamBankBalance(0, 0);
        db.SetTeamBankBalance(1, 500);
        FixtureFinances fixture;
        fixture.competitionId = c.competition;
        fixture.competitionKind = c.kind;
        fixture.roundKind = c.roundKind;
        fixture.roundValue = static_cast<uint8_t>(c.roundValue);
        fixture.homeTeam = 0;
        fixture.awayTeam = 1;
        fixture.humanPosition = c.humanPosition;
        fixture.awayPosition = c.awayPosition;
        fixture.leagueTeams = c.teams;
        // Starting from 7 shows that the income is added to the total and does not replace it.
        uint32_t total = 7;
        CurrencyLogic::ProcessFixtureFinances(db, fixture, &total);
        // The expected amount is rounded for currency 0, the one in force here. For a rating of 25
        // the 11-team league case is 150000 + 12000 = 162000 before rounding.
        const uint32_t gate = static_cast<uint32_t>(CurrencyLogic::RoundMonetaryValue(c.expected, 0));
        // A fixture that brings nothing takes no wages either: the away side keeps its 500.
        if (c.expected == 0) {
            EXPECT_EQ(total, 7u) << c.competition;
            EXPECT_EQ(db.GetTeamBankBalance(1), 500u);
            continue;
        }
        EXPECT_EQ(total, 7 + gate) << c.competition << "/" << c.kind;
        // The home side starts at 0, so the gate has to be counted before the wages. Taken first,
        // they would stop at zero and leave the whole gate.
        EXPECT_EQ(db.GetTeamBankBalance(0), gate - 1000) << c.competition << "/" << c.kind;
        EXPECT_EQ(db.GetTeamBankBalance(1), 0u);  // the wages do not take a balance below 0
    }
    // The sum covers all cases, so this asks only that some income reached the link.
    EXPECT_GT(link.income, 0u);
    // The link is declared after the world and is destroyed before it, so it is detached while
    // both still exist.
    db.SetManagementLink(nullptr);
}

TEST(Weather, DrawBands) {
    MonthWeather month;
    month.clear = 50;
    month.overcast = 20;
    month.rain = 20;
    month.snow = 10;
    // The bands lie end to end in the order clear, overcast, rain, snow. Draw 69 is past clear's
    // 50 but below 50 + 20, so it is overcast; 70 is the first draw of rain.
    const struct {
        uint32_t draw;
        int weather;
    } cases[] = {{0, 0}, {49, 0}, {50, 1}, {69, 1}, {70, 2}, {89, 2}, {90, 3}, {99, 3}};
    for (const auto& c : cases) EXPECT_EQ(WeatherBehaviour::WeatherForDraw(month, c.draw), c.weather) << c.draw;

    // Each draw steps the shared generator once; the shares follow the month.
    int counts[4] = {};
    MathUtil::SeedIntFastRand(12345);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t before = MathUtil::gLastSeed;
        ++counts[WeatherBehaviour::GetWeatherForMatch(month)];
        ASSERT_EQ(MathUtil::gLastSeed, MathUtil::NextSeed(before));
    }
    // The margins are over five standard deviations wide; for 10000 out of 20000 one deviation is
    // about 71. Another seed should therefore pass as well.
    EXPECT_NEAR(counts[0], 10000, 400);
    EXPECT_NEAR(counts[1], 4000, 300);
    EXPECT_NEAR(counts[2], 4000, 300);
    EXPECT_NEAR(counts[3], 2000, 250);
}

TEST(Weather, CompetitionsAndCountries) {
    MemoryFileSource source;
    AddTuningDocuments(source.files);
    // A listed competition, and an unlisted one, which plays in clear weather.
    MonthWeather cup;
    WeatherBehaviour::GetWeatherForCompetition(cup, 61, &source);
    EXPECT_EQ(cup.clear, 70);
    EXPECT_EQ(cup.rain, 10);
    EXPECT_EQ(cup.temperature, 2);
    MonthWeather unlisted;
    // Cleared beforehand so that the 100 expected below must come from the call.
    unlisted.clear = 0;
    WeatherBehaviour::GetWeatherForCompetition(unlisted, 999, &source);
    EXPECT_EQ(unlisted.clear, 100);
    EXPECT_EQ(unlisted.temperature, 1);
    MathUtil::SeedIntFastRand(99);
    // With clear at 100, every draw from 0 to 99 falls into the first band.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(WeatherBehaviour::GetWeatherForMatch(unlisted), WeatherBehaviour::kClear);

    // Areas: one with its own climate, one whose label the climate file
    // lacks and one with no label at all take the default area's.
    AddDocumentText(source.files, "stats/Countries.cml",
                    "<A><AREA><ID>35</ID><LABEL>Home</LABEL></AREA><AREA><ID>3</ID><LABEL>Away</LABEL></AREA>"
                    "<AREA><ID>4</ID><LABEL>Lost</LABEL></AREA></A>");
    std::string climate = "<C>";
    // Away is written first although Home belongs to the default area, so a fallback that took the
    // first climate entry would fail below.
    for (const char* label : {"Away", "Home"}) {
        const bool home = label[0] == 'H';
        climate += std::string("<COUNTRYINFO><LABEL>") + label + "</LABEL><WEATHER>";
        for (int m = 0; m < 12; ++m)
            climate += home ? "<MONTH><CLEAR>60</CLEAR><OVERCAST>40</OVERCAST><RAIN>0</RAIN><SNOW>0</SNOW>"
                              "<TEMPERATURE>Cold</TEMPERATURE></MONTH>"
                            : "<MONTH><CLEAR>0</CLEAR><OVERCAST>0</OVERCAST><RAIN>0</RAIN><SNOW>100</SNOW></MONTH>";
        climate += "</WEATHER><MATCHTIMES>";
        // Months count from 0: for month 4 the weekend value is 4 % 3 = 1 in both climates, while
        // the weekday value, 1 for Home and 0 for Away, tells them apart.
        for (int m = 0; m < 12; ++m)
            climate += "<MONTH><WEEKDAY>" + std::to_string(home ? 1 : 0) + "</WEEKDAY><WEEKEND>" + std::to_string(m % 3) +
                       "</WEEKEND></MONTH>";
        climate += "</MATCHTIMES></COUNTRYINFO>";
    }
    AddDocumentText(source.files, "Countries/CountryInfo.cml", climate + "</C>");
    EXPECT_EQ(CountryInfo::DefaultArea(&source), 35);
    CountryInfo info;
    CountryInfo::GetCountryInfo(info, 3, &source);
    EXPECT_EQ(info.weather[5].snow, 100);
    EXPECT_EQ(info.weather[5].temperature, 1);  // absent: 1
    EXPECT_EQ(info.GetWeatherForMatch(5), WeatherBehaviour::kSnow);
    EXPECT_EQ(info.GetTimeOfDay(4, false), 0);
    // Area 4 has a label without a climate, and 77 is not in the countries document at all.
    for (int area : {4, 77}) {
        CountryInfo fallback;
        CountryInfo::GetCountryInfo(fallback, area, &source);
        EXPECT_EQ(fallback.weather[0].clear, 60) << area;
        EXPECT_EQ(fallback.weather[0].temperature, 0) << area;
        EXPECT_EQ(fallback.GetTimeOfDay(4, false), 1) << area;
        EXPECT_EQ(fallback.GetTimeOfDay(4, true), 1) << area;
    }
}

TEST(WeatherDeathTest, AClimateWithoutTwelveMonthsStopsNamingTheFile) {
    MemoryFileSource source;
    AddDocumentText(source.files, "stats/Countries.cml", "<A><AREA><ID>1</ID><LABEL>Short</LABEL></AREA></A>");
    AddDocumentText(source.files, "Countries/CountryInfo.cml",
                    "<C><COUNTRYINFO><LABEL>Short</LABEL><WEATHER><MONTH><CLEAR>1</CLEAR></MONTH></WEATHER>"
                    "</COUNTRYINFO></C>");
    CountryInfo info;
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. The dot
    // in the pattern matches any character and so accepts either path separator.
    EXPECT_EXIT(CountryInfo::GetCountryInfo(info, 1, &source), testing::ExitedWithCode(1),
                "Countries.CountryInfo.cml: Short has fewer than 12 MONTH entries");
}
