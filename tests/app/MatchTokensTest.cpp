// The end of a match: tokens for the human sides join the reward handler's
// balance and reach the profile saved on the memory card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ai/framework/MatchEvents.h"
#include "app/GameSettings.h"
#include "app/ProfileCard.h"
#include "data/MatchData.h"
#include "data/UserProfile.h"
#include "manage/match/MatchAdmin.h"
#include "manage/rewards/RewardHandler.h"
#include "manage/rewards/RewardStartUp.h"
#include "manage/season/SeasonAdmin.h"
#include "menu/PadMenu.h"
#include "platform/MemCard.h"
#include "tests/common/SampleDisc.h"

namespace {

// Each test gets its own temporary card directory and a known state in the globals it leans on.
// Those globals outlive a test, so a balance or flag left by one would otherwise change the sums
// of the next.
class MatchTokensTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_card = ::testing::TempDir() + "football-tokens.XXXXXX";
        // mkdtemp fills in the X's in place, so from here m_card is the real directory name that
        // SavedTokens and TearDown use.
        ASSERT_NE(mkdtemp(m_card.data()), nullptr);
        SetMemCardDirectory(m_card);
        test::SampleDisc::Mount();
        gRewardHandler.Clear();
        gRewardHandler.LoadTokenAwards(RewardHandler::kTokenAwardsFile);
        InstallRewardHooks();
        gMatchData.AttachProfile(&gUserProfile);
        gMatchData.ResetTwoPlayer();  // controller 0 at home, user 0
        gMatchData.difficulty = 2;    // the sample disc's multiplier 1.5
        PadMenu::m_ConfigModified = false;
    }
    void TearDown() override {
        // The hook is static, so it would outlast this fixture if it were not cleared.
        UserProfile::SetPrepareForSaveHook(nullptr);
        gSeason.SetMode(0);
        SetMemCardDirectory("");
        std::system(("rm -rf '" + m_card + "'").c_str());
    }

    // Loads the card into a fresh profile, so the count comes from the saved data and not from
    // what gUserProfile holds in memory.
    int SavedTokens() {
        auto* loaded = new UserProfile();
        EXPECT_EQ(loaded->Load(platform::MemCard(m_card)), McLoadResult::Loaded);
        const int tokens = loaded->Tokens();
        delete loaded;
        return tokens;
    }

    std::string m_card;
};

TEST_F(MatchTokensTest, AHumanSidesTokensReachTheSavedProfile) {
    MatchResultCounts result;
    result.homeGoals = 4;
    result.awayGoals = 1;
    // While this flag is set the same 4-1 result must pay 0.
    PadMenu::m_ConfigModified = true;
    EXPECT_EQ(AwardMatchTokens(result), 0);
    PadMenu::m_ConfigModified = false;

    // Four goals at difficulty 2: 10 x 1.5.
    gMatchData.SetControllerSide(1, MatchData::kSideAway);
    gMatchData.SetControllerUser(1, 2);
    EXPECT_EQ(AwardMatchTokens(result), 15);
    EXPECT_EQ(gRewardHandler.GetCurrentAmountOfZELTokens(), 15);
    // AwardMatchTokens has run twice by now, but the unpaid call must not count as a match played.
    EXPECT_EQ(gUserProfile.GetUserRecordStat(0, 1)->played, 1);

    ASSERT_TRUE(SaveUserProfileToCard());
    EXPECT_EQ(SavedTokens(), 15);
}

TEST_F(MatchTokensTest, TheMatchOutcomeOfAnExhibitionPaysTheResult) {
    gSeason.SetMode(6);
    gMatchData.matchType = 1;
    // Starting from 3 shows that the award is added and does not replace the balance. A multiplied
    // draw would pay 4 x 1.5 = 6 and give 9, not 7.
    gRewardHandler.AddTokens(3);
    // The match's outcome as the match administration has it: a draw, not
    // multiplied.
    gMatchAdmin.m_homeGoals = gMatchAdmin.m_awayGoals = 2;
    KzGameSettings::OnMatchPhase(MatchPhaseEvent{kMatchOutcomeDecided});
    EXPECT_EQ(gRewardHandler.GetCurrentAmountOfZELTokens(), 3 + 4);

    // Nobody on a pad: nothing.
    gMatchData.SetControllerSide(0, MatchData::kSideNotPlaying);
    // The score is still 2-2, so only the pad's side differs from the paid event.
    KzGameSettings::OnMatchPhase(MatchPhaseEvent{kMatchOutcomeDecided});
    EXPECT_EQ(gRewardHandler.GetCurrentAmountOfZELTokens(), 7);
    ASSERT_TRUE(SaveUserProfileToCard());
    EXPECT_EQ(SavedTokens(), 7);
}

}  // namespace
