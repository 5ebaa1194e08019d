/*
 * Runs a goal kick from placing the ball to starting the pass. The state puts the ball on the goal
 * area's front line, the team role names the taker and keeps positions out of the taking team's
 * penalty area, and the taker's role draws a stand spot, lines him up behind the ball and starts
 * the long kick. The game's goal-kick-taken flag links them: entering the team role clears it, the
 * taker's kick or run-up sets it.
 */
#include "ai/setpieces/GoalKick.h"

#include <cmath>

#include "ai/ballplay/PaPass.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/RestartGeometry.h"
#include "ai/setpieces/ZoneReaders.h"
#include "platform/Print.h"

namespace Ai {

namespace {

constexpr float kBallRadius = 0.108f;
// A coordinate closer than this to its wanted value stays as it is, so a ball already in place is
// not nudged.
constexpr float kSpotTolerance = 0.1f;

Team* TakingTeamOf(const TrSetPiece& role) {
    const GsSetPiece* setPiece = role.GetSetPiece();
    return setPiece ? setPiece->GetTakingTeam() : nullptr;
}

}  // namespace

// ---- The state ----

GsGoalKick::GsGoalKick(Game* owner) : GsSetPiece(owner) { SetStateClass(*Ai::GetClassRecord(CLASS_GSGOALKICK)); }

// The side counts, not how far out the ball left play: with halfWidth 9, a spot at z -20 goes to z
// -8, while one at z -8.05 stays, being within the tolerance.
Vector3 GsGoalKick::GoalKickSpot(const Vector3& spot, float frontLineX, float halfWidth) {
    Vector3 placed = spot;
    placed.y = kBallRadius;
    placed.w = 1.0f;
    if (std::fabs(placed.x - frontLineX) > kSpotTolerance) placed.x = frontLineX;
    const float z = (spot.z < 0.0f ? -1.0f : 1.0f) * (halfWidth - 1.0f);
    if (std::fabs(placed.z - z) > kSpotTolerance) placed.z = z;
    return placed;
}

// Without a taking team or its goal area there is no line to place on, so the base placement
// stands in.
void GsGoalKick::PlaceBallAtSpot() {
    const Team* taking = GetTakingTeam();
    const PitchGoalArea* area = taking ? taking->GetOwnGoalArea() : nullptr;
    if (!area) {
        GsSetPiece::PlaceBallAtSpot();
        return;
    }
    SetPlacedSpot(GoalKickSpot(IncidentPoint(), area->GetFrontLineX(), std::fabs(area->GetHalfWidth())));
}

// ---- The team role ----

void TrGoalKick::Enter() {
    TrSetPiece::Enter();
    if (Game* game = Game::m_pInstance) game->SetGoalKickTaken(false);
}

Player* TrGoalKick::ChooseTaker() const {
    const Team* team = GetTeam();
    if (!team || team->GetPlayerCount() == 0) return nullptr;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
        if (Player* player = team->GetPlayer(i); CanTakePart(player)) return player;
    return team->GetPlayer(0);
}

int32_t TrGoalKick::SelectPlayerRole(Player* player) {
    if (!player) return 0;
    // Tested before the keeper check because the taker is normally player 0, the keeper, who would
    // otherwise get the keeper's role and not kick. In phase 2 this test fails and he falls
    // through to the roles below.
    if (GetPhase() != 2 && player == GetSetPieceTaker()) return CLASS_PRGOALKICKTAKER;
    if (player->IsKeeper()) return CLASS_PRSETPEICEKEEPER;
    return GetDefaultPlayerRoleId();
}

void TrGoalKick::SetSpotPosition(Player* player, const Vector3& position) {
    const int32_t index = player ? player->GetIndex() : -1;
    // Guards the eleven-entry record array; a player without a valid index is ignored.
    if (index < 0 || index >= kSpotRecords) return;
    SpotRecord& record = GetSpotRecord(index);
    // A record without a play-file spot has no kind.
    const bool fromPlayFile = record.kind >= 0;
    record.position = position;
    if (fromPlayFile) return;
    player->SetTargetPosition(position, PrSetPiece::kTargetTolerance);
    player->RequestMovementLookingAt(0.6f, PrSetPiece::kStandMotion, Restart::BallOnGround());
}

// The penalty area matters only when clamping; otherwise the base answer is returned. With the
// front line at x 36, a position at x -40 in the taking team's area moves to x -35.8, and the
// result is false because it had to be moved.
bool TrGoalKick::KeepOnPitch(Vector3& position, bool clamp) const {
    const bool on = TrSetPiece::KeepOnPitch(position, clamp);
    const Team* taking = TakingTeamOf(*this);
    const PitchPenaltyArea* area = taking ? taking->GetOwnPenaltyArea() : nullptr;
    if (!area || !clamp || !area->Contains(position, 0.0f, true)) return on;
    const float inner = std::fabs(area->GetFrontLineX()) - kAreaClearance;
    position.x = position.x < 0.0f ? -inner : inner;
    return false;
}

// ---- The taker ----

PrGoalKickTaker::PrGoalKickTaker(Player* player)
    : PrRunUpTaker(player, CLASS_PRGOALKICKTAKER, CLASS_TRGOALKICK, ZoneReaders::kGoalKicks, kPlaceMotion) {}

// The angle is 0.6109 rad plus or minus 0.1745, that is 35 degrees give or take 10, mirrored by
// the player's foot flag. The point lies r metres back along the turned line from ball to centre
// spot.
Vector3 PrGoalKickTaker::DrawTargetPosition() const {
    const Vector3 ball = Restart::BallOnGround();
    Random& random = Random::FloatGenerator();
    const float r = 3.5f + random.GetFloat(2.0f);
    float turn = 0.6109f + (0.1745335f - random.GetFloat(0.349067f));
    const Player* player = GetPlayer();
    if (player && player->GetFootFlag()) turn = -turn;
    const Vector3 u = Restart::TurnAboutVertical(Restart::GroundDirection(ball, Vector3(0.0f, 0.0f, 0.0f, 1.0f)), turn);
    return Vector3(ball.x - r * u.x, 0.0f, ball.z - r * u.z, 1.0f);
}

Vector3 PrGoalKickTaker::TakeStandSpot() {
    // Stored because a second draw would give a different random spot; GetTargetPosition has to
    // keep answering with this one.
    m_target = DrawTargetPosition();
    return m_target;
}

Vector3 PrGoalKickTaker::KickDirection() const {
    const Player* taker = GetPlayer();
    const Team* team = taker ? taker->GetTeam() : nullptr;
    const Pitch* pitch = Pitch::m_pInstance;
    const float goalX = (team && team->GetPitchEnd() == 1 ? -0.5f : 0.5f) * (pitch ? pitch->GetLength() : 103.8f);
    return Restart::GroundDirection(Restart::BallOnGround(), Vector3(goalX, 0.0f, 0.0f, 1.0f));
}

void PrGoalKickTaker::TakeKick(int32_t computer) {
    // Both teams' roles have just left their wait.
    if (Game* game = Game::m_pInstance) game->SetGoalKickTaken(true);
    PrRunUpTaker::TakeKick(computer);
}

void PrGoalKickTaker::StartRunUp() {
    // The kick must be set up once, so a repeated call returns before a second action is created.
    if (HasRunUp()) return;
    MarkRunUp();
    PrRunUpTaker::StartRunUp();
    if (Game* game = Game::m_pInstance) game->SetGoalKickTaken(true);
    Player* taker = GetPlayer();
    const Team* team = taker ? taker->GetTeam() : nullptr;
    if (!taker || !team) return;
    // He is put in place first, since the pass direction below is measured from his position.
    Restart::RunUpToBall(*taker, KickDirection(), true);
    const Pitch* pitch = Pitch::m_pInstance;
    const float goalX = (team->GetPitchEnd() == 0 ? 0.5f : -0.5f) * (pitch ? pitch->GetLength() : 103.8f);
    const float turn = 0.1745329f - Random::FloatGenerator().GetFloat(0.3490658f);
    const Vector3 goal(goalX, 0.0f, 0.0f, 1.0f);
    const Vector3 direction = Restart::TurnAboutVertical(Restart::GroundDirection(taker->GetPosition(), goal), turn);
    auto* kick = new PaGoalKick(taker);
    if (!kick->SetUpTowards(direction, 1.0f)) {
        platform::Printf("AI: goal kick: player %d found no goal kick to play\n", int(taker->GetPlayerId()));
        // An action that could not be set up was not started, so it is deleted here.
        delete kick;
        return;
    }
    Player* receiver = kick->GetReceiver();
    platform::Printf("AI: goal kick: player %d kicks long to player %d\n", int(taker->GetPlayerId()),
                     receiver ? int(receiver->GetPlayerId()) : -1);
    kick->Start();
}

// For pitch end 0 the limits are about (0.77, 0.64) and (0.77, -0.64) in x and z. End 1 negates
// both, a half turn, so left stays left as seen by the attacking side.
void PrGoalKickTaker::GetArrowLimits(Vector3& left, Vector3& right) const {
    const float s = std::sin(kArrowHalfAngle), c = std::cos(kArrowHalfAngle);
    left = Vector3(s, 0.0f, c, 0.0f);
    right = Vector3(s, 0.0f, -c, 0.0f);
    const Player* player = GetPlayer();
    const Team* team = player ? player->GetTeam() : nullptr;
    if (team && team->GetPitchEnd() == 1) {
        left = Vector3(-left.x, 0.0f, -left.z, 0.0f);
        right = Vector3(-right.x, 0.0f, -right.z, 0.0f);
    }
}

namespace {

template <typename T, typename Owner>
Object* Make(void* owner) {
    return new T(static_cast<Owner*>(owner));
}

ClassRecord gGoalKickRecord(CLASS_GSGOALKICK, &MakeGameState<GsGoalKick>);
ClassRecord gTrGoalKickRecord(CLASS_TRGOALKICK, &Make<TrGoalKick, Team>);
ClassRecord gGoalKickTakerRecord(CLASS_PRGOALKICKTAKER, &Make<PrGoalKickTaker, Player>);
ClassRecord gGoalKickPlayerRecord(CLASS_PRGOALKICK, &Make<PrGoalKick, Player>);

}  // namespace

}  // namespace Ai

namespace Ai::Restart {

// Returns true when the taker is in his striking place or has been put there at once, false while
// he still has to walk, in which case the caller must ask again.
bool RunUpToBall(Player& taker, const Vector3& kickDirection, bool place) {
    const Vector3 ball = BallOnGround();
    const Vector3 d = GroundDirection(Vector3(0.0f, 0.0f, 0.0f, 1.0f), kickDirection);
    const Vector3 at(ball.x - kStrikeBehind * d.x, 0.0f, ball.z - kStrikeBehind * d.z, 1.0f);
    if (GroundDistanceSquared(taker.GetPosition(), at) <= kStrikeReach * kStrikeReach) return true;
    if (place) {
        taker.PlaceWithMotion(at, d, PrSetPiece::kStandMotion);
        return true;
    }
    taker.SetTargetPosition(at, 0.01f);
    taker.RequestMovementLookingAt(0.6f, PrSetPiece::kStandMotion, ball);
    return false;
}

}  // namespace Ai::Restart
