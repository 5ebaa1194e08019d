/*
 * Checks how ability weights turn into ratings, how ageing factors move abilities, and how rating,
 * age, date and currency make up a player's value. The small tests build AbilityStats and
 * PlayerStats by hand with Set and PlayerAged, and compile short XML texts into the binary form
 * the loaders read. StatsWeightings, AgeingStats and CurrencyLogic keep static state, so a test
 * loads or clears what it depends on first. The last test runs the same calculations over a whole
 * loaded world.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "StatsWorldFixture.h"
#include "data/Currency.h"
#include "data/StatsRatings.h"

namespace {

// A text that does not compile is reported with the compiler's message, but the test goes on with
// whatever bytes there are, since EXPECT does not stop it.
std::vector<uint8_t> Compiled(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(xmlc::CompileText(text, "weights.xml", ".", bytes, error)) << error;
    return bytes;
}

// The buffer is gone when this returns, while the tests go on reading the sets, so the sets must
// not point into it.
void LoadWeightings(const std::string& text) {
    const std::vector<uint8_t> bytes = Compiled(text);
    StatsWeightings::LoadFromDocument(bytes.data(), bytes.size(), "stats\\StatsWeightings.cml");
}

// The birthday falls on the given day itself, so the player has just reached the age in whole
// years. An originalIndex of -1 makes him a generated player.
PlayerStats PlayerAged(int age, uint16_t day, int16_t originalIndex = 0) {
    const CalendarDate today = DayNumberToDate(day);
    PlayerStats p;
    p.originalIndex = originalIndex;
    p.birthDay = static_cast<uint16_t>(DateToDayNumber(today.year - age, today.month, today.day));
    return p;
}

// The rating is stored as given, not calculated, so a value test can name the one it needs.
AbilityStats Set(int position, uint16_t rating) {
    AbilityStats a;
    a.position = static_cast<uint8_t>(position);
    a.rating = rating;
    return a;
}

}  // namespace

TEST(StatsWeightings, SetsKeepEachWeightAtItsAbilityAndRateByPosition) {
    LoadWeightings(R"(<W>
      <WEIGHTINGSET TYPE="POSITION"><POSITION>STRIKER</POSITION><FINISHING>60</FINISHING>
        <CROSS_CATCHING>40</CROSS_CATCHING></WEIGHTINGSET>
      <WEIGHTINGSET><POSITION>STRIKER</POSITION><STAMINA>100</STAMINA></WEIGHTINGSET>
      <WEIGHTINGSET TYPE="ROLE"><ROLE>WITHDRAWN_STRIKER</ROLE><SPEED>7</SPEED></WEIGHTINGSET>
    </W>)");
    ASSERT_EQ(StatsWeightings::Sets().size(), 3u);
    AbilityStats striker = Set(5, 0);
    // The second striker set would turn this into 100 x 90 = 9000 if it were used.
    striker.abilities[0] = 90;   // stamina: not weighed by the first set
    striker.abilities[10] = 50;  // finishing
    // 3000 + 4000 = 7000, which is 70 on a scale of 100: ratings are kept in hundredths.
    striker.abilities[25] = 100; // crosses
    // The first striker set counts; its two weights sit at their abilities.
    EXPECT_EQ(StatsRatings::CalculateRating(striker), 60 * 50 + 40 * 100);
    const StatsWeightingSet* role = StatsWeightings::Find(StatsWeightingSet::kRole, 11);
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->GetWeight(2), 7);
    EXPECT_EQ(role->GetWeight(3), 0);
    // Position and role sets are searched apart: 5 is the striker position, which has a set, yet
    // role 5 has none.
    EXPECT_EQ(StatsWeightings::Find(StatsWeightingSet::kRole, 5), nullptr);
    // A position without a set rates 0.
    EXPECT_EQ(StatsRatings::CalculateRating(Set(0, 1234)), 0);
}

TEST(StatsWeightings, TheSampleDiscWeighsEveryPositionOutOfAHundred) {
    MemoryFileSource source;
    AddTuningDocuments(source.files);
    StatsWeightings::Load(source);
    for (int position = 0; position < 6; ++position) {
        const StatsWeightingSet* set = StatsWeightings::Find(StatsWeightingSet::kPosition, position);
        ASSERT_NE(set, nullptr) << position;
        EXPECT_EQ(std::accumulate(set->weights.begin(), set->weights.end(), 0), 100) << position;
        // So a perfect player of the position rates 10000.
        AbilityStats perfect = Set(position, 0);
        std::fill(std::begin(perfect.abilities), std::end(perfect.abilities), 100);
        EXPECT_EQ(StatsRatings::CalculateRating(perfect), 10000) << position;
    }
    // For the roles only their presence is checked, not the sum of their weights.
    for (int role = 0; role < 12; ++role) EXPECT_NE(StatsWeightings::Find(StatsWeightingSet::kRole, role), nullptr);
}

TEST(StatsWeightingsDeathTest, AnUnknownPositionStopsNamingTheFile) {
    // The set has no TYPE and is read as a position set, so its name is looked up among the
    // positions.
    const std::vector<uint8_t> bytes = Compiled("<W><WEIGHTINGSET><POSITION>GOALIE</POSITION></WEIGHTINGSET></W>");
    EXPECT_EXIT(StatsWeightings::LoadFromDocument(bytes.data(), bytes.size(), "stats\\StatsWeightings.cml"),
                testing::ExitedWithCode(1), "stats.StatsWeightings.cml: unknown position GOALIE");
}

TEST(AbilityKeys, NamesAndMenuTexts) {
    EXPECT_EQ(AbilityKeys::FindDisplayName("CrossCatching"), 25);
    EXPECT_EQ(AbilityKeys::FindDisplayName("Stamina"), 0);
    EXPECT_EQ(AbilityKeys::FindDisplayName("Pace"), -1);
    EXPECT_STREQ(AbilityKeys::FormKey(18), "DESCISION_MAKING");
    // The documents spell the same ability differently, here 14 with and without an underscore, so
    // each needs its own key. The spellings, odd ones included, have to match the documents.
    EXPECT_STREQ(AbilityKeys::WeightingKey(14), "WORKRATE");
    EXPECT_STREQ(AbilityKeys::AgeingKey(14), "WORK_RATE");
    EXPECT_EQ(AbilityKeys::MenuTextId(22), 815);
    EXPECT_EQ(AbilityKeys::MenuTextId(26), 0);
}

TEST(StatsAgeing, FactorsMoveAbilitiesBetweenAges) {
    // Without weightings a recalculated rating is 0, and without ageing documents every factor is
    // 1, so only the factors set below have an effect.
    StatsWeightings::Clear();
    AgeingStats::Unload();
    // Factors of 1 everywhere change nothing.
    AbilityStats set = Set(5, 999);
    set.age = 31;
    for (int i = 0; i < kNumAbilities; ++i) set.abilities[i] = static_cast<uint8_t>(40 + i);
    AbilityStats same = set;
    StatsRatings::AdjustStats(same, 19, 7);
    // set still has the rating 999 while the next line finds 0 in same, so this equality holds
    // only if comparing AbilityStats leaves the rating out.
    EXPECT_EQ(same, set);
    EXPECT_EQ(same.rating, 0);  // recomputed: no weightings loaded

    // Curve 1 (player 7): stamina at 25 is 0.5, at 19 0.25; speed doubles.
    AgeingStats::SetFactor(1, 0, 25, 0.5f);
    AgeingStats::SetFactor(1, 0, 19, 0.25f);
    AgeingStats::SetFactor(1, 2, 19, 2.0f);
    set.abilities[0] = 80;
    set.abilities[2] = 70;
    AbilityStats generated = set;
    // A generated player's set counts as 25 whatever its age byte says.
    StatsRatings::AdjustStats(generated, 19, 7);
    // The ability is scaled by the new age's factor over the old one's: 80 x 0.25 / 0.5 = 40.
    // Starting from the age byte, 31 with factor 1, would give 20.
    EXPECT_EQ(generated.abilities[0], 40);
    // 70 x 2 / 1 = 140, which is cut to the top of the range.
    EXPECT_EQ(generated.abilities[2], 100);  // clamped
    EXPECT_EQ(generated.abilities[1], set.abilities[1]);
    // A disc player's set holds for its age byte on curve 0.
    AbilityStats disc = set;
    // Curve 0 has no factors of its own here, so the set stays as it is; the factors on curve 1
    // must not reach it.
    StatsRatings::AdjustStats(disc, 19, -1);
    EXPECT_EQ(disc, set);
    AgeingStats::Unload();
}

TEST(StatsAgeingDeathTest, AFactorThatIsNotPositiveStopsNamingTheFile) {
    MemoryFileSource source;
    AgeingStats::Unload();
    AddDocumentText(source.files, "Stats/AgeingStats1.cml", "<A><STAMINA><AGE14>0</AGE14></STAMINA></A>");
    // This document lacks AGE15 too, but the bad AGE14 is reported first: a factor is checked
    // before the next age is looked up.
    EXPECT_EXIT(AgeingStats::Load(source), testing::ExitedWithCode(1),
                "Stats.AgeingStats1.cml: AGE14 of STAMINA is not a positive factor");
    AddDocumentText(source.files, "Stats/AgeingStats1.cml", "<A><STAMINA><AGE14>1</AGE14></STAMINA></A>");
    EXPECT_EXIT(AgeingStats::Load(source), testing::ExitedWithCode(1),
                "Stats.AgeingStats1.cml: no AGE15 under STAMINA");
}

TEST(StatsValues, AgePercentagesAndCareerLength) {
    struct Case {
        int position, age;
        float percent;
    };
    // The loss past the peak is 1.5 x years squared: position 3 peaks at 28, so 31 gives 1.5 x 9 =
    // 13.5. The keeper's peak is 30, which puts 35 at 1.5 x 25 = 37.5. The flat 30 from the
    // seventh year is a smaller loss than the 54 of the sixth.
    const Case cases[] = {
        {1, 20, 19.25f}, {0, 35, -37.5f}, {5, 40, -30.0f}, {4, 26, 1.25f}, {4, 27, 0.0f}, {4, 28, 0.0f},
        // Past the peak: 1.5, 6, 13.5, 24, 37.5, 54, then 30 from 7 years on.
        {3, 29, -1.5f}, {3, 30, -6.0f}, {3, 31, -13.5f}, {3, 32, -24.0f}, {3, 33, -37.5f}, {3, 34, -54.0f},
        {3, 35, -30.0f}, {3, 45, -30.0f}, {5, 28, -1.5f}, {0, 31, -1.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(StatsRatings::AgePercentage(c.position, c.age), c.percent) << c.position << "/" << c.age;
    struct Career {
        int position;
        float years, factor;
    };
    // Years may be fractions and the factor follows them: a striker drops from 7.5 at 38.5 to 5 at
    // 39. A keeper loses 40 between 35 and 39.
    const Career careers[] = {{0, 30.9f, 100}, {0, 35.0f, 60}, {0, 39.0f, 20}, {2, 29.0f, 100}, {2, 33.0f, 70},
                              {2, 40.0f, 10},  {5, 28.0f, 100}, {5, 30.0f, 90}, {5, 38.5f, 7.5f}, {5, 39.0f, 5}};
    for (const Career& c : careers)
        EXPECT_FLOAT_EQ(StatsRatings::CareerFactor(c.position, c.years), c.factor) << c.position << "/" << c.years;
}

TEST(StatsValues, TableStepsHeadsAndTheEarlySeason) {
    CurrencyLogic::SelectForGameVersion(0, 1);
    // The currency is chosen first because the tables hold amounts in the currency in force.
    CurrencyLogic::BuildValueTables();
    const uint16_t later = static_cast<uint16_t>(DateToDayNumber(2007, 1, 1));
    // A keeper of rating 10000 takes the last entry; at 30 he is at his peak.
    EXPECT_EQ(StatsRatings::PlayerValue(Set(0, 10000), PlayerAged(30, later), later, 0), 11000000u);
    // A rating past the table's top takes the last entry too.
    EXPECT_EQ(StatsRatings::PlayerValue(Set(0, 12000), PlayerAged(30, later), later, 0), 11000000u);
    // Rating 5000: step 7.5, halfway between 642400 and 1122000.
    EXPECT_EQ(StatsRatings::PlayerValue(Set(1, 5000), PlayerAged(28, later), later, 0), 882200u);
    // The midfield row's dip is interpolated as it stands: 11400 to 16200.
    EXPECT_EQ(StatsRatings::PlayerValue(Set(4, 3500), PlayerAged(27, later), later, 0), 12600u);
    // A player with his own head is worth a quarter more; a generated one is not.
    EXPECT_EQ(StatsRatings::PlayerValue(Set(0, 10000), PlayerAged(30, later), later, 1), 13750000u);
    EXPECT_EQ(StatsRatings::PlayerValue(Set(0, 10000), PlayerAged(30, later, -1), later, 1), 11000000u);
    // Four years before the cut-off day the non-strikers are 40 % dearer.
    const uint16_t early = 38989 - 1460;
    // 882200 x 1.4 = 1235080; the margin of 1 allows for floating-point loss.
    EXPECT_NEAR(StatsRatings::PlayerValue(Set(1, 5000), PlayerAged(28, early), early, 0), 1235080.0, 1.0);
    EXPECT_EQ(StatsRatings::PlayerValue(Set(5, 0), PlayerAged(27, early), early, 0), 0u);
    // In another currency the table's entries are converted.
    CurrencyLogic::SelectForGameVersion(12, 1);
    // The tables are not built again by hand after the switch, yet the value is already in the new
    // currency, about 10.79 times the 11000000 above.
    EXPECT_EQ(StatsRatings::PlayerValue(Set(0, 10000), PlayerAged(30, later), later, 0), 118731803u);
    CurrencyLogic::SelectForGameVersion(0, 1);
}

TEST(StatsValues, TheLoadRatesAndValuesTheWholeWorld) {
    LoadedWorld world;
    StatsDatabase& db = world.Load();
    for (int16_t p = 0; p < db.NumPlayers(); ++p) {
        const AbilityStats stats = db.GetPlayerAbilityStats(p);
        // Holds for the stored rating of every player after a load, so the load must have the
        // weightings before it rates anyone.
        ASSERT_EQ(stats.rating, StatsRatings::CalculateRating(stats)) << p;
        ASSERT_GT(stats.rating, 0) << p;
        ASSERT_GT(db.GetPlayerValue(p), 0u) << p;
    }
    // A team of 20 players of rating 5000 rates 50.
    TeamStats team = db.GetTeamStats(2);
    for (int slot = 0; slot < kNumSquadSlots; ++slot) {
        team.squad[slot] = slot < 20 ? static_cast<int16_t>(slot) : -1;
        // Writes the stored rating directly, past CalculateRating, so the abilities no longer
        // matter for the team's mean.
        if (slot < 20) db.MutableAbilityStats(db.GetPlayerStats(static_cast<int16_t>(slot)).abilityId)->rating = 5000;
    }
    ASSERT_TRUE(db.CustomiseTeamStats(2, team));
    // The changed squad is stored, then applied, and only then is the rating recalculated from it.
    // 20 x 5000 / (20 x 100) = 50; counting the empty slots would give less.
    db.ApplyCustomisationsForQuickerSimulation();
    db.ReCalculateTeamRating(2);
    EXPECT_EQ(db.GetTeamRating(2), 50);
}
