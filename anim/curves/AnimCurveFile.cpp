/*
 * Turns a curve file's bytes into channel and key arrays, then evaluates them a joint and an
 * expression at a time. AnimCurveFile::Load proves every key range once, so EvaluateChannel can
 * index the keys without a check of its own. AnimCurveSet::ApplyToJoint gets a joint's first
 * record from FindJoint, evaluates the records of one expression and adds them to the pose. Both
 * classes remember where the last lookup stopped, so these calls change shared state, and rising
 * joints and expressions are the cheap order.
 */
#include "anim/curves/AnimCurveFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CrashScreen.h"
#include "platform/ByteOrder.h"

float AnimCurveFile::KeyValue(int16_t mantissa, int8_t exponent) {
    // ldexp is exact for every exponent a byte holds; shifting the mantissa
    // as an integer would overflow or be undefined for large or negative ones.
    return std::ldexp(float(mantissa), exponent);
}

void AnimCurveFile::Load(const uint8_t* data, size_t size, const char* name) {
    // Set before the checks because their messages print it. The pointer is kept, not the text, so
    // the string must outlive this object.
    m_name = name != nullptr ? name : "";
    if (data == nullptr || size < kHeaderBytes || std::memcmp(data, "FC3", 3) != 0)
        FatalErrorf("Curves: %s is not a curve file", m_name);
    // Held in 64 bits so that the product with the record size below can't wrap and slip past the
    // size check.
    const uint64_t channels = platform::ReadU32LE(data + 4);
    if (kHeaderBytes + channels * kChannelBytes > size)
        FatalErrorf("Curves: %s has %llu channels, more than its %zu bytes hold", m_name,
                    static_cast<unsigned long long>(channels), size);
    const size_t keysAt = kHeaderBytes + size_t(channels) * kChannelBytes;
    // The division rounds down, so one to three bytes after the last whole key are ignored.
    const size_t keyCount = (size - keysAt) / kKeyBytes;
    m_channels.resize(size_t(channels));
    for (size_t i = 0; i < m_channels.size(); ++i) {
        const uint8_t* r = data + kHeaderBytes + i * kChannelBytes;
        Channel& c = m_channels[i];
        c.flags = r[0];
        c.expression = r[1];
        c.joint = platform::ReadU16LE(r + 2);
        c.keyCount = platform::ReadU16LE(r + 4);
        c.firstKey = platform::ReadU16LE(r + 6);
        // A range may end exactly at the key count: first key 10 with 5 keys needs 15 keys in the
        // file.
        if (size_t(c.firstKey) + c.keyCount > keyCount)
            FatalErrorf("Curves: %s channel %zu reads keys %u to %u of %zu", m_name, i, unsigned(c.firstKey),
                        unsigned(c.firstKey + c.keyCount), keyCount);
    }
    m_keys.resize(keyCount);
    for (size_t i = 0; i < keyCount; ++i) {
        const uint8_t* k = data + keysAt + i * kKeyBytes;
        m_keys[i] = Key{KeyValue(platform::ReadS16LE(k), static_cast<int8_t>(k[2])), k[3] / kTimeUnitsPerSecond};
    }
    m_jointTable.clear();
    // One entry per run of equal joints: records for joints 2, 2, 5 give the entries {2, 0} and
    // {5, 2}. FindJoint relies on the file's joint order here.
    for (size_t i = 0; i < m_channels.size(); ++i)
        if (i == 0 || m_channels[i].joint != m_channels[i - 1].joint)
            m_jointTable.push_back(JointEntry{m_channels[i].joint, uint16_t(i)});
    // An answer kept from an earlier file would point into the wrong records.
    m_lastJoint = m_lastRecord = -1;
    m_lastPosition = 0;
    m_loaded = true;
}

int32_t AnimCurveFile::FindJoint(int32_t joint) {
    if (joint == m_lastJoint) return m_lastRecord;
    // A higher joint can't lie before the place where the last scan stopped. With joints 2, 5, 9,
    // asking for 5 stops at position 1, 7 then stops at 2 without a match, and 9 is found there at
    // once. A lower joint starts over.
    size_t position = m_lastJoint >= 0 && joint > m_lastJoint ? m_lastPosition : 0;
    int32_t found = -1;
    for (; position < m_jointTable.size(); ++position) {
        if (m_jointTable[position].joint > joint) break;
        if (m_jointTable[position].joint == joint) {
            found = m_jointTable[position].firstRecord;
            break;
        }
    }
    // Misses are kept too, so asking again for a joint without curves costs no scan.
    m_lastJoint = joint;
    m_lastRecord = found;
    m_lastPosition = position;
    return found;
}

float AnimCurveFile::EvaluateChannel(int32_t record, float time) const {
    if (!m_loaded || record < 0 || size_t(record) >= m_channels.size()) return 0.0f;
    const Channel& c = m_channels[size_t(record)];
    if (c.keyCount == 0) return 0.0f;
    const float sign = c.Negated() ? -1.0f : 1.0f;
    const float t = std::clamp(time, 0.0f, kLongestTime);
    float previousTime = 0.0f;
    // The curve starts from the component's neutral value at 0 s, and the channel's negation
    // doesn't touch that start.
    float previousValue = c.Component() == kScale ? 1.0f : 0.0f;
    for (uint32_t i = 0; i < c.keyCount; ++i) {
        const Key& key = m_keys[c.firstKey + i];
        const float value = key.value * sign;
        if (key.time == t) return value;
        if (key.time > t) {
            if (key.time == previousTime) return value;
            // For a scale channel whose first key is 4 at 2 s, time 1 gives 1 + (4 - 1) * 1 / 2 =
            // 2.5.
            return previousValue + (value - previousValue) * (t - previousTime) / (key.time - previousTime);
        }
        previousTime = key.time;
        previousValue = value;
    }
    return previousValue;
}

void AnimCurveSet::Load(const uint8_t* data, size_t size, const char* name) {
    m_file.Load(data, size, name);
    m_lastJoint = m_lastExpression = m_lastRecord = -1;
}

void AnimCurveSet::ApplyToJoint(int32_t joint, int32_t expression, float time, AnimCurveJoint& pose) {
    // For a higher expression of the same joint, the walk goes on from the record that ended the
    // last one. Any other request goes back to the joint's first record.
    int32_t record = joint == m_lastJoint && expression > m_lastExpression && m_lastRecord >= 0
                         ? m_lastRecord
                         : m_file.FindJoint(joint);
    if (record < 0) return;
    // The scale row starts at 1 so that an axis without a channel adds 0 once 1 is subtracted
    // below.
    float values[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};  // by component, axis
    bool applied = false;
    const int32_t count = m_file.GetChannelCount();
    for (; record < count; ++record) {
        const AnimCurveFile::Channel& c = m_file.GetChannel(record);
        // Records are ordered by expression within a joint, so the first higher one ends the
        // search.
        if (c.joint != joint || c.expression > expression) break;
        if (c.expression != expression || c.Component() == 0 || c.Axis() == 0) continue;
        values[c.Component()][c.Axis()] = m_file.EvaluateChannel(record, time);
        applied = true;
    }
    m_lastJoint = joint;
    m_lastExpression = expression;
    m_lastRecord = record;
    if (!applied) return;
    pose.translation.x += values[1][1];
    pose.translation.y += values[1][2];
    pose.translation.z += values[1][3];
    pose.rotation.x += values[2][1];
    pose.rotation.y += values[2][2];
    pose.rotation.z += values[2][3];
    // Scales add up as offsets from 1: expressions giving 1.5 and 1.25 turn a scale of 1 into
    // 1.75.
    pose.scale.x += values[3][1] - 1.0f;
    pose.scale.y += values[3][2] - 1.0f;
    pose.scale.z += values[3][3] - 1.0f;
}

uint32_t AnimCurveSet::GetExpressionJointMask(int32_t expression) const {
    uint32_t mask = 0;
    for (int32_t i = 0; i < m_file.GetChannelCount(); ++i) {
        const AnimCurveFile::Channel& c = m_file.GetChannel(i);
        // Joints 1 and 33 share a bit, so a set bit means that the joint may have curves;
        // ApplyToJoint compares the real number.
        if (c.expression == expression) mask |= 1u << (c.joint % 32);
    }
    return mask;
}
