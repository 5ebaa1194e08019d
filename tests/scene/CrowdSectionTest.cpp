// The crowd sections: the rows split among the side's pictures by
// popularity and fill, the people a row holds, the section read from its
// element, and the excited-section test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MathUtil.h"
#include "scene/crowd/CrowdSectionEntity.h"
#include "tests/common/CompiledDocument.h"

namespace crowd_section_test {

using test::Document;

std::vector<int32_t> Split(int rows, int pictures, int q) {
    std::vector<int32_t> out(static_cast<size_t>(rows));
    CrowdSectionEntity::SplitRows(rows, pictures, q, out.data());
    return out;
}

TEST(CrowdSectionSplit, RowsGoToPicturesByPopularityAndFill) {
    using V = std::vector<int32_t>;
    // Four pictures, q = 50, ten rows: the five farthest on picture 1, the
    // five nearest on picture 2.
    EXPECT_EQ(Split(10, 4, 50), (V{1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
    EXPECT_EQ(Split(10, 4, 0), V(10, 0));
    EXPECT_EQ(Split(10, 4, 100), V(10, 3));
    EXPECT_EQ(Split(10, 1, 60), V(10, 0));
    // No pictures: no row has one.
    EXPECT_EQ(Split(10, 0, 50), V(10, -1));
    // A picture whose share is under two rows is passed over; the last that
    // got rows runs to the nearest.
    EXPECT_EQ(Split(3, 4, 40), (V{1, 1, 2}));
    EXPECT_EQ(Split(1, 4, 50), V(1, -1));
    struct Case {
        float length;
        int people;
    } const people[] = {{0.0f, 0}, {0.6f, 1}, {1.5f, 2}, {1.56f, 3}, {76.0f, 127}};
    for (const Case& c : people) EXPECT_EQ(CrowdSectionEntity::PeopleInRow(c.length), c.people) << c.length;
}

TEST(CrowdSectionExcited, HalfThePopularityAndHalfTheFillReachSixty) {
    CrowdSectionEntity::ClearSections();
    CrowdSectionEntity::AddSection({Vector3(-10, 0, -10), Vector3(10, 10, 10), 80, 0});
    CrowdSectionEntity::AddSection({Vector3(-10, 0, -10), Vector3(10, 10, 10), 0, 1});  // behind the first
    CrowdSectionEntity::SetFills(40, 100);
    EXPECT_TRUE(CrowdSectionEntity::IsExcitedSectionAt(Vector3(0, 5, 0)));
    CrowdSectionEntity::SetFills(39, 100);
    EXPECT_FALSE(CrowdSectionEntity::IsExcitedSectionAt(Vector3(0, 5, 0)));
    // Strictly inside only.
    CrowdSectionEntity::SetFills(100, 100);
    EXPECT_FALSE(CrowdSectionEntity::IsExcitedSectionAt(Vector3(10, 5, 0)));
    EXPECT_FALSE(CrowdSectionEntity::IsExcitedSectionAt(Vector3(50, 5, 0)));
    // A neutral section takes the crowd's neutral side.
    CrowdSectionEntity::ClearSections();
    const Document neutral("<SECTION type=\"middle\" popularity=\"80\"><MIN>-10,0,-10</MIN><MAX>10,10,10</MAX></SECTION>",
                           "CrowdSections.xml");
    const CrowdSectionEntity section(neutral.Root(), "CrowdSections.xml");
    CrowdSectionEntity::SetFills(40, 10);
    CrowdSectionEntity::SetNeutralSide(0);
    EXPECT_TRUE(CrowdSectionEntity::IsExcitedSectionAt(Vector3(0, 5, 0)));
    CrowdSectionEntity::SetNeutralSide(1);
    EXPECT_FALSE(CrowdSectionEntity::IsExcitedSectionAt(Vector3(0, 5, 0)));
    CrowdSectionEntity::SetNeutralSide(0);
}

std::string Row(float z, float y, bool twoColours) {
    const std::string second = twoColours ? " r2=\"1\" g2=\"0.5\" b2=\"0\"" : "";
    const std::string v = "<RGB r=\"1\" g=\"0.5\" b=\"0\"" + second + "/>";
    return "<CROWD_ROW><VERTEX><POS x=\"-3\" y=\"" + std::to_string(y) + "\" z=\"" + std::to_string(z) + "\"/>" + v +
           "</VERTEX><VERTEX><POS x=\"3\" y=\"" + std::to_string(y) + "\" z=\"" + std::to_string(z) + "\"/>" + v +
           "</VERTEX></CROWD_ROW>";
}

TEST(CrowdSectionElement, RowsFarthestFirstWithTheirPicturesAndPeople) {
    CrowdSectionEntity::ClearSections();
    CrowdSectionEntity::CleanupAllStaticDataPostGame();
    MathUtil::SeedIntFastRand(5);
    std::string text = "<CROWD_SECTION type=\"middle\" popularity=\"100\">";
    for (int r = 0; r < 10; ++r) text += Row(40.0f + float(r), 1.0f + float(r), r == 9);
    text += "</CROWD_SECTION>";
    const Document doc(text, "Entity.xml");
    CrowdSectionEntity::SetFills(50, 90);
    CrowdSectionEntity::SetPictureCounts(4, 1);
    CrowdSectionEntity::SetNeutralSide(0);
    const CrowdSectionEntity section(doc.Root(), "Entity.xml");
    // Not a type of the three: neutral, the home side's at this crowd value;
    // q = 100 x 50 / 100.
    EXPECT_EQ(section.GetType(), CrowdSectionEntity::kNeutral);
    EXPECT_EQ(section.GetSide(), 0);
    const auto& rows = section.GetRows();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_FLOAT_EQ(rows[0].start.z, 49.0f);
    EXPECT_FLOAT_EQ(rows[9].start.z, 40.0f);
    EXPECT_EQ(rows[0].colourMode, 2);
    EXPECT_EQ(rows[1].colourMode, 1);
    EXPECT_EQ(rows[0].colour2[1][1], 128);
    EXPECT_EQ(rows[5].colour[0][0], 255);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(rows[size_t(r)].picture, r < 5 ? 1 : 2) << r;
        EXPECT_EQ(rows[size_t(r)].people, 10);
        EXPECT_EQ(rows[size_t(r)].u1 - rows[size_t(r)].u0, 10 * 512);
        EXPECT_EQ(rows[size_t(r)].u0 % 512, 0);
    }
    EXPECT_EQ(section.GetSmallestPicture(), 1);
    // The box: the rows' extent and 3 m above the highest.
    EXPECT_FLOAT_EQ(section.GetMin().z, 40.0f);
    EXPECT_FLOAT_EQ(section.GetMax().y, 13.0f);
    EXPECT_EQ(CrowdSectionEntity::SectionCount(), 1u);
    // Boundary points lie on the rows.
    Vector3 p;
    for (int i = 0; i < CrowdSectionEntity::BoundaryPointCount(); ++i) {
        const Vector3& b = CrowdSectionEntity::BoundaryPoints()[i];
        EXPECT_GE(b.x, -3.0f);
        EXPECT_LE(b.x, 3.0f);
    }
    CrowdSectionEntity::CleanupAllStaticDataPostGame();
    EXPECT_FALSE(CrowdSectionEntity::RandomBoundaryPoint(&p));
}

TEST(CrowdSectionElementDeathTest, ARowWithoutAPositionStopsNamingTheDocument) {
    const Document doc("<CROWD_SECTION type=\"home\"><CROWD_ROW><VERTEX><RGB r=\"1\"/></VERTEX>"
                       "<VERTEX><POS x=\"1\"/></VERTEX></CROWD_ROW></CROWD_SECTION>",
                       "Broken.xml");
    EXPECT_DEATH(CrowdSectionEntity(doc.Root(), "Broken.xml"), "Broken.xml");
}

}  // namespace crowd_section_test
