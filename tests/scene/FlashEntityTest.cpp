#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/MathUtil.h"
#include "scene/stadium/FlashEntity.h"

namespace flash_entity_test {

std::vector<Vector3> Points(int n) { return std::vector<Vector3>(size_t(n), Vector3(0.0f, 10.0f, 0.0f, 0.0f)); }

// A burst over half of 100 points animates at most 50, ramping up two
// points a frame; its timer ends it with a fade back to nothing.
TEST(FlashEntity, ABurstRampsUpOverItsShareAndFadesAway) {
    std::unique_ptr<FlashEntity> flash(FlashEntity::Create(Points(100)));
    ASSERT_NE(flash, nullptr);
    flash->SetEvent(40, 0.5f);
    EXPECT_EQ(flash->GetTarget(), 50);
    float previous = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        flash->Animate(1.0f);
        EXPECT_LE(flash->GetRamp() - previous, 2.0f);
        previous = flash->GetRamp();
        for (int i = 50; i < 100; ++i) ASSERT_EQ(flash->GetState(i), FlashEntity::kDark) << i;
    }
    EXPECT_EQ(flash->GetRamp(), 50.0f);
    EXPECT_FALSE(flash->IsRamping());
    for (int frame = 0; frame < 60; ++frame) flash->Animate(1.0f);
    EXPECT_TRUE(flash->IsFading());
    EXPECT_EQ(flash->GetActive(), 0);
}

// A lit point fades by 0.2 a frame live and 0.1 in a half-speed replay
// (backwards too).
TEST(FlashEntity, FlashesFadeAtTheReplaysSpeed) {
    MathUtil::SeedIntFastRand(7);
    for (const float scale : {1.0f, 0.5f, -0.5f}) {
        std::unique_ptr<FlashEntity> flash(FlashEntity::Create(Points(4)));
        ASSERT_NE(flash, nullptr);
        flash->SetEvent(1000, 1.0f);
        // Until the first point fires.
        for (int frame = 0; frame < 500 && flash->GetState(0) > 0.75f; ++frame) flash->Animate(scale);
        const float before = flash->GetState(0);
        ASSERT_LE(before, 0.5f);
        flash->Animate(scale);
        EXPECT_NEAR(flash->GetState(0) - before, 0.2f * std::fabs(scale), 1e-5f) << scale;
    }
}

// One instance: a second is refused; a stadium without points makes none.
TEST(FlashEntity, OnlyOneIsMade) {
    EXPECT_EQ(FlashEntity::Create({}), nullptr);
    std::unique_ptr<FlashEntity> first(FlashEntity::Create(Points(3)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FlashEntity::Create(Points(5)), nullptr);
    EXPECT_EQ(FlashEntity::m_pInstance, first.get());
    first.reset();
    EXPECT_EQ(FlashEntity::m_pInstance, nullptr);
}

}  // namespace flash_entity_test
