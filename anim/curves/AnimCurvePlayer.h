#pragma once
// Plays a curve file's expressions on a face or hand skeleton: each
// expression has its own time (written by the owner or a script) and the
// joints it animates; Play sums, for every joint from the first animated
// one, the expressions whose time is above 0 into the joint's pose record.
// Record j is the pose of the skeleton's joint j + 1 (the frame card reads
// it so; the root is the attachment's).
//
// A file that names a joint the skeleton does not have stops the program
// naming the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "anim/curves/AnimCurveFile.h"

class AnimCurvePlayer {
public:
    struct Expression {
        uint32_t jointMask = 0;
        float time = 0.0f;
    };

    // The counts, the curve set, the masks (times 0) and one pose record per
    // joint of the skeleton.
    void Init(int32_t expressionCount, int32_t firstAnimatedJoint, const uint8_t* data, size_t size, const char* name,
              int32_t jointCount);
    void Play();
    // Every expression's time back to 0.
    void ClearTimes();

    int32_t GetExpressionCount() const { return int32_t(m_expressions.size()); }
    void SetTime(int32_t expression, float time) { m_expressions[size_t(expression)].time = time; }
    float GetTime(int32_t expression) const { return m_expressions[size_t(expression)].time; }
    uint32_t GetJointMask(int32_t expression) const { return m_expressions[size_t(expression)].jointMask; }
    int32_t GetJointCount() const { return int32_t(m_joints.size()); }
    const AnimCurveJoint& GetJoint(int32_t joint) const { return m_joints[size_t(joint)]; }

private:
    std::vector<Expression> m_expressions;
    std::vector<AnimCurveJoint> m_joints;
    AnimCurveSet m_set;
    int32_t m_firstAnimatedJoint = 0;
};
