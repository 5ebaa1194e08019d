#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "data/StaticTeamData.h"
#include "gfx/BitMap.h"
#include "gfx/RleBitmap.h"
#include "scene/GenericHeadTables.h"
#include "scene/PlayerEntity.h"
#include "scene/character/CrowdColours.h"
#include "tools/mkbmp/MkBmp.h"
#include "tools/mkheads/CutsceneClothes.h"
#include "tools/mkheads/HeadArt.h"
#include "tools/mkprim/TextureText.h"
#include "tools/mkheads/HeadMeshes.h"

namespace generic_head_art_test {

// The disc's generic-head pictures and palettes as the build makes them
// (mkheads' art through mkbmp's and mkact's writers), registered under the
// names the game composes.
struct Disc {
    std::vector<std::vector<uint8_t>> data;
    BitMapCollection pictures;
    ActPaletteCollection palettes;

    ~Disc() {
        pictures.RemoveLabel("Heads");
        palettes.RemoveLabel("Heads");
    }
    void Picture(const char* name, const heads::IndexPicture& art) {
        IndexedPicture p;
        std::string error;
        ASSERT_TRUE(IndexRgba(heads::IndexRgba(art), heads::kHeadWidth, heads::kHeadHeight, heads::kSkinColours, &p,
                              &error))
            << error;
        data.push_back(WriteBmp(p, 8, 1));
        const std::string full = std::string(GenericHeadTables::kTextureRoot) + "/" + name;
        ASSERT_NE(pictures.AddFromMemory(data.back().data(), uint32_t(data.back().size()), full.c_str(), "Heads"), nullptr);
    }
    void Palette(const char* name, const std::vector<heads::Rgb>& colours) {
        IndexedPicture p;
        std::string error;
        ASSERT_TRUE(StripRgba(heads::StripRgba(colours), int(colours.size()), 1, &p, &error)) << error;
        data.push_back(WriteAct(p));
        const std::string full = std::string(GenericHeadTables::kTextureRoot) + "/" + name;
        ASSERT_NE(palettes.AddFromMemory(data.back().data(), uint32_t(data.back().size()), full.c_str(), "Heads"),
                  nullptr);
    }
    // Every layer the head names, drawn and coloured as the build does.
    void AddHead(const GenericHeadInfo& head, const char* hairTexture, const char* hairBase, const char* hairColour) {
        GenericHeadInfo info = head;
        if (info.skinTone == 0 || info.race == kRaceDB) info.skinTone = 1;
        using T = GenericHeadTables;
        for (int kind : {T::kTemplateLayer, T::kFaceLayer, T::kFacialHairLayer, T::kHairLayer}) {
            char index[128], act[128], mid[128], tone[128];
            if (!T::GetGenericHeadTextureFilenames(info, kind, index, act, mid, tone, 128)) continue;
            if (kind == T::kTemplateLayer) {
                Picture(index, heads::TemplatePicture());
                Palette(act, heads::TemplatePalette(info.race, info.skinTone));
            } else if (kind == T::kFaceLayer) {
                Picture(index, heads::FacePicture(info.race, info.face));
                Palette(act, heads::FacePalette(info.race, info.skinTone, info.face));
            } else if (kind == T::kHairLayer) {
                Picture(index, heads::HairPicture(hairTexture, hairBase));
                Palette(act, heads::HairPalette(hairColour, info.skinTone));
            } else {
                Picture(index, heads::FacialHairPicture(T::kFacialHairNames[info.facialHair], hairBase));
                Palette(act, heads::HairPalette(hairColour, info.skinTone));
            }
        }
    }
};

// The colour of a composed face's texel: its CLUT holds the 8-bit
// indices' entries in the graphics chip's order (bits 3 and 4 swapped).
heads::Rgb ColourAt(const BitMap& b, int x, int y) {
    const uint8_t i = b.m_texels[y * b.m_width + x];
    const int at = (i & ~0x18) | ((i & 0x08) << 1) | ((i & 0x10) >> 1);
    const uint8_t* e = reinterpret_cast<const uint8_t*>(b.m_clut) + 4 * at;
    return heads::Rgb{e[0], e[1], e[2]};
}

void ExpectColour(const heads::Rgb& got, const heads::Rgb& want, const char* what) {
    EXPECT_EQ(got.r, want.r) << what;
    EXPECT_EQ(got.g, want.g) << what;
    EXPECT_EQ(got.b, want.b) << what;
}

// A cheek texel (skin in the template, under no feature or hair) and the
// crown's middle (under every hair texture but the stubble's).
constexpr int kCheekX = 84, kCheekY = 30, kCrownX = 64, kCrownY = 2;

// A dark-toned head of race B with a short afro in ginger and a beard: the
// cheek takes the race's dark skin, the crown the ginger ramp, the chin the
// beard; every layer was found. A bald head without facial hair shows skin
// on the crown and chin and still composes whole. Tone 0 composes as tone 1.
TEST(GenericHeadArtTest, FacesComposeFromTheBuildsPictures) {
    GenericHeadInfo info;
    info.race = kRaceB;
    info.skinTone = 2;
    info.face = 5;
    info.hairStyle = 2;   // SHORTAFRO, "HAIR00"
    info.hairColour = 2;  // GINGER over the BLACK index picture
    info.facialHair = 1;  // BEARD
    info.facialHairColour = 2;
    Disc disc;
    disc.AddHead(info, "HAIR00", "BLACK", "GINGER");
    BitMap face;
    ASSERT_TRUE(GenericHeadTables::CreatePlayerFace(info, face, disc.pictures, disc.palettes));
    ASSERT_NE(face.m_texels, nullptr);
    ASSERT_EQ(face.m_width, heads::kHeadWidth);
    ASSERT_EQ(face.m_height, heads::kHeadHeight);
    ExpectColour(ColourAt(face, kCheekX, kCheekY), heads::SkinColour(kRaceB, 2), "cheek");
    const std::vector<heads::Rgb> ginger = heads::HairPalette("GINGER", 2);
    const heads::Rgb crown = ColourAt(face, kCrownX, kCrownY);
    bool isGinger = false;
    for (int i = 1; i < 4; ++i) isGinger |= crown.r == ginger[i].r && crown.g == ginger[i].g && crown.b == ginger[i].b;
    EXPECT_TRUE(isGinger) << int(crown.r) << " " << int(crown.g) << " " << int(crown.b);
    const heads::Rgb chin = ColourAt(face, 64 + 12, 54);
    EXPECT_FALSE(chin.r == heads::SkinColour(kRaceB, 2).r && chin.g == heads::SkinColour(kRaceB, 2).g) << "beard";

    GenericHeadInfo bald = info;
    bald.skinTone = 0;
    bald.hairStyle = 0;
    bald.facialHair = 0;
    Disc plain;
    plain.AddHead(bald, nullptr, "BLACK", "GINGER");
    BitMap light, middle;
    ASSERT_TRUE(GenericHeadTables::CreatePlayerFace(bald, light, plain.pictures, plain.palettes));
    EXPECT_EQ(bald.skinTone, 0);
    ExpectColour(ColourAt(light, kCrownX, kCrownY), heads::SkinColour(kRaceB, 1), "bald crown");
    ExpectColour(ColourAt(light, 64 + 12, 54), heads::SkinColour(kRaceB, 1), "bare chin");
    bald.skinTone = 1;
    ASSERT_TRUE(GenericHeadTables::CreatePlayerFace(bald, middle, plain.pictures, plain.palettes));
    EXPECT_EQ(std::vector<uint8_t>(light.m_texels, light.m_texels + light.m_texelSize),
              std::vector<uint8_t>(middle.m_texels, middle.m_texels + middle.m_texelSize));
}

// A manager's head from the build's pictures (each with its own palette, as
// mkbmp --palette writes them): the base's skin on the cheek, the face's
// features over it, his full hair's colour on the crown; bald and clean
// shaven the crown keeps the skin.
TEST(GenericHeadArtTest, ManagersHeadsComposeFromTheBuildsPictures) {
    Disc disc;
    const int head = 2;
    auto add = [&](const char* kind, int colours, const std::vector<heads::Rgb>& palette) {
        IndexedPicture p;
        std::string error;
        ASSERT_TRUE(IndexRgba(heads::IndexRgba(heads::ManagerPicture(head, kind)), heads::kHeadWidth,
                              heads::kHeadHeight, colours, &p, &error))
            << error;
        IndexedPicture swatches;
        ASSERT_TRUE(StripRgba(heads::StripRgba(palette), int(palette.size()), 1, &swatches, &error)) << error;
        p.palette = swatches.palette;
        disc.data.push_back(WriteBmp(p, 8, 1));
        char name[96];
        std::snprintf(name, sizeof name, "%sMANAGER_%02d_%s.bmp", GenericHeadTables::kManagerTextureRoot, head + 1, kind);
        ASSERT_NE(disc.pictures.AddFromMemory(disc.data.back().data(), uint32_t(disc.data.back().size()), name, "Heads"),
                  nullptr);
    };
    const std::vector<heads::Rgb> skin = heads::ManagerPalette(head), hair = heads::HairPalette("GREY", 1);
    add("BALD", heads::kSkinColours, skin);
    add("FACE", heads::kSkinColours, skin);
    add("FULL", heads::kHairColours, hair);
    BitMap bald, haired;
    ASSERT_TRUE(GenericHeadTables::GenerateManagerHeadTexture(ManagerAppearance{head, 0, 0}, bald, disc.pictures));
    ASSERT_TRUE(GenericHeadTables::GenerateManagerHeadTexture(ManagerAppearance{head, 2, 0}, haired, disc.pictures));
    for (const BitMap* b : {&bald, &haired}) {
        ASSERT_NE(b->m_texels, nullptr);
        ExpectColour(ColourAt(*b, kCheekX, kCheekY), skin[1], "cheek");
    }
    ExpectColour(ColourAt(bald, kCrownX, kCrownY), skin[1], "bald crown");
    const heads::Rgb crown = ColourAt(haired, kCrownX, kCrownY);
    bool grey = false;
    for (int i = 1; i < 4; ++i) grey |= crown.r == hair[i].r && crown.g == hair[i].g && crown.b == hair[i].b;
    EXPECT_TRUE(grey) << int(crown.r) << " " << int(crown.g) << " " << int(crown.b);
}

// The head a squad record describes, from its likeness bytes: races above 8
// are race 0, tone, face, head shape and hair wrap at the race's counts, the
// facial hair's values 6 and 7 are none, and facial hair takes the hair's
// colour.
TEST(GenericHeadArtTest, HeadsFromLikenessBytes) {
    struct Case {
        uint8_t b1, b2, b3, b4, b5;
        int32_t race, tone;
        uint8_t shape, style, colour, face;
        int32_t facial;
    } const cases[] = {
        {0x12, 20, 0x32, 0x05, 1 << 3, kRaceB, 1, 5, 2, 3, 5, 1},   // 15 shapes: 20 -> 5
        {0x0C, 31, 0x4D, 0x1F, 6 << 3, kRaceW, 0, 1, 0, 4, 7, 0},   // race 12 -> 0; style 13 of 13 -> 0; face 31 of 12
        {0x53, 16, 0x0D, 0xE9, 5 << 3, kRaceDB, 2, 1, 13, 0, 0, 5}, // tone 5 -> 2; face 9 of 9 -> 0; eye bits ignored
        {0x28, 29, 0x7C, 0x00, 7 << 3 | 5, kRaceSA, 2, 29, 12, 2, 0, 0},
    };
    for (const Case& c : cases) {
        StaticPlayerData p;
        p.likeness.bytes[1] = c.b1, p.likeness.bytes[2] = c.b2, p.likeness.bytes[3] = c.b3;
        p.likeness.bytes[4] = c.b4, p.likeness.bytes[5] = c.b5;
        const GenericHeadInfo info = PlayerEntity::HeadInfoOf(p);
        const std::string at = "likeness " + std::to_string(c.b1) + " " + std::to_string(c.b3);
        EXPECT_EQ(info.race, c.race) << at;
        EXPECT_EQ(info.skinTone, c.tone) << at;
        EXPECT_EQ(info.headShape, c.shape) << at;
        EXPECT_EQ(info.hairStyle, c.style) << at;
        EXPECT_EQ(info.hairColour, c.colour) << at;
        EXPECT_EQ(info.facialHairColour, c.colour) << at;
        EXPECT_EQ(info.face, c.face) << at;
        EXPECT_EQ(info.facialHair, c.facial) << at;
    }
}

// Every hair style of the tables has a shape of its own (a name the mesh
// writer did not know would fall back to the short cap of MIDCURLY), the
// long alpha styles draw their long parts in the alpha-hair material, and
// the head shapes grow with their numbers.
TEST(GenericHeadArtTest, EveryHairStyleHasItsOwnMesh) {
    using T = GenericHeadTables;
    const heads::HeadShape shape = heads::ShapeOf("G1", 7);
    const std::string fallback = heads::HairMeshText(shape, "NO_SUCH_STYLE", false, true);
    for (int set = 0; set < T::kHairSets; ++set)
        for (int style = 0; style < T::kHairStylesBySet[set]; ++style) {
            const GenericHairStyle& s = T::kHairStyles[set][style];
            const std::string text = heads::HairMeshText(shape, s.name, s.alpha != 0, true);
            if (std::string(s.name) != "MIDCURLY") {
                EXPECT_NE(text.substr(text.find('\n')), fallback.substr(fallback.find('\n'))) << s.name;
            }
            if (s.alpha != 0) {
                EXPECT_NE(text.find("box HAIR"), std::string::npos) << s.name;
            }
        }
    // Soft boxes weigh between two joints, hard ones sit on one.
    EXPECT_EQ(heads::HeadMeshText(shape, true).find("box FACE neck head"), heads::HeadMeshText(shape, true).find("box FACE"));
    EXPECT_NE(heads::HeadMeshText(shape, false).find("box FACE head "), std::string::npos);
    EXPECT_LT(heads::ShapeOf("G1", 0).halfWidth, heads::ShapeOf("G1", 4).halfWidth);
    EXPECT_LT(heads::ShapeOf("G1", 0).halfDepth, heads::ShapeOf("G1", 5).halfDepth);
}

// The cut-scene crowd's pictures: every variant the queue can name, once,
// each painting; the headwear of each crowd colour is painted in that
// colour of the game's table (the hat's crown, top left).
TEST(GenericHeadArtTest, TheCutsceneCrowdsPicturesCoverEveryVariantInItsColour) {
    std::map<std::string, std::vector<uint8_t>> painted;
    for (const heads::ClothesPicture& p : heads::CutsceneCrowdPictures()) {
        std::vector<uint8_t> pim;
        std::string error;
        ASSERT_TRUE(mkprim::PaintTexture(p.text, p.file, &pim, &error)) << error;
        EXPECT_TRUE(painted.emplace(p.file, std::move(pim)).second) << p.file << " twice";
    }
    auto numbered = [](const char* kind, int n) {
        char name[40];
        std::snprintf(name, sizeof name, "%s_%02d.pim", kind, n);
        return std::string(name);
    };
    std::vector<std::string> wanted = {"JEANS_DARK.pim", "JEANS_LIGHT.pim", "SHORTS_00.pim", "SHORTS_01.pim"};
    for (const auto& [kind, count] : std::vector<std::pair<const char*, int>>{
             {"HAT", CrowdColours::kCount}, {"BEANIE", CrowdColours::kCount}, {"CAP", CrowdColours::kCount},
             {"TRACKSUIT_TOP", 6}, {"JACKET", 6}, {"FLEECE", 6}, {"CROWDPUFFER", 6}, {"T_SHIRT", 15}, {"LOGO", 14}})
        for (int n = 0; n < count; ++n) wanted.push_back(numbered(kind, n));
    EXPECT_EQ(painted.size(), wanted.size());
    for (const std::string& name : wanted) EXPECT_EQ(painted.count(name), 1u) << name;
    for (int colour : {0, 4, 5, 24, 49}) {
        std::vector<uint8_t>& pim = painted[numbered("HAT", colour)];
        BitMap hat;
        hat.InitPim(pim.data(), uint32_t(pim.size()), "hat.pim");
        ASSERT_NE(hat.m_texels, nullptr);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(hat.m_texels[c], CrowdColours::kTable[colour][c]) << colour;
    }
}

}  // namespace generic_head_art_test
