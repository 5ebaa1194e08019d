#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "render/LightSet.h"
#include "render/ParticleSystem.h"
#include "render/View.h"
#include "render/Volume.h"
#include "scene/AiAnimEntity.h"
#include "scene/ParticleEntity.h"
#include "scene/stadium/BallShadowEntity.h"
#include "scene/stadium/BreathEntity.h"
#include "scene/stadium/CloudShadowEntity.h"
#include "scene/stadium/FlashEntity.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/ViewSetUp.h"
#include "tests/gfx/TexChipFixture.h"
#include "gfx/TexManager.h"

namespace atmosphere_test {

// ---- the ball's shadows ----

std::string Light(const char* direction, bool casts, const char* shadow = "16, 16, 32, 96") {
    return std::string("<LIGHT><TYPE>Directional</TYPE><DIRECTION>") + direction + "</DIRECTION><SHADOW_COLOUR>" +
           shadow + "</SHADOW_COLOUR><CAST_SHADOW>" + (casts ? "On" : "Off") + "</CAST_SHADOW></LIGHT>";
}

// One spot for each shadow light: straight down under a light overhead, to
// the side along a slanting one; none from a light that does not cast, or
// whose direction is level. The alpha fades with the distance from the
// ball: nothing 6 m away.
TEST(BallShadow, OneSpotForEachShadowLight) {
    test::Document doc("<LIGHT_SET><PLABEL>S</PLABEL>" + Light("0, -1, 0", true) + Light("1, 0, 0", true) +
                       Light("0.3, -1, 0", false) + Light("1, -1, 0", true, "8, 8, 8, 64") + "</LIGHT_SET>");
    const LightSet lights(doc.Root());
    BallShadowEntity shadow(nullptr);
    shadow.UpdatePosition(Vector3(2.0f, 1.0f, -3.0f, 1.0f), &lights);
    ASSERT_EQ(shadow.GetCount(), 2);
    const BallShadowEntity::Record& down = shadow.GetRecord(0);
    EXPECT_NEAR(down.position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(down.position.z, -3.0f, 1e-5f);
    EXPECT_EQ(down.colour >> 24, uint32_t(96.0f * (1.0f - 1.0f / 36.0f)));
    EXPECT_EQ(down.colour & 0xFFFFFFu, 0x201010u);
    // The light shines along (1, -1): the ball's shadow falls 1 m further on.
    const BallShadowEntity::Record& slant = shadow.GetRecord(1);
    EXPECT_NEAR(slant.position.x, 3.0f, 1e-4f);
    EXPECT_EQ(slant.colour >> 24, uint32_t(64.0f * (1.0f - 2.0f / 36.0f)));
    EXPECT_FLOAT_EQ(slant.size, BallShadowEntity::kSize);
    // 6 m up, the spot straight below is too far to show.
    shadow.UpdatePosition(Vector3(0.0f, 6.0f, 0.0f, 1.0f), &lights);
    EXPECT_EQ(shadow.GetCount(), 0);
}

// The spots have room for four lights: a fifth shadow light (the set keeps
// four lights anyway) casts nothing more.
TEST(BallShadow, AtMostFourSpots) {
    std::string set = "<LIGHT_SET><PLABEL>S</PLABEL>";
    for (int i = 0; i < 5; ++i) set += Light("0, -1, 0", true);
    test::Document doc(set + "</LIGHT_SET>");
    const LightSet lights(doc.Root());
    BallShadowEntity shadow(nullptr);
    shadow.UpdatePosition(Vector3(0.0f, 0.2f, 0.0f, 1.0f), &lights);
    EXPECT_EQ(shadow.GetCount(), BallShadowEntity::kRecords);
}

// ---- particle entities ----

const char kSystems[] =
    "<R><PARTICLE_SYSTEM><PLABEL>PUFFS</PLABEL><START_COL>200,200,200</START_COL><END_COL>200,200,200</END_COL>"
    "<RADIUS>0.05,0</RADIUS><NUMBER>32</NUMBER><LIFE_RANGE>0.3,0</LIFE_RANGE>"
    "<EMITTER><TYPE>Point</TYPE><RATE>50</RATE></EMITTER></PARTICLE_SYSTEM>"
    "<TEMPLATE><LABEL>BREATH_TEMPLATE</LABEL><PARTICLE_SYSTEM><PLABEL>B</PLABEL><START_COL>230,230,230</START_COL>"
    "<END_COL>230,230,230</END_COL><RADIUS>0.04,0</RADIUS><NUMBER>16</NUMBER><LIFE_RANGE>0.5,0</LIFE_RANGE>"
    "<EMITTER><TYPE>Point</TYPE><RATE>30</RATE></EMITTER></PARTICLE_SYSTEM></TEMPLATE></R>";

class ParticleEntityTest : public testing::Test {
protected:
    void SetUp() override {
        shared = new ParticleSystem(systems.Root()->FirstChild(), "", "test.xml");
        RegisterParticleSystem(shared);
        recipe.label = "BREATH_TEMPLATE";
        recipe.element = systems.Root()->FirstChild()->NextSibling();
    }
    void TearDown() override { UnloadParticleResources(); }
    test::Document systems{kSystems};
    ParticleSystem* shared = nullptr;
    ParticleSysTemplate recipe;
};

// A stadium's element shares a registered system, places it, gives it its
// plane, direction and force, and emits for ever; past the last system
// there is none.
TEST_F(ParticleEntityTest, AStreamElementSharesARegisteredSystem) {
    test::Document doc(
        "<PARTICLE_SYSTEM><RESOURCES>PUFFS</RESOURCES><TRANSLATION>1,2,3</TRANSLATION>"
        "<COLLISIONPLANE>0,1,0,0</COLLISIONPLANE><DIRECTION>0,0,2</DIRECTION><GLOBAL_FORCE>0,0,0</GLOBAL_FORCE>"
        "</PARTICLE_SYSTEM>");
    ParticleEntity entity(doc.Root(), "Entity.xml");
    ASSERT_EQ(entity.SystemCount(), 1u);
    EXPECT_EQ(entity.GetParticleSystem(0), shared);
    EXPECT_EQ(entity.GetParticleSystem(1), nullptr);
    EXPECT_EQ(entity.GetEmission(), 1);
    EXPECT_FLOAT_EQ(entity.GetRemaining(), ParticleEntity::kForever);
    EXPECT_TRUE(shared->hasPlane);
    EXPECT_FLOAT_EQ(shared->emitters[0].position.y, 2.0f);
    EXPECT_FLOAT_EQ(shared->emitters[0].direction.z, 1.0f);
    EXPECT_FLOAT_EQ(shared->globalForce.x, 0.0f);
}

// Emission for 2 s with a done flag: the systems emit for two seconds, and
// the flag clears once the last particle has died.
TEST_F(ParticleEntityTest, EmitsForItsTimeAndClearsTheDoneFlag) {
    ParticleEntity entity(recipe);
    uint8_t done = 1;
    entity.InitEmission(2.0f, &done);
    const int fps = View::FramesPerSecond();
    int frames = 0, lastEmitting = -1;
    for (; frames < 10 * fps && done == 1; ++frames) {
        entity.Update();
        if (entity.GetEmission() != 0) lastEmitting = frames;
    }
    EXPECT_NEAR(lastEmitting + 1, 2 * fps, 1);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(entity.IsAlive());
    EXPECT_GT(frames, 2 * fps);
    EXPECT_LE(frames, 2 * fps + fps);  // the particles live half a second
}

// Out of sight, an entity that stopped emitting still lets its particles
// go: each cull retires some of them; a seen one is not touched.
TEST_F(ParticleEntityTest, UnseenParticlesFadeAway) {
    ParticleEntity entity(recipe);
    entity.InitEmission(0.5f, nullptr);
    const int fps = View::FramesPerSecond();
    for (int i = 0; i < fps / 2 + 1; ++i) entity.Update();
    ASSERT_EQ(entity.GetEmission(), 0);
    ParticleSystem* s = entity.GetParticleSystem(0);
    const uint32_t live = s->LiveCount();
    ASSERT_GT(live, 0u);
    // A camera at the origin looking along +z; the particles lie behind it.
    CameraGraphics camera;
    camera.SetRotation(0.0f, 180.0f, 0.0f);
    camera.SetNearFar(0.5f, 1000.0f);
    camera.Update();
    Volume::CalcClipPlanesInWorldSpace(camera);
    Volume::SetupClipPlanesInVu0Memory();
    entity.SetEmitterPosition(Vector3(0.0f, 0.0f, -50.0f, 1.0f));
    for (uint32_t i = 0; i < s->capacity; ++i)
        if (s->alive[i] != 0) s->positions[i] = Vector3(0.0f, 0.0f, -50.0f, s->positions[i].w);
    s->boundsMin = s->boundsMax = Vector3(0.0f, 0.0f, -50.0f, 1.0f);
    entity.Update();
    const uint32_t before = s->LiveCount();
    test::InitView();
    EXPECT_EQ(entity.CullTest(*View::MainAreaViewPort(), camera), ZelEntity::kCulled);
    EXPECT_EQ(entity.GetUnseenSteps(), 1);
    EXPECT_LT(s->LiveCount(), before);
}

// ---- breath ----

std::vector<AiAnimEntity*>& Present() {
    static std::vector<AiAnimEntity*> present(BreathEntity::kPlayers, nullptr);
    return present;
}
AiAnimEntity* PlayerAt(int32_t team, int32_t index) { return Present()[size_t(team * 11 + index)]; }
bool& Replaying() {
    static bool replaying = false;
    return replaying;
}
bool IsReplaying() { return Replaying(); }

// The breath makes its 22 particle entities itself; each present player
// puffs once in 150 frames at his turn; no puff starts during a replay and
// the running ones stop.
TEST_F(ParticleEntityTest, EachPlayerBreathesInTurnButNotInAReplay) {
    AiAnimEntity home{nullptr}, away{nullptr};
    Present().assign(BreathEntity::kPlayers, nullptr);
    Present()[3] = &home;
    Present()[11 + 2] = &away;
    BreathEntity::SetSources(PlayerAt, IsReplaying);
    BreathEntity breath(&recipe);
    for (int32_t k = 0; k < BreathEntity::kPlayers; ++k) ASSERT_NE(breath.GetParticleEntity(k), nullptr) << k;
    for (int frame = 0; frame < 9; ++frame) breath.VisibleUpdate();
    EXPECT_EQ(breath.GetPuffs(), 0);
    breath.VisibleUpdate();  // frame 9: player 3
    EXPECT_EQ(breath.GetPuffs(), 1);
    EXPECT_EQ(breath.GetParticleEntity(3)->GetEmission(), 1);
    EXPECT_EQ(breath.GetActive(3), 1);
    EXPECT_EQ(breath.GetActive(4), -1);
    Replaying() = true;
    for (int frame = 0; frame < BreathEntity::kCycleFrames; ++frame) breath.VisibleUpdate();
    EXPECT_EQ(breath.GetPuffs(), 1);
    EXPECT_EQ(breath.GetParticleEntity(3)->GetEmission(), 0);
    Replaying() = false;
    for (int frame = 0; frame < BreathEntity::kCycleFrames; ++frame) breath.VisibleUpdate();
    EXPECT_EQ(breath.GetPuffs(), 3);
    BreathEntity::SetSources(nullptr, nullptr);
    Present().assign(BreathEntity::kPlayers, nullptr);
}

// ---- camera flashes ----

// Points over a section's pitch-facing slope: a lattice every 3 m along it
// and up it, inside the box, rising away from the pitch.
TEST(FlashPoints, LieOverTheSectionsRisingAwayFromThePitch) {
    const std::vector<Vector3> points =
        FlashEntity::PointsOverSections({Vector3(-15.0f, 0.0f, 40.0f)}, {Vector3(15.0f, 9.0f, 46.0f)});
    ASSERT_EQ(points.size(), 30u);
    for (const Vector3& p : points) {
        EXPECT_GT(p.x, -15.0f);
        EXPECT_LT(p.x, 15.0f);
        EXPECT_GE(p.z, 40.0f);
        EXPECT_LE(p.z, 46.0f);
        EXPECT_NEAR((p.z - 40.0f) / 6.0f, p.y / 9.0f, 1e-4f);
        EXPECT_EQ(p.w, FlashEntity::kDark);
    }
    EXPECT_TRUE(FlashEntity::PointsOverSections({}, {}).empty());
    // Two sections' points come in turn.
    const std::vector<Vector3> two = FlashEntity::PointsOverSections(
        {Vector3(-15.0f, 0.0f, 40.0f), Vector3(-15.0f, 0.0f, -46.0f)},
        {Vector3(15.0f, 9.0f, 46.0f), Vector3(15.0f, 9.0f, -40.0f)});
    ASSERT_EQ(two.size(), 60u);
    for (size_t i = 0; i < two.size(); ++i) EXPECT_EQ(two[i].z > 0.0f, i % 2 == 0) << i;
}

// The cloud picture is registered under its own name from the disc's file
// (the texture manager names a loaded file by its path): the cloud mesh's
// shader finds it by that name; a second call registers nothing more.
using CloudPictureTest = TexChipTest;
TEST_F(CloudPictureTest, GoesByItsOwnName) {
    test::SampleDisc::Mount();
    ASSERT_TRUE(CloudShadowEntity::Init());
    const int id = TexManager::GetTexId(CloudShadowEntity::kTextureName);
    ASSERT_GE(id, 0);
    EXPECT_NE(TexManager::GetNamedTexture(CloudShadowEntity::kTextureName), nullptr);
    EXPECT_TRUE(CloudShadowEntity::Init());
    EXPECT_EQ(TexManager::GetTexId(CloudShadowEntity::kTextureName), id);
}

}  // namespace atmosphere_test
