// One frame of the main broadcast camera (a TargetPan on a HeightDollyPos
// blended onto its stand position, framed by Focal): the target's frame
// record, the dynamics and the graphics camera, against the graphics
// camera's Update alone. A frame's camera should cost a small multiple of
// its matrices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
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

// The ball running round the pitch.
class World : public CameraWorld {
public:
    Vector3 BallPosition() const override { return ball; }
    Vector3 ball{0.0f, 11.0f, 0.0f, 1.0f};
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
    return 0;
}
