#include "ai/ballplay/ReceiverCore.h"

#include <cmath>

#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceptionPlan.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "data/MatchData.h"

namespace Ai {

// ---- The base's queries ---------------------------------------------------------

const ReceiverPrivateCore& ReceiverCore::Self() const { return static_cast<const ReceiverPrivateCore&>(*this); }
ReceiverPrivateCore& ReceiverCore::Self() { return static_cast<ReceiverPrivateCore&>(*this); }

Character* ReceiverCore::GetReceiver(int32_t side) const {
    const Receiver* entry = Self().m_pEntries[side & 1];
    return entry ? entry->GetPlayer() : nullptr;
}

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

float ReceiverCore::GetPredictedInterceptTime() const {
    const ReceiverPrivateCore& self = Self();
    const Receiver* entry = self.GetEntry(self.m_winnerIndex);
    return entry && !entry->IsLost() ? entry->m_interceptTime : 9e20f;
}

int32_t ReceiverCore::GetPredictedInterceptPos(Vector3& position) const {
    const ReceiverPrivateCore& self = Self();
    const Receiver* entry = self.GetEntry(self.m_winnerIndex);
    if (!entry || entry->IsLost()) return 0;
    if (entry->m_interceptTime < GetAiTime() - 1e-5f || entry->m_interceptTime >= 9e20f) return 0;
    position = entry->m_interceptPoint;
    return 1;
}

int32_t ReceiverCore::HasPassInFlight() const { return GetPredictedInterceptTime() < 9e20f ? 1 : 0; }

int32_t ReceiverCore::IsReceiver(const Character* character) const { return FindReceiverIndex(character) >= 0; }

int32_t ReceiverCore::FindReceiverIndex(const Character* character) const {
    if (!character) return -1;
    for (int32_t i = 0; i < kEntrySlots; ++i)
        if (const Receiver* entry = Self().m_pEntries[i]; entry && entry->GetPlayer() == character) return i;
    return -1;
}

int32_t ReceiverCore::TestPair(const Character* mover, const Character* other) const {
    (void)mover, (void)other;
    return 0;
}

const ReceiverCore::SideCounts& ReceiverCore::GetSideCounts(int32_t side) const { return Self().m_sideCounts[side & 1]; }
void ReceiverCore::ClearSideCounts() {
    for (SideCounts& counts : Self().m_sideCounts) counts = SideCounts();
}

void ReceiverCore::Reset() { ++Self().m_resets; }
void ReceiverCore::MatchStart() { Self().m_active = 1; }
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

void ReceiverPrivateCore::ResetStateWords() {
    m_ballPlayed = 0;
    m_ballPlayedValue = 0;
    m_state = StateWords();
    m_swapDone = 0;
    m_lockTimeout = kUnset;
    m_ballRested = m_ballRestedDelayed = 0;
    for (int32_t i = 0; i < kEntrySlots; ++i) m_newMarks[i] = 0, m_emptySlotMarks[i] = 1;
    m_winnerLocked = 0;
    m_windowMiddle = m_windowStart = m_windowEnd = -1.0f;
    m_restartClearTime = -1.0f;
    m_landingTime = -1.0f;
    m_mode = m_previousMode = m_firstMode = kUndecided;
    m_bounceSegment = -1;
    m_lastContactTime = -1.0f;
}

void ReceiverPrivateCore::Start() {
    m_suspensionTime = kNever;
    ResetStateWords();
    m_active = 1;
    m_firstFrame = 1;
    ++m_starts;
}

void ReceiverPrivateCore::Update() { ++m_updates; }

int32_t ReceiverPrivateCore::OnCharacterContact(Character* a, Character* b) {
    (void)a, (void)b;
    return 0;
}

void ReceiverPrivateCore::Stop() {
    DeletePlan();
    for (int32_t i = 0; i < kEntrySlots; ++i)
        if (m_pEntries[i]) ReleaseEntry(i, 0, true);
    for (int32_t team = 0; team < 2; ++team) SetHeaderCandidate(team, nullptr);
    DropTrajectories();
    m_mode = m_firstMode = kUndecided;
    m_lockTimeout = kUnset;
    m_phase = 3;
    m_active = 0;
    m_entryCount = 0;
    m_ballPlayed = 0;
    m_ballPlayedValue = 0;
    m_state.updateDone = 0;
    m_state.letRunOut = 0;
    ++m_stops;
}

void ReceiverPrivateCore::OnBallPlayed(Character* character, bool strikeFlag) {
    (void)character, (void)strikeFlag;
    ++m_plays;
}

void ReceiverPrivateCore::ReleaseHeaderCandidate(Player* player, bool refresh) {
    for (int32_t team = 0; team < 2; ++team) {
        HeaderCandidate* candidate = m_pHeaderCandidates[team];
        if (!candidate || candidate->m_pPlayer != player) continue;
        m_pHeaderCandidates[team] = nullptr;
        delete candidate;
        if (refresh && player) player->RefreshRole();
    }
}

void ReceiverPrivateCore::ReleaseReceiver(Character* character, bool refresh) {
    const int32_t index = FindReceiverIndex(character);
    if (index >= 0) ReleaseEntry(index, 0, refresh);
}

// ---- Entries -----------------------------------------------------------------------

void ReceiverPrivateCore::SetEntry(int32_t index, Receiver* entry) {
    if (index < 0 || index >= kEntrySlots) return;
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

void ReceiverPrivateCore::ReleaseEntry(int32_t index, int32_t mode, bool refresh) {
    (void)mode;
    Receiver* entry = GetEntry(index);
    if (!entry) return;
    m_pEntries[index] = nullptr;
    for (Receiver* other : m_pEntries)
        if (other && other->GetPairedEntry() == entry) other->SetPairedEntry(nullptr);
    Player* player = entry->GetPlayer();
    PrReceiver* role = entry->GetRole();
    if (role) role->SetReceptionEntry(nullptr);
    entry->DropMotionPlan();
    entry->SetControlAction(nullptr);
    delete entry;
    if (m_winnerIndex == index) {
        m_winnerIndex = -1;
        m_state.winnerFixed = 0;
    }
    m_entryCount = uint8_t(CountEntries());
    if (refresh && player) {
        const PlayerRole* current = player->GetCurrentRole();
        const PlayerRole* pending = player->GetPendingRole();
        if ((current && current->IsA(CLASS_PRRECEIVER)) || (pending && pending->IsA(CLASS_PRRECEIVER)))
            player->RefreshRole();
    }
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
    for (int32_t i = 0; i < 2; ++i)
        if (m_pEntries[i]) ReleaseEntry(i, 0, true);
}

void ReceiverPrivateCore::SetWinner(int32_t index) { m_winnerIndex = index >= 0 && index < kEntrySlots ? index : -1; }

// ---- Entry operations ----------------------------------------------------------------

void ReceiverPrivateCore::Commit(Receiver* entry, float delay) {
    if (!entry) return;
    Player* player = entry->GetPlayer();
    if (player && player->GetCurrentAction()) return;
    entry->ReleaseControlAction();
    entry->m_releaseTime = GetAiTime() + delay;
    if (player) player->RequestMovement(0.15f + Random::FloatGenerator().GetFloat(0.195f), 0, 0, 0);
}

void ReceiverPrivateCore::GiveUp(Receiver* entry, bool forced) {
    if (!entry) return;
    entry->m_loser = 1;
    Player* player = entry->GetPlayer();
    if (entry->HasFlag(Receiver::kOneTwoRunner) && player && player->GetTeam())
        player->GetTeam()->GetOneTwoTracker().Stop();
    PaOneTime* action = entry->GetControlAction();
    if (action && forced) {
        if (m_mode == kAirReception) {
            const bool header = IsHeaderContact(action->GetContactKind()) || action->IsLocked();
            if (header) {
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
    if (index < 2) m_emptySlotMarks[index] = 1;
}

void ReceiverPrivateCore::ReinstateRequest(Receiver* entry) {
    if (entry && entry->GetRole()) entry->GetRole()->ReinstateRequest();
}

Vector3 ReceiverPrivateCore::GetRunDirection(const Receiver* entry) const {
    if (!entry) return Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    const Ball* ball = reception::GetBall();
    const bool atRest = !ball || ball->GetPhysics().m_state == kBallAtRest;
    if (m_receptionDirection.LengthSquared() <= 1e-5f || atRest) {
        Vector3 to = ball ? reception::Ground(reception::BallPosition() - entry->m_startPosition) : Vector3();
        return reception::GroundUnit(to);
    }
    Vector3 d = m_receptionDirection;
    if (entry->HasFlag(Receiver::kQuick)) d = d * -1.0f;
    d.w = 0.0f;
    return d;
}

void ReceiverPrivateCore::OnEntryMotionEnded(Receiver* entry, int32_t flag) {
    if (!entry || flag) return;
    if (entry->GetControlAction() && entry->HasFlag(Receiver::kLost))
        if (entry->GetControlAction()->OnMotionEnded()) return;
    if (Player* player = entry->GetPlayer()) player->RequestMotion(6, 0);
}

void ReceiverPrivateCore::RefreshEntry(Receiver* entry) {
    if (!entry || entry->m_releaseTime < kNever) return;
    Player* player = entry->GetPlayer();
    if (entry->HasFlag(Receiver::kKeeperEntry)) {
        if (entry->CheckMotionPlan()) return;
        PrReceiver* role = entry->GetRole();
        auto* keeperRole = role && role->IsA(CLASS_PRKEEPERRCV) ? static_cast<PrKeeperRcv*>(role) : nullptr;
        if (keeperRole && keeperRole->ShouldClaimLooseBall()) {
            // He goes for it as a field player: an ordinary receiver.
            keeperRole->SetReceptionEntry(nullptr);
            auto* fieldRole = new PrReceiver(player);
            fieldRole->SetReceptionEntry(entry);
            entry->SetRole(fieldRole);
            if (player) player->SetRole(fieldRole);
            entry->SetFlag(Receiver::kAttached);
            entry->SetFlag(Receiver::kKeeperEntry, false);
        } else if (keeperRole) {
            if (PaOneTime* action = keeperRole->Decide()) {
                entry->SetControlAction(action);
                entry->SetFlag(Receiver::kAttached);
                entry->SetFlag(Receiver::kLost, false);
            }
        }
        return;
    }
    if (!entry->IsLost()) entry->SetFlag(Receiver::kAttached);
    if (entry->HasFlag(Receiver::kOneTwoRunner)) entry->SetFlag(Receiver::kDone);
    if (reception::RoleHasPreviousRequest(entry->GetRole())) return;
    const PlayerRole* role = player ? player->GetCurrentRole() : nullptr;
    if (!role || !(role->IsA(CLASS_PRKEEPERRCV) || role->IsA(CLASS_PRKEEPER))) entry->ReleaseControlAction();
}

void ReceiverPrivateCore::PlanEntryContact(Receiver* entry) {
    if (!entry || entry->CheckMotionPlan()) return;
    PrReceiver* role = entry->GetRole();
    Player* player = entry->GetPlayer();
    if (role && !role->GetCurrentRequest() && player) {
        auto* tactics = static_cast<BallUserTactics*>(player->GetBallUserContext());
        if (tactics && tactics->IsCpu()) {
            auto* cpu = static_cast<CpuBallUserTactics*>(tactics);
            cpu->Decide();
            role->ApplyDecision(cpu->GetDecision());
        }
    }
    // No request is served with a contact action yet: the entry runs to its
    // intercept.
    const Ball* ball = reception::GetBall();
    if (entry->IsLost() && ball && ball->WillGoOut()) {
        entry->m_interceptPoint = m_pathPoint;
        if (player) player->SetTargetPosition(m_pathPoint, 0.66f);
    }
}

// ---- Header candidates ----------------------------------------------------------------

void ReceiverPrivateCore::SetHeaderCandidate(int32_t team, HeaderCandidate* candidate) {
    HeaderCandidate*& slot = m_pHeaderCandidates[team & 1];
    if (slot && slot != candidate) {
        Player* player = slot->m_pPlayer;
        delete slot;
        if (player) player->RefreshRole();
    }
    slot = candidate;
    if (candidate) candidate->SubmitPlan();
}

// ---- Plan and trajectories --------------------------------------------------------------

ReceptionPlan* ReceiverPrivateCore::EnsurePlan() {
    if (!m_pPlan) m_pPlan = new ReceptionPlan;
    return m_pPlan;
}

void ReceiverPrivateCore::DeletePlan() {
    delete m_pPlan;
    m_pPlan = nullptr;
}

void ReceiverPrivateCore::DropTrajectories() {
    if (m_pAirTrajectory) m_pAirTrajectory->ReleaseReference();
    if (m_pGroundTrajectory) m_pGroundTrajectory->ReleaseReference();
    m_pAirTrajectory = m_pGroundTrajectory = nullptr;
}

// ---- Reception mode --------------------------------------------------------------------

void ReceiverPrivateCore::BecomeGround() {
    m_mode = kGroundReception;
    UpdateTrajectories();
    if (m_mode != m_previousMode) DropOverdueEntries();
}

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
        if (apex >= kGroundHeight) return apex;
    }
    const int32_t previous = segment > 0 ? bounces[segment - 1] : current;
    return samples[(previous + next) / 2].y;
}

void ReceiverPrivateCore::UpdateMode() {
    const Ball* ball = reception::GetBall();
    if (!ball) return;
    const BallPhysics& physics = ball->GetPhysics();
    m_previousMode = m_mode;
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
    if (m_mode == kGroundReception && m_ballRested == m_ballRestedDelayed) return;

    const int32_t bounceCount = physics.BounceCount();
    const int32_t* bounces = physics.BounceList();
    bool ground = physics.m_state != kBallFlying || bounceCount == 0 || bounces[0] == 0;
    if (!ground && ball->GetReleaseKind() == Ball::kReleaseKicked) {
        const PlayerAction* touch = reception::NewestTouch();
        ground = touch && (touch->IsA(CLASS_PAGROUNDPASS) || touch->IsA(CLASS_PASPECIALPASS) ||
                           touch->IsA(CLASS_PATACKLE));
    }
    if (ground) {
        BecomeGround();
    } else {
        const int32_t current = physics.CurrentSample();
        int32_t segment = 0;
        while (segment < bounceCount && bounces[segment] <= current) ++segment;
        if (segment != m_bounceSegment) {
            if (segment >= bounceCount || DecidingHeight(segment) <= kGroundHeight) {
                BecomeGround();
            } else {
                if (m_mode == kAirReception) {
                    DropOverdueEntries();
                } else {
                    m_mode = kAirReception;
                    ComputeAirWindow(bounces[segment]);
                }
                m_bounceSegment = segment;
                FindTargetPoint(bounces[segment]);
                UpdateTrajectories();
            }
        }
    }
    if (m_firstMode == kUndecided && m_mode != kUndecided) m_firstMode = m_mode;
}

void ReceiverPrivateCore::FindTargetPoint(int32_t landing) {
    const BallPhysics& physics = reception::GetBall()->GetPhysics();
    const BallVec* samples = physics.Samples();
    const int32_t current = physics.CurrentSample();
    int32_t best = landing;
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
        if (!entry || entry->GetControlAction() || entry->m_interceptTime >= now) continue;
        const int32_t team = GetEntryTeam(i);
        ReleaseEntry(i, 0, true);
        m_winnerIndex = m_winnerIndex == i ? -1 : m_winnerIndex;
        if (m_pPlan && team >= 0) m_pPlan->m_pCurrentReceiver[team] = nullptr;
    }
    m_entryCount = uint8_t(CountEntries());
}

void ReceiverPrivateCore::ComputeAirWindow(int32_t sample) {
    const BallPhysics& physics = reception::GetBall()->GetPhysics();
    const float now = GetAiTime();
    const float base = physics.GetTimeOfSample(physics.CurrentSample());
    const float half = physics.GetTimeOfSample(sample / 2) - base;
    const float full = physics.GetTimeOfSample(sample) - base;
    float middle = now + half + (full - half) * 0.25f;
    const float limit = now + half + (full - half) * 0.75f;
    m_windowStart = middle - 0.8f > now ? middle - 0.8f : now;
    if (middle > limit) middle = limit;
    m_windowMiddle = middle;
    m_windowEnd = middle + 0.8f < limit ? middle + 0.8f : limit;
    m_landingTime = now + full - 0.06f;
}

void ReceiverPrivateCore::UpdateTrajectories() {
    if (m_ballRested) {
        DropTrajectories();
        DeletePlan();
        return;
    }
    const Ball* ball = reception::GetBall();
    if (!ball) return;
    const float clear = ComputeRestartClearTime(-1.0f);
    if (m_mode == kAirReception) {
        if (!m_pAirTrajectory && BallTrajectoryCache::m_pInstance) {
            static const float kBand[2] = {0.2f, 1.8f};
            const float from = clear != -1.0f ? clear : ball->GetReleaseKind() == Ball::kReleaseKicked ? 0.4f : 0.2f;
            m_pAirTrajectory = BallTrajectoryCache::m_pInstance->GetHeightBandTrajectory(2, kBand, from, 5.0f);
            if (m_pAirTrajectory) m_pAirTrajectory->AddReference();
        }
    } else if (m_pAirTrajectory) {
        m_pAirTrajectory->ReleaseReference();
        m_pAirTrajectory = nullptr;
        DeletePlan();
    }
    if (!m_pGroundTrajectory) {
        float end = 10.0f;
        if (ball->WillGoOut() && ball->GetPredictedExitSample() >= 0) {
            const float exit = ball->GetPhysics().GetTimeOfSample(ball->GetPredictedExitSample());
            if (exit < end) end = exit;
        }
        auto* ground = new BallTrajectory(*const_cast<Ball*>(ball));
        ground->SetSpacing(0.3f, 0.1f);
        ground->SetTimes(clear != -1.0f ? clear : 0.1f, end);
        ground->AddReference();
        ground->Compute(0.0f, 0.4f);
        m_pGroundTrajectory = ground;
    }
}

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
        m_restartClearTime = 0.4f;
        return 0.4f;
    }
    return fallback;
}

void ReceiverPrivateCore::ComputeClaimChances() {
    Receiver* first = m_pEntries[0];
    Receiver* second = m_pEntries[1];
    if (!first || !second || !first->GetPlayer() || !second->GetPlayer()) return;
    const bool humanFirst = first->GetPlayer()->GetTeam()->HasHumanController();
    const bool humanSecond = second->GetPlayer()->GetTeam()->HasHumanController();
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
    if (chooserFirst != chooserSecond) d += chooserFirst ? 0.3f : -0.3f;
    d = d < -1.0f ? -1.0f : d > 1.0f ? 1.0f : d;
    float e = d * 0.175f + 0.425f;
    if (humanFirst != humanSecond) {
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
        h *= crosser && crosser->GetTeam() == first->GetPlayer()->GetTeam() ? 0.66f : 1.33f;
    }
    h = h < 0.0f ? 0.0f : h > 1.0f ? 1.0f : h;
    first->m_claimChance = int32_t(h * 100.0f);
    second->m_claimChance = 100 - first->m_claimChance;
    const bool secondPreferred = Random::IntGenerator().GetInt(100) > first->m_claimChance;
    m_state.preferred[0] = (secondPreferred != swapped) ? 1 : 0;
}

}  // namespace Ai
