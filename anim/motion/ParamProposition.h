#pragma once
// How the motion unit chooses an animation: every candidate carries a list of
// parameter values and ranges (SParamValueList); a planner states what it
// wants as propositions (CParamIdProposition), ordered criteria (SParamId)
// over parameter ids; selection tests each candidate in both mirror forms
// and keeps the best, criterion by criterion, with tolerances, filters and a
// use-count tie-break.
#include <cstdint>

#include "anim/layer/ObjectPool.h"
#include "anim/motion/ParamEvaluators.h"

namespace MotionUnit {

class CSelectTemplate;
class MotionArena;

struct SParamValue {
    int32_t id = kNoParam;
    ParamWord value = kParamUnset;
    ParamWord min = kParamUnset;
    ParamWord max = kParamUnset;
};

struct SParamValueList {
    SParamValue* entries = nullptr;
    int32_t count = 0;
    int32_t group = 0;

    // floor(3n / 4) + 1 for n > 0, 0 for n = 0.
    static int32_t ListCapacity(int32_t n) { return n > 0 ? 3 * n / 4 + 1 : 0; }
    // A list of `capacity` empty slots taken from the arena.
    static SParamValueList* Create(MotionArena& arena, int32_t capacity, int32_t group);

    const SParamValue* Find(int32_t id) const;
    SParamValue* Find(int32_t id);
    int32_t IndexOf(int32_t id) const;
    // The entry with the id, else the first empty slot (which takes the id);
    // null when neither exists.
    SParamValue* Claim(int32_t id);
};

// One criterion of a proposition.
struct SParamId : public AL0_Pooled<SParamId> {
    static constexpr const char* kPoolName = "MotionUnit::SParamId";
    static constexpr uint32_t kPoolRequest = 300;

    enum Flags : int32_t { kModeMask = 3, kCurrentScoresZero = 8 };

    int32_t id = kNoParam;
    int32_t source = 0;  // 0 inline, 1 the raw word points at the value
    int32_t flags = 0;
    int32_t combine = 0;
    ParamWord raw = 0;
    const ParamWord* pointer = nullptr;
    // The targets for the candidate's plain and mirrored forms, as words the
    // evaluators read (floats for measures and angles, integers for ids).
    ParamWord target = 0;
    ParamWord mirroredTarget = 0;
    float score = 0.0f;
    float best = -3e20f;
    float weight = 1.0f;
    int32_t listIndex = -1;

    // The value the criterion compares (through the pointer for source 1).
    ParamWord RawValue() const { return source == 1 && pointer != nullptr ? *pointer : raw; }
};

class CParamIdProposition : public AL0_Pooled<CParamIdProposition> {
public:
    static constexpr const char* kPoolName = "MotionUnit::CParamIdProposition";
    static constexpr uint32_t kPoolRequest = 200;
    static constexpr float kNoBest = -3e20f;

    CParamIdProposition() = default;
    ~CParamIdProposition();
    CParamIdProposition(const CParamIdProposition&) = delete;
    CParamIdProposition& operator=(const CParamIdProposition&) = delete;

    // Takes count criteria (and one spare, for the criterion the motion
    // track's slot switch adds) from their pool; the count stays as given.
    void Init(int32_t count, int32_t group);
    void SetValueCriterion(int32_t index, int32_t id, int32_t flags, int32_t combine, float value);
    void SetIntCriterion(int32_t index, int32_t id, int32_t value, int32_t flags, int32_t combine);
    void SetPointerCriterion(int32_t index, int32_t id, const ParamWord* pointer, int32_t flags, int32_t combine);
    void SetReferenceValue(int32_t index, int32_t id, int32_t flags, int32_t combine, float value);
    void SetReferencePointer(int32_t index, int32_t id, const ParamWord* pointer, int32_t flags, int32_t combine);

    // Puts an integer criterion into the spare slot Init keeps, just before
    // the reference criterion (at the end without one); the criteria after
    // it move up. Answers false once the spare slot is taken.
    bool AddCriterionBeforeReference(int32_t id, int32_t value, int32_t flags, int32_t combine);

    // The target and mirrored target of every scored criterion.
    void ComputeTargets();
    void ResetScores();
    // 1 when the candidate in the given form beats the best so far (its
    // scores then become the best). sameTargets is set when a filter rejects
    // a candidate whose two targets are equal (its other form would fail
    // alike).
    int32_t TestCandidate(const SParamValueList* list, bool mirrored, const CSelectTemplate* candidate,
                          const CSelectTemplate* best, bool bestMirrored, const CSelectTemplate* current,
                          bool currentMirrored, bool& sameTargets);
    void ReleaseCriteria();

    // Trims the criterion count to the n criteria a builder filled (never
    // grows it past what Init took).
    void SetCount(int32_t n) {
        if (n >= 0 && n <= m_count) m_count = static_cast<uint16_t>(n);
    }
    SParamId* Criterion(int32_t i) const { return &m_criteria[i]; }
    int32_t GetCount() const { return m_count; }
    int32_t GetGroup() const { return m_group; }
    int32_t GetReference() const { return m_reference; }
    int32_t GetDecision() const { return m_decision; }
    void SetBodyScale(float scale) { m_bodyScale = scale; }
    float GetBodyScale() const { return m_bodyScale; }

private:
    SParamId& Fill(int32_t index, int32_t id, int32_t flags, int32_t combine);
    // The criteria that are scored: all but the reference.
    int32_t ScoredCount() const { return m_reference >= 0 ? m_count - 1 : m_count; }
    // The candidate's slot for the criterion: the cached position when it
    // still holds the id, else a new search (cached again).
    static const SParamValue* Lookup(SParamId& c, const SParamValueList* list);

    SParamId* m_criteria = nullptr;
    uint16_t m_count = 0;
    int32_t m_group = 0;
    int16_t m_reference = -1;
    uint16_t m_decision = 0;
    float m_bodyScale = 1.0f;
    int32_t m_spare = 0;
};

}  // namespace MotionUnit
