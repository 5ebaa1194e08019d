/*
 * Runs one footballer through a match by way of a lasting role and a passing action laid over it;
 * the action, or else the role, is his activity, and the motion and ball callbacks are passed on
 * to it. A frame goes PreUpdate, which drops the cached answers, then Update, which lets the pad
 * and the activity act, then PostUpdate, which turns fatigue into running speeds. A role asked for
 * during an action waits until FinishAction has no follow-up left to start. Callbacks may replace
 * the very role they run in, so replaced roles are queued while such a call is open. SetUp must
 * come first, since it builds the helpers and abilities that ReleaseMatchData frees.
 */
#include "ai/framework/Player.h"

#include <cmath>
#include <new>

#include "ai/ballplay/BallUserContext.h"
#include "ai/ballplay/PaBallCollision.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/AiController.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/PlayerSwitcher.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/SkillVariance.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/setpieces/KeeperData.h"
#include "ai/teamplay/PlayerDefence.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamMateAvoid.h"
#include "anim/motion/PlanQueries.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "scene/PlayerEntity.h"

namespace Ai {

namespace {
constexpr float kHistoryInterval = MotionHistory::kSampleInterval;
constexpr float kMovingSpeed = 0.15f;  // a tenth of his speed: 1.5 m/s
constexpr float kOutOfPositionMargin = 3.0f;
constexpr float kBehindLine = 2.0f;
constexpr float kTransitionaryTime = 5.0f;
constexpr float kFallenWindow = 0.5f;
constexpr float kKeeperDistributionWindow = 0.2f;
constexpr float kSkillThresholds[3] = {0.4f, 0.6f, 0.75f};
constexpr int32_t kStandMotion = 0;
// Lies so far in the past that the time since it exceeds the length of a match, so an unused slot
// cannot pass for a recent move.
constexpr float kSpecialMoveUnset = -9e20f;

// Cache bits of the frame: computed flags and their answers.
enum : uint16_t {
    // Each question has a computed bit beside its answer bit, because a cached "no" must differ
    // from a question not yet asked this frame.
    kPriorityComputed = 1u << 0,
    kOffsideComputed = 1u << 1,
    kOffsideAnswer = 1u << 2,
    kGoalMouthComputed = 1u << 3,
    kGoalMouthAnswer = 1u << 4,
};

// Ids outside the class table, such as the 0 that GetActivityId gives for no activity, answer
// false instead of reaching the lookup.
bool IsClassA(int32_t id, int32_t ancestor) {
    const ClassRecord* record = id > 0 && id < kClassCount ? Ai::GetClassRecord(id) : nullptr;
    return record && record->IsA(ancestor);
}

// The two skill-variance tables a player's upper and lower variance come
// from: how hard he can speed up and slow down (m/s^2), by his acceleration.
// The motion unit's tuning profiles take them as the player's acceleration
// and deceleration, the ball users' pictures as turning accelerations.
constexpr SkillVariance kVarianceTables[2] = {SkillVariance(kAcceleration, 14.5f, 18.0f),
                                              SkillVariance(kAcceleration, -14.5f, -18.0f)};
// The keeper's reactions are the sharper.
constexpr float kKeeperVarianceFactor = 1.5f;

// A player without an ability block gets the variance of the lowest skill.
float GetTableVariance(int32_t table, const AbilityBlock* abilities) {
    return abilities ? kVarianceTables[table].Get(*abilities) : kVarianceTables[table].GetVarForMinSkill();
}

Ball* GetAiBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }
}  // namespace

// Control is inside the player's activity for the length of the scope: an
// action finishing itself stays alive until the call returns, and a role
// replaced meanwhile is freed only when the outermost call has left.
class ActivityCall {
public:
    // An action is kept alive by a reference, a role by the depth counter alone, since RetireRole
    // defers deletion while the counter is above zero.
    ActivityCall(Player& player, PlayerBehaviour* activity) : m_player(player) {
        ++m_player.m_activityDepth;
        if (activity && activity->IsA(CLASS_PLAYERACTION)) {
            m_pAction = static_cast<PlayerAction*>(activity);
            m_pAction->AddReference();
        }
    }
    ~ActivityCall() {
        if (m_pAction) m_pAction->ReleaseReference();
        // With calls nested two deep, the inner scope takes the depth from 2 to 1 and frees
        // nothing; the outer one takes it to 0 and empties the list.
        if (--m_player.m_activityDepth == 0) m_player.FreeRetiredRoles();
    }
    ActivityCall(const ActivityCall&) = delete;
    ActivityCall& operator=(const ActivityCall&) = delete;

private:
    Player& m_player;
    PlayerAction* m_pAction = nullptr;
};

Player::Player(Team* team) : m_pTeam(team) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PLAYER)) SetClassRecord(*record);
    SetTeamIndex(team ? team->GetIndex() : 0);
    for (float& t : m_specialMoves) t = kSpecialMoveUnset;
}

// ReleaseMatchData leaves the formation position alone, so it is deleted here. The last call frees
// roles that were retired while a call was still open.
Player::~Player() {
    ReleaseMatchData();
    delete m_pFormationPos;
    m_pFormationPos = nullptr;
    FreeRetiredRoles();
}

void Player::SetIndex(int32_t index) {
    m_index = index;
    SetId(index);
    if (PlayerEntity* entity = GetEntity()) entity->SetIndex(index);
}

// Looks the record up by side and squad slot on each call, so the result is null until SetUp has
// given a valid slot. Callers have to handle that null.
const StaticPlayerData* Player::GetRecord() const {
    if (m_recordSlot < 0 || m_recordSlot >= kNumSquadSlots) return nullptr;
    return &gMatchData.Team(m_recordSide).players[m_recordSlot];
}

const char* Player::GetSurname() const {
    const StaticPlayerData* record = GetRecord();
    return record ? record->surnameAscii : "";
}

// May run again on the same player: abilities and the keeper or cover helper are rebuilt from the
// new record, while the formation position, avoidance and motion history are kept if they exist.
void Player::SetUp(int32_t index, int32_t defaultRoleId, bool computer, bool reinitialise, int32_t recordSlot) {
    SetIndex(index);
    m_defaultRoleId = defaultRoleId;
    SetHurt(false);
    SetInjuryShown(false);
    m_discipline = -1;
    m_recordSide = GetTeamIndex();
    // A negative slot means that the squad slot equals the player's index; with index 4 and slot
    // -1 the record is number 4 of his side.
    m_recordSlot = recordSlot >= 0 ? recordSlot : index;
    const StaticPlayerData* record = GetRecord();
    SetPlayerId(record ? record->playerId : int16_t(-1));
    if (PlayerEntity* entity = GetEntity()) entity->SetPlayer(GetPlayerId());
    // Only the lowest bit of the record's flag byte is taken; the other bits do not reach the foot
    // flag.
    m_footFlag = record ? uint8_t(record->playerFlag & 1) : uint8_t(0);
    m_positionCode = record ? record->ability.position : uint8_t(0);
    if (m_pAbilities) {
        // The block was built with placement new on the AI heap, so it needs an explicit
        // destructor call and that heap's own free; a plain delete would hand it to the wrong
        // allocator.
        m_pAbilities->~AbilityBlock();
        FreeOnAiHeap(m_pAbilities);
        m_pAbilities = nullptr;
    }
    if (record) {
        m_pAbilities = new (AllocateOnAiHeap(sizeof(AbilityBlock))) AbilityBlock(record->ability);
        m_pAbilities->ComputeAll(computer);
    }
    // Both helpers go before one is made, so that a player whose default role changes between
    // keeper and outfield never holds the two together.
    delete m_pKeeper;
    m_pKeeper = nullptr;
    delete m_pCover;
    m_pCover = nullptr;
    if (defaultRoleId == kKeeperRole)
        m_pKeeper = new KeeperData(this);
    else
        m_pCover = new DefensiveCover(this);
    if (!m_pFormationPos) m_pFormationPos = GameServices::TeamPlay().CreateFormationPosition(this);
    if (!m_pAvoid) m_pAvoid = new TeamMateAvoid(this);
    if (!GetMotionHistory()) SetMotionHistory(new (AllocateOnAiHeap(sizeof(MotionHistory))) MotionHistory(this));
    m_energy = 1.0f;
    m_tiredness = 0.0f;
    m_speedClass = 1;
    // The team's front role chooses the starting role. If an action is still running, SetRole only
    // queues the new role.
    if (reinitialise && m_pTeam)
        if (TeamRole* front = m_pTeam->GetFrontRole()) ChangeRole(front->SelectPlayerRole(this));
    // Forced, so that the running speeds are set even during a cutscene; energy 1 and tiredness 0
    // give his full top speed.
    UpdateFatigue(true);
}

// Lets go of the action and role without calling Exit on them, unlike FinishAction and SetRole.
// Members are cleared before the role, action, context and history are released, so code reached
// from there finds null and not a dying object.
void Player::ReleaseMatchData() {
    DiscardPendingRole();
    if (PlayerAction* action = m_pAction) {
        action->SetSecondFlag(false);
        m_pAction = nullptr;
        action->ReleaseReference();
    }
    if (PlayerRole* role = m_pRole) {
        m_pRole = nullptr;
        RetireRole(role);
    }
    delete m_pCover;
    m_pCover = nullptr;
    delete m_pTackleBrain;
    m_pTackleBrain = nullptr;
    delete m_pKeeper;
    m_pKeeper = nullptr;
    delete m_pAvoid;
    m_pAvoid = nullptr;
    if (m_pBallUse) {
        BallUserContext* context = m_pBallUse;
        m_pBallUse = nullptr;
        context->Release();
    }
    if (MotionHistory* history = GetMotionHistory()) {
        SetMotionHistory(nullptr);
        history->~MotionHistory();
        FreeOnAiHeap(history);
    }
    if (m_pAbilities) {
        m_pAbilities->~AbilityBlock();
        FreeOnAiHeap(m_pAbilities);
        m_pAbilities = nullptr;
    }
}

// ---- Frame ----

void Player::PreUpdate() {
    Character::PreUpdate();
    // Must come before anybody asks for offside, goal mouth or collision priority, or last frame's
    // answers would be returned as this frame's.
    m_frameCache = 0;
    m_updatedThisFrame = 0;
    // Once the latch is set this block is skipped until something clears the latch again.
    if (!m_ballWatchLatch) {
        if (const Ball* ball = GetAiBall()) {
            Character* watched;
            // After a holder change of kind 1 with the ball not held, the player who last played
            // it is watched; otherwise the holder, and failing him the second holder.
            if (ball->GetHolderChangeKind() == 1 && ball->GetPossessionState() != Ball::kHeld)
                watched = ball->GetLastPlayedBy();
            else
                watched = ball->GetHolder() ? ball->GetHolder() : ball->GetSecondHolder();
            if (watched && watched != this) {
                // In state 0 only a team mate on the ball sets the latch. In state 1 anybody but
                // the player himself does, and the state moves on to 2.
                if (m_ballWatchState == 0) {
                    m_ballWatchLatch = watched->GetTeamIndex() == GetTeamIndex() ? 1 : 0;
                } else if (m_ballWatchState == 1) {
                    m_ballWatchLatch = 1;
                    m_ballWatchState = 2;
                }
            }
        }
    }
    if (MotionHistory* history = GetMotionHistory()) history->Update(GetAiTime());
}

void Player::Update(int32_t skip) {
    Character::Update(skip);
    // The current action's own bindings are heard first (a player reacting
    // to the ball hands the controller on); the role's follow, and a switch
    // one of them made leaves the other nothing to do.
    // Once a presentation's or the dead ball's team role has the team (the
    // whistle has gone), the pad plays no more: the role he keeps until it
    // hands him over would still start tackles and runs from it.
    const TeamRole* teamRole = m_pTeam ? m_pTeam->GetFrontRole() : nullptr;
    const bool padPlays = !teamRole || !(teamRole->IsA(CLASS_TRCUTSCENE) || teamRole->IsA(CLASS_TRDEADBALL));
    if (PlayerAction* action = m_pAction; action && padPlays) {
        // A binding may finish this very action, so a reference keeps it alive until its input
        // handler has returned.
        action->AddReference();
        action->GetInputHandler().Dispatch();
        action->ReleaseReference();
    }
    // The role and controller are read from the members again, because the action's bindings may
    // have changed either.
    if (m_pRole && padPlays) m_pRole->GetInputHandler().Dispatch();
    if (m_pController && padPlays)
        if (PlayerBehaviour* activity = GetActivity()) {
            ActivityCall call(*this, activity);
            activity->ApplyUserControl();
        }
    // A skipped frame has still heard the pad, but the activity is not updated, no tackle is
    // decided and a requested role goes on waiting.
    if (skip) return;
    if (m_pBallUse) m_pBallUse->Update();
    m_updatedThisFrame = 1;
    // Asked for anew, since ApplyUserControl may have started or ended an action and the earlier
    // pointer would be stale.
    if (PlayerBehaviour* activity = GetActivity()) {
        ActivityCall call(*this, activity);
        activity->DoUpdate();
    }
    // After his role and action: the tackle decision (the keeper's role
    // runs it itself when a tackle is worth a look).
    if (!m_pRole || !m_pRole->IsA(CLASS_PRKEEPER)) UpdateTackleDecision();
    if (const int32_t requested = m_requestedRoleId) {
        // Cleared before the change, so that a request made while the new role enters is kept for
        // the next frame and not wiped.
        m_requestedRoleId = 0;
        ChangeRole(requested);
    }
}

void Player::PostUpdate() {
    Character::PostUpdate();
    UpdateFatigue(false);
}

// Sorts his pace into 1 for standing or walking, 2 for running and 3 for sprinting. With a maximum
// of 6 m/s, class 2 begins above 0.9 and class 3 at 3.9; the sprint flag gives 3 at whatever
// speed.
int32_t Player::GetSpeedClass() const {
    if (!GetMotionHandle()) return 1;
    const float speed = GetSpeed();
    const float max = GetMaxSpeed();
    if (speed >= 0.65f * max || IsSprintFlagSet()) return 3;
    if (speed > 0.15f * max) return 2;
    return 1;
}

// Works in steps per call, not by elapsed time, so calling it more than once a frame would tire
// him faster. Energy goes down and comes back; tiredness only grows here, and SetUp sets it back
// to 0.
void Player::UpdateFatigue(bool force) {
    if (!force && Game::m_pInstance && Game::m_pInstance->GetStateInfo().IsA(CLASS_GSCUTSCENE)) return;
    const float st = m_pAbilities ? GetBaseAbility(*m_pAbilities, kStamina) : 0.5f;
    const float sp = m_pAbilities ? GetBaseAbility(*m_pAbilities, kSpeed) : 0.5f;
    // Stamina from 0 to 1 gives e from 0.3 to 0.8 and d from 0.9 to 0.4, so a fitter player
    // recovers faster and spends less. Stamina 0.5 gives e = 0.55 and d = 0.65.
    const float e = 0.5f * st + 0.3f;
    float d = 1.2f - e;
    d = d < 0.0f ? 0.0f : d > 1.0f ? 1.0f : d;
    // A half length of zero or less counts as 1, which keeps the division below defined.
    const float halfMinutes = float(gMatchData.halfMinutes > 0 ? gMatchData.halfMinutes : 1);
    // Scales each step to the half's length: 4 gives 1, 8 gives 0.5 and 2 gives 2, so a longer
    // half drains him more slowly per frame.
    const float k = 4.0f / halfMinutes;
    // The match clock in seconds, not AI time; the sprint limit below is measured on it.
    const float shown = Clock::m_pInstance ? Clock::m_pInstance->GetMinutesFloat() * 60.0f : 0.0f;
    const int32_t c = GetSpeedClass();
    // The frame in which the class changes only restarts the timer and leaves energy and tiredness
    // as they were.
    if (c != m_speedClass) {
        m_speedClass = c;
        m_speedClassStart = shown;
    } else {
        const float t = shown - m_speedClassStart;
        // With stamina 0.5 and k = 1, class 1 gains 0.53 * 0.002 = 0.00106 a call and class 2
        // loses 0.000195. Class 3 loses 0.000333, but only after more than 6 seconds of match
        // clock in that class, so short sprints are free.
        if (c == 1)
            m_energy += (0.6f * e + 0.2f) * 0.002f * k;
        else if (c == 2)
            m_energy -= d * 0.0003f * k;
        else if (t > 6.0f)
            m_energy -= (0.7f * d + 0.1f) * 0.0006f * k;
        m_energy = m_energy < 0.0f ? 0.0f : m_energy > 1.0f ? 1.0f : m_energy;
        // Tiredness sets in once energy falls below a stamina-dependent mark: 0.765 for stamina
        // 0.5. The one-in-six extra step makes it grow unevenly.
        if (m_energy < 0.3f * e + 0.6f) {
            m_tiredness += 0.000035f * k;
            if (Random::FloatGenerator().GetFloat01() < 1.0f / 6.0f) m_tiredness += 0.0000225f * k;
        }
        m_tiredness = m_tiredness < 0.0f ? 0.0f : m_tiredness > 1.0f ? 1.0f : m_tiredness;
    }
    // The speed ability moves the fresh top speed only between 5.7 and 6.0.
    const float top = 5.7f + (6.0f - 5.7f) * sp;
    // Fatigue costs at most a tenth. With speed ability 0.5, energy 0.5 and tiredness 0.2 the
    // factor is 0.9 + 0.1 * 0.8 * 0.5 = 0.94, and 5.85 becomes about 5.5.
    const float current = top * (0.9f + 0.1f * (1.0f - m_tiredness) * m_energy);
    SetCurrentSpeeds(current, 0.5384616f * current);
}

// ---- Roles and actions ----

void Player::RetireRole(PlayerRole* role) {
    if (!role) return;
    if (m_activityDepth > 0) {
        role->m_pNextRetired = m_pRetired;
        m_pRetired = role;
        return;
    }
    delete role;
}

void Player::FreeRetiredRoles() {
    while (PlayerRole* role = m_pRetired) {
        // The link lives inside the role, so it has to be read before the role is deleted.
        m_pRetired = role->m_pNextRetired;
        delete role;
    }
}

void Player::DropAction(PlayerAction* action) { action->ReleaseReference(); }

// Takes ownership of the role, whether it is entered now or queued. A second request during the
// same action replaces the first, so the latest one wins.
void Player::SetRole(PlayerRole* role) {
    if (!role) return;
    // 1.
    if (m_pAction) {
        // The same role may be handed in twice; without the comparison it would be freed and then
        // stored.
        if (m_pPendingRole && m_pPendingRole != role) RetireRole(m_pPendingRole);
        m_pPendingRole = role;
        return;
    }
    // 2.
    const float now = GetAiTime();
    if (PlayerRole* old = m_pRole) {
        m_lastRoleId = old->GetClassRecord().GetId();
        m_lastActivityId = m_lastRoleId;
        // Inheriting comes before the old role's Exit, while its state is still whole.
        if (role->WantsToInheritFrom(old)) role->InheritFrom(old);
        old->SetEndTime(now);
        old->Exit();
        m_pRole = nullptr;
        // Retired and not deleted outright, because the old role's own update may have asked for
        // this change.
        RetireRole(old);
    }
    // 3.
    m_pRole = role;
    // The role is already the current one here, so whatever Enter calls on the player finds it
    // through GetActivity.
    role->SetStartTime(now);
    role->Enter();
    // When FinishAction passes in the waiting role, that role is now in use: its pending pointer
    // is dropped without freeing it, and the check below frees only a different one.
    if (m_pPendingRole == role) m_pPendingRole = nullptr;
    if (m_pPendingRole) {
        RetireRole(m_pPendingRole);
        m_pPendingRole = nullptr;
    }
}

// Replaces the action but keeps the role, which is merely told to pause. In a chain of actions the
// role is told once, because IsActionRunning is then already true.
void Player::StartAction(PlayerAction* action) {
    if (!action) return;
    const float now = GetAiTime();
    // The new action may be the old one's follow-up or already held.
    action->AddReference();
    // 1.
    if (PlayerAction* old = m_pAction) {
        m_lastActivityId = old->GetClassRecord().GetId();
        m_lastActionId = m_lastActivityId;
        old->SetEndTime(now);
        // The old action leaves before the new one enters, so clean-up in Exit cannot undo what
        // the new action sets up.
        old->Exit();
        m_pAction = nullptr;
        DropAction(old);
    }
    // 2.
    if (m_pRole && !m_pRole->IsActionRunning()) m_pRole->OnActionStarted();
    // 3. The reference taken above is the player's.
    m_pAction = action;
    // Start time and Enter come last, with the new action already in place, so calls back into the
    // player during Enter see it as the activity.
    action->SetStartTime(now);
    action->Enter();
}

// Decides what comes after an action: first its follow-up, then a waiting role, and failing both
// the paused role resumes. A waiting role therefore sits out a whole chain of follow-ups.
void Player::FinishAction() {
    PlayerAction* action = m_pAction;
    if (!action) return;
    // 1.
    PlayerAction* followUp = action->GetFollowUp();
    // The link is taken off while the action is certainly alive; dropping the player's reference
    // below may free it.
    action->SetFollowUp(nullptr);
    m_lastActionId = action->GetClassRecord().GetId();
    action->SetEndTime(GetAiTime());
    action->Exit();
    m_pAction = nullptr;
    DropAction(action);
    // 2.
    if (followUp)
        StartAction(followUp);
    else if (m_pPendingRole)
        SetRole(m_pPendingRole);
    else if (m_pRole)
        m_pRole->OnActionFinished();
}

void Player::DiscardPendingRole() {
    if (PlayerRole* pending = m_pPendingRole) {
        // The member is cleared first, so that nothing reached from the role's destruction can
        // find it again.
        m_pPendingRole = nullptr;
        RetireRole(pending);
    }
}

// True means that the role was made and accepted, not that it is running: during an action it is
// only queued. Ids of 0 or less and unknown ids change nothing.
bool Player::ChangeRole(int32_t roleId) {
    if (roleId <= 0) return false;
    Object* made = CreateById(roleId, this);
    if (!made) return false;
    // The factory builds whatever class the id names, so an object that is not a role is deleted
    // here before the cast could go wrong.
    if (!made->IsA(CLASS_PLAYERROLE)) {
        delete made;
        return false;
    }
    SetRole(static_cast<PlayerRole*>(made));
    return true;
}

// The action hides the role beneath it, so callers that mean the role itself must use m_pRole.
PlayerBehaviour* Player::GetActivity() const {
    if (m_pAction) return m_pAction;
    return m_pRole;
}

int32_t Player::GetActivityId() const {
    const PlayerBehaviour* activity = GetActivity();
    return activity ? activity->GetClassRecord().GetId() : 0;
}

int32_t Player::GetCurrentRoleId() const { return m_pRole ? m_pRole->GetClassRecord().GetId() : 0; }

int32_t Player::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    PlayerBehaviour* activity = GetActivity();
    // Comes before the activity is used, which would be null here; a player with nothing to do is
    // free to leave.
    if (!m_pRole && !m_pAction) return 1;
    return activity->CanLeaveTeamRole(classId, handOverTime);
}

int32_t Player::CanChangeRole(int32_t roleId) {
    // A waiting receiver role must not be displaced, while another waiting role may be. The
    // current role is not asked in either case.
    if (m_pPendingRole) return m_pPendingRole->IsA(CLASS_PRRECEIVER) ? 0 : 1;
    if (!m_pRole) return 1;
    return m_pRole->CanChangeRole(roleId);
}

bool Player::ShouldDropSupport() {
    const float k = GetDefendingSign();
    // Multiplying by the sign makes the value grow towards the opponents' goal for both teams:
    // with sign -1, x = -30 becomes 30, and a line at x = -25 becomes 25, so he is past it.
    const float f = k * GetPosition().x;
    Team* opponents = m_pTeam ? m_pTeam->GetOpponent() : nullptr;
    if (opponents && f > k * opponents->GetAttackingness().GetOffsideLine()) return true;
    if (const Pitch* pitch = Pitch::m_pInstance)
        if (!pitch->Contains(GetPosition(), kOutOfPositionMargin, false)) return true;
    // Still running, and deep behind his own defence.
    if (IsOnTheMove())
        if (const TeamFormation* formation = m_pTeam ? m_pTeam->GetFormation() : nullptr) {
            // Depths at or below -1e20 are not treated as a line. With the back line at -20, a
            // moving player at -23 drops out because he is below -22, while one at -21 stays.
            const float depth = formation->GetCurrentLineDepth(0);
            if (depth > -1e20f && f < k * depth - kBehindLine) return true;
        }
    return m_pRole && m_pRole->IsA(CLASS_PRTRANSITIONARYSUPPORT) &&
           m_pRole->GetElapsedTime(GetAiTime()) > kTransitionaryTime;
}

// Picks the role he should have now, either the one his present role suggests or the default, and
// avoids building a role he already has or is waiting for.
void Player::RefreshRole() {
    if (IsMatchEnded() || IsTearDownRestart()) return;
    int32_t wanted = 0;
    PlayerBehaviour* activity = GetActivity();
    // A player under a pad may take the suggested role only while he is passing or shooting;
    // otherwise he falls back on the default.
    const bool controlOk =
        !m_pController || (activity && (activity->IsA(CLASS_PAPASS) || activity->IsA(CLASS_PASHOT)));
    const bool moving = GetSpeed() * 0.1f >= kMovingSpeed && GetPlanType() != MotionUnit::kPlanOneOffMotion;
    if (m_pRole && !IsKeeper() && controlOk && moving && !ShouldDropSupport()) wanted = m_pRole->GetSuggestedRoleId();
    // The team role's default goes before the one given at SetUp, which serves only when he has no
    // team role.
    if (wanted == 0) wanted = m_pTeamRole ? m_pTeamRole->GetDefaultPlayerRoleId() : m_defaultRoleId;
    // The right role is already queued, so making a second one would only throw the first away.
    if (m_pPendingRole && m_pPendingRole->GetClassRecord().GetId() == wanted) return;
    // If he already has the wanted role, a different one still waiting is dropped, or it would
    // take over when his action ends.
    if (GetCurrentRoleId() != wanted)
        ChangeRole(wanted);
    else
        DiscardPendingRole();
}

// Modes out of range remove the brain, and so does the computer-only mode on a side with human
// controllers. A player without a team counts as computer-controlled.
void Player::SetUpTackleBrain(int32_t mode) {
    const bool computerSide = !m_pTeam || !m_pTeam->HasHumanControllers();
    if (mode < 0 || mode > PlayerRole::kComputerOnlyBrain || (mode == PlayerRole::kComputerOnlyBrain && !computerSide)) {
        delete m_pTackleBrain;
        m_pTackleBrain = nullptr;
        return;
    }
    if (m_pTackleBrain)
        m_pTackleBrain->SetMode(mode);
    else
        m_pTackleBrain = new TackleBrain(this, mode);
}

int32_t Player::UpdateTackleDecision() {
    const float now = GetAiTime();
    // The keeper's role may have decided already this frame; the time stamp makes a second call at
    // the same time do nothing. While tackles are disabled no stamp is set.
    if (m_tackleDecisionTime == now || !TackleBrain::ms_enabled) return 0;
    m_tackleDecisionTime = now;
    PlayerAction* action = nullptr;
    // A due reaction to a shot goes first. Otherwise a player with assistance asks the assist and
    // another asks his own brain, so the two cannot both start a tackle.
    if (DueShotReactionHook hook = GetDueShotReactionHook()) action = hook(this);
    const PlayerRole* role = m_pRole;
    const bool assisted = role && ((m_pController && role->IsA(CLASS_PRDEFAULTDEF)) ||
                                   role->IsA(CLASS_PRDEFENSIVEASSISTER));
    if (!action && assisted) action = TackleBrain::RunTackleAssist(this);
    if (!action && !assisted && m_pTackleBrain) action = m_pTackleBrain->Update();
    if (!action) return 0;
    action->Start();
    return 1;
}

// ---- Controllers ----

void Player::AttachController(Controller* controller) {
    if (!controller) return;
    // The controller is taken from its former player before it is linked here; the other way
    // round, his DetachController would wipe the new link.
    if (Player* previous = controller->GetPlayer())
        if (previous != this) previous->DetachController();
    if (m_pController && m_pController != controller) DetachController();
    m_pController = controller;
    controller->SetPlayer(this, GetAiTime());
    // Role and action are both told, not just the activity on top, because the role under an
    // action has to know about the pad when it resumes.
    if (m_pRole) {
        ActivityCall call(*this, m_pRole);
        m_pRole->OnControllerAttached();
    }
    if (m_pAction) {
        ActivityCall call(*this, m_pAction);
        m_pAction->OnControllerAttached();
    }
}

// The role is told while the controller is still attached, and the player switcher stops its
// record before the link is cut.
void Player::DetachController() {
    if (m_pRole) {
        ActivityCall call(*this, m_pRole);
        m_pRole->OnControllerDetached();
    }
    if (m_pTeam && m_pTeam->GetPlayerSwitcher()) m_pTeam->GetPlayerSwitcher()->StopRecordFor(this);
    if (m_pController) m_pController->SetPlayer(nullptr, GetAiTime());
    m_pController = nullptr;
}

void Player::OnSideControlChanged(bool computer, bool flag) {
    if (m_pBallUse) {
        // The new context replaces the old one for every holder: holders
        // reach it through the player, so it takes their references over.
        if (BallUserContext* made = GameServices::BallPlay().RemakeBallUserContext(this, *m_pBallUse)) {
            BallUserContext* old = m_pBallUse;
            m_pBallUse = made;
            // Deleted outright in place of a Release, because the references it counted now belong
            // to the new context.
            delete old;
        }
        if (PlayerBehaviour* activity = GetActivity()) activity->OnBallUseContextRebuilt();
    }
    // Without the flag only the ball context is remade; abilities and the tackle brain keep the
    // side's earlier settings.
    if (!flag) return;
    if (m_pAbilities) m_pAbilities->ComputeAll(computer);
    // The role's mode is applied again because whether a computer-only brain is allowed depends on
    // who controls the side.
    if (m_pRole) SetUpTackleBrain(m_pRole->GetTackleBrainMode());
}

bool Player::CanBeControlled() {
    if (IsKeeper() || m_pController || IsHurt()) return false;
    PlayerBehaviour* activity = GetActivity();
    // The tackle's own answer comes with the tackles: a tackling player is
    // not taken over.
    if (activity && (activity->IsA(CLASS_PATACKLE) || activity->IsA(CLASS_PATACKLED))) return false;
    // The same flag marks the wall player in OnBallDeflection; he may not be taken over while he
    // stands in the wall.
    if (m_pRole && m_pRole->IsA(CLASS_PRFREEKICK) && m_pRole->GetFourthFlag()) return false;
    return true;
}

// ---- Operations forwarded to the activity ----

int32_t Player::AcceptsBallContact(int32_t contactType) {
    // Accepts by default. Refusal is possible only for contact type 8, with the player on his feet
    // and no action running.
    PlayerBehaviour* activity = GetActivity();
    if ((activity && activity->IsA(CLASS_PLAYERACTION)) || IsLyingDown() || contactType != 8) return 1;
    const Ball* ball = GetAiBall();
    if (!ball) return 1;
    const BallVec v = ball->GetPhysics().GetVelocity();
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // In physics state 2 a ball at 8 m/s that has been free for 0.5 s is refused, while one at 12
    // m/s, or one freed 0.2 s ago, is accepted.
    const bool refuse = ball->GetPhysics().m_state == 2 && speed < 10.0f && GetAiTime() - ball->GetFreeTime() > 0.3f;
    return refuse ? 0 : 1;
}

void Player::TakeBallContact(int32_t kind) {
    Game* game = Game::m_pInstance;
    // One body contact at a time: while he still counts as having touched the ball, further
    // contacts are ignored.
    if (!game || HasTouchedBall()) return;
    // Only states with play on let a body change the ball's path.
    const GameState* state = game->GetCurrentState();
    if (!state || !state->IsBallLive()) return;
    Ball& ball = game->GetBall();
    const float now = GetAiTime();
    PlayerBehaviour* activity = GetActivity();
    // 1.
    const bool fallen = IsLyingDown() || (IsClassA(m_lastActionId, CLASS_PATACKLE) && activity &&
                                          activity->GetElapsedTime(now) < kFallenWindow);
    bool keeperDistribution = false;
    if (ball.GetBallUserCount() > 0) {
        const PlayerAction* use = ball.GetBallUser(0);
        const Character* last = ball.GetLastPlayedBy();
        const bool keeperPass = use->IsA(CLASS_PAKEEPERAIRPASS) || use->IsA(CLASS_PAKEEPERGROUNDPASS);
        const bool otherKeeper = last && last->IsA(CLASS_PLAYER) && last->GetTeamIndex() != GetTeamIndex() &&
                                 static_cast<const Player*>(last)->IsKeeper();
        // True for a ball the other side's keeper has just passed out, within 0.2 s of the ball's
        // last event. It replaces the ordinary touch offence below with a decision of its own.
        keeperDistribution = keeperPass && otherKeeper && now - ball.GetLastEventTime() < kKeeperDistributionWindow;
    }
    // 2.
    Object* made = CreateById(CLASS_PABALLCOLLISION, this);
    PaBallCollision* collision = made && made->IsA(CLASS_PABALLCOLLISION) ? static_cast<PaBallCollision*>(made) : nullptr;
    // An object of the wrong class is freed here, because the cast pointer below is null and would
    // lose it.
    if (made && !collision) delete made;
    if (!collision) return;
    // Held for the call: a light contact nobody else takes is freed here.
    collision->AddReference();
    const BallVec v = ball.GetPhysics().GetVelocity();
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Stays true unless a reaction motion really starts, which decides which form of Start the
    // collision gets.
    bool light = true;
    bool offence = false;
    // 3. A fast ball knocks an outfield player into a reaction motion turned
    // against its flight, unless his activity declines it.
    if (kind == 0 || kind == 2 || kind == 4) {
        // Only a standing player whose role is on top can be knocked; a running action, a
        // collision among them, counts as declining.
        const bool declines = fallen || !activity || activity->IsA(CLASS_PABALLCOLLISION) ||
                              !activity->IsA(CLASS_PLAYERROLE) || activity->MayFastBallKnockOver() == 0;
        // PlayReaction is tried only when a reaction is wanted. If it fails, the contact stays
        // light and is started with its kind further down.
        if (PaBallCollision::WantsReaction(kind, speed, IsKeeper(), declines) && collision->PlayReaction(kind)) {
            collision->Start();
            light = false;
        }
    } else if (kind == 1 || kind == 9) {
        // The activity's claim of an offence is then narrowed: a keeper offends only on the pitch
        // and outside his own penalty area.
        offence = activity && activity->CountsAsOffence() != 0;
        if (offence && IsKeeper()) {
            const Pitch* pitch = Pitch::m_pInstance;
            const bool onPitch = pitch && pitch->Contains(GetPosition(), 0.0f, false);
            const PitchPenaltyArea* area = m_pTeam ? m_pTeam->GetOwnPenaltyArea() : nullptr;
            offence = onPitch && area && !area->Contains(GetPosition(), 0.0f, true);
        } else if (offence) {
            // An outfield player offends only by a tackle begun before the ball's last event. With
            // that event at 10.2 s, a tackle begun at 10.0 counts and one begun at 10.5 does not.
            offence = activity->IsA(CLASS_PATACKLE) && activity->GetStartTime() < ball.GetLastEventTime();
        }
        if (offence && !keeperDistribution)
            RefereeDecision::Make(new BallTouchOffenceDecision(this, now - ball.GetLastEventTime()));
    }
    // Otherwise the action only starts and runs out with the timer.
    if (light) collision->Start(kind);
    // 4.
    if (keeperDistribution) RefereeDecision::Make(new KeeperDistributionOffenceDecision(this));
    // 5.
    EmitStrikeEvent(collision, kind);
    // Comes after the strike event, which reads the ball's speed and last player and would
    // otherwise describe the ball as changed by this collision.
    ball.OnPlayerCollision(collision, true);
    collision->ReleaseReference();
}

void Player::OnMotionCharacterCollision() {
    if (PlayerBehaviour* activity = GetActivity()) {
        ActivityCall call(*this, activity);
        activity->OnMotionCharacterCollision();
    }
}

int32_t Player::OnBallDeflection(const Vector3& incoming, const Vector3& point, Vector3& outgoing, int32_t subject) {
    (void)subject;
    // 1. A wall player sends the ball back off the wall's line; any other
    // player of a free-kick role does not deflect on his own.
    if (m_pRole && m_pRole->IsA(CLASS_PRFREEKICK))
        return m_pRole->GetFourthFlag() && ReflectOffWall(incoming, outgoing) ? 1 : 0;
    PlayerBehaviour* activity = GetActivity();
    // 2. The keeper's block handles its own collision, and so does his save.
    if (IsKeeper() && activity && (activity->IsA(CLASS_PAKEEPERBLOCK) || activity->IsA(CLASS_PAKEEPERSAVE))) {
        ActivityCall call(*this, activity);
        return activity->OnBodyDeflection(point, outgoing);
    }
    // 3. So does an aimed tackle, which keeps the deflection.
    if (activity && activity->IsA(CLASS_PAAIMEDTACKLE)) return 1;
    return 0;
}

// Mirrors the flat direction about the normal and shifts it by the error. Direction (0.6, 0.8)
// against normal (1, 0) gives (-0.6, 0.8) without error; error 0.1 gives (-0.4, 0.8), about
// (-0.45, 0.89) once normalised. Height is dropped, so the ball leaves level with the ground.
Vector3 Player::ReflectOffWallLine(const Vector3& incoming, const Vector3& normal, float error, float speed) {
    const Vector3 m = Vector3(incoming.x, 0.0f, incoming.z, 0.0f).Normalised();
    const Vector3 n = Vector3(normal.x, 0.0f, normal.z, 0.0f).Normalised();
    const Vector3 v = m - n * (2.0f * (m.Dot(n) - error));
    // A head-on ball with an error of 0.5 cancels to zero length, which cannot be normalised; the
    // zero vector tells the caller that there is no direction.
    if (v.LengthSquared() <= 0.0f) return Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    return v.Normalised() * speed;
}

// On false the outgoing vector is untouched, so the caller still has the deflection it passed in.
bool Player::ReflectOffWall(const Vector3& incoming, Vector3& outgoing) {
    TeamRole* freeKick = m_pTeam ? m_pTeam->FindTeamRole(CLASS_TRFREEKICK) : nullptr;
    Vector3 first, last, reference;
    if (!freeKick || !GameServices::SetPieces().GetWallLine(*freeKick, first, last, reference)) return false;
    // The wall's normal: from where the kick is taken to the wall's middle.
    const Vector3 normal(0.5f * (first.x + last.x) - reference.x, 0.0f, 0.5f * (first.z + last.z) - reference.z,
                         0.0f);
    const float groundIn = incoming.x * incoming.x + incoming.z * incoming.z;
    // A kick taken from the middle of the wall line gives no normal, and a ball moving straight up
    // or down gives no ground direction.
    if (normal.LengthSquared() <= 0.0f || groundIn <= 0.0f) return false;
    // For a draw between 0 and kWallErrorRange the error lies within half that range to either
    // side of zero.
    const float error = 0.5f * kWallErrorRange - Random::FloatGenerator().GetFloat(kWallErrorRange);
    // Direction comes from the incoming ball but speed from the outgoing vector, its upward part
    // included.
    const Vector3 v = ReflectOffWallLine(incoming, normal, error, std::sqrt(outgoing.LengthSquared()));
    if (v.LengthSquared() <= 0.0f) return false;
    outgoing = v;
    return true;
}

int32_t Player::OnMotionSecondCollision() {
    PlayerBehaviour* activity = GetActivity();
    if (!activity) return 0;
    ActivityCall call(*this, activity);
    return activity->OnMotionSecondCollision();
}

void Player::ConfinePlan(MotionUnit::CServerSidePlan& plan) {
    // A role's movement request may add its facing and sprint to the plan.
    if (plan.GetType() == MotionUnit::kPlanMovement)
        if (PlayerBehaviour* activity = GetActivity()) activity->OnMovementPlan(plan);
    // The base class confines the plan after the activity has added to it, so those additions are
    // confined too.
    Character::ConfinePlan(plan);
    MotionUnit::CServerSidePlan* onTrack = GetPlanOnTrack(plan);
    if (!onTrack) return;
    KeepSetPieceDistance(*onTrack);
    // The keeper holding the ball stays in his penalty area.
    onTrack->ClearKind2Entries();
    const PitchPenaltyArea* area = m_pTeam ? m_pTeam->GetOwnPenaltyArea() : nullptr;
    const PitchGoal* goal = m_pTeam ? m_pTeam->GetOwnGoal() : nullptr;
    // The older entries have just been cleared, so this rectangle lasts only while he has the
    // possessor role and is renewed with each plan.
    if (area && goal && m_pRole && m_pRole->IsA(CLASS_PRKEEPERPOSSESSOR)) {
        // The sign of the half width may depend on the end, and the rectangle needs its sides at
        // minus and plus the same amount.
        const float halfWidth = std::fabs(area->GetHalfWidth());
        onTrack->AddKeepOutRect(Vector3(area->GetFrontLineX(), 0.0f, -halfWidth),
                                Vector3(goal->GetGoalLineX(), 0.0f, halfWidth), kKeeperAreaKind);
    }
}

Player* Player::GetSetPieceKeyPlayer() const {
    SetPieceServices& setPieces = GameServices::SetPieces();
    if (!m_pTeamRole) return nullptr;
    // The taker may belong to either side, so his own team role is asked before the opponents'
    // front role.
    if (Player* key = setPieces.GetSetPieceTaker(*m_pTeamRole)) return key;
    const Team* opponents = m_pTeam ? m_pTeam->GetOpponent() : nullptr;
    const TeamRole* front = opponents ? opponents->GetFrontRole() : nullptr;
    return front ? setPieces.GetSetPieceTaker(*front) : nullptr;
}

// Gives the radius to keep from the ball, 0 meaning none. A goal kick is reported through
// goalKickTeam instead, because there an area has to be kept clear and not a circle.
float Player::GetSetPieceDistance(const Team*& goalKickTeam) const {
    goalKickTeam = nullptr;
    const TeamRole* role = m_pTeamRole;
    // Once the ball is kicked everybody may go for it, and so once a newer
    // team role is in (a restart taken by its timer is never kicked).
    if (!role || (m_pTeam && m_pTeam->GetFrontRole() != role) ||
        GameServices::SetPieces().GetTeamRolePhase(*role) == kSetPieceKicked)
        return 0.0f;
    const bool throwIn = role->IsA(CLASS_TRTHROWIN);
    const bool freeKick = role->IsA(CLASS_TRFREEKICK) || role->IsA(CLASS_TRCORNER);
    const bool goalKick = role->IsA(CLASS_TRGOALKICK);
    if (!throwIn && !freeKick && !goalKick) return 0.0f;
    const Player* key = GetSetPieceKeyPlayer();
    // The taker himself has to reach the ball.
    if (key == this) return 0.0f;
    // Comes before the check for a taker, so the throw-in distance holds even when none is known
    // yet.
    if (throwIn) return kNearDistance;
    if (!key) return 0.0f;
    if (goalKick) {
        goalKickTeam = key->GetTeam();
        return 0.0f;
    }
    // Team mates of the taker may stand near; opponents must keep the far distance.
    return key->GetTeamIndex() == GetTeamIndex() ? kNearDistance : kFarDistance;
}

void Player::KeepSetPieceDistance(MotionUnit::CServerSidePlan& onTrack) {
    const Team* goalKickTeam = nullptr;
    const float radius = GetSetPieceDistance(goalKickTeam);
    if (radius > 0.0f) {
        onTrack.SetBallExclusionRadius(radius);
        // Remembers that a radius was set, so that it is taken off once when the restart is over.
        m_ballExcluded = 1;
    } else if (m_ballExcluded) {
        // A restart taken without a kick clears nobody's distance.
        onTrack.ClearBallExclusionRadius();
        m_ballExcluded = 0;
    }
    // Cleared on every call before the area is added again; otherwise the entries would pile up
    // and outlive the goal kick.
    onTrack.ClearEntriesOfKind(kGoalKickKind);
    const PitchPenaltyArea* area = goalKickTeam ? goalKickTeam->GetOwnPenaltyArea() : nullptr;
    const PitchGoal* goal = goalKickTeam ? goalKickTeam->GetOwnGoal() : nullptr;
    if (!area || !goal) return;
    // The taking team's penalty area holds everybody outside it out, beside
    // it as well as in front; one still in it leaves by his own target.
    const float halfWidth = std::fabs(area->GetHalfWidth());
    onTrack.AddKeepOutRect(Vector3(area->GetFrontLineX(), 0.0f, -halfWidth),
                           Vector3(goal->GetGoalLineX(), 0.0f, halfWidth), kGoalKickKind,
                           MotionUnit::SKeepOutRect::kKeepsOut);
}

void Player::AvoidOthers(MovementRequest& request) {
    if (!m_pAvoid) return;
    // The avoidance must be worked out for this request before its results are written into it.
    m_pAvoid->Update(request);
    m_pAvoid->FillMotionParameters(request);
}

int32_t Player::SetTargetPosition(const Vector3& target, float threshold) {
    // Keeps the target as it was asked for, before the base class deals with it.
    m_requestedTarget = target;
    return Character::SetTargetPosition(target, threshold);
}

void Player::OnForwardedNotice() {
    if (PlayerBehaviour* activity = GetActivity()) activity->OnForwardedNotice();
}

int32_t Player::ShouldHoldBall() {
    PlayerBehaviour* activity = GetActivity();
    return activity ? activity->ShouldHoldBall() : 1;
}

void Player::OnContactFrameWithoutHold() {
    if (PlayerBehaviour* activity = GetActivity()) activity->OnContactFrameWithoutHold();
}

void Player::OnBallReleaseFrame() {
    if (PlayerBehaviour* activity = GetActivity()) {
        ActivityCall call(*this, activity);
        activity->OnBallReleaseFrame();
    }
}

int32_t Player::OnBallStrikeFrame(float first, float second) {
    PlayerBehaviour* activity = GetActivity();
    if (!activity) return 0;
    ActivityCall call(*this, activity);
    return activity->OnBallStrikeFrame(first, second);
}

void Player::OnMotionEnded(int32_t flag) {
    (void)flag;
    PlayerBehaviour* activity = GetActivity();
    int32_t handled = 0;
    if (activity) {
        ActivityCall call(*this, activity);
        handled = activity->OnMotionEnded();
    }
    if (handled) return;
    // Stand and face the ball.
    Vector3 toBall(0.0f, 0.0f, 0.0f, 0.0f);
    // Without a ball the direction stays zero, and the plan below is then given no facing at all.
    if (const Ball* ball = GetAiBall()) {
        const BallVec b = ball->GetPhysics().GetPosition();
        toBall = Vector3(b.x - GetPosition().x, 0.0f, b.z - GetPosition().z, 0.0f);
    }
    SubmitPlan(MotionUnit::kPlanOneOffMotion, kStandMotion, 0.0f, toBall.LengthSquared() > 0.0f ? &toBall : nullptr);
}

int32_t Player::TellActivityOfCollision(Character* other) {
    PlayerBehaviour* activity = GetActivity();
    if (!activity) return 0;
    ActivityCall call(*this, activity);
    return activity->OnCharacterCollision(other);
}

// The first match wins, so order matters: the reception winner has 5 even when lying down, and a
// tackler has 6 before anything else is asked. The answer holds for the frame, even if his
// activity changes later in it.
int32_t Player::GetCollisionPriority() {
    if (m_frameCache & kPriorityComputed) return m_cachedPriority;
    PlayerBehaviour* activity = GetActivity();
    int32_t priority;
    if (activity && activity->IsA(CLASS_PATACKLE))
        priority = 6;
    else if (GameServices::BallPlay().GetReceptionWinner() == this)
        priority = 5;
    else if (IsLyingDown())
        priority = 1;
    else if (IsKeeper() || (m_pRole && m_pRole->IsA(CLASS_PRRECEIVER)))
        priority = 4;
    else if (m_pRole && m_pRole->IsA(CLASS_PRFREEKICK) && m_pRole->GetFourthFlag())
        priority = 3;
    else
        priority = 2;
    m_cachedPriority = int8_t(priority);
    m_frameCache |= kPriorityComputed;
    return priority;
}

void Player::OnBallTouched(Character* toucher) {
    if (PlayerBehaviour* activity = GetActivity()) {
        ActivityCall call(*this, activity);
        activity->OnBallTouched(toucher);
    }
}

// ---- Queries ----

bool Player::HasBall() const {
    const Ball* ball = GetAiBall();
    return ball && ball->GetHolder() == this;
}

const uint8_t* Player::GetRawAttributes() const {
    const StaticPlayerData* record = GetRecord();
    return record ? record->ability.abilities : nullptr;
}

uint16_t Player::GetOverallRatingSum() const {
    const StaticPlayerData* record = GetRecord();
    return record ? record->ability.rating : uint16_t(0);
}

// Looser than CanBeControlled: a player making a tackle or standing in the wall still counts as
// free, one being tackled does not.
bool Player::IsFreeForDuty() const {
    if (IsKeeper() || m_pController || IsHurt()) return false;
    const PlayerBehaviour* activity = GetActivity();
    return !(activity && activity->IsA(CLASS_PATACKLED));
}

float Player::GetDefendingSign() const { return m_pTeam ? m_pTeam->GetDefendingSign() : 1.0f; }

bool Player::IsInOffsidePosition(float* distance) {
    // A caller who wants the distance causes a fresh computation; the others share the frame's
    // cached answer.
    if (!distance && (m_frameCache & kOffsideComputed)) return (m_frameCache & kOffsideAnswer) != 0;
    bool offside = false;
    m_offsideDistance = 0.0f;
    Team* opponents = m_pTeam ? m_pTeam->GetOpponent() : nullptr;
    const Ball* ball = GetAiBall();
    const float k = GetDefendingSign();
    const float f = k * GetPosition().x;
    // Counts only in the half he attacks, and only against at least two opponents.
    if (opponents && opponents->GetPlayerCount() >= 2 && f > 0.0f) {
        const float line = k * opponents->GetAttackingness().GetOffsideLine();
        const float ballF = ball ? k * ball->GetPhysics().GetPosition().x : 0.0f;
        // With sign 1, a player at 35, the line at 32 and the ball at 30 he is offside by 3; with
        // the ball at 36 he is behind it and onside.
        if (f > line && f >= ballF) {
            offside = true;
            m_offsideDistance = f - line;
        }
    }
    // The old answer bit is cleared too, because a repeated computation in the same frame may turn
    // a yes into a no.
    m_frameCache = uint16_t((m_frameCache | kOffsideComputed) & ~kOffsideAnswer);
    if (offside) m_frameCache |= kOffsideAnswer;
    if (distance) *distance = m_offsideDistance;
    return offside;
}

bool Player::IsInAttackingGoalMouth() {
    if (m_frameCache & kGoalMouthComputed) return (m_frameCache & kGoalMouthAnswer) != 0;
    bool inside = false;
    const Pitch* pitch = Pitch::m_pInstance;
    const float k = GetDefendingSign();
    if (pitch && k * GetPosition().x > 0.0f) {
        // The attacked goal is at the other end, so end 0 gives area 1 and end 1 gives area 0.
        const PitchGoalArea& area = pitch->GetGoalArea(m_pTeam ? 1 - m_pTeam->GetPitchEnd() : 1);
        inside = area.Contains(GetPosition(), 0.0f, true);
    }
    m_frameCache |= kGoalMouthComputed;
    if (inside) m_frameCache |= kGoalMouthAnswer;
    return inside;
}

float Player::GetAngleToGoal() const {
    const Pitch* pitch = Pitch::m_pInstance;
    if (!pitch || !m_pTeam) return 0.0f;
    const float goalX = pitch->GetGoal(1 - m_pTeam->GetPitchEnd()).GetGoalLineX();
    // Measured from the x axis to the middle of the goal at z = 0. From x = 40, z = 12.5 with the
    // goal line at 52.5 it is atan2(-12.5, 12.5), or -45 degrees. A goal on the negative side
    // gives angles near pi.
    return std::atan2(-GetPosition().z, goalX - GetPosition().x);
}

float Player::GetDistanceToGoal() const {
    const Pitch* pitch = Pitch::m_pInstance;
    // The 0 for a missing pitch or team looks the same as standing on the goal's centre.
    if (!pitch || !m_pTeam) return 0.0f;
    const float goalX = pitch->GetGoal(1 - m_pTeam->GetPitchEnd()).GetGoalLineX();
    const float dx = goalX - GetPosition().x;
    const float dz = GetPosition().z;
    return std::sqrt(dx * dx + dz * dz);
}

bool Player::GetPlanPlayerData(MotionUnit::SPlanPlayerData& out) const {
    // The player records keep no height: every player is the skeleton's
    // 177.8 cm. Abilities A to D of the profiles: agility, acceleration,
    // speed and dribbling.
    static constexpr int32_t kProfileAbilities[4] = {23, 3, 2, 5};
    const StaticPlayerData* record = GetRecord();
    out.height = 0;
    // These are the raw bytes of the record, not the computed ability block; without a record each
    // is 50.
    for (int32_t i = 0; i < 4; ++i)
        out.abilities[i] = record != nullptr ? record->ability.abilities[kProfileAbilities[i]] : uint8_t(50);
    out.skillVarianceUpper = GetSkillVarianceUpper();
    out.skillVarianceLower = GetSkillVarianceLower();
    return true;
}

// A table value of 16 gives an outfield player 16 and a keeper 24, whose lower variance is then
// -24.
float Player::GetSkillVarianceUpper() const {
    const float first = GetTableVariance(0, m_pAbilities);
    return IsKeeper() ? first * kKeeperVarianceFactor : first;
}

float Player::GetSkillVarianceLower() const {
    // The keeper's lower variance is the first table's, negated and sharpened
    // like his upper one.
    if (IsKeeper()) return -kKeeperVarianceFactor * GetTableVariance(0, m_pAbilities);
    return GetTableVariance(1, m_pAbilities);
}

// The value picks a level from 0 to 3, and a draw below 0.5 takes one off. A value of 0.7 is level
// 2, or 1 with a draw of 0.3; 0.75 exactly is level 3. Level 0 cannot drop further.
int32_t Player::SkillLevelFor(float value, float draw) {
    int32_t level = 3;
    for (int32_t i = 0; i < 3; ++i)
        if (value < kSkillThresholds[i]) {
            level = i;
            break;
        }
    if (level > 0 && draw < 0.5f) --level;
    return level;
}

int32_t Player::RollSkillLevel(int32_t ability) {
    // Without abilities the value is 0, which gives level 0 whatever the draw.
    const float value = m_pAbilities ? GetAbility(*m_pAbilities, ability) : 0.0f;
    return SkillLevelFor(value, Random::FloatGenerator().GetFloat01());
}

void Player::NoteSpecialMove() {
    m_specialMoves[m_specialMoveIndex] = GetAiTime();
    // The mask wraps the index from 3 back to 0, so the fifth move overwrites the oldest; the
    // array must keep its four slots for this to hold.
    m_specialMoveIndex = (m_specialMoveIndex + 1) & 3;
    if (m_specialMoveCount < 4) ++m_specialMoveCount;
}

int32_t Player::CountRecentSpecialMoves(float window) const {
    const float now = GetAiTime();
    int32_t count = 0;
    // Slots fill from 0 upwards, so the first m_specialMoveCount entries are the used ones and
    // their order does not matter. The result cannot exceed 4, however many moves he made.
    for (int32_t i = 0; i < m_specialMoveCount; ++i)
        if (now - m_specialMoves[i] <= window) ++count;
    return count;
}

Vector3 Player::GetPlanJointPosition() const {
    MotionUnit::CServerSidePlan* plan = GetMotionHandle();
    // With no plan or no striking foot the joint is -1 and the player's own position stands in.
    const int32_t joint = plan ? MotionUnit::StrikeFootJoint(plan->GetStrikeFoot()) : -1;
    return joint >= 0 ? GetJointPosition(joint) : GetPosition();
}

// ---- Ball use ----

BallUserContext* Player::AcquireBallUserContext() {
    // Made on first use and then shared; every successful call needs its own
    // ReleaseBallUserContext.
    if (!m_pBallUse) m_pBallUse = GameServices::BallPlay().CreateBallUserContext(this);
    if (m_pBallUse) m_pBallUse->AddReference();
    return m_pBallUse;
}

void Player::ReleaseBallUserContext() {
    if (!m_pBallUse) return;
    // For the last reference the member is cleared before the release, so the player is not left
    // pointing at a freed context.
    if (m_pBallUse->GetReferenceCount() <= 1) {
        BallUserContext* context = m_pBallUse;
        m_pBallUse = nullptr;
        context->Release();
        return;
    }
    m_pBallUse->Release();
}

namespace {

// The action that played the ball to a player about to strike it: the
// newest touch of the ball by somebody else that has reached nobody yet (his
// own touches since, a control or a dribble, are passed over, but a special
// pass of his own is what he strikes after). Each touch is named once: the
// strike settles it. Nothing played the ball to him when the ball was dead
// since, or when another player took it without a touch of the history
// (a catch) after that action.
const PlayerAction* ActionThatPlayedTheBall(Ball& ball, const PlayerAction* strike, const Player* striker) {
    const BallTouchList& touches = ball.GetLastTouchers();
    bool first = true;
    for (int32_t i = 0; i < touches.GetCount(); ++i) {
        const PlayerAction* touch = touches.GetAt(i);
        if (touch == strike) continue;
        // A closed touch ends the search, since the older ones behind it no longer count either.
        if (!ball.IsTouchOpen(i)) return nullptr;
        const bool own = touch->GetPlayer() == striker;
        if (own && first && touch->IsA(CLASS_PASPECIALPASS)) return touch;
        // From here on a special pass of his own no longer counts, as it does so only when it is
        // the newest touch apart from the strike.
        first = false;
        if (own) continue;
        const Character* last = ball.GetLastPlayedBy();
        if (last && last != touch->GetPlayer() && last != striker) return nullptr;
        // Changes the ball's history, so asking twice for the same strike would not give the same
        // answer.
        ball.SettleTouches(i);
        return touch;
    }
    return nullptr;
}

// The previous action's kind as the strike event names it.
int32_t PreviousKind(const PlayerAction* previous, const Player* striker) {
    // The codes are 0 and 1 for a pass, 2 and 3 for an air pass, 4 and 5 for a cross, with the odd
    // one for an opponent's. A special pass is 6 if his own and 7 if another's; 8 means nothing
    // usable came before.
    if (!previous) return 8;
    const Player* by = previous->GetPlayer();
    if (previous->IsA(CLASS_PASPECIALPASS)) return by == striker ? 6 : 7;
    if (!by || by == striker) return 8;
    const int32_t opponent = by->GetTeamIndex() == striker->GetTeamIndex() ? 0 : 1;
    if (previous->IsA(CLASS_PACROSS)) return 4 + opponent;
    if (previous->IsA(CLASS_PAAIRPASS)) return 2 + opponent;
    if (previous->IsA(CLASS_PAPASS)) return opponent;
    return 8;
}

}  // namespace

void Player::EmitStrikeEvent(const PlayerAction* action, int32_t strikeKind) {
    Ball* ball = GetAiBall();
    if (!ball || !action) return;
    PlayerStrikeEvent event{};
    const PlayerAction* previousAction = ActionThatPlayedTheBall(*ball, action, this);
    // If no touch qualifies, the ball's last player still fills in the id and side, while the kind
    // stays 8.
    const Character* previous = previousAction ? previousAction->GetPlayer() : ball->GetLastPlayedBy();
    event.previousPlayerId = previous ? previous->GetPlayerId() : int16_t(-1);
    event.previousSide = previous ? previous->GetTeamIndex() : -1;
    event.previousKind = PreviousKind(previousAction, this);
    // For a body collision only contact kinds 3 to 6 are passed on and the rest become 0; a
    // control is 1, and other actions are 0.
    event.strikeKind = action->IsA(CLASS_PABALLCOLLISION) ? (strikeKind >= 3 && strikeKind <= 6 ? strikeKind : 0)
                       : action->IsA(CLASS_PACONTROL) ? 1
                                                      : 0;
    const BallVec v = ball->GetPhysics().GetVelocity();
    // The fraction is cut off, not rounded, so 28.9 is sent as 28.
    event.ballSpeed = int32_t(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    event.strikerId = GetPlayerId();
    event.strikerSide = GetTeamIndex();
    EventManager::ms_instance.Emit(event);
}

}  // namespace Ai
