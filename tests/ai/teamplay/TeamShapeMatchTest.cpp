// End to end: the ball moved along the pitch in normal play of a harness
// match; every outfield target stays on the pitch, the defence line follows
// the ball and the teams change phase.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ai/framework/AiGame.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamPhase.h"
#include "manage/match/MatchManager.h"
#include "tests/common/MatchHarness.h"

namespace {

TEST(TeamShapeMatch, TheShapeFollowsTheBallAlongThePitch) {
    test::MatchHarness match(1.0f / 60.0f);
    match.StartMatch();
    Ai::Game& game = match.GameRef();
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &game))->Activate();
    const Ai::Pitch& pitch = *Ai::Pitch::m_pInstance;
    const float halfLength = pitch.GetLength() / 2.0f, halfWidth = pitch.GetWidth() / 2.0f;
    Ai::Team& home = *game.GetTeam(0);
    // s: +1 when the home goal lies at positive x.
    const float s = home.GetPitchEnd() == 1 ? 1.0f : -1.0f;
    std::set<int32_t> modes[2];
    float deepLine = 0.0f, highLine = 0.0f;
    int32_t offPitch = 0;
    // From 5 m off the home goal line to 5 m off the other in 4 s, then
    // back in 4 s.
    constexpr int32_t kFrames = 240;
    for (int32_t frame = 0; frame < 2 * kFrames; ++frame) {
        const float t = frame < kFrames ? float(frame) / kFrames : float(2 * kFrames - frame) / kFrames;
        const float x = s * (halfLength - 5.0f) * (1.0f - 2.0f * t);
        game.GetBall().PlaceAt(Vector3(x, 0.11f, 4.0f, 1.0f));
        // A moved ball ends the reception planned for where it lay: the
        // shape then follows the ball, not a stale meeting point.
        Ai::GameServices::BallPlay().StopReception();
        match.Run(1);
        ASSERT_EQ(game.GetStateId(), Ai::CLASS_GSNORMALPLAY) << frame;
        for (int32_t side = 0; side < 2; ++side) {
            Ai::Team& team = *game.GetTeam(side);
            Ai::TeamFormation& formation = *team.GetFormation();
            modes[side].insert(formation.GetPhaseMode());
            for (int32_t i = 0; i < team.GetPlayerCount(); ++i) {
                const Ai::Player* player = team.GetPlayer(i);
                if (player->IsKeeper() || frame < 10) continue;
                const Vector3& target = player->GetFormationPos()->GetTarget();
                if (std::fabs(target.x) > halfLength + 1e-3f || std::fabs(target.z) > halfWidth + 1e-3f) ++offPitch;
            }
        }
        // The home defence line of the shape in use, near each end.
        Ai::TeamFormation& formation = *home.GetFormation();
        const int32_t shape = formation.GetCurrentShape();
        const float line = s * formation.GetLineDepth(0, shape);
        if (frame == 5) deepLine = line;
        if (frame == kFrames - 5) highLine = line;
    }
    EXPECT_EQ(offPitch, 0);
    // Deeper with the ball at the own goal than with it at the other end.
    EXPECT_GT(deepLine - highLine, 10.0f) << deepLine << " " << highLine;
    for (int32_t side = 0; side < 2; ++side) EXPECT_GE(modes[side].size(), 2u) << side;
}

// How wide a side stands with the ball and without it, by its strategy: the
// wide game (strategy 1) sends its midfield's outermost men within a few
// metres of the touch lines while it has the ball and brings them in when
// the other side has it; a normal strategy (3, which the demo's home side
// plays) keeps them about 12 m in either way, a line of four's outer slots.
// The home formation of a harness match is driven frame by frame with the
// ball and possession set by the test (the AI itself does not run, so
// nobody takes the ball): a keeper holding it sets the phase, his own side's
// attacking at once, the opponents' defending at once.
TEST(TeamShapeMatch, OnlyTheWideGameTakesTheWideMenToTheTouchLinesWithTheBall) {
    const struct {
        int32_t strategy;
        bool wide;
    } cases[] = {{1, true}, {3, false}};
    for (const auto& c : cases) {
        const int32_t strategy = c.strategy;
        test::MatchHarness match(1.0f / 60.0f);
        match.StartMatch();
        Ai::Game& game = match.GameRef();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &game))->Activate();
        gMatchManager.GetTeamManager(0).SetStrategy(strategy);
        match.Run(1);
        Ai::Team& home = *game.GetTeam(0);
        ASSERT_EQ(home.GetStrategy(), strategy);
        const float halfWidth = Ai::Pitch::m_pInstance->GetWidth() / 2.0f;
        Ai::TeamFormation& formation = *home.GetFormation();
        Ai::FormationLine& midfield = formation.GetLine(1);
        ASSERT_GE(midfield.GetNumPlayers(), 3) << strategy;
        // The outermost midfielders' targets' distances from their touch
        // lines, each side's.
        auto gaps = [&](float (&out)[2]) {
            for (int32_t side = 0; side < 2; ++side) {
                const Ai::Player* wide = midfield.GetOutermostPlayer(side);
                ASSERT_NE(wide, nullptr);
                out[side] = halfWidth - std::fabs(wide->GetFormationPos()->GetTarget().z);
            }
        };
        // A second of formation updates with the ball held, the home side's
        // men stepping onto their targets every sixth of a second (the
        // targets read where the men stand).
        auto holdFor = [&](Ai::Player* holder, const Vector3& at, int32_t possession) {
            holder->SetPosition(at);
            game.GetBall().PlaceAt(at + Vector3(0.0f, 1.0f, 0.0f, 0.0f));
            game.GetBall().SetHolder(holder);
            for (int32_t frame = 0; frame < 60; ++frame) {
                home.SetPossessionState(possession, false);
                Ai::Clock::m_pInstance->Update(game);
                formation.BeginFrame();
                formation.Update();
                for (int32_t i = 0; i < home.GetPlayerCount() && frame % 10 == 9; ++i) {
                    Ai::Player* player = home.GetPlayer(i);
                    const Vector3 target = player->GetFormationPos()->GetTarget();
                    if (player != holder && !player->IsKeeper() && target.x > -1e20f) player->SetPosition(target);
                }
            }
        };
        // Each phase set by a keeper's catch, then the ball carried by a
        // midfielder of that side on the centre spot.
        Ai::Team& away = *game.GetTeam(1);
        const Vector3 spot(0.0f, 0.0f, 0.0f, 1.0f);
        float attacking[2], defending[2];
        holdFor(home.GetKeeper(), home.GetKeeper()->GetPosition(), Ai::Team::kInPossession);
        holdFor(home.GetPlayer(6), spot, Ai::Team::kInPossession);
        ASSERT_TRUE(formation.IsAttackingPhase()) << strategy;
        ASSERT_NO_FATAL_FAILURE(gaps(attacking));
        holdFor(away.GetKeeper(), away.GetKeeper()->GetPosition(), Ai::Team::kDefending);
        holdFor(away.GetPlayer(6), spot, Ai::Team::kDefending);
        ASSERT_FALSE(formation.IsAttackingPhase()) << strategy;
        ASSERT_NO_FATAL_FAILURE(gaps(defending));
        for (int32_t side = 0; side < 2; ++side) {
            if (c.wide) {
                // 4 % of the width in from the line, give or take the
                // lateral variation's metre.
                EXPECT_LT(attacking[side], 4.5f) << strategy << " side " << side;
                EXPECT_GT(defending[side], attacking[side] + 5.0f) << strategy << " side " << side;
            } else {
                EXPECT_GT(attacking[side], 8.0f) << strategy << " side " << side;
                EXPECT_GT(defending[side], 8.0f) << strategy << " side " << side;
            }
        }
    }
}

}  // namespace
