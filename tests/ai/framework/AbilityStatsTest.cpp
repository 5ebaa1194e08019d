/*
 * Checks how a player's raw ability percentages become the values the AI uses, and how further
 * abilities are derived from them by recipes. An ability block maps each raw value through a range
 * chosen by skill level, and derived abilities then combine the mapped values as recipes read from
 * an XML section direct. Those recipes are shared by the whole program, so tests that read them
 * release them again. The early tests use hand-made records and recipes; the later ones read the
 * sample disc, which must have been built.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <vector>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/TuningFiles.h"
#include "core/Device.h"
#include "data/StatsDatabase.h"
#include "platform/Disc.h"
#include "TuningDocs.h"

namespace {

TEST(AiAbilityStatsTest, PercentagesMapByLevelAndRecord) {
    AbilityStats record;
    uint8_t* raw = record.abilities;
    raw[Ai::kHandling] = 50;
    raw[Ai::kSpeed] = 50;
    raw[Ai::kStamina] = 100;
    raw[Ai::kStrength] = 75;
    raw[Ai::kTackling] = 100;
    const Ai::AbilityBlock block(record);
    struct Case {
        int32_t index, level;
        // Kept as a reference because the contrast curve is recognised by which record is passed,
        // not by its values; a copy would map linearly. The temporary in the last row lives as
        // long as the array, since it is bound to the reference in a braced initializer.
        const Ai::AbilityRange& range;
        float expected;
    };
    const Case cases[] = {
        {Ai::kHandling, 0, Ai::kAbilityRangeA, 0.15f},
        {Ai::kHandling, 1, Ai::kAbilityRangeA, 0.38333f},  // range 0.2333 to 0.5333
        {Ai::kHandling, 2, Ai::kAbilityRangeA, 0.61667f},
        {Ai::kHandling, 3, Ai::kAbilityRangeA, 0.85f},
        {Ai::kHandling, 7, Ai::kAbilityRangeA, 0.85f},  // any other level: level 3
        {Ai::kTackling, 0, Ai::kAbilityRangeF, 0.3f},
        {Ai::kTackling, 3, Ai::kAbilityRangeF, 1.0f},
        // The contrast curve ignores the level.
        {Ai::kSpeed, 0, Ai::kContrastRange, 0.3f},
        {Ai::kSpeed, 3, Ai::kContrastRange, 0.3f},
        {Ai::kStamina, 1, Ai::kContrastRange, 1.0f},
        {Ai::kStrength, 2, Ai::kContrastRange, 0.65f},
        {Ai::kHandling, 0, Ai::kContrastRange, 0.3f},
        // A record with the same values that is not the contrast record maps linearly.
        {Ai::kSpeed, 0, Ai::AbilityRange{0.0f, 1.0f, 0.0f, 1.0f}, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Ai::InterpolateByAbility(block, c.index, c.level, c.range), c.expected, 1e-5f)
            << Ai::GetAbilityName(c.index) << " at level " << c.level;
}

TEST(AiAbilityStatsTest, BlocksComputeAtLevelTwoOrTheMatchLevel) {
    AbilityStats record;
    // Different raw values, so that mixing up two abilities that share a range would show.
    for (int32_t i = 0; i < Ai::kBaseAbilityCount; ++i) record.abilities[i] = uint8_t(50 + i);
    Ai::AbilityBlock block(record);
    // With false the block is computed at the fixed level 2, and the automatic lookup below must
    // then use level 2 as well.
    block.ComputeAll(false);
    EXPECT_FALSE(block.UsesMatchLevel());
    for (int32_t i = 0; i < Ai::kBaseAbilityCount; ++i) {
        // Compared exactly, not nearly: the stored value must be the very result of the same
        // mapping.
        EXPECT_EQ(Ai::GetBaseAbility(block, i),
                  Ai::InterpolateByAbility(block, i, 2, Ai::GetBaseAbilityRange(i)))
            << i;
        EXPECT_EQ(Ai::GetAbility(block, i), Ai::GetBaseAbility(block, i));
    }
    EXPECT_EQ(Ai::InterpolateByAbilityAuto(block, Ai::kHandling, Ai::kAbilityRangeA),
              Ai::InterpolateByAbility(block, Ai::kHandling, 2, Ai::kAbilityRangeA));
    // Computing again switches the same block over to the match's level and replaces its values.
    block.ComputeAll(true);
    EXPECT_TRUE(block.UsesMatchLevel());
    EXPECT_EQ(Ai::GetBaseAbility(block, Ai::kHandling),
              Ai::InterpolateByAbility(block, Ai::kHandling, Ai::GetMatchSkillLevel(), Ai::kAbilityRangeA));
    EXPECT_EQ(Ai::InterpolateByAbilityAuto(block, Ai::kHandling, Ai::kAbilityRangeA),
              Ai::GetBaseAbility(block, Ai::kHandling));
    // Ids outside 0..45 are no ability.
    EXPECT_EQ(Ai::GetAbility(block, -1), 0.0f);
    // 46 is one past the last id. Both ends give 0 and do not read outside the table.
    EXPECT_EQ(Ai::GetAbility(block, 46), 0.0f);
}

TEST(AiAbilityStatsTest, NamesGiveIds) {
    struct Case {
        const char* name;
        int32_t id;
    };
    const Case cases[] = {
        {"Stamina", 0}, {"Acceleration", 3}, {"DecisionMaking", 18}, {"CrossCatching", 25},
        {"CopingWithMarker", 26}, {"Memory", 32}, {"KnockAheadAbility", 45},
        {"stamina", -1}, {"Memory ", -1}, {"", -1}, {nullptr, -1},
    };
    // A name must match exactly, in case and in spaces, and null gives -1 like any unknown name.
    // The message swaps null for a text because a null string cannot be streamed.
    for (const Case& c : cases) EXPECT_EQ(Ai::GetAbilityIdByName(c.name), c.id) << (c.name ? c.name : "(null)");
    // Going from id to name and back would fail if two abilities shared a name.
    for (int32_t id = 0; id < Ai::kAbilityCount; ++id) EXPECT_EQ(Ai::GetAbilityIdByName(Ai::GetAbilityName(id)), id);
}

// One element of a recipe: the name becomes its tag, the importance its "imp" attribute and the
// combination its "comb" attribute.
struct Component {
    const char* name;
    // In an "Add" this is the weight in the average. In a "Multiply" the factor is value x
    // importance + (1 - importance), so 0.65 at importance 0.5 gives 0.825. In a "SumMinusProduct"
    // it scales the value before joining.
    float importance;
    const char* combination;  // null for none
};

// An "AiAbilityStats" section whose first records are the given recipes.
std::unique_ptr<AttachedDocument> Recipes(const std::vector<std::vector<Component>>& recipes) {
    XmlWriterNode section = XmlWriterNode::Element("AiAbilityStats");
    for (const auto& recipe : recipes) {
        // Position decides the meaning: record 0 belongs to the first derived ability, record 1 to
        // the second, and so on.
        XmlWriterNode record = XmlWriterNode::Element("Recipe");
        for (const Component& c : recipe) {
            XmlWriterNode node = XmlWriterNode::Element(c.name);
            node.Attr(XmlWriterNode::Float("imp", c.importance));
            // A null combination leaves the attribute out altogether, as for a recipe's first
            // component, which has nothing before it to join.
            if (c.combination) node.Attr(XmlWriterNode::Text("comb", c.combination));
            record.Child(node);
        }
        section.Child(record);
    }
    return Compile(section);
}

class AiDerivedAbilityTest : public testing::Test {
protected:
    // The block is built while the record is still unfilled. The values written below reach it
    // because it works from the record itself and is only computed at the end.
    AiDerivedAbilityTest() : block(record) {
        uint8_t* raw = record.abilities;
        // Contrast abilities at 100 map to 1.0 and at 50 to 0.3 whatever the level.
        raw[Ai::kStamina] = 100;   // 1.0
        raw[Ai::kStrength] = 50;   // 0.3
        raw[Ai::kSpeed] = 75;      // 0.65
        // Maps to 0, so in an average it adds weight without adding value.
        raw[Ai::kAcceleration] = 0;
        raw[Ai::kKickPower] = 100;
        block.ComputeAll(false);
    }
    // The recipes outlast the fixture unless released, and would reach into the next test.
    void TearDown() override { Ai::ReleaseAbilityStats(); }
    void Read(const std::vector<std::vector<Component>>& recipes) {
        // Held in a member so that the nodes stay alive after the read; a second call replaces the
        // first document.
        document = Recipes(recipes);
        Ai::ReadAbilityStats(document->file.RootNode());
    }
    float Derived(int32_t index) const { return Ai::GetAbility(block, Ai::kFirstDerivedAbility + index); }

    // Must be declared before the block, which is constructed from it.
    AbilityStats record;
    Ai::AbilityBlock block;
    std::unique_ptr<AttachedDocument> document;
};

// Each recipe fills the derived ability at its own index. All the inputs are contrast abilities
// with known values, so the results can be worked out by hand and do not depend on the level.
TEST_F(AiDerivedAbilityTest, RecipesCombineTheirComponents) {
    Read({
        // 0: the mean of the first two, times v(C) x 0.5 + 0.5.
        {{"Stamina", 1, nullptr}, {"Strength", 1, "Add"}, {"Speed", 0.5f, "Multiply"}},
        // 1: a fuzzy "or" of the first two.
        {{"Strength", 1, nullptr}, {"Speed", 1, "SumMinusProduct"}},
        // 2: a derived component through its own recipe.
        {{"CopingWithMarker", 1, nullptr}, {"Stamina", 0.5f, "Multiply"}},
        // 3: four "Add"s averaged by importance.
        {{"Stamina", 1, nullptr}, {"Strength", 1, "Add"}, {"Speed", 2, "Add"}, {"Acceleration", 4, "Add"}},
        // 4: an "Add" after the averaged run adds nothing.
        {{"Strength", 1, nullptr}, {"Speed", 1, "Multiply"}, {"Stamina", 1, "Multiply"},
         {"KickPower", 1, "Multiply"}, {"Stamina", 1, "Add"}},
        // 5: "or" then "Multiply" then "or".
        {{"Strength", 1, nullptr}, {"Strength", 1, "SumMinusProduct"}, {"Speed", 1, "Multiply"},
         {"KickPower", 0.5f, "SumMinusProduct"}},
        // 6: an unknown name counts as 0; an unknown combination as none.
        {{"Stamina", 1, nullptr}, {"Flair", 1, "Add"}, {"Speed", 1, "Divide"}},
        // 7: one component is not a recipe.
        {{"Stamina", 1, nullptr}},
        // 8: no weight to average.
        {{"Stamina", 0, nullptr}, {"Strength", 0, "Add"}},
        // 9: the third component's "Add" averages the first three, whatever
        // joins the second.
        {{"Strength", 1, nullptr}, {"Speed", 1, "Multiply"}, {"Stamina", 1, "Add"}},
    });
    const float mean01 = (1.0f + 0.3f) / 2.0f;
    // 0.95 - 0.195 = 0.755: more than either part, yet never above 1 for inputs from 0 to 1.
    const float or12 = 0.3f + 0.65f - 0.3f * 0.65f;
    // 0.65 x 0.825 = 0.53625.
    EXPECT_NEAR(Derived(0), mean01 * (0.65f * 0.5f + 0.5f), 1e-6f);
    EXPECT_NEAR(Derived(1), or12, 1e-6f);
    // CopingWithMarker is the first derived ability, so recipe 2 starts from recipe 0's result.
    // Stamina is 1, so its factor is 1 and changes nothing.
    EXPECT_NEAR(Derived(2), Derived(0) * (1.0f * 0.5f + 0.5f), 1e-6f);
    // The sum is 2.6 over a weight of 8, which gives 0.325. Acceleration is 0 but still brings
    // half of that weight.
    EXPECT_NEAR(Derived(3), (1.0f + 0.3f + 2 * 0.65f + 0.0f) / 8.0f, 1e-6f);
    // Stamina and KickPower are both 1, so only Strength x Speed remains, 0.195.
    EXPECT_NEAR(Derived(4), 0.3f * 0.65f, 1e-6f);
    // The "or" of 0.3 with itself is 0.51, and times 0.65 that is 0.3315. KickPower at importance
    // 0.5 then joins as 0.5 and gives 0.66575.
    const float r = (0.3f + 0.3f - 0.09f) * 0.65f;
    EXPECT_NEAR(Derived(5), r + 0.5f - r * 0.5f, 1e-6f);
    // The unknown name keeps its weight, so the mean is (1 + 0) / 2 and not 1.
    EXPECT_NEAR(Derived(6), 0.5f, 1e-6f);
    EXPECT_EQ(Derived(7), 0.0f);
    // A total weight of zero yields 0 instead of a division by zero.
    EXPECT_EQ(Derived(8), 0.0f);
    EXPECT_NEAR(Derived(9), (0.3f + 0.65f + 1.0f) / 3.0f, 1e-6f);
    EXPECT_EQ(Derived(10), 0.0f);  // no record at all
    // An unknown component stays in the recipe with id -1; it is not dropped, so the ones after it
    // keep their places.
    EXPECT_EQ(Ai::GetDerivedAbilityRecipe(Ai::kFirstDerivedAbility + 6).components[1].abilityId, -1);
    EXPECT_EQ(Ai::GetDerivedAbilityRecipe(Ai::kFirstDerivedAbility + 6).components[2].combination, -1);
    EXPECT_EQ(Ai::GetDerivedAbilityRecipe(Ai::kFirstDerivedAbility).components[0].combination, -1);
}

TEST_F(AiDerivedAbilityTest, ReadingAgainReplacesAndReleaseEmpties) {
    Read({{{"Stamina", 1, nullptr}, {"Strength", 1, "Add"}}});
    EXPECT_NEAR(Derived(0), 0.65f, 1e-6f);
    Read({{{"Speed", 1, nullptr}, {"Speed", 1, "Add"}}, {{"Speed", 1, nullptr}, {"Stamina", 1, "Add"}}});
    // The new first recipe averages 0.65 with itself and so also gives 0.65. The second recipe,
    // absent from the first read, gives (0.65 + 1) / 2 = 0.825.
    EXPECT_NEAR(Derived(0), 0.65f, 1e-6f);
    EXPECT_NEAR(Derived(1), 0.825f, 1e-6f);
    Ai::ReleaseAbilityStats();
    EXPECT_EQ(Ai::GetDerivedAbilityRecipe(Ai::kFirstDerivedAbility).count, 0);
    EXPECT_EQ(Derived(0), 0.0f);
    // No section: nothing to evaluate.
    Ai::ReadAbilityStats(nullptr);
    EXPECT_EQ(Derived(1), 0.0f);
}

// The first recipe needs LongDistancePassing, whose own recipe needs CopingWithMarker, which is
// the first again. The loop has to be found while reading, since evaluating it would never end.
TEST(AiDerivedAbilityDeathTest, ARecipeReachingBackToItselfIsFatal) {
    auto document = Recipes({
        {{"Stamina", 1, nullptr}, {"LongDistancePassing", 1, "Add"}},
        {{"Stamina", 1, nullptr}, {"CopingWithMarker", 1, "Multiply"}},
    });
    // Runs in a child process, so the exit does not end the test program. The anchors at both ends
    // pin the whole message, including the section and file names passed in.
    EXPECT_EXIT(Ai::ReadAbilityStats(document->file.RootNode(), "AiAbilityStats", "Ai/AiAbilityStats.xml"),
                testing::ExitedWithCode(1),
                "^Ai/AiAbilityStats.xml: AI tuning \"AiAbilityStats\": the recipe of \"CopingWithMarker\" refers back "
                "to itself\n$");
}

TEST(AiDerivedAbilityDiscTest, TheSampleDiscsRecipesNameKnownAbilities) {
    auto document = ReadFromDisc("Ai/AiAbilityStats.xml");
    ASSERT_NE(document, nullptr);
    // The lookup takes an array of root nodes and its length. The temporary array lives until the
    // end of this statement, long enough for the call.
    XmlNode* section = Ai::FindTuningSection(std::array{document->file.RootNode()}.data(), 1, "AiAbilityStats");
    ASSERT_NE(section, nullptr);
    Ai::ReadAbilityStats(section);
    for (int32_t id = Ai::kFirstDerivedAbility; id < Ai::kAbilityCount; ++id) {
        const Ai::DerivedAbilityRecipe& recipe = Ai::GetDerivedAbilityRecipe(id);
        // A recipe with fewer than two components evaluates to 0, so a shorter one would silently
        // switch its ability off.
        EXPECT_GE(recipe.count, 2) << Ai::GetAbilityName(id);
        for (int32_t k = 0; k < recipe.count; ++k) {
            EXPECT_NE(recipe.components[k].abilityId, -1) << Ai::GetAbilityName(id) << " " << k;
            // The first component has nothing to join and is stored with combination -1, so only
            // the later ones are checked.
            if (k > 0) {
                EXPECT_NE(recipe.components[k].combination, -1) << Ai::GetAbilityName(id) << " " << k;
            }
        }
    }
    // The weakest and the strongest players stay within 0..1 everywhere.
    for (uint8_t value : {uint8_t(0), uint8_t(100)}) {
        AbilityStats record;
        for (uint8_t& r : record.abilities) r = value;
        Ai::AbilityBlock block(record);
        block.ComputeAll(false);
        for (int32_t id = 0; id < Ai::kAbilityCount; ++id) {
            EXPECT_GE(Ai::GetAbility(block, id), 0.0f) << Ai::GetAbilityName(id);
            EXPECT_LE(Ai::GetAbility(block, id), 1.0f) << Ai::GetAbilityName(id);
        }
    }
    // There is no fixture here to do this. The assertions that can end the test early come before
    // the recipes are read, so none are left behind.
    Ai::ReleaseAbilityStats();
}

// The invented world of the sample disc, read through the file layer as the
// game reads it, with the disc's own recipes.
class AiAbilityWorldTest : public testing::Test {
protected:
    void SetUp() override {
        // Stops with a hint when the disc has not been built, before the device is started on it.
        ASSERT_TRUE(std::ifstream(DiscDir() + "/ZELHOME/pack_ee.pak").good()) << "build the disc target first";
        platform::SetDiscDirectory(DiscDir().c_str());
        DeviceStartUp(DeviceStartUpParams());
        database->SelectDataSet(0, 1);
        database->LoadDataForOutgame();
        // With no players the loops over them would check nothing and still pass.
        ASSERT_GT(database->NumPlayers(), 0);
        recipes = ReadFromDisc("Ai/AiAbilityStats.xml");
        ASSERT_NE(recipes, nullptr);
        Ai::ReadAbilityStats(
            Ai::FindTuningSection(std::array{recipes->file.RootNode()}.data(), 1, "AiAbilityStats"));
    }
    void TearDown() override { Ai::ReleaseAbilityStats(); }

    std::unique_ptr<StatsDatabase> database = std::make_unique<StatsDatabase>();
    std::unique_ptr<AttachedDocument> recipes;
};

TEST_F(AiAbilityWorldTest, EveryPlayersAbilitiesStayWithinTheirRanges) {
    int failures = 0;
    auto check = [&](int16_t player, int32_t id, int32_t level, float value, float low, float high) {
        // Tests for being inside the limits, so a value that is not a number falls through and
        // counts as a failure.
        if (value >= low && value <= high) return;
        // Only the first ten are reported in detail; the count goes on, and the check at the end
        // prints the total.
        if (++failures <= 10)
            ADD_FAILURE() << "player " << player << " " << Ai::GetAbilityName(id) << " at level " << level << ": "
                          << value << " outside " << low << " to " << high;
    };
    for (int16_t player = 0; player < database->NumPlayers(); ++player) {
        const AbilityStats record = database->GetPlayerAbilityStats(player);
        Ai::AbilityBlock block(record);
        // Every level's range lies between the level-0 low and the level-3 high.
        for (int32_t level = 0; level <= 3; ++level)
            for (int32_t i = 0; i < Ai::kBaseAbilityCount; ++i) {
                const Ai::AbilityRange& range = Ai::GetBaseAbilityRange(i);
                // Each level is held to the widest span, from the level 0 low to the level 3 high,
                // not to its own narrower range.
                check(player, i, level, Ai::InterpolateByAbility(block, i, level, range), range.low0, range.high3);
            }
        // Derived abilities are checked only as computed at the fixed level 2, hence the 2 passed
        // with them below.
        block.ComputeAll(false);
        for (int32_t id = Ai::kFirstDerivedAbility; id < Ai::kAbilityCount; ++id)
            check(player, id, 2, Ai::GetAbility(block, id), 0.0f, 1.0f);
    }
    EXPECT_EQ(failures, 0);
}

// The mapping of a few percentages, on the records the squads of the world
// hand to a match.
TEST_F(AiAbilityWorldTest, RealRecordsMapAsTheirPercentagesSay) {
    struct Case {
        int32_t index;
        uint8_t raw;
        int32_t level;
        float expected;
    };
    const Case cases[] = {
        {Ai::kHandling, 50, 0, 0.15f},
        {Ai::kHandling, 50, 1, 0.38333f},  // range 0.2333 to 0.5333
        {Ai::kHandling, 50, 3, 0.85f},
        {Ai::kSpeed, 50, 0, 0.3f},
        {Ai::kSpeed, 50, 3, 0.3f},
        {Ai::kSpeed, 75, 1, 0.65f},
        {Ai::kTackling, 40, 3, 0.85f},
    };
    for (const Case& c : cases) {
        // The first squad player of the world with that percentage.
        auto team = std::make_unique<StaticTeamData>();
        const StaticPlayerData* found = nullptr;
        // The search ends before another team is loaded, because found points into the team data
        // that the next load would overwrite.
        for (int16_t t = 0; t < database->NumTeams() && !found; ++t) {
            database->LoadTeamBasicData(t, *team);
            // Taken by reference: the address kept below must be that of the team's own player,
            // not of a loop copy.
            for (const StaticPlayerData& p : team->players)
                if (p.playerId >= 0 && p.ability.abilities[c.index] == c.raw) {
                    found = &p;
                    // Leaves only the inner loop; the condition on found then ends the outer one.
                    break;
                }
        }
        // The raw value is cast because a byte would be printed as a character.
        ASSERT_NE(found, nullptr) << "no player with " << Ai::GetAbilityName(c.index) << " " << int(c.raw);
        Ai::AbilityBlock block(found->ability);
        // The range is looked up by ability, so speed goes through the contrast curve here and
        // gives 0.3 at both level 0 and level 3.
        EXPECT_NEAR(Ai::InterpolateByAbility(block, c.index, c.level, Ai::GetBaseAbilityRange(c.index)), c.expected,
                    1e-5f)
            << "player " << found->playerId << " " << Ai::GetAbilityName(c.index) << " at level " << c.level;
    }
}

}  // namespace
