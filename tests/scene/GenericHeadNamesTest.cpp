/*
 * Checks the file names and counts that GenericHeadTables works out for a generic head: texture
 * layers, models, skeletons, curves, alpha hair and eyes. The tests build a GenericHeadInfo with
 * Head, have the static functions write names into caller-supplied buffers, and compare them with
 * literal strings. The larger tests walk tables in which a null name marks a request that must be
 * refused. No picture or model is loaded, so what is tested is the spelling of the names, the
 * index limits and the handling of short buffers.
 */
#include <gtest/gtest.h>

#include <string>

#include "scene/GenericHeadTables.h"

namespace generic_head_names_test {

// One colour argument sets both the hair and the facial hair, so a facial-hair case picks its
// colour through the fourth parameter. Face and shape default to 7, which is why names such as
// G1_07 appear where a case gives neither.
GenericHeadInfo Head(int32_t race, int32_t tone, uint8_t style, uint8_t colour, int32_t facialHair = 0,
                     uint8_t face = 7, uint8_t shape = 7) {
    GenericHeadInfo info;
    info.race = race;
    info.skinTone = tone;
    info.hairStyle = style;
    info.hairColour = colour;
    info.facialHair = facialHair;
    info.facialHairColour = colour;
    info.face = face;
    info.headShape = shape;
    return info;
}

// The four names of each texture layer; a layer without names fails (no
// facial hair, a style without hair texture, face 100).
TEST(GenericHeadNamesTest, TextureLayers) {
    // Each row lists the index picture, the palette, the middle-tone picture and the picture in
    // the head's own tone. Tones 0, 1 and 2 become L, M and D. Head(2, 2, 13, 4) is race 2 (B),
    // tone 2 (D), style 13 (HAIR04) and colour 4, so its palette is B_D_HAIR04_LBROWN.ACT, while
    // the index picture carries the base colour BLEACH instead of LBROWN.
    const struct {
        GenericHeadInfo info;
        int32_t kind;
        const char* names[4];  // null: the layer has no names
    } cases[] = {
        {Head(0, 0, 2, 2), GenericHeadTables::kHairLayer,
         {"W/Hair/W_HAIR01_BLACK.BMP", "W/Hair/L/W_L_HAIR01_GINGER.ACT", "W/Hair/M/W_M_HAIR01_BLACK.BMP",
          "W/Hair/L/W_L_HAIR01_GINGER.BMP"}},
        {Head(2, 2, 13, 4), GenericHeadTables::kHairLayer,
         {"B/Hair/B_HAIR04_BLEACH.BMP", "B/Hair/D/B_D_HAIR04_LBROWN.ACT", "B/Hair/M/B_M_HAIR04_BLEACH.BMP",
          "B/Hair/D/B_D_HAIR04_LBROWN.BMP"}},
        {Head(3, 0, 1, 0, 0, 7), GenericHeadTables::kFaceLayer,
         {"DB/Faces/DB_FACE07.BMP", "DB/Faces/L/DB_L_FACE07.ACT", "DB/Faces/M/DB_M_FACE07.BMP",
          "DB/Faces/L/DB_L_FACE07.BMP"}},
        {Head(5, 1, 1, 0), GenericHeadTables::kTemplateLayer,
         {"O/Templates/O_TEMPLATE.BMP", "O/Templates/M/O_M_TEMPLATE.ACT", "O/Templates/M/O_M_TEMPLATE.BMP",
          "O/Templates/M/O_M_TEMPLATE.BMP"}},
        {Head(0, 2, 1, 3, 4), GenericHeadTables::kFacialHairLayer,
         {"W/Facial_Hair/W_MOUSTACHE_BLACK.BMP", "W/Facial_Hair/D/W_D_MOUSTACHE_GREY.ACT",
          "W/Facial_Hair/M/W_M_MOUSTACHE_BLACK.BMP", "W/Facial_Hair/D/W_D_MOUSTACHE_GREY.BMP"}},
        {Head(0, 0, 0, 0), GenericHeadTables::kHairLayer, {}},         // bald: no hair layer
        {Head(0, 0, 13, 0), GenericHeadTables::kHairLayer, {}},        // set 0 has 13 styles
        {Head(0, 0, 1, 0, 0), GenericHeadTables::kFacialHairLayer, {}},  // no facial hair
        {Head(0, 0, 1, 0, 0, 100), GenericHeadTables::kFaceLayer, {}},
        {Head(9, 0, 1, 0), GenericHeadTables::kFaceLayer, {}},         // no race 9
    };
    for (const auto& c : cases) {
        char names[4][64];
        const bool made = GenericHeadTables::GetGenericHeadTextureFilenames(c.info, c.kind, names[0], names[1], names[2],
                                                                            names[3], sizeof names[0]);
        EXPECT_EQ(made, c.names[0] != nullptr) << c.info.race << " " << c.kind;
        // A refused row has null expected names, and constructing a std::string from null is
        // undefined, so the comparison is skipped.
        if (!made || c.names[0] == nullptr) continue;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(names[i]), c.names[i]);
    }
}

// Models, skeletons, curves and alpha hair; head shape 30 of race 0 fails.
TEST(GenericHeadNamesTest, ModelsSkeletonsCurvesAndAlphaHair) {
    using T = GenericHeadTables;
    // Race and shape choose the stem: race 0 with shape 7 gives G1_07, race 2 with shape 3 gives
    // G2_03. Style 0 has no hair texture, yet w still gets a BALD hair model name.
    const GenericHeadInfo w = Head(0, 0, 0, 4), b = Head(2, 0, 4, 0, 0, 1, 3), bad = Head(0, 0, 1, 0, 0, 1, 30);
    const struct {
        GenericHeadInfo info;
        int32_t fileType;
        // Hair types are stored as -type - 1, so even hair type 0 becomes -1 and cannot be
        // mistaken for head type 0.
        int32_t type;  // head type, or hair type for the hair model
        bool compressed;
        const char* name;
    } cases[] = {
        {w, T::kHeadModel, T::kSoftHead, false, "SoftSkin_Heads/G1_07_HIGH4n.ssm"},
        {w, T::kHeadModel, T::kHardHead, true, "HardSkin_Heads/COMP_G1_07_MID.hsm2"},
        {w, T::kFaceSkeleton, T::kSoftHead, false, "Face_Skeletons/G1_07.hir"},
        {w, T::kFaceSkeleton, T::kHardHeadLow, false, "Face_Skeletons/G1_07.hir"},
        {w, T::kFacialCurves, T::kSoftHead, false, "Face_Skeletons/G1_07.fcv3"},
        {w, T::kFacialCurves, T::kHardHead, false, nullptr},
        {w, T::kHairModel, T::kSoftHead, false, nullptr},  // through the hair-type form only
        {bad, T::kHeadModel, T::kSoftHead, false, nullptr},
        {w, T::kHairModel, -T::kSoftHair - 1, false, "SoftSkin_Hair/G1_07_BALD_HIGH4n.ssm"},
        {b, T::kHairModel, -T::kHardHair - 1, false, "HardSkin_Hair/G2_03_FLATTOP_MID.hsm2"},
        {b, T::kHairModel, -T::kHardHair - 1, true, "HardSkin_Hair/COMP_G2_03_FLATTOP_MID.hsm2"},
        {bad, T::kHairModel, -T::kSoftHair - 1, false, nullptr},
    };
    for (const auto& c : cases) {
        char name[64];
        // The sign selects the overload: HeadType for zero and above, HairType below. Decoding
        // repeats the encoding, so a stored -1 gives -(-1) - 1 = 0.
        const bool made = c.type >= 0 ? T::GetGenericHeadModelFilenames(c.info, c.fileType, T::HeadType(c.type), name,
                                                                         sizeof name, c.compressed)
                                      : T::GetGenericHeadModelFilenames(c.info, c.fileType, T::HairType(-c.type - 1),
                                                                        name, sizeof name, c.compressed);
        EXPECT_EQ(made, c.name != nullptr) << c.fileType << " " << c.type;
        if (made && c.name != nullptr) {
            EXPECT_EQ(std::string(name), c.name);
        }
    }
    char name[32];
    EXPECT_TRUE(T::GetAlphaHairTexFilename(Head(0, 0, 3, 4), name, sizeof name));
    EXPECT_EQ(std::string(name), "ALPHA1_BLONDE.PIM");
    EXPECT_FALSE(T::GetAlphaHairTexFilename(Head(0, 0, 2, 4), name, sizeof name));  // alpha 0
    EXPECT_FALSE(T::GetAlphaHairTexFilename(Head(0, 0, 3, 5), name, sizeof name));  // no colour 5
    // Counts are exclusive limits: race 0 has styles 0 to 12, which is why style 13 is refused in
    // the texture table above.
    EXPECT_EQ(T::GetNumHairStyles(kRaceW), 13);
    EXPECT_EQ(T::GetNumHairStyles(kRaceJ), 14);
    EXPECT_EQ(T::GetNumFaces(kRaceDB), 9);
    EXPECT_EQ(T::GetNumHeadShapes(kRaceO), 18);
    EXPECT_EQ(std::string(T::GetEyeTextureFilename(T::kEyeDarkBrown)), "EYE_DARKBROWN.pim");
    EXPECT_EQ(T::GetEyeTextureFilename(5), nullptr);
}

// A buffer too small for the name is refused and left holding an empty name.
TEST(GenericHeadNamesTest, ANameThatDoesNotFitIsRefused) {
    const GenericHeadInfo info = Head(0, 0, 2, 2);
    // "G1_07" is five characters and needs a sixth byte for its terminator, so shape is one byte
    // short and fits below is exact. The hair names run to 25 characters or more, too long for 20
    // bytes.
    char small[4][20], shape[5];
    EXPECT_FALSE(GenericHeadTables::GetGenericHeadTextureFilenames(info, GenericHeadTables::kHairLayer, small[0],
                                                                   small[1], small[2], small[3], sizeof small[0]));
    EXPECT_FALSE(GenericHeadTables::GetHeadShapeName(shape, sizeof shape, info));
    EXPECT_EQ(shape[0], '\0');
    char fits[6];
    EXPECT_TRUE(GenericHeadTables::GetHeadShapeName(fits, sizeof fits, info));
    EXPECT_EQ(std::string(fits), "G1_07");
    EXPECT_FALSE(GenericHeadTables::GetAlphaHairTexFilename(Head(0, 0, 3, 4), fits, sizeof fits));
}

}  // namespace generic_head_names_test
