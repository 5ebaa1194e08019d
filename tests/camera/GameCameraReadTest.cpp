#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "camera/GameCamera.h"
#include "camera/camera/CameraGraphics.h"
#include "camera/camera/CameraTarget.h"
#include "camera/camera/CameraWorld.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/TestPaths.h"
#include "core/Matrix44.h"

namespace game_camera_read_test {

std::unique_ptr<GameCamera> ReadCamera(const std::string& body, const char* attributes = "") {
    test::Document doc("<Camera " + std::string(attributes) + ">" + body + "</Camera>");
    return GameCamera::Read(CameraContext(), *doc.Root(), "test.xml");
}

// The ball where the test puts it, on the sample pitch.
class World : public CameraWorld {
public:
    Vector3 ball{0.0f, 11.0f, 0.0f, 1.0f};
    Vector3 BallPosition() const override { return ball; }
};

// The world and a target following the ball while a test runs.
class Scene {
public:
    Scene() {
        CameraWorld::Set(&world);
        CameraTarget::SetInstance(&target);
        target.Clear();
    }
    ~Scene() {
        CameraTarget::SetInstance(nullptr);
        CameraWorld::Set(nullptr);
    }
    void Frame(GameCamera& camera) {
        camera.Update();
        target.FrameUpdate();
    }
    World world;
    CameraTarget target;
};

TEST(GameCameraRead, DefaultsAndSettings) {
    auto plain = ReadCamera("");
    EXPECT_EQ(plain->GetId(), GameCamera::kDefaultId);
    EXPECT_EQ(plain->GetReplayId(), 0);
    EXPECT_STREQ(plain->GetName(), "test.xml");
    EXPECT_EQ(plain->GetDynamics(), nullptr);
    EXPECT_FALSE(plain->IsOverhead());
    EXPECT_EQ(plain->GetReplayNameText(), 489);
    EXPECT_EQ(plain->GetShownPosition().z, 1000.0f);
    EXPECT_FLOAT_EQ(plain->GetViewPlaneWidth(), 1.257f * 2.54f);

    auto set = ReadCamera(
        "<ManualReplay/><OverHead/><InGame><CAM_STATE_OPEN_PLAY/></InGame>"
        "<Graphics><Near>10</Near><Far>50000</Far><ViewPlaneWidth>1.0</ViewPlaneWidth>"
        "<DisableScreenAspectRatio viewWidth=\"512\" viewHeight=\"448\"/></Graphics>",
        "name=\"7\" replayName=\"3\"");
    EXPECT_EQ(set->GetId(), 7);
    EXPECT_EQ(set->GetReplayNameText(), 868);
    EXPECT_TRUE(set->IsManualReplay());
    EXPECT_TRUE(set->IsOverhead());
    ASSERT_EQ(set->GetInGameStates().size(), 1u);
    EXPECT_EQ(set->GetInGameStates()[0], "CAM_STATE_OPEN_PLAY");
    EXPECT_FLOAT_EQ(set->GetViewPlaneWidth(), 2.54f);
    EXPECT_FLOAT_EQ(set->GetViewPlaneHeight(), 0.945f * 2.54f);
    const CameraGraphics& g = set->GetGraphics();
    EXPECT_EQ(g.NearDistance(), 10.0f);
    EXPECT_EQ(g.FarDistance(), 50000.0f);
    EXPECT_FALSE(g.IsAspectCorrect());
    EXPECT_FLOAT_EQ(g.PixelRatioX(), 640.0f / 512.0f);
    EXPECT_FLOAT_EQ(g.PixelRatioY(), 1.0f);
}

// The dynamics element picked and its channels: a missing Crane element
// means no position damper even with one at the dynamics' level; a channel
// naming nothing known has no component and writes nothing.
TEST(GameCameraRead, DynamicsAndTheirChannels) {
    auto noCrane = ReadCamera(
        "<Dynamics><FixedPos><Pos><X>1</X></Pos></FixedPos>"
        "<StandardVectorDamp><VectorDampCoeff><X>1</X></VectorDampCoeff></StandardVectorDamp>"
        "<Pan><FixedPan/><StandardAngleDamp/></Pan><Truck><Nothing/></Truck></Dynamics>");
    const CameraDynamics* d = noCrane->GetDynamics();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetKind(), CameraDynamics::kStandard);
    EXPECT_TRUE(d->HasComponent(CameraDynamics::kPosition));
    EXPECT_FALSE(d->HasPositionDamper());
    EXPECT_TRUE(d->HasPanDamper());
    EXPECT_FALSE(d->HasComponent(CameraDynamics::kFocal));
    noCrane->Update();
    EXPECT_EQ(noCrane->GetShownFocalLength(), 3.5f);
    EXPECT_EQ(noCrane->GetShownPosition().x, 1.0f);

    auto crane = ReadCamera("<DYNAMICS><Crane><FixedPos/><VelocityVectorDamp/></Crane></DYNAMICS>");
    EXPECT_TRUE(crane->GetDynamics()->HasPositionDamper());
    EXPECT_EQ(ReadCamera("<ManualDynamics/><ManualTargetDynamics/>")->GetDynamics()->GetKind(), CameraDynamics::kManual);
    EXPECT_EQ(ReadCamera("<MANUALTARGETDYNAMICS/>")->GetDynamics()->GetKind(), CameraDynamics::kManualTarget);
}

// A fixed camera's matrices are those of its position and rotation: the
// view is the inverse of the mirror of its z, the turns and the position;
// the projection is built from the focal scale.
TEST(GameCameraRead, AFixedCamerasMatricesAreItsOwn) {
    auto camera = ReadCamera(
        "<Dynamics><FixedPos><Pos><X>100</X><Y>200</Y><Z>-3000</Z></Pos></FixedPos>"
        "<FixedPan><Ang><X>-10</X><Y>180</Y><Z>0</Z></Ang></FixedPan>"
        "<FixedFocal><FocalLength>7</FocalLength></FixedFocal></Dynamics>");
    camera->Update();
    const CameraGraphics& g = camera->GetGraphics();
    EXPECT_FLOAT_EQ(g.ZoomFactor(), 0.5f);
    const float p = -10.0f * 0.0174533f, y = 180.0f * 0.0174533f;
    Matrix44 mirror;
    mirror.m[2][2] = -1.0f;
    Matrix44 world = mirror * Matrix44::RotX(p) * Matrix44::RotY(y);
    world.m[3][0] = 100.0f;
    world.m[3][1] = 200.0f;
    world.m[3][2] = -3000.0f;
    const Matrix44 product = world * g.WorldToView();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-4f) << i << j;
    const float focalScale = 7.0f * 640.0f / (1.257f * 2.54f);
    EXPECT_NEAR(g.Projection().m[0][0], focalScale / 2047.0f, 1e-4f);
    EXPECT_NEAR(g.Projection().m[1][1], focalScale * (1.3333334f / (640.0f / 448.0f)) / 2047.0f, 1e-4f);
    EXPECT_FLOAT_EQ(g.Projection().m[2][3], 1.0f);
    // The match's view follows in metres: it looks along +z, a little down.
    const Vector3 d = camera->GetViewDirection().Normalised();
    EXPECT_NEAR(camera->GetPosition().z, -30.0f, 1e-4f);
    EXPECT_NEAR(d.z, std::cos(p), 1e-4f);
    EXPECT_NEAR(d.y, std::sin(p), 1e-4f);
}

// A mirrored camera (a cut-scene part played for the side-1 team) shows
// the mirror image about the pitch's centre line: its position's x negated
// and its view direction's x negated, the rest as authored.
TEST(GameCameraRead, AMirroredCameraShowsTheShotTurnedAboutTheCentreLine) {
    const char* dynamics =
        "<Dynamics><Crane><AnimPosList><POSLIST xmlc:type='floats'>1200 300 -2500 1300 320 -2400</POSLIST></AnimPosList></Crane>"
        "<Pan><AnimPanList><ANGLIST xmlc:type='floats'>-12 35 4 -10 40 6</ANGLIST></AnimPanList></Pan></Dynamics>";
    auto plain = ReadCamera(dynamics);
    auto mirrored = ReadCamera(dynamics);
    mirrored->SetMirrored(true);
    for (int frame = 0; frame < 2; ++frame) {
        plain->Update();
        mirrored->Update();
        const Vector3 p = plain->GetShownPosition(), m = mirrored->GetShownPosition();
        EXPECT_FLOAT_EQ(m.x, -p.x) << frame;
        EXPECT_FLOAT_EQ(m.y, p.y) << frame;
        EXPECT_FLOAT_EQ(m.z, p.z) << frame;
        const Vector3 dp = plain->GetGraphics().ViewDirection(), dm = mirrored->GetGraphics().ViewDirection();
        EXPECT_NEAR(dm.x, -dp.x, 1e-5f) << frame;
        EXPECT_NEAR(dm.y, dp.y, 1e-5f) << frame;
        EXPECT_NEAR(dm.z, dp.z, 1e-5f) << frame;
        EXPECT_GT(std::fabs(dp.x), 0.1f) << frame;
    }
    EXPECT_FLOAT_EQ(plain->GetShownPosition().x, 1300.0f);
}

// Every combination of the channels' variants is a shot, keyed by the
// camera and the three indexes; applying a key and snapping takes that shot.
TEST(GameCameraRead, ShotsAndKeys) {
    Scene scene;
    auto camera = ReadCamera(
        "<Dynamics><FixedPos><Pos><X>100</X><Y>200</Y><Z>300</Z></Pos><FlipX/><FlipZ/></FixedPos>"
        "<FixedPan><Ang><Y>30</Y></Ang><Flip/></FixedPan><FixedFocal><FocalLength>5</FocalLength></FixedFocal></Dynamics>",
        "name=\"9\"");
    CameraFrameRecord record;
    std::vector<CameraShot> shots;
    camera->GetDynamics()->EnumerateShots(record, &shots);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots[3].key.cameraId, 9u);
    EXPECT_EQ(shots[3].key.position, 3);
    EXPECT_EQ(shots[3].output.position.x, -100.0f);
    EXPECT_EQ(shots[3].output.position.z, -300.0f);
    EXPECT_FLOAT_EQ(shots[3].output.rotation.y, -150.0f);
    EXPECT_EQ(shots[1].output.position.z, -300.0f);
    EXPECT_FLOAT_EQ(shots[1].output.rotation.y, 150.0f);

    CameraShotKey key;
    key.cameraId = 9;
    key.position = 2;
    camera->GetDynamics()->ApplyKey(key);
    camera->Snap();
    EXPECT_EQ(camera->GetShownPosition().x, -100.0f);
    EXPECT_EQ(camera->GetShownPosition().z, 300.0f);
    EXPECT_FLOAT_EQ(camera->GetShownRotation().y, 330.0f);
    EXPECT_EQ(camera->GetShownFocalLength(), 5.0f);
    camera->Update();
    EXPECT_EQ(camera->GetShownPosition().x, -100.0f);
}

// The broadcast cameras of the sample disc: the main one frames the ball
// wherever it goes on the pitch (it is in view a moment after it moves) and
// its view turns with it; the others read and follow too.
TEST(GameCameraRead, TheDiscsBroadcastCamerasFollowTheBall) {
    std::ifstream in(test::SourceDir() + "/content/camera/cameras.xml");
    std::stringstream text;
    text << in.rdbuf();
    test::Document doc(text.str(), "cameras.xml");
    XmlNodeList list;
    ASSERT_EQ(doc.Root()->SelectNodes("Camera", list), 5);
    Scene scene;
    std::vector<std::unique_ptr<GameCamera>> cameras;
    while (XmlNode* c = list.NextNode()) cameras.push_back(GameCamera::Read(CameraContext(), *c, "/camera/cameras.xml"));
    for (auto& camera : cameras) {
        camera->Snap();
        const Vector3 balls[] = {{0.0f, 11.0f, 0.0f, 1.0f}, {4800.0f, 11.0f, 3000.0f, 1.0f}, {-5000.0f, 300.0f, -3200.0f, 1.0f},
                                 {-2000.0f, 800.0f, 1000.0f, 1.0f}};
        for (const Vector3& ball : balls) {
            scene.world.ball = ball;
            for (int frame = 0; frame < 100; ++frame) scene.Frame(*camera);
            EXPECT_TRUE(camera->IsPointInView(ball * 0.01f)) << camera->GetId() << " ball " << ball.x << "," << ball.z;
            const Vector3 toBall = (ball * 0.01f - camera->GetPosition()).Normalised();
            EXPECT_GT(toBall.Dot(camera->GetViewDirection().Normalised()), 0.98f) << camera->GetId();
        }
    }
    // The main camera stays high on the main stand at halfway.
    EXPECT_NEAR(cameras[0]->GetShownPosition().x, 0.0f, 1e-3f);
    EXPECT_LT(cameras[0]->GetShownPosition().z, -5000.0f);
    EXPECT_GE(cameras[0]->GetShownFocalLength(), 3.5f);
}

}  // namespace game_camera_read_test

namespace game_camera_read_test {

// A goal net of one knot for the goal-net camera: resting at (-5450, 183,
// 0), now wherever the test puts it.
class NetWorld : public World {
public:
    Vector3 rest{-5450.0f, 183.0f, 0.0f, 1.0f};
    Vector3 now = rest;
    mutable float askedRadius = 0.0f;
    bool FindGoalNetKnot(const Vector3& p, float radius, int32_t* net, int32_t* knot, Vector3* out) const override {
        askedRadius = radius;
        if ((p - rest).Length() >= radius) return false;
        *net = 0, *knot = 7, *out = rest;
        return true;
    }
    Vector3 GoalNetKnot(int32_t net, int32_t knot) const override {
        return net == 0 && knot == 7 ? now : Vector3();
    }
    Vector3 GoalNetReference(int32_t) const override { return Vector3(-5350.0f, 122.0f, 0.0f, 1.0f); }
};

// The goal-net camera finds the knot within 50 cm of its point when it is
// read and rides it, keeping its offset; one farther from every knot stays
// where its dynamics put it.
TEST(GameCameraRead, TheGoalNetCameraRidesItsKnot) {
    NetWorld world;
    CameraWorld::Set(&world);
    const auto read = [](float x) {
        return ReadCamera("<Dynamics><FixedShakePos><Pos><X>" + std::to_string(x) +
                          "</X><Y>183</Y><Z>0</Z></Pos></FixedShakePos></Dynamics>");
    };
    auto riding = read(-5430.0f);
    EXPECT_FLOAT_EQ(world.askedRadius, 50.0f);
    riding->Update();
    EXPECT_NEAR(riding->GetShownPosition().x, -5430.0f, 1e-3f);
    world.now = world.rest + Vector3(-30.0f, 12.0f, 0.0f);
    riding->Update();
    EXPECT_NEAR(riding->GetShownPosition().x, -5460.0f, 1e-3f);
    EXPECT_NEAR(riding->GetShownPosition().y, 195.0f, 1e-3f);
    auto still = read(-5390.0f);
    still->Update();
    const Vector3 before = still->GetShownPosition();
    world.now = world.rest;
    still->Update();
    EXPECT_FLOAT_EQ(still->GetShownPosition().x, before.x);
    EXPECT_NE(before.x, -5390.0f);
    CameraWorld::Set(nullptr);
}

}  // namespace game_camera_read_test
