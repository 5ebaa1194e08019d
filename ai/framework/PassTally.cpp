#include "ai/framework/PassTally.h"

#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Player.h"
#include "platform/Print.h"

namespace Ai {

namespace {

const char* const kRowNames[PassTally::kRows] = {"ground", "through", "knock-down", "air",
                                                 "clearance", "cross", "set piece", "keeper"};
const char* const kOutcomeNames[PassTally::kOutcomes] = {"tried", "completed", "intercepted", "out"};

}  // namespace

int32_t PassTally::RowFor(int32_t classId) {
    const ClassRecord* record = GetClassRecord(classId);
    if (!record) return 0;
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

void PassTally::Reset() { *this = PassTally(); }

int32_t PassTally::Get(int32_t side, int32_t row, int32_t outcome) const {
    if (side < 0 || side > 1 || row < 0 || row >= kRows || outcome < 0 || outcome >= kOutcomes) return 0;
    return m_counts[side][row][outcome];
}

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
}

void PassTally::OnTouched(const Player* toucher) {
    if (m_openRow < 0 || !toucher || toucher == m_pOpenPasser) return;
    const bool ours = toucher->GetTeamIndex() == m_openSide;
    ++m_counts[m_openSide][m_openRow][ours ? kCompleted : kIntercepted];
    platform::Printf("AI: pass by %d ends with %s %d\n", m_openPasserId, ours ? "team-mate" : "the other side,",
                     int(toucher->GetPlayerId()));
    m_openRow = -1;
    m_pOpenPasser = nullptr;
}

void PassTally::OnOutOfPlay() {
    if (m_openRow < 0) return;
    ++m_counts[m_openSide][m_openRow][kOut];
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
