/*
 * Follows one shot at a time from the strike to its outcome and keeps the counts for each side.
 * OnShotStruck opens a shot and counts it as taken; a report, another player's touch or the ball
 * going out then closes it through Settle, which adds the outcome and logs it. m_openSide at -1
 * means no shot is open, and those later events are then ignored. Whether the shot came from
 * outside the area or was a penalty is fixed at the strike, so both counts of a shot land in the
 * same tables.
 */
#include "ai/framework/ShotTally.h"

#include <cstdio>

#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// Indexed by Outcome, so the order must follow the enum.
const char* const kOutcomeNames[ShotTally::kOutcomes] = {"taken", "goal", "saved", "wide", "blocked"};

int32_t StateId() { return Game::m_pInstance ? Game::m_pInstance->GetStateId() : -1; }

// Outside both penalty areas (a shot from the own half included); without a
// pitch nothing is.
bool OutsidePenaltyAreas(const Vector3& position) {
    const Pitch* pitch = Pitch::m_pInstance;
    if (!pitch) return false;
    // Testing the area in the position's own half is enough, as a point there cannot lie in the
    // other one.
    return !pitch->GetPenaltyArea(position.x > 0.0f ? 1 : 0).Contains(position, 0.0f, true);
}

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

// An open shot is dropped without an outcome or a log line.
void ShotTally::Reset() { *this = ShotTally(); }

int32_t ShotTally::Get(int32_t side, int32_t outcome) const {
    if (side < 0 || side > 1 || outcome < 0 || outcome >= kOutcomes) return 0;
    return m_counts[side][outcome];
}

int32_t ShotTally::GetFromOutside(int32_t side, int32_t outcome) const {
    if (side < 0 || side > 1 || outcome < 0 || outcome >= kOutcomes) return 0;
    return m_outside[side][outcome];
}

int32_t ShotTally::GetPenalties(int32_t side, int32_t outcome) const {
    if (side < 0 || side > 1 || outcome < 0 || outcome >= kOutcomes) return 0;
    return m_penalties[side][outcome];
}

void ShotTally::OnShotStruck(const Player* shooter, float distance, float speed) {
    if (!shooter) return;
    const int32_t side = shooter->GetTeamIndex();
    if (side < 0 || side > 1) return;
    // The earlier shot has to be settled before the fields below are overwritten, and before the
    // shoot-out return, so that no old shot stays open to be settled by a shoot-out kick.
    if (m_openSide >= 0) Settle(m_tentative >= 0 ? m_tentative : kBlocked);
    const int32_t state = StateId();
    if (state == CLASS_GSPENALTYSHOOTOUT) return;
    m_openSide = side;
    // Where the shooter stands is where the ball left his foot, near enough
    // to tell the penalty area's lines.
    m_openOutside = OutsidePenaltyAreas(shooter->GetPosition());
    m_openPenalty = state == CLASS_GSPENALTY;
    m_tentative = -1;
    // Kept to recognise the shooter's own touches; the log uses the name copied below.
    m_pShooter = shooter;
    m_distance = distance;
    m_speed = speed;
    const char* surname = shooter->GetSurname();
    if (surname && surname[0])
        std::snprintf(m_name, sizeof m_name, "%.39s", surname);
    else
        std::snprintf(m_name, sizeof m_name, "%d", int(shooter->GetPlayerId()));
    // Taken equals the sum of the four outcomes, plus one while a shot is open.
    ++m_counts[side][kTaken];
    if (m_openOutside) ++m_outside[side][kTaken];
    if (m_openPenalty) ++m_penalties[side][kTaken];
}

// The outcome indexes the tables unchecked, so it must be kGoal to kBlocked. Closing the shot at
// the end makes it count once: after a goal report, a following OnOutOfPlay finds nothing open.
void ShotTally::Settle(int32_t outcome) {
    if (m_openSide < 0) return;
    ++m_counts[m_openSide][outcome];
    if (m_openOutside) ++m_outside[m_openSide][outcome];
    if (m_openPenalty) ++m_penalties[m_openSide][outcome];
    platform::Printf("AI: shot by %s (team %d) from %.1f m%s at %.1f m/s, outcome %s\n", m_name, int(m_openSide),
                     double(m_distance), m_openPenalty ? " (penalty)" : m_openOutside ? " (outside the area)" : "",
                     double(m_speed), kOutcomeNames[outcome]);
    m_openSide = -1;
    m_tentative = -1;
    m_pShooter = nullptr;
    m_openOutside = m_openPenalty = false;
}

void ShotTally::OnReport(int32_t reportCode) {
    const int32_t outcome = OutcomeFor(reportCode);
    if (m_openSide < 0 || outcome < 0) return;
    // After code 10, code 2 still makes the shot a goal, while a touch by another player or the
    // ball going out leaves it wide.
    if (reportCode == 10) {
        m_tentative = kWide;
        return;
    }
    Settle(outcome);
}

void ShotTally::OnTouched(const Player* toucher) {
    if (m_openSide < 0 || !toucher || toucher == m_pShooter) return;
    // The frame mark comes before the keeper test: a ball that comes off the post to the keeper
    // counts as wide, not saved.
    if (m_tentative >= 0) {
        Settle(m_tentative);
        return;
    }
    const bool keeper = toucher->IsKeeper() && toucher->GetTeamIndex() != m_openSide;
    Settle(keeper ? kSaved : kBlocked);
}

// A goal must be reported before this call, or the shot is counted as wide.
void ShotTally::OnOutOfPlay() {
    if (m_openSide >= 0) Settle(kWide);
}

// A shot still open shows under taken but under no outcome.
void ShotTally::Print() const {
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t* c = m_counts[side];
        platform::Printf("AI: shots of side %d: %d taken, %d goal, %d saved, %d wide, %d blocked; %d from outside "
                         "the area; %d penalties, %d scored, %d saved\n",
                         side, c[kTaken], c[kGoal], c[kSaved], c[kWide], c[kBlocked], m_outside[side][kTaken],
                         m_penalties[side][kTaken], m_penalties[side][kGoal], m_penalties[side][kSaved]);
    }
}

}  // namespace Ai
