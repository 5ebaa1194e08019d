/*
 * Gives the officials their behaviour: where they stand or run, and how they signal. An Extra
 * holds one role, which lasts, and at most one action, which comes and goes; GetActivity picks the
 * action first, so updates and motion notices reach the role only while no action runs. Roles read
 * the situation code in UpdatePosition and either follow open play or place their official once
 * for a set piece. Signal actions build a motion plan on Enter, keep a reference to it while it
 * plays, and end when that motion does. Follow-up actions and pending roles wait on the Extra
 * until the running action finishes.
 */
#include "ai/framework/Officials.h"

#include "ai/ballplay/PaBallCollision.h"

#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/CutsceneStates.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MotionLink.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerBehaviour.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamTactics.h"
#include "anim/motion/MotionTrack.h"
#include "camera/CutsceneManager.h"
#include "scene/OfficialEntity.h"

namespace Ai {

namespace {
constexpr float kHalfTurn = 3.14159265358979f;
constexpr float kFullTurn = 2.0f * kHalfTurn;
constexpr int32_t kRefereeMotion = 14;
constexpr int32_t kFirstLinesmanMotion = 15;
constexpr int32_t kSecondLinesmanMotion = 16;
constexpr float kTargetThreshold = 0.5f;
constexpr float kExitThreshold = 0.66f;
constexpr float kWalk = 0.65f;
constexpr float kStroll = 0.15f;
constexpr float kWatchChance = 0.002f;
constexpr float kWatchMargin = 4.0f;
constexpr int32_t kWatchSignal = 16;
// The referee keeps this far from the play and circles it in steps of this
// angle.
constexpr float kRefereeReach = 15.0f;
constexpr float kRefereeTurn = 2.3f;
constexpr float kCircleStep = 0.4f;

Vector3 BallPosition() {
    const Game* game = Game::m_pInstance;
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec b = game->GetBall().GetPhysics().GetPosition();
    return Vector3(b.x, b.y, b.z, 1.0f);
}

Vector3 BallVelocity() {
    const Game* game = Game::m_pInstance;
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    const BallVec v = game->GetBall().GetPhysics().GetVelocity();
    return Vector3(v.x, v.y, v.z, 0.0f);
}

float MatchClock() { return Clock::m_pInstance ? Clock::m_pInstance->GetMatchClock() : 0.0f; }

// Brings an angle into -pi to pi, so 5.0 becomes about -1.28. The callers pass the difference of
// two headings, which is never more than a full turn from zero, so one step is enough.
float WrapPi(float a) {
    while (a > kHalfTurn) a -= kFullTurn;
    while (a < -kHalfTurn) a += kFullTurn;
    return a;
}

// Brings an angle into the range from 0 up to but not including a full turn, so -1.6 becomes about
// 4.68.
float WrapTwoPi(float a) {
    while (a >= kFullTurn) a -= kFullTurn;
    while (a < 0.0f) a += kFullTurn;
    return a;
}

float GroundDistanceSquared(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The constants stand in for half the pitch length and width while there is no Pitch.
float HalfLength() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() * 0.5f : 51.90185f; }
float HalfWidth() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetWidth() * 0.5f : 36.1356f; }

// The cast is unchecked: an official's entity must be an OfficialEntity. A null entity stays null,
// and the callers test for it.
OfficialEntity* EntityOf(const Extra* extra) { return static_cast<OfficialEntity*>(extra->GetEntity()); }

// The watch moment: the match clock within 4 s of the period's regular end,
// the end at which the clock raises its time-up flag.
bool IsWatchMoment() {
    const Clock* clock = Clock::m_pInstance;
    return clock && std::fabs(clock->GetMatchClock() - clock->GetPeriodEnd()) <= kWatchMargin;
}

}  // namespace

// The angle on the ground plane: 0 along positive x, a quarter turn along positive z.
float Heading(const Vector3& w) { return std::atan2(w.z, w.x); }

Vector3 TurnAboutVertical(const Vector3& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Vector3(v.x * c - v.z * s, v.y, v.x * s + v.z * c, v.w);
}

// ---- Extra roles ----

int32_t ExtraRole::OnMotionEnded() {
    if (Extra* extra = GetExtra()) extra->RequestMotion(Extra::kStandMotion, 0);
    return 1;
}

// UpdatePosition comes here on every update of a set piece, and m_placed lets only the first one
// move the official. The height is taken out of the facing so that he looks level even when the
// point is above the ground.
void ExtraRole::PlaceOnce(const Vector3& position, const Vector3& facePoint) {
    if (m_placed) return;
    Extra* extra = GetExtra();
    Vector3 facing = facePoint - position;
    facing.y = 0.0f;
    extra->PlaceWithMotion(position, facing, m_motionId);
    m_placed = 1;
}

void ExtraRole::UpdateEndOfPeriod() {
    Extra* extra = GetExtra();
    // An official this far out has already left; this also stops the placement at x = 150 and
    // beyond from being repeated.
    if (extra->GetPosition().x >= 80.0f) return;
    const Game* game = Game::m_pInstance;
    const int32_t cutscene = CutsceneManager::Instance().GetState();
    if (game && game->GetStateId() == CLASS_GSENDOFMATCH &&
        (cutscene == CutsceneManager::kIdle || cutscene == CutsceneManager::kPlaying)) {
        // The id spreads the officials out, at x = 150, 151 and 152, so that they do not share one
        // spot.
        const float x = 150.0f + float(extra->GetId());
        extra->PlaceWithMotion(Vector3(x, 0.0f, 150.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f, 0.0f), m_motionId);
        return;
    }
    if (extra->SetTargetPosition(GsCutscene::GetExitPoint(), kExitThreshold)) {
        extra->RequestMovement(kStroll, m_motionId, 0, 0);
        m_placed = 1;
    }
}

// Carries out the situation codes that OfficialGroup::SituationFor assigns. Code 0 is followed
// continuously, 1 leads off the pitch, 2 requests the role's motion once, and 3 to 9 ask the role
// for a position and place the official there once. Any other code does nothing.
void ExtraRole::UpdatePosition() {
    switch (m_situation) {
        case 0: UpdateOpenPlay(); break;
        case 1: UpdateEndOfPeriod(); break;
        case 2:
            if (!m_placed) {
                GetExtra()->RequestMotion(m_motionId, 0);
                m_placed = 1;
            }
            break;
        case 3: {
            const Vector3 p = GetKickOffPosition();
            PlaceOnce(p, GetFacingPoint(p));
            break;
        }
        case 4: {
            const Vector3 p = GetGoalKickPosition();
            PlaceOnce(p, GetFacingPoint(p));
            break;
        }
        case 5: {
            const Vector3 p = GetCornerPosition();
            PlaceOnce(p, GetFacingPoint(p));
            break;
        }
        case 6: {
            const Vector3 p = GetPenaltyPosition();
            // The end is taken from the official's own spot, which lies in the half where the
            // penalty is, so he faces that half's penalty spot.
            const int32_t end = p.x > 0.0f ? 1 : 0;
            const float spot = Pitch::m_pInstance ? Pitch::m_pInstance->GetPenaltyArea(end).GetPenaltySpotX() : 0.0f;
            PlaceOnce(p, Vector3(spot, 0.0f, 0.0f, 1.0f));
            break;
        }
        case 7: {
            const Vector3 p = GetShootoutPosition();
            const float spot = Pitch::m_pInstance ? Pitch::m_pInstance->GetPenaltyArea(0).GetPenaltySpotX() : 0.0f;
            PlaceOnce(p, Vector3(spot, 0.0f, 0.0f, 1.0f));
            break;
        }
        case 8: {
            const Vector3 p = GetThrowInPosition();
            PlaceOnce(p, GetFacingPoint(p));
            break;
        }
        case 9: {
            const Vector3 p = GetFreeKickPosition();
            PlaceOnce(p, GetFacingPoint(p));
            break;
        }
        default: break;
    }
}

// ---- Extra actions ----

int32_t ExtraAction::OnMotionEnded() {
    if (Extra* extra = GetExtra()) extra->RequestMotion(Extra::kStandMotion, 0);
    return 1;
}

void ExtraAction::Start() {
    if (Extra* extra = GetExtra()) extra->StartAction(this);
}

// Ends the action only while it is still the one its official is running; for an action already
// replaced or still waiting as a follow-up this does nothing.
void ExtraAction::Finish() {
    Extra* extra = GetExtra();
    if (extra && extra->GetAction() == this) extra->FinishAction();
}

// ---- Extra ----

Extra::Extra(Group* group) : m_pGroup(group) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_EXTRA)) SetClassRecord(*record);
}

// Done here because Exit of a role or action still uses the Extra and its Character part, which
// must be intact.
Extra::~Extra() { DropEverything(); }

void Extra::SetUp(int32_t index, int32_t roleClassId) {
    SetId(index);
    m_roleClassId = roleClassId;
}

// An action hides the role: while one runs, the role gets neither updates nor motion notices.
ExtraBehaviour* Extra::GetActivity() const {
    if (m_pAction) return m_pAction;
    return m_pRole;
}

void Extra::PreUpdate() { Character::PreUpdate(); }

void Extra::Update(int32_t skip) {
    Character::Update(skip);
    // With skip set only the Character part is updated; the role or action stands still.
    if (skip) return;
    if (ExtraBehaviour* activity = GetActivity()) activity->Update();
}

void Extra::PostUpdate() { Character::PostUpdate(); }

void Extra::OnMotionEnded(int32_t flag) {
    (void)flag;
    if (ExtraBehaviour* activity = GetActivity()) activity->OnMotionEnded();
}

void Extra::TakeBallContact(int32_t kind) {
    Game* game = Game::m_pInstance;
    if (!game) return;
    const GameState* state = game->GetCurrentState();
    // The ball-collision action of an extra is ball play's; it starts when
    // its class is there.
    ExtraAction* collision = nullptr;
    // A reaction is made only while the ball is live and this character has not touched it yet.
    // Otherwise the ball is still told of the deflection, with a null action.
    if (state && state->IsBallLive() && !HasTouchedBall()) {
        Object* made = CreateById(CLASS_EABALLCOLLISION, this);
        if (made && made->IsA(CLASS_EABALLCOLLISION)) {
            EaBallCollision* reaction = static_cast<EaBallCollision*>(made);
            // Held for the call; the ball keeps its own reference.
            reaction->AddReference();
            reaction->Start(kind);
            collision = reaction;
        } else {
            delete made;
        }
    }
    game->GetBall().OnDeflection(collision, true);
    if (collision) collision->ReleaseReference();
}

// Takes ownership of the role. While an action runs the role is only parked, replacing and
// deleting an earlier parked one, and FinishAction installs it later. Otherwise the old role gets
// its end time and Exit before it is deleted, and the new one gets its start time before Enter.
void Extra::SetRole(ExtraRole* role) {
    if (!role) return;
    if (m_pAction) {
        if (m_pPendingRole && m_pPendingRole != role) delete m_pPendingRole;
        m_pPendingRole = role;
        return;
    }
    const float now = GetAiTime();
    if (ExtraRole* old = m_pRole) {
        m_lastRoleId = old->GetClassRecord().GetId();
        m_lastActivityId = m_lastRoleId;
        old->SetEndTime(now);
        old->Exit();
        m_pRole = nullptr;
        delete old;
    }
    m_pRole = role;
    role->SetStartTime(now);
    role->Enter();
    // FinishAction passes the parked role itself, so the pointer must be cleared without a delete.
    // A different parked role has been overtaken by this one and is deleted.
    if (m_pPendingRole == role) m_pPendingRole = nullptr;
    if (m_pPendingRole) {
        delete m_pPendingRole;
        m_pPendingRole = nullptr;
    }
}

// Takes ownership of the role and deletes the one parked before; null just clears the slot.
void Extra::SetPendingRole(ExtraRole* role) {
    if (m_pPendingRole == role) return;
    delete m_pPendingRole;
    m_pPendingRole = role;
}

void Extra::StartAction(ExtraAction* action) {
    if (!action) return;
    const float now = GetAiTime();
    // Taken before the old action is released, so the object survives even if it is the same one
    // being started again.
    action->AddReference();
    if (ExtraAction* old = m_pAction) {
        m_lastActivityId = old->GetClassRecord().GetId();
        m_lastActionId = m_lastActivityId;
        old->SetEndTime(now);
        old->Exit();
        m_pAction = nullptr;
        old->ReleaseReference();
    }
    // The role is told once when it loses control; an action that replaces another does not tell
    // it again.
    if (m_pRole && !m_pRole->IsActionRunning()) m_pRole->OnActionStarted();
    m_pAction = action;
    action->SetStartTime(now);
    action->Enter();
}

// Ends the running action and decides who is next: a follow-up comes first, then a parked role,
// and only with neither does the present role resume. A parked role goes on waiting while the
// follow-up runs.
void Extra::FinishAction() {
    ExtraAction* action = m_pAction;
    if (!action) return;
    // The follow-up is detached before Exit and the release, so it outlives the action that
    // carried it.
    ExtraAction* followUp = action->GetFollowUp();
    action->SetFollowUp(nullptr);
    m_lastActionId = action->GetClassRecord().GetId();
    action->SetEndTime(GetAiTime());
    action->Exit();
    // Must be null before the next step: SetRole would park the role again, and StartAction would
    // try to end the finished action a second time.
    m_pAction = nullptr;
    action->ReleaseReference();
    if (followUp) {
        StartAction(followUp);
        // The follow-up was handed over with no reference of its own.
        followUp->ReleaseReference();
    } else if (m_pPendingRole) {
        SetRole(m_pPendingRole);
    } else if (m_pRole) {
        m_pRole->OnActionFinished();
    }
}

// Tears everything down with no successor: the follow-up is released unplayed, the parked role is
// deleted without ever being entered, and the role is not told that its action ended. The pointers
// are cleared as it goes, so a second call, such as the destructor's after EndOfMatch, finds
// nothing to do.
void Extra::DropEverything() {
    if (ExtraAction* action = m_pAction) {
        if (ExtraAction* followUp = action->GetFollowUp()) {
            action->SetFollowUp(nullptr);
            followUp->ReleaseReference();
        }
        m_pAction = nullptr;
        action->Exit();
        action->ReleaseReference();
    }
    delete m_pPendingRole;
    m_pPendingRole = nullptr;
    if (ExtraRole* role = m_pRole) {
        m_pRole = nullptr;
        role->Exit();
        delete role;
    }
}

void Extra::MoveTo(const Vector3& target, float threshold, float speed, int32_t motionId, int32_t option) {
    // Movement is requested only when SetTargetPosition returns true.
    if (SetTargetPosition(target, threshold)) RequestMovement(speed, motionId, option, 0);
}

Official::Official(Group* group) : Extra(group) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_OFFICIAL)) SetClassRecord(*record);
}

Referee::Referee(Group* group) : Official(group) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_REFEREEE)) SetClassRecord(*record);
}

Linesman::Linesman(Group* group) : Official(group) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_LINESMAN)) SetClassRecord(*record);
}

void Linesman::SetUp(int32_t index, int32_t roleClassId) {
    Extra::SetUp(index, roleClassId);
    m_sideFlag = index == 2 ? 1 : 0;
}

// ---- The referee's role ----

ErReferee::ErReferee(Extra* extra) : ExtraRole(extra, kRefereeMotion) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_ERREFEREE)) SetClassRecord(*record);
}

void ErReferee::Enter() {
    Extra* extra = GetExtra();
    // He is put at the kick-off spot only when he has no motion yet; an official already moving
    // keeps his place when he gets a new role.
    if (!extra->GetMotionHandle()) {
        const Vector3 p = GetKickOffPosition();
        Vector3 facing = GetFacingPoint(p) - p;
        facing.y = 0.0f;
        extra->PlaceWithMotion(p, facing, GetMotionId());
    }
    SetSituation(0);
    SetTime(MatchClock());
}

void ErReferee::Update() {
    // The draw is made on each role update within the watch moment, with a chance of 1 in 500. No
    // draw is made during a signal, since the role is not updated then.
    if (IsWatchMoment() && Random::FloatGenerator().GetFloat01() < kWatchChance) {
        if (Group* group = GetExtra()->GetGroup())
            if (Game* game = group->GetGame())
                if (OfficialGroup* officials = game->GetOfficials())
                    officials->RefereeSignal(kWatchSignal, -1, GetExtra()->GetPosition(), -1);
        return;
    }
    UpdatePosition();
}

// When the motion of situation 1 ends he moves on to situation 2. Unlike the base role, this one
// requests no standing motion.
int32_t ErReferee::OnMotionEnded() {
    if (GetSituation() == 1) SetSituation(2);
    return 1;
}

// Picks a running target in open play: behind the ball's line of travel, on the side where he
// already is, pulled in from the edges of the pitch, and approached round the ball rather than
// across it.
void ErReferee::UpdateOpenPlay() {
    Extra* referee = GetExtra();
    const Game* game = Game::m_pInstance;
    if (!game) return;
    const Vector3 b = BallPosition();
    const Vector3 me = referee->GetPosition();
    const Character* h = game->GetBall().GetSecondHolder() ? game->GetBall().GetSecondHolder() : game->GetBall().GetHolder();
    // 1. A keeper with the ball: step back towards halfway.
    if (h && h->IsA(CLASS_PLAYER)) {
        const Player* holder = static_cast<const Player*>(h);
        const PlayerBehaviour* activity = holder->GetActivity();
        if (activity && activity->IsA(CLASS_PRKEEPERPOSSESSOR)) {
            const float d = std::sqrt(GroundDistanceSquared(me, b) + (me.y - b.y) * (me.y - b.y));
            const Team* team = holder->GetTeam();
            const float k = team && team->GetPitchEnd() == 1 ? 1.0f : -1.0f;
            // The step shrinks with his distance d from the ball: 21 for d = 10, none at about 33,
            // and beyond that he moves the other way. The sign k points it away from the end the
            // keeper's team defends.
            const Vector3 target(me.x - 30.0f * (1.0f - 0.03f * d) * k, 0.0f, me.z, 1.0f);
            referee->MoveTo(target, kTargetThreshold, kWalk, kRefereeMotion, 0);
            return;
        }
    }
    // 2.
    Vector3 u = BallVelocity();
    u.w = 0.0f;
    // A ball slower than about 0.7 gives no usable direction, so the holder's facing is used, or
    // positive x with no holder.
    if (u.LengthSquared() < 0.5f) u = h ? h->GetOrientation() : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    u.w = 0.0f;
    u = u.LengthSquared() > 0.0f ? u.Normalised() : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    Vector3 r = me - b;
    r.w = 0.0f;
    // 3.
    const float a = WrapPi(Heading(u) - Heading(r));
    // Turning by 2.3 radians, about 132 degrees, puts the target behind the play. The sign chooses
    // his side: with the ball heading 0 and the referee at -2 from it, a is 2 and the target goes
    // to -2.3 instead of across to 2.3.
    u = TurnAboutVertical(u, a > 0.0f ? -kRefereeTurn : kRefereeTurn);
    Vector3 t = b + u * kRefereeReach;
    // 4.
    if (t.z > 18.0f) t.z -= 20.0f;
    if (t.z < -18.0f) t.z += 20.0f;
    if (t.x > 25.0f) t.x -= 20.0f;
    if (t.x < -25.0f) t.x += 20.0f;
    // 5.
    const Vector3 rn = r.LengthSquared() > 0.0f ? r.Normalised() : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    const Vector3 plus = TurnAboutVertical(rn, kCircleStep);
    const Vector3 minus = TurnAboutVertical(rn, -kCircleStep);
    // Of the two points 0.4 radians to either side of his present bearing from the ball, the one
    // nearer the target is the way round.
    const Vector3 c = GroundDistanceSquared(b + plus, t) < GroundDistanceSquared(b + minus, t) ? plus : minus;
    const float turn = WrapTwoPi(Heading(c * kRefereeReach) - Heading(t - b));
    // If that point is still more than 0.5 radians from the target's bearing, in either direction,
    // he goes there first, 15 from the ball. Standing at bearing 0 with the target at 2, he heads
    // for 0.4; with the target at 0.8 the rest is only 0.4 and he goes straight to it.
    if (turn > 0.5f && turn <= kFullTurn - 0.5f) t = b + c * kRefereeReach;
    // 6.
    t.y = 0.0f;
    t.w = 1.0f;
    referee->MoveTo(t, kTargetThreshold, kWalk, kRefereeMotion, 0);
    // 7.
    SetTime(MatchClock());
}

Vector3 ErReferee::GetGoalKickPosition() {
    const Vector3 b = BallPosition();
    const float l = 2.0f * HalfLength();
    // Stands 0.4 of the pitch length from the ball towards the other end: on a length of 103.8, a
    // ball at x = 46.4 puts him at about 4.9.
    return Vector3(b.x > 0.0f ? b.x - 0.4f * l : b.x + 0.4f * l, b.y, b.z, 1.0f);
}

Vector3 ErReferee::GetFreeKickPosition() {
    const Vector3 b = BallPosition();
    const int32_t side = Interface::m_pInstance ? Interface::m_pInstance->GetSetPieceTeamSide() : 0;
    const float step = side == 0 ? 20.0f : -20.0f;
    float x = b.x + step;
    // Keeps him out of the ends of the pitch: a ball at x = 15 with a step of 20 gives 35, which
    // becomes 25. His z below is on the other side of the middle from the ball.
    if (std::fabs(x) > 30.0f) x = step > 0.0f ? 25.0f : -25.0f;
    return Vector3(x, 0.0f, b.z > 0.0f ? -15.0f : 15.0f, 1.0f);
}

Vector3 ErReferee::GetThrowInPosition() {
    const Vector3 b = BallPosition();
    // Level with the ball and halfway between it and the middle of the pitch.
    return Vector3(b.x, b.y, b.z * 0.5f, 1.0f);
}

Vector3 ErReferee::GetCornerPosition() {
    const float s = BallPosition().x > 0.0f ? 1.0f : -1.0f;
    return Vector3(25.0f * s, 0.0f, 15.0f, 1.0f);
}

Vector3 ErReferee::GetPenaltyPosition() {
    const float s = BallPosition().x > 0.0f ? 1.0f : -1.0f;
    return Vector3(s * (HalfLength() - 15.0f), 0.0f, -9.3f, 1.0f);
}

Vector3 ErReferee::GetShootoutPosition() {
    const float s = BallPosition().x > 0.0f ? 1.0f : -1.0f;
    // Just inside the goal line, on the negative z side; the second linesman takes the positive z
    // side of the same line.
    return Vector3(s * (HalfLength() - 5.4864f), 0.0f, -9.3f, 1.0f);
}

Vector3 ErReferee::GetFacingPoint(const Vector3& from) {
    (void)from;
    return BallPosition();
}

// ---- The linesmen's role ----

ErLinesman::ErLinesman(Extra* extra)
    : ExtraRole(extra, extra && extra->GetId() == 2 ? kSecondLinesmanMotion : kFirstLinesmanMotion),
      m_touchlineZ(HalfWidth() + 1.5f) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_ERLINESMAN)) SetClassRecord(*record);
}

int32_t ErLinesman::GetIndex() const { return GetExtra()->GetId() == 2 ? 2 : 1; }

void ErLinesman::Enter() {
    Extra* extra = GetExtra();
    const Game* game = Game::m_pInstance;
    const bool setPiece = game && game->GetStateInfo().IsA(CLASS_GSSETPIECE);
    // A linesman already in motion is moved only for a set piece; in open play he runs to his
    // place instead.
    if (setPiece || !extra->GetMotionHandle()) {
        const Vector3 p = GetTouchlinePosition();
        Vector3 facing = GetFacingPoint(p) - p;
        facing.y = 0.0f;
        extra->PlaceWithMotion(p, facing, GetMotionId());
    }
    SetSituation(0);
    SetTime(MatchClock());
}

void ErLinesman::Update() { UpdatePosition(); }

// Gives the linesman's spot level with a defender of the team he follows. Entry 1 of that team's
// ranking is used, entry 0 if there is no entry 1, and the start value if there is neither or no
// game.
Vector3 ErLinesman::GetTouchlinePosition() const {
    const bool first = GetIndex() == 1;
    // The first follows the team defending the positive-x end, the second
    // the team defending the negative-x end.
    float x = first ? 0.5f : -0.5f;
    if (const Game* game = Game::m_pInstance)
        for (int32_t side = 0; side < 2; ++side) {
            Team* team = game->GetTeam(side);
            if (!team || (team->GetPitchEnd() == 1) != first) continue;
            TeamAttackingness& ranking = team->GetAttackingness();
            if (Player* second = ranking.GetDeepest(1)) x = second->GetPosition().x;
            else if (Player* deepest = ranking.GetDeepest(0)) x = deepest->GetPosition().x;
        }
    // Keeps each linesman in his own half, just short of the halfway line: for the first, a
    // defender at x = 30 gives 30, but one at -5 gives 0.5.
    x = first ? std::fmax(x, 0.5f) : std::fmin(x, -0.5f);
    return Vector3(x, 0.0f, first ? m_touchlineZ : -m_touchlineZ, 1.0f);
}

void ErLinesman::UpdateOpenPlay() {
    const float now = MatchClock();
    // A new target is taken only after the interval has passed on the match clock; until then he
    // keeps running to the last one.
    if (now - GetTime() <= kRetargetInterval) return;
    Extra* linesman = GetExtra();
    const Vector3 p = GetTouchlinePosition();
    const float d = GroundDistanceSquared(linesman->GetPosition(), p);
    float speed = kWalk;
    int32_t option = 0;
    // The distances are squared: more than 10 away he goes at full speed with option 1, within 2
    // he strolls, and between the two he uses the middle speed.
    if (d > 100.0f) {
        speed = 1.0f;
        option = 1;
    } else if (d <= 4.0f) {
        speed = kStroll;
    }
    linesman->MoveTo(p, kTargetThreshold, speed, GetMotionId(), option);
    SetTime(now);
}

Vector3 ErLinesman::GetThrowInPosition() {
    Vector3 p = GetTouchlinePosition();
    const Vector3 b = BallPosition();
    // Closer than 2 to the ball he would be in the thrower's way, so he moves 3.5 past it, away
    // from halfway: a ball at x = 10 puts him at 13.5.
    if (GroundDistanceSquared(p, b) < 4.0f) p.x = b.x > 0.0f ? b.x + 3.5f : b.x - 3.5f;
    return p;
}

Vector3 ErLinesman::GetCornerPosition() {
    Vector3 p = GetTouchlinePosition();
    // Within about 4.5 of the ball he steps 3 back towards halfway, from x = 50 to 47.
    if (GroundDistanceSquared(p, BallPosition()) < 20.0f) p.x += p.x > 0.0f ? -3.0f : 3.0f;
    return p;
}

Vector3 ErLinesman::GetShootoutPosition() {
    const float s = BallPosition().x > 0.0f ? 1.0f : -1.0f;
    if (GetIndex() == 1) return Vector3(15.0f * s, 0.0f, 0.0f, 1.0f);
    return Vector3(s * HalfLength(), 0.0f, 9.3f, 1.0f);
}

Vector3 ErLinesman::GetFacingPoint(const Vector3& from) {
    // A point 10 straight in from his touchline, so he faces across the pitch wherever he stands
    // along it.
    return from + Vector3(0.0f, 0.0f, GetIndex() == 1 ? -10.0f : 10.0f, 0.0f);
}

// ---- Signals ----

EaOfficialAction::EaOfficialAction(Extra* extra, int32_t kind, int32_t towardsPositiveX, const Vector3& position)
    : ExtraAction(extra), m_kind(kind), m_direction(towardsPositiveX), m_position(position) {}

// Covers an action that is destroyed without an Exit; after an Exit the pointer is already null
// and nothing is released twice.
EaOfficialAction::~EaOfficialAction() { ReleasePlan(); }

// Plans and submits the motion, holding a reference throughout. On success that reference becomes
// m_pPlan and lasts until ReleasePlan; on failure it is given back and m_pPlan stays null, which
// Update takes as the sign to finish.
void EaOfficialAction::SubmitPlan(MotionUnit::CServerSidePlan* plan) {
    ReleasePlan();
    plan->AddReference();
    if (PlanMotion(*GetExtra(), *plan) && plan->Submit()) {
        m_pPlan = plan;
        return;
    }
    plan->Release();
}

void EaOfficialAction::ReleasePlan() {
    if (MotionUnit::CServerSidePlan* plan = m_pPlan) {
        // Cleared before the release, so the action never holds a pointer to a plan it has given
        // up.
        m_pPlan = nullptr;
        plan->Release();
    }
}

void EaOfficialAction::Exit() { ReleasePlan(); }

// A signal the motion unit refused would never hear its motion end: it ends
// at its first update instead.
void EaOfficialAction::Update() {
    if (!m_pPlan) Finish();
}

// Only the end of the signal's own motion ends it: the notice of a motion
// it replaced may come while it plays. A started plan whose track plays
// nothing (the disc had no animation for it) has ended too, though it never
// hears a finished motion.
int32_t EaOfficialAction::OnMotionEnded() {
    if (m_pPlan && !m_pPlan->IsFinished()) {
        // Started means that nothing is pending and a track is assigned. Before that, a notice
        // must belong to an earlier motion and is ignored.
        const bool started = m_pPlan->pending == 0 && m_pPlan->track != nullptr;
        if (!started || m_pPlan->track->GetCurrent() != nullptr) return 1;
    }
    Finish();
    return 1;
}

EaRefereeSignal::EaRefereeSignal(Extra* extra, int32_t kind, int32_t towardsPositiveX, const Vector3& position)
    : EaOfficialAction(extra, kind, towardsPositiveX, position) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_EAREFEREESIGNAL)) SetClassRecord(*record);
}

// Gives a level unit direction for the arm. Kind 13 points to the pitch corner in the quadrant of
// the signal's position, kind 12 to the front corner of the goal area there, and other kinds
// straight along x by the direction flag. For kind 13 at x = 40, z = -20 the target is about
// (51.9, -36.1).
Vector3 EaRefereeSignal::GetPointing() const {
    const Vector3& p = GetPosition();
    const float sx = p.x > 0.0f ? 1.0f : -1.0f;
    const float sz = p.z > 0.0f ? 1.0f : -1.0f;
    const Vector3 from = GetExtra()->GetPosition();
    Vector3 target;
    switch (GetKind()) {
        case 13: target = Vector3(sx * HalfLength(), 0.0f, sz * HalfWidth(), 1.0f); break;
        case 12: {
            const int32_t end = p.x > 0.0f ? 1 : 0;
            const PitchGoalArea* area = Pitch::m_pInstance ? &Pitch::m_pInstance->GetGoalArea(end) : nullptr;
            const float x = area ? area->GetFrontLineX() : sx * 46.40185f;
            const float z = area ? std::fabs(area->GetHalfWidth()) : 9.3301f;
            target = Vector3(x, 0.0f, sz * z, 1.0f);
            break;
        }
        default: return Vector3(GetDirection() ? 1.0f : -1.0f, 0.0f, 0.0f, 0.0f);
    }
    Vector3 d = target - from;
    d.y = 0.0f;
    d.w = 0.0f;
    // Standing exactly on the target he has no direction to it, so he points towards that end.
    return d.LengthSquared() > 0.0f ? d.Normalised() : Vector3(sx, 0.0f, 0.0f, 0.0f);
}

// For kind 12 he faces the ball's end; for the other kinds he faces the touchline on the ball's
// side, at right angles to a signal pointing along x.
Vector3 EaRefereeSignal::GetFacing() const {
    const Vector3 ball = BallPosition();
    if (GetKind() == 12) return Vector3(ball.x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f, 0.0f);
    return Vector3(0.0f, 0.0f, ball.z > GetExtra()->GetPosition().z ? 1.0f : -1.0f, 0.0f);
}

void EaRefereeSignal::Enter() {
    Extra* referee = GetExtra();
    const Vector3 pointing = GetPointing();
    const Vector3 facing = GetFacing();
    const float a = WrapPi(Heading(pointing) - Heading(facing));
    // The mirror is set when the arm's heading lies up to half a turn above the body's. Pointing
    // along positive x while facing negative z gives a = 1.57 and sets it; facing positive z gives
    // -1.57 and does not. Kind 17 sets it regardless.
    m_mirror = (a > 0.0f && a < kHalfTurn) || GetKind() == 17 ? 1 : 0;
    MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan();
    plan->SetParam(MotionUnit::kParamPlanType, MotionUnit::kPlanRefereeSignal);
    plan->SetCharacterParam(MotionUnit::kParamCharacter, referee);
    plan->SetParam(MotionUnit::kParamMotionId, kRefereeMotion);
    plan->SetParam(MotionUnit::kParamRefereeSignal, GetKind());
    // He faces the one way and points the other during the signal.
    const Vector3 at = referee->GetPosition();
    plan->SetParam(MotionUnit::kParamFacingMode, MotionUnit::kFacePoint);
    plan->SetVectorParam(MotionUnit::kParamFacingPoint, Vector3(at.x + facing.x, 0.0f, at.z + facing.z, 1.0f));
    plan->SetParam(MotionUnit::kParamActionFacingMode, MotionUnit::kFacePoint);
    plan->SetVectorParam(MotionUnit::kParamActionFacingPoint,
                         Vector3(at.x + pointing.x, 0.0f, at.z + pointing.z, 1.0f));
    SubmitPlan(plan);
    // The watch is attached for every kind of signal, and Exit detaches it again.
    if (OfficialEntity* entity = EntityOf(referee)) entity->AttachWatch(m_mirror != 0);
}

void EaRefereeSignal::Exit() {
    // The plan is released first; the entity may be null, in which case there is no watch to
    // detach.
    EaOfficialAction::Exit();
    if (OfficialEntity* entity = EntityOf(GetExtra())) entity->DetachWatch();
}

EaLinesmanSignal::EaLinesmanSignal(Extra* extra, int32_t kind, int32_t towardsPositiveX, const Vector3& position)
    : EaOfficialAction(extra, kind, towardsPositiveX, position) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_EALINESMANSIGNAL)) SetClassRecord(*record);
}

void EaLinesmanSignal::Enter() {
    Extra* linesman = GetExtra();
    const Vector3 me = linesman->GetPosition();
    MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan();
    plan->SetParam(MotionUnit::kParamPlanType, MotionUnit::kPlanLinesmanSignal);
    plan->SetCharacterParam(MotionUnit::kParamCharacter, linesman);
    // The motion follows the side of the pitch he stands on, not his member index.
    plan->SetParam(MotionUnit::kParamMotionId, me.z >= 0.0f ? kFirstLinesmanMotion : kSecondLinesmanMotion);
    plan->SetParam(MotionUnit::kParamLinesmanSignal, GetKind());
    // He signals where he stands, pointing along the line. His position goes
    // as the plan's target, not as a placement: a placed plan is put there
    // by the placement planner, which starts only strikes and one-off
    // motions, and he would stand instead of signalling.
    plan->SetVectorParam(MotionUnit::kParamTarget, me);
    plan->SetParam(MotionUnit::kParamActionFacingMode, MotionUnit::kFacePoint);
    plan->SetVectorParam(MotionUnit::kParamActionFacingPoint,
                         Vector3(me.x + (GetDirection() ? 1.0f : -1.0f), 0.0f, me.z, 1.0f));
    SubmitPlan(plan);
}

}  // namespace Ai

namespace Ai {
namespace {
// The owner comes as a bare pointer and is cast straight back, so CreateById must be given an
// Extra*, as Group::CreateRole does.
Object* MakeRefereeRole(void* owner) { return new ErReferee(static_cast<Extra*>(owner)); }
Object* MakeLinesmanRole(void* owner) { return new ErLinesman(static_cast<Extra*>(owner)); }
// These records tie the role class ids handed out in OfficialGroup::Start to the functions that
// make the roles.
ClassRecord gRefereeRoleRecord(CLASS_ERREFEREE, &MakeRefereeRole);
ClassRecord gLinesmanRoleRecord(CLASS_ERLINESMAN, &MakeLinesmanRole);
}  // namespace
}  // namespace Ai
