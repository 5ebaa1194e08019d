#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "anim/layer/JointTransform.h"
#include "anim/layer/PoseLanes.h"
#include "anim/layer/PoseMath.h"
#include "core/MathUtil.h"
#include "platform/Arena.h"
#include "platform/Vu.h"
#include "tests/anim/PoseFixture.h"

namespace pose_program_test {

using PoseMath::PackKey;
using test::FloatWord;

constexpr double kPi = 3.14159265358979;

// The decode by its formula in double precision.
Vector3 Reference(uint32_t word) {
    const double z = double(word & 0x3FF) - 511, x = (word >> 10) & 0x7FF, y = word >> 21;
    const double a = x * 2 * kPi / 2047, b = -y * kPi / 2047, g = z * kPi / 1023;
    Vector3 v(float(std::sin(b) * std::cos(g) * std::cos(a)), float(std::sin(b) * std::cos(g) * std::sin(a)),
              float(std::sin(b) * std::sin(g)), 0.0f);
    v.w = float(std::sqrt(std::max(0.0, 1.0 - double(v.LengthSquared())))) * ((word >> 31) ? -1.0f : 1.0f);
    return v;
}

// w comes from sqrt(1 - |v|^2), which magnifies v's error near |v| = 1.
void ExpectQuat(const Vector3& q, const Vector3& e, float tol = 2e-6f, float wTol = -1.0f) {
    EXPECT_NEAR(q.x, e.x, tol);
    EXPECT_NEAR(q.y, e.y, tol);
    EXPECT_NEAR(q.z, e.z, tol);
    EXPECT_NEAR(q.w, e.w, wTol < 0.0f ? tol : wTol);
}

void ExpectMatrix(const Matrix44& m, const Matrix44& e, float tol = 2e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], e.m[r][c], tol) << "row " << r << " column " << c;
}

Matrix44 Rotation(const Vector3& q) {
    JointTransform t;
    t.rotation = q;
    t.flags = JointTransform::kRotation;
    Matrix44 m;
    JointTransform::ToMatrix(t, m);
    return m;
}

TEST(PoseKeys, DecodeFollowsTheFormulaAndZeroHalfAngleIsIdentity) {
    ExpectQuat(PoseMath::DecodeKey(0), Vector3(0, 0, 0, 1), 0.0f);
    ExpectQuat(PoseMath::DecodeKey(PackKey(1023, 2047, 0)), Vector3(0, 0, 0, 1), 0.0f);
    for (uint32_t word : {PackKey(511, 0, 300), PackKey(700, 1000, 1023), PackKey(100, 2047, 1024),
                          PackKey(1023, 512, 2047), PackKey(0, 1536, 1500)})
        ExpectQuat(PoseMath::DecodeKey(word), Reference(word), 2e-6f, 1e-3f);
}

TEST(PoseKeys, RootDecodeUsesItsOwnLatitudeAndCosineW) {
    const uint32_t word = PackKey(300, 900, 1200);
    const double a = 900 * 2 * kPi / 2047, b = -1200 * kPi / 2047, g = (300 / 1023.0 - 0.5) * kPi;
    ExpectQuat(PoseMath::DecodeRootKey(word),
               Vector3(float(std::sin(b) * std::cos(g) * std::cos(a)), float(std::sin(b) * std::cos(g) * std::sin(a)),
                       float(std::sin(b) * std::sin(g)), float(std::cos(b))));
}

TEST(PoseKeys, InterpolationTakesWsSignFromTheLinearW) {
    // Same axis and |v|, opposite w: the linear w crosses zero at h = 0.5.
    const Vector3 a = PoseMath::DecodeKey(PackKey(511, 0, 800));
    const Vector3 b = PoseMath::DecodeKey(PackKey(511, 0, 2047 - 800));
    ASSERT_GT(a.w, 0.0f);
    ASSERT_LT(b.w, 0.0f);
    EXPECT_GT(PoseMath::InterpolateKeys(a, b, 0.45f).w, 0.0f);
    EXPECT_LT(PoseMath::InterpolateKeys(a, b, 0.55f).w, 0.0f);
}

TEST(PoseKeys, PackedInterpolationMatchesDecodedKeysBitForBit) {
    // Every pairing of w's signs, with fractions inside, on and outside
    // [0, 1]; |v| = 1 (y = 1023 and 1024) gives w = 0 of either sign.
    const uint32_t words[] = {0,
                              PackKey(511, 0, 800),
                              PackKey(511, 0, 2047 - 800),
                              PackKey(700, 1000, 1023),
                              PackKey(100, 2047, 1024),
                              PackKey(1023, 512, 2047),
                              PackKey(0, 1536, 1500),
                              PackKey(300, 77, 5),
                              PackKey(900, 1800, 1900)};
    const float fractions[] = {0.0f, -0.0f, 1.0f, 0.5f, 0.25f, 1e-30f, 0.99999994f, 1.5f, -0.5f, std::nanf("")};
    auto bits = [](const Vector3& v) {
        return std::array<uint32_t, 4>{FloatWord(v.x), FloatWord(v.y), FloatWord(v.z), FloatWord(v.w)};
    };
    for (uint32_t a : words)
        for (uint32_t b : words)
            for (float h : fractions)
                EXPECT_EQ(bits(PoseMath::InterpolatePackedKeys(a, b, h)),
                          bits(PoseMath::InterpolateKeys(PoseMath::DecodeKey(a), PoseMath::DecodeKey(b), h)))
                    << std::hex << a << " " << b << " " << h;
}

class PoseProgramTest : public testing::Test {
protected:
    void SetUp() override {
        // Rotation and translation on joint 14 and on joint 2; keys at frames 0 and 2.
        ch.rotMask = 1u << 2 | 1u << 14;
        ch.transMask = 1u << 14;
        ch.blocks = {{kKeyA2, kKeyA14, FloatWord(0.01f), FloatWord(0.02f), FloatWord(0.03f)},
                     {kKeyB2, kKeyB14, FloatWord(0.03f), FloatWord(0.02f), FloatWord(0.01f)}};
        ch.table = {0, 0, 1, 1, 1};
        channels = ch.Build();
        anim = test::MakeAnimation(channels, 3);
    }
    static constexpr uint32_t kKeyA2 = PackKey(700, 300, 400), kKeyB2 = PackKey(650, 500, 600);
    static constexpr uint32_t kKeyA14 = PackKey(200, 1200, 900), kKeyB14 = PackKey(260, 1300, 1000);
    test::ChannelBuilder ch;
    std::vector<uint8_t> channels;
    IAL0_Animation anim;
};

TEST_F(PoseProgramTest, SampleBuildsRotationAndTranslationTimesBindThenScalesTheTranslation) {
    test::PoseBench bench;
    bench.binds[14].m[3][1] = 10.0f;  // a bind offset
    bench.binds[2] = Matrix44::RotY(0.5f);
    bench.Upload();
    bench.skeleton.translationScale = 0.5f;
    const float h = bench.AddSample(anim, 1.0f);  // between keys 0 and 2
    EXPECT_FLOAT_EQ(h, 0.5f);
    bench.Run({kPoseSample, FloatWord(h), kPoseFinish, kPoseEnd});

    const Vector3 q14 = PoseMath::InterpolateKeys(PoseMath::DecodeKey(kKeyA14), PoseMath::DecodeKey(kKeyB14), 0.5f);
    Matrix44 e14 = Rotation(q14);
    e14.m[3][0] = 200.0f, e14.m[3][1] = 200.0f, e14.m[3][2] = 200.0f;  // 0.02 m in 1/10000 m
    e14 = e14 * bench.binds[14];
    for (int c = 0; c < 3; ++c) e14.m[3][c] *= 0.5f;  // after the bind: its offset is scaled too
    ExpectMatrix(bench.work[14], e14, 1e-3f);
    EXPECT_NEAR(bench.work[14].m[3][1], (200.0f + 10.0f) * 0.5f, 1e-3f);

    const Vector3 q2 = PoseMath::InterpolateKeys(PoseMath::DecodeKey(kKeyA2), PoseMath::DecodeKey(kKeyB2), 0.5f);
    ExpectMatrix(bench.work[2], Rotation(q2) * bench.binds[2]);
    ExpectMatrix(bench.work[5], Matrix44());  // no channels: identity x bind
}

TEST_F(PoseProgramTest, MirroredSampleOnJointEightReadsJointFourteenReflected) {
    test::PoseBench bench;
    bench.Upload();
    const float h = bench.AddSample(anim, 0.0f);
    bench.Run({kPoseBeginMirror, kPoseSample, FloatWord(h), kPoseEndMirror, kPoseFinish, kPoseEnd});
    const Vector3 q = PoseMath::DecodeKey(kKeyA14);
    Matrix44 e = Rotation(Vector3(q.x, -q.y, -q.z, q.w));
    e.m[3][0] = -100.0f, e.m[3][1] = 200.0f, e.m[3][2] = 300.0f;
    ExpectMatrix(bench.work[8], e, 1e-3f);
    // Joint 14 mirrors to 8, which has no channels; joint 3 maps to itself.
    ExpectMatrix(bench.work[14], Matrix44());
    EXPECT_EQ(MirrorJoint(3), 3);
    EXPECT_EQ(MirrorJoint(8), 14);
    EXPECT_EQ(MirrorJoint(22), 26);
    EXPECT_EQ(MirrorJoint(27), 0);
}

TEST_F(PoseProgramTest, BlendWeightsZeroAndOneKeepEachChildExactly) {
    test::PoseBench bench;
    bench.Upload();
    const float hA = bench.AddSample(anim, 0.0f);
    const float hB = bench.AddSample(anim, 2.0f);
    const Vector3 a = PoseMath::DecodeKey(kKeyA2), b = PoseMath::DecodeKey(kKeyB2);
    for (float w : {0.0f, 1.0f, 0.3f}) {
        bench.Run({kPoseSample, FloatWord(hA), kPoseSample, FloatWord(hB), kPoseBlend, FloatWord(w), kPoseFinish, kPoseEnd});
        const Vector3 e = w == 0.0f ? a : w == 1.0f ? b : PoseMath::BlendSlerp(a, b, w, 0.999f);
        ExpectMatrix(bench.work[2], Rotation(e), w == 0.3f ? 2e-5f : 0.0f);
        EXPECT_NEAR(bench.work[14].m[3][0], 100.0f * (1 - w) + 300.0f * w, 1e-3f);
    }
}

TEST_F(PoseProgramTest, AddCombinesRotationsAndKeepsTheFirstChildsTranslation) {
    test::PoseBench bench;
    bench.Upload();
    const float hA = bench.AddSample(anim, 0.0f);
    const float hB = bench.AddSample(anim, 2.0f);
    bench.Run({kPoseSample, FloatWord(hA), kPoseSample, FloatWord(hB), kPoseAdd, kPoseFinish, kPoseEnd});
    const Vector3 q = MathUtil::QuaternionMultiply(PoseMath::DecodeKey(kKeyB2), PoseMath::DecodeKey(kKeyA2));
    ExpectMatrix(bench.work[2], Rotation(q));
    EXPECT_NEAR(bench.work[14].m[3][0], 100.0f, 1e-3f);
}

TEST_F(PoseProgramTest, OverrideMatrixIgnoresTheStreamAndCaptureReplaysTheSameValues) {
    test::PoseBench bench;
    bench.Upload();
    bench.current[4] = Matrix44::RotX(1.0f);
    bench.flags[4] |= kJointHasOverride;
    auto* records = new JointTransform[test::PoseBench::kJoints];
    const uint32_t offset = platform::ArenaOffset(records);
    const float h = bench.AddSample(anim, 1.0f);
    bench.Run({kPoseSample, FloatWord(h), kPoseCapture, offset, kPoseFinish, kPoseEnd});
    ExpectMatrix(bench.work[4], Matrix44::RotX(1.0f), 0.0f);
    EXPECT_EQ(records[14].flags, 0xDu);
    EXPECT_EQ(records[4].flags, 0u);  // the override joint ran nothing
    const Matrix44 sampled = bench.work[14];
    bench.Run({kPoseReplay, offset, kPoseFinish, kPoseEnd});
    ExpectMatrix(bench.work[14], sampled, 0.0f);
    delete[] records;
}

// Joints walk the stream in walks of four, two walks step by step side by
// side (27 joints: two pairs and a last three together) unless the stream
// captures pose records: both orders give every joint the same matrix bit
// for bit (a capture after the finish changes no matrix).
// Every joint's matrix after two samples of a 27-joint clip blended, with or
// without a capture step after the finish (which walks one walk at a time),
// with joint 0's matrix set to `start` beforehand. The clip keys the joints
// of `keyed`; `third` adds a third sample blended in, `mirrored` plays that
// sample mirrored.
struct WalkedTree {
    uint32_t keyed = (1u << test::PoseBench::kJoints) - 1u;
    bool third = false;
    bool mirrored = false;
};
std::vector<Matrix44> WalkedJoints(bool captures, bool rootGiven, const Matrix44& start, const WalkedTree& tree = {}) {
    test::ChannelBuilder clip;
    std::vector<uint32_t> keysA, keysB;
    for (int j = 0; j < test::PoseBench::kJoints; ++j) {
        keysA.push_back(PackKey(300 + 17 * j, 100 + 61 * j, 200 + 43 * j));
        keysB.push_back(PackKey(420 + 11 * j, 900 + 37 * j, 1500 - 29 * j));
    }
    for (int j = test::PoseBench::kJoints - 1; j >= 0; --j)
        if (!((tree.keyed >> j) & 1u)) {
            keysA.erase(keysA.begin() + j);
            keysB.erase(keysB.begin() + j);
        }
    clip.rotMask = tree.keyed;
    clip.blocks = {keysA, keysB};
    clip.table = {0, 0, 1, 1, 1};
    const std::vector<uint8_t> channels = clip.Build();
    IAL0_Animation anim = test::MakeAnimation(channels, 3);
    std::unique_ptr<JointTransform[]> records(new JointTransform[test::PoseBench::kJoints]);
    test::PoseBench bench;
    // Each joint its own bind offset, and a marker where its matrix goes.
    for (int j = 0; j < test::PoseBench::kJoints; ++j) bench.binds[j].m[3][0] = float(j);
    bench.Upload();
    bench.skeleton.rootGiven = rootGiven;
    for (int j = 1; j < test::PoseBench::kJoints; ++j)
        for (auto& row : bench.work[j].m)
            for (float& v : row) v = 1e30f;
    bench.work[0] = start;
    const float hA = bench.AddSample(anim, 0.5f), hB = bench.AddSample(anim, 1.5f);
    std::vector<uint32_t> words = {kPoseSample, FloatWord(hA), kPoseSample, FloatWord(hB), kPoseBlend,
                                   FloatWord(0.35f)};
    if (tree.third) {
        const float hC = bench.AddSample(anim, 1.0f);
        if (tree.mirrored) words.push_back(kPoseBeginMirror);
        words.insert(words.end(), {kPoseSample, FloatWord(hC)});
        if (tree.mirrored) words.push_back(kPoseEndMirror);
        words.insert(words.end(), {kPoseBlend, FloatWord(0.6f)});
    }
    words.push_back(kPoseFinish);
    if (captures) words.insert(words.end(), {kPoseCapture, platform::ArenaOffset(records.get())});
    words.push_back(kPoseEnd);
    bench.Run(words);
    return std::vector<Matrix44>(bench.work, bench.work + test::PoseBench::kJoints);
}

bool SameBits(const Matrix44& a, const Matrix44& b) { return std::memcmp(&a, &b, sizeof(Matrix44)) == 0; }

TEST(PoseProgramWalks, SideBySideWalksGiveTheSameMatricesAsOneAtATime) {
    const std::vector<Matrix44> sideBySide = WalkedJoints(false, false, Matrix44());
    const std::vector<Matrix44> oneAtATime = WalkedJoints(true, false, Matrix44());
    for (int j = 0; j < test::PoseBench::kJoints; ++j) EXPECT_TRUE(SameBits(sideBySide[j], oneAtATime[j])) << "joint " << j;
}

// Joints that no record keys come out of the steps alike, so one of them is
// walked and the rest take its values at the finish; each still meets its
// own bind matrix, and a mirrored sample (which reads a keyed joint for an
// unkeyed one) walks them all. Against one walk at a time, which walks every
// joint: the same bits.
TEST(PoseProgramWalks, UnkeyedJointsSharingOneWalkKeepTheirBits) {
    const uint32_t players = 0x03b8c33fu;  // the generated player clips' 16 keyed joints
    const WalkedTree trees[] = {
        {players, false, false},
        {players, true, false},
        {players, true, true},
        {1u << 3 | 1u << 26, true, false},  // a walk of one keyed joint ends beside the shared one
        {0u, true, false},                  // nothing keyed: one joint walked for all
    };
    for (const WalkedTree& tree : trees) {
        const std::vector<Matrix44> shared = WalkedJoints(false, true, Matrix44(), tree);
        const std::vector<Matrix44> each = WalkedJoints(true, true, Matrix44(), tree);
        for (int j = 1; j < test::PoseBench::kJoints; ++j)
            EXPECT_TRUE(SameBits(shared[j], each[j])) << std::hex << tree.keyed << " third " << tree.third
                                                      << " mirrored " << tree.mirrored << ": joint " << std::dec << j;
    }
}

// A root the caller gives itself is left to it and every other joint comes
// out the same bits; a stream that captures pose records still computes
// joint 0 (its record is read back by joint).
TEST(PoseProgramWalks, ARootTheCallerGivesIsLeftAloneAndTheOtherJointsKeepTheirBits) {
    Matrix44 marker;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) marker.m[i][k] = 7.0f + float(4 * i + k);
    for (const bool captures : {false, true}) {
        const std::vector<Matrix44> computed = WalkedJoints(captures, false, marker);
        const std::vector<Matrix44> given = WalkedJoints(captures, true, marker);
        EXPECT_FALSE(SameBits(computed[0], marker));
        EXPECT_TRUE(SameBits(given[0], captures ? computed[0] : marker)) << (captures ? "with" : "without") << " captures";
        for (int j = 1; j < test::PoseBench::kJoints; ++j) EXPECT_TRUE(SameBits(computed[j], given[j])) << "joint " << j;
    }
}

TEST_F(PoseProgramTest, JointTableNegatesItsAngles) {
    test::PoseBench bench;
    bench.Upload();
    // Entries for joints 1 and 2 (joint 0 takes identity values).
    uint8_t* table = bench.cursor;
    std::memset(table, 0, 128);
    const float entry[12] = {1, 2, 3, 0, 0.2f, -0.4f, 0.6f, 0, 1, 1, 2, 0};
    std::memcpy(table + 64, entry, sizeof entry);
    bench.cursor += 128;
    bench.Run({kPoseJointTable, kPoseFinish, kPoseEnd});
    Vector3 q;
    MathUtil::EulerToQuaternion(&q, -0.2f, 0.4f, -0.6f);
    Matrix44 e = Rotation(q);
    for (int c = 0; c < 3; ++c) e.m[2][c] *= 2.0f;  // scale z on each row's z component
    ExpectMatrix(bench.work[2], [&] {
        Matrix44 m = Rotation(q);
        for (int r = 0; r < 3; ++r) m.m[r][2] *= 2.0f;
        m.m[3][0] = 1, m.m[3][1] = 2, m.m[3][2] = 3;
        return m;
    }());
    ExpectMatrix(bench.work[0], Matrix44());
}

TEST(PoseTransforms, BlendComposeAndInverse) {
    JointTransform a, b;
    a.flags = b.flags = JointTransform::kAll;
    MathUtil::EulerToQuaternion(&a.rotation, 0.1f, 0.2f, 0.3f);
    a.translation = Vector3(1, 2, 3, 1);
    b.translation = Vector3(3, 2, 1, 1);
    JointTransform blended = a;
    JointTransform::Blend(blended, b, 0.25f);
    EXPECT_FLOAT_EQ(blended.translation.x, 1.5f);
    // Inverse composed with the transform is the identity.
    JointTransform inv, c = a;
    JointTransform::Inverse(a, inv);
    JointTransform::Compose(c, inv);
    ExpectQuat(c.rotation.w < 0 ? Vector3(-c.rotation.x, -c.rotation.y, -c.rotation.z, -c.rotation.w) : c.rotation,
               Vector3(0, 0, 0, 1), 1e-5f);
    EXPECT_NEAR(c.translation.Length(), 0.0f, 1e-5f);
    // ToMatrix scales rows, not the translation row.
    JointTransform s;
    s.flags = JointTransform::kScale | JointTransform::kTranslation;
    s.scale = Vector3(2, 3, 4, 1);
    s.translation = Vector3(5, 6, 7, 1);
    Matrix44 m;
    JointTransform::ToMatrix(s, m);
    EXPECT_EQ(m.m[1][1], 3.0f);
    EXPECT_EQ(m.m[3][1], 6.0f);
}

TEST(PoseMathHelpers, EulerAndMatrixRoundTrip) {
    Vector3 q;
    MathUtil::EulerToQuaternion(&q, 0.3f, -0.7f, 1.1f);
    Vector3 rows[3];
    MathUtil::QuaternionToRows(rows, q);
    ExpectQuat(MathUtil::MatrixToQuaternion(rows), q, 1e-6f);
    // The rotation about x alone: rows of a quarter turn.
    MathUtil::EulerToQuaternion(&q, 1.5707963f, 0, 0);
    MathUtil::QuaternionToRows(rows, q);
    EXPECT_NEAR(rows[1].z, -1.0f, 1e-6f);
}

// The pose program's blend against the exact spherical interpolation (in
// double): over every angle between two rotations (up to a quarter turn
// apart as quaternions, half a turn as rotations) and weight, each component
// is within 3e-5 (the series' 2e-5 and the float's rounding); within 2e-6
// for rotations up to 90 degrees apart, which is where blends live; unit
// length kept as closely. Close pairs still take the plain linear blend.
TEST(PoseMathBlend, StaysWithinItsBoundOfTheExactSlerp) {
    const Vector3 axis(0.48f, -0.6f, 0.64f, 0.0f);  // unit
    const Vector3 a(0.1f, 0.3f, -0.5f, std::sqrt(1.0f - 0.35f));
    double worst = 0.0, worstNear = 0.0, worstLength = 0.0;
    for (int k = 1; k <= 400; ++k) {
        // b = a turned by 2 theta about the axis, so dot(a, b) = cos(theta).
        const double theta = k / 400.0 * 1.5707963267948966;
        const double c = std::cos(theta), s = std::sin(theta);
        const double r[4] = {axis.x * s, axis.y * s, axis.z * s, c};
        const double qa[4] = {a.x, a.y, a.z, a.w};
        const double qb[4] = {r[3] * qa[0] + qa[3] * r[0] + (r[1] * qa[2] - r[2] * qa[1]),
                              r[3] * qa[1] + qa[3] * r[1] + (r[2] * qa[0] - r[0] * qa[2]),
                              r[3] * qa[2] + qa[3] * r[2] + (r[0] * qa[1] - r[1] * qa[0]),
                              r[3] * qa[3] - (r[0] * qa[0] + r[1] * qa[1] + r[2] * qa[2])};
        const Vector3 b{static_cast<float>(qb[0]), static_cast<float>(qb[1]), static_cast<float>(qb[2]), static_cast<float>(qb[3])};
        for (int j = 0; j <= 50; ++j) {
            const double t = j / 50.0;
            const Vector3 got = PoseMath::BlendSlerp(a, b, float(t), 0.999f);
            const double wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
            const double g[4] = {got.x, got.y, got.z, got.w};
            double length = 0.0;
            // (Closer than that the blend is the plain lerp it always was.)
            if (c > 0.999) continue;
            for (int i = 0; i < 4; ++i) {
                const double e = std::fabs(g[i] - (wa * qa[i] + wb * qb[i]));
                worst = std::max(worst, e);
                if (theta <= 0.7853981633974483) worstNear = std::max(worstNear, e);
                length += g[i] * g[i];
            }
            worstLength = std::max(worstLength, std::fabs(std::sqrt(length) - 1.0));
        }
    }
    EXPECT_LE(worst, 3e-5);
    EXPECT_LE(worstNear, 2e-6);
    EXPECT_LE(worstLength, 3e-5);
    std::printf("blend against the exact slerp: worst %.2g, up to 90 degrees %.2g, length %.2g\n", worst, worstNear,
                worstLength);
    // Above the linear threshold both blends are the same plain lerp.
    Vector3 q1, q2;
    MathUtil::EulerToQuaternion(&q1, 0.1f, 0.2f, 0.3f);
    MathUtil::EulerToQuaternion(&q2, 0.1003f, 0.2f, 0.3001f);
    const Vector3 x = PoseMath::BlendSlerp(q1, q2, 0.3f, 0.999f), y = PoseMath::Slerp(q1, q2, 0.3f, 0.999f);
    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);
}

// Four joints at once give each joint exactly what the scalar arithmetic
// gives it: close pairs (the linear blend), far pairs (arc cosine and sines),
// opposite hemispheres, orthogonal and opposite rotations (a zero sine),
// weights outside [0, 1] and a negative zero.
TEST(PoseLanes, EachLaneIsTheScalarResultBitForBit) {
    auto same = [](const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    Vector3 q1, q2, q3;
    MathUtil::EulerToQuaternion(&q1, 0.1f, 0.2f, 0.3f);
    MathUtil::EulerToQuaternion(&q2, 0.1003f, 0.2f, 0.3001f);
    MathUtil::EulerToQuaternion(&q3, -1.2f, 0.9f, 2.4f);
    const Vector3 pairs[][2] = {{q1, q1},
                                {q1, q2},
                                {q1, q3},
                                {q3, Vector3(-q1.x, -q1.y, -q1.z, -q1.w)},  // -q1: the far hemisphere
                                {Vector3(0, 0, 0, 1), Vector3(1, 0, 0, 0)},
                                {Vector3(0, 0, 0, 1), Vector3(0, 0, 0, -1)},
                                // A dot of -0 is not below 0: B stays as it is.
                                {Vector3(0.6f, 0.8f, 0, 0), Vector3(-0.0f, -0.0f, -0.6f, -0.8f)},
                                {Vector3(0.5f, 0.5f, 0.5f, 0.5f), Vector3(0.7f, 0.1f, -0.1f, 0.7f)},
                                {PoseMath::DecodeKey(PackKey(700, 300, 400)), PoseMath::DecodeKey(PackKey(200, 1200, 900))}};
    constexpr int kPairs = sizeof pairs / sizeof pairs[0];
    for (float linearAbove : {0.999f, 0.99999899f})
        for (float t : {0.0f, -0.0f, 0.3f, 0.6f, 1.0f, -0.25f, 1.5f})
            for (int first = 0; first < kPairs; ++first) {
                auto lanes = [&](int end) {
                    const Vector3 v[4] = {pairs[first % kPairs][end], pairs[(first + 1) % kPairs][end],
                                          pairs[(first + 2) % kPairs][end], pairs[(first + 3) % kPairs][end]};
                    return PoseLanes::Quat4{PoseLanes::F4{v[0].x, v[1].x, v[2].x, v[3].x},
                                            PoseLanes::F4{v[0].y, v[1].y, v[2].y, v[3].y},
                                            PoseLanes::F4{v[0].z, v[1].z, v[2].z, v[3].z},
                                            PoseLanes::F4{v[0].w, v[1].w, v[2].w, v[3].w}};
                };
                const PoseLanes::Quat4 a = lanes(0), b = lanes(1);
                const PoseLanes::Quat4 r = PoseLanes::Slerp(a, b, t, linearAbove);
                const PoseLanes::Quat4 blend = PoseLanes::BlendSlerp(a, b, t, linearAbove);
                // The program's form, its series made once for the step.
                const PoseLanes::Quat4 series = PoseLanes::BlendSlerp(a, b, PoseLanes::MakeBlendSeries(t), linearAbove);
                const PoseLanes::Quat4 m = PoseLanes::Multiply(a, b);
                for (int l = 0; l < 4; ++l) {
                    const Vector3* p = pairs[(first + l) % kPairs];
                    EXPECT_TRUE(same(PoseLanes::Lane(r, l), PoseMath::Slerp(p[0], p[1], t, linearAbove)))
                        << "pair " << (first + l) % kPairs << " t " << t;
                    EXPECT_TRUE(same(PoseLanes::Lane(blend, l), PoseMath::BlendSlerp(p[0], p[1], t, linearAbove)))
                        << "pair " << (first + l) % kPairs << " t " << t;
                    EXPECT_TRUE(same(PoseLanes::Lane(series, l), PoseLanes::Lane(blend, l)))
                        << "pair " << (first + l) % kPairs << " t " << t;
                    EXPECT_TRUE(same(PoseLanes::Lane(m, l), MathUtil::QuaternionMultiply(p[0], p[1])));
                }
            }
    // The sine and arc cosine over their ranges and past them.
    for (int i = -4000; i <= 4000; i += 4) {
        const PoseLanes::F4 x{float(i) * 0.0011f, float(i + 1) * 0.0011f, float(i + 2) * 0.0011f, float(i + 3) * 0.0011f};
        const PoseLanes::F4 s = PoseLanes::Sin(x), c = PoseLanes::Acos(x);
        for (int l = 0; l < 4; ++l) {
            EXPECT_EQ(std::bit_cast<uint32_t>(s[l]), std::bit_cast<uint32_t>(PoseMath::Sin(x[l]))) << x[l];
            EXPECT_EQ(std::bit_cast<uint32_t>(c[l]), std::bit_cast<uint32_t>(ZelLibm::Acosf(x[l]))) << x[l];
        }
    }
    const PoseLanes::F4 ends{-0.0f, 0.0f, NAN, INFINITY};
    const PoseLanes::F4 c = PoseLanes::Acos(ends);
    for (int l = 0; l < 4; ++l) EXPECT_EQ(std::bit_cast<uint32_t>(c[l]), std::bit_cast<uint32_t>(ZelLibm::Acosf(ends[l])));
}

using PoseProgramDeathTest = PoseProgramTest;

TEST_F(PoseProgramDeathTest, DepthsStreamAndBindLimitsStopWithAMessage) {
    test::PoseBench bench;
    bench.Upload();
    std::vector<uint32_t> deep;
    for (int i = 0; i < 21; ++i) {
        deep.push_back(kPoseSample);
        deep.push_back(FloatWord(bench.AddSample(anim, 0.0f)));
    }
    EXPECT_DEATH(bench.Run(deep), "more than 20 translations on the stack");
    EXPECT_DEATH(bench.Run(std::vector<uint32_t>(200, kPoseNop2)), "runs past 200 words");
    bench.stream.Clear();
    for (uint32_t i = 0; i < kPoseStreamWords; ++i) bench.stream.Append(kPoseNop2);
    EXPECT_DEATH(bench.stream.Append(0), "command stream needs more than 200 words");
    std::vector<Matrix44> many(51);
    EXPECT_DEATH(UploadBindPose(many.data(), 51, nullptr), "51 joints; vector unit 0 holds at most 50");
    platform::ClearVuUnits();
    EXPECT_DEATH(bench.Run({kPoseFinish, kPoseEnd}), "skeleton program's decode routine is not at 0x001");
}

TEST_F(PoseProgramDeathTest, RoutinesLookedUpOnceAreLookedUpAgainWhenTheTableChanges) {
    test::PoseBench bench;
    bench.Upload();
    bench.Run({kPoseFinish, kPoseEnd});  // found and kept
    // The micro memory still holds the program, but its routines are gone.
    EXPECT_DEATH(
        {
            platform::ClearVuRoutines();
            bench.Run({kPoseFinish, kPoseEnd});
        },
        "skeleton program's decode routine is not at 0x001");
}

}  // namespace pose_program_test
