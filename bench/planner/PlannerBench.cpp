// Planning one movement plan (prepare and choose), and one frame of the plan
// manager with 25 characters walking and running between two places against
// the same 25 standing, in the same run; prints microseconds and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "anim/layer/AnimationLayer.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/PlanCharacter.h"
#include "anim/motion/PlanManager.h"
#include "anim/motion/ServerSidePlan.h"
#include "bench/RatioReporter.h"
#include "tests/common/SampleDisc.h"

using namespace MotionUnit;

namespace {

// Times the motion unit's plan life cycle: a plan is created for a character, given parameters,
// planned, submitted, then carried forward by the manager's update. The squad owns the manager and
// its characters and submits a new round of plans every 60 frames. Positions come back through the
// character's result callback and decide where the next movement goes. Each benchmark builds its
// own squad outside the timed loop, and all of them need the animation layer and motion database
// that main sets up first.
constexpr int kCharacters = 25;
// Seconds per frame; it must agree with the 60 passed beside it to SetMotionFrameRate.
constexpr float kFrame = 1.0f / 60.0f;

// A bare character: it keeps the position and plan it is handed and answers the other queries with
// constants, so little of the measured time is its own.
class Walker : public CPlanCharacter {
public:
    void SetMotionResult(const Vector3& p, const Vector3&, const Vector3&, const Vector3&) override { position = p; }
    // Takes the new reference before dropping the old one, so being handed the plan it already
    // holds cannot free it. Null just lets go of the current plan.
    void SetMotionHandle(CServerSidePlan* plan) override {
        if (plan != nullptr) plan->AddReference();
        if (handle != nullptr) handle->Release();
        handle = plan;
    }
    CServerSidePlan* GetMotionHandle() const override { return handle; }
    void OnMotionEnded(int32_t) override {}
    bool IsMotionLocked() const override { return false; }
    int32_t GetTeamValue() const override { return 0; }
    void GetSpeedValues(float& a, float& b) const override { a = 5.5f, b = 3.0f; }
    AiAnimEntity* GetPlanAnimEntity() const override { return nullptr; }
    int32_t GetCollisionFlag() const override { return 0; }
    int32_t GetAiClassId() const override { return kPlayerClassId; }
    int32_t GetCollisionPriorityCategory() override { return 0; }
    uint32_t GetActivityFlags() const override { return 0; }
    Vector3 GetAiPosition() const override { return position; }
    float GetReachRadiusSq() const override { return 0.2f; }
    SMotionRecord* GetMotionRecord() override { return &record; }
    void OnKeepAway() override {}
    void OnKeepOutEdge(int32_t, const SKeepOutEdge[4], int32_t, int32_t) override {}
    void OnContactPlaced(const float[4], float) override {}

    CServerSidePlan* handle = nullptr;
    SMotionRecord record;
    Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
    float goalZ = 20.0f;
};

// Holds a reference across both calls so the plan outlives them; one that fails to plan is not
// submitted.
void Submit(CServerSidePlan* plan) {
    plan->AddReference();
    if (plan->Plan()) plan->Submit();
    plan->Release();
}

// 25 characters placed in a row; moving ones go to and fro between two
// places 20 m apart, standing ones are given stands.
struct Squad {
    explicit Squad(bool moving) : moving(moving) {
        manager = std::make_unique<CPlanManager>();
        for (int i = 0; i < kCharacters; ++i) {
            walkers.push_back(std::make_unique<Walker>());
            Walker& w = *walkers.back();
            RegisterCharacter(&w);
            CServerSidePlan* p = CreateServerSidePlan(&w);
            p->SetParam(kParamPlanType, kPlanOneOffMotion);
            p->SetVectorParam(kParamPlacement, Vector3(float(i) * 2.0f, 0.0f, 0.0f, 1.0f));
            Submit(p);
        }
        manager->Update();
    }
    // The handles are let go while the manager still exists. The explicit reset matters too:
    // members are destroyed in reverse order, so the walkers would otherwise go before the
    // manager.
    ~Squad() {
        for (auto& w : walkers) w->SetMotionHandle(nullptr);
        manager.reset();
    }
    void Frame() {
        // True on frames 0, 60, 120 and so on, so the first call already plans. Both kinds of
        // squad replan at this pace, and the average frame carries a sixtieth of each round.
        if (frame++ % 60 == 0) {
            for (auto& w : walkers) {
                CServerSidePlan* p = CreateServerSidePlan(w.get());
                if (moving) {
                    // The half of the track decides, not arrival: at z = 12 the goal becomes 0, at
                    // z = 8 it is 20.
                    w->goalZ = w->position.z > 10.0f ? 0.0f : 20.0f;
                    p->SetParam(kParamPlanType, kPlanMovement);
                    p->SetFloatParam(kParamSpeedFactor, 0.8f);
                    p->SetVectorParam(kParamTarget, Vector3(w->position.x, 0.0f, w->goalZ, 1.0f));
                } else {
                    p->SetParam(kParamPlanType, kPlanOneOffMotion);
                }
                Submit(p);
            }
        }
        manager->Update();
    }

    bool moving;
    int frame = 0;
    std::unique_ptr<CPlanManager> manager;
    std::vector<std::unique_ptr<Walker>> walkers;
};

// Times creation, planning and release together. The plan is never submitted, so the walker is not
// sent off, and the target flips between z = 5 and z = -5 each iteration.
void BM_PlanMovement(benchmark::State& state) {
    Squad squad(false);
    Walker& w = *squad.walkers[0];
    float z = 5.0f;
    for (auto _ : state) {
        CServerSidePlan* p = CreateServerSidePlan(&w);
        p->SetParam(kParamPlanType, kPlanMovement);
        p->SetVectorParam(kParamTarget, Vector3(0.0f, 0.0f, z, 1.0f));
        p->AddReference();
        benchmark::DoNotOptimize(p->Plan());
        p->Release();
        z = -z;
    }
}
BENCHMARK(BM_PlanMovement);

void BM_MovingFrame(benchmark::State& state) {
    Squad squad(true);
    for (auto _ : state) squad.Frame();
}
BENCHMARK(BM_MovingFrame);

void BM_StandingFrame(benchmark::State& state) {
    Squad squad(false);
    for (auto _ : state) squad.Frame();
}
BENCHMARK(BM_StandingFrame);

}  // namespace

int main(int argc, char** argv) {
    InitAnimationLayer(kFrame);
    test::SampleDisc::Mount();
    LoadMotionDatabase();
    SetMotionFrameRate(60, kFrame);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter's times are nanoseconds per iteration, hence the division.
    const double plan = reporter.Time("BM_PlanMovement") / 1000.0;
    const double moving = reporter.Time("BM_MovingFrame") / 1000.0;
    const double standing = reporter.Time("BM_StandingFrame") / 1000.0;
    if (moving > 0.0 && standing > 0.0)
        std::printf("Plan of a movement plan %.2f us; %d characters moving %.2f us a frame, standing %.2f us, ratio %.2f\n",
                    plan, kCharacters, moving, standing, moving / standing);
    benchmark::Shutdown();
    // Torn down in reverse of the set-up: the database goes before the layer it was loaded after.
    UnloadMotionDatabase();
    ShutdownAnimationLayer();
    return 0;
}
