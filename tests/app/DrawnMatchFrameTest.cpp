// A match frame drawn by our graphics chip against the reference chip
// (tests/common/ReferenceGs.h): the game started on the sample disc with
// every frame drawn, and one frame of play sent through the same chains to
// both, the reference starting from the chip's memory and registers. The
// game runs in a child process of its own (it is left running, as the
// benchmarks leave it), which prints the comparison and exits with its
// verdict.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "ai/framework/AiGame.h"
#include "bench/MatchGame.h"
#include "camera/CutsceneManager.h"
#include "platform/DmaSink.h"
#include "tests/common/GsCompare.h"

namespace drawn_match_frame_test {

// The frame compared is one of live play, the broadcast camera's view of
// the pitch, both teams and the officials: so many passes after the
// opening cut-scene and the kick-off (the cut-scene's own close-ups change
// whenever its characters or cameras do).
constexpr int kMaxPassesToPlay = 3000;
constexpr int kPassesIntoPlay = 10;

bool InLivePlay() {
    const Ai::Game* game = Ai::Game::m_pInstance;
    return game != nullptr && game->GetStateId() == Ai::CLASS_GSNORMALPLAY &&
           CutsceneManager::Instance().GetState() == CutsceneManager::kIdle;
}
// A pixel is close when no channel differs by more than this, and so many
// of them must be. The pixels that differ lie in thin lines along the
// pitch's texel and triangle edges, where the two chips' arithmetic (ours
// stepped across the span, the reference's from each pixel's barycentric
// weights) falls either side of an edge: over 80 % of them show a colour
// the reference gives a neighbouring pixel. They are 0.6 to 1.1 % of the
// picture in live play, 1.3 % in this frame of the kick-off's cut-scene.
constexpr int kClose = 8;
constexpr double kCloseShare = 0.985;

// The child's whole run: start, play, draw one frame twice, compare.
[[noreturn]] void DrawOneFrameBothWays() {
    if (!bench::StartMatchGame("short", true)) {
        std::fprintf(stderr, "the match did not start\n");
        std::_Exit(2);
    }
    for (int i = 0; i < kMaxPassesToPlay && bench::MatchRunning() && !InLivePlay(); ++i) FramePass();
    if (!InLivePlay()) {
        std::fprintf(stderr, "no live play within %d frame-loop passes\n", kMaxPassesToPlay);
        std::_Exit(3);
    }
    for (int i = 0; i < kPassesIntoPlay && bench::MatchRunning(); ++i) FramePass();
    auto reference = std::make_unique<test::ReferenceGs>();
    reference->SyncFrom(platform::Gs());
    platform::TeeDmaSink both(platform::GsSink(), *reference);
    platform::SetDmaSink(&both);
    FramePass();
    platform::SetDmaSink(&platform::GsSink());
    // The match's main area, where its last draw left the frame register.
    const platform::RgbaImage chip = test::ReadChipFrame(platform::Gs(), 0, 0, 0, 640, 448);
    const platform::RgbaImage ref = reference->ReadFrame(0, 0, 0, 640, 448);
    const test::ImageDifference d = test::CompareRgba(chip, ref, kClose);
    // The picture is a match's, not an empty one: most pixels the pitch's green.
    uint64_t grass = 0;
    for (size_t at = 0; at + 3 < chip.pixels.size(); at += 4)
        grass += chip.pixels[at + 1] > chip.pixels[at] + 30 && chip.pixels[at + 1] > chip.pixels[at + 2] + 30;
    const double close = d.pixels ? 1.0 - double(d.overTolerance) / double(d.pixels) : 0.0;
    std::fprintf(stderr, "drawn frame against the reference: %s; %.2f %% close, %.1f %% grass\n",
                 test::DescribeDifference(d).c_str(), close * 100.0,
                 d.pixels ? 100.0 * double(grass) / double(d.pixels) : 0.0);
    if (const char* png = std::getenv("FOOTBALL_TEST_FRAME_PNG")) {
        std::string error;
        if (!test::WriteComparisonPng(png, chip, ref, &error)) std::fprintf(stderr, "%s: %s\n", png, error.c_str());
    }
    const bool agree = d.sameSize && d.meanChannel <= 2.0 && close >= kCloseShare && grass * 3 >= d.pixels;
    std::fflush(nullptr);
    std::_Exit(agree ? 0 : 1);
}

// Mean channel difference at most 2, 98.5 % of the pixels within 8 of the
// reference's, and at least a third of the picture the pitch's green (the
// clouds' passing shadows dull some of it).
// FOOTBALL_TEST_FRAME_PNG=file.png writes both pictures and their
// difference.
TEST(EndToEnd, ADrawnMatchFrameAgreesWithTheReferenceChip) {
    EXPECT_EXIT(DrawOneFrameBothWays(), ::testing::ExitedWithCode(0), "drawn frame against the reference: ");
}

}  // namespace drawn_match_frame_test
