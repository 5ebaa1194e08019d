/*
 * Follows an entry chunk into a parameter list and through the steps applied to that list.
 * BuildParamList turns the chunk's keys and words into values and range ends of parameters; later
 * steps rotate headings, set the clip's exit values and widen narrow ranges in place. These steps
 * work on the list and the entry's clip template together, so the tests attach the template and
 * build the list before running them. A separate test has the pack check refuse definitions that
 * the look-up would read past.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim/layer/AnimPackFormat.h"
#include "anim/motion/AnimParams.h"
#include "anim/motion/MotionArena.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"
#include "tests/anim/ParamChunkFixture.h"

using namespace MotionUnit;
using test::ChunkBytes;
using test::F;

namespace {

class ParamListTest : public testing::Test {
protected:
    void SetUp() override {
        // Fills the global gAnimParamTable, where a parameter's kind and its heading-relative flag
        // are looked up.
        InitAnimParameterTable();
        // 681 sits in a holder (28) beside another leaf, so finding it takes a descent; the other
        // definitions are direct children.
        definitions = ChunkBytes::Container(
            27,
            {ChunkBytes::Definition(682, kParamFloat, "distance_min"),
             ChunkBytes::Container(28,
                                   {ChunkBytes::Definition(681, kParamFloat, "distance_max"), ChunkBytes::Word(32, 0)}),
             ChunkBytes::Definition(670, kParamInt, "count_min"), ChunkBytes::Definition(669, kParamInt, "count_max"),
             ChunkBytes::Definition(697, kParamShort, "band_min"), ChunkBytes::Definition(698, kParamShort, "band_max"),
             ChunkBytes::Definition(686, kParamFloat, "reach"), ChunkBytes::Definition(691, kParamFloat, "dir_min"),
             ChunkBytes::Definition(692, kParamFloat, "dir"), ChunkBytes::Definition(693, kParamFloat, "dir_max"),
             ChunkBytes::Definition(738, kParamFloat, "aim"), ChunkBytes::Definition(719, kParamInt, "mask"),
             ChunkBytes::Definition(672, kParamFloat, "turn_min"), ChunkBytes::Definition(671, kParamFloat, "turn_max"),
             ChunkBytes::Definition(683, kParamFloat, "heading"), ChunkBytes::Definition(761, kParamFloat, "blend_min"),
             ChunkBytes::Definition(760, kParamFloat, "blend_max"),
             ChunkBytes::Definition(658, kParamFloat, "exit_min"),
             ChunkBytes::Definition(657, kParamFloat, "exit_max")});
        context.arena = &arena;
        // This points into the vector's buffer, so definitions must not be resized or replaced
        // afterwards.
        context.definitions = definitions.data();
    }
    // Callers pass temporary chunks and read the list after those are gone. A second Build would
    // replace the list of the same entry, so a test that needs two lists brings its own entry.
    SParamValueList* Build(const std::vector<uint8_t>& chunk, int32_t group = 37) {
        BuildParamList(context, entry, chunk.data(), group);
        return entry.paramList;
    }
    MotionArena arena{8192};
    std::vector<uint8_t> definitions;
    ParamBuildContext context;
    CClipTemplate clip;
    CSelectTemplate entry;
};

TEST_F(ParamListTest, DefinitionsAreFoundInsideHoldersToo) {
    uint32_t kind = 0;
    EXPECT_STREQ(FindParamDefinition(definitions.data(), 681, kind), "distance_max");
    EXPECT_EQ(kind, kParamFloat);
    EXPECT_STREQ(FindParamDefinition(definitions.data(), 670, kind), "count_min");
    EXPECT_EQ(kind, kParamInt);
    EXPECT_EQ(FindParamDefinition(definitions.data(), 999, kind), nullptr);
}

// The group pack's check reads every definition the look-up can reach: a
// definition too short for its key, kind and name, or whose name has no end,
// or a container in its place, is refused (the look-up would read past it).
TEST(ParamDefinitionCheck, EveryReachableDefinitionHoldsItsKeyKindAndName) {
    using test::ChunkBytes;
    const std::vector<uint8_t> emptyLeaf = {58, 0, 0, 0, 0, 0, 0, 0};  // chunk 29, no elements
    // The name "abc" makes 12 data bytes, at 8 to 19, and byte 19 is the ending zero. With that
    // overwritten, the padding at 20 is still 0 but lies outside the stated size, so the check
    // must go by the size.
    std::vector<uint8_t> unended = ChunkBytes::Definition(690, kParamInt, "abc");
    unended[19] = 'd';
    const std::vector<uint8_t> sound = ChunkBytes::Definition(682, kParamFloat, "distance_min");
    const std::vector<uint8_t> word = ChunkBytes::Word(29, 690);  // the key and nothing after
    struct Case {
        const char* what;
        std::vector<uint8_t> last;
        // Null where the pack is accepted; EXPECT_STREQ treats two null pointers as equal.
        const char* fault;
    };
    const char* kShort = "a parameter definition without its key, kind and ended name";
    const Case cases[] = {
        {"an empty definition at the pack's end", emptyLeaf, kShort},
        {"a definition of one word", word, kShort},
        {"a name without its end", unended, kShort},
        {"an empty definition in a holder", ChunkBytes::Container(28, {emptyLeaf}), kShort},
        {"a definition that is a container", ChunkBytes::Container(29, {}), "a parameter definition that is a container"},
        {"a holder without a definition", ChunkBytes::Container(28, {ChunkBytes::Word(32, 0)}), nullptr},
        {"a sound definition", ChunkBytes::Definition(690, kParamInt, "abc"), nullptr},
    };
    for (const Case& c : cases) {
        // The sound definition comes first, so the check has to go on past it. The case comes
        // last, where reading too far would leave the pack.
        const std::vector<uint8_t> pack =
            ChunkBytes::Container(AnimPackFormat::kDirectories,
                                  {ChunkBytes::Container(AnimPackFormat::kParamDefinitions, {sound, c.last})});
        EXPECT_STREQ(AnimPackFormat::Check(pack.data(), pack.size()), c.fault) << c.what;
    }
}

TEST_F(ParamListTest, ListsAreNormalisedByKind) {
    // Keys 682 and 681 are the ends of parameter 0, 670 and 669 those of 3, 697 and 698 those of
    // 20. Key 999 has no parameter and takes no slot.
    SParamValueList* list = Build(test::EntryChunk({{682, F(2.0f)},
                                                    {681, F(4.0f)},
                                                    {670, IntWord(-3)},
                                                    {669, IntWord(0)},
                                                    {697, 3},
                                                    {698, 6},
                                                    {686, F(1.5f)},
                                                    {692, F(0.0f)},
                                                    {691, F(0.5f)},
                                                    {693, F(1.0f)},
                                                    {738, F(0.3f)},
                                                    {719, 0},
                                                    {999, 7}}));
    EXPECT_EQ(list->group, 37);
    EXPECT_EQ(list->count, 7);                                  // 13 chunks give 10 slots; 7 are used
    // A range that comes without a value gets its middle: (2 + 4) / 2 = 3.
    EXPECT_EQ(WordFloat(list->Find(0)->value), 3.0f);           // float midpoint
    // (-3 + 0) / 2 is -1.5, and cutting toward zero gives -1, where rounding down would give -2.
    EXPECT_EQ(static_cast<int32_t>(list->Find(3)->value), -1);  // integer midpoint, toward zero
    // (3 + 6) / 2 is 4.5, kept as 4; just the low 16 bits are compared.
    EXPECT_EQ(list->Find(20)->value & 0xFFFFu, 4u);             // 16-bit midpoint
    EXPECT_EQ(list->Find(13)->min, list->Find(13)->value);      // a lone value is its own range
    EXPECT_EQ(WordFloat(list->Find(13)->max), 1.5f);
    // The value 0.0 lies outside the arc from 0.5 to 1.0, so the ends are exchanged: from 1.0
    // round through pi to 0.5 the arc contains it.
    EXPECT_EQ(WordFloat(list->Find(18)->min), 1.0f);  // read the other way round
    EXPECT_EQ(WordFloat(list->Find(18)->max), 0.5f);
    EXPECT_EQ(list->Find(55), nullptr);  // 55 is stored as 66
    EXPECT_EQ(WordFloat(list->Find(66)->value), 0.3f);
    // A mask of 0 has no bit to share with another mask.
    EXPECT_EQ(list->Find(32)->value, 1u);  // a mask of 0 reads 1
    EXPECT_EQ(gAnimParamTable[3].Kind(), kParamInt);
    EXPECT_TRUE(gAnimParamTable[18].IsHeadingRelative());
}

TEST_F(ParamListTest, CapacityCountsChunksSoSingleChunkParametersOverflow) {
    EXPECT_EQ(SParamValueList::ListCapacity(0), 0);
    EXPECT_EQ(SParamValueList::ListCapacity(1), 1);
    EXPECT_EQ(SParamValueList::ListCapacity(8), 7);
    clip.name = "crowded";
    entry.motionTemplate = &clip;
    // Room is counted from the chunks: 8 give 7 slots, which is plenty when a range spends two
    // chunks on one parameter. Here each key is a parameter of its own, so the last is dropped.
    SParamValueList* list = Build(test::EntryChunk(
        {{683, F(0.1f)}, {686, F(1)}, {687, F(0)}, {690, F(0.1f)}, {679, 1}, {680, 2}, {701, 0}, {702, 1}}));
    EXPECT_EQ(list->count, 7);
    EXPECT_NE(list->Find(22), nullptr);
    EXPECT_EQ(list->Find(23), nullptr);  // the eighth finds no room
    // Claim returns null once the list is full, so its result must be tested before use.
    EXPECT_EQ(list->Claim(23), nullptr);
}

TEST_F(ParamListTest, RotationSparesTheFixedHeadings) {
    clip.startDirection = 1.0f;
    // The angle to rotate by comes from the entry's template, 1.0 here.
    entry.motionTemplate = &clip;
    SParamValueList* list = Build(test::EntryChunk({{683, F(0.2f)},
                                                    {672, F(0.1f)},
                                                    {671, F(0.3f)},
                                                    {761, F(-0.5f)},
                                                    {760, F(0.5f)},
                                                    {682, F(2.0f)},
                                                    {681, F(4.0f)}}));
    RotateEntryParams(entry);
    EXPECT_FLOAT_EQ(WordFloat(list->Find(1)->value), 0.2f);  // spared
    // Both ends turn with the heading: 0.1 + 1.0 and 0.3 + 1.0.
    EXPECT_FLOAT_EQ(WordFloat(list->Find(4)->min), 1.1f);
    EXPECT_FLOAT_EQ(WordFloat(list->Find(4)->max), 1.3f);
    // The middle of -0.5 and 0.5 is 0, so the rotated value is the start direction itself.
    EXPECT_FLOAT_EQ(WordFloat(list->Find(66)->value), 1.0f);
    EXPECT_FLOAT_EQ(WordFloat(list->Find(0)->value), 3.0f);  // not heading-relative
}

TEST_F(ParamListTest, SpeedClassesAndWidening) {
    clip.startDirection = 0.25f;
    // Starts at 3.0 so that an exit speed of 0 shows as a change.
    clip.SetValues(3.0f, 0.0f);
    entry.motionTemplate = &clip;
    // An impact clip of class 0 leaves at speed 0, along 19's value plus its heading.
    std::vector<uint8_t> impact = test::EntryChunk({{695, F(0.5f)},
                                                    {694, F(0.45f)},
                                                    {696, F(0.55f)},
                                                    {733, 0},
                                                    {708, F(1.0f)},
                                                    {707, F(0.98f)},
                                                    {709, F(1.03f)},
                                                    {688, F(0.7f)}},
                                                   {{625, F(1.0f)}});
    Build(impact);
    ApplyExitSpeedClass(impact.data(), entry);
    EXPECT_EQ(clip.GetValueA(), 0.0f);
    // 0.5 from parameter 19 plus the start direction 0.25 gives 0.75.
    EXPECT_FLOAT_EQ(clip.GetValueB(), 0.75f);
    WidenNarrowAngles(entry);
    WidenNarrowParam27(entry);
    WidenNarrowParam12(entry);
    SParamValueList* list = entry.paramList;
    // The range 0.45 to 0.55 grows by 0.5 at each end.
    EXPECT_NEAR(WordFloat(list->Find(19)->min), -0.05f, 1e-6f);
    EXPECT_NEAR(WordFloat(list->Find(19)->max), 1.05f, 1e-6f);
    // The ends 0.98 and 1.03 lie 0.025 from their middle, 1.005, and move out to 0.04. The middle
    // of the range counts, not the stored value 1.0.
    EXPECT_NEAR(WordFloat(list->Find(27)->min), 1.005f - 0.04f, 1e-6f);
    EXPECT_NEAR(WordFloat(list->Find(27)->max), 1.005f + 0.04f, 1e-6f);
    // A lone 0.7 is a range without width; its low end moves down by 0.04.
    EXPECT_NEAR(WordFloat(list->Find(12)->min), 0.66f, 1e-6f);
    // This chunk carries a value chunk, 625, while the turn chunk below has an empty value
    // container and reports no markers.
    EXPECT_TRUE(HasContactMarkers(impact.data()));

    // A turn of class 0 leaves at 1.0 m/s along parameter 8, copied into 5 and 6.
    CClipTemplate turnClip;
    turnClip.SetValues(2.0f, 0.0f);
    CSelectTemplate turn;
    turn.motionTemplate = &turnClip;
    std::vector<uint8_t> turnChunk = test::EntryChunk(
        {{658, F(0.4f)}, {657, F(0.4f)}, {674, F(0)}, {673, F(0)}, {676, F(0)}, {675, F(0)}, {733, 0}});
    // Called directly because Build would fill the fixture's entry; both builds use the same
    // arena.
    BuildParamList(context, turn, turnChunk.data(), 147);
    ApplyTurnSpeedClass(turnChunk.data(), turn);
    // Class 0 (key 733) means 1.0 for a turn but 0 for the impact above, so the two speed
    // functions are not interchangeable.
    EXPECT_EQ(turnClip.GetValueA(), 1.0f);
    EXPECT_FLOAT_EQ(turnClip.GetValueB(), 0.4f);
    // Parameters 5 and 6 were given as 0. Now 6 holds the direction 0.4 and 5 the speed 1.0, and
    // their range ends are overwritten too.
    EXPECT_FLOAT_EQ(WordFloat(turn.paramList->Find(6)->max), 0.4f);
    EXPECT_EQ(WordFloat(turn.paramList->Find(5)->min), 1.0f);
    EXPECT_FALSE(HasContactMarkers(turnChunk.data()));
    EXPECT_FALSE(UsesFrameEventCheck(160));
    EXPECT_TRUE(UsesFrameEventCheck(37));
}

}  // namespace
