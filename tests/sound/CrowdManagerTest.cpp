// The crowd in the stands: how full the ends are, the ethnic mix, the
// animation rules and the state choice, requests reaching the people one at
// a time, the people's cross-fades and replay records, and the people taking
// up their live animations after a replay.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "anim/layer/AnimationLayer.h"
#include "core/MathUtil.h"
#include "data/StaticTeamData.h"
#include "platform/ByteOrder.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "scene/crowd/CrowdAppearance.h"
#include "scene/crowd/CrowdManager.h"
#include "scene/crowd/CrowdPersonEntity.h"
#include "scene/crowd/CrowdRsm.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/SampleDisc.h"

namespace crowd_manager_test {

using test::Document;

static_assert(CrowdManager::kPersonRecordOffset + CrowdManager::kPeople * CrowdPersonEntity::kRecordBytes <=
              CrowdManager::kRecordBytes);

TEST(CrowdFills, CrowdValueAndScoresFillTheEnds) {
    MathUtil::SeedIntFastRand(7);
    std::set<int> drawn;
    for (int i = 0; i < 200; ++i) {
        const int v = CrowdManager::ResolveCrowdValue(120);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 100);
        drawn.insert(v);
    }
    EXPECT_GT(drawn.size(), 20u);
    EXPECT_EQ(CrowdManager::ResolveCrowdValue(100), 100);
    EXPECT_EQ(CrowdManager::ResolveCrowdValue(50), 50);
    struct Case {
        int value, home, away, fillHome, fillAway;
    } const cases[] = {
        {50, 100, 0, 70, 30},  // 30 + 40, and 30 kept at the floor
        {65, 0, 100, 39, 79},  // the last value with the score's full weight
        {100, 0, 100, 100, 100},  // the crowd value alone
        {85, 0, 0, 70, 70},  // the demo's
        {0, 0, 0, 30, 30},
    };
    for (const Case& c : cases) {
        uint8_t fills[2];
        CrowdManager::ComputeFills(c.value, c.home, c.away, fills);
        EXPECT_EQ(fills[0], c.fillHome) << c.value;
        EXPECT_EQ(fills[1], c.fillAway) << c.value;
    }
}

TEST(CrowdFills, NeutralSectionsFollowTheCrowdValue) {
    CrowdManager small(nullptr, 89);
    EXPECT_EQ(small.GetSectionTeamType(CrowdManager::kHomeEnd), 0);
    EXPECT_EQ(small.GetSectionTeamType(CrowdManager::kAwayEnd), 1);
    EXPECT_EQ(small.GetSectionTeamType(CrowdManager::kNeutral), 0);
    EXPECT_EQ(small.GetSectionTeamType(7), 0);
    CrowdManager big(nullptr, 90);
    EXPECT_EQ(big.GetSectionTeamType(CrowdManager::kNeutral), 1);
}

TEST(CrowdEthnicMix, FromTheAreaElseFromThePlayers) {
    const Document countries("<C><AREA><ID>3</ID><LABEL>Kestovia</LABEL></AREA>"
                             "<AREA><ID>4</ID><LABEL>Nowhere</LABEL></AREA></C>",
                             "countries.xml");
    const Document ethnicity("<E><COUNTRY><NAME>Kestovia</NAME><WHITE><NUM>5</NUM></WHITE>"
                             "<RANDOM_GROUP><NUM>2</NUM><JAPANESE/></RANDOM_GROUP></COUNTRY></E>",
                             "CrowdEthnicity.xml");
    auto team = std::make_unique<StaticTeamData>();
    team->teamId = 12;
    team->countryId = 3;
    int32_t counts[CrowdManager::kGroups];
    CrowdManager::ComputeEthnicMix(countries.Root(), ethnicity.Root(), *team, counts);
    // Five white, two of the random group's one choice, one short of eight.
    EXPECT_EQ(counts[0], 6);
    EXPECT_EQ(counts[6], 2);
    // An area the ethnicity file does not list: the first eight players'
    // skin tones (the high bits and a ninth player do not count; a tone past
    // the groups counts as the first).
    team->countryId = 4;
    const uint8_t tones[9] = {2, 2, 0x15, 8, 3, 2, 12, 4, 7};
    for (int p = 0; p < 9; ++p) team->players[p].likeness.bytes[1] = tones[p];
    CrowdManager::ComputeEthnicMix(countries.Root(), ethnicity.Root(), *team, counts);
    const int32_t expected[CrowdManager::kGroups] = {1, 0, 3, 1, 1, 1, 0, 0, 1};
    for (int g = 0; g < CrowdManager::kGroups; ++g) EXPECT_EQ(counts[g], expected[g]) << g;
}

const char* kClothing =
    "<C><CLOTHING_TYPES><TOP><FORCE_WEAR_INDEX>2</FORCE_WEAR_INDEX><FORCE_WEAR_MAX>4</FORCE_WEAR_MAX>"
    "<I><NAME>SUN</NAME><WEATHER><TYPE>CLEAR</TYPE></WEATHER></I>"
    "<I><NAME>COAT</NAME><FORCE_WEAR>1</FORCE_WEAR></I>"
    "<I><NAME>WET</NAME><WEATHER><TYPE>RAIN</TYPE></WEATHER></I></TOP>"
    "<HAT><I><NAME>BARE</NAME></I><CLOTHING_IF><TYPE>TOP</TYPE><NAME>WET</NAME><I><NAME>HOOD</NAME></I></CLOTHING_IF></HAT>"
    "</CLOTHING_TYPES>"
    "<COLOUR_GROUPS><COLOUR><CODE>RED</CODE><R>120</R><G>0</G><B>0</B></COLOUR>"
    "<COLOUR><CODE>BLK</CODE><R>0</R><G>0</G><B>0</B></COLOUR></COLOUR_GROUPS>"
    "<NEUTRAL_COLOURS><COLOUR><ID>1</ID><NAME>GREY</NAME></COLOUR></NEUTRAL_COLOURS>"
    "<HSM_STRUCTURE><HSM_Group><I><NAME>body.hsm2</NAME><SUB_MESH><ID>1</ID></SUB_MESH><SUB_MESH><ID>2</ID></SUB_MESH>"
    "<SUB_MESH><ID>3</ID></SUB_MESH><SUB_MESH><ID>1</ID></SUB_MESH></I><I><NAME>never.hsm2</NAME></I></HSM_Group>"
    "</HSM_STRUCTURE><TEXTURE_GROUPS>"
    "<TEXTURES><ID>1</ID><ETHNIC_GROUPING>1</ETHNIC_GROUPING><PATH>faces</PATH><T><NAME>FACE</NAME><NUMBER>1</NUMBER></T>"
    "</TEXTURES>"
    "<TEXTURES><ID>2</ID><PATH>tops</PATH><T><NAME>TOP</NAME><COLOURS>BLK</COLOURS>"
    "<NEUTRAL_COLOURS>ALL</NEUTRAL_COLOURS></T></TEXTURES>"
    "<TEXTURES><ID>3</ID><PATH>x</PATH><T><ID>3</ID></T></TEXTURES>"
    "</TEXTURE_GROUPS></C>";

std::set<std::string> Tops(const XmlNode* root, int index, int weather) {
    std::set<std::string> worn;
    for (int i = 0; i < 60; ++i) {
        CrowdAppearance a;
        a.Choose(root, index, 0, 0, weather);
        worn.insert(a.Clothing("TOP") ? a.Clothing("TOP") : "-");
    }
    return worn;
}

TEST(CrowdAppearance, WeatherAndForcedItemsAndPictureNames) {
    const Document doc(kClothing, "CrowdMeshAndTextures.xml");
    MathUtil::SeedIntFastRand(11);
    // The first two people only the forced item; the next two anything the
    // weather allows; from the fourth on no forced item. An item for clear
    // skies only is never worn in the rain.
    EXPECT_EQ(Tops(doc.Root(), 0, 2), (std::set<std::string>{"COAT"}));
    EXPECT_EQ(Tops(doc.Root(), 3, 2), (std::set<std::string>{"COAT", "WET"}));
    EXPECT_EQ(Tops(doc.Root(), 5, 2), (std::set<std::string>{"WET"}));
    EXPECT_EQ(Tops(doc.Root(), 5, 0), (std::set<std::string>{"SUN"}));
    // The hood only with the wet-weather top.
    for (int i = 0; i < 30; ++i) {
        CrowdAppearance a;
        a.Choose(doc.Root(), 6, 0, 0, 2);
        ASSERT_STREQ(a.Clothing("TOP"), "WET");
        if (std::strcmp(a.Clothing("HAT"), "HOOD") != 0) {
            EXPECT_STREQ(a.Clothing("HAT"), "BARE");
        }
        a.Choose(doc.Root(), 6, 0, 0, 0);
        EXPECT_STREQ(a.Clothing("HAT"), "BARE");
    }
    // The group's first mesh; each material once; the face under the ethnic
    // group's folder; a group that names itself gives no picture.
    CrowdAppearance a;
    a.Choose(doc.Root(), 6, 1, 3, 0);
    EXPECT_EQ(a.meshes, (std::vector<std::string>{"body.hsm2"}));
    ASSERT_EQ(a.textures.size(), 2u);
    EXPECT_EQ(a.textures[0].second, "resources/entity/crowd/Textures/faces/group3/G3_FACE_01.pim");
    EXPECT_EQ(a.textures[1].second, "resources/entity/crowd/Textures/tops/TOP_BLK_GREY.pim");
    a.Choose(doc.Root(), 6, 1, 0, 0);
    EXPECT_EQ(a.textures[0].second, "resources/entity/crowd/Textures/faces/FACE_01.pim");
}

const char* kRules =
    "<R><GENERAL>"
    "<EXCITE_LEVEL><S><ID>1</ID><HAPPY>1</HAPPY><ANIM><NAME>a</NAME><LINKED_GROUP><ID>ALL</ID></LINKED_GROUP></ANIM></S>"
    "<S><ID>2</ID><HAPPY>2</HAPPY><ANIM><NAME>b</NAME><LINKED_GROUP><ID>5</ID></LINKED_GROUP></ANIM></S></EXCITE_LEVEL>"
    "<EXCITE_LEVEL><S><ID>3</ID><HAPPY>1</HAPPY><ANIM><NAME>c</NAME></ANIM></S></EXCITE_LEVEL>"
    "<S><ID>4</ID><ANIM><NAME>d</NAME></ANIM></S>"
    "</GENERAL><CHANT><EXCITE_LEVEL><S><ID>5</ID><ANIM><NAME>e</NAME><MIRROR>1</MIRROR><LOOP>3</LOOP>"
    "<FREQUENCY>4</FREQUENCY></ANIM></S></EXCITE_LEVEL></CHANT></R>";

std::set<int> Choices(const CrowdAnimTable& table, const CrowdAnim* current, int category, int l1, int l2) {
    std::set<int> rows;
    for (int i = 0; i < 200; ++i) rows.insert(table.ChooseState(current, category, l1, l2));
    return rows;
}

TEST(CrowdAnimTable, ReadsTheRulesAndChoosesByLevels) {
    const Document rules(kRules, "CrowdAnimAi.xml");
    CrowdAnimTable table;
    table.Read(rules.Root(), "CrowdAnimAi.xml", nullptr);
    ASSERT_EQ(table.Rows(), 5);
    EXPECT_EQ(table.AnimCount(), 5);
    EXPECT_EQ(table.ExcitementLevels(CrowdAnimTable::kGeneral), 2);
    EXPECT_EQ(table.HappinessLevels(CrowdAnimTable::kGeneral), 2);
    EXPECT_EQ(table.State(3).excitementLevel, -1);
    EXPECT_EQ(table.State(4).category, CrowdAnimTable::kChant);
    const CrowdAnim* e = table.State(4).animations[0];
    EXPECT_EQ(e->mirrored, 1);
    EXPECT_EQ(e->loopCount, 3);
    EXPECT_EQ(e->frequency, 4);
    EXPECT_EQ(table.State(3).animations[0]->loopCount, CrowdAnim::kNoLoop);
    // "ALL" is every other state, sorted by category; a general state's
    // animation also goes on in its own state.
    const CrowdAnim* a = table.State(0).animations[0];
    EXPECT_EQ(a->links[CrowdAnimTable::kGeneral], (std::vector<uint8_t>{2, 3, 4, 1}));
    EXPECT_EQ(a->links[CrowdAnimTable::kChant], (std::vector<uint8_t>{5}));
    EXPECT_EQ(table.State(1).animations[0]->links[CrowdAnimTable::kGeneral], (std::vector<uint8_t>{2}));

    MathUtil::SeedIntFastRand(3);
    // No animation yet: the general states; the "any" state always stays,
    // of the others the nearest excitement, then the nearest happiness.
    EXPECT_EQ(Choices(table, nullptr, 0, 2, 1), (std::set<int>{2, 3}));
    EXPECT_EQ(Choices(table, nullptr, 0, 1, 2), (std::set<int>{1, 3}));
    EXPECT_EQ(Choices(table, nullptr, 0, 1, -1), (std::set<int>{0, 1, 3}));
    // From an animation: the states it lists for the category.
    EXPECT_EQ(Choices(table, a, CrowdAnimTable::kChant, 1, -1), (std::set<int>{4}));
    EXPECT_EQ(table.ChooseState(table.State(2).animations[0], CrowdAnimTable::kChant, 1, -1), -1);
}

TEST(CrowdAnimTableDeathTest, AnIdOutsideTheRowsStopsNamingTheFile) {
    const Document outside("<R><GENERAL><EXCITE_LEVEL><S><ID>1</ID></S><S><ID>3</ID></S></EXCITE_LEVEL></GENERAL></R>",
                           "BadAnimAi.xml");
    CrowdAnimTable table;
    EXPECT_DEATH(table.Read(outside.Root(), "BadAnimAi.xml", nullptr), "BadAnimAi.xml: crowd state ID 3 outside 1..2");
    const Document twice("<R><GENERAL><EXCITE_LEVEL><S><ID>1</ID></S><S><ID>1</ID></S></EXCITE_LEVEL></GENERAL></R>",
                         "TwiceAnimAi.xml");
    EXPECT_DEATH(table.Read(twice.Root(), "TwiceAnimAi.xml", nullptr), "TwiceAnimAi.xml: crowd state ID 1 given twice");
}

// The sample disc's crowd: its pack, rules and skeleton.
class CrowdOnDisc : public ::testing::Test {
protected:
    void SetUp() override {
        test::SampleDisc::Mount();
        InitAnimationLayer(0.02f);
        MathUtil::SeedIntFastRand(121);
        crowd = std::make_unique<CrowdManager>(nullptr, 85);
        crowd->InitialiseCrowdEntities();
    }
    void TearDown() override {
        crowd.reset();
        ShutdownAnimationLayer();
    }
    int Category(int side, int i) const {
        const CrowdPersonEntity* p = crowd->GetPerson(side, i);
        return p->GetState() == CrowdPersonEntity::kNone ? -1 : crowd->GetAnimTable().State(p->GetState()).category;
    }
    std::unique_ptr<CrowdManager> crowd;
};

TEST_F(CrowdOnDisc, EveryPersonPlaysAGeneralClipFromThePack) {
    ASSERT_TRUE(crowd->HasPeople());
    EXPECT_EQ(crowd->GetAnimTable().Rows(), 12);
    for (int i = 0; i < 4; ++i) crowd->Update();
    std::set<int> places;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < CrowdManager::kPeople; ++i) {
            const CrowdPersonEntity* p = crowd->GetPerson(side, i);
            ASSERT_NE(p->GetAnim(), nullptr);
            EXPECT_NE(p->GetAnim()->animation, nullptr) << p->GetAnim()->name;
            EXPECT_EQ(Category(side, i), CrowdAnimTable::kGeneral);
            EXPECT_GT(p->GetTime(), 0.0f);
            places.insert(int(p->GetRootMatrix().m[3][0]));
        }
    // Eight places in the row, each side's own.
    EXPECT_EQ(places.size(), 8u);
}

TEST_F(CrowdOnDisc, AChantForAnyNumberReachesThemOneAfterAnother) {
    for (int i = 0; i < 4; ++i) crowd->Update();
    crowd->PlayChant(0, -1);
    const int count = crowd->GetRequest(0).personCount;
    ASSERT_GE(count, 1);
    ASSERT_LE(count, 8);
    int reached = 0, frames = 0;
    while (crowd->GetRequest(0).active && frames < 2000) {
        crowd->Update();
        ++frames;
        const int now = crowd->GetReachedCount(0, CrowdRequest::kChant);
        ASSERT_LE(now - reached, 1) << "one person a frame at most";
        if (now > reached) {
            EXPECT_EQ(Category(0, now - 1), CrowdAnimTable::kChant);
        }
        reached = now;
    }
    EXPECT_EQ(reached, count);
    EXPECT_EQ(crowd->GetRequest(0).kind, CrowdRequest::kNone);
    // One in four frames: it takes longer than a frame a person.
    EXPECT_GT(frames, count);
    EXPECT_EQ(crowd->GetReachedCount(1, CrowdRequest::kChant), 0);
}

TEST_F(CrowdOnDisc, ACelebrationReachesAllEightAndAReplayGivesTheLiveAnimationsBack) {
    for (int i = 0; i < 30; ++i) crowd->Update();
    crowd->PlayCelebration(1, 1);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 2000 && crowd->GetRequest(1).active; ++i) crowd->Update();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(crowd->GetReachedCount(1, CrowdRequest::kCelebration), 8);
    // The log counts the people who took a celebration, not those asked.
    EXPECT_NE(log.find("Crowd: side 1 celebration reached 8 of 8 people"), std::string::npos) << log;
    for (int i = 0; i < CrowdManager::kPeople; ++i) EXPECT_EQ(Category(1, i), CrowdAnimTable::kCelebration) << i;

    // A stretch of live play recorded frame by frame, the last two frames
    // holding each side's last live records.
    std::vector<std::array<uint32_t, CrowdManager::kRecordBytes / 4>> tape(60);
    for (auto& record : tape) {
        crowd->Update();
        crowd->RecordState(record.data());
    }
    struct Live {
        const CrowdAnim* anim;
        float time, fade;
    } live[2][8];
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 8; ++i) {
            const CrowdPersonEntity* p = crowd->GetPerson(side, i);
            live[side][i] = {p->GetAnim(), p->GetTime(), p->GetFade()};
        }
    // The replay plays the tape from its start.
    for (size_t f = 1; f < tape.size(); f += 3) crowd->PlaybackState(tape[f - 1].data(), tape[f].data(), 0.5f, 0.02f);
    crowd->RestoreAnimStatePostReplay();
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 8; ++i) {
            const CrowdPersonEntity* p = crowd->GetPerson(side, i);
            EXPECT_EQ(p->GetAnim(), live[side][i].anim) << side << " " << i;
            EXPECT_FLOAT_EQ(p->GetTime(), live[side][i].time) << side << " " << i;
            EXPECT_FLOAT_EQ(p->GetFade(), live[side][i].fade) << side << " " << i;
        }
    EXPECT_EQ(crowd->GetRestoreCount(), 1);
}

TEST_F(CrowdOnDisc, AChangeDuringACrossFadeIsIgnored) {
    CrowdPersonEntity& p = *crowd->GetPerson(0, 3);
    const CrowdAnimTable& table = crowd->GetAnimTable();
    ASSERT_TRUE(p.SetState(table, CrowdAnimTable::kGeneral, 1, 1));
    EXPECT_FALSE(p.IsFading());
    p.Advance(40.0f);
    ASSERT_TRUE(p.SetState(table, CrowdAnimTable::kChant, 1, -1));
    ASSERT_TRUE(p.IsFading());
    const CrowdAnim* chant = p.GetAnim();
    EXPECT_FALSE(p.SetState(table, CrowdAnimTable::kCelebration, 1, -1));
    EXPECT_EQ(p.GetAnim(), chant);
    // The fade takes 0.3 s of the person's own time.
    p.Advance(200.0f);
    EXPECT_TRUE(p.IsFading());
    EXPECT_NEAR(p.GetFade(), 200.0f / 300.0f, 1e-5f);
    p.Advance(100.0f);
    EXPECT_FALSE(p.IsFading());
    EXPECT_TRUE(p.SetState(table, CrowdAnimTable::kCelebration, 1, -1));
}

TEST_F(CrowdOnDisc, ThePersonRecordHoldsIndicesNotPointers) {
    const CrowdAnimTable& table = crowd->GetAnimTable();
    uint8_t record[16] = {};
    platform::WriteF32LE(record, 250.0f);
    platform::WriteF32LE(record + 4, 0.25f);
    platform::WriteU16LE(record + 8, 3);   // animation 2
    platform::WriteU16LE(record + 10, 1);  // fading from animation 0
    record[12] = 1;
    record[13] = 2;
    record[14] = 7;
    CrowdPersonEntity& p = *crowd->GetPerson(1, 5);
    p.PlayState(table, record);
    EXPECT_EQ(p.GetAnim(), table.Anim(2));
    EXPECT_EQ(p.GetPreviousAnim(), table.Anim(0));
    EXPECT_FLOAT_EQ(p.GetFade(), 0.25f);
    uint8_t again[16];
    p.RecordState(again);
    EXPECT_EQ(std::memcmp(record, again, sizeof record), 0);
    // An index past the table clears the person rather than read beyond it.
    platform::WriteU16LE(record + 8, 999);
    p.PlayState(table, record);
    EXPECT_EQ(p.GetAnim(), nullptr);
    // The manager's record: the side at byte 0, the eight people from 16.
    crowd->Update();
    uint32_t words[CrowdManager::kRecordBytes / 4];
    crowd->RecordState(words);
    const auto* bytes = reinterpret_cast<const uint8_t*>(words);
    EXPECT_EQ(bytes[0], crowd->GetUpdatedSide());
    for (int i = 0; i < 8; ++i) {
        uint8_t own[16];
        crowd->GetPerson(crowd->GetUpdatedSide(), i)->RecordState(own);
        EXPECT_EQ(std::memcmp(bytes + 16 + 16 * i, own, 16), 0) << i;
    }
}

// The crowd pictures' leaves: under each side's branch one leaf a picture,
// sorted by shader, named by index and side; a second call keeps them, and
// a graph without a side's branch gives that side none.
TEST(CrowdRenderGraph, EachPictureHasItsLeafUnderItsSidesBranch) {
    {
        const Document doc("<GRAPH><BRANCH><PLABEL>CrowdRenderNodeAway</PLABEL></BRANCH>"
                           "<BRANCH><PLABEL>CrowdRenderNodeHome</PLABEL></BRANCH></GRAPH>",
                           "graph.xml");
        RenderGraph graph(doc.Root(), "graph.xml");
        const int32_t pictures[2] = {3, 2};
        EXPECT_EQ(CrowdManager::InitCrowdRenderGraph(pictures), 5);
        EXPECT_EQ(CrowdManager::InitCrowdRenderGraph(pictures), 0);
        struct Case {
            int branch;
            std::vector<std::string> leaves;
        };
        for (const Case& c : {Case{0, {"CrowdRenderNode0Away", "CrowdRenderNode1Away"}},
                              Case{1, {"CrowdRenderNode0Home", "CrowdRenderNode1Home", "CrowdRenderNode2Home"}}}) {
            const auto* branch = dynamic_cast<const RenderGraphBranch*>(graph.Children()[size_t(c.branch)]);
            ASSERT_NE(branch, nullptr);
            std::vector<std::string> labels;
            for (const RenderGraphNode* child : branch->Children()) {
                labels.push_back(child->Label());
                const auto* leaf = dynamic_cast<const RenderGraphLeaf*>(child);
                ASSERT_NE(leaf, nullptr);
                EXPECT_EQ(leaf->GetSortMode(), RenderGraphLeaf::kShader);
                EXPECT_EQ(References::ResolvePossiblyNullReference(child->Label().c_str(), References::kRenderGraphNode),
                          static_cast<const void*>(child));
            }
            EXPECT_EQ(labels, c.leaves);
        }
        EXPECT_EQ(CrowdRsm::LeafName(2, 0), "CrowdRenderNode2Home");
    }
    // The graph's leaves went with it; one with the home branch only.
    EXPECT_EQ(References::ResolvePossiblyNullReference("CrowdRenderNode0Home", References::kRenderGraphNode), nullptr);
    const Document doc("<GRAPH><BRANCH><PLABEL>CrowdRenderNodeHome</PLABEL></BRANCH></GRAPH>", "graph.xml");
    RenderGraph graph(doc.Root(), "graph.xml");
    const int32_t pictures[2] = {1, 4};
    EXPECT_EQ(CrowdManager::InitCrowdRenderGraph(pictures), 1);
}

}  // namespace crowd_manager_test
