// An action request solved against a rolling ball's 2.2 s trajectory: the
// probing search (kind 0) and the steps of two (kind 3) against a forward
// scan that tries every entry in turn. Each try stands for one motion-unit
// evaluation; the summary prints the evaluations per solve and the ratio of
// the times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <new>

#include "ai/ballplay/ActionRequest.h"
#include "ai/ballplay/BallTrajectory.h"
#include "ai/framework/MemMngr.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/motion/MotionPools.h"
#include "bench/RatioReporter.h"

namespace {

constexpr int32_t kEntries = 127;
constexpr float kFrame = 1.0f / 60.0f;

// A ball rolling from 12 m behind a runner at 9 m/s, slowing by 2 m/s², one
// entry a frame (the cap of 127 entries covers 2.1 of its 2.2 s).
class RollingTrajectory : public Ai::Trajectory {
public:
    bool Compute(float, float) override { return true; }
    void Reset() override {}
    int32_t GetCount() const override { return kEntries; }
    Vector3 GetPosition(int32_t i) const override {
        const float t = Time(i);
        return Vector3(-12.0f + 9.0f * t - t * t, 0.108f, 4.0f, 1.0f);
    }
    float GetTime(int32_t i) const override { return Time(i); }
    float GetTimeFromNow(int32_t i) const override { return Time(i); }
    float GetSpeed(int32_t i) const override { return 9.0f - 2.0f * Time(i); }
    int32_t GetFirstEntryAhead() override { return 0; }
    int32_t GetEntryAtTime(float time) const override { return int32_t(time / kFrame); }
    int32_t GetNearestEntryToPoint(const Vector3& point) override {
        int32_t best = 0;
        float bestSq = 1e30f;
        for (int32_t i = 0; i < kEntries; ++i) {
            const Vector3 d = GetPosition(i) - point;
            if (d.x * d.x + d.z * d.z < bestSq) bestSq = d.x * d.x + d.z * d.z, best = i;
        }
        return best;
    }
    int32_t GetNearestEntryToTime(float time) override { return GetEntryAtTime(time); }
    Vector3 GetDirection(int32_t) const override { return Vector3(1.0f, 0.0f, 0.0f, 0.0f); }

private:
    static float Time(int32_t i) { return kFrame * float(i + 1); }
};

// One evaluation: can a runner at 7 m/s from the origin be at the point in
// time (a little arithmetic in place of the motion unit's work).
class RunnerClient : public Ai::ContactClient {
public:
    void PrimePlan(MotionUnit::CServerSidePlan&) override {}
    int32_t FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                     MotionUnit::CServerSidePlan*& out) override {
        ++evaluations;
        const float run = std::sqrt(attempt.point.x * attempt.point.x + attempt.point.z * attempt.point.z) / 7.0f;
        out = run <= attempt.time ? &plan : nullptr;
        return out ? kFits : kTooLate;
    }
    int64_t evaluations = 0;
};

// The AI heap, and the motion unit's pools the request's plans come from.
struct AiHeap {
    AiHeap() {
        m_buffer = static_cast<uint8_t*>(::operator new[](Ai::kConsoleAiHeapBytes, std::align_val_t(128)));
        Ai::MemMngr::Create(m_buffer, Ai::kConsoleAiHeapBytes);
        InitAnimationLayer(1.0f / 60.0f);
        MotionUnit::CreateMotionUnitPools();
    }
    ~AiHeap() {
        MotionUnit::DestroyMotionUnitPools();
        ShutdownAnimationLayer();
        Ai::MemMngr::Destroy();
        ::operator delete[](m_buffer, std::align_val_t(128));
    }
    uint8_t* m_buffer;
};

void Solve(benchmark::State& state, int32_t kind) {
    AiHeap heap;
    RunnerClient client;
    Ai::ActionRequest request(nullptr, kind);
    request.SetClient(&client);
    request.SetTrajectory(new RollingTrajectory);
    int64_t solves = 0;
    int32_t found = -1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(request.Solve());
        found = request.m_foundIndex;
        ++solves;
    }
    request.ReleasePlans();
    request.SetTrajectory(nullptr);
    state.counters["evaluations"] = double(client.evaluations) / double(solves ? solves : 1);
    state.counters["entry"] = found;
}

void BM_ProbeSearch(benchmark::State& state) { Solve(state, Ai::ActionRequest::kSearchProbe); }
void BM_StepsOfTwo(benchmark::State& state) { Solve(state, 3); }
void BM_ForwardScan(benchmark::State& state) { Solve(state, Ai::ActionRequest::kSearchEarliest); }

BENCHMARK(BM_ProbeSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepsOfTwo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForwardScan)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, {
        {"BM_ProbeSearch", "BM_ForwardScan", "microseconds per solve"},
        {"BM_StepsOfTwo", "BM_ForwardScan", "microseconds per solve"}
    });
}
