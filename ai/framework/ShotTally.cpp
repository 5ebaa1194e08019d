#include "ai/framework/ShotTally.h"

#include <cstdio>

#include "ai/framework/Player.h"
#include "platform/Print.h"

namespace Ai {

namespace {

const char* const kOutcomeNames[ShotTally::kOutcomes] = {"taken", "goal", "saved", "wide", "blocked"};

}  // namespace

int32_t ShotTally::OutcomeFor(int32_t reportCode) {
    switch (reportCode) {
        case 2:
        case 8:
        case 9: return kGoal;
        case 4: return kSaved;
        case 3:
        case 10: return kWide;
        case 5:
        case 6: return kBlocked;
        default: return -1;
    }
}

const char* ShotTally::OutcomeName(int32_t outcome) {
    return outcome >= 0 && outcome < kOutcomes ? kOutcomeNames[outcome] : "?";
}

void ShotTally::Reset() { *this = ShotTally(); }

int32_t ShotTally::Get(int32_t side, int32_t outcome) const {
    if (side < 0 || side > 1 || outcome < 0 || outcome >= kOutcomes) return 0;
    return m_counts[side][outcome];
}

void ShotTally::OnShotStruck(const Player* shooter, float distance, float speed) {
    if (!shooter) return;
    const int32_t side = shooter->GetTeamIndex();
    if (side < 0 || side > 1) return;
    if (m_openSide >= 0) Settle(m_tentative >= 0 ? m_tentative : kBlocked);
    m_openSide = side;
    m_tentative = -1;
    m_pShooter = shooter;
    m_distance = distance;
    m_speed = speed;
    const char* surname = shooter->GetSurname();
    if (surname && surname[0])
        std::snprintf(m_name, sizeof m_name, "%.39s", surname);
    else
        std::snprintf(m_name, sizeof m_name, "%d", int(shooter->GetPlayerId()));
    ++m_counts[side][kTaken];
}

void ShotTally::Settle(int32_t outcome) {
    if (m_openSide < 0) return;
    ++m_counts[m_openSide][outcome];
    platform::Printf("AI: shot by %s (team %d) from %.1f m at %.1f m/s, outcome %s\n", m_name, int(m_openSide),
                     double(m_distance), double(m_speed), kOutcomeNames[outcome]);
    m_openSide = -1;
    m_tentative = -1;
    m_pShooter = nullptr;
}

void ShotTally::OnReport(int32_t reportCode) {
    const int32_t outcome = OutcomeFor(reportCode);
    if (m_openSide < 0 || outcome < 0) return;
    if (reportCode == 10) {
        m_tentative = kWide;
        return;
    }
    Settle(outcome);
}

void ShotTally::OnTouched(const Player* toucher) {
    if (m_openSide < 0 || !toucher || toucher == m_pShooter) return;
    if (m_tentative >= 0) {
        Settle(m_tentative);
        return;
    }
    const bool keeper = toucher->IsKeeper() && toucher->GetTeamIndex() != m_openSide;
    Settle(keeper ? kSaved : kBlocked);
}

void ShotTally::OnOutOfPlay() {
    if (m_openSide >= 0) Settle(kWide);
}

void ShotTally::Print() const {
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t* c = m_counts[side];
        platform::Printf("AI: shots of side %d: %d taken, %d goal, %d saved, %d wide, %d blocked\n", side,
                         c[kTaken], c[kGoal], c[kSaved], c[kWide], c[kBlocked]);
    }
}

}  // namespace Ai
