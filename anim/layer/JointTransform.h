#pragma once
// A joint's transform as rotation, translation and scale, with flags saying
// which are present. Root motion and the manual joints work in this form; the
// pose program's capture and replay records have the same layout.
#include <cstdint>

#include "core/Matrix44.h"
#include "core/Vector3.h"

struct alignas(16) JointTransform {
    enum Flags : uint32_t { kRotation = 0x3, kTranslation = 0x4, kScale = 0x8, kAll = 0xD };

    Vector3 rotation{0.0f, 0.0f, 0.0f, 1.0f};  // quaternion (x, y, z, w)
    Vector3 translation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 scale{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t flags = 0;

    bool HasRotation() const { return (flags & kRotation) != 0; }
    bool HasTranslation() const { return (flags & kTranslation) != 0; }
    bool HasScale() const { return (flags & kScale) != 0; }

    static void Reset(JointTransform& record);
    static void ToMatrix(const JointTransform& record, Matrix44& matrix);
    // a blended towards b by t; a keeps its flags.
    static void Blend(JointTransform& a, const JointTransform& b, float t);
    // a = decomposition of ToMatrix(a) x ToMatrix(b).
    static void Compose(JointTransform& a, const JointTransform& b);
    // a = decomposition of ToMatrix(b) x ToMatrix(a).
    static void ComposeBefore(JointTransform& a, const JointTransform& b);
    // The inverse for a transform of unit scale; out's scale holds the
    // lengths of the matrix's columns otherwise.
    static void Inverse(const JointTransform& a, JointTransform& out);
    // Inverse of a whose matrix (ToMatrix(a)) is at hand.
    static void InverseOfMatrix(const JointTransform& a, const Matrix44& matrix, JointTransform& out);
    // a = decomposition of aMatrix x ToMatrix(b), aMatrix being ToMatrix(a).
    static void ComposeMatrix(JointTransform& a, const Matrix44& aMatrix, const JointTransform& b);
    // Whether two records hold the same bits (padding aside).
    static bool SameBits(const JointTransform& a, const JointTransform& b);
    // Heading of the rotation about the vertical axis, radians.
    static float GetYaw(const JointTransform& record);
    // Scale, rotation and translation of a matrix; flags |= 0xD.
    static void Decompose(const Matrix44& matrix, JointTransform& out);
};
static_assert(sizeof(JointTransform) == 64, "capture records are 64 bytes a joint");
