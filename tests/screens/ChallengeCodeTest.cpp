// The challenge code as the outside high-score table checks it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/MathUtil.h"
#include "screens/ChallengeCode.h"

namespace challenge_code_test {

using namespace challenge_code;

// Makes codes from a nonce and a value with MakeCode and reads them back with CheckCode, which
// hands both out through pointers. The round trip comes first, then repeatability, the symbols
// used, the refusal of damaged codes and the state of the shared random generator. Each buffer has
// one char more than kCodeLength for the terminator.
TEST(ChallengeCode, EveryCodeIsAcceptedAndCarriesItsNonceAndValue) {
    const struct {
        uint32_t nonce, value, carried;
    } cases[] = {
        {0, 0, 0},          {4095, kValueRange - 1, kValueRange - 1}, {1234, 987654, 987654},
        {77, 1, 1},         {2048, 0x5A5A5, 0x5A5A5},
        // Outside the driver's range: the code carries 0.
        {9, kValueRange, 0}, {9, 0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases) {
        char code[kCodeLength + 1];
        MakeCode(c.nonce, c.value, code);
        EXPECT_EQ(std::strlen(code), size_t(kCodeLength));
        // Both start at 1, so a CheckCode that accepted the code but left them alone would fail
        // the cases that expect 0.
        uint32_t nonce = 1, value = 1;
        ASSERT_TRUE(CheckCode(code, &nonce, &value)) << code;
        EXPECT_EQ(nonce, c.nonce) << code;
        EXPECT_EQ(value, c.carried) << code;
    }
}

TEST(ChallengeCode, TheSameNonceAndValueGiveTheSameCodeAndOthersDiffer) {
    char a[kCodeLength + 1], b[kCodeLength + 1], c[kCodeLength + 1], d[kCodeLength + 1];
    MakeCode(300, 4242, a);
    MakeCode(300, 4242, b);
    MakeCode(301, 4242, c);
    MakeCode(300, 4243, d);
    EXPECT_STREQ(a, b);
    EXPECT_STRNE(a, c);
    EXPECT_STRNE(a, d);
}

TEST(ChallengeCode, NoLookAlikeSymbolEverAppears) {
    int replaced = 0;
    for (uint32_t n = 0; n < kNonceRange; n += 7) {
        char code[kCodeLength + 1];
        // The value moves with the nonce, so the sample varies both parts of the code; the
        // remainder keeps it inside the range a code can carry.
        MakeCode(n, n * 251u % kValueRange, code);
        for (int i = 0; i < kCodeLength; ++i) {
            for (char look : kLookAlikes) EXPECT_NE(code[i], look) << code;
            // The length 4 is given, so the search covers just the four replacements and does not
            // rely on a terminator.
            replaced += std::string(kReplacements, 4).find(code[i]) != std::string::npos;
        }
    }
    // The replacements do show up, so the look-alikes were there to replace.
    EXPECT_GT(replaced, 0);
}

TEST(ChallengeCode, AChangedOrMalformedCodeIsRefused) {
    char code[kCodeLength + 1];
    MakeCode(1500, 31337, code);
    uint32_t nonce = 0, value = 0;
    int refused = 0, changes = 0;
    // Every position changed to every other symbol of a sample.
    for (int i = 0; i < kCodeLength; ++i)
        for (char s : std::string("1aZq9#=x")) {
            // Writing the symbol already there would leave a genuine code, which is accepted, and
            // refused would fall short of changes.
            if (s == code[i]) continue;
            std::string changed = code;
            changed[i] = s;
            ++changes;
            refused += !CheckCode(changed.c_str(), &nonce, &value);
        }
    EXPECT_EQ(refused, changes);
    const std::string bad[] = {"", std::string(code).substr(0, 11), std::string(code) + "A", "OOOOOOOOOOOO",
                               "!!!!!!!!!!!!"};
    for (const std::string& b : bad) EXPECT_FALSE(CheckCode(b.c_str(), &nonce, &value)) << b;
    EXPECT_FALSE(CheckCode(nullptr, &nonce, &value));
}

TEST(ChallengeCode, CheckingLeavesTheGeneratorAsItWas) {
    char code[kCodeLength + 1];
    MakeCode(5, 6, code);
    // Seeded after MakeCode, so that only CheckCode stands between the seed and the comparison.
    MathUtil::SeedIntFastRand(99);
    uint32_t nonce = 0, value = 0;
    ASSERT_TRUE(CheckCode(code, &nonce, &value));
    EXPECT_EQ(MathUtil::gLastSeed, 99u);
}

}  // namespace challenge_code_test
