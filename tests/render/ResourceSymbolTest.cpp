// Symbols of resource documents: their length, step and panels' poses.
#include <gtest/gtest.h>

#include "render/ResourceSymbol.h"

namespace resource_symbol_test {

SymbolPanel Panel(int32_t first, int32_t last) {
    SymbolPanel panel;
    const float from[5] = {0, 0, 1, 1, 128}, to[5] = {0, 1, 0.5f, 1, 0};
    std::copy(from, from + 5, panel.from);
    std::copy(to, to + 5, panel.to);
    panel.first = first;
    panel.last = last;
    return panel;
}

TEST(ResourceSymbol, AFrameCountOrStepThatCouldNeverEndIsHeldAtOne) {
    const struct {
        int32_t frames;
        float step;
        int32_t frameCount;
        float frameStep;
    } cases[] = {{20, 1.0f, 20, 1.0f}, {0, 1.0f, 1, 1.0f}, {-3, 0.5f, 1, 0.5f}, {8, 0.0f, 8, 1.0f}, {8, -2.0f, 8, 1.0f}};
    for (const auto& c : cases) {
        const ResourceSymbol symbol(c.frames, c.step, {});
        EXPECT_EQ(symbol.FrameCount(), c.frameCount) << c.frames;
        EXPECT_FLOAT_EQ(symbol.FrameStep(), c.frameStep) << c.step;
    }
}

TEST(ResourceSymbol, APanelStandsAtItsKeysOutsideItsRangeAndEasesBetween) {
    const ResourceSymbol symbol(20, 1.0f, {Panel(4, 14), Panel(0, -1)});
    const SymbolPanel& ranged = symbol.Panels()[0];
    const struct {
        float time;
        float y, alpha;
    } cases[] = {{0.0f, 0.0f, 128.0f}, {4.0f, 0.0f, 128.0f}, {9.0f, 0.5f, 64.0f}, {14.0f, 1.0f, 0.0f}, {19.0f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        const SymbolPanelPose pose = symbol.PoseAt(ranged, c.time);
        EXPECT_FLOAT_EQ(pose.rect[1], c.y) << c.time;
        EXPECT_FLOAT_EQ(pose.alpha, c.alpha) << c.time;
    }
    // Eased: a quarter of the way in time is less than a quarter of the way.
    EXPECT_LT(symbol.PoseAt(ranged, 6.5f).rect[1], 0.25f);
    // A panel without a range spans the whole symbol.
    EXPECT_FLOAT_EQ(symbol.PoseAt(symbol.Panels()[1], 19.0f).rect[2], 0.5f);
    EXPECT_FLOAT_EQ(symbol.PoseAt(symbol.Panels()[1], 0.0f).rect[2], 1.0f);
}

// A turned panel lays the texture's rows down its length: an upright edge
// shows the band a level one shows across.
TEST(ResourceSymbol, ATurnedPanelLaysTheTexturesRowsDownItsLength) {
    const struct {
        bool turned;
        float corners[8];
    } cases[] = {
        {false, {10, 20, 14, 20, 10, 120, 14, 120}},
        {true, {14, 20, 14, 120, 10, 20, 10, 120}},
    };
    for (const auto& c : cases) {
        float out[8];
        ResourceSymbol::TextureCorners(c.turned, 10, 20, 4, 100, out);
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i], c.corners[i]) << c.turned << " " << i;
    }
}

}  // namespace resource_symbol_test
