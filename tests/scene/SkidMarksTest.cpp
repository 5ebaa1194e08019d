#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/ParticleSystem.h"
#include "render/View.h"
#include "scene/AiAnimEntity.h"
#include "scene/ParticleEntity.h"
#include "scene/stadium/DynamicPitchSkidManager.h"
#include "scene/stadium/SkidDecalEntity.h"
#include "scene/stadium/SkidMudEntity.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/ViewSetUp.h"

namespace skid_marks_test {

const char kMudTemplate[] =
    "<R><TEMPLATE><LABEL>SKIDMUD_TEMPLATE</LABEL><PARTICLE_SYSTEM><PLABEL>MUD</PLABEL><START_COL>70,55,30</START_COL>"
    "<END_COL>60,50,30</END_COL><RADIUS>0.05,0</RADIUS><NUMBER>16</NUMBER><LIFE_RANGE>0.3,0</LIFE_RANGE>"
    "<EMITTER><TYPE>Point</TYPE><RATE>40</RATE></EMITTER></PARTICLE_SYSTEM></TEMPLATE></R>";

// Where each test entity's joints stand (centimetres).
std::map<const AiAnimEntity*, Vector3>& Feet() {
    static std::map<const AiAnimEntity*, Vector3> feet;
    return feet;
}

bool ReadFoot(const AiAnimEntity& entity, int32_t, Vector3& out) {
    const auto it = Feet().find(&entity);
    if (it == Feet().end()) return false;
    out = it->second;
    return true;
}

class SkidMarksTest : public testing::Test {
protected:
    void SetUp() override {
        recipe.label = SkidMudEntity::kTemplate;
        recipe.element = templates.Root()->FirstChild();
        manager = std::make_unique<DynamicPitchSkidManager>(nullptr, &recipe);
        manager->SetJointReader(ReadFoot);
    }
    void TearDown() override {
        manager.reset();
        Feet().clear();
        UnloadParticleResources();
    }
    // A slide from `from` to `to` (centimetres) over a few frames.
    void Slide(AiAnimEntity& player, const Vector3& from, const Vector3& to, int32_t joint = 21) {
        Feet()[&player] = from;
        manager->StartSkid(&player, joint);
        manager->UpdatePitchMarkings();
        Feet()[&player] = to;
        manager->UpdatePitchMarkings();
        manager->EndSkidOf(&player);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            manager->Mud().GetParticleEntity()->Update();
            manager->Mud().VisibleUpdate();
        }
    }
    test::Document templates{kMudTemplate};
    ParticleSysTemplate recipe;
    std::unique_ptr<DynamicPitchSkidManager> manager;
    AiAnimEntity first{nullptr}, second{nullptr};
};

// A camera 3 m above the origin looking straight down: (x, z) metres on
// the ground on pixel (320 + 320 x / 3, 224 + 224 z / 3).
CameraGraphics TopDownCamera() {
    CameraGraphics camera;
    camera.SetNearFar(0.1f, camera.FarDistance());
    Matrix44 clip;
    clip.m[1][1] = 0, clip.m[2][2] = 0;
    clip.m[2][1] = 1;                      // z across the screen's height
    clip.m[1][3] = -1, clip.m[3][3] = 3;   // distance 3 - y
    clip.m[3][2] = 1;
    Matrix44 screen;
    screen.m[0][0] = 320, screen.m[1][1] = 224, screen.m[2][2] = 16777215.0f;
    screen.m[3][0] = screen.m[3][1] = CameraGraphics::kScreenCentre;
    camera.matrices[CameraGraphics::kWorldToScreen] = clip * screen;
    return camera;
}

uint32_t Pixel(uint32_t x, uint32_t y) {
    const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
    return platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                             uint32_t(frame >> 16 & 0x3F), x, y) &
           0xFFFFFF;
}

// The chip draws a mark where its strip lies: 20 cm wide along the slide.
TEST(SkidDecal, IsDrawnOnTheGround) {
    test::InitDrawingTest();
    const CameraGraphics camera = TopDownCamera();
    SkidDecalEntity decal(nullptr);
    const int16_t slot = decal.NextSlot();
    decal.SetStart(slot, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    decal.ExtendStrip(slot, Vector3(0.0f, 0.0f, 100.0f, 1.0f), 70.0f);
    DrawList list;
    test::OpenClearedScreenList(list);
    EXPECT_EQ(decal.Draw(camera, list), 1);
    SendRenderLists(list.Close(), nullptr, true);
    // Across 320 +- 10.7, down 224 to 298.7.
    EXPECT_NE(Pixel(320, 260), 0u);
    EXPECT_NE(Pixel(316, 230), 0u);
    EXPECT_EQ(Pixel(334, 260), 0u);
    EXPECT_EQ(Pixel(320, 310), 0u);
    platform::SetDmaSink(nullptr);
    THeap::Free();
    FreePHeap();
}

// A mirrored slide marks the other foot: each foot joint's partner, any
// other joint unchanged.
TEST(SkidDecal, AMirroredSlideTakesTheOtherFoot) {
    const int32_t cases[][2] = {{19, 23}, {20, 24}, {21, 25}, {23, 19}, {24, 20}, {25, 21}, {22, 22}, {5, 5}};
    for (const auto& c : cases) EXPECT_EQ(DynamicPitchSkidManager::MirroredFootJoint(c[0]), c[1]) << c[0];
}

// Positions are packed x 5 into 16 bits: clamped, never converted out of
// range.
TEST(SkidDecal, PacksPositionsClamped) {
    const struct {
        float centimetres;
        int16_t packed;
    } cases[] = {{0.0f, 0}, {100.2f, 501}, {-5250.0f, -26250}, {7000.0f, 32767}, {-1e9f, -32768}, {1e30f, 32767}};
    for (const auto& c : cases) EXPECT_EQ(SkidDecalEntity::Pack(c.centimetres), c.packed) << c.centimetres;
    EXPECT_EQ(SkidDecalEntity::Pack(std::numeric_limits<float>::quiet_NaN()), -32768);
}

// A strip shorter than its width shows part of the texture; a longer one
// stretches the whole texture over its length; the strip is 20 cm wide.
TEST(SkidDecal, ShortAndLongStrips) {
    SkidDecalEntity decal(nullptr);
    const int16_t slot = decal.NextSlot();
    decal.SetStart(slot, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    decal.ExtendStrip(slot, Vector3(35.0f, 0.0f, 0.0f, 1.0f), 70.0f);
    EXPECT_EQ(decal.GetQuad(slot).farT, 2048);
    EXPECT_EQ(decal.GetQuad(slot).x[2], 175);
    EXPECT_EQ(decal.GetQuad(slot).z[0], 50);  // 10 cm to the side
    EXPECT_EQ(decal.GetQuad(slot).z[1], -50);
    decal.ExtendStrip(slot, Vector3(200.0f, 0.0f, 0.0f, 1.0f), 70.0f);
    EXPECT_EQ(decal.GetQuad(slot).farT, 0);
}

// The 26th mark takes the first one's slot; a replay loop clears the most
// recent mark; a backup taken before a replay brings back the marks as
// they were.
TEST(SkidDecal, SlotsWrapAndReplaysPutTheMarksBack) {
    SkidDecalEntity decal(nullptr);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(decal.NextSlot(), i);
    EXPECT_EQ(decal.NextSlot(), 0);
    EXPECT_EQ(decal.GetCounter(), 1);

    SkidDecalEntity marks(nullptr);
    for (int i = 0; i < 3; ++i) {
        const int16_t slot = marks.NextSlot();
        marks.SetStart(slot, Vector3(float(i) * 100.0f, 0.0f, 0.0f, 1.0f));
        marks.ExtendStrip(slot, Vector3(float(i) * 100.0f + 50.0f, 0.0f, 0.0f, 1.0f), 70.0f);
    }
    // The tape holds the frame that drew the last strip.
    uint32_t record[SkidDecalEntity::kRecordBytes / 4];
    marks.RecordState(record);
    EXPECT_EQ(record[0], 2u);
    marks.SaveBackup();
    marks.EraseLast();
    EXPECT_EQ(marks.CountMarks(), 2);
    EXPECT_EQ(marks.GetQuad(2).written, 0);
    // The replay draws it again and a strip of its own, then play resumes.
    marks.PlaybackState(record, record, 1.0f, 0.02f);
    EXPECT_EQ(marks.GetQuad(2).written, 1);
    const int16_t extra = marks.NextSlot();
    marks.ExtendStrip(extra, Vector3(0.0f, 0.0f, 500.0f, 1.0f), 70.0f);
    EXPECT_EQ(marks.CountMarks(), 4);
    marks.RestoreBackup();
    EXPECT_EQ(marks.CountMarks(), 3);
    EXPECT_EQ(marks.GetQuad(extra).written, 0);
    // No strip being drawn: slot -1, the rest zero.
    marks.EndStrip();
    marks.RecordState(record);
    EXPECT_EQ(record[0], 0xFFFFu);
    for (int i = 1; i < 12; ++i) EXPECT_EQ(record[i], 0u);
}

TEST_F(SkidMarksTest, ASlideLeavesAMarkAndAMudBurst) {
    Slide(first, Vector3(100.0f, 5.0f, 0.0f, 1.0f), Vector3(100.0f, 5.0f, 140.0f, 1.0f));
    EXPECT_EQ(manager->Decal().CountMarks(), 1);
    const SkidDecalEntity::Quad& q = manager->Decal().GetQuad(0);
    EXPECT_EQ(q.z[2], 700);
    EXPECT_EQ(q.x[2], 450);  // 90 cm: 10 to the side of the foot
    EXPECT_EQ(q.farT, 0);
    EXPECT_FALSE(manager->IsSliding());
    EXPECT_EQ(manager->GetWidth(), DynamicPitchSkidManager::kResetWidth);
    EXPECT_EQ(manager->Mud().Record().index, -1);
    EXPECT_EQ(manager->Mud().GetParticleEntity()->GetEmission(), 0);
}

TEST_F(SkidMarksTest, OneSlideAtATimeAndOnlyOnAFoot) {
    Feet()[&first] = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    Feet()[&second] = Vector3(500.0f, 0.0f, 0.0f, 1.0f);
    manager->StartSkid(&first, 25);
    EXPECT_EQ(manager->GetWidth(), DynamicPitchSkidManager::kStartWidth);
    manager->StartSkid(&second, 21);  // ignored
    manager->UpdatePitchMarkings();
    EXPECT_EQ(manager->Decal().GetStart(0).x, 0.0f);
    EXPECT_EQ(manager->Decal().GetCounter(), 1);
    manager->EndSkidOf(&second);  // not the sliding player
    EXPECT_TRUE(manager->IsSliding());
    manager->EndSkidOf(&first);

    for (int32_t joint : {5, 22, 26, -1}) {
        manager->StartSkid(&second, joint);
        EXPECT_FALSE(manager->IsSliding()) << joint;
        manager->UpdatePitchMarkings();
    }
    EXPECT_EQ(manager->Decal().GetCounter(), 1);
    EXPECT_EQ(manager->Decal().CountMarks(), 0);  // the first never grew a strip
}

// A mark made while a replay plays is gone once play resumes; the marks of
// play stay.
// A slide whose end never came (its tackle ended before the clip's start
// event) ends once the foot is further from where it began than any slide
// goes: the mark is not drawn after a running player.
TEST_F(SkidMarksTest, AFootThatRunsOnEndsTheSlide) {
    Feet()[&first] = Vector3(0.0f, 5.0f, 0.0f);
    manager->StartSkid(&first, 21);
    manager->UpdatePitchMarkings();
    for (float x : {100.0f, 250.0f, 390.0f}) {
        Feet()[&first] = Vector3(x, 5.0f, 40.0f);
        manager->UpdatePitchMarkings();
        EXPECT_TRUE(manager->IsSliding()) << x;
    }
    Feet()[&first] = Vector3(900.0f, 5.0f, 0.0f);
    manager->UpdatePitchMarkings();
    EXPECT_FALSE(manager->IsSliding());
    EXPECT_EQ(manager->GetEnded(), 1);
    EXPECT_EQ(manager->Decal().CountMarks(), 1);
}

TEST_F(SkidMarksTest, AMarkMadeInAReplayIsGoneAfterIt) {
    Slide(first, Vector3(0.0f, 0.0f, 0.0f, 1.0f), Vector3(100.0f, 0.0f, 0.0f, 1.0f));
    manager->SaveDataPreReplay();
    manager->EraseLastSkid();
    Slide(second, Vector3(0.0f, 0.0f, 300.0f, 1.0f), Vector3(100.0f, 0.0f, 300.0f, 1.0f));
    EXPECT_EQ(manager->Decal().CountMarks(), 1);
    manager->RestoreDataPostReplay();
    EXPECT_EQ(manager->Decal().CountMarks(), 1);
    EXPECT_EQ(manager->Decal().GetQuad(0).written, 1);
    EXPECT_EQ(manager->Decal().GetQuad(1).written, 0);
    // A replay whose start kept nothing aside (or a second end) leaves the
    // marks of play alone.
    Slide(second, Vector3(0.0f, 0.0f, 300.0f, 1.0f), Vector3(100.0f, 0.0f, 300.0f, 1.0f));
    manager->RestoreDataPostReplay();
    EXPECT_EQ(manager->Decal().CountMarks(), 2);
    manager->ResetAll();
    EXPECT_EQ(manager->Decal().CountMarks(), 0);
}

// One burst at a time; the count drops once the emission has stopped;
// playing back "none" stops a burst without clearing it, restoring "none"
// clears it.
TEST_F(SkidMarksTest, TheMudBurstRunsOneAtATime) {
    SkidMudEntity& mud = manager->Mud();
    ParticleEntity* particles = mud.GetParticleEntity();
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(mud.StartMud(Vector3(1.0f, 0.0f, 2.0f, 1.0f), Vector3()), 0);
    EXPECT_EQ(mud.StartMud(Vector3(9.0f, 0.0f, 9.0f, 1.0f), Vector3()), -1);
    EXPECT_EQ(mud.Record().position.x, 1.0f);
    EXPECT_EQ(mud.GetRunningCount(), 1);
    // The manager stops the burst's index; the count waits for the emission.
    mud.Record().index = -1;
    Step(5);
    EXPECT_EQ(mud.GetRunningCount(), 1);
    Step(70);  // past the burst's second
    EXPECT_EQ(mud.GetRunningCount(), 0);

    // Playback: index 0 restarts an ended burst at the recorded place.
    uint32_t record[SkidMudEntity::kRecordBytes / 4] = {};
    mud.Record() = {Vector3(3.0f, 0.0f, 4.0f, 1.0f), Vector3(0.0f, 1.0f, 0.0f, 1.0f), 0};
    mud.RecordState(record);
    EXPECT_EQ(record[0], 0u);
    mud.Record().index = -1;
    mud.PlaybackState(record, record, 1.0f, 0.02f);
    EXPECT_EQ(particles->GetEmission(), 1);
    EXPECT_EQ(particles->GetParticleSystem(0)->emitters[0].position.x, 3.0f);
    Step(5);
    EXPECT_GT(particles->GetParticleSystem(0)->LiveCount(), 0u);
    // Index -1 played back: the emission stops, the particles live on.
    mud.RecordState(record);
    EXPECT_EQ(record[0], 0xFFu);
    for (int i = 1; i < 12; ++i) EXPECT_EQ(record[i], 0u);
    mud.PlaybackState(record, record, 1.0f, 0.02f);
    EXPECT_EQ(particles->GetEmission(), 0);
    EXPECT_GT(particles->GetParticleSystem(0)->LiveCount(), 0u);
    // Restored after a replay with -1: an emitting burst stops and clears.
    mud.ApplyMudState(0, Vector3(), Vector3(0.0f, 1.0f, 0.0f, 0.0f), false);
    Step(2);
    mud.RestoreMudState();
    EXPECT_EQ(particles->GetEmission(), 0);
    EXPECT_EQ(particles->GetParticleSystem(0)->LiveCount(), 0u);
}

TEST(SkidConfiguration, ChoosesImagesByStadiumTypeAndWeather) {
    test::Document doc(
        "<SKIDS><STADIUM TYPE=\"Europe\"><WEATHER CONDITION=\"Default\"><SKID IMAGE_NAME=\"dry.pim\"/>"
        "<SKID_DUST IMAGE_NAME=\"dust.pim\"/></WEATHER><WEATHER CONDITION=\"Rain\"><SKID IMAGE_NAME=\"mud.pim\"/>"
        "<SKID_DUST IMAGE_NAME=\"spray.pim\"/></WEATHER><WEATHER CONDITION=\"Rain\"><SKID IMAGE_NAME=\"mud2.pim\"/>"
        "</WEATHER></STADIUM><STADIUM TYPE=\"EUROPE\"><WEATHER CONDITION=\"Default\"><SKID IMAGE_NAME=\"x.pim\"/>"
        "</WEATHER></STADIUM></SKIDS>");
    const struct {
        const char* type;
        const char* weather;
        const char* skid;
        const char* dust;
    } cases[] = {
        {"EUROPE", "Clear", "dry.pim", "dust.pim"},
        {"europe", "Rain", "mud2.pim", ""},  // the last rain element wins
        {"ASIA", "Clear", "", ""},
    };
    for (const auto& c : cases) {
        const auto images = DynamicPitchSkidManager::ChooseImages(doc.Root(), c.type, c.weather);
        EXPECT_EQ(images.skid, c.skid) << c.type << " " << c.weather;
        EXPECT_EQ(images.dust, c.dust) << c.type << " " << c.weather;
    }
    EXPECT_STREQ(DynamicPitchSkidManager::StadiumTypeName(4), "EUROPE");
    EXPECT_STREQ(DynamicPitchSkidManager::WeatherName(2), "Rain");
}

}  // namespace skid_marks_test
