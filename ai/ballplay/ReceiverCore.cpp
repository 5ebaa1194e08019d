/*
 * Runs the race for a loose ball, from the start of a reception until somebody plays the ball or
 * the race is stopped. Update goes through fixed steps: it releases entries that are due, plans
 * and updates the roles, serves the entries, then compares them for a winner or watches over one
 * already locked. The entries, the winner index and the lock are shared by all these steps, and
 * nearly any call may release an entry and delete it. The last release, or that of a locked
 * winner, stops the whole reception, so callers test m_active and read the slots again. m_holdStop
 * puts that stop off while a loop over the slots is at work.
 */
#include "ai/ballplay/ReceiverCore.h"

#include <cmath>

#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceptionPlan.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MotionHistory.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "data/MatchData.h"
#include "platform/Print.h"
#include "platform/Trace.h"

namespace Ai {

// ---- The base's queries ---------------------------------------------------------

const ReceiverPrivateCore& ReceiverCore::Self() const { return static_cast<const ReceiverPrivateCore&>(*this); }
// The base reaches its data by an unchecked downcast, so a ReceiverCore that is not a
// ReceiverPrivateCore must not exist.
ReceiverPrivateCore& ReceiverCore::Self() { return static_cast<ReceiverPrivateCore&>(*this); }

// The side is cut to 0 or 1, so the entry in the third slot cannot be asked for here.
Character* ReceiverCore::GetReceiver(int32_t side) const {
    const Receiver* entry = Self().m_pEntries[side & 1];
    return entry ? entry->GetPlayer() : nullptr;
}

// Gives the winner even when his entry is lost; GetActiveWinner leaves such a winner out.
Character* ReceiverCore::GetWinner() const {
    const ReceiverPrivateCore& self = Self();
    const Receiver* entry = self.GetEntry(self.m_winnerIndex);
    return entry ? entry->GetPlayer() : nullptr;
}

Character* ReceiverCore::GetActiveWinner() const {
    const ReceiverPrivateCore& self = Self();
    const Receiver* entry = self.GetEntry(self.m_winnerIndex);
    return entry && !entry->IsLost() ? entry->GetPlayer() : nullptr;
}

// 9e20 stands for no intercept, whether there is no winner, a lost one or one without a time.
// HasPassInFlight compares with that same value.
float ReceiverCore::GetPredictedInterceptTime() const {
    const ReceiverPrivateCore& self = Self();
    const Receiver* entry = self.GetEntry(self.m_winnerIndex);
    return entry && !entry->IsLost() ? entry->m_interceptTime : 9e20f;
}

int32_t ReceiverCore::GetPredictedInterceptPos(Vector3& position) const {
    const ReceiverPrivateCore& self = Self();
    const Receiver* entry = self.GetEntry(self.m_winnerIndex);
    if (!entry || entry->IsLost()) return 0;
    // An intercept due at this very moment still counts, thanks to the small tolerance. The
    // position is written only when the answer is 1.
    if (entry->m_interceptTime < GetAiTime() - 1e-5f || entry->m_interceptTime >= 9e20f) return 0;
    position = entry->m_interceptPoint;
    return 1;
}

// Tells whether the winner has a predicted intercept; no pass is looked for.
int32_t ReceiverCore::HasPassInFlight() const { return GetPredictedInterceptTime() < 9e20f ? 1 : 0; }

int32_t ReceiverCore::IsReceiver(const Character* character) const { return FindReceiverIndex(character) >= 0; }

// A null character gives -1 at once, so it cannot match an entry that has no player.
int32_t ReceiverCore::FindReceiverIndex(const Character* character) const {
    if (!character) return -1;
    for (int32_t i = 0; i < kEntrySlots; ++i)
        if (const Receiver* entry = Self().m_pEntries[i]; entry && entry->GetPlayer() == character) return i;
    return -1;
}

int32_t ReceiverCore::TestPair(const Character* mover, const Character* other) const {
    // The run-in test asks only about an opposing receiver; the contact
    // arbitration may swap the winner, hence the cast.
    auto* self = const_cast<ReceiverPrivateCore*>(&Self());
    return self->OnCharacterContact(const_cast<Character*>(mover), const_cast<Character*>(other));
}

// Roles are compared by address and nothing is called on them, so this works even for a role that
// is being torn down.
void ReceiverCore::ForgetRole(const PlayerRole* role) {
    if (!role) return;
    ReceiverPrivateCore& self = Self();
    for (Receiver* entry : self.m_pEntries)
        if (entry && entry->HoldsRole(role)) entry->SetRole(nullptr);
    for (HeaderCandidate* candidate : self.m_pHeaderCandidates)
        if (candidate && candidate->m_pRole == role) candidate->m_pRole = nullptr;
}

const ReceiverCore::SideCounts& ReceiverCore::GetSideCounts(int32_t side) const { return Self().m_sideCounts[side & 1]; }
void ReceiverCore::ClearSideCounts() {
    for (SideCounts& counts : Self().m_sideCounts) counts = SideCounts();
}

// Ends a running reception but leaves the side counts and the state words as they are after the
// stop; Start resets the words itself.
void ReceiverCore::Reset() {
    ReceiverPrivateCore& self = Self();
    ++self.m_resets;
    if (self.m_active) self.Stop();
    self.m_suspensionTime = ReceiverPrivateCore::kNever;
}

// Clears the state words and the side counts as well. The counters of updates, starts, stops,
// resets and plays run on from match to match.
void ReceiverCore::MatchStart() {
    ReceiverPrivateCore& self = Self();
    if (self.m_active) self.Stop();
    self.ResetStateWords();
    self.m_suspensionTime = ReceiverPrivateCore::kNever;
    self.ClearSideCounts();
}
float ReceiverCore::GetSuspensionTime() const { return Self().m_suspensionTime; }
void ReceiverCore::SetSuspensionTime(float time) { Self().m_suspensionTime = time; }
bool ReceiverCore::IsActive() const { return Self().m_active != 0; }
void ReceiverCore::SetActive(bool active) { Self().m_active = active ? 1 : 0; }
int32_t ReceiverCore::GetReceptionMode() const { return Self().m_mode; }
float ReceiverCore::GetWindowStart() const { return Self().m_windowStart; }
float ReceiverCore::GetWindowMiddle() const { return Self().m_windowMiddle; }
float ReceiverCore::GetWindowEnd() const { return Self().m_windowEnd; }
void ReceiverCore::SetReception(int32_t mode, float start, float middle, float end) {
    ReceiverPrivateCore& self = Self();
    self.m_mode = mode, self.m_windowStart = start, self.m_windowMiddle = middle, self.m_windowEnd = end;
}
int32_t ReceiverCore::GetUpdateCount() const { return Self().m_updates; }
int32_t ReceiverCore::GetResetCount() const { return Self().m_resets; }
int32_t ReceiverCore::GetStartCount() const { return Self().m_starts; }
int32_t ReceiverCore::GetStopCount() const { return Self().m_stops; }
int32_t ReceiverCore::GetPlayedCount() const { return Self().m_plays; }

// ---- Life of a reception ------------------------------------------------------------

ReceiverPrivateCore::ReceiverPrivateCore() = default;

ReceiverPrivateCore::~ReceiverPrivateCore() {
    for (int32_t i = 0; i < kEntrySlots; ++i) {
        if (Receiver* entry = m_pEntries[i]) {
            // Entries are unlinked and deleted by hand here. ReleaseEntry would also refresh
            // roles, ask for movements and perhaps call Stop while the core is going away.
            if (PrReceiver* role = entry->GetRole()) role->SetReceptionEntry(nullptr);
            delete entry;
        }
        m_pEntries[i] = nullptr;
    }
    for (HeaderCandidate*& candidate : m_pHeaderCandidates) {
        delete candidate;
        candidate = nullptr;
    }
    DeletePlan();
    DropTrajectories();
}

// Clears the state of one race only: the entries, the winner index and m_active are left alone,
// since Stop and the releases see to them.
void ReceiverPrivateCore::ResetStateWords() {
    m_ballPlayed = 0;
    m_ballPlayedValue = 0;
    m_state = StateWords();
    m_swapDone = 0;
    m_lockTimeout = kUnset;
    m_ballRested = m_ballRestedDelayed = 0;
    // Each slot starts out as known to be empty. PlanAndUpdateRoles takes an empty slot without
    // this mark as one just vacated and plans again for it.
    for (int32_t i = 0; i < kEntrySlots; ++i) m_newMarks[i] = 0, m_emptySlotMarks[i] = 1;
    m_winnerLocked = 0;
    m_windowMiddle = m_windowStart = m_windowEnd = -1.0f;
    m_restartClearTime = -1.0f;
    m_landingTime = -1.0f;
    m_mode = m_previousMode = m_firstMode = kUndecided;
    // No real segment has the index -1, so UpdateMode treats the first one it finds as new.
    m_bounceSegment = -1;
    m_lastContactTime = -1.0f;
}

// The reception's life, update and winner are in the second half of this file.

// ---- Entries -----------------------------------------------------------------------

void ReceiverPrivateCore::SetEntry(int32_t index, Receiver* entry) {
    if (index < 0 || index >= kEntrySlots) return;
    // The former entry has to go before the new one is stored: ReleaseEntry deletes what is in the
    // slot and sets it to null.
    if (m_pEntries[index] && m_pEntries[index] != entry) ReleaseEntry(index, 0, false);
    m_pEntries[index] = entry;
    m_newMarks[index] = entry ? 1 : 0;
    m_emptySlotMarks[index] = entry ? 0 : 1;
    m_entryCount = uint8_t(CountEntries());
}

Receiver* ReceiverPrivateCore::GetReceiver(const Player* player) const {
    const int32_t index = FindReceiverIndex(player);
    return index >= 0 ? m_pEntries[index] : nullptr;
}

void ReceiverPrivateCore::ReleaseByEntry(Receiver* entry, bool refresh) {
    const int32_t index = FindEntryIndex(entry);
    if (index >= 0) ReleaseEntry(index, 0, refresh);
}

int32_t ReceiverPrivateCore::CountEntries() const {
    int32_t n = 0;
    for (const Receiver* entry : m_pEntries) n += entry ? 1 : 0;
    return n;
}

int32_t ReceiverPrivateCore::GetEntryTeam(int32_t index) const {
    const Receiver* entry = GetEntry(index);
    return entry && entry->GetPlayer() ? entry->GetPlayer()->GetTeamIndex() : -1;
}

int32_t ReceiverPrivateCore::FindEntryIndex(const Receiver* entry) const {
    if (!entry) return -1;
    for (int32_t i = 0; i < kEntrySlots; ++i)
        if (m_pEntries[i] == entry) return i;
    return -1;
}

void ReceiverPrivateCore::ReleaseTeamEntry() {
    // Only the two team slots are emptied; an entry in the third slot stays.
    for (int32_t i = 0; i < 2; ++i)
        if (m_pEntries[i]) ReleaseEntry(i, 0, true);
}

// Anything outside the slots becomes -1, meaning no winner. The lock is a separate mark and is not
// touched.
void ReceiverPrivateCore::SetWinner(int32_t index) { m_winnerIndex = index >= 0 && index < kEntrySlots ? index : -1; }

// ---- Entry operations ----------------------------------------------------------------

void ReceiverPrivateCore::Commit(Receiver* entry, float delay) {
    if (!entry) return;
    Player* player = entry->GetPlayer();
    // A player already in an action is left to finish it, and his entry gets no release time.
    if (player && player->GetCurrentAction()) return;
    entry->ReleaseControlAction();
    // A release time below kNever marks an entry as leaving: most steps pass it over,
    // CompareEntries lets it lose, and ReleaseDueEntries removes it when the time has come.
    entry->m_releaseTime = GetAiTime() + delay;
    // He keeps moving slowly for the delay, at 0.15 plus a random share of up to 0.195.
    if (player) player->RequestMovement(0.15f + Random::FloatGenerator().GetFloat(0.195f), 0, 0, 0);
}

// A forced call on an entry with an action keeps the entry in its slot and only deals with the
// action. In every other case the entry is released.
void ReceiverPrivateCore::GiveUp(Receiver* entry, bool forced) {
    if (!entry) return;
    entry->m_loser = 1;
    Player* player = entry->GetPlayer();
    if (entry->HasFlag(Receiver::kOneTwoRunner) && player && player->GetTeam())
        player->GetTeam()->GetOneTwoTracker().Stop(1);
    PaOneTime* action = entry->GetControlAction();
    if (action && forced) {
        // On the ground a forced loser is marked and nothing more. In the air his action has to be
        // broken off or taken back.
        if (m_mode == kAirReception) {
            const bool header = IsHeaderContact(action->GetContactKind()) || action->IsLocked();
            if (header) {
                // A header or a locked action is interrupted and stays with the entry; any other
                // action can simply be dropped while the player runs on.
                action->Interrupt(1);
            } else {
                entry->ReleaseControlAction();
                if (player) player->RequestMovement(0.65f, 0, 0, 0);
            }
        }
        return;
    }
    const int32_t index = FindEntryIndex(entry);
    if (index < 0) return;
    ReleaseEntry(index, 0, true);
    // Marks the slot as known to be empty, so that PlanAndUpdateRoles does not plan a new entry
    // just because this one left.
    if (index < 2) m_emptySlotMarks[index] = 1;
}

void ReceiverPrivateCore::ReinstateRequest(Receiver* entry) {
    if (entry && entry->GetRole()) entry->GetRole()->ReinstateRequest();
}

Vector3 ReceiverPrivateCore::GetRunDirection(const Receiver* entry) const {
    if (!entry) return Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    const Ball* ball = reception::GetBall();
    const bool atRest = !ball || ball->GetPhysics().m_state == kBallAtRest;
    // With the ball at rest, or with no direction recorded, the run goes from where the player
    // started to where the ball is now.
    if (m_receptionDirection.LengthSquared() <= 1e-5f || atRest) {
        Vector3 to = ball ? reception::Ground(reception::BallPosition() - entry->m_startPosition) : Vector3();
        return reception::GroundUnit(to);
    }
    Vector3 d = m_receptionDirection;
    // A quick entry goes to meet the ball, so its direction is the ball's path reversed.
    if (entry->HasFlag(Receiver::kQuick)) d = d * -1.0f;
    d.w = 0.0f;
    return d;
}

void ReceiverPrivateCore::OnEntryMotionEnded(Receiver* entry, int32_t flag) {
    if (!entry || flag) return;
    // A lost entry's action may deal with the end of the motion itself. If it does not, or there
    // is none, the player is given motion 6.
    if (entry->GetControlAction() && entry->HasFlag(Receiver::kLost))
        if (entry->GetControlAction()->OnMotionEnded()) return;
    if (Player* player = entry->GetPlayer()) player->RequestMotion(6, 0);
}

// Brings an entry up to date before it is served. A keeper's entry is settled by his role and
// returns early; a field player's entry is attached and loses any action that no served request
// stands behind.
void ReceiverPrivateCore::RefreshEntry(Receiver* entry) {
    if (!entry || entry->m_releaseTime < kNever) return;
    Player* player = entry->GetPlayer();
    if (entry->HasFlag(Receiver::kKeeperEntry)) {
        if (entry->CheckMotionPlan()) return;
        PrReceiver* role = entry->GetRole();
        // A role the keeper no longer holds (his catch or a restart replaced
        // it) serves the entry no more.
        if (role && player && role != player->GetCurrentRole() && role != player->GetPendingRole()) {
            entry->SetRole(nullptr);
            role = nullptr;
        }
        PrReceiver* keeperRole = role && role->IsA(CLASS_PRKEEPERRCV) ? role : nullptr;
        SetPieceServices& keeping = GameServices::SetPieces();
        if (keeperRole && keeping.KeeperShouldClaimLooseBall(keeperRole)) {
            // He goes for it as a field player: an ordinary receiver.
            keeperRole->ClearReceiverEntry();
            auto* fieldRole = new PrReceiver(player);
            fieldRole->SetReceptionEntry(entry);
            entry->SetRole(fieldRole);
            if (player) player->SetRole(fieldRole);
            entry->SetFlag(Receiver::kAttached);
            // From here on the entry counts as a field player's, so the keeper rules in
            // CompareEntries and ReleaseDueEntries no longer apply to it.
            entry->SetFlag(Receiver::kKeeperEntry, false);
        } else if (keeperRole) {
            PlayerAction* decided = keeping.KeeperDecide(keeperRole);
            if (decided && decided->IsA(CLASS_PAONETIME)) {
                // SetControlAction also copies the action's contact point and time into the entry,
                // so a keeper's decision gives him a real intercept and he is no longer lost.
                entry->SetControlAction(static_cast<PaOneTime*>(decided));
                entry->SetFlag(Receiver::kAttached);
                entry->SetFlag(Receiver::kLost, false);
            }
        }
        return;
    }
    if (!entry->IsLost()) entry->SetFlag(Receiver::kAttached);
    if (entry->HasFlag(Receiver::kOneTwoRunner)) entry->SetFlag(Receiver::kDone);
    // A previous request means that the entry's action was already made from one, so it is kept.
    if (reception::RoleHasPreviousRequest(entry->GetRole())) return;
    const PlayerRole* role = player ? player->GetCurrentRole() : nullptr;
    // With no action held, ReleaseControlAction stops the player instead. The serving that follows
    // can set him moving again.
    if (!role || !(role->IsA(CLASS_PRKEEPERRCV) || role->IsA(CLASS_PRKEEPER))) entry->ReleaseControlAction();
}

void ReceiverPrivateCore::PlanEntryContact(Receiver* entry) {
    if (!entry || entry->CheckMotionPlan()) return;
    PrReceiver* role = entry->GetRole();
    Player* player = entry->GetPlayer();
    // The computer's decision is asked for only while the role has no request, so one already
    // waiting is not overwritten.
    if (role && !role->GetCurrentRequest() && player) {
        auto* tactics = static_cast<BallUserTactics*>(player->GetBallUserContext());
        if (tactics && tactics->IsCpu()) {
            auto* cpu = static_cast<CpuBallUserTactics*>(tactics);
            cpu->Decide();
            role->ApplyDecision(cpu->GetDecision());
        }
    }
    ServeRequest(entry, false, -1.0f);
    // Serving may have released and deleted the entry. The search compares addresses, so it is a
    // valid test on a pointer that may be stale.
    if (FindEntryIndex(entry) < 0) return;
    const Ball* ball = reception::GetBall();
    if (entry->IsLost() && ball && ball->WillGoOut()) {
        // A lost entry with the ball on its way out makes for the point where the path ends.
        entry->m_interceptPoint = m_pathPoint;
        if (player) player->SetTargetPosition(m_pathPoint, 0.66f);
    }
}

// ---- Header candidates ----------------------------------------------------------------

// ---- Plan and trajectories --------------------------------------------------------------

ReceptionPlan* ReceiverPrivateCore::EnsurePlan() {
    if (!m_pPlan) m_pPlan = new ReceptionPlan;
    return m_pPlan;
}

void ReceiverPrivateCore::DeletePlan() {
    delete m_pPlan;
    m_pPlan = nullptr;
}

// Each trajectory is held by one reference, and setting both pointers to null lets
// UpdateTrajectories make new ones.
void ReceiverPrivateCore::DropTrajectories() {
    if (m_pAirTrajectory) m_pAirTrajectory->ReleaseReference();
    if (m_pGroundTrajectory) m_pGroundTrajectory->ReleaseReference();
    m_pAirTrajectory = m_pGroundTrajectory = nullptr;
}

// ---- Reception mode --------------------------------------------------------------------

void ReceiverPrivateCore::BecomeGround() {
    m_mode = kGroundReception;
    // The mode has to be set before this call, which reads it to decide whether the air trajectory
    // and the plan go.
    UpdateTrajectories();
    if (m_mode != m_previousMode) DropOverdueEntries();
}

// Gives the height by which a stretch of flight counts as air or ground. The caller must have a
// ball and a segment within the bounce list.
float ReceiverPrivateCore::DecidingHeight(int32_t segment) const {
    const BallPhysics& physics = reception::GetBall()->GetPhysics();
    const BallVec* samples = physics.Samples();
    const int32_t* bounces = physics.BounceList();
    const int32_t current = physics.CurrentSample();
    const int32_t next = bounces[segment];
    if (segment == 0) {
        float apex = samples[current].y;
        for (int32_t i = current; i <= next && i <= physics.LastValidSample(); ++i)
            if (samples[i].y > apex) apex = samples[i].y;
        // A first stretch that rises high enough is judged by its top. A lower one falls through
        // to the height halfway to the landing.
        if (apex >= kGroundHeight) return apex;
    }
    const int32_t previous = segment > 0 ? bounces[segment - 1] : current;
    // Between bounces at samples 40 and 60 this reads sample 50.
    return samples[(previous + next) / 2].y;
}

void ReceiverPrivateCore::UpdateMode() {
    const Ball* ball = reception::GetBall();
    if (!ball) return;
    const BallPhysics& physics = ball->GetPhysics();
    m_previousMode = m_mode;
    // The path's start, its end and the direction between them are taken once for the whole
    // reception. Later bends of the ball do not change them.
    if (m_firstFrame) {
        m_pathStart = reception::BallPosition();
        const int32_t last = physics.LastValidSample();
        if (ball->WillGoOut())
            m_pathPoint = ball->GetPredictedExitPoint();
        else if (last >= 0)
            m_pathPoint = reception::SamplePoint(last);
        else
            m_pathPoint = m_pathStart;
        m_pathPoint.w = 1.0f;
        m_receptionDirection = physics.m_state == kBallAtRest
                                   ? Vector3(0.0f, 0.0f, 0.0f, 0.0f)
                                   : reception::GroundUnit(reception::Ground(m_pathPoint - m_pathStart));
    }
    // Once on the ground a reception stays there. The one exception is the update in which the
    // ball comes to rest: the two marks differ then, and the trajectories and the plan are
    // dropped.
    if (m_mode == kGroundReception && m_ballRested == m_ballRestedDelayed) return;

    const int32_t bounceCount = physics.BounceCount();
    const int32_t* bounces = physics.BounceList();
    bool ground = physics.m_state != kBallFlying || bounceCount == 0 || bounces[0] == 0;
    if (!ground && ball->GetReleaseKind() == Ball::kReleaseKicked) {
        const PlayerAction* touch = reception::NewestTouch();
        // A ball kicked by one of these is treated as a ground ball even while it flies.
        ground = touch && (touch->IsA(CLASS_PAGROUNDPASS) || touch->IsA(CLASS_PASPECIALPASS) ||
                           touch->IsA(CLASS_PATACKLE));
    }
    if (ground) {
        BecomeGround();
    } else {
        const int32_t current = physics.CurrentSample();
        // Counts the landings already behind the ball, so the segment is the index of the next
        // one. With landings at samples 30 and 50 and the ball at 35, it is 1.
        int32_t segment = 0;
        while (segment < bounceCount && bounces[segment] <= current) ++segment;
        if (segment != m_bounceSegment) {
            // No landing ahead, or a hop too low to play in the air, makes it a ground reception.
            if (segment >= bounceCount || DecidingHeight(segment) <= kGroundHeight) {
                BecomeGround();
            } else {
                if (m_mode == kAirReception) {
                    // The ball has bounced and still flies high enough: the air reception goes on,
                    // but those who missed the last hop without an action are dropped.
                    DropOverdueEntries();
                } else {
                    m_mode = kAirReception;
                    // The window is worked out when the reception turns to air; a later hop keeps
                    // the same window.
                    ComputeAirWindow(bounces[segment]);
                }
                m_bounceSegment = segment;
                FindTargetPoint(bounces[segment]);
                UpdateTrajectories();
            }
        }
    }
    // Remembers the first mode decided on, and HoldBackComputer halves its delay by it even after
    // the ball has come down.
    if (m_firstMode == kUndecided && m_mode != kUndecided) m_firstMode = m_mode;
}

void ReceiverPrivateCore::FindTargetPoint(int32_t landing) {
    const BallPhysics& physics = reception::GetBall()->GetPhysics();
    const BallVec* samples = physics.Samples();
    const int32_t current = physics.CurrentSample();
    int32_t best = landing;
    // Walks back from the landing while the ball was higher a sample earlier, and stops at the
    // first sample at target height. If the climb back ends below it, the landing itself is the
    // target.
    for (int32_t i = landing - 1; i >= current && samples[i].y > samples[i + 1].y; --i)
        if (samples[i].y >= kTargetHeight) {
            best = i;
            break;
        }
    m_targetPoint = reception::SamplePoint(best);
}

void ReceiverPrivateCore::DropOverdueEntries() {
    if (m_winnerLocked) return;
    const float now = GetAiTime();
    for (int32_t i = 0; i < kEntrySlots; ++i) {
        Receiver* entry = m_pEntries[i];
        // An entry is overdue when its intercept has passed with no action to show for it. kNever
        // lies in the future, so an entry without an intercept stays.
        if (!entry || entry->GetControlAction() || entry->m_interceptTime >= now) continue;
        // The team has to be read now, since the release deletes the entry.
        const int32_t team = GetEntryTeam(i);
        ReleaseEntry(i, 0, true);
        m_winnerIndex = m_winnerIndex == i ? -1 : m_winnerIndex;
        // The release may have stopped the reception and deleted the plan, hence the test after
        // it.
        if (m_pPlan && team >= 0) m_pPlan->m_pCurrentReceiver[team] = nullptr;
    }
    m_entryCount = uint8_t(CountEntries());
}

// With now at 10 s, half the samples 1 s away and the landing 2 s away, the middle is 11.25, the
// window runs from 10.45 to 11.75 and the landing time is 11.94.
void ReceiverPrivateCore::ComputeAirWindow(int32_t sample) {
    const BallPhysics& physics = reception::GetBall()->GetPhysics();
    const float now = GetAiTime();
    const float base = physics.GetTimeOfSample(physics.CurrentSample());
    const float half = physics.GetTimeOfSample(sample / 2) - base;
    const float full = physics.GetTimeOfSample(sample) - base;
    float middle = now + half + (full - half) * 0.25f;
    // Nothing in the window may lie past three quarters of the second half of the flight, which
    // leaves the last part before the landing out.
    const float limit = now + half + (full - half) * 0.75f;
    m_windowStart = middle - 0.8f > now ? middle - 0.8f : now;
    if (middle > limit) middle = limit;
    m_windowMiddle = middle;
    m_windowEnd = middle + 0.8f < limit ? middle + 0.8f : limit;
    m_landingTime = now + full - 0.06f;
}

void ReceiverPrivateCore::UpdateTrajectories() {
    // A ball at rest has no path to meet, so nothing planned along one is of use any more.
    if (m_ballRested) {
        DropTrajectories();
        DeletePlan();
        return;
    }
    const Ball* ball = reception::GetBall();
    if (!ball) return;
    const float clear = ComputeRestartClearTime(-1.0f);
    if (m_mode == kAirReception) {
        // An air trajectory is made once and kept as long as the mode stays air.
        if (!m_pAirTrajectory && BallTrajectoryCache::m_pInstance) {
            static const float kBand[2] = {0.2f, 1.8f};
            // A restart's clear time comes first. Otherwise the search begins 0.4 s after now for
            // a kicked ball and 0.2 s for any other.
            const float from = clear != -1.0f ? clear : ball->GetReleaseKind() == Ball::kReleaseKicked ? 0.4f : 0.2f;
            m_pAirTrajectory = BallTrajectoryCache::m_pInstance->GetHeightBandTrajectory(2, kBand, from, 5.0f);
            if (m_pAirTrajectory) m_pAirTrajectory->AddReference();
        }
    } else if (m_pAirTrajectory) {
        m_pAirTrajectory->ReleaseReference();
        m_pAirTrajectory = nullptr;
        // The plan goes with the air trajectory, so the next EnsurePlan begins a fresh one for the
        // ground.
        DeletePlan();
    }
    if (!m_pGroundTrajectory) {
        float end = 10.0f;
        if (ball->WillGoOut() && ball->GetPredictedExitSample() >= 0) {
            const float exit = ball->GetPhysics().GetTimeOfSample(ball->GetPredictedExitSample());
            // Looking past the point where the ball leaves the pitch is pointless, so the exit
            // time shortens the 10 s.
            if (exit < end) end = exit;
        }
        auto* ground = new BallTrajectory(*const_cast<Ball*>(ball));
        ground->SetSpacing(0.3f, 0.1f);
        ground->SetTimes(clear != -1.0f ? clear : 0.1f, end);
        // The reference is the core's own and is given back in DropTrajectories. The ground path
        // is made in an air reception too.
        ground->AddReference();
        ground->Compute(0.0f, 0.4f);
        m_pGroundTrajectory = ground;
    }
}

// Returns the fallback when no restart holds the ball back. A time that is found is also stored
// for the entries, whose SetTimingWindow reads it.
float ReceiverPrivateCore::ComputeRestartClearTime(float fallback) {
    const PlayerAction* touch = reception::NewestTouch();
    const Game* game = Game::m_pInstance;
    const Ball* ball = reception::GetBall();
    if (!touch || !game || !ball) return fallback;
    const Player* passer = touch->GetPlayer();
    if (game->GetPreviousStateId() == CLASS_GSGOALKICK &&
        (touch->IsA(CLASS_PASETPIECEAIRPASS) || touch->IsA(CLASS_PASETPIECEGROUNDPASS)) && passer &&
        passer->GetCurrentRoleId() == CLASS_PRGOALKICKTAKER && Pitch::m_pInstance) {
        const BallPhysics& physics = ball->GetPhysics();
        const PitchPenaltyArea& area = Pitch::m_pInstance->GetPenaltyArea(reception::BallPosition().x > 0.0f ? 1 : 0);
        int32_t low = physics.CurrentSample();
        int32_t high = physics.LastValidSample();
        // A binary search for the first sample outside the area, which relies on the path leaving
        // it once. If samples up to 11 lie inside, it ends at 12; if the ball does not get out, it
        // ends at the last valid sample.
        while (low < high) {
            const int32_t mid = (low + high) / 2;
            if (area.Contains(reception::SamplePoint(mid), -1.0f, true))
                low = mid + 1;
            else
                high = mid;
        }
        m_restartClearTime = physics.GetTimeOfSample(low);
        return m_restartClearTime > fallback ? m_restartClearTime : fallback;
    }
    if (touch->IsA(CLASS_PAKICKOFFPASS)) {
        // After a kick-off the time is a fixed 0.4 s, whatever fallback was passed.
        m_restartClearTime = 0.4f;
        return 0.4f;
    }
    return fallback;
}

void ReceiverPrivateCore::ComputeClaimChances() {
    Receiver* first = m_pEntries[0];
    Receiver* second = m_pEntries[1];
    // Chances are shared between two teams only, so both team slots must be filled by entries with
    // players.
    if (!first || !second || !first->GetPlayer() || !second->GetPlayer()) return;
    const bool humanFirst = first->GetPlayer()->GetTeam()->HasHumanController();
    const bool humanSecond = second->GetPlayer()->GetTeam()->HasHumanController();
    // If only one side is human, it is put first, so that the difficulty formulas below give the
    // human's chance.
    const bool swapped = humanSecond && !humanFirst;
    if (swapped) {
        Receiver* t = first;
        first = second, second = t;
    }
    auto rating = [](const Player* p) {
        const AbilityBlock* a = p->GetAbilities();
        return a ? GetBaseAbility(*a, 12) * 0.6f + GetBaseAbility(*a, 1) * 0.4f : 0.0f;
    };
    float d = rating(first->GetPlayer()) - rating(second->GetPlayer());
    const bool chooserFirst = first->GetPlayer()->GetTeam()->GetChosenActionRecord() != nullptr;
    const bool chooserSecond = second->GetPlayer()->GetTeam()->GetChosenActionRecord() != nullptr;
    // A chosen action record on one side alone shifts the balance by 0.3; on both sides it cancels
    // out.
    if (chooserFirst != chooserSecond) d += chooserFirst ? 0.3f : -0.3f;
    d = d < -1.0f ? -1.0f : d > 1.0f ? 1.0f : d;
    // Two equal players give 0.425 here, which with the random part below comes to a chance of
    // about 40 to 48 percent.
    float e = d * 0.175f + 0.425f;
    if (humanFirst != humanSecond) {
        // The easier the level, the higher the human's share: equal ratings give 0.6 at difficulty
        // 0 and 0.375 at 3. Other values keep the common formula.
        switch (gMatchData.difficulty) {
            case 0: e = d * 0.2f + 0.6f; break;
            case 1: e = d * 0.21f + 0.54f; break;
            case 2: e = d * 0.225f + 0.475f; break;
            case 3: e = d * 0.225f + 0.375f; break;
            default: break;
        }
    }
    float h = e * 0.96f + Random::FloatGenerator().GetFloat(0.08f);
    if (const PlayerAction* touch = reception::NewestTouch(); touch && touch->IsA(CLASS_PACROSS)) {
        const Player* crosser = touch->GetPlayer();
        // At a cross the side that did not play it is favoured: the crosser's own team gets two
        // thirds of its chance, the other a third more. A missing crosser counts as the other
        // team.
        h *= crosser && crosser->GetTeam() == first->GetPlayer()->GetTeam() ? 0.66f : 1.33f;
    }
    h = h < 0.0f ? 0.0f : h > 1.0f ? 1.0f : h;
    first->m_claimChance = int32_t(h * 100.0f);
    // The second gets what is left, so the two add up to 100.
    second->m_claimChance = 100 - first->m_claimChance;
    const bool secondPreferred = Random::IntGenerator().GetInt(100) > first->m_claimChance;
    // Translates the result back to slots. When the two were swapped, the second is the entry in
    // slot 0: true against true gives 0.
    m_state.preferred[0] = (secondPreferred != swapped) ? 1 : 0;
}

}  // namespace Ai

namespace Ai {

namespace {

// How long a locked winner's lock lasts.
constexpr float kLockSeconds = 5.0f;

const char* ModeName(int32_t mode) {
    return mode == ReceiverCore::kGroundReception ? "ground" : mode == ReceiverCore::kAirReception ? "air" : "undecided";
}

int32_t PlayerIdOf(const Receiver* entry) {
    return entry && entry->GetPlayer() ? int32_t(entry->GetPlayer()->GetPlayerId()) : -1;
}

// The seconds to the entry's intercept as the log gives them: -1 without one.
double InterceptIn(const Receiver* entry, float now) {
    return entry && entry->m_interceptTime < ReceiverPrivateCore::kNever ? double(entry->m_interceptTime - now) : -1.0;
}

// Seconds since the ball's release (since its goal-frame contact after a
// hit on the frame).
float TimeSinceRelease(const Ball& ball) {
    const float from = ball.GetReleaseKind() == Ball::kReleaseGoalFrame ? ball.GetGoalFrameContactTime()
                                                                         : ball.GetReleaseTime();
    return GetAiTime() - from;
}

bool BallAtRest(const Ball* ball) { return ball && ball->GetPhysics().m_state == kBallAtRest; }

bool StateIs(int32_t classId) {
    const Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    return state && state->IsA(classId);
}

bool IsMovementRequest(const ReceiverRequest* request) { return request && request->m_movement; }

// The one-two's return passer while his team runs the one-two.
bool IsRunningReturnPasser(const Player* player) {
    Team* team = player ? player->GetTeam() : nullptr;
    return team && team->GetOneTwoTracker().IsActive() && team->GetOneTwoTracker().GetReturnPasser() == player;
}

}  // namespace

// ---- Life ---------------------------------------------------------------------------------

void ReceiverPrivateCore::Start() {
    m_suspensionTime = kNever;
    // If the ball was played, OnBallPlayed has already released everything, so only a race still
    // running needs the full stop.
    if (m_active && !m_ballPlayed) Stop();
    // A touch that chained on into the player's next one-shot action keeps
    // the ball his: no race.
    if (PlayerAction* touch = reception::NewestTouch(); touch && touch->IsA(CLASS_PACONTROL)) {
        auto* control = static_cast<PaControl*>(touch);
        const Player* player = control->GetPlayer();
        const PlayerAction* current = player ? player->GetCurrentAction() : nullptr;
        const bool followUp = current && current->IsA(CLASS_PAONETIME) &&
                              static_cast<const PaOneTime*>(current)->HasFollowUpFlag();
        if (control->IsChained() && (followUp || current == touch)) return;
    }
    ResetStateWords();
    // The phase is made unknown first, because RefreshPhase leaves it alone in a dead ball or a
    // cutscene.
    m_phase = 3;
    RefreshPhase();
    m_active = 1;
    // Holds through the first full update. Meanwhile the path is recorded, planning is forced, and
    // neither the let-it-run decision nor the possession forecast is made.
    m_firstFrame = 1;
    m_planPasses = 0;
    m_letRunOutCounted = 0;
    // Opens the count again, so that CountTouch credits one side with this reception.
    m_countedWinner = -1;
    ++m_starts;
    const Ball* ball = reception::GetBall();
    const Character* last = ball ? ball->GetLastPlayedBy() : nullptr;
    m_lastTouchTeam = last ? last->GetTeamIndex() : -1;
    if (ball) {
        const Vector3 p = reception::BallPosition();
        platform::Tracef(platform::kTraceReceptions, "AI: reception start at (%.1f, %.1f, %.1f), last touch side %d, %.2f s\n",
                         double(p.x), double(p.y), double(p.z), int(m_lastTouchTeam), double(GetAiTime()));
    }
    SetParticipants(true);
}

void ReceiverPrivateCore::Stop() {
    const bool wasActive = m_active != 0;
    // Releasing the last entry would otherwise call Stop again from inside this loop.
    ++m_holdStop;
    DeletePlan();
    for (int32_t i = 0; i < kEntrySlots; ++i) {
        Receiver* entry = m_pEntries[i];
        if (!entry) continue;
        const Player* player = entry->GetPlayer();
        // A player who has the ball, or the return passer of a running one-two, is released
        // without a refresh, so that his role and movement go on.
        const bool keep = player && (player->HasBall() || IsRunningReturnPasser(player));
        ReleaseEntry(i, 0, !keep);
    }
    for (int32_t team = 0; team < 2; ++team) SetHeaderCandidate(team, nullptr);
    --m_holdStop;
    DropTrajectories();
    m_mode = m_firstMode = kUndecided;
    // Clears the lock's end along with the lock, so a later reception does not inherit it.
    m_lockTimeout = kUnset;
    m_phase = 3;
    m_active = 0;
    m_entryCount = 0;
    m_ballPlayed = 0;
    m_ballPlayedValue = 0;
    m_state.updateDone = 0;
    m_state.letRunOut = 0;
    m_winnerLocked = 0;
    ++m_stops;
    if (wasActive) platform::Tracef(platform::kTraceReceptions, "AI: reception stop\n");
}

void ReceiverPrivateCore::OnBallPlayed(Character* character, bool strikeFlag) {
    ++m_plays;
    // Plays are counted even without a reception. A second touch before the next update finds the
    // work already done.
    if (!m_active || m_ballPlayed) return;
    DeletePlan();
    // The reception lives on until the next update decides: a release here
    // never stops it.
    ++m_holdStop;
    for (int32_t i = 0; i < kEntrySlots; ++i) {
        Receiver* entry = m_pEntries[i];
        // Everybody but the one who played the ball is sent back to his ordinary role; his own
        // movement is not to be disturbed.
        if (entry) ReleaseEntry(i, 0, entry->GetPlayer() != character);
    }
    for (int32_t team = 0; team < 2; ++team) SetHeaderCandidate(team, nullptr);
    --m_holdStop;
    DropTrajectories();
    // Tells UpdateAfterPlay what to do next: with the strike flag the reception waits to be
    // stopped, without it a new race starts.
    m_ballPlayedValue = strikeFlag ? 1 : 0;
    m_ballPlayed = 1;
    m_phase = 3;
    m_mode = m_firstMode = kUndecided;
}

void ReceiverCore::NoteReceptionTouch(Character* player) {
    Self().CountTouch(player);
}

void ReceiverPrivateCore::CountTouch(Character* player) {
    // A touch counts only while the ball has not yet been marked as played, so this has to be
    // called before OnBallPlayed.
    if (!m_active || m_ballPlayed || !player) return;
    const int32_t side = player->GetTeamIndex() & 1;
    if (m_countedWinner >= 0) return;
    m_countedWinner = side;
    ++m_sideCounts[side].won;
    // With no earlier touch known the last side is -1, and the win does not count as taken from
    // the other side.
    const bool fromOther = m_lastTouchTeam >= 0 && m_lastTouchTeam != side;
    if (fromOther) ++m_sideCounts[side].wonFromOther;
    const PlayerAction* action = player->IsA(CLASS_PLAYER) ? static_cast<Player*>(player)->GetCurrentAction() : nullptr;
    const ClassRecord* record = action ? &action->GetClassRecord() : nullptr;
    platform::Tracef(platform::kTraceReceptions, "AI: reception won by player %d (side %d%s) with %s\n", int(player->GetPlayerId()), int(side),
                     fromOther ? ", from the other side" : "", record ? record->GetName() : "a touch");
}

// ---- Releases ----------------------------------------------------------------------------

bool ReceiverPrivateCore::IsPlayingTheBall(const PlayerAction& action) {
    const Ball* ball = reception::GetBall();
    if (!ball) return false;
    // Its launch is being carried out (the ball lets the reception go
    // before it records the touch).
    return ball->GetPendingLaunch().m_pAction == &action;
}

// Takes an entry out of its slot, gives its player back to his ordinary role if a refresh is asked
// for, and deletes the entry. Pointers to it are invalid afterwards, and the reception itself may
// have ended.
void ReceiverPrivateCore::ReleaseEntry(int32_t index, int32_t mode, bool refresh) {
    Receiver* entry = GetEntry(index);
    if (!entry) return;
    Player* player = entry->GetPlayer();
    // The mark tells a nested call for the same entry that the first half is already under way, so
    // it goes straight to the removal.
    const bool reentered = m_pReleasing[index] == entry;
    if (!reentered) {
        m_pReleasing[index] = entry;
        // The role must forget the entry before anything below can run its code, or it could reach
        // an entry already deleted.
        if (PrReceiver* role = entry->GetRole()) role->ClearReceiverEntry();
        entry->SetRole(nullptr);
        // His motion has been replaced already, so the entry no longer follows it. The drop also
        // clears the flag that is read further down.
        if (entry->HasFlag(Receiver::kOwnMotion) && entry->GetKeptPlan() && player &&
            player->GetMotionHandle() != entry->GetKeptPlan())
            entry->DropMotionPlan();
        PlayerAction* current = player ? player->GetCurrentAction() : nullptr;
        if (current && (current->IsA(CLASS_PAKEEPERSAVE) || current->IsA(CLASS_PAKEEPERBLOCK) ||
                        current->IsA(CLASS_PAKEEPERCROSS))) {
            // A keeper in the middle of a save, a block or a cross must not get a new role or
            // movement because of the release.
            refresh = false;
        } else if (current && current->IsA(CLASS_PAONETIME) && !entry->HasFlag(Receiver::kOwnMotion) &&
                   current == entry->GetControlAction() && !IsPlayingTheBall(*current)) {
            // Finishing the entry's own action may release the entry again;
            // that inner release completes the work.
            auto* action = static_cast<PaOneTime*>(current);
            // Takes back the signal to start, so that the action is not begun again once it has
            // been finished.
            action->SetSecondFlag(false);
            action->Reposition(0);
            action->Finish();
            // The inner release has deleted the entry, so nothing below may touch it. The mark is
            // cleared only if it is still this entry's.
            if (GetEntry(index) != entry) {
                if (m_pReleasing[index] == entry) m_pReleasing[index] = nullptr;
                return;
            }
        }
    }
    m_pReleasing[index] = nullptr;
    m_pEntries[index] = nullptr;
    // The pairing is a plain pointer, so every other entry that names this one has to drop it
    // before the deletion.
    for (Receiver* other : m_pEntries)
        if (other && other->GetPairedEntry() == entry) other->SetPairedEntry(nullptr);
    // Read now, since the entry is gone when the answer is needed.
    const bool ownMotion = entry->HasFlag(Receiver::kOwnMotion);
    // This drops the reference without touching the player's movement, which ReleaseControlAction
    // would stop when no action is held.
    entry->SetControlAction(nullptr);
    platform::Tracef(platform::kTraceReceptions, "AI: reception release player %d (slot %d), %.2f s\n", int(PlayerIdOf(entry)),
                     int(index), double(GetAiTime()));
    delete entry;
    m_newMarks[index] = 0;
    m_entryCount = uint8_t(CountEntries());
    // A role that gives its own entry back asks without refresh: refreshing
    // then would delete the role while it still runs.
    if (player && refresh) {
        const PlayerRole* current = player->GetCurrentRole();
        const PlayerRole* pending = player->GetPendingRole();
        const bool receiverRole = (current && current->IsA(CLASS_PRRECEIVER)) || (pending && pending->IsA(CLASS_PRRECEIVER));
        if (ownMotion) {
            // His one-shot motion is still playing; a movement request would break it off, so only
            // a receiver's role is refreshed.
            refresh = false;
            const PlayerRole* role = pending ? pending : current;
            if (role && role->IsA(CLASS_PRRECEIVER)) player->RefreshRole();
        } else if (receiverRole) {
            player->RefreshRole();
        }
    }
    (void)mode;
    bool stop = false;
    if (m_winnerIndex == index) {
        m_winnerIndex = -1;
        m_state.winnerFixed = 0;
        // A locked winner's departure ends the race. An unlocked one just leaves the place open
        // for the next comparison.
        stop = m_winnerLocked != 0;
    }
    if (m_entryCount == 0) stop = true;
    if (refresh && player) player->RequestMovement(0.65f, 0, 0, 0);
    // Callers that still walk through the slots hold this back with m_holdStop and decide about
    // the stop themselves.
    if (stop && m_active && !m_holdStop) Stop();
}

void ReceiverPrivateCore::ReleaseReceiver(Character* character, bool refresh) {
    const int32_t index = FindReceiverIndex(character);
    if (index >= 0) ReleaseEntry(index, 0, refresh);
}

void ReceiverPrivateCore::ReleaseHeaderCandidate(Player* player, bool refresh) {
    for (int32_t team = 0; team < 2; ++team) {
        HeaderCandidate* candidate = m_pHeaderCandidates[team];
        if (!candidate || candidate->m_pPlayer != player) continue;
        // The slot is emptied first, so that nothing called from here on finds the candidate
        // through it.
        m_pHeaderCandidates[team] = nullptr;
        // The effect role may have gone meanwhile (a push or a state change
        // gave him another): only a role he still holds forgets the entry.
        const PlayerRole* current = player ? player->GetCurrentRole() : nullptr;
        const PlayerRole* waiting = player ? player->GetPendingRole() : nullptr;
        if (candidate->m_pRole && (current == candidate->m_pRole || waiting == candidate->m_pRole))
            candidate->m_pRole->SetEntry(nullptr);
        delete candidate;
        const PlayerRole* pending = player ? player->GetPendingRole() : nullptr;
        // A player with an effect role already waiting has his next role, and a refresh would
        // replace it.
        if (refresh && player && !(pending && pending->IsA(CLASS_PREFFECT))) player->RefreshRole();
    }
}

void ReceiverPrivateCore::SetHeaderCandidate(int32_t team, HeaderCandidate* candidate) {
    HeaderCandidate* old = m_pHeaderCandidates[team & 1];
    // The core owns its candidates: the one replaced is released and deleted, while setting the
    // same one again keeps it.
    if (old && old != candidate) ReleaseHeaderCandidate(old->m_pPlayer, true);
    m_pHeaderCandidates[team & 1] = candidate;
    if (!candidate) return;
    Player* player = candidate->m_pPlayer;
    if (player) {
        PlayerRole* role = player->GetCurrentRole();
        // A player who already has an effect role keeps it, and the candidate is linked to that
        // role instead of a second one.
        if (role && role->IsA(CLASS_PREFFECT)) {
            candidate->m_pRole = static_cast<PrEffect*>(role);
        } else {
            auto* effect = new PrEffect(player);
            candidate->m_pRole = effect;
            player->SetRole(effect);
        }
    }
    candidate->SubmitPlan();
}

// Ends the player's part in the race and sends him into a dive. It does by hand what ReleaseEntry
// does, with its own rule for when the reception ends.
void ReceiverPrivateCore::StartDeliberateDive(Player* player) {
    const int32_t index = FindReceiverIndex(player);
    Receiver* entry = GetEntry(index);
    if (!entry) return;
    // The entry lets go of its action first, so it does not hold on to one that is about to be
    // interrupted and finished.
    entry->SetControlAction(nullptr);
    if (PlayerAction* current = player->GetCurrentAction()) {
        if (current->IsA(CLASS_PAONETIME)) static_cast<PaOneTime*>(current)->Interrupt(1);
        current->Finish();
    }
    // Finishing the action may have released the entry, so the slot is read again before anything
    // is deleted.
    entry = GetEntry(index);
    if (entry) {
        if (PrReceiver* role = entry->GetRole()) role->ClearReceiverEntry();
        m_pEntries[index] = nullptr;
        for (Receiver* other : m_pEntries)
            if (other && other->GetPairedEntry() == entry) other->SetPairedEntry(nullptr);
        delete entry;
        m_entryCount = uint8_t(CountEntries());
        bool stop = false;
        if (m_winnerIndex == index) {
            m_winnerIndex = -1;
            m_state.winnerFixed = 0;
            stop = m_winnerLocked || m_ballPlayed;
        } else {
            const Receiver* third = m_pEntries[2];
            const bool onlyThird = m_entryCount == 1 && third;
            // Without the diver the race ends if nobody is left, or if only the third slot is
            // filled by a team-mate of his, by an entry without a player or by one with no action.
            stop = m_entryCount == 0 ||
                   (onlyThird && (third->GetPlayer() == nullptr || third->GetPlayer()->GetTeam() == player->GetTeam() ||
                                  !third->GetControlAction()));
        }
        if (stop && m_active) Stop();
    }
    if (const PlayerRole* role = player->GetCurrentRole(); role && role->IsA(CLASS_PRRECEIVER)) player->RefreshRole();
    if (Object* made = CreateById(CLASS_PADELIBERATEDIVE, player)) {
        auto* dive = static_cast<PlayerAction*>(made);
        player->StartAction(dive);
    }
    if (Ball* ball = reception::GetBall()) ball->SetLoose(-1.0f);
}

// ---- The per-frame update ----------------------------------------------------------------

void ReceiverPrivateCore::Update() {
    ++m_updates;
    // A yield answers a contact action made in this frame's serving only: a
    // flag left from an earlier frame would make every loser yield again
    // each frame (sent back to its first stage, its attempts forgotten).
    m_state.yieldRequested = 0;
    // Each step returns true to end the update. m_active is tested as well, since a release inside
    // a step can stop the reception.
    if (UpdateAfterPlay() || !m_active) return;
    RefreshPhase();
    // The answer is handed on to the planning, which then plans again even though other entries
    // remain.
    const bool released = ReleaseDueEntries();
    if (!m_active) return;
    if (PlanAndUpdateRoles(released) || !m_active) return;
    if (UpdateEntries() || !m_active) return;
    if (ArbitrateWinner() || !m_active) return;
    ReleaseClaimedKeeperEntry();
    if (!m_active) return;
    AdvanceRotation();
    if (m_state.letRunOut && !m_letRunOutCounted) {
        // Counted once in a reception, although the decision stays set over several updates.
        m_letRunOutCounted = 1;
        const Ball* ball = reception::GetBall();
        const Character* last = ball ? ball->GetLastPlayedBy() : nullptr;
        // The side that gives the ball up: the one that did not touch it last.
        const int32_t side = last ? 1 - (last->GetTeamIndex() & 1) : 0;
        ++m_sideCounts[side].letRunOut;
        platform::Tracef(platform::kTraceReceptions, "AI: reception let run out (side %d)\n", int(side));
    }
}

bool ReceiverPrivateCore::UpdateAfterPlay() {
    const Ball* ball = reception::GetBall();
    const bool held = ball && ball->GetPossessionState() == Ball::kHeld;
    if ((m_ballPlayed && m_ballPlayedValue) || held) {
        // After a strike or while the ball is held nothing is planned. If a winner was locked at
        // 12.0 s, the reception stays idle until 17.0 s and is then stopped.
        if (m_lockTimeout <= GetAiTime()) Stop();
        return true;
    }
    if (m_ballPlayed) {
        // Played without the strike flag, the ball is up for a new race at once. The update goes
        // on only if Start left the reception active.
        Start();
        return !m_active;
    }
    return false;
}

void ReceiverPrivateCore::RefreshPhase() {
    const Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    // A set piece gives phase 1 and play gives 0; in a dead ball or a cutscene the last phase
    // stands.
    if (state) {
        if (state->IsA(CLASS_GSSETPIECE))
            m_phase = 1;
        else if (!state->IsA(CLASS_GSDEADBALL) && !state->IsA(CLASS_GSCUTSCENE))
            m_phase = 0;
    }
    if (!m_active) return;
    // Copied before the new reading, so the two differ in exactly one update after the ball comes
    // to rest. UpdateMode waits for that difference.
    m_ballRestedDelayed = m_ballRested;
    if (BallAtRest(reception::GetBall())) m_ballRested = 1;
    UpdateMode();
}

bool ReceiverPrivateCore::ReleaseDueEntries() {
    const float now = GetAiTime();
    bool released = false;
    for (int32_t i = 0; i < kEntrySlots && m_active; ++i) {
        Receiver* entry = m_pEntries[i];
        if (!entry) continue;
        // Two kinds of entry end here: an ordinary one when its release time has come, and one
        // that follows a motion when that motion has been replaced.
        if (!entry->HasFlag(Receiver::kOwnMotion)) {
            if (entry->m_releaseTime <= now) {
                // The slot is marked as known to be empty beforehand, so a planned departure does
                // not itself call for a new plan.
                if (i < 2) m_emptySlotMarks[i] = 1;
                ReleaseEntry(i, 0, true);
            }
            continue;
        }
        const Player* player = entry->GetPlayer();
        const bool replaced = player && player->GetMotionHandle() != entry->GetKeptPlan();
        // CheckMotionPlan takes over the new plan itself when the motion turned into a challenge,
        // and the entry then stays.
        if (!replaced || entry->CheckMotionPlan()) continue;
        // The same action planned its motion again (a block tackle or a
        // tackled reaction does so every frame): his motion goes on. Taken
        // as ended, his entry was released and made again every frame beside
        // the winner at the ball. A keeper's entry is still made again: his
        // role decides afresh with it (a save, a block or letting it go).
        if (!entry->HasFlag(Receiver::kKeeperEntry) && entry->GetFollowedAction() &&
            player->GetCurrentAction() == entry->GetFollowedAction()) {
            entry->TakeMotionPlan();
            continue;
        }
        // Needed after the release for the plan's marks, when the entry can no longer be asked.
        const int32_t team = GetEntryTeam(i);
        platform::Tracef(platform::kTraceReceptions, "AI: reception entry of player %d follows a motion replaced\n",
                         int(PlayerIdOf(entry)));
        m_state.released = 1;
        released = true;
        // His team is planned again in this update: the reception goes on
        // without him. Stopped for want of entries, it was started anew in
        // the same frame, each such release in a scramble of tackles and
        // bodies one more start in a run of them. A locked winner's release
        // still ends it.
        const bool hold = !(m_winnerLocked && m_winnerIndex == i);
        if (hold) ++m_holdStop;
        ReleaseEntry(i, 0, true);
        if (hold) --m_holdStop;
        // The release can delete the plan, so it is tested again before the team is opened for
        // planning.
        if (m_pPlan && team >= 0) {
            m_pPlan->m_takesPart[team] = 1;
            m_pPlan->m_firstStep[team] = 1;
            m_pPlan->m_pCurrentReceiver[team] = nullptr;
            m_pPlan->m_thirdEntry = 1;
        }
    }
    return released;
}

// Answers true when the update should end here: after a ball let go, outside live play, or once
// the reception has stopped.
bool ReceiverPrivateCore::PlanAndUpdateRoles(bool released) {
    m_entryCount = uint8_t(CountEntries());
    if (m_state.updateDone) return true;
    bool emptied = false;
    if (m_entryCount == 0 || released) {
        // Nobody is left after the decision to let the ball run out, so no new entries are made
        // and later updates end above.
        if (m_state.letRunOut) {
            m_state.updateDone = 1;
            return true;
        }
    } else {
        for (int32_t team = 0; team < 2; ++team)
            if (!m_pEntries[team] && !m_emptySlotMarks[team]) {
                // The mark makes a vacated slot ask for a plan once, not on every update.
                m_emptySlotMarks[team] = 1;
                emptied = true;
            }
    }
    const Game* game = Game::m_pInstance;
    const bool liveState = game && game->IsStateFlagSet(2);
    const Ball* ball = reception::GetBall();
    const bool toPlan = m_firstFrame || emptied || m_entryCount == 0 || released;
    // A locked winner normally rules out new plans, but a ball at rest allows them again.
    if (ball && !ball->IsOutOfPlay() && toPlan && liveState && (m_ballRested || !m_winnerLocked)) Plan();
    if (!m_active) return true;
    // Outside live play the entries are kept but not worked on; with none left the reception ends.
    if (!liveState) {
        if (CountEntries() == 0) Stop();
        return true;
    }
    for (int32_t i = 0; i < kEntrySlots && m_active; ++i) {
        Receiver* entry = m_pEntries[i];
        // Keepers, followers of a motion and one-two runners are steered elsewhere, and those
        // leaving need no more updates from their roles.
        if (!entry || entry->HasFlag(Receiver::kKeeperEntry) || entry->HasFlag(Receiver::kOwnMotion) ||
            entry->HasFlag(Receiver::kOneTwoRunner) || entry->m_releaseTime < kNever)
            continue;
        if (PrReceiver* role = entry->GetRole()) role->UpdateReception();
    }
    return !m_active;
}

bool ReceiverPrivateCore::UpdateEntries() {
    m_entryCount = uint8_t(CountEntries());
    if (m_entryCount == 0) {
        // With play over and nobody in the race there is nothing to wait for. In live play an
        // empty reception goes on, so that a later plan can fill it.
        if (StateIs(CLASS_GSDEADBALL) || StateIs(CLASS_GSCUTSCENE)) {
            m_firstFrame = 0;
            Stop();
            return true;
        }
        return false;
    }
    if (m_entryCount == 1) {
        for (int32_t i = 0; i < kEntrySlots; ++i)
            if (m_pEntries[i]) {
                UpdateSingleEntry(i);
                break;
            }
    } else {
        UpdateEntryPairs();
    }
    return !m_active;
}

void ReceiverPrivateCore::UpdateSingleEntry(int32_t index) {
    Receiver* entry = GetEntry(index);
    if (!entry) return;
    entry->SetPairedEntry(nullptr);
    // A done entry has had its action started, and a leaving one only waits for its release.
    if (entry->m_releaseTime < kNever || entry->HasFlag(Receiver::kDone)) return;
    if (!m_winnerLocked) {
        if (entry->HasFlag(Receiver::kPrimary) && !m_ballRested) entry->UpdateReactionStage();
        RefreshEntry(entry);
        // Refreshing and serving can each release this entry, so the slot is compared with the old
        // pointer before that pointer is used again.
        if (GetEntry(index) != entry) return;
        ServeRequest(entry, false, -1.0f);
        if (GetEntry(index) != entry) return;
    }
    // A locked winner skips the serving above and gets only this step, since ArbitrateWinner
    // serves him.
    if (!entry->HasFlag(Receiver::kDone)) entry->UpdateEntry();
}

void ReceiverPrivateCore::UpdateEntryPairs() {
    Receiver* first = m_pEntries[0];
    Receiver* second = m_pEntries[1];
    if (first) first->SetPairedEntry(second);
    if (second) second->SetPairedEntry(first);
    if (Receiver* third = m_pEntries[2]) {
        const int32_t team = GetEntryTeam(2);
        // The third entry is paired with the opposing team's slot: for a keeper of team 0 that is
        // slot 1.
        Receiver* other = team >= 0 ? m_pEntries[1 - team] : nullptr;
        third->SetPairedEntry(other);
        // The opponent points back only if he has no pair yet, so the pairing of the two field
        // players comes first.
        if (other && !other->GetPairedEntry()) other->SetPairedEntry(third);
    }
    if (!m_winnerLocked) {
        for (int32_t i = 0; i < 2; ++i) {
            Receiver* entry = m_pEntries[i];
            if (!entry || !entry->HasFlag(Receiver::kPrimary) || entry->HasFlag(Receiver::kDone) ||
                entry->m_releaseTime < kNever)
                continue;
            if (!m_ballRested) entry->UpdateReactionStage();
            // At most one primary entry has its reaction stage decided in an update.
            break;
        }
        if (!m_state.noChange) {
            // All entries are refreshed before any is served, so the serving sees the others in
            // their new state.
            for (int32_t i = 0; i < kEntrySlots && m_active; ++i)
                if (Receiver* entry = m_pEntries[i]) RefreshEntry(entry);
            for (int32_t i = 0; i < kEntrySlots && m_active; ++i)
                if (Receiver* entry = m_pEntries[i]) ServeRequest(entry, false, -1.0f);
        } else {
            // With this mark set only one slot is refreshed and served per update; AdvanceRotation
            // picks the next.
            const int32_t i = m_state.rotatingIndex;
            if (Receiver* entry = GetEntry(i)) RefreshEntry(entry);
            if (Receiver* entry = GetEntry(i); entry && m_active) ServeRequest(entry, false, -1.0f);
        }
    }
    for (int32_t i = 0; i < kEntrySlots && m_active; ++i) {
        Receiver* entry = m_pEntries[i];
        if (entry && !entry->HasFlag(Receiver::kDone) && entry->m_releaseTime >= kNever) entry->UpdateEntry();
    }
}

bool ReceiverPrivateCore::ArbitrateWinner() {
    if (m_winnerLocked) {
        // The lock outlives its entry if the slot was emptied without a stop; the race then begins
        // afresh.
        if (!GetEntry(m_winnerIndex) || CountEntries() == 0) {
            platform::Tracef(platform::kTraceReceptions, "AI: reception restarts: the locked winner is gone\n");
            Stop();
            Start();
            return true;
        }
        // A locked winner whose contact never came would hold the reception
        // for ever: race for the ball again once the ball has come to rest,
        // has gone by him, or 1.5 s have passed since the lock with no
        // action of his on it (a lock comes under 0.3 s before the
        // intercept), and in any case when the lock has run its 5 s.
        const Receiver* winner = GetEntry(m_winnerIndex);
        const float now = GetAiTime();
        // His action counts only once it runs: one still waiting for its
        // contact has not played the ball.
        const PaOneTime* action = winner->GetControlAction();
        const Player* player = winner->GetPlayer();
        const bool acting = action && player && player->GetCurrentAction() == action;
        const PlayerAction* current = player ? player->GetCurrentAction() : nullptr;
        const bool playing = current && current->IsA(CLASS_PAONETIME);
        // With a lock made at 20.0 s the timeout is 25.0 s, so a winner who is not acting is given
        // until 21.5 s. The lock's full run ends the wait even for one who is.
        const bool idle = !acting && (m_ballRested || now >= m_lockTimeout - kLockSeconds + 1.5f ||
                                      (player && !playing && BallGoneBy(*winner)));
        if (idle || m_lockTimeout <= now) {
            // Why, for the counts: his served action ran out or was taken
            // back (none), is held for its time (timed), or never started.
            const char* why = !action ? "no action" : action->IsTimedMode() ? "a timed action" : "an action not started";
            platform::Tracef(platform::kTraceReceptions,
                             "AI: reception restarts: the locked winner never played the ball (%s, %s)\n", why,
                             m_ballRested ? "the ball at rest" : m_lockTimeout <= now ? "the lock ran out"
                             : now >= m_lockTimeout - kLockSeconds + 1.5f ? "1.5 s after the lock" : "the ball gone by");
            Stop();
            Start();
            return true;
        }
        if (MeetAtTheFeet(GetEntry(m_winnerIndex))) return true;
        // A locked winner is not compared any more, but his request is still served on every
        // update.
        ServeWinner(m_winnerIndex);
    } else {
        ChooseWinner();
        if (!m_active) return true;
        // The ball at the feet of a winner whose action still waits for its
        // lock: he stops it rather than let it lie there while the lock never
        // comes (an uncommitted entry is never locked).
        if (!m_winnerLocked && MeetAtTheFeet(GetEntry(m_winnerIndex))) return true;
        // A ball come to rest away from the winner: an action planned for a
        // moving ball will not start now, and a request already taken serves
        // him nothing; he goes to the ball himself.
        if (!m_winnerLocked && m_ballRested && FetchRestingBall(GetEntry(m_winnerIndex))) return true;
        UpdatePossessionForecast();
        for (int32_t i = 0; i < kEntrySlots; ++i)
            if (Receiver* entry = m_pEntries[i]; entry && i != m_winnerIndex) entry->m_loser = 1;
    }
    if (!m_active) return true;
    const Clock* clock = Clock::m_pInstance;
    // Looked for on odd frames only, and not once a winner is locked.
    if (clock && (clock->GetFrameCount() & 1) && !m_winnerLocked) {
        if (Player* blocker = FindHumanBlocker(GetEntryTeam(m_winnerIndex))) {
            StartBlockerTouch(blocker);
            // The blocker's touch has stopped the reception, so the rest of the update must not
            // run.
            return true;
        }
    }
    return false;
}

bool ReceiverPrivateCore::MeetAtTheFeet(Receiver* winner) {
    PaOneTime* pending = winner ? winner->GetControlAction() : nullptr;
    Player* player = winner ? winner->GetPlayer() : nullptr;
    // A contact action that has not started by the time the ball reaches
    // the winner would let it run through him: he stops it as it comes.
    if (!pending || !player) return false;
    PlayerAction* current = player->GetCurrentAction();
    // A running action stops this, unless it is the entry's own touch that would strike too late.
    if (current && !IsTouchTooLate(*winner, *current)) return false;
    const Vector3 ball = reception::BallPosition();
    if (ball.y > kFeetHeight || reception::GroundDistance(ball, player->GetPosition()) > kFeetReach) return false;
    // A served touch started by the lock whose contact is still to come:
    // he ran to the touch's contact point himself while it waited, so the
    // ball meets his body before the touch's foot (the body's knock let
    // the reception go and the touch never played it). He stops it as it
    // comes instead.
    if (current) {
        platform::Tracef(platform::kTraceReceptions, "AI: reception winner %d meets the ball at his feet before his touch's contact\n",
                         int(player->GetPlayerId()));
        // With the flag still set, the entry's next update would start the touch again.
        pending->SetSecondFlag(false);
        player->FinishAction();
        // If he is still in an action he cannot begin a touch at the feet, so the normal course
        // goes on.
        if (player->GetCurrentAction()) return false;
    }
    winner->ReleaseControlAction();
    return TouchAtTheFeet(winner);
}

bool ReceiverPrivateCore::IsTouchTooLate(const Receiver& winner, const PlayerAction& current) {
    // Only the entry's own served touch, running and not yet struck, whose
    // contact lies more than a frame ahead (one due now strikes itself).
    const PaOneTime* touch = winner.GetControlAction();
    if (&current != touch || !touch->IsA(CLASS_PACONTROL) || touch->IsStruck() || touch->IsTimedMode() ||
        IsPlayingTheBall(current))
        return false;
    return touch->GetContactTime() - GetAiTime() > reception::FrameTime() + 1e-5f;
}

bool ReceiverPrivateCore::FetchRestingBall(Receiver* winner) {
    Player* player = winner ? winner->GetPlayer() : nullptr;
    if (!player) return false;
    // A keeper's save was planned for a moving ball: at rest it never comes
    // to his hands, and he would hold the save (and the ball lie there, the
    // reception's only entry his) for good.
    if (const PlayerAction* current = player->GetCurrentAction()) {
        if (!current->IsA(CLASS_PAKEEPERSAVE)) return false;
        platform::Tracef(platform::kTraceReceptions, "AI: keeper %d gives up his save for the ball at rest\n",
                         int(player->GetPlayerId()));
        player->FinishAction();
        if (player->GetCurrentAction()) return false;
    }
    // Tested first, because ReleaseControlAction stops the player's movement when there is no
    // action to release.
    if (winner->GetControlAction()) winner->ReleaseControlAction();
    return TouchAtTheFeet(winner);
}

bool ReceiverPrivateCore::IsKeeperSaving(const Receiver& entry) {
    const PaOneTime* action = entry.GetControlAction();
    return entry.HasFlag(Receiver::kKeeperEntry) && action && action->IsA(CLASS_PAKEEPERSAVE);
}

bool ReceiverPrivateCore::BallGoneBy(const Receiver& winner) {
    const Ball* ball = reception::GetBall();
    const Player* player = winner.GetPlayer();
    if (!ball || !player) return false;
    const BallVec v = ball->GetPhysics().GetVelocity();
    // The direction of a ball that hardly moves says nothing, so a slow one does not count as gone
    // by.
    if (v.x * v.x + v.z * v.z <= kGoneBySpeed * kGoneBySpeed) return false;
    const Vector3 at = reception::BallPosition();
    const auto beyond = [&](const Vector3& point) {
        const Vector3 away = reception::Ground(at - point);
        // The ball must be far enough from the point and moving away from it. At x 10 and rolling
        // towards larger x, it has passed a point at x 4 if 6 exceeds kGoneByDistance, but not one
        // at x 12.
        return away.LengthSquared() > kGoneByDistance * kGoneByDistance && away.x * v.x + away.z * v.z > 0.0f;
    };
    // Both tests are needed: a ball past the player may still be coming to his intercept point,
    // and the other way round.
    return beyond(player->GetPosition()) && beyond(winner.m_interceptPoint);
}

void ReceiverPrivateCore::ReleaseClaimedKeeperEntry() {
    Receiver* third = m_pEntries[2];
    // A keeper with an action of his own is still in the race and is left alone.
    if (!third || !third->HasFlag(Receiver::kKeeperEntry) || third->GetControlAction()) return;
    PrReceiver* role = third->GetRole();
    const Player* player = third->GetPlayer();
    // The keeper's role claims the ball: he holds it, a block or miss of his
    // waits to be started, or he went into a tackle.
    if (role && role->IsA(CLASS_PRKEEPERRCV) &&
        ((player && player->HasBall()) || GameServices::SetPieces().KeeperCheckClaim(role))) {
        platform::Tracef(platform::kTraceReceptions, "AI: reception keeper %d claims the ball\n", int(PlayerIdOf(third)));
        ReleaseEntry(2, 0, true);
    }
}

void ReceiverPrivateCore::AdvanceRotation() {
    m_firstFrame = 0;
    // Without this mark every slot is served in each update and no turn has to be kept.
    if (!m_state.noChange) return;
    int32_t index = m_state.rotatingIndex;
    // Looks for the next filled slot, going round. With entries in slots 0 and 2, the turn passes
    // from 0 over the empty 1 to 2.
    for (int32_t step = 0; step < 4; ++step) {
        index = (index + 1) % kEntrySlots;
        if (m_pEntries[index]) break;
    }
    m_state.rotatingIndex = index;
}

// ---- The winner --------------------------------------------------------------------------

void ReceiverPrivateCore::LockWinner() {
    Receiver* winner = GetEntry(m_winnerIndex);
    if (!winner) return;
    // The start of the lock is not stored; ArbitrateWinner finds it by taking the lock's length
    // off this time.
    m_lockTimeout = GetAiTime() + kLockSeconds;
    m_winnerLocked = 1;
    platform::Tracef(platform::kTraceReceptions, "AI: reception winner %d locked (intercept in %.2f s)\n",
                     int(PlayerIdOf(winner)), InterceptIn(winner, GetAiTime()));
    // The losers give up before the winner is acted on. The winner is read again below, as their
    // releases run code of roles and actions.
    for (int32_t i = 0; i < kEntrySlots && m_active; ++i) {
        Receiver* entry = m_pEntries[i];
        if (entry && i != m_winnerIndex && entry->m_releaseTime >= kNever) GiveUp(entry, true);
    }
    winner = GetEntry(m_winnerIndex);
    // A committed winner does not play the ball: he is released 0.1 s later and the reception is
    // marked as let run out.
    if (winner && winner->m_committed) {
        Commit(winner, 0.1f);
        m_state.letRunOut = 1;
        return;
    }
    // The lock is a served first touch's contact phase: it starts on the
    // entry's next update. Nothing else starts a touch still waiting, so
    // a locked winner only watched the ball come until the reception was
    // started again. A pass or a shot keeps its own timing, and an action
    // already running (a keeper's save his role started) its own phase.
    const Player* player = winner ? winner->GetPlayer() : nullptr;
    PaOneTime* action = winner ? winner->GetControlAction() : nullptr;
    if (action && action->IsA(CLASS_PACONTROL) && !action->IsTimedMode() && !(player && player->GetCurrentAction() == action))
        action->SetSecondFlag(true);
}

void ReceiverPrivateCore::ChooseWinner() {
    const float now = GetAiTime();
    Receiver* winner = GetEntry(m_winnerIndex);
    // The lock comes when a committed winner is less than 0.3 s from his intercept, or when the
    // winner's action is about to strike.
    if (winner && ((winner->m_committed && winner->m_interceptTime - now < 0.3f) || winner->IsArriving())) {
        LockWinner();
        return;
    }
    if (winner) {
        for (int32_t i = 0; i < kEntrySlots && m_active; ++i) {
            Receiver* entry = m_pEntries[i];
            // A keeper's save under way is not given up for the winner: it was
            // timed before anybody else's interception (an opponent due
            // first makes him drop it himself), and a team-mate winner with no
            // interception of his own took it from him while the ball rolled
            // into the goal.
            if (entry && i != m_winnerIndex && entry->m_releaseTime >= kNever && entry->IsArriving() &&
                !IsKeeperSaving(*entry))
                GiveUp(entry, entry->HasFlag(Receiver::kKeeperEntry));
        }
        if (!m_active) return;
        // The releases above may have reached the winner too, so the old pointer is not trusted.
        winner = GetEntry(m_winnerIndex);
    }
    if (!winner) m_state.winnerFixed = 0;
    bool changed = false;
    bool kept = false;
    if (!m_state.winnerFixed) {
        // The better of the two team entries meets the third slot. An empty pair gives -1, which
        // loses to any entry there.
        const int32_t result = CompareEntries(CompareEntries(0, 1), 2);
        if (result < 0) return;
        if (result == m_winnerIndex) {
            kept = true;
            // Within 0.1 s of an air intercept the present winner is fixed, so the comparison is
            // not made again while his entry stays.
            if (m_mode == kAirReception && winner->m_interceptTime - now < 0.1f) m_state.winnerFixed = 1;
        } else {
            const PaOneTime* action = m_pEntries[result]->GetControlAction();
            if (action && action->IsTimedMode()) {
                ServeWinner(result);
                if (!m_active) return;
                // A timed action takes the ball from a winner only once it
                // runs; with no winner left to take it from (his entry gone)
                // the best entry wins as he is. Waiting for his action to
                // run, nobody won: a ball come to rest was fetched by no
                // one, and lay untouched to half time.
                const Receiver* challenger = GetEntry(result);
                const PaOneTime* served = challenger ? challenger->GetControlAction() : nullptr;
                // A challenger with a timed action replaces a winner only if the serving gave him
                // one that runs; if there is no winner he needs just his entry.
                changed = challenger && (!winner || (served && !served->IsTimedMode()));
            } else {
                changed = true;
            }
            if (changed) {
                SetWinner(result);
                const Receiver* entry = GetEntry(result);
                platform::Tracef(platform::kTraceReceptions, "AI: reception winner player %d (side %d, %s), intercept in %.2f s\n",
                                 int(PlayerIdOf(entry)), int(GetEntryTeam(result)), ModeName(m_mode),
                                 InterceptIn(entry, now));
            }
        }
    }
    // Losers yield when the winner changes, and also when he stays the same but the yield flag was
    // raised during this update.
    if (changed || (kept && m_state.yieldRequested))
        for (int32_t i = 0; i < kEntrySlots && m_active; ++i)
            if (i != m_winnerIndex) YieldToWinner(i);
    if (!m_active || m_winnerIndex < 0) return;
    ServeWinner(m_winnerIndex);
    if (!m_active) return;
    if (GetEntry(m_winnerIndex) && !m_firstFrame) DecideLetItRunOut();
    if (!m_active) return;
    // Done last, since the serving of the entries is what may have set a loser's window.
    ReopenLoserWindows();
}

void ReceiverPrivateCore::YieldToWinner(int32_t index) {
    Receiver* entry = GetEntry(index);
    Receiver* winner = GetEntry(m_winnerIndex);
    // The third slot does not yield, and an entry on its way out has nothing left to adjust.
    if (!entry || index >= 2 || index == m_winnerIndex || entry->m_releaseTime < kNever) return;
    if (m_mode == kGroundReception) {
        // On the ground a loser timed to the pass gets the open window back, and his request is
        // put up again so that it is served anew.
        if (entry->m_reactionStage == 2 || entry->m_reactionStage == 3) {
            entry->SetTimingWindow(1, Receiver::kUnset, kNever, 0.0f);
            ReinstateRequest(entry);
        }
        return;
    }
    if (!winner) return;
    PaOneTime* own = entry->GetControlAction();
    const PaOneTime* theirs = winner->GetControlAction();
    // In the air this needs an action on both sides, and the winner's must be running rather than
    // timed, or there is no contact point to go to.
    if (!own || !theirs || theirs->IsTimedMode()) return;
    const PrReceiver* role = entry->GetRole();
    if (!role || !role->GetPreviousRequest()) return;
    const PrReceiver* winnerRole = winner->GetRole();
    const ReceiverRequest* winnerPrevious = winnerRole ? winnerRole->GetPreviousRequest() : nullptr;
    // A winner about to dive offers no duel. One without an earlier request is accepted only if he
    // is in the keeper's slot.
    if (winnerPrevious ? winnerPrevious->m_dive != 0 : !winner->HasFlag(Receiver::kKeeperEntry)) return;
    const Vector3 point = theirs->GetPlan() ? theirs->GetContactPoint() : winner->m_interceptPoint;
    // It is a duel only if the winner meets the ball before it lands and above 1.3: a contact at
    // 1.8 counts, one at 1.1 does not.
    m_state.duelFlag = winner->m_interceptTime <= m_landingTime && point.y > 1.3f ? 1 : 0;
    own->MoveToAndWait(point, winner->m_interceptTime, m_state.duelFlag != 0);
}

// Gives the better of two slots, or -1 if both are empty. The rules are tried in order and the
// first that separates the two decides. Ties among lost entries and on the ground keep the present
// winner before a random draw, so that he does not change from frame to frame.
int32_t ReceiverPrivateCore::CompareEntries(int32_t a, int32_t b) {
    Receiver* ea = GetEntry(a);
    Receiver* eb = GetEntry(b);
    if (!ea) return eb ? b : -1;
    if (!eb) return a;
    Random& random = Random::IntGenerator();
    // 1. A leaving entry loses.
    if (ea->m_releaseTime < kNever) return b;
    if (eb->m_releaseTime < kNever) return a;
    // 2. A claimed ball.
    if (ea->HasFlag(Receiver::kClaimed)) return a;
    if (eb->HasFlag(Receiver::kClaimed)) return b;
    // 3. Lost entries.
    const bool lostA = ea->IsLost(), lostB = eb->IsLost();
    if (lostA && lostB) {
        if (a == m_winnerIndex) return a;
        if (b == m_winnerIndex) return b;
        return random.GetInt(2) ? b : a;
    }
    if (lostA) return b;
    if (lostB) return a;
    // 4. A goalkeeper entry needs a live contact action.
    auto keeperOut = [](const Receiver* e) {
        // Only a keeper's entry can fail here; a field player without an action passes.
        if (!e->HasFlag(Receiver::kKeeperEntry)) return false;
        const PaOneTime* action = e->GetControlAction();
        return !action || action->IsInterrupted() || action->IsTimedMode();
    };
    if (keeperOut(ea)) return b;
    if (keeperOut(eb)) return a;
    // 5. A contact action with a request behind it.
    auto ready = [](const Receiver* e) {
        if (!e->GetControlAction()) return false;
        return e->HasFlag(Receiver::kKeeperEntry) || reception::RoleHasPreviousRequest(e->GetRole());
    };
    const bool readyA = ready(ea), readyB = ready(eb);
    if (readyA != readyB) return readyA ? a : b;
    // 6. The earlier intercept.
    const float frame = reception::FrameTime() + 1e-5f;
    // Intercepts within one frame of each other count as equal and go on to the finer rules.
    if (std::fabs(ea->m_interceptTime - eb->m_interceptTime) > frame)
        return ea->m_interceptTime < eb->m_interceptTime ? a : b;
    if (m_mode == kAirReception) {
        // 7. Equal times in the air.
        const bool keeperA = ea->HasFlag(Receiver::kKeeperEntry), keeperB = eb->HasFlag(Receiver::kKeeperEntry);
        if (keeperA != keeperB) return keeperA ? a : b;
        const Player* pa = ea->GetPlayer();
        const Player* pb = eb->GetPlayer();
        if (pa && pb) {
            const float da = reception::GroundDistance(pa->GetPosition(), ea->m_interceptPoint);
            const float db = reception::GroundDistance(pb->GetPosition(), eb->m_interceptPoint);
            const Vector3 ball = reception::BallPosition();
            // When both already stand within 2.5 of their intercept points, the one nearer to the
            // ball is taken.
            if (da <= 2.5f && db <= 2.5f)
                return reception::GroundDistance(pa->GetPosition(), ball) <= reception::GroundDistance(pb->GetPosition(), ball)
                           ? a
                           : b;
            // One close and the other more than 5 away is clear enough. Anything between, such as
            // 2 against 4, is left to the requests.
            if (da <= 2.5f && db > 5.0f) return a;
            if (db <= 2.5f && da > 5.0f) return b;
        }
        auto previous = [](const Receiver* e) {
            const PrReceiver* role = e->GetRole();
            return role ? role->GetPreviousRequest() : nullptr;
        };
        const ReceiverRequest* qa = previous(ea);
        const ReceiverRequest* qb = previous(eb);
        const bool moveA = IsMovementRequest(qa), moveB = IsMovementRequest(qb);
        // A keeper, or a player whose request is more than a movement, beats one who is merely
        // moving there.
        const bool otherA = keeperA || (qa && !moveA), otherB = keeperB || (qb && !moveB);
        if (otherA && moveB) return a;
        if (otherB && moveA) return b;
        const int32_t* preferred = m_state.preferred;
        if (moveA && moveB) {
            // For two movers the second preference is looked at before the first; in all other
            // cases only the first counts.
            for (int32_t k = 1; k >= 0; --k)
                if (preferred[k] == a || preferred[k] == b) return preferred[k];
        } else if (preferred[0] == a || preferred[0] == b) {
            return preferred[0];
        }
        // A claim chance of 44 for a lets him win on draws up to 44.
        return random.GetInt(100) <= ea->m_claimChance ? a : b;
    }
    // 8. Equal times on the ground.
    const bool primaryA = ea->HasFlag(Receiver::kPrimary), primaryB = eb->HasFlag(Receiver::kPrimary);
    if (primaryA != primaryB) return primaryA ? a : b;
    if (a == m_winnerIndex) return a;
    if (b == m_winnerIndex) return b;
    return random.GetInt(2) ? b : a;
}

void ReceiverPrivateCore::ServeWinner(int32_t index) {
    Receiver* entry = GetEntry(index);
    if (!entry) return;
    ServeRequest(entry, false, -1.0f);
    // The serving may have released the entry, and its loser mark must not be written then.
    if (GetEntry(index) != entry) return;
    entry->m_loser = 0;
}



void ReceiverPrivateCore::ReopenLoserWindows() {
    for (int32_t i = 0; i < kEntrySlots; ++i) {
        Receiver* entry = m_pEntries[i];
        // Windows timed to a pass are for the winner; a loser goes back to the open one so that he
        // is free to react.
        if (entry && i != m_winnerIndex && entry->m_reactionStage > 1)
            entry->SetTimingWindow(1, Receiver::kUnset, kNever, 0.0f);
    }
}

void ReceiverPrivateCore::HoldBackComputer() {
    Receiver* entries[2] = {m_pEntries[0], m_pEntries[1]};
    if (!entries[0] || !entries[1]) return;
    bool chooser[2];
    for (int32_t side = 0; side < 2; ++side) {
        const Player* player = entries[side]->GetPlayer();
        const Team* team = player ? player->GetTeam() : nullptr;
        chooser[side] = team && team->GetChosenActionRecord() != nullptr;
    }
    // Holds somebody back only when exactly one of the two teams has a chosen action record.
    if (chooser[0] == chooser[1]) return;
    for (const Receiver* entry : entries) {
        const PaOneTime* action = entry->GetControlAction();
        // With an action already locked or a side already out, a delay would come too late to
        // matter.
        if ((action && action->IsLocked()) || entry->IsLost()) return;
    }
    static const float kBase[4] = {0.1f, 0.2f, 0.3f, 0.5f};
    const int32_t difficulty = gMatchData.difficulty;
    float delay = difficulty >= 0 && difficulty < 4 ? kBase[difficulty] : 0.0f;
    if (m_firstMode == kAirReception) delay *= 0.5f;
    const Ball* ball = reception::GetBall();
    // The time already gone since the release counts towards the delay. At difficulty 2 in an air
    // reception, 0.05 s after the release, 0.3 * 0.5 - 0.05 leaves 0.10 s.
    if (ball) delay -= TimeSinceRelease(*ball);
    if (delay > 0.0f) entries[chooser[0] ? 0 : 1]->m_holdBack = delay;
}

void ReceiverPrivateCore::UpdatePossessionForecast() {
    const Receiver* winner = GetEntry(m_winnerIndex);
    const Ball* ball = reception::GetBall();
    Game* game = Game::m_pInstance;
    if (!winner || !ball || !game || m_state.forecastDone || m_firstFrame || m_phase == 1) return;
    // While both teams have an entry the ball is contested and nothing can be foretold.
    if (m_pEntries[0] && m_pEntries[1]) return;
    // Waits until more than two frames have passed since the release.
    if (TimeSinceRelease(*ball) <= 2.0f * reception::FrameTime()) return;
    if (m_winnerIndex == kThirdSlot) {
        // A winner in the third slot ends the forecast for this reception, without reporting any
        // gain.
        m_state.forecastDone = 1;
        return;
    }
    Player* player = winner->GetPlayer();
    // Reported only when the winner's side is not the one that last had control.
    if (player && player->GetTeamIndex() != game->GetLastControllingSide()) game->OnPossessionGained(1, player);
}

// Finds the nearest human-controlled player whose body is practically at a loose, low ball. The
// winner's team is left out, since it is already getting the ball.
Player* ReceiverPrivateCore::FindHumanBlocker(int32_t skipTeam) {
    const Ball* ball = reception::GetBall();
    const Game* game = Game::m_pInstance;
    if (!ball || !game || ball->GetPossessionState() != Ball::kLoose) return nullptr;
    const float since = TimeSinceRelease(*ball);
    const Vector3 at = reception::BallPosition();
    if (since <= 0.1f || at.y > 0.2f) return nullptr;
    static const float kRadius[4] = {0.4f, 0.38f, 0.35f, 0.33f};
    const int32_t difficulty = gMatchData.difficulty;
    // A difficulty outside the table gets the smallest radius, 0.25.
    const float radius = difficulty >= 0 && difficulty < 4 ? kRadius[difficulty] : 0.25f;
    const bool atRest = BallAtRest(ball);
    // Distances are compared as squares. A radius of 0.4 gives 0.16, and a ball at rest widens
    // that to 0.192.
    const float reach = radius * radius * (atRest ? 1.2f : 1.0f);
    const Character* kicker = ball->GetLastPlayedBy();
    Player* best = nullptr;
    float bestDistance = 9e20f;
    for (int32_t side = 0; side < 2; ++side) {
        if (side == skipTeam) continue;
        Team* team = game->GetTeam(side);
        if (!team) continue;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* player = team->GetPlayer(i);
            if (!player || !player->GetController() || player->IsHurt() || player->IsLyingDown()) continue;
            // A tackle plays the ball by its own rules, so a player in one is passed over.
            if (const PlayerAction* action = player->GetCurrentAction(); action && action->IsA(CLASS_PATACKLE)) continue;
            if (player == kicker || since <= 0.05f || player->GetPlanType() != 12) continue;
            const MotionHistory* history = player->GetMotionHistory();
            if (!history || history->GetLatestSpeedValue() <= 0.5f) continue;
            auto distance2 = [&](int32_t joint) {
                const Vector3 d = player->GetJointPosition(joint) - at;
                return d.x * d.x + d.y * d.y + d.z * d.z;
            };
            float d = distance2(26);
            // The nearer of the two joints decides.
            const float other = distance2(22);
            if (other < d) d = other;
            bool near = d <= reach;
            if (!near && atRest) {
                // For a ball at rest a third joint may do as well, but within a tighter limit: 0.7
                // of 0.192 is 0.134, again as a square.
                const float body = distance2(2);
                if (body <= reach * 0.7f) near = true, d = body;
            }
            // The best is kept across both teams, not per side.
            if (near && d < bestDistance) best = player, bestDistance = d;
        }
    }
    return best;
}

void ReceiverPrivateCore::StartBlockerTouch(Player* blocker) {
    platform::Tracef(platform::kTraceReceptions, "AI: reception ended by player %d at the ball\n", int(blocker->GetPlayerId()));
    // All entries are released under the hold and the reception is stopped once afterwards, before
    // the new touch begins.
    ++m_holdStop;
    for (int32_t i = 0; i < kEntrySlots; ++i)
        if (m_pEntries[i]) ReleaseEntry(i, 0, true);
    --m_holdStop;
    Stop();
    Vector3 direction = reception::GroundUnit(blocker->GetDirection());
    // A player standing still has no direction of movement, so the way he faces is used.
    if (direction.LengthSquared() <= 0.0f) direction = reception::GroundUnit(blocker->GetOrientation());
    const float top = blocker->GetMaxSpeed();
    const float share = top > 0.0f ? blocker->GetSpeed() / top : 0.0f;
    const bool soft = share <= 0.65f;
    auto* control = new PaControl(blocker);
    control->SetTouch(direction, !soft, 1.0f);
    control->Configure(true, false, 1, 2);
    // The faster he runs, the further the ball goes ahead of him: 4.5 at half his top speed, 7 at
    // full speed.
    Vector3 target = reception::BallPosition() + direction * (2.0f + 5.0f * share);
    target.y = 0.0f;
    target.w = 1.0f;
    control->SetLaunch(target, 1.2f);
    control->Start();
}

// ---- Character contact -------------------------------------------------------------------------

int32_t ReceiverPrivateCore::OnCharacterContact(Character* a, Character* b) {
    const float now = GetAiTime();
    // The answers are 0 for two who do not meet in an air reception, 1 to leave things as they
    // are, 2 when the mover is not at his point, and 4 when the other has become the winner. At
    // most one contact in a frame gets past this line.
    if (now - m_lastContactTime <= reception::FrameTime() + 1e-5f || !StateIs(CLASS_GSNORMALPLAY)) return 1;
    const int32_t ia = FindReceiverIndex(a), ib = FindReceiverIndex(b);
    if (ia < 0 || ib < 0 || m_mode != kAirReception) return 0;
    m_lastContactTime = now;
    Receiver* ea = m_pEntries[ia];
    Receiver* eb = m_pEntries[ib];
    const PaOneTime* actionA = ea->GetControlAction();
    // The mover's running action knows his contact point better than the entry does; a timed one
    // does not count.
    const Vector3 pa = actionA && !actionA->IsTimedMode() ? actionA->GetContactPoint() : ea->m_interceptPoint;
    const Vector3 pb = eb->m_interceptPoint;
    // Two players who hardly move have no run-in to settle.
    if (a->GetSpeed() <= 0.2f && b->GetSpeed() <= 0.2f) return 1;
    auto near2 = [](const Vector3& x, const Vector3& y) {
        const float dx = x.x - y.x, dz = x.z - y.z;
        return dx * dx + dz * dz;
    };
    // These are squared distances as well, so 0.3 means about 0.55 from the point.
    const bool nearA = near2(a->GetPosition(), pa) <= 0.3f;
    const bool nearB = near2(b->GetPosition(), pb) <= 0.3f;
    if (!nearA) {
        const Vector3 ab = reception::GroundUnit(b->GetPosition() - a->GetPosition());
        // The other stands ahead of the mover along the ball's path, within about 26 degrees of
        // it.
        const bool along = ab.x * m_receptionDirection.x + ab.z * m_receptionDirection.z >= 0.9f;
        // The winner can change by contact once per reception; the mark is cleared when the next
        // one starts.
        if ((nearB || along) && !m_swapDone) {
            ServeWinner(ib);
            // Serving may have released the entry, so it is read from its slot again.
            eb = GetEntry(ib);
            const PaOneTime* actionB = eb ? eb->GetControlAction() : nullptr;
            if (actionB && !actionB->IsTimedMode()) {
                m_swapDone = 1;
                SetWinner(ib);
                // Both preferences go to the new winner, so that later ties in the air do not hand
                // the ball back.
                m_state.preferred[0] = m_state.preferred[1] = ib;
                platform::Tracef(platform::kTraceReceptions, "AI: reception winner player %d by the run-in\n", int(PlayerIdOf(eb)));
                YieldToWinner(ia);
                return 4;
            }
        }
        return 2;
    }
    if (PaOneTime* actionB = eb->GetControlAction(); actionB && actionB->IsTimedMode()) {
        Vector3 point = b->GetPosition();
        // Closer than 0.4 to the mover, he is placed 0.7 away from him instead, so that the two do
        // not wait on the same spot.
        if (near2(b->GetPosition(), a->GetPosition()) < 0.16f)
            point = a->GetPosition() + reception::GroundUnit(b->GetPosition() - a->GetPosition()) * 0.7f;
        point.w = 1.0f;
        actionB->MoveToPoint(point);
        eb->m_interceptPoint = point;
    }
    return 1;
}

}  // namespace Ai
