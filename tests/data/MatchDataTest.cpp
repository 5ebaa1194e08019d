// The next match's data: kit combinations, colours, weather and time of day,
// controllers and their user records.
#include <gtest/gtest.h>

#include <memory>

#include "core/MathUtil.h"
#include "data/MatchData.h"
#include "data/UserProfile.h"
#include "tests/data/StatsWorldFixture.h"

namespace {

RawColour Rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t code = 0) {
    RawColour c;
    c.code = code;
    c.r = r;
    c.g = g;
    c.b = b;
    return c;
}

// A team whose outfield home and away shirts (colour 8) have the given colours.
std::unique_ptr<StaticTeamData> Team(int16_t id, RawColour home, RawColour away) {
    auto t = std::make_unique<StaticTeamData>();
    t->teamId = id;
    t->kits[0].colours[8] = home;
    t->kits[2].colours[8] = away;
    return t;
}

// A clash measure from a table: each kit is told apart by colour 8's red byte.
int gClash[4] = {};
int TableClash(const SingleKitData& a, const SingleKitData& b) {
    // Home team kits carry red 0 (home) or 1 (away); the away team's 2 or 3.
    const int homeKit = a.colours[8].r, awayKit = b.colours[8].r - 2;
    for (int combo = 0; combo < 4; ++combo)
        if (HomeTeamInHomeKit(combo) == (homeKit == 0) && AwayTeamInHomeKit(combo) == (awayKit == 0))
            return gClash[combo];
    return 999999;
}

TEST(MatchData, KitCombinations) {
    const struct {
        const char* name;
        int16_t home, away;
        int clash[4];
        int customisedHome, customisedAway;  // kit index customised, -1 none
        KitCombo expected;
    } cases[] = {
        {"318 against 9 from the table", 318, 9, {0, 0, 0, 0}, -1, -1, 1},
        {"9 against 318 from the table", 9, 318, {0, 0, 0, 0}, -1, -1, 1},
        {"302 against 342 gives 3", 302, 342, {0, 0, 0, 0}, -1, -1, 3},
        {"912 against 910: last row", 912, 910, {0, 0, 0, 0}, -1, -1, 1},
        // The table's combination would dress 318 in its customised home kit.
        {"318 against 9, home kit customised", 318, 9, {30000, 25000, 10, 5000}, 0, -1, 3},
        // Combination 1 gives 9 its away kit; customised: measures decide.
        {"318 against 9, away kit customised", 318, 9, {1000, 25000, 10, 5000}, -1, 2, 0},
        // A customised kit the combination does not use changes nothing.
        {"318 against 9, unused kit customised", 318, 9, {30000, 30000, 30000, 30000}, 2, -1, 1},
        {"not in the table: first below 22000", 5, 6, {30000, 21999, 0, 0}, -1, -1, 1},
        {"combination 2 only as the smallest", 5, 6, {30000, 25000, 10, 22000}, -1, -1, 2},
        {"all at 22000 or more: smallest, first on ties", 5, 6, {23000, 22500, 22500, 22500}, -1, -1, 1},
        {"a team against itself", 318, 318, {30000, 30000, 0, 30000}, -1, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto home = Team(c.home, Rgb(0, 0, 0), Rgb(1, 0, 0));
        auto away = Team(c.away, Rgb(2, 0, 0), Rgb(3, 0, 0));
        if (c.customisedHome >= 0) home->kitCustomised[c.customisedHome] = 1;
        if (c.customisedAway >= 0) away->kitCustomised[c.customisedAway] = 1;
        std::copy(c.clash, c.clash + 4, gClash);
        EXPECT_EQ(HardcodedKitClash::GetBestKitCombination(*home, *away, &TableClash), c.expected);
    }
}

TEST(MatchData, KitChoiceSetsTheFlagsAndTheShirtCombinationReadsThemBack) {
    auto match = std::make_unique<MatchData>();
    match->HomeTeam().teamId = 318;
    match->AwayTeam().teamId = 9;
    match->ChooseKits();
    EXPECT_EQ(match->GetHomeAndAwayShirtCombination(), 1);
    const int homeFlags[6] = {1, 1, 1, 1, 1, 1}, awayFlags[6] = {0, 0, 0, 0, 0, 0};
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(match->HomeTeam().kitSelection[f], homeFlags[f]) << f;
        EXPECT_EQ(match->AwayTeam().kitSelection[f], awayFlags[f]) << f;
    }
    for (KitCombo combo = 0; combo < 4; ++combo) {
        match->SetHomeAndAwayShirtCombination(combo);
        EXPECT_EQ(match->GetHomeAndAwayShirtCombination(), combo);
    }
    // Kits fixed by the front end: the shorts and socks follow the shirts.
    match->kitsChosen = 1;
    match->SetHomeAndAwayShirtCombination(3);
    match->ChooseKits();
    EXPECT_EQ(match->HomeTeam().kitSelection[2], 0);
    EXPECT_EQ(match->AwayTeam().kitSelection[5], 1);
}

TEST(MatchData, ColourRules) {
    EXPECT_EQ(ColourDistance(Rgb(0, 0, 0), Rgb(0, 0, 0)), 0);
    // r mean 127: (639 x 255^2 >> 8) + 0 + 0.
    EXPECT_EQ(ColourDistance(Rgb(255, 0, 0), Rgb(0, 0, 0)), (639 * 65025) >> 8);
    EXPECT_EQ(ColourDistance(Rgb(0, 255, 0), Rgb(0, 0, 0)), 4 * 65025);

    auto team = std::make_unique<StaticTeamData>();
    RawColour* c = team->kits[0].colours;
    // A white kit: colours 1-7 and 24 white too; colour 8 dark blue contrasts.
    for (int i = 0; i < 40; ++i) c[i] = Rgb(240, 240, 240);
    c[8] = Rgb(10, 20, 120);
    ChooseMainShirtColours(*team);
    EXPECT_EQ(team->mainShirtColour[0], 240);
    EXPECT_EQ(team->contrastColour[2], 120);
    // A code in range among colours 1-7 is tried first.
    c[5] = Rgb(200, 0, 0, 30);
    ChooseMainShirtColours(*team);
    EXPECT_EQ(team->contrastColour[0], 200);
    // Nothing contrasts: (20, 20, 20).
    for (int i = 0; i < 40; ++i) c[i] = Rgb(240, 240, 240);
    ChooseMainShirtColours(*team);
    EXPECT_EQ(team->contrastColour[0], 20);

    // Armband: yellow against dark shirts; against a yellow outfield shirt
    // and a dark keeper shirt, light blue contrasts with both.
    team->kitSelection[0] = team->kitSelection[1] = 1;
    team->kits[0].colours[8] = Rgb(20, 20, 20);
    team->kits[1].colours[8] = Rgb(20, 20, 20);
    ChooseContrastingColour(*team);
    EXPECT_EQ(team->chosenContrast[2], 60);
    team->kits[0].colours[8] = Rgb(240, 240, 60);
    ChooseContrastingColour(*team);
    EXPECT_EQ(team->chosenContrast[0], 50);
}

TEST(MatchData, WeatherAndTimeOfDayResolve) {
    MatchSettings s;
    s.weather.chosen = s.weather.current = MatchSettings::WeatherType::kRandom;
    s.weather.ResolveWeather();
    const int first = s.weather.current;
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 3);
    for (int i = 0; i < 20; ++i) {
        s.weather.ResolveWeather();
        EXPECT_EQ(s.weather.current, first);
    }
    // Chosen 2 is rain, not random: nothing changes.
    s.weather.chosen = s.weather.current = 2;
    s.weather.ResolveWeather();
    EXPECT_EQ(s.weather.current, 2);
    s.timeOfDay.chosen = s.timeOfDay.current = MatchSettings::TimeOfDayType::kRandom;
    s.timeOfDay.ResolveTimeOfDay();
    EXPECT_TRUE(s.timeOfDay.current == 0 || s.timeOfDay.current == 1);
    // Only chosen random and current random draw.
    s.timeOfDay.chosen = 2;
    s.timeOfDay.current = 1;
    s.timeOfDay.ResolveTimeOfDay();
    EXPECT_EQ(s.timeOfDay.current, 1);
}

TEST(MatchData, ControllersAndTheirUserRecords) {
    auto profile = std::make_unique<UserProfile>();
    auto match = std::make_unique<MatchData>();
    match->AttachProfile(profile.get());
    EXPECT_EQ(match->GetControllerSide(9), MatchData::kSideNotPlaying);
    EXPECT_EQ(match->GetControllerSide(-1), MatchData::kSideNotPlaying);
    profile->Record(0).controlConfig = 1;
    profile->Record(0).optionWord = 7;
    profile->Record(0).vibration = 1;
    match->ResetTwoPlayer();
    EXPECT_EQ(match->GetControllerSide(0), MatchData::kSideHome);
    EXPECT_EQ(match->GetControllerUser(0), 1);
    EXPECT_EQ(match->GetControlConfig(0), 1);
    EXPECT_EQ(match->GetControllerOption(0), 7);
    EXPECT_TRUE(match->GetControllerVibration(0));
    for (int c = 1; c < 8; ++c) EXPECT_EQ(match->GetControllerSide(c), MatchData::kSideNotPlaying);

    // Settings of a linked controller reach its record; others stay local.
    match->SetControlConfig(0, 3);
    match->SetControllerOption(0, 4);
    match->SetControllerVibration(0, false, false, true);
    EXPECT_EQ(profile->Record(0).controlConfig, 3);
    EXPECT_EQ(profile->Record(0).optionWord, 4);
    EXPECT_EQ(profile->Record(0).vibration, 0);
    match->SetControlConfig(1, 5);
    match->SetControlConfig(8, 5);  // no such controller: ignored
    EXPECT_EQ(match->GetControlConfig(1), 5);
    for (int u = 1; u < 8; ++u) EXPECT_EQ(profile->Record(u).controlConfig, 0);

    // Clearing user 0 moves controller 0 back to the first user; a second
    // controller linked to the cleared user loses its user and side.
    match->SetControllerUser(1, 1);
    match->SetControllerSide(1, MatchData::kSideAway);
    profile->ClearUserRecord(0, *match);
    EXPECT_EQ(match->GetControllerUser(0), 1);
    EXPECT_EQ(match->GetControllerUser(1), 0);
    EXPECT_EQ(match->GetControllerSide(1), MatchData::kSideNotPlaying);
    EXPECT_EQ(match->GetControlConfig(1), 0);

    // Clearing another user linked to controller 0 relinks it to user 0
    // without resetting user 0's saved settings.
    match->SetControlConfig(0, 3);
    match->SetControllerOption(0, 4);
    match->SetControllerUser(0, 2);
    profile->ClearUserRecord(1, *match);
    EXPECT_EQ(match->GetControllerUser(0), 1);
    EXPECT_EQ(match->GetControlConfig(0), 0);
    EXPECT_EQ(profile->Record(0).controlConfig, 3);
    EXPECT_EQ(profile->Record(0).optionWord, 4);
}

TEST(MatchData, TeamsComeFromTheDatabaseAndBadIdsFallBack) {
    MemoryFileSource source;
    source.files = GenerateSmallWorld();
    gStatsDatabase.SetFileSource(&source);
    gStatsDatabase.SelectDataSet(0, 1);
    gStatsDatabase.LoadDataForOutgame();
    auto match = std::make_unique<MatchData>();
    match->LoadHomeTeamFullData(1);
    match->LoadAwayTeamFullData(static_cast<int16_t>(gStatsDatabase.NumTeams()));
    EXPECT_EQ(match->HomeTeam().teamId, 1);
    EXPECT_EQ(match->AwayTeam().teamId, 0);
    match->LoadAwayTeamFullData(-5);
    EXPECT_EQ(match->AwayTeam().teamId, 0);
    // The main shirt colour is the outfield home kit's colour 0.
    const RawColour main = match->HomeTeam().kits[0].colours[0];
    EXPECT_EQ(match->HomeTeam().mainShirtColour[0], main.r);
    gStatsDatabase.UnloadData();
}

}  // namespace
