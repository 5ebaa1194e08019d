// Candidate scoring: one proposition of nine criteria tested against 40
// candidates in both mirror forms, against a loop that only reads and sums
// the same list words (the memory floor) in the same run; prints nanoseconds
// per candidate test and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "anim/layer/AnimationLayer.h"
#include "anim/motion/AnimParams.h"
#include "anim/motion/MotionArena.h"
#include "anim/motion/MotionPools.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"
#include "bench/RatioReporter.h"

using namespace MotionUnit;

namespace {

constexpr int kCandidates = 40;
constexpr int kCriteria = 9;
// Range parameters, scored by their ranges.
constexpr int32_t kParams[kCriteria] = {0, 3, 5, 9, 11, 27, 30, 31, 41};

struct Group {
    MotionArena arena{65536};
    std::vector<CSelectTemplate> entries = std::vector<CSelectTemplate>(kCandidates);
    CParamIdProposition* proposition = nullptr;

    Group() {
        InitAnimParameterTable();
        CreateMotionUnitPools();
        for (int c = 0; c < kCandidates; ++c) {
            SParamValueList* list = SParamValueList::Create(arena, kCriteria, 37);
            for (int i = 0; i < kCriteria; ++i) {
                // Every candidate serves every target: all nine criteria are scored.
                const float lo = float((c * 7 + i * 3) % 5), hi = lo + 6.0f;
                list->entries[i] = {kParams[i], FloatWord((lo + hi) * 0.5f), FloatWord(lo), FloatWord(hi)};
            }
            entries[c].paramList = list;
            entries[c].normalUses = c % 3;
        }
        proposition = new CParamIdProposition;
        proposition->Init(kCriteria, 37);
        for (int i = 0; i < kCriteria; ++i)
            proposition->SetValueCriterion(i, kParams[i], 0, i < 3 ? 0 : 2, 5.0f + i * 0.1f);
        proposition->ComputeTargets();
    }

    const CSelectTemplate* Select() {
        proposition->ResetScores();
        const CSelectTemplate* best = nullptr;
        bool bestMirrored = false;
        for (const CSelectTemplate& e : entries) {
            for (int form = 0; form < 2; ++form) {
                bool same = false;
                if (proposition->TestCandidate(e.paramList, form == 1, &e, best, bestMirrored, nullptr, false, same))
                    best = &e, bestMirrored = form == 1;
                if (same) break;
            }
        }
        return best;
    }

    float Floor() const {
        float sum = 0.0f;
        for (const CSelectTemplate& e : entries)
            for (int form = 0; form < 2; ++form)
                for (int i = 0; i < kCriteria; ++i) {
                    const SParamValue& s = e.paramList->entries[i];
                    sum += WordFloat(s.value) + WordFloat(s.min) + WordFloat(s.max);
                }
        return sum;
    }
};

Group& TheGroup() {
    static Group group;
    return group;
}

void BM_TestCandidates(benchmark::State& state) {
    Group& g = TheGroup();
    for (auto _ : state) benchmark::DoNotOptimize(g.Select());
    state.SetItemsProcessed(state.iterations() * kCandidates * 2);
}
BENCHMARK(BM_TestCandidates);

void BM_ReadListsOnly(benchmark::State& state) {
    Group& g = TheGroup();
    for (auto _ : state) benchmark::DoNotOptimize(g.Floor());
    state.SetItemsProcessed(state.iterations() * kCandidates * 2);
}
BENCHMARK(BM_ReadListsOnly);

}  // namespace

int main(int argc, char** argv) {
    InitAnimationLayer(0.02f);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double scored = reporter.Time("BM_TestCandidates") / (kCandidates * 2);
    const double floor = reporter.Time("BM_ReadListsOnly") / (kCandidates * 2);
    if (scored > 0.0 && floor > 0.0)
        std::printf("candidate scoring, %d criteria: %.1f ns a candidate test, list reads alone %.1f ns, ratio %.2f\n",
                    kCriteria, scored, floor, scored / floor);
    benchmark::Shutdown();
    return 0;
}
