// End to end: the ball moved along the pitch in normal play of a harness
// match; every outfield target stays on the pitch, the defence line follows
// the ball and the teams change phase.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamPhase.h"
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

}  // namespace
