/*
 * Answers questions about the pitch, ball, game state and teams by reading the framework's global
 * instances afresh on each call, so nothing is remembered here between calls. A missing game,
 * pitch, match clock or team leads to a fallback answer, and callers need not test for one first.
 * The functions build on one another: the clamp takes its limits from the pitch size, and the
 * reference point falls back to the ball.
 */
#include "ai/teamplay/FormationQueries.h"

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamSituation.h"

namespace Ai {
namespace formation {

namespace {
constexpr float kDefaultLength = 103.8037f;
constexpr float kDefaultWidth = 72.2712f;
}  // namespace

float PitchLength() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() : kDefaultLength; }
float PitchWidth() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetWidth() : kDefaultWidth; }

// The origin is the pitch's centre, so each axis is limited to half the size either way and y is
// left alone. With a width of 72.2712, z = 40 becomes 36.1356.
void ClampOntoPitch(Vector3& point) {
    const float hx = PitchLength() * 0.5f, hz = PitchWidth() * 0.5f;
    point.x = point.x < -hx ? -hx : point.x > hx ? hx : point.x;
    point.z = point.z < -hz ? -hz : point.z > hz ? hz : point.z;
}

Vector3 BallPosition() {
    const Game* game = Game::m_pInstance;
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec p = game->GetBall().GetPhysics().GetPosition();
    return Vector3(p.x, p.y, p.z, 1.0f);
}

Vector3 ReferencePoint() {
    Vector3 intercept(0.0f, 0.0f, 0.0f, 1.0f);
    // Both conditions must hold: a winner without a usable prediction falls back to the ball, just
    // as no winner does.
    if (GameServices::BallPlay().GetReceptionWinner() && GameServices::BallPlay().GetPredictedInterceptPos(intercept))
        return Vector3(intercept.x, intercept.y, intercept.z, 1.0f);
    return BallPosition();
}

Player* BallPlayer() {
    const Game* game = Game::m_pInstance;
    if (!game) return nullptr;
    const Ball& ball = game->GetBall();
    Character* character = ball.GetSecondHolder();
    if (!character) character = ball.GetHolder();
    if (!character) character = GameServices::BallPlay().GetReceptionWinner();
    // The class test comes after the choice, so a chosen character of another class gives null
    // instead of passing the turn to the next candidate.
    return character && character->IsA(CLASS_PLAYER) ? static_cast<Player*>(character) : nullptr;
}

int32_t CurrentStateId() {
    const Game* game = Game::m_pInstance;
    return game && game->GetCurrentState() ? game->GetStateId() : 0;
}

int32_t EffectiveStateId(bool startOfMatchToo) {
    const Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    if (!state) return 0;
    const int32_t id = game->GetStateId();
    // Just one step is followed: the next state's id is returned as it is, even if it belongs to
    // this same group.
    if (id == CLASS_GSDEADBALL || id == CLASS_GSGOALSCORED || id == CLASS_GSBOOKING ||
        (startOfMatchToo && id == CLASS_GSSTARTOFMATCH))
        return state->GetNextStateId();
    return id;
}

float Now() { return GetAiTime(); }
float MatchNow() { return Clock::m_pInstance ? Clock::m_pInstance->GetMatchClock() : GetAiTime(); }

float SideSign(const Team* team) { return team ? -team->GetDefendingSign() : 1.0f; }

float OffsideLine(Team* team) { return team ? team->GetAttackingness().GetOffsideLine(nullptr) : 0.0f; }
float MostAdvancedX(Team* team) { return team ? team->GetAttackingness().GetMostAdvancedX() : 0.0f; }
float SecondDeepestX(Team* team) {
    // Without a team SideSign gives 1, so the answer is plus half the length, 51.90185 on the
    // default pitch.
    return team ? team->GetAttackingness().GetSecondDeepestX() : SideSign(team) * PitchLength() * 0.5f;
}
float DefensiveRating(Team* team) { return team ? team->GetAttackingness().GetDefensiveRating() : 0.5f; }

}  // namespace formation
}  // namespace Ai
