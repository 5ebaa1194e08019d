/*
 * Checks the path from a written description of motion groups to the database built from it. The
 * group tool parses a description, can check it against the animation pack and measure contacts on
 * a skeleton, and writes a group pack; the database then reads that pack together with the
 * animations. Most tests feed in short descriptions, one compares the pack with bytes laid out by
 * hand, and the last ones load the sample disc's own groups through the global database. The packs
 * are read from buffers that the fixture or the test owns, so a buffer has to outlive the database
 * built on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/PlanQueries.h"
#include "anim/motion/SelectTemplate.h"
#include "tests/anim/ParamChunkFixture.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/TestPaths.h"
#include "tools/animtool/AnimWriter.h"
#include "tools/animtool/ClipGen.h"
#include "tools/grouptool/GroupSource.h"

using namespace MotionUnit;

namespace {

// Catalogue numbers of the groups that the descriptions name in words, used as the first index
// into the database. They have to agree with the catalogue, or a test would look at a different,
// probably empty, group.
constexpr int32_t kStand = 26, kStandBall = 27, kMove = 0, kNormalFast = 122, kLevelTwoFast = 126;
constexpr int32_t kPassGround = 37, kKeeperMissWide = 63;

// The definitions every description below may use.
const char* kDefinitions =
    "param 738 4 move_heading\n"
    "param 674 4 exit_speed_min\n"
    "param 676 4 exit_heading_min\n"
    "param 658 4 turn_min\n"
    "param 733 3 exit_speed_class\n"
    "param 690 4 contact_frames\n"
    "param 701 3 strike_foot\n";

// A parameter's value is kept as a raw 32-bit word. This reads the same bits as a float and is
// only right for parameters that hold one.
float Word(ParamWord w) { return std::bit_cast<float>(w); }

// The animation pack is loaded once for the whole suite, while packs and database are made anew
// for each test. The database is declared after the bytes and the packs it uses, so it is
// destroyed before them.
class MotionDatabaseTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A missing file leaves the vector empty instead of failing here; the assertion in SetUp
        // then stops each test before it can use the pack.
        std::ifstream in(test::BuildDir() + "/disc-stage/animation/anim-pack.taf", std::ios::binary);
        s_anim = new std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void TearDownTestSuite() {
        delete s_anim;
        s_anim = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(s_anim->empty());
        animations.SetBuffer(s_anim->data(), uint32_t(s_anim->size()), "anim-pack.taf");
        // Some end times are counted in game frames, such as the 2 / 60 s after a late contact
        // event, so the expected numbers hold only at this rate.
        SetMotionFrameRate(60, 1.0f / 60.0f);
    }

    // The shared definitions are put in front of the text, so line numbers in a parse error are
    // seven higher than in the text passed in. A failed parse is recorded but does not end the
    // test, and the description is returned as far as it got.
    grouptool::Description Parse(const std::string& text) {
        grouptool::Description d;
        std::string error;
        EXPECT_TRUE(grouptool::ParseDescription(kDefinitions + text, "test.groups.txt", &d, &error)) << error;
        return d;
    }
    // The pack of a description as written (neither checked nor measured).
    MotionDatabase& Build(const std::string& text) {
        // The bytes go into a member because the pack and the database go on using them after this
        // returns.
        bytes = grouptool::WriteGroupPack(Parse(text));
        groups.SetBuffer(bytes.data(), uint32_t(bytes.size()), "test group pack");
        db = std::make_unique<MotionDatabase>(&animations, &groups);
        return *db;
    }

    static std::vector<uint8_t>* s_anim;
    AnimPack animations;
    AnimPack groups;
    std::vector<uint8_t> bytes;
    std::unique_ptr<MotionDatabase> db;
};

std::vector<uint8_t>* MotionDatabaseTest::s_anim = nullptr;

TEST_F(MotionDatabaseTest, GroupToolRefusesBrokenDescriptions) {
    // Six valid element moves serve as sources for the dynamic groups below: all six break the
    // limit of five for a speed set, and four dynamic entries made from them break the limit of
    // three for a blend.
    const std::string kCycles =
        "group ACTION_ELEMENT_MOVE_DYN\n"
        "entry c1\nclip mvFwalk\nentry c2\nclip mvFjog\nentry c3\nclip mvFrun\n"
        "entry c4\nclip mvFsprint\nentry c5\nclip mvBwalk\nentry c6\nclip mvBjog\n";
    const struct {
        std::string text;
        const char* rule;
    } kCases[] = {
        {"group ACTION_NOT_A_GROUP\nentry a\nclip sdIdle\n", "not in the catalogue"},
        {"group ACTION_STAND\nentry a\nclip noSuchClip\n", "not in the animation pack"},
        {"group ACTION_STAND\nentry a\nclip sdIdle\nv 614 0.5\n", "614 without 615"},
        {"group ACTION_STAND\nentry a\nclip sdIdle\nfollow nobody\n", "follow-on nobody names no entry"},
        {kCycles + "group ACTION_MOVE_DYN_NORMAL_FAST\nentry d\nsource c1\nsource c2\nsource c3\nsource c4\n"
                   "source c5\nsource c6\n",
         "speed set over five"},
        {kCycles + "group ACTION_MOVE_DYN_NORMAL_FAST\nentry d\nsource nothing\n", "element move nothing"},
        {kCycles + "group ACTION_MOVE_DYN_NORMAL_FAST\nentry d1\nsource c1\nentry d2\nsource c2\nentry d3\nsource c3\n"
                   "entry d4\nsource c4\ngroup ACTION_MOVE_DYN_LEVEL_TWO_FAST\nentry b\nsource d1\nsource d2\n"
                   "source d3\nsource d4\n",
         "blend over three"},
        {kCycles + "group ACTION_MOVE_DYN_LEVEL_TWO_FAST\nentry b\nsource c1\n", "lower-numbered dynamic group"},
        {"group ACTION_STAND\nentry a\nclip sdIdle\np 738 0\np 674 1\nentry b\nclip sdIdle\np 674 1\np 738 0\n",
         "another order"},
        {"group ACTION_MOVE_TURN\nentry a\nclip tnL045\np 733 1.5\n", "is not of kind 3"},
        {"param 777 7 odd\ngroup ACTION_STAND\nentry a\nclip sdIdle\n", "none of 3"},
        {"group ACTION_STAND\nentry a\nclip sdIdle\np 700 1\n", "has no definition"},
        {"group ACTION_STAND\nentry a\nclip sdIdle\np 738 0\np 674 1\np 676 0\np 658 0\np 733 1\n",
         "a list holds 4"},
        {"group ACTION_PASS_GROUND\nentry a\nclip psGL00\nentry b\nclip psGR00\nv 625 0.5\n", "first entry lacks"},
    };
    // Parsing has to succeed, which shows that the refusal comes from the check and not from the
    // syntax. The message must name the broken rule and begin its place with the file name.
    for (const auto& c : kCases) {
        grouptool::Description d;
        std::string error;
        ASSERT_TRUE(grouptool::ParseDescription(kDefinitions + c.text, "bad.groups.txt", &d, &error)) << error;
        EXPECT_FALSE(grouptool::CheckDescription(d, animations, &error)) << c.text;
        EXPECT_NE(error.find(c.rule), std::string::npos) << error;
        EXPECT_NE(error.find("bad.groups.txt:"), std::string::npos) << error;
    }
}

// A clip group of one entry with a parameter, a value and a follow-on, made
// by hand, is what grouptool writes, byte for byte, and what the database
// reads.
TEST_F(MotionDatabaseTest, HandMadePackMatchesGroupToolAndReads) {
    using test::ChunkBytes;
    // Makes a text chunk: an 8-byte header with tag, a 1 and the length including the final zero,
    // then the text, padded to a multiple of 8. For sdIdle that is 8 + 7 = 15 bytes, rounded up to
    // 16.
    auto text = [](uint32_t id, const std::string& s) {
        std::vector<uint8_t> c((8 + s.size() + 1 + 7) / 8 * 8, 0);
        platform::WriteU16LE(c.data(), AnimPackFormat::MakeTag(id, false));
        platform::WriteU16LE(c.data() + 2, 1);
        platform::WriteU32LE(c.data() + 4, uint32_t(s.size() + 1));
        std::memcpy(c.data() + 8, s.c_str(), s.size() + 1);
        return c;
    };
    const std::string group = "ACTION_STAND";
    // The 8-byte header and the 20-byte row make 28 bytes, padded to 32; the length field below
    // still says 20.
    std::vector<uint8_t> directory(32, 0);  // one 20-byte row: offset, name
    platform::WriteU16LE(directory.data(), AnimPackFormat::MakeTag(13, false));
    platform::WriteU16LE(directory.data() + 2, 1);
    platform::WriteU32LE(directory.data() + 4, 20);
    // The outer container starts with an empty container, the directory and the parameter
    // definitions. The group itself is not nested in it but follows as a chunk of its own.
    std::vector<uint8_t> pack = ChunkBytes::Container(
        6, {ChunkBytes::Container(12, {}), directory,
            ChunkBytes::Container(27, {ChunkBytes::Definition(738, 4, "move_heading")})});
    // Two 8-byte container headers put the directory at 16 and its row at 24. The row's offset is
    // the pack's present size, the place where the group is appended below, so this must run
    // before the insert.
    platform::WriteU32LE(pack.data() + 16 + 8, uint32_t(pack.size()));
    std::memcpy(pack.data() + 16 + 12, group.c_str(), group.size() + 1);
    // Container 18 holds the parameters, 19 the values, 20 the clip names and 21 the follow-on
    // names; chunk 26 is the entry's own name. The comparison below fixes this order as well as
    // the contents.
    const std::vector<uint8_t> entry = ChunkBytes::Container(
        23, {ChunkBytes::Container(18, {ChunkBytes::Float(738, 0.25f)}),
             ChunkBytes::Container(19, {ChunkBytes::Float(633, 1.5f)}), ChunkBytes::Container(20, {text(22, "sdIdle")}),
             ChunkBytes::Container(21, {text(22, "fixtureStand")}), text(26, "fixtureStand")});
    const std::vector<uint8_t> groupChunk = ChunkBytes::Container(24, {ChunkBytes::Container(25, {entry})});
    pack.insert(pack.end(), groupChunk.begin(), groupChunk.end());

    const std::string description =
        "group ACTION_STAND\nentry fixtureStand\nclip sdIdle\np 738 0.25\nv 633 1.5\nfollow fixtureStand\n";
    EXPECT_EQ(grouptool::WriteGroupPack(Parse(description)), pack);

    groups.SetBuffer(pack.data(), uint32_t(pack.size()), "hand-made group pack");
    MotionDatabase base(&animations, &groups);
    ASSERT_EQ(base.GetEntryCount(kStand), 1);
    CSelectTemplate* e = base.GetEntry(kStand, 0);
    ASSERT_NE(e->motionTemplate, nullptr);
    EXPECT_STREQ(e->motionTemplate->name, "fixtureStand");
    ASSERT_EQ(e->GetFollowOnCount(), 1);
    // The entry follows on itself, so its name has to resolve to the entry it was read from.
    EXPECT_EQ(e->GetFollowOn(0), e);
    ASSERT_NE(e->paramList, nullptr);
    ASSERT_NE(e->paramList->Find(66), nullptr);  // 55 is kept as 66
    EXPECT_FLOAT_EQ(Word(e->paramList->Find(66)->value), 0.25f);
    const auto* clip = static_cast<const CClipTemplate*>(e->motionTemplate);
    EXPECT_FLOAT_EQ(clip->GetValueA(), 1.5f);
    // The name is looked up in capitals on purpose: case does not matter when an animation is
    // searched for.
    EXPECT_EQ(clip->GetAnimation(), base.FindAnimation("SDIDLE"));
    EXPECT_EQ(base.GetUnresolvedFollowOnCount(), 0);
}

TEST_F(MotionDatabaseTest, AbsentGroupsAndUnknownClips) {
    MotionDatabase& d = Build(
        "group ACTION_STAND\nentry sdIdleStand\nclip sdIdle\np 738 0.2\nentry ghost\nclip noSuchClip\np 738 0.1\n");
    EXPECT_EQ(d.GetGroupCapacity(), kMotionGroupCount);
    ASSERT_EQ(d.GetEntryCount(kStand), 2);
    // Groups that the pack does not mention are still valid indices and answer with no entries, so
    // a caller can ask for the count of each group in the catalogue.
    for (int32_t g = 0; g < kMotionGroupCount; ++g) {
        if (g == kStand) continue;
        EXPECT_EQ(d.GetEntryCount(g), 0) << g;
    }
    // The unknown clip keeps no template, but its name and list are built.
    const CSelectTemplate* ghost = d.GetEntry(kStand, 1);
    EXPECT_EQ(ghost->motionTemplate, nullptr);
    ASSERT_NE(d.GetTemplate(kStand, 1), nullptr);
    EXPECT_STREQ(d.GetTemplate(kStand, 1)->name, "ghost");
    ASSERT_NE(ghost->paramList, nullptr);
    EXPECT_EQ(ghost->paramList->count, 1);
    // Only the entry with the unknown clip counts as failed. Its null template is what callers
    // have to test for before they play it.
    EXPECT_EQ(d.GetFailedEntryCount(), 1);
    // Clip groups have no range.
    EXPECT_EQ(d.GetRangeStart(kStand), -1.0f);
    // -1 means no range, which a real speed or heading range that starts at 0 could not express.
    EXPECT_EQ(d.GetRangeEnd(kStand), -1.0f);
    EXPECT_GT(d.ArenaBytesUsed(), 0u);
    EXPECT_LE(d.ArenaBytesUsed(), d.ArenaBytes());
}

TEST_F(MotionDatabaseTest, FollowOnsTakeTheLastMatchAndUnresolvedOnesStayNull) {
    MotionDatabase& d = Build(
        "group ACTION_MOVE\nentry mover\nclip stFwalk\nfollow DUP\nfollow nobody\n"
        "group ACTION_STAND\nentry dup\nclip sdIdle\n"
        "group ACTION_STAND_BALL\nentry dup\nclip sdReady\n");
    const CSelectTemplate* mover = d.GetEntry(kMove, 0);
    ASSERT_EQ(mover->GetFollowOnCount(), 2);
    // Two entries are called dup, in groups 26 and 27. The later group wins, and DUP matches
    // although its case differs.
    EXPECT_EQ(mover->GetFollowOn(0), d.GetEntry(kStandBall, 0));
    EXPECT_EQ(mover->GetFollowOn(1), nullptr);
    // An unresolved name keeps its slot as null, so the count of follow-ons stays 2 and a reader
    // has to expect null among them.
    EXPECT_EQ(d.GetUnresolvedFollowOnCount(), 1);
}

TEST_F(MotionDatabaseTest, ClipEndTimes) {
    MotionDatabase& d = Build(
        "group ACTION_STAND\nentry early\nclip sdIdle\nentry full\nclip sdIdle\nfollow early\n"
        "group ACTION_KEEPER_MISS_WIDE\nentry flagged\nclip sdIdle\n");
    // The cast is unchecked: it holds because these groups contain clip entries, and it needs a
    // template that was really built.
    auto clip = [&](int32_t g, int32_t i) { return static_cast<const CClipTemplate*>(d.GetEntry(g, i)->motionTemplate); };
    const float duration = clip(kStand, 0)->GetDuration();
    const IAL0_Animation* a = d.FindAnimation("sdIdle");
    // The last frame marks the end and adds no time of its own, hence the minus one: 31 frames at
    // 30 a second last 1 s.
    EXPECT_FLOAT_EQ(duration, (float(a->frameCount) - 1.0f) / a->framesPerSecond);
    // An entry without a follow-on begins to blend out a twelfth of a second early. One with a
    // follow-on runs to its end, and so does the keeper group's entry, although it has no
    // follow-on.
    EXPECT_FLOAT_EQ(clip(kStand, 0)->GetBlendOutTime(), duration - 1.0f / 12.0f);
    EXPECT_FLOAT_EQ(clip(kStand, 1)->GetBlendOutTime(), duration);
    EXPECT_FLOAT_EQ(clip(kKeeperMissWide, 0)->GetBlendOutTime(), duration);
}

TEST_F(MotionDatabaseTest, DynamicMovesSortBySpeedAndBlendsByValue) {
    MotionDatabase& d = Build(
        "group ACTION_ELEMENT_MOVE_DYN\n"
        "entry sprint\nclip mvFsprint\nv 618 7.5\nv 621 1\n"
        "entry walk\nclip mvFwalk\nv 618 1.5\nv 621 1\n"
        "entry jog\nclip mvFjog\nv 618 3.5\nv 621 1\n"
        "group ACTION_MOVE_DYN_NORMAL_FAST\n"
        "entry set\nsource sprint\nsource walk\nsource jog\n"
        "entry plus\nsource jog\np 738 3.0\nentry minus\nsource jog\np 738 -3.0\nentry half\nsource jog\np 738 0.5\n"
        "group ACTION_MOVE_DYN_LEVEL_TWO_FAST\n"
        "entry pair\nsource plus\nsource minus\nentry pairBack\nsource minus\nsource plus\n"
        "entry three\nsource plus\nsource half\nsource minus\n");
    const auto* set = static_cast<const CSpeedSetTemplate*>(d.GetEntry(kNormalFast, 0)->motionTemplate);
    // The kind is asserted before the fields are read, since the pointer was cast on trust and a
    // different template would be read as the wrong type.
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetKind(), CMotionTemplate::kSpeedSet);
    ASSERT_EQ(set->count, 3);
    // The sources were given as sprint, walk, jog; they come out by rising speed, and the speed
    // array is in the same order as the clips.
    EXPECT_STREQ(set->GetClip(0)->name, "walk");
    EXPECT_STREQ(set->GetClip(1)->name, "jog");
    EXPECT_STREQ(set->GetClip(2)->name, "sprint");
    EXPECT_NEAR(set->speed[0], 1.5f, 1e-4f);
    EXPECT_NEAR(set->speed[2], 7.5f, 1e-4f);
    const auto* single = static_cast<const CDynamicTemplate*>(d.GetEntry(kNormalFast, 1)->motionTemplate);
    ASSERT_EQ(single->GetKind(), CMotionTemplate::kDynamic);
    // A single source becomes a plain dynamic template, usable from 75% to 125% of its clip's
    // speed: 2.625 to 4.375 for the jog's 3.5.
    EXPECT_FLOAT_EQ(single->GetSpeedLow(), 0.75f * 3.5f);
    EXPECT_FLOAT_EQ(single->GetSpeedHigh(), 1.25f * 3.5f);
    EXPECT_NEAR(d.GetRangeStart(kNormalFast), 1.5f, 1e-4f);
    EXPECT_NEAR(d.GetRangeEnd(kNormalFast), 7.5f, 1e-4f);
    // These limits are global and not tied to one group, so the test only asks that they include
    // this group's range.
    EXPECT_LE(gMotionDynSpeedMin, 1.5f + 1e-4f);
    EXPECT_GE(gMotionDynSpeedMax, 7.5f - 1e-4f);

    // Joins the names of a blend's children in their stored order. A null template gives an empty
    // string, so a failed build shows up as a plain mismatch.
    auto names = [&](int32_t i) {
        const auto* b = static_cast<const CBlendTemplate*>(d.GetEntry(kLevelTwoFast, i)->motionTemplate);
        std::string s;
        for (int32_t k = 0; b != nullptr && k < b->GetChildCount(); ++k) s += std::string(b->GetChild(k)->name) + " ";
        return s;
    };
    // Two sources compare by the wrapped difference: +3 then -3 is in order.
    EXPECT_EQ(names(0), "plus minus ");
    // From +3 to -3 the difference is -6, which wraps to -6 + 6.283 = 0.283. That is positive, so
    // plus comes before minus in whichever order the sources are written.
    EXPECT_EQ(names(1), "plus minus ");
    // Three sources are sorted by the plain value, without wrapping: -3, 0.5, 3.
    EXPECT_EQ(names(2), "minus half plus ");
    EXPECT_GE(d.GetRangeStart(kLevelTwoFast), 0.0f);
}

TEST_F(MotionDatabaseTest, ImpactGroupsStepByTheirSizeAndReadContacts) {
    MotionDatabase& d = Build(
        "group ACTION_PASS_GROUND\n"
        "entry psFirst\nclip psGL00\np 690 0\nv 625 0.3\nv 627 0.4\nv 628 0.1\nv 629 0.2\nv 630 0.3\nv 636 0.5\n"
        "v 641 0.1\nv 642 0.5\nv 639 1.0\nv 626 0.1\n"
        "entry apt0133\nclip psGR00\np 690 0\nv 625 0.3\nv 627 0.4\nv 628 0.1\nv 629 0.2\nv 630 0.3\nv 636 0.7\n"
        "v 641 0.1\nv 642 0\nv 639 1.0\nv 626 0.1\n");
    CSelectTemplate* first = d.GetEntry(kPassGround, 0);
    // Whether an entry is an impact decides how large it is, so this has to hold before anything
    // is cast to the larger type.
    ASSERT_EQ(first->IsImpact(), 1);
    CSelectTemplate* second = d.GetEntry(kPassGround, 1);
    // Impact entries lie next to each other at the size of the larger type. Stepping through them
    // as plain entries would land inside the first one.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(second) - reinterpret_cast<uint8_t*>(first),
              ptrdiff_t(sizeof(CSelectTemplateImpact)));
    EXPECT_NE(first->motionTemplate, nullptr);  // the generated strike's events pass
    const auto& a = static_cast<const CSelectTemplateImpact&>(*first);
    const auto& b = static_cast<const CSelectTemplateImpact&>(*second);
    EXPECT_FLOAT_EQ(a.contactTime, 0.5f);
    EXPECT_FLOAT_EQ(a.contactVector.length, 0.5f);
    // The description gives 0.7 for this entry, but the database replaces it with 3.1333334 and
    // stores the same time as parameter 15, so both places have to agree.
    EXPECT_FLOAT_EQ(b.contactTime, 3.1333334f);
    ASSERT_NE(b.paramList->Find(15), nullptr);
    EXPECT_FLOAT_EQ(Word(b.paramList->Find(15)->value), 3.1333334f);
    // The first keeps its timing record; the second's first height is 0.
    ASSERT_NE(a.contactTiming, nullptr);
    EXPECT_EQ(b.contactTiming, nullptr);
    float f1, f2;
    // The fractions depend on the time passed in; halfway through a contact at 0.3 s they are
    // expected to differ from each other, so swapping the two results would be noticed.
    a.ContactFractions(0.3f, f1, f2);
    EXPECT_NEAR(f1, 0.75f, 1e-5f);
    EXPECT_NEAR(f2, 0.8f / 0.9f, 1e-5f);
}

TEST_F(MotionDatabaseTest, UnsoundEntriesKeepNoTemplate) {
    using test::ChunkBytes;
    // An entry lacking its value container, then one with 614 but no 615.
    grouptool::Description desc = Parse("group ACTION_STAND\nentry a\nclip sdIdle\nentry b\nclip sdIdle\nv 614 1\n");
    std::vector<uint8_t> pack = grouptool::WriteGroupPack(desc);
    // Rename the first entry's value container (19) to an unused id (30).
    for (size_t at = 0; at + 8 <= pack.size(); at += 8)
        if (platform::ReadU16LE(pack.data() + at) == AnimPackFormat::MakeTag(19, true)) {
            // Only the tag changes and the length stays, so the chunks after it are still found.
            // Chunks start at multiples of 8, which is why the scan can go in steps of 8.
            platform::WriteU16LE(pack.data() + at, AnimPackFormat::MakeTag(30, true));
            // Stopping at the first match leaves the second entry's values in place, so that entry
            // fails for its lone 614 and not for a missing container.
            break;
        }
    groups.SetBuffer(pack.data(), uint32_t(pack.size()), "unsound group pack");
    MotionDatabase base(&animations, &groups);
    ASSERT_EQ(base.GetEntryCount(kStand), 2);
    EXPECT_EQ(base.GetEntry(kStand, 0)->motionTemplate, nullptr);
    EXPECT_EQ(base.GetEntry(kStand, 1)->motionTemplate, nullptr);
    // Both entries are still counted in the group. An unsound entry loses its template but does
    // not shift the index of the ones after it.
    EXPECT_EQ(base.GetFailedEntryCount(), 2);
}

TEST_F(MotionDatabaseTest, TinyArenaStops) {
    bytes = grouptool::WriteGroupPack(Parse("group ACTION_STAND\nentry a\nclip sdIdle\n"));
    groups.SetBuffer(bytes.data(), uint32_t(bytes.size()), "test group pack");
    // The third argument is the arena's size in bytes. Running out stops the program instead of
    // leaving a database that is only partly built.
    EXPECT_DEATH(MotionDatabase(&animations, &groups, 256), "needs more than its 256 bytes");
}

TEST_F(MotionDatabaseTest, DescriptionPackDumpRoundTrip) {
    grouptool::Description d = Parse("group ACTION_STAND\nentry a\nclip sdIdle\nentry b\nclip sdReady\n");
    std::string error;
    ASSERT_TRUE(grouptool::CheckDescription(d, animations, &error)) << error;
    // No skeleton is needed here because neither entry asks for a contact to be measured.
    ASSERT_TRUE(grouptool::MeasureDescription(&d, animations, nullptr, &error)) << error;
    const std::vector<uint8_t> pack = grouptool::WriteGroupPack(d);
    const std::string dump = grouptool::DumpGroupPack(pack.data(), uint32_t(pack.size()), s_anim->data(),
                                                      uint32_t(s_anim->size()));
    EXPECT_NE(dump.find(" 26 ACTION_STAND "), std::string::npos) << dump;
    EXPECT_NE(dump.find("entries   2 built   2 range -1.000 -1.000"), std::string::npos) << dump;
    // The dump also lists groups without entries, so this name appears although the description
    // never mentions it.
    EXPECT_NE(dump.find("162 ACTION_SPECIAL_STUMBLE"), std::string::npos);
    EXPECT_NE(dump.find("0 entries without a template; 0 unresolved"), std::string::npos) << dump;
}

TEST_F(MotionDatabaseTest, GroupToolMeasuresTheContactOnTheStrikingFoot) {
    std::ifstream in(test::BuildDir() + "/disc-stage/animation/PLAYER01_SKEL.hir", std::ios::binary);
    const std::vector<uint8_t> hir((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    grouptool::Description d = Parse(
        "param 765 4 window_open\nparam 764 4 window_close\n"
        "group ACTION_PASS_GROUND\nentry psLeft\nclip psGL00\np 701 1\np 765 contact-0.1\np 764 contact+0.05\n"
        "contact\nentry psLeftOnRight\nclip psGL00\np 701 0\np 765 contact-0.1\np 764 contact+0.05\ncontact\n");
    std::string error;
    ASSERT_TRUE(grouptool::CheckDescription(d, animations, &error)) << error;
    // Measuring writes its results into the description, so the attempt without a skeleton works
    // on a copy and leaves the original unmeasured for the real one.
    grouptool::Description noSkeleton = d;
    EXPECT_FALSE(grouptool::MeasureDescription(&noSkeleton, animations, nullptr, &error));
    ASSERT_TRUE(grouptool::MeasureDescription(&d, animations, &hir, &error)) << error;
    bytes = grouptool::WriteGroupPack(d);
    groups.SetBuffer(bytes.data(), uint32_t(bytes.size()), "measured group pack");
    MotionDatabase base(&animations, &groups);
    // The impact type has to be confirmed before the casts below, which read fields that a plain
    // entry does not have.
    ASSERT_EQ(base.GetEntry(kPassGround, 0)->IsImpact(), 1);
    const auto& left = static_cast<const CSelectTemplateImpact&>(*base.GetEntry(kPassGround, 0));
    const auto& right = static_cast<const CSelectTemplateImpact&>(*base.GetEntry(kPassGround, 1));
    ASSERT_NE(left.motionTemplate, nullptr);
    const float duration = static_cast<const CClipTemplate*>(left.motionTemplate)->GetDuration();
    EXPECT_GT(left.contactTime, 0.0f);
    EXPECT_LT(left.contactTime, duration);
    // The left foot meets the ball on the ground, left of the right foot.
    EXPECT_GT(left.contactOffset[1], 0.0f);
    EXPECT_LT(left.contactOffset[1], 0.3f);
    EXPECT_FLOAT_EQ(left.contactVector.y, left.contactOffset[0]);
    EXPECT_FLOAT_EQ(left.contactVector.x, left.contactOffset[2]);
    // Both entries use the same clip and differ only in the foot named by parameter 701, so the
    // moment of contact is shared while its place is not.
    EXPECT_FLOAT_EQ(right.contactTime, left.contactTime);
    EXPECT_GT(left.contactOffset[0], right.contactOffset[0]);
    // The contact window measured around the strike, by the given offsets.
    float value = 0.0f, open = 0.0f, close = 0.0f;
    // The two written offsets end up as one parameter with a range. For a contact at 0.5 s the
    // window would run from 0.4 to 0.55.
    ASSERT_TRUE(EntryParam(&left, 68, value, open, close));
    EXPECT_NEAR(open, left.contactTime - 0.1f, 1e-4f);
    EXPECT_NEAR(close, left.contactTime + 0.05f, 1e-4f);
    // An offset that is not a number is refused.
    grouptool::Description bad = Parse(
        "param 765 4 window_open\ngroup ACTION_PASS_GROUND\nentry psLeft\nclip psGL00\np 765 contact-x\ncontact\n");
    // The text after the word contact is kept as written by the parser and judged only by the
    // check, which quotes it in the error.
    EXPECT_FALSE(grouptool::CheckDescription(bad, animations, &error));
    EXPECT_NE(error.find("contact-x"), std::string::npos) << error;
}

// A two-handed catch measured with `contact hands` meets the ball between
// the hands (the sample chest catch holds it at 1.15 m, 0.28 m ahead), where
// one hand's joint lies a ball's radius and more to its side.
TEST_F(MotionDatabaseTest, GroupToolMeasuresACatchBetweenTheHands) {
    std::ifstream in(test::BuildDir() + "/disc-stage/animation/PLAYER01_SKEL.hir", std::ios::binary);
    const std::vector<uint8_t> hir((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    grouptool::Description d = Parse("group ACTION_KEEPER_GRAB\nentry kpBoth\nclip kpCatchChest\ncontact hands\n"
                                     "entry kpLeft\nclip kpCatchChest\ncontact 10\n");
    std::string error;
    ASSERT_TRUE(grouptool::CheckDescription(d, animations, &error)) << error;
    ASSERT_TRUE(grouptool::MeasureDescription(&d, animations, &hir, &error)) << error;
    bytes = grouptool::WriteGroupPack(d);
    groups.SetBuffer(bytes.data(), uint32_t(bytes.size()), "measured group pack");
    MotionDatabase base(&animations, &groups);
    // The keeper's grab group, by its catalogue number.
    constexpr int32_t kKeeperGrab = 76;
    ASSERT_EQ(base.GetEntry(kKeeperGrab, 0)->IsImpact(), 1);
    const auto& both = static_cast<const CSelectTemplateImpact&>(*base.GetEntry(kKeeperGrab, 0));
    const auto& left = static_cast<const CSelectTemplateImpact&>(*base.GetEntry(kKeeperGrab, 1));
    EXPECT_NEAR(both.contactOffset[0], 0.0f, 0.005f);
    EXPECT_NEAR(both.contactOffset[1], 1.15f, 0.01f);
    EXPECT_NEAR(both.contactOffset[2], 0.28f, 0.01f);
    // The difference across must exceed 0.11 m: measured on one joint the ball would sit at that
    // hand, well off the middle line where the two-handed catch has it.
    EXPECT_GT(std::fabs(left.contactOffset[0] - both.contactOffset[0]), 0.11f);
    EXPECT_FLOAT_EQ(left.contactTime, both.contactTime);
    // A word other than a joint or "hands" is refused.
    grouptool::Description bad;
    EXPECT_FALSE(grouptool::ParseDescription("group ACTION_KEEPER_GRAB\nentry kpBoth\nclip kpCatchChest\ncontact feet\n",
                                             "bad.groups.txt", &bad, &error));
    EXPECT_NE(error.find("hands"), std::string::npos) << error;
}

// Clips of one second (31 frames at 30 a second) without channels, each with
// one frame event: the end-time and event rules of impact clips.
TEST_F(MotionDatabaseTest, ContactEventsMoveTheEndTimeOrRefuseTheClip) {
    // At 30 frames a second the late event falls at 0.7 s. Adding two game frames gives 0.733, and
    // 1.3 times that is 0.953, less than the clip's 1 s, so the clip ends there. For frame 28 it
    // is 0.967 * 1.3 = 1.257, more than 1 s, so the full length stays.
    const struct {
        const char* name;
        uint32_t frame;
        int type;
        float end;  // -1: no template
    } kCases[] = {
        {"evEarly", 6, 1, 1.0f - 1.0f / 12.0f},
        {"evLate", 21, 1, 0.7f + 2.0f / 60.0f},  // the clip is over 1.3 times that long
        {"evVeryLate", 28, 1, 1.0f},             // it is not: the full duration
        {"evBadType", 6, 7, -1.0f},
        {"evCatchNoBall", 6, 0, -1.0f},
    };
    animtool::PackSkeleton skeleton{"PLAYER01_SKEL", {}};
    std::string text = "group ACTION_TACKLE\n";
    for (const auto& c : kCases) {
        animtool::PackAnimation a;
        a.name = c.name;
        a.frames = 31;
        a.keys.resize(31);
        a.hasKey.assign(31, false);
        // Every second frame has a key, and with 31 frames the last one, frame 30, is among them.
        for (uint32_t f = 0; f < 31; f += 2) a.hasKey[f] = true;
        a.events.push_back({128, c.frame, animtool::ContactEventPayload(c.type)});
        skeleton.animations.push_back(a);
        // Entry and clip share the name, and the entries follow the order of the table, so index i
        // in the group is case i.
        text += std::string("entry ") + c.name + "\nclip " + c.name + "\nv 625 0.5\nv 627 0\nv 636 0.1\n";
    }
    std::vector<uint8_t> clips;
    std::string error;
    ASSERT_TRUE(animtool::WritePack({skeleton}, &clips, &error)) << error;
    AnimPack clipPack;
    clipPack.SetBuffer(clips.data(), uint32_t(clips.size()), "event clips");
    bytes = grouptool::WriteGroupPack(Parse(text));
    groups.SetBuffer(bytes.data(), uint32_t(bytes.size()), "event groups");
    // This database reads the clips made above and not the suite's animation pack, whose clips do
    // not carry these events.
    MotionDatabase base(&clipPack, &groups);
    for (int32_t i = 0; i < int32_t(std::size(kCases)); ++i) {
        const CSelectTemplate* e = base.GetEntry(5, i);
        ASSERT_EQ(e->IsImpact(), 1);
        if (kCases[i].end < 0.0f) {
            // A refused clip leaves the entry in place as an impact entry without a template, and
            // its end time cannot be asked for.
            EXPECT_EQ(e->motionTemplate, nullptr) << kCases[i].name;
            continue;
        }
        ASSERT_NE(e->motionTemplate, nullptr) << kCases[i].name;
        EXPECT_NEAR(static_cast<const CClipTemplate*>(e->motionTemplate)->GetBlendOutTime(), kCases[i].end, 1e-5f)
            << kCases[i].name;
    }
}

// The sample disc's groups, as the match builds them.
TEST_F(MotionDatabaseTest, SampleDiscBuildsWhole) {
    test::SampleDisc::Mount();
    // This fills the global database from the mounted disc. The test has to unload it and release
    // the hierarchies at its end, since both outlast the test.
    LoadMotionDatabase();
    ASSERT_NE(gMotionDatabase, nullptr);
    const MotionDatabase& d = *gMotionDatabase;
    // Zero failures and zero open names show that each clip and follow-on named on the disc was
    // found; the checks after this one depend on it, as they read templates without testing them
    // for null.
    EXPECT_EQ(d.GetFailedEntryCount(), 0);
    EXPECT_EQ(d.GetUnresolvedFollowOnCount(), 0);
    EXPECT_GT(d.GetEntryCount(kStand), 0);
    EXPECT_GT(d.GetEntryCount(kLevelTwoFast), 0);
    for (int32_t g : {2, 3})
        for (int32_t i = 0; i < d.GetEntryCount(g); ++i) {
            // Groups 2 and 3 hold the element moves that the dynamic groups are made of. A speed
            // of 0 could not be ordered or matched, and a walk or run cycle has to loop to last as
            // long as the move.
            EXPECT_GT(d.GetElementMoves(g)[i].speed, 0.0f) << g << " " << i;
            EXPECT_GE(static_cast<const CClipTemplate*>(d.GetEntry(g, i)->motionTemplate)->GetLooping(), 1);
        }
    EXPECT_GT(d.GetRangeEnd(kNormalFast), d.GetRangeStart(kNormalFast));
    // Turns carry their exit speed and heading in parameters 5 and 6.
    const CSelectTemplate* turn = d.GetEntry(kGroupMoveTurn, 0);
    ASSERT_NE(turn->paramList->Find(6), nullptr);
    EXPECT_FLOAT_EQ(Word(turn->paramList->Find(5)->value), 1.0f);
    // Every impact entry has a contact window for its action to lock on in;
    // a ground pass's opens before its contact and closes after it.
    int32_t impacts = 0;
    for (int32_t g = 0; g < kMotionGroupCount; ++g)
        for (int32_t i = 0; i < d.GetEntryCount(g); ++i) {
            const CSelectTemplate* e = d.GetEntry(g, i);
            // Entries without a contact are passed over. The count of impacts is checked after the
            // loops, so the test cannot pass by skipping everything.
            if (e == nullptr || e->IsImpact() == 0) continue;
            ++impacts;
            float value = 0.0f, open = 0.0f, close = 0.0f;
            // The number of the window parameter is looked up per entry, as it is not the same for
            // all kinds of contact.
            ASSERT_TRUE(EntryParam(e, ContactWindowParam(e, 0), value, open, close)) << g << " " << i;
            EXPECT_LT(open, close) << g << " " << i;
            if (g != kPassGround) continue;
            const float contact = static_cast<const CSelectTemplateImpact*>(e)->contactTime;
            EXPECT_LT(open, contact) << i;
            EXPECT_GT(close, contact) << i;
        }
    EXPECT_GT(impacts, 30);
    // An outfield tackle's foot meets the ball at its clip's release: an
    // impact entry whose window holds that contact (without one the tackle
    // never heard its release frame and only ever met the man).
    for (const char* name : {"ACTION_TACKLE_POKE", "ACTION_TACKLE_BLOCK", "ACTION_TACKLE_BLOCK_BACK",
                             "ACTION_TACKLE_HOOK", "ACTION_TACKLE_SLIDE"}) {
        // The groups are found by name here, so the test does not depend on their numbers.
        const int32_t g = FindMotionGroup(name);
        ASSERT_GT(d.GetEntryCount(g), 0) << name;
        for (int32_t i = 0; i < d.GetEntryCount(g); ++i) {
            const CSelectTemplate* e = d.GetEntry(g, i);
            ASSERT_EQ(e->IsImpact(), 1) << name << " " << i;
            float value = 0.0f, open = 0.0f, close = 0.0f;
            ASSERT_TRUE(EntryParam(e, ContactWindowParam(e, 0), value, open, close)) << name << " " << i;
            const float contact = static_cast<const CSelectTemplateImpact*>(e)->contactTime;
            // The clips release at about 0.5 s. The tolerance of 0.02 s is a little more than one
            // game frame, which is 0.0167 s.
            EXPECT_NEAR(contact, 0.5f, 0.02f) << name << " " << i;
            EXPECT_LT(open, contact) << name << " " << i;
            EXPECT_GT(close, contact) << name << " " << i;
        }
    }
    // The set-piece and shot-reaction motions play once, without a contact,
    // for a jump's or a lunge's length; the turn from a shot says how far it
    // turns, so that it ends with the back to the ball.
    struct Played {
        const char* group;
        float shortest, longest;
    };
    for (const Played& c : {Played{"ACTION_WALL_JUMP", 0.8f, 1.3f}, Played{"ACTION_WALL_JUMP_HIGH", 0.9f, 1.4f},
                            Played{"ACTION_WALL_JUMP_MID", 0.8f, 1.3f}, Played{"ACTION_OUTFIELD_BLOCK", 0.7f, 1.3f},
                            Played{"ACTION_OUTFIELD_BLOCK_PROTECT", 0.6f, 1.5f},
                            Played{"ACTION_REFEREE_CHECK_WATCH", 1.0f, 2.0f}}) {
        const int32_t g = FindMotionGroup(c.group);
        // Exactly one entry is expected, because only entry 0 is examined below.
        ASSERT_EQ(d.GetEntryCount(g), 1) << c.group;
        const CSelectTemplate* e = d.GetEntry(g, 0);
        ASSERT_NE(e->motionTemplate, nullptr) << c.group;
        const auto* clip = static_cast<const CClipTemplate*>(e->motionTemplate);
        EXPECT_EQ(clip->GetLooping(), 0) << c.group;
        EXPECT_GE(clip->GetDuration(), c.shortest) << c.group;
        EXPECT_LE(clip->GetDuration(), c.longest) << c.group;
        EXPECT_EQ(e->IsImpact(), 0) << c.group;
    }
    float away = 0.0f, low = 0.0f, high = 0.0f;
    ASSERT_TRUE(EntryParam(d.GetEntry(FindMotionGroup("ACTION_OUTFIELD_BLOCK_PROTECT"), 0), 14, away, low, high));
    // 2.618 radians are 150 degrees, most of a half turn.
    EXPECT_NEAR(away, 2.618f, 1e-3f);
    // Every tackle carries its knock: a bearing range about its own bearing,
    // ahead of an outfield tackler and away from a keeper's goal.
    for (const char* name : {"ACTION_TACKLE_POKE", "ACTION_TACKLE_BLOCK", "ACTION_TACKLE_BLOCK_BACK",
                             "ACTION_TACKLE_HOOK", "ACTION_TACKLE_SLIDE", "ACTION_DELIBERATE_FOUL",
                             "ACTION_DELIBERATE_SHOVE", "ACTION_KEEPER_TACKLE_GRAB", "ACTION_KEEPER_TACKLE_PARRY"}) {
        const int32_t g = FindMotionGroup(name);
        // Keeper groups are told apart by their names alone, so a new keeper group in this list
        // needs KEEPER in its name to be given the right bearing.
        const bool keeper = std::string(name).find("KEEPER") != std::string::npos;
        for (int32_t i = 0; i < d.GetEntryCount(g); ++i) {
            float own = 0.0f, least = 0.0f, greatest = 0.0f;
            ASSERT_TRUE(EntryParam(d.GetEntry(g, i), 19, own, least, greatest)) << name << " " << i;
            EXPECT_LT(least, own) << name << " " << i;
            EXPECT_GT(greatest, own) << name << " " << i;
            // Bearings are in radians: pi points a keeper's knock the opposite way from an
            // outfield tackler's 0.
            EXPECT_NEAR(own, keeper ? 3.1416f : 0.0f, 0.05f) << name << " " << i;
        }
    }
    UnloadMotionDatabase();
    EXPECT_EQ(gMotionDatabase, nullptr);
    ReleaseAllHierarchies();
}

// A keeper's dive meets the ball with the hand on the side he dives to, a
// right dive as far out as a left one: a dive measured on the trailing hand
// reached 0.5 m less to the right. The high dive's hand is up at the contact
// (it met the ball at 0.43 m, lower than the low dive's), and each dive's
// reach (parameter 29) is what its contact measures.
TEST_F(MotionDatabaseTest, SampleDiscDivesMeetTheBallWithTheLeadingHand) {
    test::SampleDisc::Mount();
    LoadMotionDatabase();
    ASSERT_NE(gMotionDatabase, nullptr);
    const MotionDatabase& d = *gMotionDatabase;
    const int32_t g = FindMotionGroup("ACTION_KEEPER_PARRY");
    // The group's entries in their order: low left and right, high left
    // and right.
    struct Dive {
        const char* left;
        const char* right;
        int32_t entry;          // the left one's; the right one follows
        float lowest, highest;  // the contact's height, metres
    };
    // The dives below are picked by index 0 to 3, so a group with another number of entries would
    // put them against the wrong names.
    ASSERT_EQ(d.GetEntryCount(g), 4);
    for (const Dive& dive : {Dive{"kpDiveLLParry", "kpDiveLRParry", 0, 0.2f, 0.8f},
                             Dive{"kpDiveHLParry", "kpDiveHRParry", 2, 1.3f, 2.0f}}) {
        const CSelectTemplateImpact* sides[2] = {nullptr, nullptr};
        // Both sides are collected before either is measured, because the comparison after the
        // loop needs the pair.
        for (int s = 0; s < 2; ++s) {
            const CSelectTemplate* e = d.GetEntry(g, dive.entry + s);
            ASSERT_TRUE(e != nullptr && e->IsImpact() == 1) << (s ? dive.right : dive.left);
            sides[s] = static_cast<const CSelectTemplateImpact*>(e);
        }
        for (int s = 0; s < 2; ++s) {
            const CSelectTemplateImpact& e = *sides[s];
            const char* name = s ? dive.right : dive.left;
            // Distance over the ground from the across and ahead parts. The height is left out, as
            // it has limits of its own for each kind of dive.
            const float out = std::hypot(e.contactOffset[0], e.contactOffset[2]);
            EXPECT_GE(out, 1.8f) << name;
            EXPECT_GE(e.contactOffset[1], dive.lowest) << name;
            EXPECT_LE(e.contactOffset[1], dive.highest) << name;
            float reach = 0.0f, least = 0.0f, most = 0.0f;
            ASSERT_TRUE(EntryParam(&e, 29, reach, least, most)) << name;
            // The stored reach has to agree with the measured distance to 0.1 m and lie strictly
            // inside its own range, so that a ball exactly at the dive's reach is still accepted.
            EXPECT_NEAR(reach, out, 0.1f) << name;
            EXPECT_LT(least, reach) << name;
            EXPECT_GT(most, reach) << name;
        }
        // Mirror images: across by as much, on the other side, as high.
        EXPECT_NEAR(sides[0]->contactOffset[0], -sides[1]->contactOffset[0], 0.05f) << dive.left;
        // Height and distance ahead are compared with the same sign; only the across part changes
        // sign between the two sides.
        EXPECT_NEAR(sides[0]->contactOffset[1], sides[1]->contactOffset[1], 0.05f) << dive.left;
        EXPECT_NEAR(sides[0]->contactOffset[2], sides[1]->contactOffset[2], 0.05f) << dive.left;
    }
    // The global database is dropped before the hierarchies, so the next test that loads the disc
    // starts from nothing.
    UnloadMotionDatabase();
    ReleaseAllHierarchies();
}

}  // namespace
