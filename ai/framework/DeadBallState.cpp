/*
 * Bridges the time between the ball going dead and the restart. The state loads the set piece's
 * data, waits out a settling time, starts a screen wipe and, once the players are placed, puts a
 * replay and substitutions in front of the restart. Meanwhile each PrDeadBall reads the coming
 * restart from the current state and picks one walk target that suits it. TrDeadBall keeps
 * formation and marking running for its team, and the state's checks and captain handling are
 * borrowed from GsCutscene.
 */
#include "ai/framework/DeadBallState.h"

#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/CutsceneStates.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Officials.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/ReplayStates.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/teamplay/TeamFormation.h"
#include "data/UserProfile.h"
#include "screens/ScreenWipe.h"

namespace Ai {

namespace {

constexpr int32_t kRestartWipe = 1;
constexpr int32_t kReplayWipe = 2;
// Set-piece taker roles of the team manager.
constexpr int32_t kFreeKickTaker = 0;
constexpr int32_t kCornerTakerOneSide = 2;
constexpr int32_t kCornerTakerOtherSide = 3;
constexpr float kDeadBallBrisk = 40.0f;
constexpr float kSlowPlayerSpeed = 0.65f;
constexpr float kStartDelayRange = 0.25f;
constexpr float kTakerChangePace = 0.65f;
constexpr float kTakerChangeTurn = 0.1745f;  // 10 degrees
constexpr float kGoalKickDepth = 0.95f;
constexpr float kGoalKickSide = 5.4864f;
constexpr float kPenaltyScatter = 3.0f;
constexpr float kThrowInClose = 3.0f;
constexpr float kThrowInNear = 25.0f;
constexpr float kThrowInSpread = 10.0f;
constexpr float kThrowInShort = 8.0f;
constexpr float kThrowInFar = 20.0f;
constexpr float kShootoutSpread = 20.0f;

const SettleWalkRole::Tuning kDeadBallTuning{10, 0.35f, 0.7f, 5.0f, false};

// Both factories receive their owner untyped: the team role has to be created with a Team pointer
// and the player role with a Player pointer.
Object* MakeTrDeadBall(void* owner) { return new TrDeadBall(static_cast<Team*>(owner)); }
Object* MakePrDeadBall(void* owner) { return new PrDeadBall(static_cast<Player*>(owner)); }

ClassRecord gDeadBallRecord(CLASS_GSDEADBALL, &MakeGameState<GsDeadBall>);
ClassRecord gTrDeadBallRecord(CLASS_TRDEADBALL, &MakeTrDeadBall);
ClassRecord gPrDeadBallRecord(CLASS_PRDEADBALL, &MakePrDeadBall);

Vector3 BallPosition(Game* game) {
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec p = game->GetBall().GetPhysics().GetPosition();
    return Vector3(p.x, p.y, p.z, 1.0f);
}

float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Filters out officials, which makes the downcast valid. Null goes in and out unchanged.
Player* AsPlayer(Character* character) {
    return character && !character->IsOfficial() ? static_cast<Player*>(character) : nullptr;
}

// A player without a formation position gets his own position as the target and so has nowhere to
// walk.
Vector3 FormationTarget(const Player* player) {
    const FormationPosition* position = player->GetFormationPos();
    return position ? position->GetTarget() : player->GetPosition();
}

// The -1 for a missing formation position matches none of the thirds, so it passes the "not 0" and
// "not 2" tests of the corner and fails the "is 2" test of the penalty.
int32_t ThirdOf(const Player* player) {
    const FormationPosition* position = player->GetFormationPos();
    return position ? FormationPosition::GetDefaultThird(*position) : -1;
}

float Draw(float scale) { return Random::FloatGenerator().GetFloat(scale); }

// Null whenever another state is current, so the roles have to cope without a dead ball.
GsDeadBall* CurrentDeadBall() {
    Game* game = Game::m_pInstance;
    GameState* state = game ? game->GetCurrentState() : nullptr;
    return state && state->IsA(CLASS_GSDEADBALL) ? static_cast<GsDeadBall*>(state) : nullptr;
}

}  // namespace

// ---- GsDeadBall ------------------------------------------------------------------

GsDeadBall::GsDeadBall(Game* owner) : GameState(owner) {
    SetStateClass(gDeadBallRecord);
    SetHoldsClock(true);
}

// Only stores the pair. GetKeyPlayer then features the new taker, and ChooseTarget lets these two
// walk while the others stay where they are.
void GsDeadBall::SetTakerChange(Player* newTaker, Player* oldTaker) {
    m_takerChange = 1;
    m_pNewTaker = newTaker;
    m_pOldTaker = oldTaker;
}

// Considers corners and goal kicks only, and judges them by touch record 0. A keeper's save
// qualifies at once; a shot has to pass the distance test below.
bool GsDeadBall::WantsReplay() const {
    const GameState* restart = GetNextState();
    if (!restart || !(restart->IsA(CLASS_GSCORNER) || restart->IsA(CLASS_GSGOALKICK))) return false;
    if (!gUserProfile.autoReplays) return false;
    Game* game = GetOwner();
    if (!game || game->GetBall().GetTouchCount() == 0) return false;
    const Ball::TouchRecord& touch = game->GetBall().GetTouch(0);
    if (!touch.action || !touch.player) return false;
    if (touch.action->IsA(CLASS_PAKEEPERSAVE)) return true;
    if (!touch.action->IsA(CLASS_PASHOT)) return false;
    const Team* team = touch.player->GetTeam();
    const Team* defending = team ? team->GetOpponent() : nullptr;
    const PitchGoal* goal = defending ? defending->GetOwnGoal() : nullptr;
    if (!goal) return false;
    // The distance runs to the middle of the goal line the shooter attacks, and from where he
    // stands now, not from where he struck the ball.
    const Vector3 goalLinePoint(goal->GetGoalLineX(), 0.0f, 0.0f, 1.0f);
    return GroundDistance(touch.player->GetPosition(), goalLinePoint) < kReplayShotDistance;
}

void GsDeadBall::Enter() {
    SetHeld(true);
    // Decided once on entry and kept, so that later touches or changes to the chain don't alter
    // the answer when Update acts on it.
    m_replayWanted = WantsReplay() ? 1 : 0;
    GameState::Enter();
}

void GsDeadBall::Exit() {
    SetHeld(false);
    GameState::Exit();
    // By the time the state ends, the team manager may name another captain; the armband is
    // brought into line before the restart.
    GsCutscene::CheckCaptains(GetOwner());
}

// Passes through its stages by early returns: settling time, loaded data, wipe, placed players.
// Each frame starts again from the top, and m_wipeStarted is the only stage that is remembered.
void GsDeadBall::Update() {
    GameState::Update();
    Game* game = GetOwner();
    GameState* restart = GetNextState();
    GsSetPiece* setPiece = restart && restart->IsA(CLASS_GSSETPIECE) ? static_cast<GsSetPiece*>(restart) : nullptr;
    // Called before the settling time is checked, so that loading can use that time.
    if (setPiece) setPiece->LoadSetPieceData();
    if (GetElapsedTime(GetAiTime()) < kSettleTime) return;
    GameServices::BallPlay().ResetReceiverCore();
    // The referee's signals hold the restart once the officials' bodies
    // come; until then nothing signals.
    if (setPiece && !setPiece->IsSetPieceDataLoaded()) return;
    GsCutscene::FinishTeamActions(game);
    if (!m_wipeStarted) {
        m_wipeStarted = 1;
        ScreenWipe& wipe = ScreenWipe::Instance();
        wipe.SetPending(0);
        // A substitution that comes next gets no wipe from here. The flag is set all the same, so
        // the stage is passed once and not repeated.
        if (!restart || !restart->IsA(CLASS_GSSUBSTITUTION))
            wipe.Start(restart && restart->IsA(CLASS_GSAUTOREPLAY) ? kReplayWipe : kRestartWipe);
        // Leaves the rest to a later frame, so the wipe has been started before the state can move
        // on.
        return;
    }
    if (!GsCutscene::AreAllPlayersPlaced(game)) return;
    // The replay has to go in before the substitutions. InsertSubstitutions then finds a replay as
    // the next state and places the substitution behind it: dead ball, replay, substitution,
    // restart.
    if (m_replayWanted) InsertNextState(new GsAutoReplay(game));
    GsCutscene::InsertSubstitutions(*this, true);
    MoveOn();
}

TeamRole* GsDeadBall::CreateTeamRole(Team* team) { return new TrDeadBall(team); }

void GsDeadBall::OnBallTouched(const BallTouch& touch) {
    GameState::OnBallTouched(touch);
    GameServices::BallPlay().ResetReceiverCore();
}

// An official carrying out a signal may be featured: r in [0, range) picks
// whom to try: 0 the first linesman, the second, then the referee; 1 the
// second linesman, then the referee; 2 and 3 the referee.
Character* GsDeadBall::DrawOfficial(int32_t range) {
    if (!MatchHasOfficials()) return nullptr;
    const int32_t r = Random::IntGenerator().GetInt(range);
    const OfficialGroup* officials = GetOwner() ? GetOwner()->GetOfficials() : nullptr;
    if (!officials) return nullptr;
    static const int32_t kOrders[4][3] = {{1, 2, 0}, {2, 0, -1}, {0, -1, -1}, {0, -1, -1}};
    if (r < 0 || r > 3) return nullptr;
    for (int32_t index : kOrders[r]) {
        Extra* official = index >= 0 ? officials->GetMember(index) : nullptr;
        if (official && official->GetAction() && official->GetAction()->IsA(CLASS_EAOFFICIALACTION)) return official;
    }
    return nullptr;
}

// Reads judged record 0 and falls back to the home side's keeper when there is no usable decision.
// For a dive or a tackle the choice between offender and victim is about even, but only if an
// offender is known.
Player* GsDeadBall::PlayerOfLatestDecision() {
    Game* game = GetOwner();
    Team* home = game ? game->GetTeam(0) : nullptr;
    Player* homeKeeper = home ? home->GetKeeper() : nullptr;
    const DecisionList::JudgedRecord* record = DecisionList::m_pInstance ? DecisionList::m_pInstance->Find(0) : nullptr;
    if (!record || !record->decision) return homeKeeper;
    RefereeDecision* decision = record->decision;
    switch (decision->GetKind()) {
        case RefereeDecision::kDive:
        case RefereeDecision::kTackle: {
            const IncidentDecision* incident = static_cast<const IncidentDecision*>(decision);
            if (!incident->GetOffender()) return homeKeeper;
            return Draw(100.0f) > 50.0f ? incident->GetOffender() : incident->GetVictim();
        }
        case RefereeDecision::kBallTouchOffence: {
            Player* offender = static_cast<const IncidentDecision*>(decision)->GetOffender();
            return offender ? offender : homeKeeper;
        }
        case RefereeDecision::kOffside: return static_cast<const OffsideDecision*>(decision)->GetInvolvedPlayer();
        default: return homeKeeper;
    }
}

// The first restart and a change of taker come before the kind of restart, because they hold
// whichever set piece follows. Otherwise the restart's class decides, and null means that no
// player is featured.
Player* GsDeadBall::GetKeyPlayer() {
    Game* game = GetOwner();
    if (!game) return nullptr;
    if (m_firstRestart) {
        Team* home = game->GetTeam(0);
        return home && home->GetPlayerCount() > 0 ? home->GetPlayer(0) : nullptr;
    }
    if (m_takerChange) return m_pNewTaker;
    const GameState* restart = GetNextState();
    if (!restart) return nullptr;
    const GsSetPiece* setPiece = restart->IsA(CLASS_GSSETPIECE) ? static_cast<const GsSetPiece*>(restart) : nullptr;
    Team* awarded = setPiece ? setPiece->GetIncident() : nullptr;
    Ball& ball = game->GetBall();
    const int32_t id = restart->GetClassRecord().GetId();
    switch (id) {
        case CLASS_GSPENALTY:
        case CLASS_GSPENALTYSHOOTOUT: return AsPlayer(ball.GetLastHolder());
        case CLASS_GSCORNER: {
            if (Player* official = AsPlayer(DrawOfficial(8))) return official;
            Team* defending = awarded ? awarded->GetOpponent() : nullptr;
            return defending ? defending->GetKeeper() : nullptr;
        }
        case CLASS_GSGOALKICK: {
            if (Player* official = AsPlayer(DrawOfficial(8))) return official;
            // Walks the touch records from index 0 and stops at a pass or a control. A shot is
            // credited only when no such touch comes before it in the list; touches without an
            // action are skipped.
            for (int32_t i = 0; i < ball.GetTouchCount(); ++i) {
                const Ball::TouchRecord& touch = ball.GetTouch(i);
                if (!touch.action) continue;
                if (touch.action->IsA(CLASS_PASHOT)) return touch.player;
                if (touch.action->IsA(CLASS_PAPASS) || touch.action->IsA(CLASS_PACONTROL)) break;
            }
            // With officials the referee is featured; his body comes later.
            if (MatchHasOfficials()) return nullptr;
            return awarded ? awarded->GetKeeper() : nullptr;
        }
        case CLASS_GSFREEKICK:
            if (MatchHasOfficials()) (void)Random::IntGenerator().GetInt(10);
            return PlayerOfLatestDecision();
        case CLASS_GSTHROWIN: {
            if (Player* official = AsPlayer(DrawOfficial(8))) return official;
            return AsPlayer(ball.GetLastHolder());
        }
        default: return nullptr;
    }
}

// ---- TrDeadBall ------------------------------------------------------------------

TrDeadBall::TrDeadBall(Team* team) : TeamRole(team) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_TRDEADBALL)) SetClassRecord(*record);
}

// Mirrors TrCutscene::Enter for the dead ball. The formation is set up for this role before
// marking starts, and ChooseTarget depends on it, since it begins from each player's formation
// target.
void TrDeadBall::Enter() {
    TeamRole::Enter();
    // A one-two does not survive the break in play.
    if (Team* team = GetTeam()) team->GetOneTwoTracker().Stop(0);
    if (Team* team = GetTeam())
        if (TeamFormation* formation = team->GetFormation())
            GameServices::TeamPlay().SetUpFormationForTeamRole(formation, this);
    TrCutscene::StartMarking(*this);
}

void TrDeadBall::Update() {
    TeamRole::Update();
    if (TeamFormation* formation = GetTeam() ? GetTeam()->GetFormation() : nullptr)
        GameServices::TeamPlay().UpdateFormation(formation);
    TrCutscene::UpdateMarking(*this);
    if (Team* team = GetTeam()) team->UpdateSupport(this, false);
}

// No player is offered to a controller while the ball is dead.
Player* TrDeadBall::SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                          float directionZ) {
    (void)controller, (void)preference, (void)directionX, (void)directionZ;
    return nullptr;
}

// ---- PrDeadBall ------------------------------------------------------------------

PrDeadBall::PrDeadBall(Player* player) : SettleWalkRole(player, kDeadBallTuning) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PRDEADBALL)) SetClassRecord(*record);
    SetStyle(0);
}

// On the first restart the player is placed at the centre and the normal entry is skipped; Update
// then leaves him alone as well. Otherwise defaults are set first and ChooseTarget overrides them
// for the restart at hand.
void PrDeadBall::Enter() {
    Player* player = GetPlayer();
    GsDeadBall* deadBall = CurrentDeadBall();
    if (deadBall && deadBall->IsFirstRestart()) {
        player->PlaceWithMotion(Vector3(0.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f), kStandMotion);
        SetFocusPoint(Vector3(10.0f, 0.0f, 0.0f, 1.0f));
        SetUserControlEnabled(false);
        return;
    }
    GameState* restart = deadBall ? deadBall->GetNextState() : nullptr;
    if (restart && restart->IsA(CLASS_GSSETPIECE)) {
        GsSetPiece* setPiece = static_cast<GsSetPiece*>(restart);
        // The ball goes to its spot before targets are chosen, because the throw-in and penalty
        // cases measure from the ball's position.
        setPiece->PlaceBallAtSpot();
        SetFocusPoint(setPiece->GetRestartPoint());
    }
    PlayerRole::Enter();
    SetUserControlEnabled(false);
    SetPace(player->IsKeeper() ? kSlowPace : DrawPace(player, kDeadBallBrisk));
    // Players already moving go on without a pause. Those slower than 0.65 get a random delay of
    // up to 0.25, so that they don't all set off in the same instant.
    SetStartDelay(player->GetSpeed() < kSlowPlayerSpeed ? Draw(kStartDelayRange) : 0.0f);
    // Standing still is the default target, which holds if no dead-ball state or set piece
    // supplies a better one.
    SetWalkTarget(player->GetPosition());
    if (deadBall) ChooseTarget(*deadBall, restart);
}

// A change of taker is dealt with on its own and returns. For set pieces the formation target is
// laid down first and the cases replace it for selected players, so a player no branch picks
// simply walks to his formation place.
void PrDeadBall::ChooseTarget(GsDeadBall& deadBall, GameState* restart) {
    Player* player = GetPlayer();
    Team* team = player->GetTeam();
    Game* game = deadBall.GetOwner();
    const Vector3 position = player->GetPosition();
    if (deadBall.IsTakerChange()) {
        SetStartDelay(0.0f);
        Player* newTaker = deadBall.GetNewTaker();
        Player* oldTaker = deadBall.GetOldTaker();
        if (player == oldTaker && newTaker) {
            const Vector3 d = newTaker->GetPosition() - position;
            const float c = std::cos(kTakerChangeTurn), s = std::sin(kTakerChangeTurn);
            // Turns the line to the new taker by 10 degrees, so the old one walks past him and not
            // into him. If the new taker is 10 away along x, the target is about 9.85 along x and
            // 1.74 to the side.
            SetWalkTarget(Vector3(position.x + d.x * c + d.z * s, 0.0f, position.z - d.x * s + d.z * c, 1.0f));
        } else if (player == newTaker && oldTaker) {
            SetWalkTarget(oldTaker->GetPosition());
        } else {
            SetWalkTarget(position);
            return;
        }
        SetPace(kTakerChangePace);
        ArmNow();
        return;
    }
    if (!restart || !restart->IsA(CLASS_GSSETPIECE) || !team) return;
    GsSetPiece& setPiece = *static_cast<GsSetPiece*>(restart);
    Team* awarded = setPiece.GetIncident();
    const bool inAwarded = team == awarded;
    const Vector3 spot = setPiece.GetRestartPoint();
    const int32_t third = ThirdOf(player);
    const int32_t awardedSide = awarded ? awarded->GetIndex() : -1;
    const int32_t awardedEnd = awarded ? awarded->GetPitchEnd() : 0;
    ManagementServices& management = GameServices::Management();
    const Pitch* pitch = Pitch::m_pInstance;
    // Each case below may rely on this target already being set.
    SetWalkTarget(FormationTarget(player));
    switch (restart->GetClassRecord().GetId()) {
        case CLASS_GSCORNER: {
            // Seen from the attacking team, the same z is the other side once the ends are
            // swapped, so both signs are tested. At end 0 a corner at z = -34 uses taker role 2
            // and one at z = 34 role 3; at end 1 it is the reverse.
            const bool oneSide = (spot.z < 0.0f && awardedEnd == 0) || (spot.z > 0.0f && awardedEnd == 1);
            const int16_t takerId =
                awarded ? management.GetSetPieceTaker(awardedSide, oneSide ? kCornerTakerOneSide : kCornerTakerOtherSide)
                        : -1;
            // Testing for an id of at least 0 first keeps an unset taker from matching a player.
            if (inAwarded && takerId >= 0 && player->GetPlayerId() == takerId) {
                SetWalkTarget(spot);
            } else if (player->IsKeeper()) {
                SetLookAt(spot);
                SetStartDelay(0.0f);
            } else if ((inAwarded && third != 0) || (!inAwarded && third != 2)) {
                const Team* defending = awarded ? awarded->GetOpponent() : nullptr;
                const PitchPenaltyArea* area = defending ? defending->GetOwnPenaltyArea() : nullptr;
                if (area) {
                    const float depth = area->GetDepth(), width = area->GetWidth();
                    // Spreads players round the penalty spot by a quarter of the area's depth
                    // either way, and across its full width. For a depth of 16 and a width of 40
                    // that is 4 in x and 20 in z to each side.
                    const float x = area->GetPenaltySpotX() + Draw(depth * 0.5f) - depth * 0.25f;
                    const float z = Draw(width) - width * 0.5f;
                    SetWalkTarget(Vector3(x, 0.0f, z, 1.0f));
                }
            }
            break;
        }
        case CLASS_GSFREEKICK: {
            // In the attacking half the awarded team gathers at the ball (its
            // named taker heads for the box); the free kick lays everybody
            // out again when it begins.
            const bool attackingHalf = (spot.x > 0.0f && awardedEnd == 0) || (spot.x < 0.0f && awardedEnd == 1);
            const int16_t takerId = awarded ? management.GetSetPieceTaker(awardedSide, kFreeKickTaker) : -1;
            const PitchPenaltyArea* own = team->GetOwnPenaltyArea();
            if (attackingHalf && inAwarded && !(takerId >= 0 && player->GetPlayerId() == takerId)) {
                SetWalkTarget(spot);
            } else if (player->IsKeeper()) {
            } else if (own && inAwarded) {
                // Negating the x of the team's own penalty spot gives the matching point at the
                // far end, so the awarded team heads for the opponents' area and the opponents,
                // below, for their own.
                SetWalkTarget(Vector3(-own->GetPenaltySpotX(), 0.0f, 0.0f, 1.0f));
            } else if (own) {
                SetWalkTarget(Vector3(own->GetPenaltySpotX(), 0.0f, 0.0f, 1.0f));
            }
            break;
        }
        case CLASS_GSPENALTY: {
            // The offset runs from -1.5 to 1.5 on each axis. It keeps players who share a
            // gathering point from getting the same target.
            const float dx = Draw(kPenaltyScatter) - 0.5f * kPenaltyScatter;
            const float dz = Draw(kPenaltyScatter) - 0.5f * kPenaltyScatter;
            if (player->IsKeeper()) break;
            if (inAwarded && third == 2) {
                // The ball is the gathering point unless record 0 is a dive or a tackle with a
                // known victim, who then takes its place. The kind is tested before the cast
                // because only an incident decision has a victim.
                Vector3 near = BallPosition(game);
                if (DecisionList::m_pInstance)
                    if (const DecisionList::JudgedRecord* record = DecisionList::m_pInstance->Find(0))
                        if (record->decision && (record->decision->GetKind() == RefereeDecision::kDive ||
                                                 record->decision->GetKind() == RefereeDecision::kTackle))
                            if (const Player* victim =
                                    static_cast<const IncidentDecision*>(record->decision)->GetVictim())
                                near = victim->GetPosition();
                SetWalkTarget(Vector3(near.x + dx, 0.0f, near.z + dz, 1.0f));
            }
            // The other team's defenders gather round the referee once his
            // body comes.
            break;
        }
        case CLASS_GSGOALKICK:
            if (inAwarded && player == team->GetKeeper() && pitch) {
                // End 0 defends negative x. On a pitch 105 long its keeper walks to x = -0.95 *
                // 52.5, about -49.9, and to the side of the goal the ball's spot is on; a spot at
                // z = 0 counts as the positive side.
                const float ownSide = team->GetPitchEnd() == 0 ? -1.0f : 1.0f;
                const float z = spot.z < 0.0f ? -kGoalKickSide : kGoalKickSide;
                SetWalkTarget(Vector3(ownSide * kGoalKickDepth * 0.5f * pitch->GetLength(), 0.0f, z, 1.0f));
                SetStartDelay(0.0f);
            }
            break;
        case CLASS_GSTHROWIN: {
            const Vector3 ball = BallPosition(game);
            const float d = GroundDistance(position, ball);
            // Comes before the distance tests, so a player off the pitch is first brought back,
            // however near the ball he is. Only the coordinate that lies outside is reset: with a
            // width of 68, a player at (20, 36) heads for (20, 0).
            if (pitch && !pitch->Contains(position, 0.0f, true)) {
                Vector3 target = position;
                if (std::fabs(target.x) > 0.5f * pitch->GetLength()) target.x = 0.0f;
                if (std::fabs(target.z) > 0.5f * pitch->GetWidth()) target.z = 0.0f;
                SetWalkTarget(Vector3(target.x, 0.0f, target.z, 1.0f));
                SetLookAt(ball);
            } else if (!player->IsKeeper() && d < kThrowInClose) {
                // Sends him directly away from the spot, by ten times his distance from it. A
                // player 2 away gets a target 22 from the spot.
                const Vector3 away = position + (position - spot) * 10.0f;
                SetWalkTarget(Vector3(away.x, 0.0f, away.z, 1.0f));
                SetLookAt(ball);
            } else if (!player->IsKeeper() && d < kThrowInNear) {
                Vector3 focus = spot;
                // Shifts the focus by up to 5 either way along the touch line, so that players
                // near the throw don't gather round one point.
                focus.x += Draw(kThrowInSpread) - 0.5f * kThrowInSpread;
                SetFocusPoint(focus);
                Vector3 back = position - focus;
                back.y = 0.0f;
                const Vector3 unit = back.Normalised();
                // Keeps the player's direction from the focus but sets the distance to 8. Someone
                // 20 away comes closer, and someone 4 away backs off.
                SetWalkTarget(Vector3(focus.x + unit.x * kThrowInShort, 0.0f, focus.z + unit.z * kThrowInShort, 1.0f));
                SetLookAt(ball);
            } else {
                const Vector3 target = FormationTarget(player);
                if (GroundDistance(target, Vector3(0.0f, 0.0f, 0.0f, 1.0f)) > kThrowInFar) SetPace(kBriskPace);
            }
            break;
        }
        case CLASS_GSPENALTYSHOOTOUT:
            // Between the kicks of a shootout players stay where they are; the delay of kNever
            // keeps them from setting off. Before the first kick they are scattered up to 10 from
            // the centre on each axis.
            if (game && game->GetPreviousStateId() == CLASS_GSPENALTYSHOOTOUT) {
                SetWalkTarget(position);
                SetStartDelay(kNever);
            } else {
                const float x = Draw(kShootoutSpread) - 0.5f * kShootoutSpread;
                const float z = Draw(kShootoutSpread) - 0.5f * kShootoutSpread;
                SetWalkTarget(Vector3(x, 0.0f, z, 1.0f));
            }
            break;
        default: break;
    }
}

// The first restart is left out because Enter returned early there, without choosing a pace or a
// walk target.
void PrDeadBall::Update() {
    if (GsDeadBall* deadBall = CurrentDeadBall(); deadBall && deadBall->IsFirstRestart()) return;
    RunEngine();
}

int32_t PrDeadBall::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(CLASS_TRDEADBALL) ? 1 : 0;
}

// Once a motion ends the player turns towards the focus point, normally the restart spot that
// Enter or ChooseTarget stored.
int32_t PrDeadBall::OnMotionEnded() {
    TurnTo(GetFocusPoint() - GetPlayer()->GetPosition(), 2);
    return 1;
}

// The first step aims 10 ahead in the direction he faces and ignores the walk target, so he gets
// moving before he turns towards it. Later steps use the target as chosen.
void PrDeadBall::WalkFallback(bool firstStep) {
    Player* player = GetPlayer();
    Vector3 target = GetWalkTarget();
    if (firstStep) {
        const Vector3 ahead = player->GetPosition() + player->GetOrientation() * 10.0f;
        target = Vector3(ahead.x, 0.0f, ahead.z, 1.0f);
    }
    player->SetTargetPosition(target, kTargetThreshold);
    MoveAtPace();
}

// Does nothing when called. A reference to it is enough for a linker to take this code out of a
// static library, and with it the class records above, whose construction at start-up depends on
// that.
void LinkDeadBallState() {}

}  // namespace Ai
