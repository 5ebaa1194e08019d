/*
 * Answers plan queries from stored values. One 64-bit mask records which parameter ids are
 * present, and the integer and float getters need both an id of their kind and its bit. The points
 * and the explicit hand-over have flags of their own instead. A getter that returns false leaves
 * its outputs untouched.
 */
#include "anim/motion/QueryPlanRecord.h"

#include "anim/motion/MotionTrack.h"

namespace MotionUnit {

namespace {

bool InRange(int32_t id) { return id >= 0 && id < CQueryPlanRecord::kParamCount; }
bool IsInt(int32_t id) { return (id >= 0 && id <= 24) || (id >= 47 && id <= 57); }
bool IsFloat(int32_t id) { return id >= 37 && id <= 46; }

}  // namespace

void CQueryPlanRecord::SetInt(int32_t id, int32_t value) {
    if (!IsInt(id)) return;
    // Ids from 47 up keep one unsigned byte, so 300 is stored as 44 and -1 as 255.
    m_ints[id] = id >= 47 ? (value & 0xFF) : value;
    Mark(id);
}

void CQueryPlanRecord::SetFloat(int32_t id, float value) {
    if (!IsFloat(id)) return;
    m_floats[id] = value;
    Mark(id);
}

void CQueryPlanRecord::SetVector(int32_t id, float x, float y, float z) {
    float* v = VectorParam(id);
    if (v == nullptr) return;
    v[0] = x, v[1] = y, v[2] = z, v[3] = 1.0f;
    Mark(id);
}

void CQueryPlanRecord::Mark(int32_t id) {
    // Stores no value, so it can also mark an id whose data is set elsewhere, such as a character
    // in 33-36. The one must be 64 bits wide because ids pass 31.
    if (InRange(id)) m_present |= uint64_t{1} << id;
}

void CQueryPlanRecord::Clear(int32_t id) {
    // Only the bit goes; the stored value stays and a later Mark makes it readable again.
    if (InRange(id)) m_present &= ~(uint64_t{1} << id);
}

bool CQueryPlanRecord::HasParam(int32_t id) const { return InRange(id) && ((m_present >> id) & 1u) != 0; }

bool CQueryPlanRecord::GetIntParam(int32_t id, int32_t& out) const {
    if (!IsInt(id) || !HasParam(id)) return false;
    out = m_ints[id];
    return true;
}

bool CQueryPlanRecord::GetFloatParam(int32_t id, float& out) const {
    if (!IsFloat(id) || !HasParam(id)) return false;
    out = m_floats[id];
    return true;
}

float* CQueryPlanRecord::VectorParam(int32_t id) { return id >= 25 && id <= 32 ? m_vectors[id - 25] : nullptr; }

IQueryPlan* CQueryPlanRecord::CharacterPlan(int32_t id) {
    return id >= 33 && id <= 36 ? characterPlans[id - 33] : nullptr;
}

const float* CQueryPlanRecord::CharacterPosition(int32_t id) {
    // Unlike CharacterPlan, this also needs the presence bit, so a position set without Mark reads
    // as null.
    return id >= 33 && id <= 36 && HasParam(id) ? characterPositions[id - 33] : nullptr;
}

bool CQueryPlanRecord::GetHandOver(int32_t, SMotionRecord& out, float& time) {
    // An explicit hand-over wins over the track's record; both report endTime, whatever plan type
    // is asked for.
    if (hasHandOver) {
        out = handOver;
        time = endTime;
        return true;
    }
    if (track == nullptr || track->GetRecord() == nullptr) return false;
    out = *track->GetRecord();
    time = endTime;
    return true;
}

bool CQueryPlanRecord::GetContactPoint(float out[4]) {
    if (!hasContactPoint) return false;
    for (int32_t i = 0; i < 4; ++i) out[i] = contactPoint[i];
    return true;
}

bool CQueryPlanRecord::GetStepPoint(float out[4]) {
    if (!hasStepPoint) return false;
    for (int32_t i = 0; i < 4; ++i) out[i] = stepPoint[i];
    return true;
}

void CQueryPlanRecord::SetApproach(float t, float heading, uint32_t flag) {
    travelTime = t, approachHeading = heading, approachFlag = flag;
}

bool CQueryPlanRecord::GetBallPosition(float out[4]) {
    if (!hasBall) return false;
    for (int32_t i = 0; i < 4; ++i) out[i] = ball[i];
    return true;
}

}  // namespace MotionUnit
