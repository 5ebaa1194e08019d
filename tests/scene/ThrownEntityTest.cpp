// What the crowd throws: the physics values, the flight, the bounce, coming
// to rest, the six seconds on the ground and going out of view, the throw's
// direction and speed, and the toilet roll's streamer frozen at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "camera/camera/CameraGraphics.h"
#include "core/MathUtil.h"
#include "render/ClothMesh.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "scene/crowd/CrowdSectionEntity.h"
#include "scene/crowd/ThrownEntity.h"
#include "tests/common/CompiledDocument.h"

namespace thrown_entity_test {

using test::Document;

// Objects whose view the test decides.
class Watched : public ThrownEntity {
public:
    Watched() : ThrownEntity("none") {}
    bool seen = true;

protected:
    bool InView(int32_t) const override { return seen; }
};

struct Frame {
    Frame(float seconds, int fps) {
        ThrownEntity::ms_secondsPerFrame = seconds;
        ThrownEntity::ms_framesPerSecond = fps;
    }
    ~Frame() {
        ThrownEntity::ms_secondsPerFrame = 0.02f;
        ThrownEntity::ms_framesPerSecond = 50;
    }
};

TEST(ThrownEntityTest, PhysicsDefaultsAndTheDocument) {
    const ThrownEntity plain("none");
    EXPECT_FLOAT_EQ(plain.GetMass(), 30.0f);
    EXPECT_FLOAT_EQ(plain.GetRestitution(), 0.3f);
    EXPECT_FLOAT_EQ(plain.GetMaxVelocity(), 600.0f);
    EXPECT_FLOAT_EQ(plain.GetGravityStep().y, -9.81f * 30.0f);
    const Document doc("<toiletroll><MASS>2</MASS><BOUNCE_COEF>1.1</BOUNCE_COEF></toiletroll>", "ThrownObPhysics.xml");
    const ThrownEntity tuned("none", doc.Root());
    EXPECT_FLOAT_EQ(tuned.GetMass(), 2.0f);
    EXPECT_FLOAT_EQ(tuned.GetRestitution(), 0.3f);
    EXPECT_FLOAT_EQ(ThrownEntity::ms_bounceCoefficient, 1.1f);
    ThrownEntity::ms_bounceCoefficient = 1.4f;
}

TEST(ThrownEntityTest, ABounceRestAndTheRestThreshold) {
    Frame frame(0.02f, 50);
    Watched e;
    ThrownEntity::Object& o = e.EditObject(0);
    o.state = ThrownEntity::kFlying;
    o.position = Vector3(0, -5, 0, 1);
    o.velocity = Vector3(50, -100, 0, 0);
    e.Update();
    // Put on the ground and bounced to (15, 42, 0) before the frame's step.
    EXPECT_FLOAT_EQ(o.position.x, 15.0f * 0.02f);
    EXPECT_FLOAT_EQ(o.position.y, 42.0f * 0.02f);
    EXPECT_FLOAT_EQ(o.velocity.x, 15.0f);
    EXPECT_NEAR(o.velocity.y, 42.0f - 294.3f * 0.02f, 1e-4f);
    EXPECT_TRUE(e.IsShown(0));
    EXPECT_FALSE(e.IsShown(1));
    // A step of 0.04 still flies; 0.039 comes to rest.
    Frame whole(1.0f, 50);
    for (const float step : {0.04f, 0.039f}) {
        o.state = ThrownEntity::kFlying;
        o.position = Vector3(0, 100, 0, 1);
        o.velocity = Vector3(step, 0, 0, 0);
        e.Update();
        EXPECT_EQ(o.state, step == 0.04f ? ThrownEntity::kFlying : ThrownEntity::kLanded) << step;
    }
    EXPECT_EQ(e.GetLandingTimer(0), 6 * 50);
}

TEST(ThrownEntityTest, ALandedObjectGoesOnlyOnceOutOfView) {
    Frame frame(0.02f, 50);
    Watched e;
    CameraGraphics camera;
    ViewPort viewport{&View::m_instance};
    e.EditObject(3).state = ThrownEntity::kFlying;
    e.OnObjectLanded(3);
    for (int f = 0; f < 6 * 50 + 10; ++f) {
        e.Update();
        EXPECT_EQ(e.CullTest(viewport, camera), ZelEntity::kVisibleNeedsUpdate);
    }
    // Past its six seconds but seen: it stays.
    EXPECT_EQ(e.GetObject(3).state, ThrownEntity::kLanded);
    e.seen = false;
    e.CullTest(viewport, camera);
    EXPECT_EQ(e.GetObject(3).state, ThrownEntity::kInactive);
    e.Update();
    EXPECT_FALSE(e.IsShown(3));
    // Landing again does nothing to an object that is not flying.
    e.OnObjectLanded(3);
    EXPECT_EQ(e.GetObject(3).state, ThrownEntity::kInactive);
}

TEST(ThrownEntityTest, AThrowAimsAtTheCentreAboveTheStartHeight) {
    Watched e;
    e.ThrowFrom(2, Vector3(10, 5, 0, 1), 0.0f);
    const Vector3 v = e.GetObject(2).velocity;
    const float n = std::sqrt(100.0f + 36.0f);
    EXPECT_NEAR(v.x, -10.0f / n * 600.0f, 1e-3f);
    EXPECT_NEAR(v.y, 6.0f / n * 600.0f, 1e-3f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    // The object's up axis turns onto its flight.
    const Matrix44& m = e.GetWorldMatrix(2);
    EXPECT_NEAR(m.m[1][0], -10.0f / n, 1e-5f);
    EXPECT_NEAR(m.m[1][1], 6.0f / n, 1e-5f);
    EXPECT_FLOAT_EQ(m.m[3][0], 0.1f);
    // Speeds over the generator's draws lie between 600 and 840.
    MathUtil::gLastSeed = 12345;
    float lo = 1e9f, hi = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        e.ThrowFrom(0, Vector3(10, 5, 0, 1), ThrownEntity::NextDeviation());
        const Vector3 w = e.GetObject(0).velocity;
        const float s = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        lo = std::min(lo, s), hi = std::max(hi, s);
    }
    EXPECT_GE(lo, 600.0f - 1e-2f);
    EXPECT_LE(hi, 840.0f + 1e-2f);
    EXPECT_LT(lo, 610.0f);
    EXPECT_GT(hi, 830.0f);
    // Without a boundary point nothing is thrown.
    CrowdSectionEntity::CleanupAllStaticDataPostGame();
    EXPECT_FALSE(e.ThrowObject(5));
    EXPECT_EQ(e.GetObject(5).state, ThrownEntity::kInactive);
}

TEST(ThrownEntityTest, OneToiletRollEntityWhoseStreamerFreezesForTheLastThreeSeconds) {
    Frame frame(0.02f, 50);
    ToiletRollEntity* rolls = ToiletRollEntity::Construct();
    ASSERT_NE(rolls, nullptr);
    EXPECT_EQ(ToiletRollEntity::Construct(), nullptr);
    EXPECT_TRUE(rolls->GetStreamer(0)->paused);
    rolls->EditObject(0).state = ThrownEntity::kFlying;
    rolls->OnObjectLanded(0);
    const_cast<ClothStreamer*>(rolls->GetStreamer(0))->paused = false;
    for (int f = 0; f < 3 * 50; ++f) rolls->Update();
    EXPECT_FALSE(rolls->GetStreamer(0)->paused);
    rolls->Update();
    EXPECT_TRUE(rolls->GetStreamer(0)->paused);
    delete rolls;
    EXPECT_EQ(ThrownEntity::m_pInstance, nullptr);
    ToiletRollEntity* again = ToiletRollEntity::Construct();
    EXPECT_NE(again, nullptr);
    delete again;
}

}  // namespace thrown_entity_test
