// Candidate scoring: one proposition of nine criteria tested against 40
// candidates in both mirror forms, against a loop that only reads and sums
// the same list words (the memory floor) in the same run; prints nanoseconds
// per candidate test and the ratio. Then a request's selection over the
// sample disc's largest group, against the same floor for that group's
// lists; prints microseconds per selection and the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "anim/layer/AnimationLayer.h"
#include "anim/motion/AnimParams.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/MotionArena.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionPools.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/QueryPlanRecord.h"
#include "anim/motion/RequestBuilders.h"
#include "anim/motion/SelectTemplate.h"
#include "bench/RatioReporter.h"
#include "tests/common/SampleDisc.h"

using namespace MotionUnit;

namespace {

// Both the synthetic group and the ground-pass group hold this many entries. The scoring times are
// divided by twice this number, 80, because each list counts once per mirror form.
constexpr int kCandidates = 40;
// Must equal the number of ids listed in kParams: with fewer ids the rest of the array would be
// zero-filled, and parameter 0 would be scored again.
constexpr int kCriteria = 9;
// Range parameters, scored by their ranges.
constexpr int32_t kParams[kCriteria] = {0, 3, 5, 9, 11, 27, 30, 31, 41};

// The synthetic group for the scoring benchmark. The lists live in the arena and the entries hold
// only pointers to them, so the arena is declared first and is destroyed last.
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
                // The low end runs from 0 to 4 and the high end from 6 to 10, so the targets set
                // below, 5.0 to 5.8, lie inside every range. For c = 1, i = 2: (7 + 6) % 5 = 3,
                // giving a range of 3 to 9 and a value of 6.
                list->entries[i] = {kParams[i], FloatWord((lo + hi) * 0.5f), FloatWord(lo), FloatWord(hi)};
            }
            entries[c].paramList = list;
            // Use counts cycle through 0, 1 and 2, so the candidates are not all alike in this
            // field.
            entries[c].normalUses = c % 3;
        }
        proposition = new CParamIdProposition;
        proposition->Init(kCriteria, 37);
        // Criterion i names the same parameter as entry i of every list. The first three pass 0 as
        // their fourth argument and the other six pass 2; the targets climb by 0.1.
        for (int i = 0; i < kCriteria; ++i)
            proposition->SetValueCriterion(i, kParams[i], 0, i < 3 ? 0 : 2, 5.0f + i * 0.1f);
        // Runs after the last criterion is in place, and once only, so its cost stays out of the
        // timed selection.
        proposition->ComputeTargets();
    }

    // One full pass over the group, keeping a running best. The scores are reset first so that no
    // iteration starts from the previous one's result, and the winner is returned so that the work
    // has a result the benchmark can keep alive.
    const CSelectTemplate* Select() {
        proposition->ResetScores();
        const CSelectTemplate* best = nullptr;
        bool bestMirrored = false;
        for (const CSelectTemplate& e : entries) {
            for (int form = 0; form < 2; ++form) {
                bool same = false;
                // The best so far and its mirror flag go into every test, and a true result makes
                // this candidate the new best. The comma joins both assignments into the one
                // statement under the if, so the pointer and its flag change together.
                if (proposition->TestCandidate(e.paramList, form == 1, &e, best, bestMirrored, nullptr, false, same))
                    best = &e, bestMirrored = form == 1;
                // When the test of the plain form sets this flag, the mirrored form of the same
                // entry is skipped.
                if (same) break;
            }
        }
        return best;
    }

    // Reads the value, min and max of every entry twice, once per mirror form: 40 x 2 x 9 x 3 =
    // 2160 words. The sum is returned so that the reads cannot be dropped as unused.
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

// Built on the first call. The benchmarks call it before their loops, so construction is not
// timed.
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
    // The same item count as in BM_TestCandidates, so the two item rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * kCandidates * 2);
}
BENCHMARK(BM_ReadListsOnly);

// Selection over the sample disc's largest motion group: a proposition with
// a criterion on every parameter of the group's first listed entry, both
// mirror forms of every entry, against reading the same lists' words.
struct DiscGroup {
    // Counts the entries that have both an id and a set value. The constructor copies criteria
    // under the same two tests, so for the chosen list the number of criteria equals this count.
    static int32_t Valued(const SParamValueList& list) {
        int32_t n = 0;
        for (int32_t i = 0; i < list.count; ++i) n += list.entries[i].id != kNoParam && list.entries[i].value != kParamUnset;
        return n;
    }

    // These defaults stay if no group qualifies; Floor then loops over nothing and returns 0.
    int32_t group = -1;
    int32_t count = 0;
    int32_t criteria = 0;
    CParamIdList* request = nullptr;

    // The disc is mounted and the frame rate set before the database loads, as the load reads its
    // packs from the disc. The database must stay loaded afterwards, because Floor looks its
    // entries up on each call.
    DiscGroup() {
        InitAnimParameterTable();
        CreateMotionUnitPools();
        test::SampleDisc::Mount();
        SetMotionFrameRate(50, 0.02f);
        LoadMotionDatabase();
        // The largest group whose entries carry parameters to choose by.
        const SParamValueList* first = nullptr;
        for (int32_t g = 0; g < gMotionDatabase->GetGroupCapacity(); ++g) {
            const int32_t n = gMotionDatabase->GetEntryCount(g);
            // Only a strictly larger group can replace the current choice, so a tie goes to the
            // lower index: with sizes 12, 30, 30 the second group wins.
            if (n <= count) continue;
            for (int32_t i = 0; i < n; ++i) {
                const CSelectTemplate* e = gMotionDatabase->GetEntry(g, i);
                // An entry qualifies only with a template and at least one set parameter. A larger
                // group with no such entry leaves count and group untouched.
                if (e->motionTemplate == nullptr || e->paramList == nullptr || Valued(*e->paramList) == 0) continue;
                first = e->paramList, count = n, group = g;
                break;
            }
        }
        request = new CParamIdList;
        request->AddReference();
        request->Setup(1, gMotionDatabase, 0, 1.0f);
        int32_t ids[kAnimParamCount] = {};
        ParamWord values[kAnimParamCount] = {};
        for (int32_t i = 0; first != nullptr && i < first->count; ++i)
            if (first->entries[i].id != kNoParam && first->entries[i].value != kParamUnset)
                ids[criteria] = first->entries[i].id, values[criteria++] = first->entries[i].value;
        CParamIdProposition* p = request->GetCurrentProposition();
        p->Init(criteria, group);
        // Every criterion goes through the integer call, whatever the parameter holds.
        for (int32_t i = 0; i < criteria; ++i) p->SetIntCriterion(i, ids[i], static_cast<int32_t>(values[i]), 0, 0);
        p->ComputeTargets();
    }

    float Floor() const {
        float sum = 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            const SParamValueList* list = gMotionDatabase->GetEntry(group, i)->paramList;
            // Entries without a list add nothing. For the others all slots are read, unset ones
            // included.
            if (list == nullptr) continue;
            for (int form = 0; form < 2; ++form)
                for (int32_t k = 0; k < list->count; ++k) {
                    const SParamValue& s = list->entries[k];
                    sum += WordFloat(s.value) + WordFloat(s.min) + WordFloat(s.max);
                }
        }
        return sum;
    }
};

DiscGroup& TheDiscGroup() {
    static DiscGroup group;
    return group;
}

void BM_SelectFromDiscGroup(benchmark::State& state) {
    DiscGroup& g = TheDiscGroup();
    // The request was built once by the constructor, so only the selection is timed here;
    // BM_MotionChoice22 also times the building.
    for (auto _ : state) benchmark::DoNotOptimize(g.request->SelectFromGroup(1));
}
BENCHMARK(BM_SelectFromDiscGroup);

void BM_ReadDiscGroupListsOnly(benchmark::State& state) {
    DiscGroup& g = TheDiscGroup();
    for (auto _ : state) benchmark::DoNotOptimize(g.Floor());
}
BENCHMARK(BM_ReadDiscGroupListsOnly);

// One player's motion choice as the AI asks it in a frame: a ground-pass
// request built and selected over the 40 candidates above (as group
// "ACTION_PASS_GROUND"), plus one time-to-distance estimate; 22 players a
// frame.
constexpr int kPlayers = 22;

// 40 ground passes carrying what the ground strike scores: the motion-id
// mask, the foot, the distance, the side, the heading and the reference.
struct ChoiceGroups : IMotionGroups {
    MotionArena arena{65536};
    std::vector<CSelectTemplate> entries = std::vector<CSelectTemplate>(kCandidates);
    ChoiceGroups() {
        // A single clip, built in arena memory, is shared by all 40 entries.
        auto* clip = new (arena.ArenaTake(sizeof(CClipTemplate), 16)) CClipTemplate;
        clip->SetDuration(1.0f);
        for (int c = 0; c < kCandidates; ++c) {
            entries[c].motionTemplate = clip;
            SParamValueList* list = SParamValueList::Create(arena, 6, 37);
            // Headings step from -1.2 to 1.14 and distances repeat 4, 8, up to 32 every eight
            // candidates. Candidate 10 gets heading -0.6 and distance 12, so its distance range is
            // 8 to 16.
            const float heading = -1.2f + 0.06f * float(c), distance = 4.0f + float(c % 8) * 4.0f;
            list->entries[0] = {32, IntWord(0x3FFFFFF), IntWord(0x3FFFFFF), IntWord(0x3FFFFFF)};
            list->entries[1] = {22, IntWord(c % 2), IntWord(c % 2), IntWord(c % 2)};
            list->entries[2] = {31, FloatWord(distance), FloatWord(distance - 4.0f), FloatWord(distance + 4.0f)};
            // Evaluated left to right as (c % 3) * 2, giving 0, 2 or 4; candidate 5 gets 4.
            list->entries[3] = {34, IntWord(c % 3 * 2), IntWord(c % 3 * 2), IntWord(c % 3 * 2)};
            // The range is 0.3 either way while neighbours differ by 0.06, so the ranges overlap
            // and several candidates cover one heading.
            list->entries[4] = {19, FloatWord(heading), FloatWord(heading - 0.3f), FloatWord(heading + 0.3f)};
            list->entries[5] = {7, FloatWord(0.0f), FloatWord(0.0f), FloatWord(0.0f)};
            entries[c].paramList = list;
            entries[c].normalUses = c % 3;
        }
    }
    // Answers only for group 37, the number given to the lists above; every other group looks
    // empty.
    int32_t GetEntryCount(int32_t group) const override { return group == 37 ? kCandidates : 0; }
    // Ignores the group and does not check the index, so callers must stay below GetEntryCount.
    CSelectTemplate* GetEntry(int32_t, int32_t index) const override {
        return const_cast<CSelectTemplate*>(&entries[static_cast<size_t>(index)]);
    }
};

// All 22 plans share one group set, record, track and profile through plain pointers, so this
// object must stay where it was built.
struct Choice {
    ChoiceGroups groups;
    CQueryPlanRecord plans[kPlayers];
    SMotionRecord record;
    CMotionTrack track;
    MotionProfile* profile = MotionProfile::Create();

    Choice() {
        // Called for its side effect: the group's constructor sets up the parameter table and the
        // pools.
        TheGroup();
        SetMotionFrameRate(50, 0.02f);
        profile->AddReference();
        profile->topSpeed = 8.0f, profile->acceleration = 4.0f, profile->deceleration = -6.0f;
        record.position = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        record.velocity = MotionVector(3.0f, 0.0f, 3.0f, 0.0f);
        record.facing = MotionVector(1.0f, 0.0f, 1.0f, 0.0f);
        track.SetPlanRecord(&record);
        for (int i = 0; i < kPlayers; ++i) {
            CQueryPlanRecord& p = plans[i];
            p.groups = &groups, p.profile = profile, p.track = &track;
            // Parameter 2 takes 0 to 11, so players 12 to 21 repeat the values of players 0 to 9.
            p.SetInt(0, 1), p.SetInt(1, 2), p.SetInt(19, 1), p.SetInt(10, 1), p.SetInt(2, i % 12);
            p.SetFloat(44, i % 2 ? 0.2f : -0.2f);
            p.SetVector(25, 0.0f, 0.0f, 0.0f);
            // Player 9 gets x = 9 % 7 - 3 = -1 and z = 14. Frame passes this same vector to the
            // time estimate.
            p.SetVector(29, float(i % 7) - 3.0f, 0.0f, 5.0f + float(i));
        }
    }
    // Gives back the reference taken in the constructor.
    ~Choice() { MotionProfile::Release(profile); }

    float Frame() {
        float sum = 0.0f;
        for (CQueryPlanRecord& p : plans) {
            CParamIdList* r = BuildStrikeRequest(p, record);
            // Held across the refresh and the selection and given back by Release below; each
            // player's request is built anew in every frame.
            r->AddReference();
            r->RefreshTargets();
            sum += float(r->SelectFromGroup(1));
            r->Release();
            sum += EstimateTimeToDistance(p, p.VectorParam(29), 0, 1.0f);
        }
        return sum;
    }
};

Choice& TheChoice() {
    static Choice choice;
    return choice;
}

void BM_MotionChoice22(benchmark::State& state) {
    Choice& c = TheChoice();
    for (auto _ : state) benchmark::DoNotOptimize(c.Frame());
    state.SetItemsProcessed(state.iterations() * kPlayers);
}
BENCHMARK(BM_MotionChoice22);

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
    // Builds the disc group if no benchmark has done so yet, so the disc is mounted and the
    // database loaded even when a filter left its benchmarks out.
    const DiscGroup& d = TheDiscGroup();
    const double select = reporter.Time("BM_SelectFromDiscGroup");
    const double listFloor = reporter.Time("BM_ReadDiscGroupListsOnly");
    if (select > 0.0 && listFloor > 0.0)
        std::printf("selection over group %d (%d entries, %d criteria, both forms): %.2f us a selection, list reads "
                    "alone %.2f us, ratio %.2f\n",
                    d.group, d.count, d.criteria, select / 1000.0, listFloor / 1000.0, select / listFloor);
    const double choice = reporter.Time("BM_MotionChoice22");
    // Left undivided: one pass over all 40 lists in both forms is the floor for one player's
    // choice. With 220000 ns a frame and a 2000 ns floor, a player costs 10 us and the ratio is
    // 5.00.
    const double groupFloor = reporter.Time("BM_ReadListsOnly");
    if (choice > 0.0 && groupFloor > 0.0)
        std::printf("motion choice (a strike request built and selected over %d candidates, one estimate): %.2f us "
                    "a player, %.2f us for %d players; list reads alone %.2f us a player, ratio %.2f\n",
                    kCandidates, choice / kPlayers / 1000.0, choice / 1000.0, kPlayers, groupFloor / 1000.0,
                    choice / kPlayers / groupFloor);
    benchmark::Shutdown();
    return 0;
}
