/*
 * Supplies the curves, score tables and readers behind the team-play assessments. Each reader
 * fills one file-wide curve set, which the matching class hands out through GetCurves, so the
 * curves must be read before anything is rated. The attacking and defensive classes differ in
 * their curves and score rows and share the row lookup, while Rate feeds the defensive inputs and
 * combines them.
 */
#include "ai/teamplay/TeamAssessments.h"

#include "core/Xml.h"

namespace Ai {

namespace {

ResponseCurve* gAttackingCurves[5] = {};
ResponseCurve* gDefensiveCurves[5] = {};
ResponseCurve* gCoverCurves[2] = {};

// Attacking: level a draw, sit on a one-goal lead, press on with a bigger one;
// behind, attack hardest at two down.
constexpr float kAttackingAhead[5] = {0.5f, 0.0f, 0.6f, 0.8f, 1.0f};
constexpr float kAttackingBehind[5] = {0.5f, 0.9f, 1.0f, 0.7f, 0.5f};
// Defensive values shrink towards 0.25 as the gap grows either way, and peak at 0.9 when one goal
// down.
constexpr float kDefensiveAhead[5] = {0.85f, 0.8f, 0.7f, 0.5f, 0.25f};
constexpr float kDefensiveBehind[5] = {0.85f, 0.9f, 0.8f, 0.5f, 0.25f};

// A missing section leaves the curves as they were.
void ReadCurves(XmlNode* section, ResponseCurve** curves, int32_t count, const char* file) {
    if (section) Assessment::ReadRatingRanges(section->SelectSingleNode("RatingRanges"), curves, count, file);
}

}  // namespace

float AttackingnessAssessment::GetScoreDifferenceValue(int32_t goalDifference) const {
    // Larger gaps share the last entry: six goals behind becomes index 4 of the behind row, and a
    // draw reads the ahead row.
    const int32_t size = goalDifference < 0 ? -goalDifference : goalDifference;
    const int32_t index = size < 4 ? size : 4;
    return goalDifference >= 0 ? GetAheadRow()[index] : GetBehindRow()[index];
}

ResponseCurve* const* AttackingAttackingnessAssessment::GetCurves() const { return gAttackingCurves; }
const float* AttackingAttackingnessAssessment::GetAheadRow() const { return kAttackingAhead; }
const float* AttackingAttackingnessAssessment::GetBehindRow() const { return kAttackingBehind; }

ResponseCurve* const* DefensiveAttackingnessAssessment::GetCurves() const { return gDefensiveCurves; }
const float* DefensiveAttackingnessAssessment::GetAheadRow() const { return kDefensiveAhead; }
const float* DefensiveAttackingnessAssessment::GetBehindRow() const { return kDefensiveBehind; }

float DefensiveAttackingnessAssessment::Rate(float scoreDifference, int32_t aggregateDifference, float elapsed,
                                             float difficulty) {
    // Inputs go in before any rating call. An aggregate of -1, for example, feeds 0.9 into input
    // 1, and elapsed time is held within 0 to 1.
    SetInput(0, scoreDifference);
    SetInput(1, GetScoreDifferenceValue(aggregateDifference));
    SetInput(2, elapsed < 0.0f ? 0.0f : elapsed > 1.0f ? 1.0f : elapsed);
    SetInput(3, difficulty);
    SetInput(4, 0.0f);
    // The order matters: the mean of curves 0 and 3 is scaled first, and only that result is
    // pushed by the time curve.
    float rating = AverageRating(0, 3);
    MultiplyRating(rating, 1);
    PushRating(rating, 2);
    return rating;
}

ResponseCurve* const* CoverAssessment::GetCurves() const { return gCoverCurves; }

void ReadAttackingAttackingness(XmlNode* section, const char*, const char* file) {
    ReadCurves(section, gAttackingCurves, 5, file);
}
void ReadDefensiveAttackingness(XmlNode* section, const char*, const char* file) {
    ReadCurves(section, gDefensiveCurves, 5, file);
}
void ReadCoverAssessment(XmlNode* section, const char*, const char* file) { ReadCurves(section, gCoverCurves, 2, file); }

}  // namespace Ai
