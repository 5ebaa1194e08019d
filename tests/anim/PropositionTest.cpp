#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/motion/AnimParams.h"
#include "anim/motion/MotionArena.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"
#include "tests/anim/MotionFixture.h"
#include "tests/anim/ParamChunkFixture.h"

using namespace MotionUnit;
using test::ChunkBytes;
using test::F;

namespace proposition_test {

constexpr float kPi = 3.1415927f;

class PropositionTest : public testing::Test {
protected:
    void SetUp() override {
        InitAnimParameterTable();
        prop = new CParamIdProposition;
    }
    void TearDown() override { delete prop; }
    // A candidate whose list holds (id, value, min, max) rows.
    CSelectTemplate& Candidate(const std::vector<SParamValue>& rows, int32_t uses = 0) {
        SParamValueList* list = SParamValueList::Create(arena, static_cast<int32_t>(rows.size()), 37);
        for (size_t i = 0; i < rows.size(); ++i) list->entries[i] = rows[i];
        candidates.emplace_back();
        CSelectTemplate& c = candidates.back();
        c.paramList = list;
        c.normalUses = c.mirroredUses = uses;
        return c;
    }
    int32_t Test(const CSelectTemplate& c, bool mirrored, bool& same) {
        const int32_t won =
            prop->TestCandidate(c.paramList, mirrored, &c, best, bestMirrored, current, currentMirrored, same);
        if (won) best = &c, bestMirrored = mirrored;
        return won;
    }
    static SParamValue Range(int32_t id, float lo, float hi) { return {id, F((lo + hi) / 2), F(lo), F(hi)}; }
    static SParamValue Value(int32_t id, ParamWord v) { return {id, v, v, v}; }

    test::MotionUnitUp up;
    MotionArena arena{8192};
    std::vector<CSelectTemplate> candidates = std::vector<CSelectTemplate>();
    CParamIdProposition* prop = nullptr;
    const CSelectTemplate* best = nullptr;
    bool bestMirrored = false;
    const CSelectTemplate* current = nullptr;
    bool currentMirrored = false;
};

TEST_F(PropositionTest, WithoutCriteriaUseCountsDecide) {
    candidates.reserve(4);
    prop->Init(0, 37);
    EXPECT_EQ(prop->GetCount(), 0);
    prop->ComputeTargets();
    prop->ResetScores();
    bool same = false;
    CSelectTemplate& a = Candidate({});
    CSelectTemplate& b = Candidate({});
    CSelectTemplate& c = Candidate({}, 5);
    EXPECT_EQ(Test(a, false, same), 1);  // the first candidate
    EXPECT_EQ(Test(b, false, same), 1);  // equal counts: the later one
    EXPECT_EQ(Test(c, false, same), 0);  // more used
    EXPECT_EQ(best, &b);

    // The playing entry in its playing form is kept against an equal one.
    prop->ResetScores();
    best = nullptr;
    current = &a;
    currentMirrored = false;
    EXPECT_EQ(Test(a, false, same), 1);
    EXPECT_EQ(Test(b, false, same), 0);
    EXPECT_EQ(Test(a, true, same), 0);  // the other form is no longer the playing one
    EXPECT_EQ(best, &a);
    prop->ReleaseCriteria();
}

TEST_F(PropositionTest, TargetsWrapAndMirror) {
    prop->Init(4, 37);
    prop->SetBodyScale(2.0f);
    prop->SetValueCriterion(0, 2, 0, 0, 2.0f * kPi);  // an angle
    prop->SetValueCriterion(1, 0, 0, 0, 10.0f);       // a distance: scaled by 1 / body scale
    const ParamWord foot = 3;
    prop->SetPointerCriterion(2, 16, &foot, 0, 2);  // a foot event, read through a pointer
    prop->SetReferenceValue(3, 1, 0, 0, kPi / 2);
    prop->ComputeTargets();
    // 2 pi relative to pi / 2 is 3 pi / 2, wrapped to -pi / 2; mirrored the other way.
    EXPECT_NEAR(WordFloat(prop->Criterion(0)->target), -kPi / 2, 1e-6f);
    EXPECT_NEAR(WordFloat(prop->Criterion(0)->mirroredTarget), kPi / 2, 1e-6f);
    EXPECT_EQ(WordFloat(prop->Criterion(1)->target), 5.0f);
    EXPECT_EQ(WordFloat(prop->Criterion(1)->mirroredTarget), 5.0f);
    EXPECT_EQ(prop->Criterion(2)->target, 3u);
    EXPECT_EQ(prop->Criterion(2)->mirroredTarget, 13u);
    EXPECT_EQ(prop->GetReference(), 3);
    EXPECT_EQ(prop->Criterion(4)->id, kNoParam);  // the spare
    EXPECT_EQ(prop->Criterion(0)->weight, 1.0f);
    EXPECT_EQ(SParamId::g_Pool->used(), 5u);
    prop->ReleaseCriteria();
    EXPECT_EQ(SParamId::g_Pool->used(), 0u);
}

TEST_F(PropositionTest, FiltersOrderingAndTheDecisionIndex) {
    candidates.reserve(8);
    prop->Init(2, 37);
    prop->SetValueCriterion(0, 0, 0, 0, 12.0f);  // ordered: the nearest range
    prop->SetValueCriterion(1, 13, 0, 2, 1.0f);  // filter: value 1
    prop->ComputeTargets();
    prop->ResetScores();
    bool same = false;
    CSelectTemplate& a = Candidate({Range(0, 0, 10), Value(13, F(1.0f))});
    CSelectTemplate& b = Candidate({Range(0, 0, 11), Value(13, F(2.0f))});
    EXPECT_EQ(Test(a, false, same), 1);
    EXPECT_EQ(prop->GetDecision(), 2);
    // Better on the first criterion, then refused by the filter: the decision
    // index stays where the improvement was.
    same = false;
    EXPECT_EQ(Test(b, false, same), 0);
    EXPECT_EQ(prop->GetDecision(), 0);
    EXPECT_TRUE(same);  // the filter's targets do not depend on the form
    // A list in another order: the cached positions are checked, not trusted.
    CSelectTemplate& c = Candidate({Value(13, F(1.0f)), Range(0, 0, 11.5f)});
    prop->ResetScores();
    best = nullptr;
    EXPECT_EQ(Test(a, false, same), 1);
    EXPECT_EQ(Test(c, false, same), 1);
    EXPECT_NEAR(prop->Criterion(0)->best, -0.5f, 1e-5f);
    // Worse on the ordered criterion loses outright.
    EXPECT_EQ(Test(a, false, same), 0);
    prop->ReleaseCriteria();
}

TEST_F(PropositionTest, AngleFilterReportsDifferentTargetsAndParameter33IsOutOfRange) {
    candidates.reserve(4);
    prop->Init(1, 37);
    prop->SetValueCriterion(0, 2, 0, 2, 0.5f);
    prop->ComputeTargets();
    prop->ResetScores();
    bool same = true;
    CSelectTemplate& left = Candidate({Range(2, -0.7f, -0.3f)});
    EXPECT_EQ(Test(left, false, same), 0);
    EXPECT_FALSE(same);
    EXPECT_EQ(Test(left, true, same), 1);  // mirrored it serves 0.5
    EXPECT_TRUE(bestMirrored);

    prop->Init(1, 37);
    prop->SetIntCriterion(0, 33, 1, 0, 2);
    prop->ComputeTargets();
    prop->ResetScores();
    best = nullptr;
    CSelectTemplate& odd = Candidate({Value(33, 1)});
    EXPECT_EQ(Test(odd, false, same), 0);
    EXPECT_EQ(Test(odd, false, same), 0);
    prop->ReleaseCriteria();
}

// A generated group of 40 ground passes: ten direction bands of 0.3 rad on
// the left (mirrored: the right) by four distance bands of 10 m, built from
// parameter chunks like the group pack's, scored for a table of requests.
TEST_F(PropositionTest, GroundPassGroupPicksTheExpectedEntryAndForm) {
    std::vector<uint8_t> definitions =
        ChunkBytes::Container(27, {ChunkBytes::Definition(685, kParamFloat, "pass_dir_min"),
                                   ChunkBytes::Definition(684, kParamFloat, "pass_dir_max"),
                                   ChunkBytes::Definition(682, kParamFloat, "pass_dist_min"),
                                   ChunkBytes::Definition(681, kParamFloat, "pass_dist_max"),
                                   ChunkBytes::Definition(719, kParamInt, "pass_kind")});
    ParamBuildContext context{&arena, definitions.data()};
    candidates.resize(40);
    for (int32_t k = 0; k < 10; ++k) {
        for (int32_t j = 0; j < 4; ++j) {
            CSelectTemplate& entry = candidates[static_cast<size_t>(k * 4 + j)];
            const std::vector<uint8_t> chunk = test::EntryChunk({{685, F(0.3f * k)},
                                                                 {684, F(0.3f * k + 0.3f)},
                                                                 {682, F(10.0f * j)},
                                                                 {681, F(10.0f * j + 10.0f)},
                                                                 {719, 1}});
            BuildParamList(context, entry, chunk.data(), 37);
            RotateEntryParams(entry);
        }
    }
    struct Request {
        float direction, distance, bodyScale;
        int32_t entry;
        bool mirrored;
    };
    const Request requests[] = {
        {0.15f, 5.0f, 1.0f, 0, false},   {-0.15f, 5.0f, 1.0f, 0, true},  {1.0f, 25.0f, 1.0f, 14, false},
        {-2.8f, 35.0f, 1.0f, 39, true},  {2.0f, 45.0f, 1.0f, 27, false}, {-0.5f, 50.0f, 2.0f, 6, true},
        {0.95f, 12.0f, 1.0f, 13, false}, {-1.7f, 0.5f, 1.0f, 20, true},
    };
    for (const Request& r : requests) {
        CParamIdProposition* p = prop;
        p->Init(3, 37);
        p->SetBodyScale(r.bodyScale);
        p->SetIntCriterion(0, 32, 1, 0, 2);             // a ground pass
        p->SetValueCriterion(1, 2, 0, 2, r.direction);  // within its direction band
        p->SetValueCriterion(2, 0, 0, 0, r.distance);   // the nearest distance band
        p->ComputeTargets();
        p->ResetScores();
        best = nullptr;
        for (const CSelectTemplate& c : candidates) {
            bool same = false;
            Test(c, false, same);
            if (!same) Test(c, true, same);
        }
        ASSERT_NE(best, nullptr) << r.direction << ", " << r.distance;
        EXPECT_EQ(best - candidates.data(), r.entry) << r.direction << ", " << r.distance;
        EXPECT_EQ(bestMirrored, r.mirrored) << r.direction << ", " << r.distance;
        p->ReleaseCriteria();
    }
}

}  // namespace proposition_test
