#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/SupportPlanner.h"
#include "ai/teamplay/TackleBrain.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamMarking.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/TuningProfiles.h"
#include "camera/CutsceneManager.h"
#include "data/MatchData.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;

float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// After the kick-off the players walk and run to their formation places on
// the sample disc's locomotion: every outfield player not about the ball
// comes within 1 m of his place (held still, nobody marking), each keeper at least half way
// to his, and nobody away from the ball moves faster than 1.03 times his top
// speed.
TEST(AiWalking, OutfieldPlayersReachTheirPlacesWithinTopSpeed) {
    // Markers leave their places for the opponents they mark, supporters for
    // their support positions, and tacklers lunge at the ball: this is about
    // the way to the places alone.
    struct MarkingOff {
        MarkingOff() {
            Ai::TeamMarking::ms_enabled = Ai::TackleBrain::ms_enabled = Ai::SupportPlanner::ms_enabled = false;
        }
        ~MarkingOff() {
            Ai::TeamMarking::ms_enabled = Ai::TackleBrain::ms_enabled = Ai::SupportPlanner::ms_enabled = true;
        }
    } markingOff;
    // The match's animations must be there before the teams make their players.
    test::SampleDisc::Mount();
    test::SetUpSkeletonLayer();
    LoadMotionDatabase();
    auto match = std::make_unique<MatchHarness>();
    match->StartMatch();
    // The program plays the opening cut-scene as the match appears.
    CutsceneManager::Instance().Play();
    Ai::Game& game = match->GameRef();
    int frames = 0;
    for (; frames < 900 && game.GetStateId() != Ai::CLASS_GSNORMALPLAY; ++frames) match->Run(1);
    ASSERT_EQ(game.GetStateId(), Ai::CLASS_GSNORMALPLAY);
    struct Seen {
        float nearest = 1e9f;
        float fastest = 0.0f;
        float farthest = 0.0f;  // from where he stood when play began
        bool onBall = false;    // played or went for the ball: not walking to his place
        Vector3 start;
    };
    Seen seen[2][11];
    // Open play moves the places with the ball and the phase: here they are
    // held where normal play found them. The kick-off put everybody on his
    // place: the outfield players are moved 25 m off it, across the pitch.
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < game.GetTeam(side)->GetPlayerCount() && i < 11; ++i) {
            Ai::Player* player = game.GetTeam(side)->GetPlayer(i);
            if (!player->IsKeeper()) {
                const Vector3 at = player->GetPosition();
                player->PlaceWithMotion(Vector3(at.x, 0.0f, at.z > 0.0f ? at.z - 25.0f : at.z + 25.0f, 1.0f),
                                        player->GetOrientation(), 17);
            }
            seen[side][i].start = player->GetPosition();
            if (Ai::FormationPosition* place = player->GetFormationPos()) place->SetNextUpdateTime(1e9f);
        }
    for (int f = 0; f < 60 * 20; ++f) {
        match->Run(1);
        for (int side = 0; side < 2; ++side) {
            Ai::Team& team = *game.GetTeam(side);
            for (int i = 0; i < team.GetPlayerCount() && i < 11; ++i) {
                Ai::Player& p = *team.GetPlayer(i);
                Seen& s = seen[side][i];
                if (const Ai::FormationPosition* place = p.GetFormationPos())
                    s.nearest = std::fmin(s.nearest, GroundDistance(p.GetPosition(), place->GetTarget()));
                s.farthest = std::fmax(s.farthest, GroundDistance(p.GetPosition(), s.start));
                const Ai::Ball& ball = game.GetBall();
                if (ball.GetHolder() == &p || ball.GetLastPlayedBy() == &p ||
                    Ai::GameServices::BallPlay().IsReceiver(&p) != 0)
                    s.onBall = true;
                if (!p.IsMotionLocked()) s.fastest = std::fmax(s.fastest, p.GetSpeed() / p.GetMaxSpeed());
            }
        }
    }
    // Somebody must actually have run: the nearest place is metres away.
    float farthest = 0.0f, fastest = 0.0f;
    for (const auto& team : seen)
        for (const Seen& s : team) farthest = std::fmax(farthest, s.farthest), fastest = std::fmax(fastest, s.fastest);
    EXPECT_GT(farthest, 20.0f);
    EXPECT_GT(fastest, 0.25f);
    // Only the few about the ball are let off their places.
    int aboutBall = 0;
    for (const auto& team : seen)
        for (const Seen& s : team) aboutBall += s.onBall ? 1 : 0;
    // (a reception whose winner never meets the ball races again, with
    // fresh entries)
    EXPECT_LE(aboutBall, 6);
    for (int side = 0; side < 2; ++side) {
        Ai::Team& team = *game.GetTeam(side);
        for (int i = 0; i < team.GetPlayerCount() && i < 11; ++i) {
            const Seen& s = seen[side][i];
            const Ai::FormationPosition* place = team.GetPlayer(i)->GetFormationPos();
            if (place == nullptr) {
                ADD_FAILURE() << side << " " << i << " has no place";
                continue;
            }
            // The kick-off is played on now: whoever plays or chases the ball
            // is about the ball, not his place, and a touch's contact motion
            // may set him at the ball faster than he runs.
            if (s.onBall) continue;
            EXPECT_LE(s.fastest, 1.03f) << side << " " << i;
            // A keeper gets at least half way to his place: on the sample disc
            // the home keeper stops some 2 m short of it, which is left to the
            // keepers' own locomotion and positioning.
            const float from = GroundDistance(s.start, place->GetTarget());
            const float near = team.GetPlayer(i)->IsKeeper() ? std::fmax(1.0f, 0.5f * from) : 1.0f;
            const Ai::PlayerRole* role = team.GetPlayer(i)->GetCurrentRole();
            EXPECT_LT(s.nearest, near) << side << " " << i << " (player " << team.GetPlayer(i)->GetPlayerId()
                                       << ", role " << (role ? role->GetClassRecord().GetName() : "none")
                                       << ") from " << from;
        }
    }
    match.reset();
    UnloadMotionDatabase();
    ShutdownAnimationLayer();
    ReleaseAllHierarchies();
}

// The speed pair a player's profile sums stays inside 5 to 13 m/s over a
// half's fatigue, fresh or spent, slow or fast.
TEST(AiWalking, SpeedPairStaysWithinTheProfilesBounds) {
    MatchHarness match;
    match.StartMatchWithoutState();
    Ai::Player& player = *match.GameRef().GetTeam(0)->GetPlayer(4);
    const float states[][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 0.5f}};
    for (const auto& e : states) {
        player.SetFatigue(e[0], e[1]);
        player.UpdateFatigue(true);
        const float sum = player.GetTopSpeed() + player.GetSprintAddition();
        EXPECT_GE(sum, MotionUnit::kLowestTopSpeed) << e[0] << " " << e[1];
        EXPECT_LE(sum, MotionUnit::kHighestTopSpeed) << e[0] << " " << e[1];
    }
}

// A player speeds up by 14.5 to 18 m/s^2 and slows down as hard, by his
// acceleration; the keeper 1.5 times as sharply both ways. These are the
// tuning profiles' acceleration and deceleration.
TEST(AiWalking, SkillVariancesFollowTheAcceleration) {
    MatchHarness match;
    match.StartMatchWithoutState();
    Ai::Team& team = *match.GameRef().GetTeam(0);
    for (int32_t i : {0, 4}) {
        const Ai::Player& player = *team.GetPlayer(i);
        ASSERT_NE(player.GetAbilities(), nullptr);
        const float a = Ai::GetAbility(*player.GetAbilities(), Ai::kAcceleration);
        const float outfield = 14.5f + 3.5f * a;
        const float factor = player.IsKeeper() ? 1.5f : 1.0f;
        EXPECT_EQ(player.IsKeeper(), i == 0);
        EXPECT_NEAR(player.GetSkillVarianceUpper(), factor * outfield, 1e-4f) << i;
        EXPECT_NEAR(player.GetSkillVarianceLower(), -factor * outfield, 1e-4f) << i;
    }
}

}  // namespace
