#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/MatchData.h"
#include "scene/OfficialEntity.h"
#include "scene/PlayerEntity.h"
#include "scene/character/CutsceneEntity.h"
#include "scene/PlayerModel.h"
#include "scene/ShirtText.h"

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

}  // namespace player_entity_test
