// A crowd picture's figure drawn on the host chip: a supporter in his bind
// pose stands in his slot's eighth of a 128 x 64 picture, his head in his
// skin tone, his body in the shirt colour, his legs in the trousers', and
// nothing in the other slots.
#include <gtest/gtest.h>

#include "core/FrameHeaps.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/View.h"
#include "scene/crowd/CrowdPicture.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"

namespace crowd_picture_draw_test {

uint32_t Pixel(uint32_t x, uint32_t y) {
    const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
    return platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                             uint32_t(frame >> 16 & 0x3F), x, y) &
           0xFFFFFF;
}

uint32_t Rgb(const uint8_t c[3]) { return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16; }

class CrowdPictureDrawTest : public testing::Test {
protected:
    void SetUp() override { test::InitDrawingTest(); }
    void TearDown() override {
        platform::SetDmaSink(nullptr);
        THeap::Free();
        FreePHeap();
    }
    test::TestHeapBlocks memory;
};

TEST_F(CrowdPictureDrawTest, ASupporterStandsInHisSlotInHisColours) {
    // The crowd skeleton's bind pose, cm (x his left, y up).
    const Vector3 joints[crowd_picture::kJoints] = {
        {0, 0, 0, 1},    {0, 95, 0, 1},    {0, 115, 0, 1},  {0, 137, 0, 1},  {0, 165, 0, 1},
        {18, 155, 0, 1}, {18, 127, 0, 1},  {18, 101, 0, 1}, {-18, 155, 0, 1}, {-18, 127, 0, 1},
        {-18, 101, 0, 1}, {9, 90, 0, 1},   {9, 45, 0, 1},   {-9, 90, 0, 1},  {-9, 45, 0, 1}};
    crowd_picture::Colours colours{{200, 30, 30}, {}, {40, 40, 60}};
    crowd_picture::SkinTone(2, colours.skin);
    DrawList list;
    test::OpenClearedScreenList(list);
    list.OpenDirect();
    const int drawn = crowd_picture::DrawFigure(list, joints, 3, 128, 64, colours);
    list.CloseDirect();
    SendRenderLists(list.Close(), nullptr, true);
    EXPECT_GT(drawn, 10);
    // The picture's pixel (x, y) lies on the screen's (256 + x, 192 + y);
    // slot 3's middle is x = 56: the chest at 116 cm (y 27), the crown's
    // middle at 180 cm (y 6), the left shin at 20 cm (y 58), 9 cm to his
    // left (2 pixels to the picture's right of the middle: x 54).
    EXPECT_EQ(Pixel(256 + 56, 192 + 27), Rgb(colours.shirt));
    EXPECT_EQ(Pixel(256 + 56, 192 + 6), Rgb(colours.skin));
    EXPECT_EQ(Pixel(256 + 54, 192 + 58), Rgb(colours.legs));
    // Nobody in slot 0, nor above his head.
    EXPECT_EQ(Pixel(256 + 8, 192 + 27), 0u);
    EXPECT_EQ(Pixel(256 + 56, 192 + 1), 0u);
    // A skeleton never posed draws nothing.
    const Vector3 none[crowd_picture::kJoints] = {};
    DrawList empty;
    test::OpenClearedScreenList(empty);
    empty.OpenDirect();
    EXPECT_EQ(crowd_picture::DrawFigure(empty, none, 3, 128, 64, colours), 0);
    empty.CloseDirect();
}

}  // namespace crowd_picture_draw_test
