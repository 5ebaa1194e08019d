#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "camera/camera/CameraGraphics.h"
#include "core/VuProgramManager.h"
#include "platform/Vu.h"
#include "render/Volume.h"
#include "tests/common/CompiledDocument.h"

namespace volume_test {

bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

std::string Points(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<PT>" + std::to_string(i) + ",0,0,1</PT>";
    return s;
}

// The first "BOX" child counts, whatever comes before it; without one
// there is no volume.
TEST(Volume, ExtractFromXmlReadsTheFirstBoxChild) {
    test::Document doc("<VOLUME><LABEL>a</LABEL><PLABEL>b</PLABEL><BOX>" + Points(8) + "</BOX><BOX>" +
                           Points(8) + "</BOX></VOLUME>",
                       "res.xml");
    std::unique_ptr<Box> box(Volume::ExtractFromXml(doc.Root(), "res.xml"));
    ASSERT_NE(box, nullptr);
    for (int i = 0; i < Box::kCorners; ++i) EXPECT_TRUE(Same(box->Corner(i), Vector3(float(i), 0, 0, 1))) << i;
    test::Document none("<VOLUME><LABEL>a</LABEL></VOLUME>", "res.xml");
    EXPECT_EQ(Volume::ExtractFromXml(none.Root(), "res.xml"), nullptr);
    EXPECT_EQ(Volume::ExtractFromXml(nullptr, "res.xml"), nullptr);
}

TEST(VolumeDeathTest, ABoxWithoutEightPointsStopsNamingTheDocument) {
    for (int n : {7, 9}) {
        test::Document doc("<VOLUME><BOX>" + Points(n) + "</BOX></VOLUME>", "res.xml");
        EXPECT_EXIT(Volume::ExtractFromXml(doc.Root(), "res.xml"), testing::ExitedWithCode(1), "res.xml: a VOLUME's BOX")
            << n;
    }
    test::Document bad("<VOLUME><BOX><PT>1,2</PT>" + Points(7) + "</BOX></VOLUME>", "res.xml");
    EXPECT_EXIT(Volume::ExtractFromXml(bad.Root(), "res.xml"), testing::ExitedWithCode(1),
                "res.xml: a VOLUME's BOX needs eight PT corners");
}

TEST(Volume, CreatePutsTheCornersInItsOrder) {
    std::unique_ptr<Box> box(Volume::Create(1, -1, 2, -2, 3, -3));
    EXPECT_TRUE(Same(box->Corner(0), Vector3(-1, -2, -3, 1)));
    EXPECT_TRUE(Same(box->GetCorner1(), Vector3(-1, -2, 3, 1)));
    Vector3 seven;
    box->GetCorner7(&seven);
    EXPECT_TRUE(Same(seven, Vector3(1, 2, -3, 1)));
}

// A new box's corners are the origin, not whatever the memory held.
TEST(Volume, ANewBoxHasItsCornersAtTheOrigin) {
    alignas(128) unsigned char memory[sizeof(Box)];
    std::memset(memory, 0xFF, sizeof memory);
    Box* box = new (memory) Box;
    for (int i = 0; i < Box::kCorners; ++i) EXPECT_TRUE(Same(box->Corner(i), Vector3(0, 0, 0, 1))) << i;
    box->~Box();
}

// A camera at the origin looking along +z: boxes ahead are seen, boxes
// behind, beside or before the near plane are not; one across an edge is;
// a matrix places a box before the test.
TEST(Volume, BoxesInAndOutOfTheCamerasView) {
    CameraGraphics camera;
    camera.SetRotation(0.0f, 180.0f, 0.0f);
    camera.SetNearFar(0.5f, 1000.0f);
    camera.Update();
    Volume::CalcClipPlanesInWorldSpace(camera);
    Volume::SetupClipPlanesInVu0Memory();
    Matrix44 back;
    back.m[3][2] = 30.0f;
    struct Case {
        const char* name;
        float range[6];
        const Matrix44* placement;
        int expected;
    } cases[] = {
        {"ahead", {-1, 1, -1, 1, 9, 11}, nullptr, Volume::kVisible},
        {"behind", {-1, 1, -1, 1, -11, -9}, nullptr, Volume::kCulled},
        {"far to the side", {40, 42, -1, 1, 9, 11}, nullptr, Volume::kCulled},
        {"high above", {-1, 1, 40, 42, 9, 11}, nullptr, Volume::kCulled},
        {"across the side edge", {3, 40, -1, 1, 9, 11}, nullptr, Volume::kVisible},
        {"between the camera and the near plane", {-0.1f, 0.1f, -0.1f, 0.1f, 0.1f, 0.2f}, nullptr, Volume::kCulled},
        {"behind, moved ahead", {-1, 1, -1, 1, -11, -9}, &back, Volume::kVisible},
        {"ahead, moved further", {-1, 1, -1, 1, 9, 11}, &back, Volume::kVisible},
    };
    for (const Case& c : cases) {
        const float* r = c.range;
        std::unique_ptr<Box> box(Volume::Create(r[0], r[1], r[2], r[3], r[4], r[5]));
        EXPECT_EQ(box->CullTest(c.placement), c.expected) << c.name;
        box->StartCullTest(Box::TestEntry(c.placement != nullptr), c.placement);
        EXPECT_EQ(Box::FinishCullTest(), c.expected) << c.name;
    }
    // The routine answers in vi[6] from the corners in quadwords 10 to 17.
    std::unique_ptr<Box> behind(Volume::Create(-1, 1, -1, 1, -11, -9));
    behind->StartCullTest(Box::TestEntry(false), nullptr);
    EXPECT_EQ(platform::Vu0().vi[6], 0u);
    const float ahead[4] = {0, 0, 10, 1};
    std::memcpy(platform::Vu0().DataQuad(Volume::kVu0Corners + 3), ahead, 16);
    Vu0BoxTest(platform::Vu0());
    EXPECT_NE(platform::Vu0().vi[6], 0u);
}

// The planes and corners take unit 0's first quadwords, where a skeleton
// evaluation keeps its bind matrices: it must upload them again after a
// cull (before, the next frame's skeletons used planes as bind matrices).
TEST(Volume, TheTestsMakeSkeletonsUploadTheirBindPoseAgain) {
    static const int hierarchy = 0;
    CameraGraphics camera;
    camera.Update();
    Volume::CalcClipPlanesInWorldSpace(camera);
    g_pVu0BindHierarchy = &hierarchy;
    Volume::SetupClipPlanesInVu0Memory();
    EXPECT_EQ(g_pVu0BindHierarchy, nullptr);
    g_pVu0BindHierarchy = &hierarchy;
    std::unique_ptr<Box> box(Volume::Create(-1, 1, -1, 1, 9, 11));
    box->CullTest();
    EXPECT_EQ(g_pVu0BindHierarchy, nullptr);
}

}  // namespace volume_test
