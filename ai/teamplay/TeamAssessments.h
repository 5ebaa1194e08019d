#pragma once
// Team play's assessments: how attacking a team should be (an attacking and
// a defensive judgement, each with its value for the score difference) and
// a defender's cover (the tackling anger's is in TacklingAnger.h). Each reads its curves from its own tuning section at every match
// start; what they are fed comes with team play.
#include <cstdint>

#include "ai/framework/Assessment.h"

namespace Ai {

class ResponseCurve;

// A judgement over a fixed number of curves with inputs that its owner sets.
template <int32_t Count>
class FedAssessment : public Assessment {
public:
    static constexpr int32_t kCurveCount = Count;
    float GetInput(int32_t index) const override { return index >= 0 && index < Count ? m_inputs[index] : 0.0f; }
    float GetVarianceFactor(int32_t index) const override {
        (void)index;
        return 0.0f;
    }
    void SetInput(int32_t index, float value) {
        if (index >= 0 && index < Count) m_inputs[index] = value;
    }

private:
    float m_inputs[Count] = {};
};

class AttackingnessAssessment : public FedAssessment<5> {
public:
    virtual int32_t GetCurveCount() const { return kCurveCount; }
    // The value for the team's goals minus the opponents', by its sign and
    // its size up to 4.
    virtual float GetScoreDifferenceValue(int32_t goalDifference) const;

protected:
    // The values for 0 to 4 goals ahead, and for 0 to 4 behind (where 0 is
    // never used).
    virtual const float* GetAheadRow() const = 0;
    virtual const float* GetBehindRow() const = 0;
};

class AttackingAttackingnessAssessment : public AttackingnessAssessment {
public:
    ResponseCurve* const* GetCurves() const override;

protected:
    const float* GetAheadRow() const override;
    const float* GetBehindRow() const override;
};

class DefensiveAttackingnessAssessment : public AttackingnessAssessment {
public:
    ResponseCurve* const* GetCurves() const override;
    // How defensively the team should play, 0..1, from its score value
    // minus the opponents', the tie's aggregate goal difference (through
    // the score-difference values), the elapsed fraction of the match and
    // the difficulty / 3: the weighted mean of the score and difficulty
    // curves, scaled by the aggregate curve, pushed away from 0.5 by the
    // time curve.
    float Rate(float scoreDifference, int32_t aggregateDifference, float elapsed, float difficulty);

protected:
    const float* GetAheadRow() const override;
    const float* GetBehindRow() const override;
};

class CoverAssessment : public FedAssessment<2> {
public:
    ResponseCurve* const* GetCurves() const override;
};

// The readers of the three assessment sections (the tackling anger's is in
// TacklingAnger.h).
void ReadAttackingAttackingness(XmlNode* section, const char* name, const char* file = nullptr);
void ReadDefensiveAttackingness(XmlNode* section, const char* name, const char* file = nullptr);
void ReadCoverAssessment(XmlNode* section, const char* name, const char* file = nullptr);

}  // namespace Ai
