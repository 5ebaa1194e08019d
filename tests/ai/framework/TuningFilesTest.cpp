#include <gtest/gtest.h>

#include <cstring>

#include "ai/framework/TuningFiles.h"

namespace {

void IgnoreSection(XmlNode*, const char*) {}

// Registered before main, as the AI classes register theirs.
struct EarlyRegistration {
    EarlyRegistration() { Ai::RegisterTuningReader("EarlySection", IgnoreSection); }
} gEarlyRegistration;

TEST(AiTuningFilesTest, FifteenDocumentsThenNull) {
    int32_t count = 0;
    while (Ai::kTuningFiles[count]) ++count;
    EXPECT_EQ(count, Ai::kTuningFileCount);
    EXPECT_STREQ(Ai::kTuningFiles[0], "Ai/AiAbilityStats.xml");
    EXPECT_STREQ(Ai::kTuningFiles[14], "Ai/RefAssessment.xml");
}

TEST(AiTuningFilesTest, SectionsKeepTheirRegistrationOrder) {
    const int32_t before = Ai::GetTuningSectionCount();
    ASSERT_GE(before, 1);
    EXPECT_STREQ(Ai::GetTuningSectionName(0), "EarlySection");
    Ai::RegisterTuningReader("LateSection", IgnoreSection);
    ASSERT_EQ(Ai::GetTuningSectionCount(), before + 1);
    EXPECT_STREQ(Ai::GetTuningSectionName(before), "LateSection");
}

TEST(AiTuningFilesDeathTest, TableOverflowIsFatal) {
    EXPECT_EXIT(
        {
            while (Ai::GetTuningSectionCount() < Ai::kMaxTuningSections)
                Ai::RegisterTuningReader("Filler", IgnoreSection);
            Ai::RegisterTuningReader("OneTooMany", IgnoreSection);
        },
        testing::ExitedWithCode(1), "^Too many AI tuning sections: \"OneTooMany\" would be number 65 of 64\n$");
}

}  // namespace
