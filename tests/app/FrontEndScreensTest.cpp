// The start-up and way-out pictures: their names, the intro's slices one
// after another on the vertical blank, the loading screen's flag; and the
// language screen's layout and cursor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/ApplicationSettings.h"
#include "app/FrontEndScreens.h"
#include "app/GameSettings.h"
#include "app/LanguageSelectScreen.h"
#include "app/Languages.h"
#include "core/Controller.h"
#include "core/Device.h"
#include "core/FileSystem.h"
#include "core/FrameHeaps.h"
#include "core/MathUtil.h"
#include "gfx/KitPalette.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/GsShots.h"
#include "menu/MenuItemControl.h"
#include "menu/text/Fonts.h"
#include "menu/text/TextTable.h"
#include "platform/Disc.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/RealTimeClock.h"
#include "platform/VBlank.h"
#include "tests/app/ScratchDisc.h"
#include "tests/common/ViewSetUp.h"

namespace {

TEST(ScreenPictures, NamesByGameVersionAndLabel) {
    const struct {
        int version;
        const char* label;
        const char* intro;
        const char* loading;
        const char* features;
    } cases[] = {
        {0, "english", "screens/intro_pal_english.pim", "\\screens\\Jq_loading_english.pim",
         "\\screens\\Kz_features_english.pim"},
        {9, "english", "screens/intro_pal_american.pim", "\\screens\\Kz_loading_american_english.pim",
         "\\screens\\Kz_features_american_english.pim"},
        {9, "spanish", "screens/intro_pal_qam_spanish.pim", "\\screens\\Kz_loading_american_spanish.pim",
         "\\screens\\Kz_features_american_spanish.pim"},
        {1, "german", "screens/intro_pal_vor.pim", "\\screens\\Kz_loading_vor_v2.pim", "\\screens\\Kz_features_vor.pim"},
        {2, "english", "screens/intro_pal_aus.pim", "\\screens\\Jq_loading_aus.pim", "\\screens\\Kz_features_aus.pim"},
        {3, "dutch", "screens/intro_pal_kwad_dutch.pim", "\\screens\\Jq_loading_kwad_dutch.pim",
         "\\screens\\Kz_features_kwad_dutch.pim"},
        {4, "english", "screens/intro_pal_irish.pim", "\\screens\\Jq_loading_irish.pim",
         "\\screens\\Kz_features_irish.pim"},
        {12, "french", "screens/intro_pal_french.pim", "\\screens\\Jq_loading_french.pim",
         "\\screens\\Kz_features_french.pim"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.label);
        EXPECT_EQ(IntroPictureName(c.version, c.label), c.intro);
        EXPECT_EQ(LoadingPictureName(c.version, c.label, 2), c.loading);
        EXPECT_EQ(FeaturesPictureName(c.version, c.label), c.features);
    }
}

TEST(ScreenPictures, LoadingVariantIsTheNextSeedModThreePlusOne) {
    const uint8_t clocks[][8] = {{0, 0x00, 0x00, 0x12, 0, 0x01, 0x01, 0x26},
                                 {0, 0x59, 0x07, 0x03, 0, 0x17, 0x06, 0x25},
                                 {0, 0x31, 0x44, 0x21, 0, 0x28, 0x02, 0x24}};
    for (const auto& clock : clocks) {
        platform::SetFixedRealTimeClock(clock);
        const uint32_t expected = MathUtil::NextSeed(MathUtil::SeedFromRtcRecord(clock)) % 3 + 1;
        EXPECT_EQ(LoadingPictureVariant(), expected);
        EXPECT_EQ(MathUtil::gLastSeed, MathUtil::NextSeed(MathUtil::SeedFromRtcRecord(clock)));
        EXPECT_GE(expected, 1u);
        EXPECT_LE(expected, 3u);
    }
}

// The sample disc's pictures shown through the host chip.
class ScreensOnTheSampleDisc : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ScratchDisc::MountSampleDisc();
        platform::SetDmaSink(&platform::GsSink());
        SetFrameRate(2);
        THeap::Create(true);
        CSkuManager::m_Instance.SetSku(kEditionNumbers[kEditionA]);
        KzGameSettings::m_Language = 1;
        SetScreenShift(0, 0);
    }
    static uint64_t Dispfb1() { return platform::Gs().ReadPrivileged(platform::GsPriv::Dispfb1); }
    static uint32_t FrameBufferLine(uint64_t dispfb) { return uint32_t(dispfb >> 43) & 0x7FF; }
};

TEST_F(ScreensOnTheSampleDisc, IntroSlicesRunOneAfterAnother) {
    volatile int done = 0;
    ShowIntroScreens(&done);
    EXPECT_EQ(done, 0);
    int blanks = 0;
    int lastSlice = 0;
    std::vector<uint32_t> lines;
    std::vector<int> blanksPerSlice(1, 0);
    while (done == 0 && blanks < 5000) {
        platform::WaitVBlank();
        ++blanks;
        if (IntroSliceShown() != lastSlice && done == 0) {
            lastSlice = IntroSliceShown();
            lines.push_back(FrameBufferLine(Dispfb1()));
            blanksPerSlice.push_back(0);
        }
        ++blanksPerSlice.back();
    }
    RemoveIntroCallback();
    ASSERT_EQ(done, 1);
    // The next slice starts where the one before ended in the frame buffer.
    EXPECT_EQ(lines, (std::vector<uint32_t>{225, 225 + 265}));
    ASSERT_EQ(blanksPerSlice.size(), 3u);
    // Each slice runs the whole pulse: up 5 levels a blank to 255 + 250,
    // down to -125 at 50 frames a second.
    for (int n : blanksPerSlice) EXPECT_NEAR(n, (505 + 630) / 5, 3);
}

TEST_F(ScreensOnTheSampleDisc, LoadingAndFeaturesFlagsAfterTheirFadeIn) {
    for (bool features : {false, true}) {
        volatile int done = 0;
        if (features)
            ShowFeaturesScreen(&done);
        else
            ShowLoadingScreen(&done);
        int blanks = 0;
        while (done == 0 && blanks < 1000) {
            platform::WaitVBlank();
            ++blanks;
        }
        RemoveLoadingCallback();
        EXPECT_EQ(done, 1);
        // From -250 to past 255 at 5 levels a blank.
        EXPECT_NEAR(blanks, 505 / 5, 2) << features;
        EXPECT_EQ(platform::Gs().ReadPrivileged(platform::GsPriv::Bgcolor), 0x80010101u);
        // A removed callback raises nothing more.
        done = 0;
        platform::WaitVBlank();
        EXPECT_EQ(done, 0);
    }
}

// Forced on, the screen draws the cursor and then every flag as sprites of
// their pictures; a frame shot of the displayed buffer is written.
TEST_F(ScreensOnTheSampleDisc, LanguageScreenShowsItsFlagsAndCursor) {
    platform::Gs().Memory().Clear();
    TexManager::Init(0x1E0000, 0, 0);
    TexManager::SetVramMode(0);
    const std::string shots = ::testing::TempDir() + std::to_string(getpid()) + "-language-shots";
    ASSERT_TRUE(platform::SetFrameShots(shots, 1));
    {
        LanguageSelectScreen screen;
        screen.Start();
        ASSERT_GE(screen.Count(), 2);
        screen.SetCursor(1);
        screen.HandlePressed(0);
        screen.Draw();
        platform::FrameShotStep();
        EXPECT_EQ(platform::FrameShotsWritten(), 1u);
        // Screen pixel of GS point (x, y): the viewport is centred on (2048, 2048).
        const uint32_t left = 2048 - 320, top = 2048 - 256;
        auto screenPixel = [](uint32_t x, uint32_t y) {
            return platform::Gs().Memory().ReadPixel(kPsmCt32, 0, 10, x, y) & 0xFFFFFF;
        };
        // A picture's texel in colour, through its colour table (kept in
        // the chip's order: index i lies at Csm1Index(i) for 8-bit pictures).
        auto texel = [](const Texture& t, uint32_t x, uint32_t y) {
            const BitMap& b = *t.Bitmap();
            uint32_t index;
            if (b.m_pixelFormat == kPsmT8) {
                index = Csm1Index(b.m_texels[y * b.m_width + x]);
            } else {
                const uint8_t byte = b.m_texels[(y * b.m_width + x) / 2];
                index = x % 2 ? byte >> 4 : byte & 15;
            }
            return b.m_clut[index] & 0xFFFFFF;
        };
        for (int i = 0; i < screen.Count(); ++i) {
            const LanguageSelectScreen::Item& item = screen.At(i);
            ASSERT_NE(item.texture, nullptr);
            const uint32_t x0 = uint32_t(item.x) - left, y0 = uint32_t(item.y) - top;
            const Texture& flag = *item.texture;
            for (uint32_t y : {1u, flag.m_height / 2u, flag.m_height - 2u})
                for (uint32_t x : {1u, flag.m_width / 2u, flag.m_width - 2u})
                    if (y0 + y < 512) {  // the third row runs off a 512-line screen
                        EXPECT_EQ(screenPixel(x0 + x, y0 + y), texel(flag, x, y)) << "flag " << i << " at " << x << "," << y;
                    }
        }
        // The cursor is a halo 16 pixels round the flag it marks, drawn
        // under it: its gold rim shows above the flag, its transparent
        // corners leave the cleared screen.
        const Texture& cursor = *screen.CursorTexture();
        const Texture& marked = *screen.At(1).texture;
        const uint32_t fx = uint32_t(screen.CursorX()) - left, fy = uint32_t(screen.CursorY()) - top;
        const uint32_t haloW = marked.m_width + 32, haloH = marked.m_height + 32;
        // Halo pixel (hx, hy) samples cursor texel (hx * 32 / haloW, hy * 32 / haloH).
        const uint32_t hx = haloW / 2, hy = 8;
        EXPECT_EQ(screenPixel(fx - 16 + hx, fy - 16 + hy), texel(cursor, hx * 32 / haloW, hy * 32 / haloH));
        EXPECT_NE(texel(cursor, hx * 32 / haloW, hy * 32 / haloH), 0u);
        EXPECT_EQ(screenPixel(fx - 15, fy - 15), 0u);
        // The flag it marks stays whole over it.
        EXPECT_EQ(screenPixel(fx + 2, fy + 2), texel(marked, 2, 2));
    }
    platform::SetFrameShots("", 0);
    TexManager::RemoveAllTextures();
}

// With the fonts and the text table in, the loading picture gets its words:
// the pixels that change are the string's own, as many as the font code's
// bitmap render of it lights, and all of them inside the text's band; the
// picture's alpha, which the display mixes by, stays whole.
TEST_F(ScreensOnTheSampleDisc, LoadingScreenDrawsItsTextThroughTheMenuFont) {
    test::InitView();
    platform::Gs().Memory().Clear();
    TexManager::Init(0x1E0000, 0, 0);
    TexManager::SetVramMode(0);
    volatile int done = 0;
    ShowLoadingScreen(&done);
    RemoveLoadingCallback();
    constexpr uint32_t kWidth = 640, kHeight = 512;
    auto pixel = [](uint32_t x, uint32_t y) {
        return platform::Gs().Memory().ReadPixel(kPsmCt32, 0, kWidth / 64, x, y);
    };
    std::vector<uint32_t> before(kWidth * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) before[y * kWidth + x] = pixel(x, y);

    // Nothing to draw with before the fonts and the table are in.
    EXPECT_EQ(DrawLoadingScreenText(), 0u);
    FontManager::SetScreenSize(640, 512);
    FontManager::SetDisplayLines(512);
    LoadMenuFonts(0);
    TextTable::LoadFile(TextTableFile(0, KzGameSettings::m_Language));
    const UnicodeString& text = GetText(kLoadingTextId);
    ASSERT_EQ(text.ToAscii(), "Loading");
    EXPECT_EQ(DrawLoadingScreenText(), 7u);

    int width = 0, ascent = 0, descent = 0;
    text.GetBitMapDimensions(kMainFontSlot, 0, &width, &ascent, &descent, false, 1.0f, 1.0f);
    ASSERT_GT(width, 0);
    const int bitmapHeight = ascent + descent + 2;
    std::vector<uint8_t> render(size_t((width + 1) / 2) * size_t(bitmapHeight));
    text.DrawToBitMap(render.data(), width, bitmapHeight, kMainFontSlot, 0, ascent, 0);
    long lit = 0;
    for (int y = 0; y < bitmapHeight; ++y)
        for (int x = 0; x < width; ++x) lit += ((render[size_t(y) * size_t((width + 1) / 2) + size_t(x / 2)] >> (x % 2 * 4)) & 15) != 0;

    long changed = 0, outsideBand = 0;
    const int bandTop = kLoadingTextBaseline - 2 * ascent - 4, bandBottom = kLoadingTextBaseline + 2 * descent + 4;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            if (pixel(x, y) != before[y * kWidth + x]) {
                ++changed;
                EXPECT_EQ(pixel(x, y) >> 24, before[y * kWidth + x] >> 24) << x << "," << y;
                const bool inBand = int(y) >= bandTop && int(y) <= bandBottom && int(x) >= int(kWidth / 2) - width &&
                                    int(x) <= int(kWidth / 2) + width;
                outsideBand += !inBand;
            }
    // The sprites sample the glyphs at their own scale (doubled lines,
    // faint texels that barely move a colour): the same order of pixels.
    EXPECT_GT(lit, 200);
    EXPECT_GT(changed, lit / 2);
    EXPECT_LT(changed, lit * 3);
    EXPECT_EQ(outsideBand, 0);

    TextTable::Clear();
    FontManager::m_fm.Reset();
    TexManager::RemoveAllTextures();
}

TEST(LanguageScreen, LayoutInTwoColumns) {
    for (int count : {1, 2, 3, 5}) {
        LanguageSelectScreen screen;
        for (int i = 0; i < count; ++i) screen.AddItem(i, "english");
        screen.Layout();
        const float top = count > 2 ? 1900.0f : 1995.0f;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(screen.At(i).x, i % 2 == 0 ? 1910.0f : 2090.0f) << count << "/" << i;
            EXPECT_EQ(screen.At(i).y, top + 190.0f * float(i / 2)) << count << "/" << i;
        }
        EXPECT_STREQ(screen.At(0).fileName, "resources/LanguageFlags/DemoDisk/flag_english.pim");
    }
}

TEST(LanguageScreen, CursorMoves) {
    SetLanguageAndVersion(1, 0);
    const struct {
        int count, from;
        uint16_t pressed;
        int to;
    } cases[] = {
        {5, 3, kPadDown, 3},  {5, 2, kPadDown, 4},  {5, 1, kPadDown, 3}, {2, 0, kPadDown, 0},
        {5, 1, kPadUp, 1},    {5, 2, kPadUp, 0},    {5, 4, kPadUp, 2},
        {5, 3, kPadLeft, 2},  {5, 2, kPadLeft, 2},  {5, 2, kPadRight, 3}, {5, 3, kPadRight, 3},
        {5, 4, kPadRight, 4}, {4, 2, kPadRight, 3},
        // Tested in order Down, Up, Left, Right on the cursor as it stands.
        {5, 0, uint16_t(kPadDown | kPadRight), 3}, {5, 2, uint16_t(kPadDown | kPadUp), 2},
    };
    for (const auto& c : cases) {
        LanguageSelectScreen screen;
        for (int i = 0; i < c.count; ++i) screen.AddItem(i, "english");
        screen.SetCursor(c.from);
        EXPECT_FALSE(screen.HandlePressed(c.pressed));
        EXPECT_EQ(screen.Cursor(), c.to) << c.count << " items, from " << c.from << ", buttons " << c.pressed;
    }
    LanguageSelectScreen screen;
    screen.AddItem(1, "english");
    EXPECT_TRUE(screen.HandlePressed(kPadCross));
    SetLanguageAndVersion(1, 10);
    EXPECT_FALSE(screen.HandlePressed(kPadCross));
    EXPECT_TRUE(screen.HandlePressed(kPadCircle));
}

}  // namespace
