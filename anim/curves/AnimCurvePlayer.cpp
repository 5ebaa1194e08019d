/*
 * Holds a time for each expression and one pose record for each joint, and rebuilds the records
 * from the curves on each Play. Init must come first, since it loads the curves and sizes both
 * arrays. Play doesn't advance the times; they're set between calls.
 */
#include "anim/curves/AnimCurvePlayer.h"

#include "core/CrashScreen.h"

void AnimCurvePlayer::Init(int32_t expressionCount, int32_t firstAnimatedJoint, const uint8_t* data, size_t size,
                           const char* name, int32_t jointCount) {
    m_firstAnimatedJoint = firstAnimatedJoint;
    m_set.Load(data, size, name);
    const AnimCurveFile& file = m_set.GetFile();
    for (int32_t i = 0; i < file.GetChannelCount(); ++i)
        if (file.GetChannel(i).joint >= jointCount)
            FatalErrorf("Curves: %s animates joint %u of a skeleton of %d joints", file.GetName(),
                        unsigned(file.GetChannel(i).joint), jointCount);
    m_expressions.assign(size_t(expressionCount > 0 ? expressionCount : 0), Expression{});
    // Needs the curve set loaded above, as the masks are gathered from its records.
    for (int32_t e = 0; e < GetExpressionCount(); ++e) m_expressions[size_t(e)].jointMask = m_set.GetExpressionJointMask(e);
    m_joints.assign(size_t(jointCount > 0 ? jointCount : 0), AnimCurveJoint{});
    ClearTimes();
}

void AnimCurvePlayer::ClearTimes() {
    for (Expression& e : m_expressions) e.time = 0.0f;
}

void AnimCurvePlayer::Play() {
    for (int32_t j = 0; j < GetJointCount(); ++j) {
        AnimCurveJoint& pose = m_joints[size_t(j)];
        // ApplyToJoint adds to the record, so without this reset each frame would pile onto the
        // last.
        pose.translation = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        pose.rotation = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        pose.scale = Vector3(1.0f, 1.0f, 1.0f, 1.0f);
        if (j < m_firstAnimatedJoint) continue;
        const uint32_t bit = 1u << (j % 32);
        for (int32_t e = 0; e < GetExpressionCount(); ++e) {
            const Expression& expression = m_expressions[size_t(e)];
            // The mask is a quick filter that can pass joint 33 for joint 1's bit; ApplyToJoint
            // then adds nothing. Rising joints and expressions suit its cache.
            if (expression.time > 0.0f && (expression.jointMask & bit) != 0)
                m_set.ApplyToJoint(j, e, expression.time, pose);
        }
    }
}
