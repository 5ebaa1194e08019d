/*
 * Keeps one open pass at a time and counts how it ends. OnPassStruck counts the try for the
 * passer's side and the row RowFor picks, then remembers that side, row and passer. The next
 * OnTouched by another player or OnOutOfPlay adds the outcome to that same row, while OnPeriodEnd
 * closes the pass without one. A row of -1 means that nothing is open, and the three closing calls
 * then do nothing. Crosses are also traced in more detail when step logging is on, from values
 * stored at the strike.
 */
#include "ai/framework/PassTally.h"

#include <cmath>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// The order must match the row numbers RowFor returns, since those index this table directly.
const char* const kRowNames[PassTally::kRows] = {"ground", "through", "knock-down", "air",
                                                 "clearance", "cross", "set piece", "keeper"};
// Indexed by the Outcome enum, so both must keep the same order.
const char* const kOutcomeNames[PassTally::kOutcomes] = {"tried", "completed", "intercepted", "out"};

}  // namespace

// The first matching test decides, so the order of the tests is part of the result: a class that
// is both a set piece and a cross lands in row 6, not 5. An id without a record, or one no test
// matches, falls back to row 0.
int32_t PassTally::RowFor(int32_t classId) {
    const ClassRecord* record = GetClassRecord(classId);
    if (!record) return 0;
    // The keeper's passes are matched by exact id before any IsA test, so a wider class cannot
    // claim them first.
    if (classId == CLASS_PAKEEPERGROUNDPASS || classId == CLASS_PAKEEPERAIRPASS) return 7;
    if (record->IsA(CLASS_PASETPIECEGROUNDPASS) || record->IsA(CLASS_PATHROWIN) ||
        record->IsA(CLASS_PASETPIECEAIRPASS) || record->IsA(CLASS_PAGOALKICK) || record->IsA(CLASS_PASETPIECECROSS))
        return 6;
    if (record->IsA(CLASS_PACROSS)) return 5;
    if (record->IsA(CLASS_PADEFENSIVECLEARANCE)) return 4;
    if (record->IsA(CLASS_PAKNOCKDOWN)) return 2;
    if (record->IsA(CLASS_PATHROUGHGROUNDPASS)) return 1;
    if (record->IsA(CLASS_PAAIRPASS)) return 3;
    return 0;
}

const char* PassTally::RowName(int32_t row) { return row >= 0 && row < kRows ? kRowNames[row] : "?"; }

// Assigning a fresh object restores the header's defaults, so a pass still in flight is forgotten
// along with the counts.
void PassTally::Reset() { *this = PassTally(); }

int32_t PassTally::Get(int32_t side, int32_t row, int32_t outcome) const {
    if (side < 0 || side > 1 || row < 0 || row >= kRows || outcome < 0 || outcome >= kOutcomes) return 0;
    return m_counts[side][row][outcome];
}

// Without a passer, or with a team index other than 0 or 1, it returns before touching anything,
// so an earlier open pass stays open. Otherwise the new pass overwrites the open one, whose try
// stays counted without an outcome.
void PassTally::OnPassStruck(int32_t classId, const Player* passer, const Player* receiver, float flightTime) {
    if (!passer) return;
    const int32_t side = passer->GetTeamIndex();
    if (side < 0 || side > 1) return;
    m_openRow = RowFor(classId);
    m_openSide = side;
    m_openPasserId = passer->GetPlayerId();
    m_pOpenPasser = passer;
    ++m_counts[side][m_openRow][kTried];
    const ClassRecord* record = GetClassRecord(classId);
    platform::Printf("AI: pass %s by %d (team %d) to %d, flight %.2f s\n", record ? record->GetName() : "?",
                     m_openPasserId, side, receiver ? int(receiver->GetPlayerId()) : -1, double(flightTime));
    // Set afresh at every counted strike. The closing methods leave it as it is, because they
    // check the open row before they look at it.
    m_tracingCross = m_openRow == 5 && GameServices::Program().IsLoggingSteps();
    if (m_tracingCross) TraceCrossStrike(passer);
}

// Stores the time and place that TraceCrossEnd measures from, so it must run at the strike. With
// no opponent found, the line shows id -1 at 0.0 m; with no game, the ball is shown at the
// passer's feet with zero velocity.
void PassTally::TraceCrossStrike(const Player* passer) {
    const Vector3 at = passer->GetPosition();
    m_crossTime = GetAiTime();
    m_crossX = at.x;
    m_crossZ = at.z;
    const Player* nearest = GameServices::TeamPlay().FindNearestOpponent(passer);
    const Vector3 n = nearest ? nearest->GetPosition() : at;
    const Vector3 f = passer->GetOrientation();
    BallVec v(0.0f, 0.0f, 0.0f, 0.0f), b(at.x, at.y, at.z, 1.0f);
    if (const Game* game = Game::m_pInstance) {
        v = game->GetBall().GetPhysics().GetVelocity();
        b = game->GetBall().GetPhysics().GetPosition();
    }
    platform::Printf("AI cross: by %d (team %d) at (%.1f, %.1f) facing (%.2f, %.2f), ball at (%.2f, %.2f, %.2f) "
                     "(%.1f, %.1f, %.1f) m/s, nearest opponent %d at %.1f m (%.2f, %.2f)\n",
                     m_openPasserId, m_openSide, double(at.x), double(at.z), double(f.x), double(f.z), double(b.x),
                     double(b.y), double(b.z), double(v.x), double(v.y), double(v.z),
                     nearest ? int(nearest->GetPlayerId()) : -1,
                     double(std::sqrt((n.x - at.x) * (n.x - at.x) + (n.z - at.z) * (n.z - at.z))), double(n.x),
                     double(n.z));
}

void PassTally::TraceCrossEnd(const char* how, const Player* toucher) const {
    // Without a toucher the strike point stands in, so a cross that goes out prints 0.0 m.
    const Vector3 at = toucher ? toucher->GetPosition() : Vector3(m_crossX, 0.0f, m_crossZ, 1.0f);
    platform::Printf("AI cross: by %d ends %s %d (team %d) at (%.1f, %.1f), %.1f m from the strike after %.2f s\n",
                     m_openPasserId, how, toucher ? int(toucher->GetPlayerId()) : -1,
                     toucher ? toucher->GetTeamIndex() : -1, double(at.x), double(at.z),
                     double(std::sqrt((at.x - m_crossX) * (at.x - m_crossX) + (at.z - m_crossZ) * (at.z - m_crossZ))),
                     double(GetAiTime() - m_crossTime));
}

void PassTally::OnTouched(const Player* toucher) {
    // The passer's own further touches leave the pass open, as does a call without a player.
    if (m_openRow < 0 || !toucher || toucher == m_pOpenPasser) return;
    const bool ours = toucher->GetTeamIndex() == m_openSide;
    if (m_tracingCross) TraceCrossEnd("with", toucher);
    // The outcome goes to the side that struck the pass. If side 0 crosses and a side 1 player
    // touches first, m_counts[0][5][kIntercepted] rises.
    ++m_counts[m_openSide][m_openRow][ours ? kCompleted : kIntercepted];
    platform::Printf("AI: pass by %d ends with %s %d\n", m_openPasserId, ours ? "team-mate" : "the other side,",
                     int(toucher->GetPlayerId()));
    m_openRow = -1;
    m_pOpenPasser = nullptr;
}

void PassTally::OnOutOfPlay() {
    if (m_openRow < 0) return;
    ++m_counts[m_openSide][m_openRow][kOut];
    if (m_tracingCross) TraceCrossEnd("out of play", nullptr);
    platform::Printf("AI: pass by %d ends out of play\n", m_openPasserId);
    m_openRow = -1;
    m_pOpenPasser = nullptr;
}

void PassTally::OnPeriodEnd() {
    if (m_openRow < 0) return;
    platform::Printf("AI: pass by %d ends with the period\n", m_openPasserId);
    m_openRow = -1;
    m_pOpenPasser = nullptr;
}

void PassTally::Print() const {
    for (int32_t side = 0; side < 2; ++side) {
        platform::Printf("AI: passes of side %d:", side);
        bool any = false;
        for (int32_t row = 0; row < kRows; ++row) {
            const int32_t* c = m_counts[side][row];
            // An outcome is added just to a row that already has its try, so a row with no tries
            // has nothing to print.
            if (c[kTried] == 0) continue;
            any = true;
            platform::Printf(" %s %d %s, %d %s, %d %s, %d %s;", kRowNames[row], c[kTried], kOutcomeNames[kTried],
                             c[kCompleted], kOutcomeNames[kCompleted], c[kIntercepted], kOutcomeNames[kIntercepted],
                             c[kOut], kOutcomeNames[kOut]);
        }
        platform::Printf(any ? "\n" : " none\n");
    }
}

}  // namespace Ai
