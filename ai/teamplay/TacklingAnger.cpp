/*
 * Two loosely related jobs share this code: rating how angry a player is about the opponents'
 * tackling, and running one contest between two opponents. TeamTacklingAnger::Add has the team's
 * assessment rate the player and stores the result on him, so here the value changes only when he
 * is added or removed. The rating draws on curves shared by all teams, which ReadTacklingAnger
 * fills from the tuning section. The contest lives in a single global instance: TryStart records a
 * pair and sets both motion plans, Update retests it, and Stop ends both plans before the pair is
 * forgotten.
 */
#include "ai/teamplay/TacklingAnger.h"

#include <cmath>
#include <cstring>

#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "anim/motion/ServerSidePlan.h"
#include "core/Xml.h"
#include "data/MatchData.h"

namespace Ai {

namespace {

// One set for all assessments; the entries stay null until ReadTacklingAnger has read its section.
ResponseCurve* gAngerCurves[TacklingAngerAssessment::kCurveCount] = {};
TacklingAnger gTacklingAnger;

// The match counters' slots of the assessment's inputs: block, hook and
// slide attempts, deliberate-foul attempts, fouls.
constexpr int32_t kCounterOfInput[TacklingAngerAssessment::kCurveCount] = {3, 4, 5, 2, 0};

// Height and w are zeroed so that lengths and dot products taken from the result measure movement
// along the ground only.
Vector3 GroundVelocity(const Player* player) {
    Vector3 v = player->GetDirection() * player->GetSpeed();
    v.y = 0.0f;
    v.w = 0.0f;
    return v;
}

// Ending a contest writes only the value; the plan's target character is left as it was. A player
// without a motion plan is skipped.
void SetContest(Player* player, Player* other, bool on) {
    MotionUnit::CServerSidePlan* plan = player ? player->GetMotionHandle() : nullptr;
    if (!plan) return;
    SetPlanValue(*plan, kPlanValueContest, on ? 1 : 0);
    if (on) SetPlanTargetCharacter(*plan, other);
}

}  // namespace

// ---- The assessment --------------------------------------------------------------------

ResponseCurve* const* TacklingAngerAssessment::GetCurves() const { return gAngerCurves; }

float TacklingAngerAssessment::GetInput(int32_t type) const {
    if (type < 0 || type >= kCurveCount || !m_pPlayer) return 0.0f;
    MatchPoints* points = MatchPoints::m_pInstance;
    if (!points) return 0.0f;
    // The other team's counters are wanted, so 1 - index relies on team indices being 0 and 1.
    const uint16_t* counters = points->GetTackleCounters(1 - m_pPlayer->GetTeamIndex());
    return counters ? float(counters[kCounterOfInput[type]]) : 0.0f;
}

float TacklingAngerAssessment::GetScale() const {
    if (!m_pPlayer) return 0.0f;
    const uint8_t* raw = m_pPlayer->GetRawAttributes();
    // Without raw attributes a composure of 50 stands in. With halfMinutes at 10 that gives 1.5 x
    // 2 = 3.
    const float composure = raw ? float(raw[4 + kComposure]) : 50.0f;
    return (1.0f + composure / 100.0f) * (float(gMatchData.halfMinutes) * 0.2f);
}

float TacklingAngerAssessment::Assess(Player* player) {
    // The player must be set first, because GetInput and GetScale both read him from the member.
    m_pPlayer = player;
    return CombineRatings(kCurveCount) * GetScale();
}

void ReadTacklingAnger(XmlNode* section, const char*, const char* file) {
    if (section)
        Assessment::ReadRatingRanges(section->SelectSingleNode("RatingRanges"), gAngerCurves,
                                     TacklingAngerAssessment::kCurveCount, file);
}

// ---- The team's list -------------------------------------------------------------------

void TeamTacklingAnger::Reserve(int32_t count) {
    // The array never shrinks here, and the live entries are copied before the old block is freed.
    if (count <= m_capacity) return;
    auto* grown = static_cast<Player**>(AllocateOnAiHeap(sizeof(Player*) * size_t(count)));
    if (m_count > 0) std::memcpy(grown, m_pPlayers, sizeof(Player*) * size_t(m_count));
    if (m_pPlayers) FreeOnAiHeap(m_pPlayers);
    m_pPlayers = grown;
    m_capacity = count;
}

// A player already listed is left alone and is not assessed again.
void TeamTacklingAnger::Add(Player* player) {
    if (!player) return;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_pPlayers[i] == player) return;
    if (m_count == m_capacity) Reserve(m_capacity < 4 ? 4 : m_capacity * 2);
    m_pPlayers[m_count++] = player;
    player->SetTacklingAnger(m_assessment.Assess(player));
}

// Someone who is not in the list keeps his anger value.
void TeamTacklingAnger::Remove(Player* player) {
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_pPlayers[i] != player) continue;
        for (int32_t j = i + 1; j < m_count; ++j) m_pPlayers[j - 1] = m_pPlayers[j];
        --m_count;
        player->SetTacklingAnger(0.0f);
        return;
    }
}

void TeamTacklingAnger::Clear() {
    if (m_pPlayers) FreeOnAiHeap(m_pPlayers);
    m_pPlayers = nullptr;
    m_count = m_capacity = 0;
}

// ---- The contest pair ------------------------------------------------------------------

TacklingAnger& TacklingAnger::GetInstance() { return gTacklingAnger; }

// This leaves the motion plans untouched, so an active pair has to end through Stop.
void TacklingAnger::Reset() {
    m_pFirst = m_pSecond = nullptr;
    m_active = 0;
}

bool TacklingAnger::TestContest(const Player* a, const Player* b, bool keep) {
    if (!a || !b) return false;
    return TestContestMotion(a->GetPosition(), GroundVelocity(a), b->GetPosition(), GroundVelocity(b), keep);
}

bool TacklingAnger::TestContestMotion(const Vector3& positionA, const Vector3& velocityA, const Vector3& positionB,
                                      const Vector3& velocityB, bool keep) {
    // The longer keep reach stops a pair flickering at the edge: 1 m apart is too far to start but
    // near enough to continue.
    const float reach = keep ? 2.75f * 0.4f : 2.1f * 0.4f;
    Vector3 between = positionA - positionB;
    between.y = 0.0f;
    between.w = 0.0f;
    if (between.LengthSquared() > reach * reach) return false;
    Vector3 va = velocityA, vb = velocityB;
    va.y = vb.y = 0.0f;
    va.w = vb.w = 0.0f;
    const float la = va.LengthSquared(), lb = vb.LengthSquared();
    // A standing player has no heading, and the check also keeps the division below away from
    // zero.
    if (la <= 1e-5f || lb <= 1e-5f) return false;
    // This is the cosine of the angle between the headings: head-on gives -1 and passes, side by
    // side gives 1 and fails.
    return va.Dot(vb) / std::sqrt(la * lb) < 0.5f;
}

int32_t TacklingAnger::TryStart(Player* first, Player* second) {
    if (m_active) return first == m_pFirst && second == m_pSecond ? 1 : 0;
    if (!first || !second || first->GetTeamIndex() == second->GetTeamIndex()) return 0;
    // The pair is recorded before the test, so a failed test has to reset it.
    m_pFirst = first;
    m_pSecond = second;
    if (!TestContest(first, second, false)) {
        Reset();
        return 0;
    }
    SetContest(first, second, true);
    SetContest(second, first, true);
    m_active = 1;
    return 1;
}

void TacklingAnger::Update() {
    if (!m_active) return;
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    const Character* winner = core ? core->GetWinner() : nullptr;
    // The first player is never null while active, so a missing core or winner also ends the
    // contest.
    if (winner == m_pFirst && TestContest(m_pFirst, m_pSecond, true)) return;
    Stop();
}

void TacklingAnger::Stop() {
    if (m_active) {
        SetContest(m_pFirst, m_pSecond, false);
        SetContest(m_pSecond, m_pFirst, false);
    }
    Reset();
}

bool TacklingAnger::IsPair(const Player* a, const Player* b) const {
    if (!m_active || !a || !b) return false;
    return (a == m_pFirst && b == m_pSecond) || (a == m_pSecond && b == m_pFirst);
}

}  // namespace Ai
