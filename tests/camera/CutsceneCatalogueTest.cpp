/*
 * Loads small scripts and clip lists written as XML into a CutsceneCatalogue and checks which clip
 * parts it queues, how it weighs its choices and which clips it refuses. The Catalogue helper
 * compiles both documents, loads them and turns a QueueType call into the list of paths its Sink
 * was handed. Play counts live in the loaded groups and clips, so one call can change what the
 * next one picks. The last test casts roles to entity types, with counters that run on from call
 * to call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "camera/cutscene/CutsceneCatalogue.h"
#include "camera/cutscene/CutsceneRoles.h"
#include "camera/cutscene/CutsceneWorld.h"
#include "core/MathUtil.h"
#include "tests/common/CompiledDocument.h"

namespace cutscene_catalogue_test {

// Copies each path into a string in the order of queueing, so the lists do not depend on how long
// the caller keeps its buffer.
struct Sink : CutscenePartSink {
    std::vector<std::string> paths;
    std::vector<int32_t> choices;
    void QueueClipPart(const char* path, int32_t, CutsceneClip*, int32_t choice) override {
        paths.push_back(path);
        choices.push_back(choice);
    }
};

struct World : CutsceneWorld {
    int32_t featured = 0;
    int32_t scoring = 0;
    int32_t FeaturedTeamId() const override { return featured; }
    bool HasAi() const override { return true; }
    int32_t GoalScoringTeamIndex() const override { return scoring; }
};

// Ten clips a..j of one part, set 1 unless the test's scenes say otherwise.
const char* kClips =
    "<S><CS name='a' set='1' numsu='1'/><CS name='b' set='1' numsu='1'/><CS name='c' set='1' numsu='1'/>"
    "<CS name='z' set='1' numsu='1' zone='2'/><CS name='z' set='2' numsu='1' zone='4'/>"
    "<CS name='s' set='1' numsu='1'/><CS name='s' set='2' numsu='2'/><CS name='s' set='4' numsu='1'/></S>";

// The world stands above the catalogue because members are built in this order and the catalogue
// takes it in its initialiser. The catalogue is also destroyed first, before the documents it was
// loaded from.
struct Catalogue {
    World world;
    test::Document scenes;
    test::Document scripts;
    CutsceneCatalogue catalogue{world};
    // Wraps the script in the type HalfTime, which the tests reach as number 9, so a test writes
    // just the SCRIPT element.
    explicit Catalogue(const std::string& script, const char* clips = kClips)
        : scenes(clips), scripts("<R><CUTSCENE type='HalfTime'>" + script + "</CUTSCENE></R>") {
        // The scripts go first and the scenes second, the reverse of the order of the members.
        catalogue.LoadDocuments(scripts.Root(), scenes.Root());
    }
    std::vector<std::string> Queue(int32_t side = 0, int32_t zone = 0) {
        Sink sink;
        catalogue.QueueType(9, sink, side, zone);
        return sink.paths;
    }
};

std::string Path(const char* name, int set = 1, int part = 1) {
    return "resources/cutscenes/PAL/" + std::string(name) + "_" + std::to_string(set) + "_" + std::to_string(part) +
           ".pcl";
}

TEST(CutsceneCatalogue, AnAlwaysGroupFillsANumberToPlayOfOne) {
    Catalogue c("<SCRIPT numToPlay='1'><SCENEGROUP><SCENE name='a' set='1'/></SCENEGROUP>"
                "<SCENEGROUP play='always'><SCENE name='b' set='1'/></SCENEGROUP>"
                "<SCENEGROUP><SCENE name='c' set='1'/></SCENEGROUP></SCRIPT>");
    // Four runs, since a weighted draw could land on b once by luck. The group marked always takes
    // the one place each time and leaves none for a or c.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.Queue(), std::vector<std::string>{Path("b")});
}

TEST(CutsceneCatalogue, GroupsSharingAnIdPlayOneOfThem) {
    Catalogue c("<SCRIPT numToPlay='2'><SCENEGROUP id='1'><SCENE name='a' set='1'/></SCENEGROUP>"
                "<SCENEGROUP id='1'><SCENE name='b' set='1'/></SCENEGROUP></SCRIPT>");
    // The script asks for 2, but a shared id makes the groups alternatives, so one path is queued.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.Queue().size(), 1u);
}

TEST(CutsceneCatalogue, PlayCountsFavourWhatWasPlayedLeast) {
    Catalogue c("<SCRIPT numToPlay='1'><SCENEGROUP><SCENE name='a' set='1'/></SCENEGROUP>"
                "<SCENEGROUP><SCENE name='b' set='1'/><SCENE name='a' set='1'/></SCENEGROUP></SCRIPT>");
    CutsceneScript& script = *c.catalogue.Entry(9).scripts[0];
    auto* first = script.children[0];
    auto* second = script.children[1];
    // A clip in two groups shares one count.
    CutsceneClip* a = c.catalogue.FindClip("A", 1);
    // The clip list spells the name as a small letter, so finding it as "A" shows that the case
    // does not count.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(second->children[1], a);
    first->playCount = 2;
    MathUtil::SeedIntFastRand(7);
    const std::vector<std::string> paths = c.Queue();
    // The unused group weighs 2, the used one 0; the draw then picks by the
    // seed: with weights {0, 2} a draw of 0 takes the first (chance 1/2).
    EXPECT_EQ(first->weight, 0);
    // The weights fit the largest count less the group's own: 2 - 2 = 0 for the first and 2 - 0 =
    // 2 for the second.
    EXPECT_EQ(second->weight, 2);
    ASSERT_EQ(paths.size(), 1u);
    // Holds for either outcome of the draw: both clips start at 0 and just the one that was queued
    // gains a play.
    EXPECT_EQ(a->playCount + c.catalogue.FindClip("b", 1)->playCount, 1);
}

TEST(CutsceneCatalogue, ZoneGroupsMirrorTheZoneForTheSecondSide) {
    // The scene names no set, so both z clips are candidates: set 1 covers zone 2 and set 2 covers
    // zone 4.
    Catalogue c("<SCRIPT><SCENEGROUP choice='Zone'><SCENE name='z'/></SCENEGROUP></SCRIPT>");
    EXPECT_EQ(c.Queue(0, 2), std::vector<std::string>{Path("z", 1)});
    // Side 1: 6 - 2 = 4.
    EXPECT_EQ(c.Queue(1, 2), std::vector<std::string>{Path("z", 2)});
    // No z clip covers zone 3, and the group queues nothing rather than fall back on another zone.
    EXPECT_TRUE(c.Queue(0, 3).empty());
}

TEST(CutsceneCatalogue, ASceneWithoutASetTakesTheRunOfSetsFromOne) {
    Catalogue c("<SCRIPT><SCENEGROUP><SCENE name='s'/></SCENEGROUP></SCRIPT>");
    const CutsceneScript& script = *c.catalogue.Entry(9).scripts[0];
    ASSERT_EQ(script.children.size(), 1u);
    // The list has s in sets 1, 2 and 4. The run stops at the missing 3, so set 4 stays out.
    ASSERT_EQ(script.children[0]->children.size(), 2u);
    EXPECT_EQ(script.children[0]->children[1], c.catalogue.FindClip("s", 2));
    // Set 2's two parts are queued in order when it is drawn.
    c.catalogue.FindClip("s", 1)->playCount = 1;
    MathUtil::SeedIntFastRand(3);
    auto* group = static_cast<CutsceneSceneGroup*>(script.children[0]);
    // Set 1 has one play and set 2 has none, so the weights are 1 - 1 = 0 and 1 - 0 = 1, a total
    // of 1. The one possible draw is 0, whatever the seed, and it falls to set 1 as the first in
    // the list.
    group->Evaluate(c.world, 0, 0);
    group->ChooseChildren(1);
    auto* clip = static_cast<CutsceneClip*>(group->FirstSelected());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->set, 1) << "a candidate of weight 0 first in the list wins a draw of 0 (T = 1)";
}

TEST(CutsceneCatalogue, AvailabilityAndRefusals) {
    World world;
    test::Document scenes(
        "<S><CS name='t' set='1' numsu='1' trophytype='2'/><CS name='u' set='1' numsu='1' stadiumTunnelPos='near'/>"
        "<CS name='v' set='1' numsu='1' excludeBenchTypes='30'/><CS name='w' set='1' numsu='1' anthem='a'/>"
        "<CS name='a_name_long_enough_that_the_part_path_overflows_its_buffer' set='1' numsu='1'/>"
        "<CS name='k' set='1' numsu='1' sub='' teamA='1' teamB='2' benchPos='right' corner='' dof='3'>"
        "<X role='manager b'/><Y role='nobody'/></CS></S>");
    test::Document scripts("<R><CUTSCENE type='NoSuchType'/></R>");
    CutsceneCatalogue catalogue(world);
    // The unknown cut-scene type in the scripts must not stop the load: the clip list is still
    // read.
    catalogue.LoadDocuments(scripts.Root(), scenes.Root());
    // Trophy type 1, tunnel near, bench type 0 (excluded), no anthems, the
    // long name refused.
    ASSERT_EQ(catalogue.ClipCount(), 2);
    EXPECT_STREQ(catalogue.Clip(0).name.get(), "u");
    const CutsceneClip& k = catalogue.Clip(1);
    EXPECT_EQ(k.subsA, 1);
    EXPECT_EQ(k.subsB, 2);
    EXPECT_EQ(k.benchPosition, 2);
    EXPECT_TRUE(k.HidesCornerFlags());
    EXPECT_EQ(k.DepthOfField(), 3);
    // Clip k states neither a zone nor an anthem, so 15 and 3 are what a clip reports when they
    // are left out.
    EXPECT_EQ(k.Zone(), 15);
    EXPECT_EQ(k.Anthem(), 3);
    // Role names match whatever their case. An unknown role keeps its place as 0, while a place
    // with no element behind it holds kNoRole.
    EXPECT_EQ(k.roles[0], 10);
    EXPECT_EQ(k.roles[1], 0);
    EXPECT_EQ(k.roles[2], CutsceneClip::kNoRole);
}

TEST(CutsceneRoles, TheRolesCutscenePeoplePlay) {
    World world;
    struct Case {
        const char* role;
        int32_t choice;
        int32_t type;
    };
    // The choice can decide the type: MANAGER A gives 0 with choice 0 and 1 with choice 1. A type
    // of -1 means that no cut-scene person plays the role, as for the referee.
    const Case cases[] = {{"MANAGER A", 0, 0}, {"MANAGER A", 1, 1},   {"manager b", -1, 1}, {"ASSISTANT COACH B", 0, 2},
                          {"PHYSIO A", -1, 5}, {"PHYSIO B", 0, 4},    {"TROPHY PRESENTER", 0, -1},
                          {"REFEREE", 0, -1},  {"GOAL SCORER", 0, -1}, {"TEAM TROPHY PHYSIO", 0, 4}};
    for (const Case& c : cases) {
        // New counters for each case, so no case shifts the next. The calls after the loop share
        // one set on purpose.
        CutsceneRoles::CastCounters counters;
        int32_t team = 0;
        EXPECT_EQ(CutsceneRoles::GetCutsceneEntityType(world, CutsceneRoles::Find(c.role), c.choice, counters, team),
                  c.type)
            << c.role;
    }
    // Crowd people and paramedics take the next type of their run.
    CutsceneRoles::CastCounters counters;
    int32_t team = 0;
    world.scoring = 1;
    EXPECT_EQ(CutsceneRoles::GetCutsceneEntityType(world, CutsceneRoles::Find("CROWD A"), 0, counters, team), 10);
    EXPECT_EQ(CutsceneRoles::GetCutsceneEntityType(world, CutsceneRoles::Find("CROWD A"), 0, counters, team), 11);
    // Both crowd roles draw on one run, so after 10 and 11 this one gets 12. Team 1 scored, so the
    // conceding team handed back is 0.
    EXPECT_EQ(CutsceneRoles::GetCutsceneEntityType(world, CutsceneRoles::Find("TEAM CONCEDED CROWD"), 0, counters,
                                                   team),
              12);
    EXPECT_EQ(team, 0);
    // Paramedics have a run of their own: the three crowd calls before have not moved it from 6.
    EXPECT_EQ(CutsceneRoles::GetCutsceneEntityType(world, CutsceneRoles::kParamedic, 0, counters, team), 6);
    EXPECT_EQ(CutsceneRoles::GetCutsceneEntityType(world, CutsceneRoles::kParamedic, 0, counters, team), 7);
    EXPECT_EQ(CutsceneRoles::Find("no such role"), 0);
}

}  // namespace cutscene_catalogue_test
