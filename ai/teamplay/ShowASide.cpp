/*
 * Computes the sideways offset that a marker adds to his marking point. GetOffset derives the
 * pitch constants, turns the attacker's position into his own attacking sense, lets DecideSide
 * choose a side and scales a unit vector across his way to goal by Magnitude. The tuning and the
 * last attacker and side are shared by both teams, so the earlier side steadies the next decision
 * only while calls keep naming the same attacker.
 */
#include "ai/teamplay/ShowASide.h"

#include <cmath>

#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/FormationQueries.h"
#include "ai/teamplay/LineHeights.h"
#include "core/Xml.h"

namespace Ai {

namespace {

ShowASideTuning gTuning;

// One attacker and side for every helper of both teams: markers of the same
// attacker show him the same way.
const Player* gSharedAttacker = nullptr;
int32_t gSharedSide = ShowASide::kUndecided;

// +1 when the player's own goal lies at the positive-x end.
float OwnGoalSign(const Player* player) { return formation::SideSign(player ? player->GetTeam() : nullptr); }

}  // namespace

void ShowASideTuning::Derive(float pitchLength, float pitchWidth) {
    // On a 105 by 68 pitch with the default factors the half-width is 68 × 0.2 × 0.5 = 6.8, the
    // furthest move 68 × 0.8 × 0.5 × 0.5 = 13.6 and the midfield half-length 15.75.
    deadZoneHalfWidth = pitchWidth * widthFactorOfDeadZone * 0.5f;
    deadZoneMove = pitchWidth * (1.0f - widthFactorOfDeadZone) * 0.5f * maxDeadZoneMoveFactor;
    midfieldHalfLength = pitchLength * lengthFactorOfMidfieldZone * 0.5f;
    const float midfieldLength = 2.0f * midfieldHalfLength;
    inverseMidfieldLength = midfieldLength > 0.0f ? 1.0f / midfieldLength : 0.0f;
    const float corner = std::sqrt(pitchLength * pitchLength + 0.25f * pitchWidth * pitchWidth);
    inverseCornerDistance = corner > 0.0f ? 1.0f / corner : 0.0f;
}

ShowASideTuning& GetShowASideTuning() { return gTuning; }

void ReadShowASide(XmlNode* section, const char* name, const char* file) {
    // Starting from the defaults also zeroes the derived constants; GetOffset derives them again
    // on each call with an attacker.
    gTuning = ShowASideTuning{};
    if (!section) return;
    if (!name) name = "ShowASide";
    gTuning.widthFactorOfDeadZone = ReadTuningFraction(section, name, "fWidthFactorOfDeadZone", file);
    gTuning.lengthFactorOfMidfieldZone = ReadTuningFraction(section, name, "fLengthFactorOfMidfieldZone", file);
    gTuning.maxDeadZoneMoveFactor = ReadTuningFraction(section, name, "fMaxDeadZoneMoveFactor", file);
}

ShowASide::ShowASide(Player* owner) : m_pOwner(owner) { ClearSharedAttacker(); }

void ShowASide::ClearSharedAttacker() {
    gSharedAttacker = nullptr;
    gSharedSide = kUndecided;
}

const Player* ShowASide::GetSharedAttacker() { return gSharedAttacker; }
int32_t ShowASide::GetSharedSide() { return gSharedSide; }

int32_t ShowASide::DecideSide(const ShowASideTuning& tuning, float x, float z, float preference, bool flag,
                              int32_t side) {
    const float m = tuning.midfieldHalfLength;
    float shift = 0.0f;
    // Behind the midfield zone the dead zone stays central, through it the shift grows evenly and
    // beyond it the full preference applies. With a preference of 0.8 at x = 0 the shift is 0.4,
    // so the centre moves by 0.4 × 13.6 = 5.44.
    if (x > m)
        shift = preference;
    else if (x > -m)
        shift = preference * (x + m) * tuning.inverseMidfieldLength;
    const float centre = shift * tuning.deadZoneMove;
    if (z > centre + tuning.deadZoneHalfWidth) return kSideLeft;
    if (z < centre - tuning.deadZoneHalfWidth) return kSideRight;
    // Inside the dead zone the old side holds, which stops flicker near its borders; the flag
    // settles it only when nothing was decided.
    if (side == kUndecided) return flag ? kSideRight : kSideLeft;
    return side;
}

float ShowASide::Magnitude(const ShowASideTuning& tuning, float goalDistance, bool wide) {
    const float lo = wide ? 1.0f : 0.5f;
    const float hi = wide ? 3.5f : 1.5f;
    return lo + (hi - lo) * goalDistance * tuning.inverseCornerDistance;
}

Vector3 ShowASide::GetOffset(const Player* attacker, bool wide) {
    if (!attacker) return Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    ShowASideTuning& tuning = gTuning;
    const float length = formation::PitchLength();
    tuning.Derive(length, formation::PitchWidth());
    if (attacker != gSharedAttacker) {
        gSharedAttacker = attacker;
        gSharedSide = kUndecided;
    }
    // The attacker attacks the end away from his own goal.
    const float s = OwnGoalSign(attacker);
    const Vector3 at = attacker->GetPosition();
    const float x = -s * at.x;
    const float z = s > 0.0f ? -at.z : at.z;
    const uint8_t* raw = attacker->GetRawAttributes();
    const bool flag = attacker->GetFootFlag();
    float preference = raw ? float(raw[19]) / 100.0f : 0.0f;
    if (!flag) preference = -preference;
    gSharedSide = DecideSide(tuning, x, z, preference, flag, gSharedSide);
    const Vector3 goal(-s * 0.5f * length, 0.0f, 0.0f, 1.0f);
    Vector3 toGoal(goal.x - at.x, 0.0f, goal.z - at.z, 0.0f);
    const float distance = toGoal.Length();
    toGoal = toGoal.Normalised();
    const float magnitude = Magnitude(tuning, distance, wide);
    // Perpendicular to the way to goal on the ground.
    Vector3 direction(toGoal.z, 0.0f, -toGoal.x, 0.0f);
    // For an attacker heading to positive x the unturned vector points to negative z, his right.
    // The right side and wide each turn it round, so both together cancel out.
    if (gSharedSide == kSideRight) direction = -direction;
    if (wide) direction = -direction;
    (void)m_pOwner;
    return direction * magnitude;
}

}  // namespace Ai
