/*
 * Checks the fast random generator, the overlap of two ranges, and the approximate trigonometric,
 * exponential and rounding functions. The generator has one global state, gLastSeed, so tests that
 * draw seed it first and compare the state as well as the value: one step too many would shift
 * every later number. The approximations are swept over a range against the standard library in
 * double precision, with a bound on the worst error.
 */
#include "core/MathUtil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/Clock.h"
#include "core/ZelLibm.h"

namespace {

// A plain restatement of the generator: 64-bit product reduced mod 2^32, the
// halves swapped by a rotation.
struct ReferenceGenerator {
    // 64 bits wide so that the product cannot overflow: a state below 2^32 times a multiplier
    // below 2^21 stays below 2^53.
    uint64_t state;
    uint32_t Step() {
        state = (state * 1664525ull + 1013904223ull) % (1ull << 32);
        return static_cast<uint32_t>(state);
    }
    // The rotation brings the upper half of the state down to where the remainder uses it. The low
    // bits of a generator with a power-of-two modulus repeat with short periods.
    uint32_t Draw(uint32_t n) { return std::rotl(Step(), 16) % n; }
};

TEST(FastRandTest, SequenceFromZero) {
    struct Case {
        uint32_t state;
        uint32_t swapped;
    };
    const Case cases[] = {{0x3C6EF35F, 0xF35F3C6E}, {0x47502932, 0x29324750}, {0xD1CCF6E9, 0xF6E9D1CC},
                          {0xAAF95334, 0x5334AAF9}};
    MathUtil::SeedIntFastRand(0);
    EXPECT_EQ(MathUtil::IntFastRand(100), 78u);  // 0xF35F3C6E % 100
    EXPECT_EQ(MathUtil::gLastSeed, cases[0].state);
    for (int i = 1; i < 4; ++i) {
        // The remainder by 0xFFFFFFFF leaves every smaller value unchanged, so the swapped state
        // itself is returned.
        EXPECT_EQ(MathUtil::IntFastRand(0xFFFFFFFFu), cases[i].swapped) << i;
        EXPECT_EQ(MathUtil::gLastSeed, cases[i].state) << i;
    }
}

TEST(FastRandTest, MatchesPlainRestatementAndSmallRangesDoNotDraw) {
    MathUtil::SeedIntFastRand(0xDEADBEEF);
    ReferenceGenerator ref{0xDEADBEEF};
    for (uint32_t i = 0; i < 2000; ++i) {
        // The remainder is taken before 2 is added, so n lies between 2 and 100001 and each call
        // does draw.
        uint32_t n = 2 + i * 7919u % 100000u;
        ASSERT_EQ(MathUtil::IntFastRand(n), ref.Draw(n)) << i;
        ASSERT_EQ(MathUtil::IntFastRand(i % 2), 0u);  // 0 and 1: no draw, state unchanged
        ASSERT_EQ(MathUtil::gLastSeed, ref.state);
    }
}

TEST(FastRandTest, UniformFromSeedUsesTheLow23Bits) {
    // The low 23 bits are divided by 2^23. 0xFF800000 has none of them set and gives 0, 0x00400000
    // is 2^22 and gives 0.5, and all of them set give the largest result, still below 1.
    EXPECT_EQ(MathUtil::UniformFromSeed(0), 0.0f);
    EXPECT_EQ(MathUtil::UniformFromSeed(0xFF800000u), 0.0f);
    EXPECT_EQ(MathUtil::UniformFromSeed(0x00400000u), 0.5f);
    EXPECT_EQ(MathUtil::UniformFromSeed(0x007FFFFFu), 1.0f - std::ldexp(1.0f, -23));
}

// Each attempt of the rejection loops takes exactly two steps of the state.
int StepsTaken(uint32_t from, uint32_t to) {
    for (int k = 0; k <= 1000; ++k, from = MathUtil::NextSeed(from))
        if (from == to) return k;
    return -1;
}

TEST(FastRandTest, GaussianIsClippedNormalAndDrawsInPairs) {
    MathUtil::SeedIntFastRand(12345);
    const int n = 40000;
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t before = MathUtil::gLastSeed;
        float v = MathUtil::FastGaussRand(10.0f, 2.0f);
        int steps = StepsTaken(before, MathUtil::gLastSeed);
        ASSERT_TRUE(steps >= 2 && steps % 2 == 0) << steps;
        // The values are cut at three deviations, 3 * 2 = 6 on either side of the mean 10. The
        // upper end itself is not reached.
        ASSERT_GE(v, 10.0f - 6.0f);
        ASSERT_LT(v, 10.0f + 6.0f);
        sum += v;
        sum2 += double(v) * v;
    }
    double mean = sum / n, sd = std::sqrt(sum2 / n - mean * mean);
    // The mean of 40000 draws with deviation 2 varies by about 2 / 200 = 0.01, so the tolerance is
    // five times that.
    EXPECT_NEAR(mean, 10.0, 0.05);
    // Without its tails the normal is a little narrower: the variance is 1 - 6 * 0.004432 / 0.9973
    // = 0.9733, and its root is 0.9866.
    EXPECT_NEAR(sd, 2.0 * 0.9866, 0.04);  // a normal cut at three deviations

    // Restated with the exact exponential (seed 777 is accepted on its first
    // pair, seeds 1 and 3 only after rejections).
    for (uint32_t seed : {777u, 1u, 3u}) {
        uint32_t s = seed;
        float expected;
        for (;;) {
            // The roles of the two draws matter: the first decides on acceptance, the second gives
            // the candidate x in [-3, 3). Swapping them would give other values from the same
            // seed.
            uint32_t s1 = MathUtil::NextSeed(s), s2 = MathUtil::NextSeed(s1);
            s = s2;
            float x = 6.0f * MathUtil::UniformFromSeed(s2) - 3.0f;
            if (MathUtil::UniformFromSeed(s1) <= std::exp(-x * x / 2)) {
                expected = x;
                break;
            }
        }
        MathUtil::SeedIntFastRand(seed);
        EXPECT_FLOAT_EQ(MathUtil::FastGaussRand(), expected) << seed;
        // Equal end states show that the same number of pairs was rejected on the way.
        EXPECT_EQ(MathUtil::gLastSeed, s) << seed;
    }
}

TEST(FastRandTest, UnitDiscIsUniformInsideTheDisc) {
    MathUtil::SeedIntFastRand(99);
    const int n = 40000;
    int inner = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t before = MathUtil::gLastSeed;
        // Both start outside the disc, so a call that left them unset would fail the check below.
        float x = 2, y = 2;
        MathUtil::RandomInUnitDisc(&x, &y);
        int steps = StepsTaken(before, MathUtil::gLastSeed);
        ASSERT_TRUE(steps >= 2 && steps % 2 == 0) << steps;
        ASSERT_LE(x * x + y * y, 1.0f);
        // A circle of half the radius has a quarter of the area, so a uniform spread puts about
        // 25% of the points inside it.
        if (x * x + y * y <= 0.25f) ++inner;
    }
    EXPECT_NEAR(double(inner) / n, 0.25, 0.01);
}

TEST(FastRandTest, Seeding) {
    Clock::m_Instance.Reset();
    for (int i = 0; i < 7; ++i) Clock::m_Instance.Tick(50);
    MathUtil::SeedIntFastRandFromClock();
    // Seven ticks of 50 give 7: the seed is the number of ticks and not the time that passed.
    EXPECT_EQ(MathUtil::gLastSeed, 7u);

    // 1999-12-31 23:59:58 in binary-coded decimal.
    bool (*reader)(uint8_t(&)[8]) = [](uint8_t(&r)[8]) {
        // Each byte shows its decimal digits in hexadecimal, so 0x58 means 58 and not 88. From
        // index 1 come seconds, minutes and hours, and from index 5 day, month and year; the zeros
        // at 0 and 4 add nothing to the expected seed.
        const uint8_t clock[8] = {0, 0x58, 0x59, 0x23, 0, 0x31, 0x12, 0x99};
        for (int i = 0; i < 8; ++i) r[i] = clock[i];
        return true;
    };
    EXPECT_TRUE(MathUtil::SeedIntFastRandFromRtc(reader));
    // A month counts as 28 days, 2419200 seconds, and a year as 365.25 days, 31557600 seconds. The
    // sum is 3155997598, which still fits in 32 bits.
    EXPECT_EQ(MathUtil::gLastSeed, 58u + 59u * 60u + 23u * 3600u + 31u * 86400u + 12u * 2419200u + 99u * 31557600u);

    MathUtil::SeedIntFastRand(5);
    // A reader that reports failure leaves the earlier seed in place.
    EXPECT_FALSE(MathUtil::SeedIntFastRandFromRtc([](uint8_t(&)[8]) { return false; }));
    EXPECT_EQ(MathUtil::gLastSeed, 5u);
}

TEST(MathUtilTest, IntersectRanges) {
    struct Case {
        float a, b, c, d;
        bool overlap;
        float low, high;
    };
    // The ends of a range may come in either order, as in 10, 0 with 15, 5. Ranges that merely
    // touch, 0 to 1 and 1 to 2, overlap in the single point 1.
    const Case cases[] = {
        {0, 10, 5, 15, true, 5, 10}, {10, 0, 15, 5, true, 5, 10}, {0, 10, 2, 3, true, 2, 3},
        {0, 1, 1, 2, true, 1, 1},    {0, 1, 2, 3, false, 0, 0},   {3, 2, -1, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        // -99 lies outside all the ranges, so it shows whether low was left alone when there is no
        // overlap.
        float low = -99, high = -99;
        EXPECT_EQ(MathUtil::IntersectRanges(c.a, c.b, c.c, c.d, &low, &high), c.overlap) << c.a << " " << c.c;
        if (c.overlap) {
            EXPECT_EQ(low, c.low);
            EXPECT_EQ(high, c.high);
        } else {
            EXPECT_EQ(low, -99);
        }
    }
}

TEST(FastTrigTest, Atan2fValuesAndAccuracy) {
    EXPECT_EQ(MathUtil::Atan2f(1, 0), 1.5707964f);
    EXPECT_EQ(MathUtil::Atan2f(-1, 0), -1.5707964f);
    // With x at 0 the result is a quarter turn either way, and y = 0 falls on the negative side.
    EXPECT_EQ(MathUtil::Atan2f(0, 0), -1.5707964f);
    EXPECT_NEAR(MathUtil::Atan2f(0, -1), 3.1415927f, 1e-6f);
    EXPECT_NEAR(MathUtil::Atan2f(-1, -1), -2.3561945f, 1e-5f);
    float worst = 0;
    for (int i = -300; i <= 300; ++i)
        for (int j = -300; j <= 300; ++j) {
            // Skipped because the two functions differ by design of their results at the origin,
            // where std::atan2 gives 0 and not -pi/2.
            if (j == 0) continue;
            float y = i * 0.01f, x = j * 0.01f;
            worst = std::fmax(worst, std::fabs(MathUtil::Atan2f(y, x) - float(std::atan2(double(y), double(x)))));
        }
    EXPECT_LT(worst, 1e-5f);
}

TEST(FastTrigTest, AgreesWithTheStandardLibrary) {
    float cosErr = 0, sinErr = 0, vuErr = 0, atanErr = 0, acosErr = 0, expErr = 0;
    for (int i = -100000; i <= 100000; ++i) {
        float x = i * 0.0005f;  // [-50, 50]
        cosErr = std::fmax(cosErr, std::fabs(ZelLibm::Cosf(x) - float(std::cos(double(x)))));
        sinErr = std::fmax(sinErr, std::fabs(ZelLibm::Sinf(x) - float(std::sin(double(x)))));
        // The result alternates cosine and sine by component: x and z hold cosines, y and w sines.
        // The last two arguments are negated, so w should be -sin(x), which is why the check on w
        // adds the sine.
        Vector3 v = MathUtil::VuSinCos(Vector3(x, x, -x, -x));
        vuErr = std::fmax(vuErr, std::fabs(v.x - float(std::cos(double(x)))));
        vuErr = std::fmax(vuErr, std::fabs(v.y - float(std::sin(double(x)))));
        vuErr = std::fmax(vuErr, std::fabs(v.z - float(std::cos(double(x)))));
        vuErr = std::fmax(vuErr, std::fabs(v.w + float(std::sin(double(x)))));
        atanErr = std::fmax(atanErr, std::fabs(ZelLibm::Atanf(x * 10) - float(std::atan(double(x) * 10))));
        float c = i / 100000.0f;
        acosErr = std::fmax(acosErr, std::fabs(ZelLibm::Acosf(c) - float(std::acos(double(c)))));
        float e = i * 0.0008f;  // [-80, 80]
        // The error is relative here, since e^80 and e^-80 are too far apart in size for one
        // absolute bound.
        expErr = std::fmax(expErr, std::fabs(ZelLibm::Expf(e) / float(std::exp(double(e))) - 1.0f));
    }
    EXPECT_LT(cosErr, 3e-5f);  // dominated by the reduction's 0.159155 at |x| = 50
    EXPECT_LT(sinErr, 3e-5f);
    EXPECT_LT(vuErr, 3e-5f);
    EXPECT_LT(atanErr, 1e-6f);
    EXPECT_LT(acosErr, 2e-6f);
    EXPECT_LT(expErr, 1e-5f);

    // Ends that the console's arithmetic took care of.
    EXPECT_EQ(ZelLibm::Cosf(0), 1.0f);
    EXPECT_NEAR(ZelLibm::Cosf(3.1415927f), -1.0f, 1e-6f);
    EXPECT_EQ(ZelLibm::Acosf(0.0f), 1.5707964f);
    EXPECT_EQ(ZelLibm::Acosf(-0.0f), 1.5707964f);
    EXPECT_NEAR(ZelLibm::Atanf(INFINITY), 1.5707964f, 1e-6f);
    // Arguments slightly or clearly outside [-1, 1] act like the nearest end and give 0 or pi,
    // where the standard function gives a not-a-number value.
    EXPECT_NEAR(ZelLibm::Acosf(1.0000001f), 0.0f, 1e-6f);
    EXPECT_NEAR(ZelLibm::Acosf(-1.5f), 3.1415927f, 1e-6f);
    EXPECT_EQ(ZelLibm::Expf(0), 1.0f);
    // e^200 is beyond the largest float and e^-200 below the smallest, so the results are exactly
    // infinity and 0.
    EXPECT_EQ(ZelLibm::Expf(200.0f), INFINITY);
    EXPECT_EQ(ZelLibm::Expf(-200.0f), 0.0f);
}

// The inline rounding stands in for the library's nearbyint in the default
// mode, bit for bit: ties to even, the sign of a zero kept, large, infinite
// and not-a-number values left as they are.
TEST(FastTrigTest, RoundToNearestIsTheLibrarysNearbyint) {
    // 0.49999997 is the float just below a half, where adding 0.5 and cutting off would wrongly
    // give 1. 8388608 is 2^23, from which on floats have no fraction; 8388607.5 is the last tie
    // before it.
    const float cases[] = {0.0f,       -0.0f,      0.3f,       -0.3f,      0.5f,       -0.5f,      1.5f,
                           -1.5f,      2.5f,       -2.5f,      0.49999997f, -0.49999997f, 3.7f,    -1e-40f,
                           8388607.5f, -8388607.5f, 8388608.0f, 16777215.0f, 1e10f,     -1e30f,     INFINITY,
                           -INFINITY,  NAN};
    for (float x : cases) {
        const float ours = ZelLibm::RoundToNearest(x), theirs = std::nearbyint(x);
        // A not-a-number value has many bit patterns, so it is only tested for being one. The
        // others are compared by bits because 0.0 and -0.0 are equal as floats, and -0.3 must
        // round to -0.0.
        if (std::isnan(theirs))
            EXPECT_TRUE(std::isnan(ours)) << x;
        else
            EXPECT_EQ(std::bit_cast<uint32_t>(ours), std::bit_cast<uint32_t>(theirs)) << x;
    }
    // And over a sweep of the angles the pose program's sines see.
    for (int i = -20000; i <= 20000; ++i) {
        const float x = float(i) * 0.000731f;
        EXPECT_EQ(std::bit_cast<uint32_t>(ZelLibm::RoundToNearest(x)), std::bit_cast<uint32_t>(std::nearbyint(x))) << x;
    }
}

}  // namespace
