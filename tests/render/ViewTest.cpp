// The view as the television shows it: fades read out of the host chip's
// display circuits, the frame sync and rates, the frame's one chain in its
// order, the loading bar drawn and removed, and the last-resort screens on
// the display.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/CrashScreen.h"
#include "core/DebugDraw.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "core/VSyncInts.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/GsRegs.h"
#include "platform/GsShots.h"
#include "platform/VBlank.h"
#include "render/DrawList.h"
#include "render/MainLoadingBar.h"
#include "render/View.h"
#include "render/ViewDebugDisplay.h"
#include "render/ViewPort.h"
#include "tests/common/ViewSetUp.h"

namespace view_test {

using namespace platform;
// The bitmap's formats and the fog settings' register share these names
// outside any namespace.
using platform::kGsRegFogcol;
using platform::kPsmCt32;

struct Rgb {
    uint32_t r, g, b;
};

// The picture on the television now.
struct Screen {
    Screen() { Gs().ReadDisplay(image); }
    Rgb At(uint32_t x, uint32_t y) const {
        const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    RgbaImage image;
};

Rgb DisplayPixel(uint32_t x, uint32_t y) { return Screen().At(x, y); }

// What the merge circuit gives for a picture channel at a level over a black
// background.
uint32_t Merged(uint32_t channel, uint32_t level) { return (channel * level + 127) / 255; }

uint32_t ShownLevel() { return uint32_t(Gs().ReadPrivileged(GsPriv::Pmode) >> 8) & 0xFF; }

class ViewTest : public testing::Test {
protected:
    void SetUp() override {
        test::InitView();
        View::StopAllFades();
        View::ms_doubleBufferIndex = 0;
        CreatePHeap(0x20000);
        THeap::Create(true);
        SetDmaSink(&GsSink());
        Gs().Reset();
        Gs().WritePrivileged(GsPriv::Bgcolor, 0);
    }
    void TearDown() override {
        for (ViewPort* vp : std::vector<ViewPort*>(View::ViewPorts())) View::RemoveViewPort(vp);
        View::SetOverlayViewPort(nullptr);
        View::StopAllFades();
        View::ms_doubleBufferIndex = 0;
        SetDmaSink(nullptr);
        THeap::Free();
        FreePHeap();
    }
};

TEST_F(ViewTest, AFadeInShowsThePictureRisingFromTheBackgroundFrameByFrame) {
    IPUManager::GsMemoryFill(200, 100, 50, 0x80);
    View::SetFadeFrames(64);
    View::StartFadeIn();
    const uint32_t levels[] = {0, 64, 128, 192, 255};
    for (uint32_t level : levels) {
        EXPECT_TRUE(View::IsFadeActive());
        View::UpdateFades();
        const Rgb p = DisplayPixel(320, 256);
        EXPECT_EQ(ShownLevel(), level);
        EXPECT_EQ(p.r, Merged(200, level)) << level;
        EXPECT_EQ(p.g, Merged(100, level)) << level;
        EXPECT_EQ(p.b, Merged(50, level)) << level;
    }
    // Finished on the fifth update: the next writes the plain environment,
    // the picture blended with its own next line.
    EXPECT_FALSE(View::IsFadeActive());
    View::UpdateFades();
    EXPECT_EQ(Gs().ReadPrivileged(GsPriv::Pmode), 0x5e23u);
    const Rgb p = DisplayPixel(320, 256);
    EXPECT_EQ(p.r, 200u);
    EXPECT_EQ(p.g, 100u);
    EXPECT_EQ(p.b, 50u);
}

TEST_F(ViewTest, AFadeOfAWholeRampAFrameStillTakesThreeUpdates) {
    View::SetFadeFrames(255);
    View::StartFadeIn();
    View::UpdateFades();
    EXPECT_EQ(ShownLevel(), 0u);
    View::UpdateFades();
    EXPECT_EQ(ShownLevel(), 255u);
    EXPECT_TRUE(View::IsFadeActive());
    View::UpdateFades();
    EXPECT_FALSE(View::IsFadeActive());
}

TEST_F(ViewTest, AHeldFadeOutKeepsTheBackgroundUntilAFadeInEndsIt) {
    IPUManager::GsMemoryFill(90, 180, 30, 0x80);
    View::SetFadeFrames(128);
    View::StartFadeOut(1);
    for (uint32_t level : {255u, 127u}) {
        EXPECT_EQ(View::UpdateFades(), 0);
        EXPECT_EQ(ShownLevel(), level);
    }
    // The value passed the end: this update shows level 0, ends the ramp and
    // reports its hold.
    EXPECT_EQ(View::UpdateFades(), 1);
    EXPECT_EQ(ShownLevel(), 0u);
    EXPECT_FALSE(View::IsFadeOutRunning());
    // Held: nothing is written, while the buffers flip underneath.
    for (int i = 0; i < 3; ++i) {
        Gs().WritePrivileged(GsPriv::Pmode, 0xABCD);
        const uint8_t index = View::ms_doubleBufferIndex;
        SwapDisplayVSyncCallback(0);
        EXPECT_EQ(Gs().ReadPrivileged(GsPriv::Pmode), 0xABCDu);
        EXPECT_NE(View::ms_doubleBufferIndex, index);
    }
    View::StartFadeIn();
    for (int i = 0; i < 4; ++i) View::UpdateFades();
    View::UpdateFades();
    EXPECT_EQ(Gs().ReadPrivileged(GsPriv::Pmode), 0x5e23u);
    EXPECT_EQ(DisplayPixel(100, 100).g, 180u);
}

TEST_F(ViewTest, AFadeOutWithoutHoldShowsThePictureAgainWhenItEnds) {
    View::SetFadeFrames(255);
    View::StartFadeOut(0);
    View::UpdateFades();
    View::UpdateFades();
    EXPECT_EQ(ShownLevel(), 0u);
    EXPECT_EQ(View::UpdateFades(), 0);
    EXPECT_FALSE(View::IsFadeActive());
    Gs().WritePrivileged(GsPriv::Pmode, 0);
    View::UpdateFades();
    EXPECT_EQ(Gs().ReadPrivileged(GsPriv::Pmode), 0x5e23u);
}

TEST_F(ViewTest, FadeSecondsCountInFramesAndAZeroLengthFadeIsOneStep) {
    View::SetFrameRateCode(2, 0.02f, nullptr);
    View::SetFadeSeconds(0.1f);
    EXPECT_EQ(View::m_instance.m_rampIn.step, 51 * 4096);
    EXPECT_EQ(View::m_instance.m_rampOut.step, -51 * 4096);
    View::SetFadeSeconds(0.0f);
    View::StartFadeIn();
    View::UpdateFades();
    View::UpdateFades();
    EXPECT_EQ(ShownLevel(), 255u);
}

TEST_F(ViewTest, TwoSyncsInOneBlankAreOneBlankApart) {
    View::VBlankSync();
    const uint32_t first = View::InternalFrameNum();
    View::VBlankSync();
    EXPECT_EQ(View::InternalFrameNum(), first + 1);
    EXPECT_EQ(View::BlanksElapsed(), 1u);
    // Three blanks of work: the next sync reports them and waits for none.
    for (int i = 0; i < 3; ++i) WaitVBlank();
    View::VBlankSync();
    EXPECT_EQ(View::BlanksElapsed(), 3u);
    EXPECT_EQ(View::InternalFrameNum(), first + 4);
}

std::vector<std::pair<int, float>> gRates;
void RecordRate(int fps, float spf) { gRates.emplace_back(fps, spf); }

TEST_F(ViewTest, TheFrameRateFollowsTheCodeAndTheInterval) {
    struct Case {
        int code;
        uint32_t interval;
        int fps;
    };
    const Case cases[] = {{2, 1, 50}, {3, 1, 60}, {2, 2, 25}, {3, 2, 30}};
    for (const Case& c : cases) {
        gRates.clear();
        View::SetFrameRateCode(c.code, 0.02f, RecordRate);
        View::SetRequestedInterval(c.interval);
        View::m_instance.m_currentInterval = 0;  // a change, whatever the last case left
        View::VBlankSync();
        ASSERT_EQ(gRates.size(), 1u) << c.code;
        EXPECT_EQ(gRates[0].first, c.fps);
        EXPECT_FLOAT_EQ(gRates[0].second, 1.0f / float(c.fps));
        EXPECT_EQ(View::CurrentInterval(), c.interval);
    }
    // An interval of 2 waits two blanks a frame.
    const uint32_t before = View::InternalFrameNum();
    View::VBlankSync();
    EXPECT_EQ(View::InternalFrameNum(), before + 2);
    // Other codes change only the interval.
    gRates.clear();
    View::SetFrameRateCode(1, 0.02f, RecordRate);
    View::SetRequestedInterval(1);
    View::VBlankSync();
    EXPECT_TRUE(gRates.empty());
    EXPECT_EQ(View::CurrentInterval(), 1u);
    View::SetFrameRateCode(2, 0.02f, nullptr);
}

TEST_F(ViewTest, DisplayOffsetsWrapAtTheirFieldWidths) {
    int x = 0, y = 0;
    View::GetDisplayOffset(&x, &y);
    const std::pair<int, int> saved{x, y};
    View::SetDisplayOffset(4095, 2047);
    View::AdjustDisplayOffset(2, 3);
    View::GetDisplayOffset(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    View::AdjustDisplayOffset(-2, -3);
    View::GetDisplayOffset(&x, &y);
    EXPECT_EQ(x, 4095);
    EXPECT_EQ(y, 2047);
    EXPECT_EQ(View::m_instance.m_displayEnv[1].display & 0x7FFFFF, View::m_instance.m_displayEnv[0].display & 0x7FFFFF);
    View::SetDisplayOffset(unsigned(saved.first), unsigned(saved.second));
}

TEST_F(ViewTest, EachEnvironmentShowsTheOtherBuffer) {
    const View& v = View::m_instance;
    EXPECT_EQ(v.m_displayEnv[0].dispfb & 0x1FF, v.GetSizeInPages());
    EXPECT_EQ(v.m_displayEnv[1].dispfb & 0x1FF, 0u);
    EXPECT_EQ(v.GetSizeInPages(), 160u);
    EXPECT_EQ(View::GetFrameBufferMemorySize(), 640u * 512 * 4 * 3);
}

using ViewDeathTest = ViewTest;
TEST_F(ViewDeathTest, AFieldModeNeedsAFullHeightBuffer) {
    EXPECT_DEATH(View::Init(640, 448, 640, 448, 2, kPsmCt32, kPsmZ32, 2, 0, 0, 0),
                 "View: field mode does not suit a buffer 448 lines high");
    EXPECT_DEATH(View::Init(640, 512, 640, 512, 3, kPsmCt32, kPsmZ32, 2, 0, 0, 1),
                 "View: frame mode does not suit a buffer 512 lines high");
}

// Without its blank-start counter the frame sync would wait for ever: it
// stops instead.
TEST_F(ViewDeathTest, AFrameCounterThatNeverRunsStopsTheSync) {
    EXPECT_DEATH(
        {
            VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankStart, VSyncFrameCounter);
            View::VBlankSync();
            View::VBlankSync();
        },
        "View: the vertical-blank frame counter does not run");
}

// The general registers the GIF packets of a frame write, in order.
class RegisterLog : public DmaSink {
public:
    void Begin(DmaChannel, uint32_t, bool, uint32_t) override { ++transfers; }
    void GifData(int, const GifTagInfo& tag, uint32_t offset, const uint8_t* data, uint32_t bytes) override {
        if (tag.format != 0) return;
        for (uint32_t at = 0; at + 16 <= bytes; at += 16) {
            const uint32_t n = (offset + at) / 16;
            if (n < tag.nloop * tag.nreg && tag.Reg(n % tag.nreg) == 0xE)
                writes.emplace_back(uint8_t(ReadU32LE(data + at + 8)), ReadU64LE(data + at));
        }
    }
    std::vector<uint64_t> Values(uint8_t reg) const {
        std::vector<uint64_t> out;
        for (const auto& w : writes)
            if (w.first == reg) out.push_back(w.second);
        return out;
    }
    size_t IndexOf(uint8_t reg, uint64_t value) const {
        for (size_t i = 0; i < writes.size(); ++i)
            if (writes[i].first == reg && writes[i].second == value) return i;
        return size_t(-1);
    }
    std::vector<std::pair<uint8_t, uint64_t>> writes;
    int transfers = 0;
};

TEST_F(ViewTest, AFrameSendsTheTargetThenEveryViewportInOrderInOneChain) {
    View& view = View::m_instance;
    ViewPort a(&view, 0, 0, 100, 100), b(&view, 200, 0, 100, 100), overlay(&view, 0, 300, 64, 64);
    View::AddViewPort(&a);
    View::AddViewPort(&b);
    View::SetOverlayViewPort(&overlay);
    // A list queued on a: drawn after a's environment, before b's.
    DrawList list;
    list.OpenOnPacketHeap();
    list.OpenDirect();
    uint8_t* p = list.Reserve(32);
    gsword::PutAdTag(p, 1);
    gsword::PutAd(p + 16, kGsRegFogcol, 0x123456);
    list.CloseDirect();
    a.QueueLists(list.Close(), DmaList());

    View::ms_doubleBufferIndex = 1;
    RegisterLog log;
    SetDmaSink(&log);
    ViewRenderFrame();
    EXPECT_EQ(log.transfers, 1);  // the visible area is the whole buffer: no border clear
    ASSERT_FALSE(log.writes.empty());
    EXPECT_EQ(log.writes[0].first, kGsRegPrmodecont);
    EXPECT_EQ(log.Values(kGsRegFrame_1).front(), view.Frame(1));
    EXPECT_EQ(view.Frame(1) & 0x1FF, 160u);

    std::vector<uint64_t> offsets;
    for (ViewPort* vp : {&a, &b, &overlay, View::MainAreaViewPort()}) {
        int ofx = 0, ofy = 0;
        vp->GetOffsets(&ofx, &ofy);
        offsets.push_back(uint64_t(uint32_t(ofx)) | (uint64_t(uint32_t(ofy)) << 32));
    }
    EXPECT_EQ(log.Values(kGsRegXyoffset_1), offsets);
    const size_t fog = log.IndexOf(kGsRegFogcol, 0x123456);
    EXPECT_LT(log.IndexOf(kGsRegXyoffset_1, offsets[0]), fog);
    EXPECT_LT(fog, log.IndexOf(kGsRegXyoffset_1, offsets[1]));
    EXPECT_TRUE(a.m_pendingFrame.Empty());

    // A second frame: a's list is gone, and without a's registration a's
    // environment too.
    View::RemoveViewPort(&a);
    View::RemoveViewPort(&a);  // not registered: ignored
    log.writes.clear();
    ViewRenderFrame();
    EXPECT_EQ(log.IndexOf(kGsRegFogcol, 0x123456), size_t(-1));
    EXPECT_EQ(log.Values(kGsRegXyoffset_1).size(), 3u);
}

// While the front end lends the screen's depth buffer to textures, a frame
// neither writes nor tests it (the viewports' clears leave a texel there as
// it was, every viewport over the screen tests always); on again, the
// clears write it and the tests are the start-up's.
TEST_F(ViewTest, TheDepthBufferLentToTexturesIsNeitherWrittenNorTested) {
    View& view = View::m_instance;
    ViewPort whole(&view, 0, 0, 640, 512);
    View::AddViewPort(&whole);
    auto depthTest = [](const ViewPort* vp) { return ReadU64LE(vp->Set(0) + ViewPort::kDepthTest * 16 + 16); };
    const uint32_t colourEnd = 2 * 640 * 512 * 4, depthBlock = colourEnd / 256;
    ASSERT_EQ(View::UseDepthBuffer(false), colourEnd);
    EXPECT_FALSE(view.HasDepth());
    EXPECT_NE(view.Zbuf() & gsword::kZbufZmsk, 0u);
    for (const ViewPort* vp : {&whole, View::MainAreaViewPort()}) EXPECT_EQ(depthTest(vp), gsword::Test(1));
    Gs().Memory().WritePixel(kPsmZ32, depthBlock, 10, 10, 10, 0x12345678);
    ViewRenderFrame();
    EXPECT_EQ(Gs().Memory().ReadPixel(kPsmZ32, depthBlock, 10, 10, 10), 0x12345678u);

    EXPECT_EQ(View::UseDepthBuffer(true), colourEnd + 640 * 512 * 4);
    EXPECT_TRUE(view.HasDepth());
    for (const ViewPort* vp : {&whole, View::MainAreaViewPort()}) EXPECT_EQ(depthTest(vp), gsword::Test(2));
    ViewRenderFrame();
    EXPECT_NE(Gs().Memory().ReadPixel(kPsmZ32, depthBlock, 10, 10, 10), 0x12345678u);
    View::RemoveViewPort(&whole);
}

TEST_F(ViewTest, AVisibleAreaSmallerThanTheBufferClearsTheBordersFirst) {
    View& view = View::m_instance;
    const uint16_t saved = view.m_visibleHeight;
    view.m_visibleHeight = 448;
    RegisterLog log;
    SetDmaSink(&log);
    ViewRenderFrame();
    view.m_visibleHeight = saved;
    EXPECT_EQ(log.transfers, 2);
    // The clear's sprite covers the whole buffer, before the frame's target.
    const std::vector<uint64_t> xyz = log.Values(kGsRegXyz2);
    ASSERT_EQ(xyz.size(), 2u);
    EXPECT_EQ(xyz[1] & 0xFFFF, uint64_t(2048 + 320) << 4);
    EXPECT_EQ((xyz[1] >> 16) & 0xFFFF, uint64_t(2048 + 256) << 4);
}

class LoadingBarTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        IPUManager::GsMemoryFill(0x20, 0x40, 0x60, 0x80);
        // Bar unit 0 on pixel 0, the whole screen drawable.
        Gs().WriteRegister(kGsRegXyoffset_1, uint64_t(1792 << 4) | (uint64_t(1792 << 4) << 32));
        Gs().WriteRegister(kGsRegScissor_1, uint64_t(639) << 16 | uint64_t(511) << 48);
    }
    void TearDown() override {
        if (MainLoadingBar::IsActive()) MainLoadingBar::Remove();
        for (void* block : taken) Free(block);
        ViewTest::TearDown();
    }
    // Takes a share of the free memory from the main heap.
    void Take(int32_t bytes) { taken.push_back(Malloc(uint32_t(bytes))); }
    // The right end of the light fill on the bar's row, in pixels.
    static int FillEnd() {
        const Screen screen;
        int end = -1;
        for (int x = 0; x < 512; ++x)
            if (screen.At(uint32_t(x), 258).r == 0xF0) end = x;
        return end;
    }
    std::vector<void*> taken;
};

TEST_F(LoadingBarTest, BarUnitsMapOntoTheMiddle512Pixels) {
    EXPECT_EQ(MainLoadingBar::UnitToPrimitive(0.0f), 0x7000u);
    EXPECT_EQ(MainLoadingBar::UnitToPrimitive(1.0f), 0x9000u);
    const float r = 1.0f / 1000.0f;
    EXPECT_EQ(MainLoadingBar::FillRight(0.0f, 1.0f, r, -1000), 0x7000);  // nothing taken: no width
    EXPECT_EQ(MainLoadingBar::FillRight(0.0f, 1.0f, r, -500), 0x8000);   // half taken: half the bar
    EXPECT_EQ(MainLoadingBar::FillRight(0.0f, 1.0f, r, 0), 0x9000);      // none left: the whole bar
    EXPECT_LT(MainLoadingBar::FillRight(0.25f, 0.5f, r, -1200), int32_t(MainLoadingBar::UnitToPrimitive(0.25f)));
}

TEST_F(LoadingBarTest, TheFillGrowsAcrossBlanksAsMemoryIsTakenAndRemovalLeavesBlack) {
    MainLoadingBar::Start(0.0f, 0.5f, 1.0f, 0.02f);
    EXPECT_TRUE(VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankStart, MainLoadingBar::BlankCallback));
    // Shown at once: the dark background over the bar, the picture around it.
    const Rgb bar = DisplayPixel(300, 258), above = DisplayPixel(300, 250);
    EXPECT_EQ(bar.r, 0u);
    EXPECT_EQ(bar.b, 0u);
    EXPECT_EQ(above.r, 0x20u);
    EXPECT_EQ(above.b, 0x60u);

    WaitVBlank();
    EXPECT_LE(FillEnd(), 0);
    const int32_t freeAtStart = int32_t(CMemPoolGlobal::GetFreeMem());
    Take(freeAtStart / 4);
    WaitVBlank();
    const int quarter = FillEnd();
    EXPECT_NEAR(quarter, 128, 2);
    Take(freeAtStart / 4);
    WaitVBlank();
    EXPECT_NEAR(FillEnd(), 256, 2);
    EXPECT_EQ(DisplayPixel(300, 258).r, 0u);  // the bar's dark rest

    MainLoadingBar::Remove();
    EXPECT_FALSE(VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankStart, MainLoadingBar::BlankCallback));
    WaitVBlank();
    RgbaImage image;
    Gs().ReadDisplay(image);
    size_t lit = 0;
    for (size_t i = 0; i < image.pixels.size(); i += 4) lit += image.pixels[i] | image.pixels[i + 1] | image.pixels[i + 2];
    EXPECT_EQ(lit, 0u);
}

TEST_F(ViewTest, TheFatalScreenDrawsItsMessageOnTheDisplayAndInTheShots) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("football-view-shots-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(SetFrameShots(dir.string(), 50));
    InstallViewDebugDisplay();
    RunFatalErrorScreen("Out of memory!");
    SetDebugDisplay(nullptr);
    SetFrameShots("", 0);
    // The message's row, 208 lines down and from 108 pixels across.
    const Screen screen;
    int lit = 0;
    for (uint32_t x = 100; x < 260; ++x)
        for (uint32_t y = 205; y < 225; ++y) lit += screen.At(x, y).g > 0x80;  // the text is green
    EXPECT_GT(lit, 40);
    int shots = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) shots += e.path().extension() == ".png";
    EXPECT_GE(shots, 1);
    std::filesystem::remove_all(dir);
}

}  // namespace view_test
