#include "ai/framework/AiBall.h"

#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Officials.h"
#include "render/References.h"

#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Character.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/RefereeDecision.h"
#include "ball/BallLaunchCategory.h"
#include "platform/Print.h"

namespace Ai {

namespace {

BallTiming MatchBallTiming() {
    BallTiming timing;
    timing.secondsPerFrame = GameServices::Program().GetSecondsPerFrame();
    timing.framesPerSecond = timing.secondsPerFrame > 0.0f ? 1.0f / timing.secondsPerFrame : 60.0f;
    return timing;
}

// The ball is built with the game, before the AI's own pitch exists; the
// goals are the same at every scale-1 pitch, so a local one gives them.
BallGoalFrame MatchGoalFrame() {
    Pitch pitch;
    pitch.Setup(0, 1.0f);
    const PitchGoal& goal = pitch.GetGoal(1);
    BallGoalFrame frame;
    frame.goalLineX = goal.GetGoalLineX() < 0.0f ? -goal.GetGoalLineX() : goal.GetGoalLineX();
    frame.width = goal.GetMouthWidth();
    frame.height = goal.GetHeight();
    return frame;
}

}  // namespace

Ball::Ball(float radius) : m_radius(radius), m_physics(this, MatchBallTiming(), MatchGoalFrame()) {
    LaunchSolverSets::ms_instance.Load();
}

Ball::~Ball() {
    ReleaseBallUsers();
    LaunchSolverSets::ms_instance.Release();
}

void Ball::PlaceAt(const Vector3& position) {
    ChangeHolder(nullptr);
    m_physics.Reset();
    m_physics.SetPosition(BallVec(position.x, position.y, position.z, 1.0f));
    m_physics.m_state = kBallAtRest;
    m_possessionState = kLoose;
}

void Ball::Drop(bool forced) {
    if (!m_pHolder) return;
    if (m_possessionState == kHeld && !forced) return;
    ChangeHolder(nullptr);
    m_possessionState = kLoose;
    m_lastEventTime = GetAiTime();
}

void Ball::Reset() {
    ReleaseBallUsers();
    m_lastTouchers.Clear();
    m_touchCount = 0;
    m_physics.DetachFromSkeleton();
    m_physics.Reset();
    m_pHolder = m_pSecondHolder = m_pLastHolder = m_pLastPlayedBy = m_pStampedHolder = nullptr;
    m_possessionState = kNoPossession;
    m_holderChangeKind = 1;
    m_lastContactKind = 0;
    m_keepDeflection = false;
    m_allowContacts = 1;
}

void Ball::PostUpdate() {
    // A held ball plays the ball animations that its holder's animations
    // name, placed at the holder's root; a holder without a skeleton keeps it
    // where it is.
    if (m_pHolder && m_possessionState == kHeld)
        m_physics.UpdateHeld();
    else
        m_physics.Update(false);
    if (m_pHolder != m_pStampedHolder) {
        m_pStampedHolder = m_pHolder;
        m_pLastHolder = m_pHolder ? m_pHolder : m_pLastHolder;
        m_lastHolderTime = GetAiTime();
    }
    CheckLeftPitch();
}

// A plain line test until ball play detects the ball's exit itself: in
// normal play, the first frame the ball lies beyond a touch line or a goal
// line (and no goal or other stoppage is pending) makes the decision.
void Ball::CheckLeftPitch() {
    Game* game = Game::m_pInstance;
    const Pitch* pitch = Pitch::m_pInstance;
    if (!game || !pitch || game->IsRestartPending() || !game->GetStateInfo().IsA(CLASS_GSNORMALPLAY)) return;
    const BallVec p = m_physics.GetPosition();
    const bool out = std::fabs(p.x) > 0.5f * pitch->GetLength() || std::fabs(p.z) > 0.5f * pitch->GetWidth();
    if (!out) return;
    const Clock* clock = Clock::m_pInstance;
    if (clock && clock->IsTimeUp() && game->CanEndPeriodNow())
        RefereeDecision::Make(new EndOfPeriodDecision);
    else
        RefereeDecision::Make(new OutOfPlayDecision);
    game->SetRestartPending(true);
}

void Ball::ChangeHolder(Character* holder) {
    if (holder == m_pHolder) return;
    // The old holder's hands let go of the ball's skeleton.
    m_physics.DetachFromSkeleton();
    m_pHolder = holder;
    const float now = GetAiTime();
    m_lastEventTime = now;
    m_lastHolderTime = now;
    if (holder) {
        m_pLastHolder = holder;
        m_pLastPlayedBy = holder;
        m_holderChangeKind = 0;
    } else {
        m_holderChangeKind = 1;
        m_freeTime = now;
    }
}

void Ball::SetHolder(Character* holder) {
    ChangeHolder(holder);
    if (holder) m_possessionState = kHeld;
    if (Game::m_pInstance) Game::m_pInstance->OnPossessionGained(holder ? 1 : 0, holder);
}

int32_t Ball::LosePossession(Character* character) {
    if (!character || character != m_pHolder) return 0;
    ChangeHolder(nullptr);
    m_possessionState = kLoose;
    return 1;
}

void Ball::SetLoose(float factor) {
    (void)factor;
    ChangeHolder(nullptr);
    m_pSecondHolder = nullptr;
    m_possessionState = kLoose;
}

float Ball::GetTimeSinceHolderChange() const { return GetAiTime() - m_lastHolderTime; }

void Ball::OnDeflection(PlayerAction* action) {
    (void)action;
    m_lastEventTime = GetAiTime();
    m_lastContactKind = 3;
}

void Ball::AddBallUser(PlayerAction* action) {
    if (!action || m_ballUserCount == kMaxBallUsers) return;
    action->AddReference();
    m_pBallUsers[m_ballUserCount++] = action;
}

void Ball::RemoveBallUser(PlayerAction* action) {
    for (int32_t i = 0; i < m_ballUserCount; ++i) {
        if (m_pBallUsers[i] != action) continue;
        for (int32_t j = i + 1; j < m_ballUserCount; ++j) m_pBallUsers[j - 1] = m_pBallUsers[j];
        m_pBallUsers[--m_ballUserCount] = nullptr;
        action->ReleaseReference();
        return;
    }
}

void Ball::ReleaseBallUsers() {
    // Releasing may destroy an action, which may look at the list: empty it
    // first.
    const int32_t count = m_ballUserCount;
    PlayerAction* users[kMaxBallUsers];
    for (int32_t i = 0; i < count; ++i) users[i] = m_pBallUsers[i], m_pBallUsers[i] = nullptr;
    m_ballUserCount = 0;
    for (int32_t i = 0; i < count; ++i) users[i]->ReleaseReference();
}

void Ball::AddTouch(const ClassRecord* action, Player* player) {
    const int32_t keep = m_touchCount < kTouchListSize ? m_touchCount : kTouchListSize - 1;
    for (int32_t i = keep; i > 0; --i) m_touches[i] = m_touches[i - 1];
    m_touches[0] = TouchRecord{action, player};
    m_touchCount = keep + 1;
}

float Ball::Random01() { return Random::FloatGenerator().GetFloat01(); }

bool Ball::BodyContactsAllowed() const { return m_allowContacts != 0 || m_possessionState == kHeld; }

bool Ball::TakeKeepDeflection() {
    const bool keep = m_keepDeflection;
    m_keepDeflection = false;
    return keep;
}

// The goal is judged by its decision; the ball only notices it.
void Ball::OnGoalLineCrossed(int goal) {
    ++m_goalNotices;
    platform::Printf("AI: ball over goal line %d\n", goal);
    Game* game = Game::m_pInstance;
    if (!game || game->IsRestartPending()) return;
    RefereeDecision::Make(new GoalDecision(game->GetLastToucher()));
    game->SetRestartPending(true);
}

int Ball::CharacterCount() const {
    const Game* game = Game::m_pInstance;
    if (!game || &game->GetBall() != this) return 0;
    int count = 0;
    for (int32_t side = 0; side < 2; ++side)
        if (const Team* team = game->GetTeam(side)) count += team->GetPlayerCount();
    if (const OfficialGroup* officials = game->GetOfficials())
        for (int32_t i = 0; i < Group::kMembers; ++i) count += officials->GetMember(i) ? 1 : 0;
    return count;
}

BallCharacter* Ball::GetCharacter(int index) const {
    const Game* game = Game::m_pInstance;
    if (!game || &game->GetBall() != this || index < 0) return nullptr;
    for (int32_t side = 0; side < 2; ++side) {
        const Team* team = game->GetTeam(side);
        if (!team) continue;
        if (index < team->GetPlayerCount()) return &team->GetPlayer(index)->GetBody();
        index -= team->GetPlayerCount();
    }
    // The officials' bodies come after the players'.
    if (const OfficialGroup* officials = game->GetOfficials())
        for (int32_t i = 0; i < Group::kMembers; ++i)
            if (Extra* member = officials->GetMember(i)) {
                if (index == 0) return &member->GetBody();
                --index;
            }
    return nullptr;
}

const BallCharacter* Ball::Holder() const {
    return m_possessionState == kHeld && m_pHolder ? &m_pHolder->GetBody() : nullptr;
}

const CollisionSet* Ball::ResolveCollisionVolume() {
    return static_cast<const CollisionSet*>(References::ResolveReference("CollisionVolume", References::kLayerFile));
}

}  // namespace Ai
