#include <gtest/gtest.h>

#include "render/ClothMesh.h"
#include "render/Locator.h"
#include "scene/stadium/StadiumEntity.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/TestHeapBlocks.h"

namespace stadium_entity_test {

// Three records: a flag at (10, 20, -30) half lit and 0.1 x 22 = 2.2 m
// across, one of no size (none made), one 0.05 x 22 = 1.1 m across with
// its brightness unset.
constexpr const char* kRoofFlags =
    "<LOCATOR><LABEL>ROOF_FLAGS</LABEL><NUM>3</NUM>"
    "<PTVH>41200000,41A00000,C1F00000,3F000000,00000000,3DCCCCCD,00000000,3F800000</PTVH>"
    "<PTVH>41200000,41A00000,C1F00000,3F800000,00000000,00000000,00000000,3F800000</PTVH>"
    "<PTVH>C1200000,41A00000,41F00000,CCCCCCCC,00000000,3D4CCCCD,00000000,3F800000</PTVH>"
    "</LOCATOR>";

// Each flag hangs from its pole edge (the first row, pinned upright) at its
// record's place, raised along z by one and a half sides, its nodes a third
// of its side apart; the free nodes fall from there.
TEST(StadiumEntityTest, RoofFlagsHangFromTheirPolesAtTheRecordsPlaces) {
    test::TestHeapBlocks memory;
    test::Document doc(kRoofFlags);
    const Locator locator(doc.Root(), "Resource.xml");
    StadiumEntity stadium;
    EXPECT_EQ(stadium.FlareCount(), 0u);  // no floodlight locator here
    stadium.MakeRoofFlags(locator);
    ASSERT_EQ(stadium.FlagCount(), 2u);
    const struct {
        float x, y, z, side;
    } expected[] = {{10.0f, 20.0f, -30.0f + 3.3f, 2.2f}, {-10.0f, 20.0f, 30.0f + 1.65f, 1.1f}};
    for (size_t i = 0; i < 2; ++i) {
        ClothStreamer& cloth = stadium.FlagCloth(i);
        EXPECT_EQ(cloth.Rows(), StadiumEntity::kFlagNodes);
        EXPECT_EQ(cloth.Columns(), StadiumEntity::kFlagNodes);
        const Matrix44& place = stadium.FlagPlace(i);
        EXPECT_NEAR(place.m[3][0], expected[i].x, 1e-5f);
        EXPECT_NEAR(place.m[3][1], expected[i].y, 1e-5f);
        EXPECT_NEAR(place.m[3][2], expected[i].z, 1e-4f);
        cloth.Step();
        const float spacing = expected[i].side / 3.0f;
        for (uint32_t c = 0; c < StadiumEntity::kFlagNodes; ++c) {
            EXPECT_TRUE(cloth.IsPinned(c));
            EXPECT_FALSE(cloth.IsPinned(StadiumEntity::kFlagNodes + c));
            // Upright along the pole, half a side behind the place.
            EXPECT_NEAR(cloth.World(c).y, expected[i].y + float(c) * spacing, 1e-4f) << i << " " << c;
            EXPECT_NEAR(cloth.World(c).z, expected[i].z - expected[i].side * 0.5f, 1e-4f) << i << " " << c;
        }
        // The far edge has begun to fall.
        const uint32_t corner = StadiumEntity::kFlagNodes * StadiumEntity::kFlagNodes - 1;
        EXPECT_LT(cloth.World(corner).y, expected[i].y + expected[i].side);
    }
}

}  // namespace stadium_entity_test
