/*
 * Checks the colour arithmetic behind kits, skins and lighting, from single conversions up to
 * whole textures. RGB to HSL conversion and AdjustClutColours are tested on plain buffers, as are
 * the registered palettes that SetPaletteBrightness moves towards their targets. ObtainModa finds
 * the commonest index in a block and ProcessClut shifts a colour table so that one entry matches a
 * sample. The last fixture runs CreateSkinTexture against templates registered with TexManager,
 * and needs the heap and the texture manager set up first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/FrameHeaps.h"
#include "gfx/BitMap.h"
#include "gfx/GraphicUtils.h"
#include "gfx/KitPalette.h"
#include "gfx/PimWriter.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"
#include "tests/common/TestHeapBlocks.h"

namespace {

// All three results are fixed point with 4096 as one: hue in degrees, so 120 is 120 x 4096 =
// 0x78000, and lightness and saturation from 0 to 4096. For light red, 128 becomes 2056, and (4096
// + 2056) / 2 = 3076.
TEST(HslTest, HandComputedColours) {
    struct Case {
        uint8_t r, g, b;
        int32_t h, l, s;
    } cases[] = {
        {255, 0, 0, 0, 2048, 4096},             // red
        {0, 255, 0, 0x78000, 2048, 4096},       // green: 120 degrees
        {0, 0, 255, 0xF0000, 2048, 4096},       // blue: 240 degrees
        {255, 0, 255, 0x12C000, 2048, 4096},    // magenta: 8192 * 60 - ... = 300 degrees
        {100, 100, 100, 0, 1606, 0},            // grey: 100 * 4096 / 255
        {255, 255, 255, 0, 4096, 0},
        {255, 128, 128, 0, 3076, 4096},         // light red: L past the middle
    };
    for (const Case& c : cases) {
        const Hsl hsl = RgbToHsl(c.r, c.g, c.b);
        EXPECT_EQ(hsl.h, c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(hsl.l, c.l) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(hsl.s, c.s) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    uint8_t r, g, b;
    HslToRgb(0, 2048, 4096, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({255, 0, 0}));
    HslToRgb(0x78000, 2048, 4096, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({0, 255, 0}));
    // Hue 60 degrees. The larger channels are 2048 x 255 / 4096 = 127.5, cut down to 127, so
    // conversion back truncates.
    HslToRgb(0x3C000, 1024, 4096, &r, &g, &b);  // dark yellow: m2 = 2048, m1 = 0
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({127, 127, 0}));
    // 3000 x 255 / 4096 = 186.8, again truncated.
    HslToRgb(0x123456, 3000, 0, &r, &g, &b);  // no saturation: grey whatever the hue
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({186, 186, 186}));
}

// The colours repeat through all 256 entries, so colour k of the list is also entry k, at byte 4k.
std::vector<uint8_t> Palette32(const std::vector<std::vector<uint8_t>>& colours) {
    std::vector<uint8_t> p(1024, 0);
    for (size_t i = 0; i < 256; ++i) {
        const std::vector<uint8_t>& c = colours[i % colours.size()];
        for (int k = 0; k < 4; ++k) p[4 * i + k] = c[k];
    }
    return p;
}

TEST(AdjustClutTest, IdentityBrighteningClampingAndGrey) {
    const std::vector<std::vector<uint8_t>> colours = {
        {255, 255, 255, 0x80}, {0, 0, 0, 0x10}, {200, 60, 30, 0x80}, {12, 140, 250, 0x40}, {128, 128, 128, 0x7F},
        {10, 10, 10, 0x80}};
    const std::vector<uint8_t> source = Palette32(colours);

    std::vector<uint8_t> p = source;
    AdjustClutColours(p.data(), 1024, {128, 128, 0});
    // A setting of 128, 128, 0 changes nothing in principle, but rounding on the way through HSL
    // and back may move a channel by up to 2.
    for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], source[i], 2) << i;
    for (size_t i = 3; i < p.size(); i += 4) EXPECT_EQ(p[i], source[i]) << i;  // alpha kept exactly

    p = source;
    AdjustClutColours(p.data(), 1024, {128, 128, 40});
    EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 4), (std::vector<uint8_t>{255, 255, 255, 0x80}));
    // The third value is added to the channels: black becomes 40, while white above stays at 255
    // instead of wrapping.
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 4, p.begin() + 8), (std::vector<uint8_t>{40, 40, 40, 0x10}));

    // Darkened below 0 a channel is black, not wrapped round to bright.
    p = source;
    // The field is unsigned, but its bits are taken as a signed offset, so 65496 acts as -40 and
    // 10 - 40 stops at 0.
    AdjustClutColours(p.data(), 1024, {128, 128, uint16_t(-40)});
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 20, p.begin() + 24), (std::vector<uint8_t>{0, 0, 0, 0x80}));

    // Grey stays grey whatever the saturation scale.
    p = source;
    AdjustClutColours(p.data(), 1024, {128, 400, 0});
    EXPECT_EQ(p[16], p[17]);
    EXPECT_EQ(p[17], p[18]);
    EXPECT_NEAR(p[16], 128, 1);

    // Other sizes are left alone.
    p = source;
    // Only 1024 bytes (32-bit entries) and 512 bytes (16-bit entries) are shown to be adjusted;
    // the size alone tells the two apart.
    AdjustClutColours(p.data(), 64, {10, 10, 90});
    EXPECT_EQ(p, source);
}

TEST(AdjustClutTest, SixteenBitEntriesKeepTheirTopBit) {
    std::vector<uint8_t> p(512);
    // Each entry has red 31, green 4, blue 0 and the top bit set. An offset of 255 drives all
    // three channels to 31, and with the top bit kept that makes 0xFFFF.
    for (int i = 0; i < 256; ++i) platform::WriteU16LE(p.data() + 2 * i, uint16_t(0x8000 | (31 << 0) | (4 << 5)));
    AdjustClutColours(p.data(), 512, {128, 128, 255});
    for (int i = 0; i < 256; ++i) EXPECT_EQ(platform::ReadU16LE(p.data() + 2 * i), 0xFFFF) << i;
}

TEST(PaletteBrightnessTest, MovesTowardsTheTargetOnceAndBack) {
    // The list of registered palettes is shared by the process, so it is emptied before the counts
    // below are checked.
    ClearPalettes();
    std::vector<uint8_t> palette = {10, 20, 200, 128, 0, 255, 1, 3};
    const std::vector<uint8_t> registered = palette;
    std::vector<uint8_t> targets = {110, 20, 100, 128, 255, 0, 201, 3, /* a second palette's: */ 0, 0, 0, 0};
    UpdateLightingInitData reader{targets.data(), 0, static_cast<uint32_t>(targets.size())};
    // Registering overwrites the target colours with signed deltas and moves the reader on by 4
    // bytes an entry. SetPaletteBrightness later changes the palette without being handed it, so
    // both buffers must outlive the registration.
    RegisterPalette(palette.data(), 2, &reader);
    EXPECT_EQ(reader.offset, 8u);
    EXPECT_EQ(RegisteredPalettes(), 1);
    // The deltas are half the difference: 110/2 - 10/2 = 50.
    EXPECT_EQ(int8_t(targets[0]), 50);
    // 0 / 2 - 255 / 2 = -127. Halving lets any difference fit a signed byte at the cost of the
    // lowest bit, which is why 0 aiming for 255 reaches 254.
    EXPECT_EQ(int8_t(targets[5]), -127);

    SetPaletteBrightness(1.0f);
    const std::vector<uint8_t> target = {110, 20, 100, 128, 254, 1, 201, 3};  // to one bit, bit 0 kept
    EXPECT_EQ(palette, target);
    SetPaletteBrightness(0.5f);
    const std::vector<uint8_t> half = palette;
    // Setting the same brightness again must not add the deltas a second time; at one half, 10 +
    // 100 / 2 stays 60.
    SetPaletteBrightness(0.5f);
    EXPECT_EQ(palette, half);
    EXPECT_EQ(palette[0], 60);
    SetPaletteBrightness(0.0f);
    EXPECT_EQ(palette, registered);

    // A reader with no block registers nothing.
    UpdateLightingInitData none;
    std::vector<uint8_t> other(8, 1);
    RegisterPalette(other.data(), 2, &none);
    EXPECT_EQ(RegisteredPalettes(), 1);
    ClearPalettes();
    EXPECT_EQ(RegisteredPalettes(), 0);
    EXPECT_EQ(PaletteBrightness(), 0.0f);
}

TEST(KitPaletteTest, ModaTiesGoLowAndComeInStorageOrder) {
    // A 6 x 3 block: 9 and 12 three times each, 40 twice.
    const uint8_t texels[] = {
        99, 99, 99, 99, 99, 99, 99,  //
        99, 12, 9, 40, 9, 12, 99,    //
        99, 40, 12, 9, 0, 0, 99,     //
        99, 99, 99, 99, 99, 99, 99,
    };
    // 9 and 12 tie and the lower wins, then is returned as its place in the stored table, 17. The
    // surrounding 99s would win if the count strayed outside the block.
    EXPECT_EQ(ObtainModa(texels, 7, 0, 1, 1, 5, 2), int(Csm1Index(9)));
    EXPECT_EQ(Csm1Index(9), 17u);  // 8-15 and 16-23 change places
    EXPECT_EQ(Csm1Index(17), 9u);
    EXPECT_EQ(Csm1Index(40), 48u);
    // An empty block has no commonest value and gives -1.
    EXPECT_EQ(ObtainModa(texels, 7, 0, 1, 1, 0, 2), -1);

    uint32_t source[256] = {}, target[256] = {};
    const uint8_t skin[4] = {200, 150, 120, 0x80}, ref[4] = {180, 160, 100, 0x80}, bright[4] = {250, 5, 0, 0x22};
    std::memcpy(&source[3], skin, 4);
    std::memcpy(&target[151], ref, 4);
    std::memcpy(&target[0], bright, 4);
    // The shift is source entry 3 minus target entry 151: 20, -10, 20. Entry 0 then goes from 250,
    // 5, 0 to 270, -5, 20, which is clamped to 255, 0, 20.
    ProcessClut(source, 3, target, 151, false);
    uint8_t out[4];
    std::memcpy(out, &target[151], 4);
    EXPECT_EQ(std::vector<int>(out, out + 4), std::vector<int>({200, 150, 120, 0x80}));
    std::memcpy(out, &target[0], 4);
    EXPECT_EQ(std::vector<int>(out, out + 4), std::vector<int>({255, 0, 20, 0x22}));  // clamped, alpha kept
}

class SkinTextureTest : public testing::Test {
protected:
    void SetUp() override {
        THeap::Create(true);
        TexManager::Init(0x100000, 0, 0);
    }
    // Textures go before the heap is freed.
    void TearDown() override {
        TexManager::RemoveAllTextures();
        THeap::Free();
    }
    // The pixel bytes belong to the fixture's memory member and the BitMap to the caller. The
    // tests delete only the bitmaps that they have not passed to AddTex.
    BitMap* Load(const PimImage& p, const char* name) {
        const std::vector<uint8_t> bytes = WritePim(p);
        uint8_t* image = memory.Alloc(bytes.size(), 64);
        std::memcpy(image, bytes.data(), bytes.size());
        BitMap* b = new BitMap(false);
        b->InitPim(image, static_cast<uint32_t>(bytes.size()), name);
        return b;
    }
    // entry is the position wanted in memory. The swap is its own inverse, so writing the colour
    // at Csm1Index(entry) in the file brings it there on load. The other entries stay zero.
    static PimImage Indexed(uint16_t w, uint16_t h, uint8_t fill, const uint8_t (&colour)[4], uint8_t entry) {
        PimImage p;
        p.formatCode = 3;
        p.width = w;
        p.height = h;
        p.clut.assign(1024, 0);
        // The file's colour table is in linear order; in memory entry
        // Csm1Index(i) holds linear entry i.
        std::memcpy(&p.clut[4 * Csm1Index(entry)], colour, 4);
        p.levels = {std::vector<uint8_t>(size_t(w) * h, fill)};
        return p;
    }
    // Reads the table as it lies in memory, so i needs no Csm1Index.
    static std::vector<uint8_t> Entry(const Texture* t, int i) {
        uint8_t e[4];
        std::memcpy(e, &t->Bitmap()->m_clut[i], 4);
        return std::vector<uint8_t>(e, e + 4);
    }
    test::TestHeapBlocks memory;
};

TEST_F(SkinTextureTest, TheRaceChoosesTheTemplateAndASecondCallReusesUnlessForced) {
    const uint8_t ref[4] = {180, 160, 100, 0x80}, skin[4] = {120, 80, 60, 0x80};
    // Template entry 151 as stored in memory (linear entry 143: 151 is
    // entry 23 of its group of 32) holds the reference colour.
    TexManager::AddTex(Load(Indexed(64, 64, 0, ref, 151), "D_B_SKIN.pim"), "D_B_SKIN.pim", Texture::kPath3,
                       Texture::kPath3, nullptr, true);
    const uint8_t other[4] = {50, 50, 50, 0x80};
    TexManager::AddTex(Load(Indexed(64, 64, 0, other, 151), "W_M_SKIN.pim"), "W_M_SKIN.pim", Texture::kPath3,
                       Texture::kPath3, nullptr, true);
    // A 128 x 128 face whose cheek is index 70 (stored at 70: entry 6 of its group).
    BitMap* face = Load(Indexed(128, 128, 70, skin, 70), "face.pim");

    // Number 3 takes the D_B_SKIN template and copies its colour table before shifting it, so that
    // later textures start from unchanged colours.
    Texture* t = GraphicUtils::CreateSkinTexture("SKIN_3.pim", face, 3, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Entry(t, 151), std::vector<uint8_t>(skin, skin + 4));
    const Texture* templ = TexManager::GetNamedTexture("D_B_SKIN.pim");
    EXPECT_EQ(Entry(templ, 151), std::vector<uint8_t>(ref, ref + 4));  // the template keeps its own colours
    EXPECT_EQ(t->Bitmap()->m_texels, templ->Bitmap()->m_texels);      // and shares its texels

    for (int race : {1, 4}) {
        const std::string name = "SKIN_" + std::to_string(race) + ".pim";
        Texture* w = GraphicUtils::CreateSkinTexture(name.c_str(), face, race, false);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Entry(w, 151), std::vector<uint8_t>(skin, skin + 4)) << race;
        EXPECT_EQ(Entry(w, 0), std::vector<uint8_t>({70, 30, 10, 0})) << race;  // 0 + (120 - 50), ...
    }

    // Again with another face: the same texture, untouched unless forced.
    const uint8_t darker[4] = {100, 60, 40, 0x80};
    BitMap* face2 = Load(Indexed(128, 128, 70, darker, 70), "face2.pim");
    EXPECT_EQ(GraphicUtils::CreateSkinTexture("SKIN_3.pim", face2, 3, false), t);
    EXPECT_EQ(Entry(t, 151), std::vector<uint8_t>(skin, skin + 4));
    // The name is matched without regard to case, so the existing texture is found, and forcing
    // recolours it in place instead of making another.
    EXPECT_EQ(GraphicUtils::CreateSkinTexture("skin_3.PIM", face2, 3, true), t);
    EXPECT_EQ(Entry(t, 151), std::vector<uint8_t>(darker, darker + 4));

    // A face of another size has no sample: nothing is shifted.
    BitMap* odd = Load(Indexed(64, 64, 70, darker, 70), "odd.pim");
    // Number 2 also uses the D_B_SKIN template. Only the 128 x 128 faces here yield a cheek
    // colour, so this texture keeps the template's own.
    Texture* plain = GraphicUtils::CreateSkinTexture("SKIN_ODD.pim", odd, 2, false);
    EXPECT_EQ(Entry(plain, 151), std::vector<uint8_t>(ref, ref + 4));
    delete face;
    delete face2;
    delete odd;
}

}  // namespace
