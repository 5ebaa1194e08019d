/*
 * Checks where corner flags stand and how one static switch hides them. The first test builds
 * flags directly from an index; the second creates the shared set, looks each flag up by index and
 * then destroys the set.
 */
#include <gtest/gtest.h>

#include "camera/camera/CameraGraphics.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "scene/stadium/CornerEntity.h"

namespace corner_entity_test {

TEST(CornerEntity, FlagsStandAtTheTablesCorners) {
    // Odd indices stand at negative z and 2 and 3 at negative x; an index outside 0 to 3 gives the
    // origin instead of failing.
    const struct {
        int index;
        float x, z;
    } cases[] = {{0, 5185.0f, 3615.0f}, {1, 5185.0f, -3615.0f}, {2, -5185.0f, 3615.0f}, {3, -5185.0f, -3615.0f},
                 {4, 0.0f, 0.0f},       {-1, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        const CornerEntity flag(c.index);
        EXPECT_EQ(flag.Position().x, c.x) << c.index;
        EXPECT_EQ(flag.Position().y, 0.0f) << c.index;
        EXPECT_EQ(flag.Position().z, c.z) << c.index;
        EXPECT_EQ(flag.Position().w, 1.0f) << c.index;
    }
}

// While the cut-scenes hide the corners no flag is seen or filed.
TEST(CornerEntity, HiddenFlagsAreCulledAndFileNothing) {
    EXPECT_EQ(CreateCornerFlags(), 4);
    CameraGraphics camera;
    ViewPort viewport{&View::m_instance};
    CornerEntity::m_bHidden = true;
    for (int i = 0; i < CornerEntity::kCorners; ++i) {
        CornerEntity* flag = GetCornerFlag(i);
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(flag->Index(), i);
        EXPECT_EQ(flag->CullTest(viewport, camera), ZelEntity::kCulled);
        flag->SubmitRenderInstances();
        EXPECT_EQ(flag->Submissions(), 0u);
    }
    EXPECT_EQ(GetCornerFlag(4), nullptr);
    DestroyCornerFlags();
    EXPECT_EQ(GetCornerFlag(0), nullptr);
    // Destroying the set also clears the static switch set above, so the hidden state does not
    // leak into later tests.
    EXPECT_FALSE(CornerEntity::m_bHidden);
}

}  // namespace corner_entity_test
