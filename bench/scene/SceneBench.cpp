// LodManager::ProcessAllEntities over a match's users (the registration
// included) against sorting the same pointers with the same comparison; the
// crowd manager's frame (the mood, the requests and one side's eight
// people) against the mood's update alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "anim/layer/AnimationLayer.h"
#include "bench/RatioReporter.h"
#include "core/MathUtil.h"
#include "scene/crowd/CrowdAi.h"
#include "scene/crowd/CrowdManager.h"
#include "scene/character/AnimEntity.h"
#include "scene/entity/LodManager.h"
#include "tests/common/SampleDisc.h"

namespace {

class User : public AnimEntity {
public:
    User(const std::vector<int32_t>& ids, const Vector3& at) : AnimEntity(ids), m_at(at) { InitialiseModels(); }

protected:
    Vector3 GetScenePositionCm() const override { return m_at; }

private:
    Vector3 m_at;
};

// 25 characters spread over the pitch, 16 crowd people in the stands, seen
// from the broadcast camera (cm).
struct Users {
    Users() {
        for (int i = 0; i < 25; ++i)
            all.push_back(std::make_unique<User>(std::vector<int32_t>{0, 1, 2, 3},
                                                 Vector3(float((i * 1973) % 9000 - 4500), 0.0f,
                                                         float((i * 877) % 6000 - 3000), 1.0f)));
        for (int i = 0; i < 16; ++i)
            all.push_back(std::make_unique<User>(std::vector<int32_t>{2, 3},
                                                 Vector3(float(i * 600 - 4500), 800.0f, -4200.0f, 1.0f)));
    }
    std::vector<std::unique_ptr<User>> all;
    const Vector3 camera{0.0f, 1800.0f, -5800.0f, 1.0f};
};

void BM_LodFrame(benchmark::State& state) {
    Users users;
    LodManager::InitLodManager();
    const short limits[4] = {6, 6, 16, 40};
    for (int t = 0; t < 4; ++t) LodManager::AddLodTypeLimit(t, limits[t]);
    for (auto _ : state) {
        for (auto& u : users.all) u->SubmitRenderInstances(users.camera, 1.0f);
        LodManager::ProcessAllEntities();
    }
    benchmark::DoNotOptimize(users.all[0]->GetDrawnLevel());
    LodManager::ShutdownLodManager();
}
BENCHMARK(BM_LodFrame)->Unit(benchmark::kNanosecond);

void BM_SortAlone(benchmark::State& state) {
    Users users;
    std::vector<AnimEntity*> pointers;
    pointers.reserve(users.all.size());
    for (auto& u : users.all) u->SubmitRenderInstances(users.camera, 1.0f);  // their distances
    LodManager::InitLodManager();
    for (auto _ : state) {
        pointers.clear();
        for (auto& u : users.all) pointers.push_back(u.get());
        std::sort(pointers.begin(), pointers.end(), AnimEntity::CompareForLod);
        benchmark::DoNotOptimize(pointers.data());
    }
    LodManager::ProcessAllEntities();
    LodManager::ShutdownLodManager();
}
BENCHMARK(BM_SortAlone)->Unit(benchmark::kNanosecond);

// The sample disc's crowd: its mood, rules, pack and sixteen people.
CrowdManager& Crowd() {
    static CrowdManager* crowd = [] {
        test::SampleDisc::Mount();
        InitAnimationLayer(0.02f);
        MathUtil::SeedIntFastRand(121);
        auto* c = new CrowdManager(new CrowdAi, 85);
        c->InitialiseCrowdEntities();
        return c;
    }();
    return *crowd;
}

// Every 50 frames a side is asked for one of the five requests, so the
// people change states as in a lively match.
void BM_CrowdManagerFrame(benchmark::State& state) {
    CrowdManager& crowd = Crowd();
    uint32_t frame = 0;
    for (auto _ : state) {
        if (++frame % 50 == 0) {
            const int side = int(frame / 50) & 1;
            switch ((frame / 100) % 5) {
            case 0: crowd.PlayCelebration(side, 1); break;
            case 1: crowd.PlayChant(side, -1); break;
            case 2: crowd.PlaySuddenAnger(side, 4); break;
            case 3: crowd.PlayNearMiss(side, 3); break;
            default: crowd.PlayLightClapping(side, 3); break;
            }
        }
        crowd.Update();
    }
    state.counters["celebrations"] = crowd.GetReachedCount(0, CrowdRequest::kCelebration) +
                                     crowd.GetReachedCount(1, CrowdRequest::kCelebration);
}
BENCHMARK(BM_CrowdManagerFrame)->Unit(benchmark::kNanosecond);

void BM_CrowdMoodAlone(benchmark::State& state) {
    Crowd();
    for (auto _ : state) CrowdAi::m_instance->Update();
}
BENCHMARK(BM_CrowdMoodAlone)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_LodFrame", "BM_SortAlone", "ns"}, {"BM_CrowdManagerFrame", "BM_CrowdMoodAlone", "ns"}});
}
