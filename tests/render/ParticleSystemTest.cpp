/*
 * Runs particle systems made from short XML texts through emission, ageing, collision, spawning
 * and colouring, and then draws one and counts the lit pixels. A system keeps its particles in
 * parallel arrays indexed by slot: the w of a position is the age, where 1 means dead, and the w
 * of a velocity is the age rate. Update gives birth, moves and kills within one call. Some tests
 * set the global frame rate or register systems by name, and that shared state has to be put back
 * before the next test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "core/MathUtil.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/ParticleSystem.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/View.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/GifPackets.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"


namespace particle_system_test {

// A system from the keys inside a PARTICLE_SYSTEM element.
std::unique_ptr<ParticleSystem> Make(const std::string& keys, const char* name = "TEST") {
    // Three numbers for the start colour and four for the end colour exercise both forms. The
    // document lives only until this function returns, while the system lives on.
    const std::string text = std::string("<R><PARTICLE_SYSTEM><PLABEL>") + name +
                             "</PLABEL><START_COL>255,255,255</START_COL><END_COL>0,0,0,0</END_COL>"
                             "<RADIUS>10,20</RADIUS>" + keys + "</PARTICLE_SYSTEM></R>";
    test::Document doc(text);
    return std::make_unique<ParticleSystem>(doc.Root()->FirstChild(), "", "test.xml");
}

// The frame rate for the test's length.
class Rate {
public:
    // The rate is global to View. The destructor goes back to 50 frames, which tests without a
    // Rate object count on, such as the glow test with its five history entries.
    explicit Rate(int fps) { View::SetFrameRateCode(fps == 60 ? 3 : 2, 1.0f / float(fps), nullptr); }
    ~Rate() { View::SetFrameRateCode(2, 0.02f, nullptr); }
};

uint32_t AliveCount(const ParticleSystem& s) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < s.capacity; ++i) n += s.alive[i];
    return n;
}

TEST(ParticleSystem, CapacityRoundsUpAndDefaultsHold) {
    struct Case {
        const char* keys;
        uint32_t capacity;
    };
    for (const Case& c : {Case{"<NUMBER>1</NUMBER>", 16}, Case{"<NUMBER>17</NUMBER>", 32}, Case{"", 496}}) {
        auto s = Make(c.keys);
        EXPECT_EQ(s->capacity, c.capacity) << c.keys;
        EXPECT_EQ(s->freeList.size(), c.capacity);
        EXPECT_EQ(s->freeList.back(), 0);  // index 0 is taken first
        // An unused slot holds an age of 2, beyond the 1 at which a particle is dead.
        EXPECT_EQ(s->positions[c.capacity - 1].w, 2.0f);
    }
    auto s = Make("<GRAVITY>2</GRAVITY><COLLISIONPLANE>0,1,0,-5</COLLISIONPLANE>");
    // The key is scaled by -100, so a positive GRAVITY pulls down.
    EXPECT_FLOAT_EQ(s->gravity.y, -200.0f);
    EXPECT_EQ(s->globalForce.x, 50.0f);
    EXPECT_EQ(s->startColour.w, 128.0f);  // three numbers: alpha 128
    EXPECT_TRUE(s->hasPlane);
    EXPECT_EQ(s->drawKind, ParticleSystem::kSprite);
}

TEST(ParticleSystem, EmissionRoundsUpAndScalesToTheFreeList) {
    Rate rate(50);
    // Half a particle a second still gives one a step.
    auto slow = Make("<EMITTER><TYPE>Point</TYPE><RATE>0.5</RATE></EMITTER>");
    // 0.5 a second over 50 steps is 0.01 a step, which rounds up to one birth in each Update.
    slow->emitting = 1;
    for (int step = 1; step <= 3; ++step) {
        slow->Update();
        EXPECT_EQ(slow->LiveCount(), uint32_t(step));
    }
    // Two emitters wanting 20 each with 10 free: each gets a quarter.
    auto busy = Make("<NUMBER>16</NUMBER><LIFE_RANGE>100,0</LIFE_RANGE>"
                     "<EMITTER><TYPE>Point</TYPE><RATE>1000</RATE><POSITION>0,0,0</POSITION></EMITTER>"
                     "<EMITTER><TYPE>Point</TYPE><RATE>1000</RATE><POSITION>100,0,0</POSITION></EMITTER>");
    // Allocate takes a slot off the free list but does not mark it alive, so these six use up room
    // (16 - 6 = 10) without being counted below.
    for (int i = 0; i < 6; ++i) busy->Allocate();
    busy->emitting = 1;
    busy->Update();
    // The emitters stand at x = 0 and x = 100, so x = 50 tells their particles apart. 1000 a
    // second is 20 a step; 10 free for 40 wanted leaves 20 / 4 = 5 each.
    int far = 0, near = 0;
    for (uint32_t i = 0; i < busy->capacity; ++i)
        if (busy->alive[i]) (busy->positions[i].x > 50.0f ? far : near)++;
    EXPECT_EQ(near, 5);
    EXPECT_EQ(far, 5);
}

TEST(ParticleSystem, LivesCountStepsAtTheFrameRateAndNeverGoNegative) {
    for (int fps : {60, 50}) {
        Rate rate(fps);
        auto s = Make("<NUMBER>16</NUMBER><LIFE_RANGE>6,0</LIFE_RANGE><EMITTER><TYPE>Point</TYPE><RATE>1</RATE></EMITTER>");
        s->emitting = 1;
        s->Update();
        // Emission stops after one birth, so the loop times a single life. The count starts at 1
        // because a particle already ages in the step of its birth, and the limit of 1000 ends the
        // loop if it never dies.
        s->emitting = 0;
        int steps = 1;
        while (s->LiveCount() > 0 && steps < 1000) {
            s->Update();
            ++steps;
        }
        // 6 s is 360 frames at 60; at 50 the age still moves by 60ths, so 5 s.
        EXPECT_NEAR(steps, fps == 60 ? 360 : 250, 1) << fps;
    }
    // A drawn life at or below zero takes the mean: every age rate positive.
    Rate rate(50);
    auto wild = Make("<NUMBER>256</NUMBER><LIFE_RANGE>1,1000</LIFE_RANGE><EMITTER><TYPE>Point</TYPE><RATE>5000</RATE></EMITTER>");
    wild->emitting = 1;
    // Seeded right before the step that draws the lives, so the same lives come up in each run.
    MathUtil::SeedIntFastRand(7);
    wild->Update();
    int mean = 0;
    for (uint32_t i = 0; i < wild->capacity; ++i) {
        if (!wild->alive[i]) continue;
        EXPECT_GT(wild->velocities[i].w, 0.0f);
        // The age rate is step time over life, so the mean life of 1 s gives exactly 1/50. Finding
        // at least one such rate shows that the fallback was really taken, not just that no bad
        // life was drawn.
        mean += wild->velocities[i].w == 1.0f / 50.0f ? 1 : 0;
    }
    EXPECT_GT(mean, 0);
}

TEST(ParticleSystem, CrossingThePlaneKillsAndSpawnsInTheSameStep) {
    Rate rate(50);
    // The target has to be registered before the spawning system is made, because that system
    // already holds the pointer to it once constructed.
    auto target = Make("<NUMBER>16</NUMBER><LIFE_RANGE>2,0</LIFE_RANGE>", "CATCH");
    RegisterParticleSystem(target.get());
    // Falling fast through the floor at y = 0.
    auto s = Make("<NUMBER>16</NUMBER><LIFE_RANGE>100,0</LIFE_RANGE><GRAVITY>0</GRAVITY><MASS_RANGE>1e9,0</MASS_RANGE>"
                  "<COLLISIONPLANE>0,1,0,0</COLLISIONPLANE>"
                  "<SPAWN><STATE>InheritVelocity</STATE><SYSTEM>CATCH</SYSTEM><NUM>3</NUM></SPAWN>"
                  "<EMITTER><TYPE>Point</TYPE><POSITION>0,1,0</POSITION><DIRECTION>0,-1,0</DIRECTION>"
                  "<ANG_DEV>0</ANG_DEV><SPEED_RANGE>100,0</SPEED_RANGE><RATE>1</RATE></EMITTER>");
    EXPECT_EQ(s->spawn.target, target.get());
    s->emitting = 1;
    // 100 a second for 0.02 s is a move of 2. The mass of 1e9 keeps the global force from bending
    // the path.
    s->Update();  // born at y = 1 and moved to y = -1 in the same step
    EXPECT_EQ(s->LiveCount(), 0u);
    EXPECT_EQ(s->deaths, 1u);
    ASSERT_EQ(target->LiveCount(), 3u);
    EXPECT_NEAR(target->velocities[0].y, -100.0f, 1e-3f);
    // The velocity is inherited but the life is not: the rate comes from the target's own 2 s.
    EXPECT_FLOAT_EQ(target->velocities[0].w, 0.02f / 2.0f);
    UnloadParticleResources();  // deletes the registered target
    // Gives up the pointer without deleting, since the registry has already done so; otherwise the
    // target would be deleted twice.
    target.release();
}

TEST(ParticleSystem, ScatterOffAStillParticleKeepsItStill) {
    Rate rate(50);
    auto target = Make("<NUMBER>16</NUMBER>", "SCATTER");
    RegisterParticleSystem(target.get());
    auto s = Make("<NUMBER>16</NUMBER><LIFE_RANGE>0.02,0</LIFE_RANGE><GRAVITY>0</GRAVITY><MASS_RANGE>1e9,0</MASS_RANGE>"
                  "<SPAWN><STATE>ScatterOffVelocity</STATE><SYSTEM>SCATTER</SYSTEM></SPAWN>"
                  "<EMITTER><TYPE>Point</TYPE><SPEED_RANGE>0,0</SPEED_RANGE><ANG_DEV>0</ANG_DEV><RATE>1</RATE></EMITTER>");
    s->emitting = 1;
    // A life of 0.02 s is one step long. The loop stops at the first spawn because each further
    // step would give birth to, and then kill, another particle, and the target must hold exactly
    // one.
    for (int i = 0; i < 3 && target->LiveCount() == 0; ++i) s->Update();
    ASSERT_EQ(target->LiveCount(), 1u);
    // The still particle's velocity (but for the force of its last step).
    const Vector3 v = target->velocities[0];
    EXPECT_NEAR(v.Length(), 0.0f, 1e-6f);
    // A zero velocity has no direction, and scaling it to unit length would divide by zero and
    // leave NaN in the target.
    EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
    UnloadParticleResources();
    target.release();
}

TEST(ParticleSystem, FlickerCountersWrapForAnyFrameCount) {
    Rate rate(50);
    // Three is tried besides four because it is not a power of two.
    for (int frames : {3, 4}) {
        auto s = Make("<NUMBER>16</NUMBER><FLICK>" + std::to_string(frames) + "</FLICK>");
        for (int i = 0; i < 200; ++i) s->Update();
        for (uint32_t i = 0; i < s->capacity; ++i) {
            // Counters go up in twos, so three frames give 0, 2 and 4. Every slot is checked,
            // although nothing is alive here.
            EXPECT_LT(s->flickerCounters[i], 2 * frames) << frames;
            EXPECT_EQ(s->flickerCounters[i] % 2, 0);
        }
        ASSERT_EQ(s->flickerRows[0].size(), size_t(frames));
        // The second entry starts one frame's width along, which is a third for three frames.
        EXPECT_FLOAT_EQ(s->flickerRows[1][0].x, 1.0f / float(frames));
    }
}

TEST(ParticleSystem, ColoursReachOnlyTheNamedSystems) {
    const char* names[4] = {"HOMEFLARESMOKE", "AWAYFLARESMOKE", "NEUTRALFLARESMOKE", "TICKERTAPE"};
    struct Case {
        int which;
        bool touched[4];
    };
    const Case cases[] = {{0, {true, true, true, false}},   {1, {true, false, false, false}},
                          {2, {false, true, false, false}}, {3, {false, false, true, false}},
                          {5, {false, false, false, true}}, {7, {false, false, false, false}}};
    for (const Case& c : cases) {
        // The registry takes ownership here and UnloadParticleResources deletes the systems below.
        // They are made anew for each case so that colours set by one case do not show in the
        // next.
        for (const char* n : names) RegisterParticleSystem(Make("", n).release());
        const Vector3 start(1, 2, 3, 4), end(110, 110, 110, 4);
        SetParticleSystemColours(c.which, start, end);
        for (int k = 0; k < 4; ++k) {
            const ParticleSystem* s = FindParticleSystem(names[k]);
            ASSERT_NE(s, nullptr);
            // The systems start with 255 from Make, so an x of 1 shows that the new colour
            // arrived. The difference is end minus start, 110 - 1 = 109.
            EXPECT_EQ(s->startColour.x == 1.0f, c.touched[k]) << c.which << " " << names[k];
            if (c.touched[k]) {
                EXPECT_EQ(s->colourDifference.x, 109.0f);
            }
        }
        UnloadParticleResources();
        EXPECT_EQ(ParticleSystemCount(), 0);
    }
}

TEST(ParticleSystem, EmitterShapesStayInsideTheirShape) {
    auto s = Make("<EMITTER><TYPE>Sphere</TYPE><RADIUS>2</RADIUS><POSITION>1,2,3</POSITION></EMITTER>"
                  "<EMITTER><TYPE>Disc</TYPE><RADIUS>3</RADIUS></EMITTER>"
                  "<EMITTER><TYPE>Rectangle</TYPE><AXIS1>4,0,0</AXIS1><AXIS2>0,0,2</AXIS2></EMITTER>"
                  "<EMITTER><TYPE>Cone</TYPE><POSITION>9,9,9</POSITION></EMITTER>");
    ASSERT_EQ(s->emitters.size(), 4u);
    EXPECT_EQ(s->emitters[3].kind, ParticleEmitter::kNone);
    for (int i = 0; i < 200; ++i) {
        // Sphere points lie on the surface, at exactly the radius from the emitter's position,
        // while disc points may lie anywhere within it.
        const Vector3 a = s->emitters[0].SamplePosition() - Vector3(1, 2, 3);
        EXPECT_NEAR(a.Length(), 2.0f, 1e-4f);
        const Vector3 b = s->emitters[1].SamplePosition();
        EXPECT_NEAR(b.y, 0.0f, 1e-5f);  // the disc lies across the direction (up)
        EXPECT_LE(b.Length(), 3.0f + 1e-4f);
        const Vector3 c = s->emitters[2].SamplePosition();
        // The axes are half extents: AXIS1 of 4 reaches from -4 to 4.
        EXPECT_LE(std::fabs(c.x), 4.0f);
        EXPECT_LE(std::fabs(c.z), 2.0f);
        EXPECT_EQ(s->emitters[3].SamplePosition().x, 0.0f);  // unknown kinds emit at the origin
        // Velocities stay in the half space that the direction points into.
        EXPECT_GE(s->emitters[0].SampleVelocity().Dot(s->emitters[0].direction), 0.0f);
    }
}

TEST(ParticleSystem, GlowFlickerStaysInItsRange) {
    auto s = Make("<GLOW><SCALE>2</SCALE></GLOW>");
    ASSERT_TRUE(s->glow);
    EXPECT_EQ(s->glow->history.size(), 5u);  // a tenth of a second at 50
    for (int i = 0; i < 500; ++i) {
        s->glow->Flicker(0.02f);
        EXPECT_GE(s->glow->Current(), -0.5f);
        EXPECT_LE(s->glow->Current(), 0.5f);
    }
    // Moving the system takes its glow and its emitter bounds along.
    s->SetPosition(Vector3(5, 6, 7));
    EXPECT_EQ(s->glow->position.y, 6.0f);
    EXPECT_EQ(s->emitterMin.x, 5.0f);
}

}  // namespace particle_system_test

// Drawn through vector unit 1's sprite program into the chip: sprites of
// radius r0 + r1 x age, untextured white, seen from the origin along +z.
namespace particle_system_test {

class ParticleDrawTest : public testing::Test {
protected:
    void SetUp() override {
        test::InitDrawingTest();
        MakeVuMicroCodeLibraries();
        RegisterParticlePrograms();
        gVu1MicroCode->ResetCache();
        gVu1MicroCode->LoadFirstProgram();
        std::vector<std::unique_ptr<XmlFile>> docs;
        const XmlNode* root = test::ParseInline(
            memory, docs,
            "<SHADERS><SHADER><PLABEL>White</PLABEL><FILTER_LOAD/><RENDER_PASS><RENDERER>None</RENDERER>"
            "<PRIM_FLAGS><PRIM>Sprite</PRIM><TME>Off</TME></PRIM_FLAGS></RENDER_PASS></SHADER></SHADERS>");
        (void)root;
        ShaderManager::LoadShaders(std::move(docs.back()), "test.xml", "", nullptr);
        ShaderManager::GenerateIds();
    }
    void TearDown() override {
        test::ReleaseRenderState();
    }
    // Lit pixels of the picture's middle row in [from, to).
    int RowLit(uint32_t from, uint32_t to, uint32_t y = 224) const {
        // The frame register holds the base in pages of 32 blocks in its low 9 bits and the buffer
        // width from bit 16. The mask drops alpha, so a black pixel counts as unlit whatever its
        // alpha.
        const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
        int lit = 0;
        for (uint32_t x = from; x < to; ++x)
            lit += (platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                                      uint32_t(frame >> 16 & 0x3F), x, y) & 0xFFFFFF) != 0;
        return lit;
    }
    void Draw(ParticleSystem& s) {
        DrawList list;
        test::OpenClearedScreenList(list);
        CameraGraphics camera;
        Matrix44 clip;
        // Makes w the depth and z a constant 1. After the divide, x is 320 * x / z from the centre
        // and depth is 16777215 / z, larger when nearer.
        clip.m[2][2] = 0, clip.m[2][3] = 1, clip.m[3][2] = 1, clip.m[3][3] = 0;
        Matrix44 screen;
        screen.m[0][0] = 320, screen.m[1][1] = 224, screen.m[2][2] = 16777215.0f;
        screen.m[3][0] = screen.m[3][1] = CameraGraphics::kScreenCentre;
        camera.matrices[CameraGraphics::kClipTest] = clip;
        camera.matrices[CameraGraphics::kWorldToScreen] = clip * screen;
        // The matrices go into the list ahead of the sprites that are transformed by them.
        list.AddCameraMatrices(camera);
        s.Draw(camera, list, nullptr, nullptr);
        SendRenderLists(list.Close(), nullptr, true);
    }
    test::TestHeapBlocks memory;
};

TEST_F(ParticleDrawTest, SpritesGrowWithAgeAndTheDeadAreNotDrawn) {
    auto s = Make("<NUMBER>16</NUMBER><SHADER_REF><SHADER_NAME>White</SHADER_NAME></SHADER_REF>");
    // White at both ends, because the end colour from Make is black and RowLit would miss a sprite
    // that has faded to it.
    s->SetColours(Vector3(255, 255, 255, 128), Vector3(255, 255, 255, 128));
    s->radius[0] = 1.0f;
    s->radius[1] = 2.0f;
    // Ages 0, a half and nearly 1 at x = -6, 0 and 6, ten ahead; a dead one
    // (age 1) three below the first.
    const float x[4] = {-6.0f, 0.0f, 6.0f, -6.0f}, age[4] = {0.0f, 0.5f, 0.999f, 1.0f};
    for (int k = 0; k < 4; ++k) {
        const int32_t i = s->Allocate();
        // The age goes into w. All four slots are marked alive, so the last one can only be left
        // out because of its age of 1.
        s->positions[i] = Vector3(x[k], k == 3 ? 3.0f : 0.0f, 10.0f, age[k]);
        s->alive[i] = 1;
    }
    Draw(*s);
    // 32 pixels a unit of radius at ten: 64, 128 and nearly 192 wide.
    EXPECT_EQ(RowLit(0, 240), 64);
    // Radius 1 + 2 x 0.5 = 2 gives 2 x 2 x 32 = 128 pixels, from 256 to 384. The other two are
    // centred on 128 and 512, so the three column ranges do not share a sprite.
    EXPECT_EQ(RowLit(240, 400), 128);
    EXPECT_NEAR(RowLit(400, 640), 192, 1);
    // The dead one left no sprite on its row (67 below the middle).
    EXPECT_EQ(RowLit(0, 240, 224 + 67), 0);
    // Both sides of the middle are checked, so the result does not depend on which way y runs on
    // the screen.
    EXPECT_EQ(RowLit(0, 240, 224 - 67), 0);
}

}  // namespace particle_system_test
