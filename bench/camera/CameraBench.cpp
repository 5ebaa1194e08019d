// One frame of the main broadcast camera (a TargetPan on a HeightDollyPos
// blended onto its stand position, framed by Focal): the target's frame
// record, the dynamics and the graphics camera, against the graphics
// camera's Update alone. A frame's camera should cost a small multiple of
// its matrices. And a directed frame (the camera director's state, then the
// camera and the target) in open play and at a throw-in, against the plain
// camera frame: the director should add little to it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "camera/CameraControl.h"
#include "camera/CameraDirector.h"
#include "camera/CameraShotChooser.h"
#include "camera/GameCamera.h"
#include "camera/camera/CameraGraphics.h"
#include "camera/camera/CameraTarget.h"
#include "camera/camera/CameraWorld.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {

const char* const kCamera = R"(<Camera name="1">
  <Dynamics>
    <Crane>
      <BlendPos><Additive/>
        <Primary><FixedPos><Pos><X>0</X><Y>1800</Y><Z>-5800</Z></Pos></FixedPos></Primary>
        <Secondary><HeightDollyPos><MinTargetHeight>100</MinTargetHeight><MaxTargetHeight>800</MaxTargetHeight>
          <MaxDolly><X>0</X><Y>150</Y><Z>0</Z></MaxDolly></HeightDollyPos></Secondary>
      </BlendPos>
    </Crane>
    <Pan>
      <TargetPan><PanX><Max>10</Max><Min>-60</Min></PanX><PanY/></TargetPan>
      <StandardAngleDamp><VectorDampCoeff><X>0.25</X><Y>0.25</Y><Z>0.25</Z></VectorDampCoeff></StandardAngleDamp>
    </Pan>
    <Truck>
      <Focal><FocalMin>3.5</FocalMin><FocalMax>4.5</FocalMax><Near>6000</Near><Far>10000</Far></Focal>
      <StandardScalarDamp><DampCoeff>0.1</DampCoeff></StandardScalarDamp>
    </Truck>
  </Dynamics>
</Camera>)";

// The ball running round the pitch, in open play or at a throw-in.
class World : public CameraWorld {
public:
    Vector3 BallPosition() const override { return ball; }
    int32_t GameStateId() const override { return state; }
    Vector3 SetPieceDirection() const override { return Vector3(0.6f, 0.0f, -0.8f, 0.0f); }
    Vector3 ball{0.0f, 11.0f, 0.0f, 1.0f};
    int32_t state = 12;
};

// The manager as the director's states reach it: the one bench camera.
class Control : public CameraControl {
public:
    void SelectCamera(int32_t id) override { (void)FindCamera(id); }
    void ApplyShot(const CameraShotKey& key) override { (void)FindCamera(int32_t(key.cameraId)); }
    void ResetCameras(bool resetTarget) override {
        if (resetTarget) CameraTarget::GetInstance()->Reset();
        camera->ResetDynamics();
    }
    GameCamera* FindCamera(int32_t id) const override { return id == camera->GetId() ? camera : nullptr; }
    GameCamera* GetCurrentCamera() const override { return camera; }
    GameCamera* camera = nullptr;
};

struct Bench {
    Bench() {
        std::string error;
        if (!xmlc::CompileText(kCamera, "camera.xml", ".", bytes, error)) std::fprintf(stderr, "%s\n", error.c_str());
        block = static_cast<uint8_t*>(Malloc(unsigned(bytes.size())));
        std::memcpy(block, bytes.data(), bytes.size());
        file.Attach(block, uint32_t(bytes.size()), "camera.xml");
        CameraWorld::Set(&world);
        CameraTarget::SetInstance(&target);
        target.Clear();
        camera = GameCamera::Read(CameraContext(), *file.RootNode(), "camera.xml");
        camera->Snap();
        control.camera = camera.get();
        CameraControl::Set(&control);
        CameraShotChooser::Create();
        director = std::make_unique<CameraDirector>();
        for (const char* state : {"CAM_STATE_OPEN_PLAY", "CAM_STATE_NEAR_THROW_IN", "CAM_STATE_FAR_THROW_IN"})
            director->AddCameraToState(camera->GetId(), state);
        director->SelectCamera(camera->GetId());
    }
    // A directed frame: the director, the current camera, the target.
    void DirectedFrame() {
        MoveBall();
        director->Update();
        camera->Update();
        target.FrameUpdate();
    }
    void MoveBall() {
        step = (step + 1) % 1000;
        world.ball = Vector3(5000.0f * float(step) / 1000.0f - 2500.0f, 11.0f, 3000.0f - 6.0f * float(step), 1.0f);
    }
    std::vector<uint8_t> bytes;
    uint8_t* block = nullptr;
    XmlFile file;
    World world;
    CameraTarget target;
    std::unique_ptr<GameCamera> camera;
    Control control;
    std::unique_ptr<CameraDirector> director;
    int step = 0;
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

void BM_CameraFrame(benchmark::State& s) {
    Bench& b = TheBench();
    for (auto _ : s) {
        b.MoveBall();
        b.camera->Update();
        b.target.FrameUpdate();
    }
    benchmark::DoNotOptimize(b.camera->GetShownFocalLength());
}
BENCHMARK(BM_CameraFrame);

void BM_DirectedOpenPlay(benchmark::State& s) {
    Bench& b = TheBench();
    b.world.state = 12;
    for (auto _ : s) b.DirectedFrame();
    benchmark::DoNotOptimize(b.camera->GetShownFocalLength());
}
BENCHMARK(BM_DirectedOpenPlay);

// A throw-in: the set-piece state places the target every frame.
void BM_DirectedSetPiece(benchmark::State& s) {
    Bench& b = TheBench();
    b.world.state = 28;
    for (auto _ : s) b.DirectedFrame();
    b.world.state = 12;
    benchmark::DoNotOptimize(b.camera->GetShownFocalLength());
}
BENCHMARK(BM_DirectedSetPiece);

void BM_GraphicsUpdate(benchmark::State& s) {
    Bench& b = TheBench();
    CameraGraphics& g = b.camera->GetGraphics();
    for (auto _ : s) {
        b.MoveBall();
        g.SetPosition(b.world.ball);
        g.Update();
    }
    benchmark::DoNotOptimize(g.matrices[0].m[0][0]);
}
BENCHMARK(BM_GraphicsUpdate);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_CameraFrame", "BM_GraphicsUpdate", "ns");
    reporter.PrintRatio("BM_DirectedOpenPlay", "BM_CameraFrame", "ns");
    reporter.PrintRatio("BM_DirectedSetPiece", "BM_CameraFrame", "ns");
    return 0;
}
