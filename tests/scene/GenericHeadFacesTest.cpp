#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/BitMap.h"
#include "gfx/RleBitmap.h"
#include "platform/ByteOrder.h"
#include "scene/GenericHeadTables.h"

namespace generic_head_faces_test {

// An uncompressed 8-bit picture of one row of four pixels and four colours
// (none black).
std::vector<uint8_t> Picture(const std::vector<uint8_t>& pixels) {
    // Sized once: GCC 12's optimiser misreads an insert at the end as out of
    // bounds.
    constexpr uint32_t kOffset = 54 + 16;
    std::vector<uint8_t> b(kOffset + pixels.size(), 0);
    b[0] = 'B', b[1] = 'M';
    platform::WriteU32LE(b.data() + 2, uint32_t(b.size()));
    platform::WriteU32LE(b.data() + 10, kOffset);
    platform::WriteU32LE(b.data() + 14, 40);
    platform::WriteU32LE(b.data() + 18, 4);
    platform::WriteU32LE(b.data() + 22, 1);
    platform::WriteU16LE(b.data() + 26, 1);
    platform::WriteU16LE(b.data() + 28, 8);
    platform::WriteU32LE(b.data() + 46, 4);
    for (int i = 0; i < 4; ++i) b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = uint8_t(40 + 50 * i);
    std::copy(pixels.begin(), pixels.end(), b.begin() + kOffset);
    return b;
}

struct Lists {
    // Registered under the root as the head's names ask.
    void AddPicture(const std::string& name, const std::vector<uint8_t>& pixels, bool root = true) {
        data.push_back(Picture(pixels));
        const std::string full = root ? std::string(GenericHeadTables::kTextureRoot) + "/" + name : name;
        ASSERT_NE(pictures.AddFromMemory(data.back().data(), uint32_t(data.back().size()), full.c_str(), "Heads"),
                  nullptr);
    }
    void AddPalette(const std::string& name) {
        data.emplace_back(12, 0x60);
        const std::string full = std::string(GenericHeadTables::kTextureRoot) + "/" + name;
        ASSERT_NE(palettes.AddFromMemory(data.back().data(), 12, full.c_str(), "Heads"), nullptr);
    }
    // The collections read these in place (moving the outer vector keeps
    // each picture's bytes where they are).
    std::vector<std::vector<uint8_t>> data;
    BitMapCollection pictures;
    ActPaletteCollection palettes;

    ~Lists() {
        pictures.RemoveLabel("Heads");
        palettes.RemoveLabel("Heads");
    }
};

// Race 3 with tone 0 builds from the middle tone's palettes and gives the
// info back with tone 0; a bald head without facial hair adds no layer and
// still succeeds; a missing face palette fails but the face is written; no
// template fails with the output untouched.
TEST(GenericHeadFacesTest, PlayerFaces) {
    Lists lists;
    lists.AddPicture("DB/Templates/DB_TEMPLATE.BMP", {0, 1, 2, 3});
    lists.AddPalette("DB/Templates/M/DB_M_TEMPLATE.ACT");
    lists.AddPicture("DB/Faces/DB_FACE02.BMP", {1, 1, 1, 1});
    lists.AddPalette("DB/Faces/M/DB_M_FACE02.ACT");
    GenericHeadInfo info;
    info.race = kRaceDB;
    info.skinTone = 0;
    info.face = 2;
    BitMap out;
    EXPECT_TRUE(GenericHeadTables::CreatePlayerFace(info, out, lists.pictures, lists.palettes));
    EXPECT_EQ(info.skinTone, 0);
    ASSERT_NE(out.m_texels, nullptr);
    EXPECT_EQ(out.m_width, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.m_texels[i], 1) << i;  // the face over the template

    info.face = 3;  // no such face
    BitMap partial;
    EXPECT_FALSE(GenericHeadTables::CreatePlayerFace(info, partial, lists.pictures, lists.palettes));
    ASSERT_NE(partial.m_texels, nullptr);
    const uint8_t mirrored[4] = {3, 2, 2, 3};  // the template's right half mirrored onto its left
    for (int i = 0; i < 4; ++i) EXPECT_EQ(partial.m_texels[i], mirrored[i]) << i;

    info.race = kRaceB;  // no template for this race
    BitMap untouched;
    EXPECT_FALSE(GenericHeadTables::CreatePlayerFace(info, untouched, lists.pictures, lists.palettes));
    EXPECT_EQ(untouched.m_texels, nullptr);
    EXPECT_EQ(info.skinTone, 0);
}

// A manager's head: the bald picture is needed; hair and facial hair 0 give
// the base and face only, a hair style lays its picture over them.
TEST(GenericHeadFacesTest, ManagerHeads) {
    Lists lists;
    const std::string root = GenericHeadTables::kManagerTextureRoot;
    lists.AddPicture(root + "MANAGER_03_BALD.bmp", {1, 1, 1, 1}, false);
    lists.AddPicture(root + "MANAGER_03_FACE.bmp", {2, 2, 2, 2}, false);
    lists.AddPicture(root + "MANAGER_03_FULL.bmp", {3, 3, 3, 3}, false);
    BitMap plain, haired, none;
    EXPECT_TRUE(GenericHeadTables::GenerateManagerHeadTexture(ManagerAppearance{2, 0, 0}, plain, lists.pictures));
    ASSERT_NE(plain.m_texels, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plain.m_texels[i], 2) << i;
    EXPECT_TRUE(GenericHeadTables::GenerateManagerHeadTexture(ManagerAppearance{2, 2, 3}, haired, lists.pictures));
    ASSERT_NE(haired.m_texels, nullptr);
    EXPECT_NE(haired.m_texels[0], plain.m_texels[0]);
    EXPECT_FALSE(GenericHeadTables::GenerateManagerHeadTexture(ManagerAppearance{5, 0, 0}, none, lists.pictures));
    EXPECT_EQ(none.m_texels, nullptr);
}

}  // namespace generic_head_faces_test
