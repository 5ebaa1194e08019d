/*
 * Turns an ordered list of wanted values into a yes-or-no answer for each candidate. The setters
 * fill criteria taken from a pool, and ComputeTargets derives a plain and a mirrored target for
 * each scored one. ResetScores then opens a round, and TestCandidate compares each candidate with
 * the best scores the last winner left in the criteria. The reference criterion is not scored: it
 * supplies what heading-relative values are measured from. m_decision carries the index of the
 * deciding criterion through a test.
 */
#include "anim/motion/ParamProposition.h"

#include <new>

#include "anim/motion/AnimParams.h"
#include "anim/motion/MotionArena.h"
#include "anim/motion/MotionVector.h"
#include "anim/motion/SelectTemplate.h"
#include "platform/Print.h"

namespace MotionUnit {

// ---- Value lists ----

SParamValueList* SParamValueList::Create(MotionArena& arena, int32_t capacity, int32_t group) {
    auto* list = new (arena.ArenaTake(sizeof(SParamValueList), alignof(SParamValueList))) SParamValueList;
    // Count is the full capacity, not the number filled: unused entries are recognised by id
    // kNoParam, which their constructor gives them and Claim searches for.
    list->count = capacity;
    list->group = group;
    if (capacity > 0) {
        list->entries = arena.TakeArray<SParamValue>(static_cast<uint32_t>(capacity));
        for (int32_t i = 0; i < capacity; ++i) new (&list->entries[i]) SParamValue;
    }
    return list;
}

int32_t SParamValueList::IndexOf(int32_t id) const {
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].id == id) return i;
    return -1;
}

const SParamValue* SParamValueList::Find(int32_t id) const {
    const int32_t i = IndexOf(id);
    return i >= 0 ? &entries[i] : nullptr;
}

SParamValue* SParamValueList::Find(int32_t id) {
    const int32_t i = IndexOf(id);
    return i >= 0 ? &entries[i] : nullptr;
}

SParamValue* SParamValueList::Claim(int32_t id) {
    if (SParamValue* found = Find(id)) return found;
    const int32_t empty = IndexOf(kNoParam);
    if (empty < 0) return nullptr;
    entries[empty].id = id;
    return &entries[empty];
}

// ---- Propositions ----

namespace {

// Null for kNoParam, since 69 is also the table size, so an empty criterion passes through without
// a reader or mirror.
const AnimParamDesc* Descriptor(int32_t id) { return id >= 0 && id < kAnimParamCount ? &gAnimParamTable[id] : nullptr; }

ParamWord Read(const SParamId& c) {
    const AnimParamDesc* d = Descriptor(c.id);
    ParamWord out = c.RawValue();
    if (d != nullptr && d->reader != nullptr) d->reader(c.RawValue(), out);
    return out;
}

// Parameter 33 has no evaluator: a criterion on it is told once.
bool g_bToldParam33 = false;

}  // namespace

CParamIdProposition::~CParamIdProposition() { ReleaseCriteria(); }

void CParamIdProposition::Init(int32_t count, int32_t group) {
    ReleaseCriteria();
    m_count = static_cast<uint16_t>(count);
    m_group = group;
    m_reference = -1;
    m_decision = 0;
    m_spare = 0;
    const uint32_t n = static_cast<uint32_t>(count) + 1;
    m_criteria = SParamId::PoolAllocate(n);
    for (uint32_t i = 0; i < n; ++i) ::new (&m_criteria[i]) SParamId;
}

bool CParamIdProposition::AddCriterionBeforeReference(int32_t id, int32_t value, int32_t flags, int32_t combine) {
    if (m_criteria == nullptr || m_spare != 0) return false;
    m_spare = 1;
    const int32_t at = m_reference >= 0 ? m_reference : m_count;
    // Moves from the top down so that nothing is overwritten before it is copied. With count 3 and
    // the reference at 2, slot 2 goes to 3, the new criterion takes 2, the count becomes 4 and the
    // reference 3.
    for (int32_t i = m_count; i > at; --i) m_criteria[i] = m_criteria[i - 1];
    ++m_count;
    if (m_reference >= 0) ++m_reference;
    SetIntCriterion(at, id, value, flags, combine);
    return true;
}

void CParamIdProposition::ReleaseCriteria() {
    if (m_criteria == nullptr) return;
    // The run goes back whole: its first element's delete frees the rest.
    delete m_criteria;
    m_criteria = nullptr;
}

// Resets what ties the slot to its former parameter, including the cached list position. Weight,
// scores and targets stay as they were, so ComputeTargets has to run after the setters.
SParamId& CParamIdProposition::Fill(int32_t index, int32_t id, int32_t flags, int32_t combine) {
    SParamId& c = m_criteria[index];
    c.id = id;
    c.flags = flags;
    c.combine = combine;
    c.source = 0;
    c.pointer = nullptr;
    c.listIndex = -1;
    return c;
}

void CParamIdProposition::SetValueCriterion(int32_t index, int32_t id, int32_t flags, int32_t combine, float value) {
    Fill(index, id, flags, combine).raw = FloatWord(value);
}

void CParamIdProposition::SetIntCriterion(int32_t index, int32_t id, int32_t value, int32_t flags, int32_t combine) {
    Fill(index, id, flags, combine).raw = IntWord(value);
}

// The pointer is followed when ComputeTargets reads the value, not now, so the word must live
// until then; a null pointer falls back to raw.
void CParamIdProposition::SetPointerCriterion(int32_t index, int32_t id, const ParamWord* pointer, int32_t flags,
                                              int32_t combine) {
    SParamId& c = Fill(index, id, flags, combine);
    c.source = 1;
    c.pointer = pointer;
}

void CParamIdProposition::SetReferenceValue(int32_t index, int32_t id, int32_t flags, int32_t combine, float value) {
    SetValueCriterion(index, id, flags, combine, value);
    // ScoredCount drops one from the count, so the reference must be the last criterion: of three,
    // it belongs at 2, and 0 and 1 are scored.
    m_reference = static_cast<int16_t>(index);
}

void CParamIdProposition::SetReferencePointer(int32_t index, int32_t id, const ParamWord* pointer, int32_t flags,
                                              int32_t combine) {
    SetPointerCriterion(index, id, pointer, flags, combine);
    m_reference = static_cast<int16_t>(index);
}

void CParamIdProposition::ComputeTargets() {
    const float rate = 1.0f / m_bodyScale;
    float reference = 0.0f, mirroredReference = 0.0f;
    if (m_reference >= 0) {
        SParamId& ref = m_criteria[m_reference];
        if (ref.id < kNoParam) {
            ParamWord r = Read(ref), mirrored = r;
            // r itself is passed because a scaling mirror changes its input in place: the plain
            // reference then loses the body scale as well.
            if (const ParamMirrorFn mirror = gAnimParamTable[ref.id].mirror) mirror(mirrored, r, rate);
            reference = WordFloat(r);
            mirroredReference = WordFloat(mirrored);
        } else {
            reference = WordFloat(ref.RawValue());
            mirroredReference = -reference;
        }
    }
    const int32_t n = ScoredCount();
    for (int32_t i = 0; i < n; ++i) {
        SParamId& c = m_criteria[i];
        c.score = c.best = -1e8f;
        ParamWord v = Read(c);
        const AnimParamDesc* d = Descriptor(c.id);
        const ParamMirrorFn mirror = d != nullptr ? d->mirror : nullptr;
        if (d != nullptr && d->IsHeadingRelative()) {
            ParamWord m = v;
            if (mirror != nullptr) {
                ParamWord in = v;
                mirror(m, in, 1.0f);
            }
            // Value 0.5 against reference 0.2 gives the target 0.3; with a mirror that flips
            // signs, -0.5 against -0.2 gives -0.3.
            c.mirroredTarget = FloatWord(WrapAngle(WordFloat(m) - mirroredReference));
            c.target = FloatWord(WrapAngle(WordFloat(v) - reference));
        } else if (mirror != nullptr) {
            ParamWord m = v;
            // v must be stored after this call, since a scaling mirror alters it: at body scale
            // 1.1 a value of 5.5 becomes 5.0 in both targets.
            mirror(m, v, rate);
            c.mirroredTarget = m;
            c.target = v;
        } else {
            c.target = c.mirroredTarget = v;
        }
    }
}

void CParamIdProposition::ResetScores() {
    for (int32_t i = 0; i < m_count; ++i) m_criteria[i].best = kNoBest;
    m_decision = 0;
}

const SParamValue* CParamIdProposition::Lookup(SParamId& c, const SParamValueList* list) {
    if (list == nullptr) return nullptr;
    // The position cached on an earlier candidate holds for lists in the same
    // order; a list in another order is searched again.
    if (c.listIndex >= 0 && c.listIndex < list->count && list->entries[c.listIndex].id == c.id)
        return &list->entries[c.listIndex];
    const int32_t i = list->IndexOf(c.id);
    if (i < 0) return nullptr;
    c.listIndex = i;
    return &list->entries[i];
}

int32_t CParamIdProposition::TestCandidate(const SParamValueList* list, bool mirrored, const CSelectTemplate* candidate,
                                           const CSelectTemplate* best, bool bestMirrored,
                                           const CSelectTemplate* current, bool currentMirrored, bool& sameTargets) {
    const int32_t n = ScoredCount();
    ParamWord e = FloatWord(0.0f);
    if (m_reference >= 0 && m_criteria[m_reference].id != kNoParam)
        if (const SParamValue* r = Lookup(m_criteria[m_reference], list)) e = r->value;

    for (int32_t i = 0; i < n; ++i) {
        SParamId& c = m_criteria[i];
        const ParamWord t = mirrored ? c.mirroredTarget : c.target;
        // A candidate whose list lacks the parameter stays out of range, so the filtering modes
        // reject it.
        int32_t inRange = 0;
        if (const SParamValue* slot = Lookup(c, list)) {
            if ((c.flags & SParamId::kCurrentScoresZero) && candidate == current) {
                c.score = 0.0f;
                inRange = 1;
            } else if (const AnimParamDesc* d = Descriptor(c.id); d != nullptr && d->evaluator != nullptr) {
                inRange = d->evaluator(c.score, t, slot->value, slot->min, slot->max, e, c.flags);
            } else if (!g_bToldParam33) {
                g_bToldParam33 = true;
                platform::Printf(
                    "Motion selection: parameter %d has no evaluator; the criterion counts as out of range\n", c.id);
            }
        }
        const int32_t mode = c.combine;
        if (mode > 9) continue;
        if (mode >= 6)
            c.score = c.score * c.weight + (i > 0 ? m_criteria[i - 1].weight : 0.0f);
        else if (mode == 5)
            c.score *= c.weight;
        const bool filters = mode == 2 || mode == 3 || mode == 4 || mode == 8 || mode == 9;
        if (filters && inRange == 0) {
            // No other exit writes sameTargets, so the caller must give it a value before the
            // call.
            sameTargets = c.target == c.mirroredTarget;
            return 0;
        }
        if (mode == 9) {
            // Mode 9 can reject a candidate that scores below the best, but a better score here
            // never decides in its favour.
            if (c.score < c.best - 1e-4f) return 0;
            continue;
        }
        const bool ordered = mode == 0 || mode == 1 || mode == 3 || mode == 4 || mode == 7;
        // Earlier criteria outrank later ones. After a win m_decision is n, so comparison runs
        // from the first criterion on; a clear gain at criterion 1 sets it to 1, and criterion 2
        // can then no longer reject on score, though its filter still can.
        if (!ordered || m_decision < i) continue;
        // Mode 1 treats scores within 0.1 as equal: against a best of -0.30, -0.25 passes the
        // choice on to the next criterion, while -0.15 settles it.
        const float below = mode == 1 ? 0.1f : 1e-4f;
        const float above = mode == 1 ? 0.1f + 1e-4f : 1e-4f;
        if (c.score < c.best - below) return 0;
        if (c.best + above < c.score) m_decision = static_cast<uint16_t>(i);
    }

    // Reached with m_decision at n when no criterion separated the two. A more used candidate
    // loses unless it is the current animation in its current form, and a best that is the current
    // entry yields only to that same form. Otherwise the newcomer wins, even at equal counts: 2
    // uses against 2 replaces the best.
    if (best != nullptr && m_decision >= n) {
        const bool isCurrent = candidate == current && mirrored == currentMirrored;
        const int32_t bestUses = best->Uses(bestMirrored);
        const int32_t uses = candidate != nullptr ? candidate->Uses(mirrored) : 0;
        bool wins;
        if (bestUses < uses)
            wins = isCurrent;
        else if (best == current)
            wins = isCurrent;
        else
            wins = true;
        if (!wins) return 0;
    }
    m_decision = static_cast<uint16_t>(n);
    for (int32_t i = 0; i < n; ++i) m_criteria[i].best = m_criteria[i].score;
    return 1;
}

}  // namespace MotionUnit
