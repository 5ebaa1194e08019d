#pragma once
// Face and hand curves (".fcv3", magic "FC3"): for each joint of a small
// skeleton (a face, a hand), keyed curves of translation, rotation and
// scale components grouped into numbered expressions.
//
// Layout (little-endian): "FC3", a byte not read, the channel count N, four
// bytes not read; N channel records of 8 bytes {flags (bits 0-1 component:
// 1 translation, 2 rotation, 3 scale; bits 2-3 axis: 1 x, 2 y, 3 z; bit 4
// negate), expression, 16-bit joint, 16-bit key count, 16-bit first key},
// ordered by joint and within a joint by expression; then the keys, 4 bytes
// each {signed 16-bit mantissa, signed 8-bit exponent, time byte}. A key's
// value is mantissa x 2^exponent (computed exactly, whatever the exponent);
// its time is the byte / 25.5 seconds, so curves span 0 to 10 s.
//
// Loading checks the file against its size (a channel count or a key range
// that reaches past the end, a short file, a wrong magic) and stops the
// program naming the file: a curve file is part of the disc.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Vector3.h"

class AnimCurveFile {
public:
    enum Component : uint8_t { kTranslation = 1, kRotation = 2, kScale = 3 };
    static constexpr uint8_t kNegate = 0x10;
    static constexpr size_t kHeaderBytes = 12;
    static constexpr size_t kChannelBytes = 8;
    static constexpr size_t kKeyBytes = 4;
    static constexpr float kTimeUnitsPerSecond = 25.5f;
    static constexpr float kLongestTime = 10.0f;

    struct Channel {
        uint8_t flags = 0;
        uint8_t expression = 0;
        uint16_t joint = 0;
        uint16_t keyCount = 0;
        uint16_t firstKey = 0;
        int Component() const { return flags & 3; }
        // 0 none, 1 x, 2 y, 3 z.
        int Axis() const { return (flags >> 2) & 3; }
        bool Negated() const { return (flags & kNegate) != 0; }
    };
    struct Key {
        float value;  // mantissa x 2^exponent, before the channel's negation
        float time;   // seconds
    };

    // The value of a key's fields: mantissa x 2^exponent.
    static float KeyValue(int16_t mantissa, int8_t exponent);

    AnimCurveFile() = default;
    // Decodes and checks the file (stops naming it when it is bad), then
    // builds the joint table.
    void Load(const uint8_t* data, size_t size, const char* name);
    bool IsLoaded() const { return m_loaded; }
    const char* GetName() const { return m_name; }

    int32_t GetChannelCount() const { return int32_t(m_channels.size()); }
    const Channel& GetChannel(int32_t record) const { return m_channels[size_t(record)]; }
    // The first record of a joint, or -1; the answer and the place in the
    // joint table are kept, so joints asked in increasing order scan the
    // table once.
    int32_t FindJoint(int32_t joint);
    // A channel's value at a time (clamped to 0-10 s): from 1 (scale) or 0
    // at 0 s, linear between keys, the last key's value after it; 0 without
    // a file or keys.
    float EvaluateChannel(int32_t record, float time) const;
    // Joint-table entries (one per run of records of a joint).
    int32_t GetJointTableSize() const { return int32_t(m_jointTable.size()); }

private:
    struct JointEntry {
        uint16_t joint;
        uint16_t firstRecord;
    };
    std::vector<Channel> m_channels;
    std::vector<Key> m_keys;
    std::vector<JointEntry> m_jointTable;
    const char* m_name = "";
    int32_t m_lastJoint = -1;
    int32_t m_lastRecord = -1;
    size_t m_lastPosition = 0;
    bool m_loaded = false;
};

// A joint's curve pose: translation (x, y, z, 0), rotation as Euler angles
// (x, y, z, 0), scale (x, y, z, w) and a fourth vector the curves leave.
struct AnimCurveJoint {
    Vector3 translation{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3 rotation{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3 scale{1.0f, 1.0f, 1.0f, 1.0f};
    Vector3 spare{0.0f, 0.0f, 0.0f, 0.0f};
};

// A curve file with the evaluation cache of the player's walk (joints and
// expressions asked in increasing order).
class AnimCurveSet {
public:
    void Load(const uint8_t* data, size_t size, const char* name);
    AnimCurveFile& GetFile() { return m_file; }
    // Adds the expression's curves at the time to the joint's pose:
    // translation and rotation added, scale - 1 added to x, y, z; nothing
    // when no channel of the expression animates the joint.
    void ApplyToJoint(int32_t joint, int32_t expression, float time, AnimCurveJoint& pose);
    // Bit (joint mod 32) for every record of the expression.
    uint32_t GetExpressionJointMask(int32_t expression) const;

private:
    AnimCurveFile m_file;
    int32_t m_lastJoint = -1;
    int32_t m_lastExpression = -1;
    int32_t m_lastRecord = -1;
};
