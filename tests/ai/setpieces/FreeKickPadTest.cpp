// A human side's wall driven by a pad script: controller 0 plays for the
// home side, which defends a free kick of the away side; "MOVEWALLRIGHT"
// (the pad's right) sidesteps the wall until released and "JUMP" (triangle)
// makes it jump.
#include <gtest/gtest.h>

#include <string>

#include "ai/framework/AiGame.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/FreeKick.h"
#include "ai/setpieces/FreeKickWall.h"
#include "core/Controller.h"
#include "data/MatchData.h"
#include "platform/Pad.h"
#include "tests/common/MatchHarness.h"
#include "tests/core/PadFixture.h"

namespace {

class FreeKickPad : public testing::Test {
protected:
    // The wall is built within the harness's first frames; the script acts
    // after it and before the away side's kick (4 s in).
    static constexpr const char* kScript =
        "0 plug 0 analogue\n"
        "60 press 0 RIGHT\n"
        "75 release 0 RIGHT\n"
        "120 press 0 TRIANGLE\n"
        "125 release 0 TRIANGLE\n";

    void SetUp() override {
        ResetPadsForTest();
        for (int i = 0; i < 8; ++i) {
            m_sides[i] = gMatchData.GetControllerSide(i);
            gMatchData.SetControllerSide(i, i == 0 ? MatchData::kSideHome : MatchData::kSideNotPlaying);
        }
        std::string error;
        ASSERT_TRUE(platform::GetPadHost().LoadScriptText(kScript, "wall.pads", &error)) << error;
        m_match = new test::MatchHarness;
        for (int frame = 0; frame < 120 && gController[0]->Mode() == kControllerModeNone; ++frame)
            m_match->RunPadsOnly(1);
        m_match->RunPadsOnly(2);
        m_match->StartMatchWithoutState();
        m_match->Run(2);
    }
    void TearDown() override {
        delete m_match;
        for (int i = 0; i < 8; ++i) gMatchData.SetControllerSide(i, m_sides[i]);
        ReleasePadsAfterTest();
    }
    Ai::Game& Game() { return m_match->GameRef(); }

    test::MatchHarness* m_match = nullptr;
    int m_sides[8] = {};
};

TEST_F(FreeKickPad, AScriptMovesAndJumpsTheHomeWall) {
    Ai::Team* home = Game().GetTeam(0);
    Ai::Team* away = Game().GetTeam(1);
    ASSERT_EQ(home->GetControllerCount(), 1);
    // The away side attacks the home goal: a free kick 18 m out.
    const float goalX = home->GetOwnGoal()->GetGoalLineX();
    const float s = goalX > 0.0f ? 1.0f : -1.0f;
    const float ballX = goalX - s * 18.0f;
    for (int32_t i = 0; i < home->GetPlayerCount(); ++i)
        home->GetPlayer(i)->SetPosition(Vector3(goalX - s * (12.0f - 0.5f * float(i)), 0.0f, -12.0f + 2.4f * float(i), 1.0f));
    home->GetKeeper()->SetPosition(Vector3(goalX - s * 0.5f, 0.0f, 0.0f, 1.0f));
    for (int32_t i = 0; i < away->GetPlayerCount(); ++i)
        away->GetPlayer(i)->SetPosition(Vector3(ballX + s * (8.0f + float(i)), 0.0f, -10.0f + 2.0f * float(i), 1.0f));
    Game().GetBall().PlaceAt(Vector3(ballX, 0.108f, 0.0f, 1.0f));
    auto* freeKick = static_cast<Ai::GsSetPiece*>(Ai::CreateById(Ai::CLASS_GSFREEKICK, &Game()));
    freeKick->SetTakingTeam(away);
    freeKick->SetKeepBallPosition(true);
    freeKick->Activate();
    m_match->Run(1);
    Ai::TeamRole* front = home->GetFrontRole();
    ASSERT_TRUE(front && front->IsA(Ai::CLASS_TRFREEKICK));
    auto* defending = static_cast<Ai::TrFreeKick*>(front);
    Ai::FreeKickWall* wall = defending->GetWall();
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->GetMemberCount(), 6);
    bool stepped = false, stopped = false, jumped = false;
    for (int32_t frame = 0; frame < 300 && Game().GetStateId() == Ai::CLASS_GSFREEKICK; ++frame) {
        m_match->Run(1);
        if (defending->GetWall() != wall) break;
        stepped = stepped || wall->IsSidestepping();
        stopped = stopped || (stepped && !wall->IsSidestepping() && wall->GetLastStepDirection() == -1);
        jumped = jumped || wall->IsJumpDone();
    }
    EXPECT_TRUE(stepped);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(jumped);
}

}  // namespace
