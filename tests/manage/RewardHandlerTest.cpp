// Rewards: reading, buying, enabling with toggle groups, unlocks, the
// profile's reward store and the token award table.
#include <gtest/gtest.h>

#include <string>

#include "data/Stadiums.h"
#include "data/StatsDatabase.h"
#include "data/Trophies.h"
#include "data/UserProfile.h"
#include "manage/rewards/RewardHandler.h"
#include "manage/rewards/RewardStartUp.h"
#include "tests/common/SampleDisc.h"
#include "tests/manage/ManageFixture.h"

namespace {

using RewardNames::Id;

// Builds one REWARD element. The extra text goes in after COST but still inside the element, so
// dependencies, details and toggle groups become children of the reward. Name and type are copied
// in unchecked, which lets a test pass names and kinds the handler does not know.
std::string RewardXml(const char* name, const char* type, int cost, const std::string& extra = "") {
    return std::string("<REWARD><NAME>") + name + "</NAME><TYPE>" + type + "</TYPE><COST>" + std::to_string(cost) +
           "</COST>" + extra + "</REWARD>";
}

// Takes complete id elements such as a TEAM_ID with its tags, any number and mix of them, not bare
// numbers.
std::string Details(const std::string& ids) { return "<REWARD_DETAILS>" + ids + "</REWARD_DETAILS>"; }

std::string Group(int group) { return "<TOGGLE_GROUP>" + std::to_string(group) + "</TOGGLE_GROUP>"; }

// A handler over a small rewards document, acting on its own stadiums,
// trophies and profile rather than the program's.
class RewardHandlerTest : public ::testing::Test {
protected:
    // The handler is pointed at the fixture's own objects before a test loads anything, so each
    // effect can be read back from the members below.
    void SetUp() override {
        handler.SetStadiums(&stadiums);
        handler.SetTrophyStore(&trophies);
        handler.SetUserProfile(profile);
    }
    // Runs even when an ASSERT has ended the test body early, so the profile is freed on that path
    // too.
    void TearDown() override { delete profile; }

    // The document lives only as long as this call; everything a test checks afterwards is what
    // the handler kept from it.
    void Load(const std::string& rewards) {
        test::Document document("<ROOT><REWARDS>" + rewards + "</REWARDS></ROOT>", "Rewards.xml");
        handler.LoadRewardsFromDocument(document.Root(), "Rewards.xml");
    }
    // Only the difficulty bonuses vary between tests. The fixed part gives three awards, 10, 8 and
    // 40, and the empty sections give none, so awards such as DRAW are absent on purpose.
    void LoadAwards(const std::string& bonuses) {
        test::Document document(
            "<T><INGAME_EVENTS><SCORE_GREATER_THAN_3_GOALS>10</SCORE_GREATER_THAN_3_GOALS></INGAME_EVENTS>"
            "<EXHIBITION_MATCH><WIN>8</WIN><SKILL_DIFFERENCE_BONUS><RANGE_10>40</RANGE_10></SKILL_DIFFERENCE_BONUS>"
            "</EXHIBITION_MATCH><SEASON/><COMPETITIONS/><SPECIALS/><DIFFICULTY_BONUS>" +
                bonuses + "</DIFFICULTY_BONUS></T>",
            "TokenAwards.xml");
        handler.LoadTokenAwardsFromDocument(document.Root(), "TokenAwards.xml");
    }

    RewardHandler handler;
    Stadiums stadiums;
    TrophyStore trophies;
    // Owned by the fixture: the handler is only lent the pointer in SetUp, and TearDown deletes
    // it.
    UserProfile* profile = new UserProfile();
};

// Four entries go in and four must come out, although one has an unknown name and another an
// unknown kind. Dropping either would shift the positions of the rewards after it.
TEST_F(RewardHandlerTest, ReadsRewardsInFileOrderKeepingUnknownNamesAndKinds) {
    Load(RewardXml("Credits", "PermanentEnabled", 0,
                   "<DEPENDANCIES><NAME>FarmSounds</NAME><NAME>Nowhere</NAME></DEPENDANCIES>"
                   "<FULLNAME_TEXTID>4</FULLNAME_TEXTID><DESCRIPTION_TEXTID>5</DESCRIPTION_TEXTID>" +
                       Details("<STADIUM_ID>7</STADIUM_ID><TEAM_ID>-3</TEAM_ID><COMP_ID>100</COMP_ID>") + Group(4)) +
         RewardXml("NoSuchReward", "PermanentEnabled", 5) + RewardXml("FarmSounds", "Sometimes", 5, Group(2)) +
         RewardXml("ToiletSounds", "PermanentToggleable", 5));
    ASSERT_EQ(handler.GetNumberOfRewards(), 4);
    const Reward* credits = handler.GetReward(0);
    EXPECT_EQ(credits->GetId(), RewardNames::Credits);
    // A dependency name that matches no reward is kept as -1. The ids form a set, so several
    // unknown names would share that one entry.
    EXPECT_EQ(credits->GetDependencies(), (std::set<int>{RewardNames::FarmSounds, -1}));
    // The text ids that come back are not the document's own: 4 becomes 1320, which is 1316 more,
    // and 5 becomes 1379, which is 1374 more. Names and descriptions are therefore shifted by
    // different amounts.
    EXPECT_EQ(credits->GetFullNameTextID(), 1320);
    EXPECT_EQ(credits->GetDescriptionTextID(), 1379);
    EXPECT_EQ(credits->GetStadiumIds(), (std::set<uint16_t>{7}));
    // Team ids are signed, unlike stadium and competition ids, so a negative one must survive the
    // reading.
    EXPECT_EQ(credits->GetTeamIds(), (std::set<int16_t>{-3}));
    EXPECT_EQ(credits->GetCompetitionIds(), (std::set<uint16_t>{100}));
    EXPECT_EQ(credits->GetToggleGroup(), 0);  // read for toggleable rewards only
    EXPECT_EQ(handler.GetReward(1)->GetId(), -1);
    EXPECT_EQ(handler.GetReward(2)->GetType(), -1);
    EXPECT_EQ(handler.GetReward(3)->GetToggleGroup(), 0);  // absent
    // A plain number is a position in the file, and 4 is one past the last of the four. A
    // RewardNames value looks a reward up by its id instead, and kNone finds nothing even though
    // an entry with an unknown name is loaded.
    EXPECT_EQ(handler.GetReward(4), nullptr);
    EXPECT_EQ(handler.GetReward(RewardNames::kNone), nullptr);
    // Both permanent kinds count, and so does the entry with the unknown name: Credits,
    // NoSuchReward and ToiletSounds make 3. The entry of kind "Sometimes" is left out.
    EXPECT_EQ(handler.GetNumberOfPermanentRewards(), 3);

    // Cost 0 is owned from the start but waits to be enabled.
    EXPECT_TRUE(credits->IsPurchased());
    EXPECT_FALSE(handler.IsEnabled(RewardNames::Credits));
    // The results of PurchaseReward seen in these tests: 0 when the reward is not loaded, 1 when
    // the balance is too low, 2 when it is already owned and 3 when it has been bought.
    EXPECT_EQ(handler.PurchaseReward(RewardNames::Credits), 2);
    // True reports a change of state, so the same call repeated on a reward that is already on
    // returns false.
    EXPECT_TRUE(handler.EnableReward(RewardNames::Credits));
    EXPECT_FALSE(handler.EnableReward(RewardNames::Credits));
    EXPECT_TRUE(handler.IsEnabled(RewardNames::Credits));
    EXPECT_FALSE(handler.EnableReward(RewardNames::ToiletSounds));  // not purchased
    EXPECT_EQ(handler.PurchaseReward(RewardNames::WeirdWipes), 0);
    EXPECT_FALSE(handler.IsEnabled(RewardNames::WeirdWipes));
}

// Enabling a toggleable reward switches off the others of its own group, so at most one of a group
// ends up on. Rewards of other groups and of other kinds keep their state.
TEST_F(RewardHandlerTest, EnablingAToggleableRewardSwitchesOffItsGroupOnly) {
    Load(RewardXml("FarmSounds", "PermanentToggleable", 0, Group(1)) +
         RewardXml("ComedySounds", "PermanentToggleable", 0, Group(1)) +
         RewardXml("ToiletSounds", "PermanentToggleable", 0, Group(2)) +
         RewardXml("WeirdWipes", "PermanentToggleable", 0) + RewardXml("Credits", "PermanentToggleable", 0) +
         RewardXml("AllStars_World", "PermanentEnabled", 0));
    // These four can all be on together: groups 1, 2 and 0 have one member each here, and
    // AllStars_World is not toggleable.
    for (Id id : {RewardNames::FarmSounds, RewardNames::ToiletSounds, RewardNames::WeirdWipes,
                  RewardNames::AllStars_World})
        EXPECT_TRUE(handler.EnableReward(id));
    // ComedySounds shares group 1 with FarmSounds, which has to give way, while ToiletSounds in
    // group 2 stays on.
    EXPECT_TRUE(handler.EnableReward(RewardNames::ComedySounds));
    EXPECT_FALSE(handler.IsEnabled(RewardNames::FarmSounds));
    EXPECT_TRUE(handler.IsEnabled(RewardNames::ToiletSounds));
    EXPECT_TRUE(handler.IsEnabled(RewardNames::AllStars_World));
    // Group 0 is a group like any other.
    EXPECT_TRUE(handler.EnableReward(RewardNames::Credits));
    // WeirdWipes and Credits name no group, so both read as group 0 and exclude each other.
    EXPECT_FALSE(handler.IsEnabled(RewardNames::WeirdWipes));
    EXPECT_TRUE(handler.IsEnabled(RewardNames::ComedySounds));

    EXPECT_TRUE(handler.DisableReward(RewardNames::Credits));
    // False covers two cases: the reward is already off, or, as on the next line, it is not in the
    // document at all.
    EXPECT_FALSE(handler.DisableReward(RewardNames::Credits));
    EXPECT_FALSE(handler.DisableReward(RewardNames::UnlimitedZELTokens));
}

// The balance runs 60, then 40 after FarmSounds for 20, then 10 after UnlimitedZELTokens for 30.
// From there on it stays at 10, because enabled unlimited tokens make every purchase free.
TEST_F(RewardHandlerTest, PurchasesTakeTokensUnlessTokensAreUnlimited) {
    Load(RewardXml("StadiumJungle", "PermanentEnabled", 50) + RewardXml("FarmSounds", "PermanentToggleable", 20) +
         RewardXml("AllStars_World", "PermanentEnabled", 500) + RewardXml("UnlimitedZELTokens", "PermanentEnabled", 30));
    handler.AddTokens(60);
    EXPECT_TRUE(handler.CanAffordReward(RewardNames::StadiumJungle));
    EXPECT_FALSE(handler.CanAffordReward(RewardNames::AllStars_World));
    // Credits is not in this document, and a reward that is not loaded cannot be afforded whatever
    // the balance.
    EXPECT_FALSE(handler.CanAffordReward(RewardNames::Credits));
    // 500 against a balance of 60: the purchase is refused and no tokens are taken.
    EXPECT_EQ(handler.PurchaseReward(RewardNames::AllStars_World), 1);
    EXPECT_EQ(handler.GetCurrentAmountOfZELTokens(), 60);
    EXPECT_EQ(handler.PurchaseReward(RewardNames::FarmSounds), 3);
    EXPECT_FALSE(handler.IsEnabled(RewardNames::FarmSounds));  // toggleable: bought, still off
    EXPECT_EQ(handler.PurchaseReward(RewardNames::UnlimitedZELTokens), 3);
    // A PermanentEnabled reward switches on as it is bought, unlike one of cost 0, which is owned
    // from loading but stays off until enabled. The unlimited balance depends on this.
    EXPECT_TRUE(handler.IsEnabled(RewardNames::UnlimitedZELTokens));
    EXPECT_EQ(handler.GetCurrentAmountOfZELTokens(), 10);

    // The same question was answered with false at 60 tokens. Now only 10 are left against a cost
    // of 500, so the answer comes from the unlimited reward and not from the balance.
    EXPECT_TRUE(handler.CanAffordReward(RewardNames::AllStars_World));
    EXPECT_EQ(handler.PurchaseReward(RewardNames::AllStars_World), 3);
    EXPECT_EQ(handler.GetCurrentAmountOfZELTokens(), 10);
    EXPECT_TRUE(handler.IsEnabled(RewardNames::AllStars_World));
}

// An id that no reward lists is open from the start, like team 5 and stadium 4. A listed id is
// locked until at least one enabled reward lists it.
TEST_F(RewardHandlerTest, ListedIdsAreUnlockedByAnyEnabledRewardThatListsThem) {
    Load(RewardXml("ZELDevTeams", "PermanentEnabled", 0,
                   Details("<TEAM_ID>920</TEAM_ID><TEAM_ID>921</TEAM_ID><COMP_ID>4</COMP_ID>")) +
         RewardXml("AllZELDevTeams", "PermanentEnabled", 0, Details("<TEAM_ID>920</TEAM_ID><STADIUM_ID>3</STADIUM_ID>")));
    EXPECT_TRUE(handler.IsTeamUnlocked(5));
    EXPECT_FALSE(handler.IsTeamUnlocked(920));
    EXPECT_FALSE(handler.IsCompetitionUnlocked(4));
    EXPECT_FALSE(handler.IsStadiumUnlocked(3));
    EXPECT_TRUE(handler.IsStadiumUnlocked(4));

    // Team 920 is in both lists, so this reward alone opens it. Team 921 is only in the other list
    // and stays locked.
    handler.EnableReward(RewardNames::AllZELDevTeams);
    EXPECT_TRUE(handler.IsTeamUnlocked(920));
    EXPECT_FALSE(handler.IsTeamUnlocked(921));
    EXPECT_TRUE(handler.IsStadiumUnlocked(3));
    // Switching to the other reward shows that either one is enough for 920, whichever comes first
    // in the file.
    handler.DisableReward(RewardNames::AllZELDevTeams);
    handler.EnableReward(RewardNames::ZELDevTeams);
    EXPECT_TRUE(handler.IsTeamUnlocked(920));
    EXPECT_TRUE(handler.IsTeamUnlocked(921));
    EXPECT_TRUE(handler.IsCompetitionUnlocked(4));
}

TEST_F(RewardHandlerTest, EnablingLocksAndUnlocksTheRewardsStadiums) {
    test::Document catalogue(
        "<STADIUMS><STADIUM><ID>1</ID><ISRANDOMSELECTABLE>1</ISRANDOMSELECTABLE></STADIUM>"
        "<STADIUM><ID>5</ID></STADIUM><STADIUM><ID>6</ID></STADIUM><STADIUM><ID>7</ID></STADIUM></STADIUMS>",
        "stadiums.xml");
    stadiums.LoadFromDocument(catalogue.Root());
    Load(RewardXml("StadiumSchool1", "PermanentEnabled", 0, Details("<STADIUM_ID>5</STADIUM_ID>")) +
         RewardXml("StadiumJungle", "PermanentEnabled", 10, Details("<STADIUM_ID>6</STADIUM_ID>")));
    // Availability is kept by position in the catalogue, so the id is turned into an index first.
    auto available = [&](int id) { return stadiums.GetIsStadiumAvailable(stadiums.GetStadiumIndexFromId(id)); };

    // Carries the current reward states over to the stadiums in one pass. Neither reward is on
    // yet, so 5 and 6 are locked. The later enabling and disabling reach the stadiums without
    // another call of this.
    handler.ApplyStadiumUnlocks();  // 7 is listed by no reward
    EXPECT_EQ(available(5), 0);
    EXPECT_EQ(available(6), 0);
    EXPECT_EQ(available(7), 1);

    // Sets the flag on the reward itself, going round EnableReward. The reward costs 10 and was
    // never bought, so its stadium must stay locked all the same.
    handler.GetReward(RewardNames::StadiumJungle)->SetEnabled(1);  // not purchased: nothing
    EXPECT_EQ(available(6), 0);
    handler.EnableReward(RewardNames::StadiumSchool1);
    EXPECT_EQ(available(5), 1);
    handler.DisableReward(RewardNames::StadiumSchool1);
    EXPECT_EQ(available(5), 0);
}

TEST_F(RewardHandlerTest, TheProfileGetsTheBalanceAndThePermanentPurchases) {
    // The first three cost 0 and are owned at once; AllStars_World costs 10 and is not. Of the
    // owned ones only the two permanent kinds may reach the profile.
    Load(RewardXml("TransferMoneyBoost", "Temporary", 0) + RewardXml("FarmSounds", "PermanentToggleable", 0) +
         RewardXml("Credits", "PermanentEnabled", 0) + RewardXml("AllStars_World", "PermanentEnabled", 10));
    handler.EnableReward(RewardNames::TransferMoneyBoost);
    handler.EnableReward(RewardNames::Credits);
    handler.AddTokens(77);
    // A leftover entry from before. The count of 2 below holds only if storing replaces the list
    // instead of adding to it.
    profile->AddProfileReward(40);
    handler.StoreInUserProfile();
    EXPECT_EQ(profile->Tokens(), 77);
    ASSERT_EQ(profile->NumBoughtRewards(), 2);
    // The purchases are stored in file order. FarmSounds was never enabled and is stored all the
    // same, since owning it is what counts.
    EXPECT_EQ(profile->BoughtReward(0), RewardNames::FarmSounds);
    EXPECT_EQ(profile->BoughtReward(1), RewardNames::Credits);

    // Read back by a fresh handler: purchased, the PermanentEnabled one on.
    RewardHandler later;
    // Both cost 5 here, so neither is owned after loading. If they turn out purchased, that came
    // from the profile.
    test::Document document("<ROOT><REWARDS>" + RewardXml("FarmSounds", "PermanentToggleable", 5) +
                                RewardXml("Credits", "PermanentEnabled", 5) + "</REWARDS></ROOT>",
                            "Rewards.xml");
    later.LoadRewardsFromDocument(document.Root(), "Rewards.xml");
    later.RestoreFromUserProfile(*profile);
    EXPECT_EQ(later.GetCurrentAmountOfZELTokens(), 77);
    EXPECT_TRUE(later.GetReward(RewardNames::FarmSounds)->IsPurchased());
    // Restoring gives back ownership only for a toggleable reward; it has to be enabled again.
    EXPECT_FALSE(later.IsEnabled(RewardNames::FarmSounds));
    EXPECT_TRUE(later.IsEnabled(RewardNames::Credits));
}

TEST_F(RewardHandlerTest, DifficultyBonusesAndTokenAwards) {
    // These values have exact binary forms, so the comparisons below can ask for equality instead
    // of a tolerance.
    LoadAwards("<AMATEUR>1</AMATEUR><PROFESSIONAL>1.25</PROFESSIONAL><WORLD_CLASS>1.5</WORLD_CLASS>"
               "<MASTER_CLASS>2.5</MASTER_CLASS>");
    const struct {
        int level;
        // Levels 0 to 3 follow the order from AMATEUR to MASTER_CLASS. A level outside that range
        // on either side gives 0, which would wipe out any award multiplied by it.
        float bonus;
    } cases[] = {{0, 1.0f}, {1, 1.25f}, {2, 1.5f}, {3, 2.5f}, {4, 0.0f}, {-1, 0.0f}};
    for (const auto& c : cases) EXPECT_EQ(handler.GetDifficultyBonus(c.level), c.bonus) << c.level;
    EXPECT_EQ(handler.GetTokenAward("SCORE_GREATER_THAN_3_GOALS"), 10.0f);
    // The bare element name is enough, although RANGE_10 sits two sections deep in the document.
    EXPECT_EQ(handler.GetTokenAward("RANGE_10"), 40.0f);
    EXPECT_EQ(handler.GetTokenAward(TokenAwards::Win), 8.0f);
    EXPECT_EQ(handler.GetTokenAward("DRAW"), 0.0f);  // absent
    // An unknown name and a known but absent award both give 0, so a caller cannot tell them apart
    // by the result.
    EXPECT_EQ(handler.GetTokenAward("NO_SUCH_AWARD"), 0.0f);
    EXPECT_EQ(TokenAwards::IndexOf("RANGE_0"), TokenAwards::SkillRange0);
    // The difficulty names share one table with the awards, so IndexOf finds them too.
    EXPECT_EQ(TokenAwards::IndexOf("MASTER_CLASS"), 46);
}

TEST_F(RewardHandlerTest, EverythingAvailableBuysEverythingAndAwardsEveryTrophyOnce) {
    LoadAwards("<AMATEUR>1</AMATEUR><PROFESSIONAL>1</PROFESSIONAL><WORLD_CLASS>2</WORLD_CLASS>"
               "<MASTER_CLASS>3</MASTER_CLASS>");
    test::Document catalogue(
        "<TROPHIES><TROPHY><COMPID>2</COMPID><TOKENAWARD>10</TOKENAWARD></TROPHY>"
        "<TROPHY><COMPID>7</COMPID><TOKENAWARD>1</TOKENAWARD></TROPHY></TROPHIES>",
        "Trophies.xml");
    trophies.LoadFromDocument(catalogue.Root(), "Trophies.xml");
    // Leaves only the first three records in use, so the loop below can check both users who get
    // trophies and users who must not.
    for (int user = 3; user < kNumUserRecords; ++user) profile->Record(user).inUse = 0;
    // A value unlike the handler's balance, so that any write to the profile's copy would show at
    // the end.
    profile->SetProfileTokens(5);
    Load(RewardXml("EverythingAvailable", "PermanentEnabled", 900) + RewardXml("Credits", "PermanentEnabled", 900) +
         RewardXml("FarmSounds", "PermanentToggleable", 900) + RewardXml("TransferMoneyBoost", "Temporary", 900));

    EXPECT_TRUE(handler.EnableCheat(RewardNames::EverythingAvailable));
    // The repeat is refused and must award nothing more. A second round would raise the trophy
    // counts to 2 and double the balance.
    EXPECT_FALSE(handler.EnableCheat(RewardNames::EverythingAvailable));
    // Each reward costs 900 and there are no tokens, yet all are owned, even the Temporary one
    // that an ordinary cheat does not buy.
    for (int i = 0; i < handler.GetNumberOfRewards(); ++i) EXPECT_TRUE(handler.GetReward(i)->IsPurchased()) << i;
    // Owning is not the same as being on: of the rewards bought along with it, only the
    // PermanentEnabled one is switched on.
    EXPECT_TRUE(handler.IsEnabled(RewardNames::Credits));
    EXPECT_FALSE(handler.IsEnabled(RewardNames::FarmSounds));
    EXPECT_FALSE(handler.IsEnabled(RewardNames::TransferMoneyBoost));

    for (int user = 0; user < kNumUserRecords; ++user)
        for (int competition : {2, 7})
            for (int difficulty = 0; difficulty < 4; ++difficulty) {
                // Trophies are kept per competition and difficulty, so every user in use should
                // have 2 x 4 = 8 entries, and the others none at all.
                const TrophySave* save = profile->Record(user).GetTrophySave(competition, difficulty);
                if (user < 3) {
                    ASSERT_NE(save, nullptr) << user << " " << competition << " " << difficulty;
                    EXPECT_EQ(save->count, 1);
                } else {
                    EXPECT_EQ(save, nullptr);
                }
            }
    // Three users, (10 + 1) x (1 + 1 + 2 + 3) each; the profile's own copy
    // of the balance is left alone.
    EXPECT_EQ(handler.GetCurrentAmountOfZELTokens(), 3 * 11 * 7);
    EXPECT_EQ(profile->Tokens(), 5);
}

TEST_F(RewardHandlerTest, CheatsBuyPermanentRewardsForNothing) {
    Load(RewardXml("FarmSounds", "PermanentToggleable", 40, Group(1)) +
         RewardXml("ComedySounds", "PermanentToggleable", 0, Group(1)) + RewardXml("TransferMoneyBoost", "Temporary", 40));
    handler.EnableReward(RewardNames::ComedySounds);
    // FarmSounds costs 40 with no tokens at hand. The cheat makes it owned and then enables it
    // under the usual group rule, so ComedySounds goes off.
    EXPECT_TRUE(handler.EnableCheat(RewardNames::FarmSounds));
    EXPECT_TRUE(handler.IsEnabled(RewardNames::FarmSounds));
    EXPECT_FALSE(handler.IsEnabled(RewardNames::ComedySounds));
    EXPECT_EQ(handler.GetCurrentAmountOfZELTokens(), 0);
    // A Temporary reward is not bought by a cheat, so it cannot be enabled.
    EXPECT_TRUE(handler.EnableCheat(RewardNames::TransferMoneyBoost));
    // The true result above therefore does not promise that the reward is on. EnableCheat returns
    // false for one that is not loaded, such as Credits below.
    EXPECT_FALSE(handler.IsEnabled(RewardNames::TransferMoneyBoost));
    EXPECT_FALSE(handler.EnableCheat(RewardNames::Credits));
}

using RewardDocumentDeathTest = RewardHandlerTest;

// EXPECT_DEATH runs its block in a child process and matches the text against what that process
// writes to stderr. The path expected there is the one passed to the load call, not the shorter
// name given to the document.
TEST_F(RewardDocumentDeathTest, DocumentsWithoutTheirStructureStopNamingTheFile) {
    EXPECT_DEATH(
        {
            test::Document document("<ROOT><REWARD/></ROOT>", "Rewards.xml");
            handler.LoadRewardsFromDocument(document.Root(), "RewardStructure/Rewards.xml");
        },
        "RewardStructure/Rewards.xml: no REWARDS element");
    EXPECT_DEATH(
        {
            test::Document document("<T><INGAME_EVENTS/><EXHIBITION_MATCH/></T>", "TokenAwards.xml");
            handler.LoadTokenAwardsFromDocument(document.Root(), "RewardStructure/TokenAwards.xml");
        },
        "RewardStructure/TokenAwards.xml: no SKILL_DIFFERENCE_BONUS section");
}

// The stats database's bank-balance reset and the profile's save reach the
// program's reward handler only through the hooks start-up installs.
TEST(RewardHooksTest, TheDatabaseAndTheProfileReachTheRewardsThroughTheirHooks) {
    // This handler is shared by the whole program, so it is emptied before and after the test to
    // keep rewards from leaking between tests.
    gRewardHandler.Clear();
    test::Document document("<ROOT><REWARDS>" + RewardXml("TransferMoneyBoost", "Temporary", 0) +
                                RewardXml("Credits", "PermanentEnabled", 0) + "</REWARDS></ROOT>",
                            "Rewards.xml");
    gRewardHandler.LoadRewardsFromDocument(document.Root(), "Rewards.xml");
    gRewardHandler.EnableReward(RewardNames::TransferMoneyBoost);
    gRewardHandler.AddTokens(12);
    auto* profile = new UserProfile();
    // Without hooks the link reports every reward as off, even one enabled in gRewardHandler, and
    // saving leaves the profile's tokens at 0.
    EXPECT_FALSE(gStatsDatabase.Link().IsRewardEnabled(RewardNames::TransferMoneyBoost));
    profile->PrepareForSave();
    EXPECT_EQ(profile->Tokens(), 0);

    InstallRewardHooks();
    EXPECT_TRUE(gStatsDatabase.Link().IsRewardEnabled(RewardNames::TransferMoneyBoost));
    gStatsDatabase.Link().DisableReward(RewardNames::TransferMoneyBoost);
    EXPECT_FALSE(gRewardHandler.IsEnabled(RewardNames::TransferMoneyBoost));
    EXPECT_FALSE(gStatsDatabase.Link().IsRewardEnabled(RewardNames::UnlimitedTransferMoneyInSeasonMode));
    // The same call as before now fetches the balance of 12 and the owned permanent reward.
    // Credits is stored although nobody enabled it, and the Temporary reward is left out.
    profile->PrepareForSave();
    EXPECT_EQ(profile->Tokens(), 12);
    ASSERT_EQ(profile->NumBoughtRewards(), 1);
    EXPECT_EQ(profile->BoughtReward(0), RewardNames::Credits);

    // Takes the hooks out again. If they stayed, repeating this test in the same process would
    // fail its first expectation, which needs the link unconnected.
    gStatsDatabase.SetManagementLink(nullptr);
    UserProfile::SetPrepareForSaveHook(nullptr);
    gRewardHandler.Clear();
    delete profile;
}

TEST(SampleRewardDocumentsTest, TheDiscsRewardsAwardsAndCheatsRead) {
    test::SampleDisc::Mount();
    RewardHandler handler;
    handler.LoadRewards(RewardHandler::kRewardsFile);
    handler.LoadTokenAwards(RewardHandler::kTokenAwardsFile);
    ASSERT_EQ(handler.GetNumberOfRewards(), RewardNames::kCount);
    int free = 0;
    for (int i = 0; i < handler.GetNumberOfRewards(); ++i) {
        // The disc lists its rewards in the order of the RewardNames ids, one entry for each, so
        // here position and id coincide.
        EXPECT_EQ(handler.GetReward(i)->GetId(), i);
        EXPECT_NE(handler.GetReward(i)->GetType(), -1) << i;
        free += handler.GetReward(i)->GetCost() == 0;
    }
    EXPECT_EQ(free, 2);
    EXPECT_EQ(handler.GetDifficultyBonus(2), 1.5f);
    // Nothing is enabled in this fresh handler, so team 886 is locked because some reward lists
    // it, and team 0 is open because none does.
    EXPECT_FALSE(handler.IsTeamUnlocked(886));
    EXPECT_TRUE(handler.IsTeamUnlocked(0));
}

}  // namespace
