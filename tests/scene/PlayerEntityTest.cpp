#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/FrameEvents.h"
#include "anim/curves/AnimCurvePlayer.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"
#include "data/MatchData.h"
#include "core/ChunkFile.h"
#include "gfx/BitMap.h"
#include "gfx/ChunkLoaders.h"
#include "gfx/PictureLists.h"
#include "gfx/TexManager.h"
#include "scene/OfficialEntity.h"
#include "scene/PlayerEntity.h"
#include "scene/character/CutsceneEntity.h"
#include "scene/PlayerModel.h"
#include "scene/ShirtText.h"
#include "scene/character/AiAnimEntity.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/SampleDisc.h"

namespace player_entity_test {

void Put(uint16_t* to, const char* text) {
    int i = 0;
    for (; text[i] != 0; ++i) to[i] = uint16_t(text[i]);
    to[i] = 0;
}

StaticTeamData Squad(const std::vector<std::pair<const char*, const char*>>& names) {
    StaticTeamData team;
    for (size_t i = 0; i < names.size(); ++i) {
        team.players[i].playerId = int16_t(100 + i);
        Put(team.players[i].firstName, names[i].first);
        Put(team.players[i].surname, names[i].second);
    }
    return team;
}

std::string Ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

bool Has(const std::vector<std::string>& meshes, const std::string& part) {
    return std::any_of(meshes.begin(), meshes.end(), [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

// Namesakes are told apart by the first name's initial, then by its first
// two letters; players who share both keep the plain surname.
TEST(ShirtNameTest, NamesakesGetInitials) {
    const StaticTeamData team = Squad({{"Jon", "Marsh"}, {"Alan", "Marsh"}, {"Jack", "Marsh"}, {"Tom", "Reed"},
                                       {"", "Hale"}, {"Lee", ""}, {"Jon", "Stone"}, {"Joe", "stone"}});
    struct Case {
        int slot;
        const char* text;
        int prefix;
    };
    for (const Case& c : {Case{0, "Jo MARSH", 3}, Case{1, "A MARSH", 2}, Case{2, "Ja MARSH", 3}, Case{3, "REED", 0},
                          Case{4, "HALE", 0}, Case{5, "LEE", 0}, Case{6, "STONE", 0}, Case{7, "STONE", 0}}) {
        const ShirtText::Name name = ShirtText::NameOf(team, c.slot);
        EXPECT_EQ(Ascii(name.text), c.text) << c.slot;
        EXPECT_EQ(name.prefix, c.prefix) << c.slot;
    }
    // Two alike but for the initial: each gets his.
    const StaticTeamData pair = Squad({{"Jon", "Marsh"}, {"Alan", "Marsh"}});
    EXPECT_EQ(Ascii(ShirtText::NameOf(pair, 0).text), "J MARSH");
    EXPECT_EQ(Ascii(ShirtText::NameOf(pair, 1).text), "A MARSH");
}

// Every character 100 sixteenths wide in the big font, 60 in the small one
// (the spacing added between characters).
class FakeFonts : public ShirtText::Measure {
public:
    int Width(const std::u16string& text, unsigned slot, int spacing) const override {
        if (text.empty()) return 0;
        const int each = slot == ShirtText::kNameBigFont ? 100 : 60;
        return int(text.size()) * each + (int(text.size()) - 1) * spacing;
    }
};

// Font 6, then font 7, then the first word's initial and a dot, then
// characters dropped; a short name spaced wider. Width 100 texels: the limit
// is 1440 sixteenths, half the texture 800.
TEST(ShirtNameTest, FitsTheTexture) {
    const FakeFonts fonts;
    struct Case {
        const char* text;
        int prefix;
        const char* fitted;
        unsigned slot;
        int spacing;
    };
    for (const Case& c : {
             Case{"REED", 0, "REED", ShirtText::kNameBigFont, ShirtText::kShortNameSpacing},
             Case{"MARSHALL", 0, "MARSHALL", ShirtText::kNameBigFont, ShirtText::kNameSpacing},
             Case{"WINTERBOTTOM", 0, "WINTERBOTTOM", ShirtText::kNameSmallFont, ShirtText::kNameSpacing},
             Case{"VAN DER BERGHOLTZ", 0, "V. DER BERGHOLTZ", ShirtText::kNameSmallFont, ShirtText::kNameSpacing},
             Case{"VAN DER BERGHOLTZEN", 0, "V. DER BERGHOLTZ", ShirtText::kNameSmallFont, ShirtText::kNameSpacing},
             Case{"J VAN DER BERGHOL", 2, "J V. DER BERGHOL", ShirtText::kNameSmallFont, ShirtText::kNameSpacing},
             Case{"ABERCROMBIEWOODHOUSE", 0, "ABERCROMBIEWOODH", ShirtText::kNameSmallFont, ShirtText::kNameSpacing},
         }) {
        const ShirtText::Fitted f = ShirtText::Fit(ShirtText::Name{std::u16string(c.text, c.text + std::strlen(c.text)), c.prefix}, 100, fonts);
        EXPECT_EQ(Ascii(f.text), c.fitted) << c.text;
        EXPECT_EQ(f.slot, c.slot) << c.text;
        EXPECT_EQ(f.spacing, c.spacing) << c.text;
        EXPECT_LE(fonts.Width(f.text, f.slot, f.spacing), 1440) << c.text;
    }
}

class PlayerEntityTest : public testing::Test {
protected:
    void SetUp() override {
        gMatchData.Team(0) = Squad({{"Ned", "Keeper"}, {"Ola", "Wing"}, {"Pat", "Back"}});
        gMatchData.Team(0).captain = 1;
        gMatchData.settings.sleeves = 1;
    }
    void TearDown() override {
        gMatchData.Team(0) = StaticTeamData();
        gMatchData.settings.Reset();
    }
};

// Sleeve choice 2 follows the match's sleeves flag; 0 and 1 are the
// player's own.
TEST_F(PlayerEntityTest, SleeveChoiceTwoFollowsTheMatch) {
    for (int flag : {0, 1}) {
        gMatchData.settings.sleeves = flag;
        EXPECT_FALSE(PlayerEntity::LongSleevesFor(0));
        EXPECT_TRUE(PlayerEntity::LongSleevesFor(1));
        EXPECT_EQ(PlayerEntity::LongSleevesFor(2), flag != 0);
        gMatchData.Team(0).players[1].sleeves = 2;
        PlayerEntity wing(0, 4);
        wing.SetPlayer(101);
        EXPECT_EQ(wing.GetChoice().longSleeves, flag != 0);
        EXPECT_EQ(Has(wing.GetMeshes(1), "ARMS_mid"), flag == 0);
        EXPECT_EQ(Has(wing.GetMeshes(2), "LSLEEVES_LOW"), flag != 0);
    }
}

// The keeper's place swaps the kit slot (0 <-> 1) with the gloves and the
// keeper's sleeves, and a keeper never wears a sweat band.
TEST_F(PlayerEntityTest, KeeperSwapAndSweatBand) {
    gMatchData.Team(0).players[1].sleeves = 1;
    PlayerEntity player(0, 3);
    player.SetPlayer(101);
    EXPECT_EQ(player.GetKitSlot(), 0);
    EXPECT_TRUE(Has(player.GetMeshes(2), "FISTS_LOW"));
    player.SetIndex(0);
    EXPECT_EQ(player.GetKitSlot(), 1);
    EXPECT_TRUE(player.IsKeeper());
    EXPECT_TRUE(Has(player.GetMeshes(1), "GLOVES_mid"));
    EXPECT_TRUE(Has(player.GetMeshes(2), "GLOVES_LOW"));
    EXPECT_TRUE(Has(player.GetMeshes(0), "KEEPER"));
    player.SetIndex(5);
    EXPECT_EQ(player.GetKitSlot(), 0);
    PlayerEntity away(1, 0);
    EXPECT_EQ(away.GetKitSlot(), 3);

    // Of many outfield players about one in ten wears the band; no keeper.
    PlayerModel::Choice keeper;
    keeper.keeper = true;
    keeper.sweatBand = true;
    EXPECT_FALSE(Has(PlayerModel::Meshes(keeper, 0), "SWEAT_BAND"));
    int banded = 0;
    for (int id = 0; id < 1000; ++id) {
        gMatchData.Team(0).players[2].playerId = int16_t(1000 + id);
        PlayerEntity outfield(0, 2);
        outfield.SetPlayer(int16_t(1000 + id));
        banded += outfield.HasSweatBand() ? 1 : 0;
        PlayerEntity inGoal(0, 0);
        inGoal.SetPlayer(int16_t(1000 + id));
        EXPECT_FALSE(inGoal.HasSweatBand());
    }
    EXPECT_GT(banded, 60);
    EXPECT_LT(banded, 140);
}

// The armband goes to the squad's captain and off everybody else.
TEST_F(PlayerEntityTest, CaptainArmband) {
    PlayerEntity* keeper = new PlayerEntity(0, 0);
    PlayerEntity* wing = new PlayerEntity(0, 1);
    keeper->SetPlayer(100);
    wing->SetPlayer(101);
    EXPECT_TRUE(wing->HasArmband());
    EXPECT_TRUE(Has(wing->GetMeshes(0), "CAPTAIN"));
    PlayerEntity::ResetCaptain(0, 100);
    EXPECT_TRUE(keeper->HasArmband());
    EXPECT_TRUE(Has(keeper->GetMeshes(0), "LF_KEEPER_CAPTAIN_LSLEEVE") || Has(keeper->GetMeshes(0), "LF_SSLEEVE_CAPTAIN"));
    EXPECT_FALSE(wing->HasArmband());
    PlayerEntity::ResetCaptain(0);
    EXPECT_FALSE(keeper->HasArmband());
    EXPECT_TRUE(wing->HasArmband());
    delete keeper;
    delete wing;
}

// Both squads' players and substitutes fit the pool; the pool goes when
// the last entity is freed.
TEST_F(PlayerEntityTest, PoolHoldsBothSquads) {
    ASSERT_EQ(PlayerEntity::PoolInUse(), 0);
    std::vector<PlayerEntity*> all;
    for (int32_t i = 0; i < PlayerEntity::kPoolSize; ++i) all.push_back(new PlayerEntity(i % 2, i / 2));
    EXPECT_EQ(PlayerEntity::PoolInUse(), 52);
    for (size_t i = 0; i + 1 < all.size(); ++i) delete all[i];
    EXPECT_TRUE(PlayerEntity::PoolAllocated());
    delete all.back();
    EXPECT_FALSE(PlayerEntity::PoolAllocated());
}

// A substitute's entity is built through the cut-scene entities' queue and
// waits on their ready list for his cut-scene and the team.
TEST_F(PlayerEntityTest, SubstituteComesThroughTheLoadQueue) {
    PlayerEntity::RequestSub(0, 102, false, 1);
    PlayerEntity::RequestSub(0, 102, false, 1);
    EXPECT_EQ(CutsceneEntity::QueuedRequests(), 1);
    EXPECT_EQ(PlayerEntity::PoolInUse(), 0);
    const int32_t type = CutsceneEntity::GetSubEntityTypeFromPlayerAndTeamAndOnOrOff(0, 1, 0);
    EXPECT_EQ(type, 25);
    EXPECT_EQ(CutsceneEntity::ProcessLoadRequests(), 0);
    EXPECT_EQ(PlayerEntity::PoolInUse(), 1);
    EXPECT_EQ(CutsceneEntity::GetEntity(type, false), nullptr);
    EXPECT_EQ(CutsceneEntity::ProcessLoadRequests(), 1);
    AnimEntity* ready = CutsceneEntity::GetEntity(type, false);
    ASSERT_NE(ready, nullptr);
    EXPECT_TRUE(ready->AreModelsInitialised());
    EXPECT_EQ(PlayerEntity::TakeSubstitute(1, 102), nullptr);
    PlayerEntity* sub = PlayerEntity::TakeSubstitute(0, 102);
    ASSERT_EQ(sub, ready);
    EXPECT_EQ(sub->GetPlayerId(), 102);
    EXPECT_TRUE(sub->IsHidden());
    EXPECT_EQ(PlayerEntity::TakeSubstitute(0, 102), nullptr);
    EXPECT_EQ(CutsceneEntity::GetEntity(type, false), nullptr);
    delete sub;
    // The team cannot wait: a substitute still queued is built when taken.
    PlayerEntity::RequestSub(0, 100, true);
    PlayerEntity* early = PlayerEntity::TakeSubstitute(0, 100);
    ASSERT_NE(early, nullptr);
    EXPECT_TRUE(early->IsKeeper());
    EXPECT_EQ(CutsceneEntity::QueuedRequests(), 0);
    delete early;
    PlayerEntity::RequestSub(1, 200, false);
    CutsceneEntity::ProcessLoadRequests();
    PlayerEntity::RequestSub(1, 201, false);
    PlayerEntity::ClearSubstitutes();
    EXPECT_EQ(CutsceneEntity::QueuedRequests(), 0);
    EXPECT_EQ(PlayerEntity::PoolInUse(), 0);
}

// Officials: kit slot 4, no numbers or name, their kit pictures by colour.
// The AI's line-ups as the scene reads them: members by group (0 home, 1
// away, 2 officials), each a character standing where the test puts him.
class Roster : public AiAnimEntity::Roster {
public:
    struct Member : AiAnimEntity::Subject {
        Vector3 GetPosition() const override { return position; }
        Vector3 GetOrientation() const override { return {0.0f, 0.0f, 1.0f, 0.0f}; }
        bool IsSentOff() const override { return sentOff; }
        int32_t id = 0;
        bool keeper = false;
        bool sentOff = false;
        Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
        PlayerEntity* entity = nullptr;
    };
    std::vector<Member> groups[3];

    int32_t GetCount(int32_t group) const override { return group == kOfficials ? kOfficialCount : int32_t(groups[group].size()); }
    bool HasMember(int32_t group, int32_t index) const override { return index < int32_t(groups[group].size()); }
    int32_t GetIdentity(int32_t group, int32_t index) const override { return groups[group][size_t(index)].id; }
    bool IsKeeper(int32_t group, int32_t index) const override { return groups[group][size_t(index)].keeper; }
    PlayerEntity* GetEntity(int32_t group, int32_t index) const override {
        return HasMember(group, index) ? groups[group][size_t(index)].entity : nullptr;
    }
    void Bind(int32_t group, int32_t index, PlayerEntity* entity) override {
        Member& m = groups[group][size_t(index)];
        m.entity = entity;
        entity->SetSubject(&m);
        if (group != kOfficials) entity->SetPlayer(int16_t(m.id));
    }
    // The AI's end: each member's entity waits on the deferred list.
    void ShutDown() {
        for (std::vector<Member>& g : groups) {
            for (Member& m : g)
                if (m.entity != nullptr) m.entity->Shutdown();
            g.clear();
        }
    }
    void Line(int32_t group, std::vector<int32_t> ids) {
        for (int32_t id : ids) {
            Member m;
            m.id = id;
            m.keeper = group < 2 && groups[group].empty();
            m.position = Vector3(float(group * 10 + int32_t(groups[group].size())), 0.0f, 1.0f, 1.0f);
            groups[group].push_back(m);
        }
    }
};

// The match's set-up makes the home players', the away players' and the
// officials' entities in that order, each bound and following its member
// (a player sent off already frozen); without officials in the match the
// three stand put away and cut-scene driven. A restart gives each waiting
// entity back to the new member of its side and id (the keeper's kit as he
// now plays), deletes the one of a player no longer in the line-up and
// makes one for his replacement; the match's end deletes them all.
TEST_F(PlayerEntityTest, TheMatchMakesItsCharactersAndARestartGivesThemBack) {
    const int32_t before = AiAnimEntity::GetLiveCount();
    Roster roster;
    roster.Line(0, {100, 101, 102});
    roster.Line(1, {200, 201});
    roster.groups[0][2].sentOff = true;
    EXPECT_EQ(AiAnimEntity::MakeMatchEntities(roster), 5 + 3);
    ASSERT_EQ(AiAnimEntity::GetLiveCount(), before + 8);
    std::vector<AiAnimEntity*> order;
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) order.push_back(e);
    order.erase(order.begin(), order.begin() + before);
    const int32_t ids[5] = {100, 101, 102, 200, 201};
    for (int i = 0; i < 5; ++i) {
        auto* player = dynamic_cast<PlayerEntity*>(order[size_t(i)]);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->GetPlayerId(), ids[i]);
        EXPECT_EQ(player->GetSide(), i < 3 ? 0 : 1);
        EXPECT_TRUE(player->IsMatchEntity());
    }
    EXPECT_TRUE(roster.groups[0][0].entity->IsKeeper());
    EXPECT_EQ(roster.groups[0][2].entity->GetAiState(), AiAnimEntity::kOffPitch);
    for (int i = 5; i < 8; ++i) {
        auto* official = dynamic_cast<OfficialEntity*>(order[size_t(i)]);
        ASSERT_NE(official, nullptr);
        EXPECT_EQ(official->GetIndex(), i - 5);
        EXPECT_EQ(official->GetAiState(), AiAnimEntity::kCutsceneDriven);
        EXPECT_TRUE(official->IsHidden());
    }
    AiAnimEntity::UpdateAll();
    EXPECT_EQ(roster.groups[1][1].entity->GetPosition().x, 11.0f);
    EXPECT_EQ(roster.groups[0][2].entity->GetPosition().x, 0.0f);

    // The restart: 101 is replaced by 105, and 100 no longer keeps goal
    // while 102 does.
    PlayerEntity* keeper = roster.groups[0][0].entity;
    PlayerEntity* away = roster.groups[1][1].entity;
    roster.ShutDown();
    EXPECT_EQ(AiAnimEntity::GetDeferredCount(), 5);
    roster.Line(0, {102, 100, 105});
    roster.Line(1, {200, 201});
    roster.groups[0][0].keeper = true;
    EXPECT_EQ(AiAnimEntity::Restart(roster), 1);
    EXPECT_EQ(AiAnimEntity::GetDeferredCount(), 0);
    EXPECT_EQ(AiAnimEntity::GetLiveCount(), before + 8);
    EXPECT_EQ(roster.groups[0][1].entity, keeper);
    EXPECT_FALSE(keeper->IsKeeper());
    EXPECT_TRUE(roster.groups[0][0].entity->IsKeeper());
    EXPECT_EQ(roster.groups[1][1].entity, away);
    EXPECT_EQ(roster.groups[0][2].entity->GetPlayerId(), 105);
    EXPECT_EQ(roster.groups[0][2].entity->GetSubject(), &roster.groups[0][2]);
    for (const AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) {
        const auto* player = dynamic_cast<const PlayerEntity*>(e);
        EXPECT_FALSE(player != nullptr && player->GetSide() == 0 && player->GetPlayerId() == 101);
    }

    roster.ShutDown();
    AiAnimEntity::DeleteMatchEntities();
    EXPECT_EQ(AiAnimEntity::GetLiveCount(), before);
    EXPECT_EQ(AiAnimEntity::GetDeferredCount(), 0);
}

TEST_F(PlayerEntityTest, OfficialsKit) {
    OfficialEntity::LoadOfficialResources(1);
    OfficialEntity linesman(1);
    EXPECT_EQ(linesman.GetKitSlot(), PlayerEntity::kOfficialsKitSlot);
    EXPECT_TRUE(Has(linesman.GetMeshes(0), "COLLAR_POLO_B"));
    EXPECT_TRUE(Has(linesman.GetMeshes(0), "WATCH_high"));
    EXPECT_FALSE(Has(linesman.GetMeshes(0), "NUMBER"));
    EXPECT_FALSE(Has(linesman.GetMeshes(0), "NAME"));
    EXPECT_EQ(OfficialEntity::KitPicture(OfficialEntity::kViolet, true),
              "resources/global/Kits/REF_SLEEVE_SOCKS_VIOLET.pim");
    EXPECT_EQ(OfficialEntity::KitPicture(OfficialEntity::Kit(9), false),
              "resources/global/Kits/REF_SHIRT_SHORTS_BLACK.pim");
}

// The whistle in an official's animation (frame event 129) plays the
// match's whistle sound for him; a player's skeleton has no such handler.
namespace {
const OfficialEntity* gWhistled = nullptr;
}

TEST_F(PlayerEntityTest, AnOfficialsWhistleEventBlowsHisWhistle) {
    test::SampleDisc::Mount();
    test::SetUpSkeletonLayer();
    SkeletonHierarchy* const saved = gMotionSkeleton;
    gMotionSkeleton = GetSkeletonHierarchy("animation/PLAYER01_SKEL.hir");
    OfficialEntity referee(0);
    ASSERT_NE(referee.GetSkeleton(), nullptr);
    OfficialEntity::SetWhistleSound([](const OfficialEntity& o) { gWhistled = &o; });
    AL0_EventElem** slot = referee.GetSkeleton()->eventManager.Find(OfficialEntity::kWhistleEvent);
    ASSERT_TRUE(slot != nullptr && *slot != nullptr);
    IAL0_EventStruct event;
    event.eventId = OfficialEntity::kWhistleEvent;
    IAL0_EventManager::Notify(*slot, referee.GetSkeleton(), nullptr, event);
    EXPECT_EQ(referee.GetWhistleCount(), 1);
    EXPECT_EQ(gWhistled, &referee);
    OfficialEntity::SetWhistleSound(nullptr);
    IAL0_EventManager::Notify(*slot, referee.GetSkeleton(), nullptr, event);
    EXPECT_EQ(referee.GetWhistleCount(), 2);
    PlayerEntity player(0, 1);
    ASSERT_NE(player.GetSkeleton(), nullptr);
    AL0_EventElem** none = player.GetSkeleton()->eventManager.Find(OfficialEntity::kWhistleEvent);
    EXPECT_TRUE(none == nullptr || *none == nullptr);
    gMotionSkeleton = saved;
}

// A template takes its kit's colour in every palette entry; its texels and
// each entry's alpha stay the picture's. Only an 8-bit picture is one.
TEST(ShirtTextTest, TemplatesAreRecolouredKeepingTheirAlpha) {
    BitMap source(false);
    source.m_width = 4;
    source.m_height = 2;
    source.m_pixelFormat = kPsmT8;
    source.m_clutFormat = kPsmCt32;
    source.AllocateTextureData();
    for (int i = 0; i < 8; ++i) source.m_texels[i] = uint8_t(i);
    uint8_t* clut = reinterpret_cast<uint8_t*>(source.m_clut);
    for (int i = 0; i < 256; ++i) {
        clut[4 * i] = clut[4 * i + 1] = clut[4 * i + 2] = 255;
        clut[4 * i + 3] = uint8_t(i / 2);
    }
    BitMap* copy = ShirtText::Recolour(source, 0x204080);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_width, 4);
    EXPECT_EQ(copy->m_height, 2);
    EXPECT_EQ(ShirtText::TemplateColour(*copy), 0x204080u);
    const uint8_t* out = reinterpret_cast<const uint8_t*>(copy->m_clut);
    for (int i : {0, 1, 100, 255}) {
        EXPECT_EQ(out[4 * i], 0x20) << i;
        EXPECT_EQ(out[4 * i + 2], 0x80) << i;
        EXPECT_EQ(out[4 * i + 3], uint8_t(i / 2)) << i;
    }
    EXPECT_EQ(copy->m_texels[7], 7);
    delete copy;
    BitMap truecolour(false);
    truecolour.m_width = truecolour.m_height = 2;
    truecolour.m_pixelFormat = kPsmCt32;
    truecolour.AllocateTextureData();
    EXPECT_EQ(ShirtText::Recolour(truecolour, 0xFFFFFF), nullptr);
}

// The match's character resources from the sample disc: both descriptions,
// the player textures' chunk and every squad slot's name, number and
// shorts-number templates in its strip's colours at the disc templates'
// sizes. Once the characters are made the officials' description and the
// generic heads' chunk go; the match's end frees the rest.
TEST_F(PlayerEntityTest, TheMatchsCharacterResourcesComeFromTheDisc) {
    test::SampleDisc::Mount();
    // The picture lists and the generic heads' chunk loaders, as start-up
    // makes them.
    PictureList pictures;
    AnimationList palettes;
    PictureList* const startUpPictures = gPictureList;
    AnimationList* const startUpPalettes = gAnimationList;
    gPictureList = &pictures;
    gAnimationList = &palettes;
    RegisterFileTypeLoader("hbmp", LoadGenericHeadBitmap);
    RegisterFileTypeLoader("hact", LoadGenericHeadPalette);
    for (int slot = 0; slot < 4; ++slot) {
        SingleKitData& strip = gMatchData.Team(slot / 2).kits[slot & 1];
        for (int b = 1; b < 10; ++b) strip.options[b] = uint8_t(16 * slot + b);
    }
    AiAnimEntity::LoadResources(1);
    EXPECT_NE(PlayerEntity::GetDescription(), nullptr);
    EXPECT_NE(OfficialEntity::GetDescription(), nullptr);
    EXPECT_EQ(OfficialEntity::CollarStyle(), 1);
    EXPECT_TRUE(AiAnimEntity::IsChunkLoaded(1));
    struct Case {
        PlayerEntity::ShirtTemplate which;
        int width, firstByte;
    };
    for (int slot = 0; slot < 4; ++slot)
        for (const Case& c : {Case{PlayerEntity::kNameTemplate, 128, 1}, Case{PlayerEntity::kNumberTemplate, 64, 4},
                              Case{PlayerEntity::kShortsNumberTemplate, 64, 7}}) {
            const BitMap* t = PlayerEntity::GetKitTemplate(slot, c.which);
            ASSERT_NE(t, nullptr) << slot << " " << c.which;
            EXPECT_EQ(t->m_width, c.width);
            EXPECT_EQ(t->m_height, 32);
            const uint32_t b = uint32_t(16 * slot + c.firstByte);
            EXPECT_EQ(ShirtText::TemplateColour(*t), b << 16 | (b + 1) << 8 | (b + 2)) << slot << " " << c.which;
        }
    EXPECT_EQ(PlayerEntity::GetKitTemplate(4, PlayerEntity::kNameTemplate), nullptr);
    // The generic heads' chunk fills the collections until the characters
    // are initialised; each squad player then has his face, once.
    EXPECT_TRUE(AiAnimEntity::IsChunkLoaded(0));
    const char* const kTemplate = "/Resources/Generic_Head_Textures/B/Templates/B_TEMPLATE.BMP";
    EXPECT_NE(gPictureList->FindBitmap(kTemplate), nullptr);
    gMatchData.Team(0).players[1].likeness.bytes[1] = 0x12;  // race B, middle tone
    AiAnimEntity::Initialise();
    EXPECT_EQ(OfficialEntity::GetDescription(), nullptr);
    EXPECT_FALSE(AiAnimEntity::IsChunkLoaded(0));
    EXPECT_EQ(gPictureList->FindBitmap(kTemplate), nullptr);
    EXPECT_NE(PlayerEntity::GetDescription(), nullptr);
    for (const char* face : {"100g.pim", "101g.pim", "102g.pim"}) {
        const Texture* t = TexManager::GetPotentiallyNullNamedTexture(face);
        ASSERT_NE(t, nullptr) << face;
        EXPECT_EQ(t->Bitmap()->m_width, 128) << face;
    }
    EXPECT_EQ(PlayerEntity::MakeFaceTextures(), 0);  // made once a number
    // The hands' parts: the detailed hands at level 0 with 12 expressions,
    // the mid ones at level 1 with 4, none further; asked again, the same.
    {
        test::SetUpSkeletonLayer();
        AiAnimEntity entity(GetSkeletonHierarchy("animation/PLAYER01_SKEL.hir"), PlayerEntity::GetDescription());
        ASSERT_NE(entity.GetSkeleton(), nullptr);
        ASSERT_EQ(entity.GetLodCount(), 4);
        entity.InitHandModels();
        struct Hand {
            int level, part, expressions;
        };
        for (const Hand& h : {Hand{0, 0, 12}, Hand{0, 3, 12}, Hand{1, 1, 4}, Hand{1, 4, 4}}) {
            SkeletonPart* part = entity.FindSkeletonPart(h.level, h.part);
            ASSERT_NE(part, nullptr) << h.part;
            ASSERT_NE(part->curves, nullptr) << h.part;
            EXPECT_EQ(part->curves->GetExpressionCount(), h.expressions) << h.part;
        }
        for (int part = 0; part < 6; ++part) EXPECT_EQ(entity.FindSkeletonPart(2, part), nullptr) << part;
        SkeletonPart* left = entity.FindSkeletonPart(0, 0);
        entity.InitHandModels();
        EXPECT_EQ(entity.FindSkeletonPart(0, 0), left);
        EXPECT_EQ(entity.GetLodLevel(0).parts.size(), 2u);
    }
    AiAnimEntity::Destroy();
    EXPECT_EQ(TexManager::GetPotentiallyNullNamedTexture("101g.pim"), nullptr);
    EXPECT_EQ(PlayerEntity::GetDescription(), nullptr);
    EXPECT_EQ(PlayerEntity::GetKitTemplate(1, PlayerEntity::kNameTemplate), nullptr);
    EXPECT_FALSE(AiAnimEntity::IsChunkLoaded(1));
    gPictureList = startUpPictures;
    gAnimationList = startUpPalettes;
    for (int slot = 0; slot < 4; ++slot) gMatchData.Team(slot / 2).kits[slot & 1] = SingleKitData();
}

}  // namespace player_entity_test
