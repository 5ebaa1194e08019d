/*
 * Pins down the arithmetic the AI uses to score choices: how weighted ratings combine, how
 * trapezoid membership rises and falls, and how a player's ability picks a value between two ends.
 * The assessment tests feed ratings in through a small subclass, so expected numbers follow from
 * inputs and importances alone. The tests that read tuning data build an XML tree in memory,
 * compile it and hand its nodes to the class under test. Rating ranges also register their arrays
 * in one shared list, which has to be released before the AI heap fixture is torn down.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Assessment.h"
#include "ai/framework/FuzzyTrapezoid.h"
#include "ai/framework/ResponseCurve.h"
#include "ai/framework/SkillVariance.h"
#include "AiHeapFixture.h"
#include "TuningDocs.h"

namespace {

// Transparent curves rate their input as it is, so each curve's rating e is
// the input the test sets and its importance w the curve's.
class TestAssessment : public Ai::Assessment {
public:
    // Size of both arrays below, so neither initializer list may be longer; the loops that copy
    // them do no check.
    static constexpr int32_t kCurves = 3;

    // Curves fill the slots from 0 up; slots without an importance stay null and act as missing
    // curves.
    TestAssessment(std::initializer_list<float> importances) {
        int32_t i = 0;
        for (float w : importances) {
            Ai::ResponseCurveParams p;
            p.importance = w;
            m_curves[i++] = Ai::CreateResponseCurve("Transparent", p);
        }
    }
    // The object owns its curves. Deleting the null slots does nothing.
    ~TestAssessment() override {
        for (Ai::ResponseCurve* curve : m_curves) delete curve;
    }
    // Ratings may be set for slots that have no curve; slots beyond the list keep their earlier
    // value.
    void SetRatings(std::initializer_list<float> ratings) {
        int32_t i = 0;
        for (float e : ratings) m_inputs[i++] = e;
    }

    Ai::ResponseCurve* const* GetCurves() const override { return m_curves; }
    float GetInput(int32_t index) const override { return m_inputs[index]; }
    float GetVarianceFactor(int32_t) const override { return 0.0f; }

    Ai::ResponseCurve* m_curves[kCurves] = {};
    float m_inputs[kCurves] = {};
};

TEST(AiAssessmentTest, CombinatorsFoldWeightedRatings) {
    struct Case {
        const char* name;
        float w0, e0, rating, expected;
        // Lambdas without captures convert to this plain pointer. The rating goes by reference
        // because the call changes it as well as returning it.
        float (*apply)(const TestAssessment&, float&);
    };
    // The cases fit r * (1 - w + w * e): 0.6 * (1 - 0.5 + 0.5 * 0.2) = 0.36. At importance 0 the
    // factor is 1, and a result above 1 is kept.
    auto multiply = [](const TestAssessment& a, float& r) { return a.MultiplyRating(r, 0); };
    // The cases fit r + w * e - r * w * e: 0.5 + 0.5 - 0.25 = 0.75, the same whether the 0.5 comes
    // from the input or from the importance.
    auto orRating = [](const TestAssessment& a, float& r) { return a.OrRating(r, 0); };
    // Moves the rating away from 0.5. With e at 1 the cases fit r + w * (r - 0.5), held to 0..1:
    // 0.2 - 0.5 * 0.3 = 0.05, while 0.8 + 0.3 stops at 1.
    auto push = [](const TestAssessment& a, float& r) { return a.PushRating(r, 0); };
    // The cases fit a factor of 2 to the power w * (2e - 1), capped at 1: e of 1 doubles, 0.5
    // changes nothing, 0 halves.
    auto scale = [](const TestAssessment& a, float& r) { return a.ScaleRatingByPower(r, 0); };
    const Case cases[] = {
        {"or", 1.0f, 0.5f, 0.5f, 0.75f, orRating},
        {"or, weighted", 0.5f, 1.0f, 0.5f, 0.75f, orRating},
        {"multiply, importance 0", 0.0f, 0.2f, 0.6f, 0.6f, multiply},
        {"multiply, importance 1", 1.0f, 0.2f, 0.6f, 0.12f, multiply},
        {"multiply, half", 0.5f, 0.2f, 0.6f, 0.36f, multiply},
        {"multiply, not clamped", 1.0f, 1.5f, 0.8f, 1.2f, multiply},
        {"push 0.5", 1.0f, 1.0f, 0.5f, 0.5f, push},
        {"push 0.8, clamped", 1.0f, 1.0f, 0.8f, 1.0f, push},
        {"push 0.2", 0.5f, 1.0f, 0.2f, 0.05f, push},
        {"push below 0, clamped", 1.0f, 1.0f, 0.1f, 0.0f, push},
        {"scale doubles", 1.0f, 1.0f, 0.3f, 0.6f, scale},
        {"scale doubles, clamped", 1.0f, 1.0f, 0.7f, 1.0f, scale},
        {"scale at 0.5", 1.0f, 0.5f, 0.3f, 0.3f, scale},
        {"scale halves", 1.0f, 0.0f, 0.3f, 0.15f, scale},
        {"scale, importance 0", 0.0f, 1.0f, 0.3f, 0.3f, scale},
    };
    for (const Case& c : cases) {
        TestAssessment a{c.w0};
        a.SetRatings({c.e0});
        // A copy, since the call writes to it and the table is const.
        float rating = c.rating;
        const float answer = c.apply(a, rating);
        EXPECT_NEAR(rating, c.expected, 1e-6f) << c.name;
        EXPECT_EQ(answer, rating) << c.name;  // stored back and returned
    }
}

TEST(AiAssessmentTest, PairsAveragesAndCombinations) {
    TestAssessment a{1.0f, 0.5f, 0.0f};
    a.SetRatings({0.4f, 0.2f, 0.9f});
    // The second rating is softened by its importance before multiplying: 1 - 0.5 + 0.5 * 0.2 =
    // 0.6.
    EXPECT_NEAR(a.GetPairRating(0, 1), 0.4f * 0.6f, 1e-6f);
    // The sum of w * e over the sum of w: 0.5 / 1.5, about 0.333.
    EXPECT_NEAR(a.AverageRating(0, 1), (0.4f + 0.1f) / 1.5f, 1e-6f);
    // Importance 0 adds to neither sum, so the 0.9 leaves the average as it was.
    EXPECT_NEAR(a.AverageRating(0, 1, 2), (0.4f + 0.1f) / 1.5f, 1e-6f);
    EXPECT_EQ(a.AverageRating(2, 2), 0.0f);  // no weight at all
    // The first term unweighted, then "or" with 0.1 and with 0.
    EXPECT_NEAR(a.CombineRatings(3), 0.4f + 0.1f - 0.04f, 1e-6f);
    EXPECT_EQ(a.CombineRatings(0), 0.0f);

    // With one curve of importance 0 the result is still its rating, because the first term is
    // taken unweighted; weighting it would give 0.
    TestAssessment unimportant{0.0f};
    unimportant.SetRatings({0.7f});
    EXPECT_FLOAT_EQ(unimportant.CombineRatings(1), 0.7f);
}

TEST(AiAssessmentTest, AMissingCurveLeavesRatingsAlone) {
    // Only slot 0 has a curve. Slot 1 still gets an input of 0.9, so a method that used it would
    // give a different result.
    TestAssessment a{1.0f};
    a.SetRatings({0.5f, 0.9f});
    float rating = 0.4f;
    EXPECT_FLOAT_EQ(a.MultiplyRating(rating, 1), 0.4f);
    EXPECT_FLOAT_EQ(a.OrRating(rating, 1), 0.4f);
    EXPECT_FLOAT_EQ(a.ScaleRatingByPower(rating, 1), 0.4f);
    // The missing curve adds no weight: 0.5 / 1, not (0.5 + 0.9) / 2.
    EXPECT_FLOAT_EQ(a.AverageRating(0, 1), 0.5f);
}

class AiRatingRangesTest : public AiHeapTest {
protected:
    void TearDown() override {
        // Runs even when a failed ASSERT leaves the test early, so no registered array is carried
        // into the next test. It comes before the base teardown, while the fixture's heap is still
        // there.
        Ai::Assessment::ReleaseAllRatingRanges();
        AiHeapTest::TearDown();
    }
};

XmlWriterNode Range(const char* type, float importance) {
    return XmlWriterNode::Element("Range")
        .Attr(XmlWriterNode::Text("type", type))
        .Attr(XmlWriterNode::Float("imp", importance))
        .Attr(XmlWriterNode::Float("var", 0.0f));
}

TEST_F(AiRatingRangesTest, ReadFillsArraysAndReleaseDestroysThemAll) {
    XmlWriterNode ranges = XmlWriterNode::Element("RatingRanges");
    ranges.Child(Range("Transparent", 0.25f));
    ranges.Child(Range("NoSuchShape", 1.0f));
    ranges.Child(Range("InverseTransparent", 0.75f));
    ranges.Child(Range("Transparent", 1.0f));  // beyond the count: ignored
    auto doc = Compile(ranges);
    const int32_t before = Ai::GetResponseCurvesInUse();

    // Static because releasing writes null into the registered arrays, and TearDown releases again
    // after the test body has returned.
    static Ai::ResponseCurve* first[3];
    static Ai::ResponseCurve* second[5];
    // Children fill slots by position: an unknown shape leaves its own slot null and does not
    // shift the later ones.
    Ai::Assessment::ReadRatingRanges(doc->file.RootNode(), first, 3);
    Ai::Assessment::ReadRatingRanges(doc->file.RootNode(), second, 5);
    ASSERT_NE(first[0], nullptr);
    EXPECT_EQ(first[0]->GetImportance(), 0.25f);
    EXPECT_EQ(first[1], nullptr);  // unknown shape
    ASSERT_NE(first[2], nullptr);
    // The inverse shape gives 1 - 0.25.
    EXPECT_EQ(first[2]->Evaluate(0.25f, 0.0f), 0.75f);
    EXPECT_NE(second[3], nullptr);
    EXPECT_EQ(second[4], nullptr);  // no fifth child
    EXPECT_EQ(Ai::Assessment::GetRatingRangeCount(), 2);
    // Two curves from the first read and three from the second, whose extra room takes in the
    // fourth child.
    EXPECT_EQ(Ai::GetResponseCurvesInUse(), before + 5);

    Ai::Assessment::ReleaseAllRatingRanges();
    EXPECT_EQ(Ai::GetResponseCurvesInUse(), before);
    EXPECT_EQ(Ai::Assessment::GetRatingRangeCount(), 0);
    for (Ai::ResponseCurve* curve : first) EXPECT_EQ(curve, nullptr);
    // The next match starts a new list.
    Ai::Assessment::ReadRatingRanges(doc->file.RootNode(), first, 1);
    EXPECT_EQ(Ai::Assessment::GetRatingRangeCount(), 1);
}

TEST_F(AiRatingRangesTest, TheListGrowsOnTheAiHeap) {
    XmlWriterNode ranges = XmlWriterNode::Element("RatingRanges");
    ranges.Child(Range("Transparent", 1.0f));
    auto doc = Compile(ranges);
    static Ai::ResponseCurve* arrays[40][1];
    // The reference keeps each element an array of its own, so 40 separate arrays are registered.
    for (auto& array : arrays) Ai::Assessment::ReadRatingRanges(doc->file.RootNode(), array, 1);
    EXPECT_EQ(Ai::Assessment::GetRatingRangeCount(), 40);
    // Taken while all the arrays are registered, so a higher count after the release shows blocks
    // going back to this heap.
    const int32_t headers = Heap().GetFreeHeaderCount();
    Ai::Assessment::ReleaseAllRatingRanges();
    EXPECT_GT(Heap().GetFreeHeaderCount(), headers);
    for (auto& array : arrays) EXPECT_EQ(array[0], nullptr);
}

// Fields become child elements, not attributes as in Range, and those left out of the list are
// simply absent.
XmlWriterNode Trapezoid(const char* name, std::initializer_list<std::pair<const char*, float>> fields) {
    XmlWriterNode node = XmlWriterNode::Element(name);
    for (const auto& [field, value] : fields) node.Child(XmlWriterNode::Float(field, value));
    return node;
}

TEST(AiFuzzyTrapezoidTest, MembershipRisesHoldsAndFalls) {
    const Ai::FuzzyTrapezoid t(1.0f, 2.0f, 4.0f, 8.0f);
    // Slopes are one over the flank's width: 1 / (2 - 1) rising and 1 / (8 - 4) falling. At x = 6
    // that gives (8 - 6) * 0.25 = 0.5.
    EXPECT_EQ(t.GetRiseSlope(), 1.0f);
    EXPECT_EQ(t.GetFallSlope(), 0.25f);
    struct Case {
        float x, membership;
    };
    const Case cases[] = {{0.5f, 0}, {1.0f, 0}, {1.5f, 0.5f}, {2.0f, 1}, {3.0f, 1}, {4.0f, 1}, {6.0f, 0.5f}, {8.0f, 0}, {9.0f, 0}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(t.GetMembership(c.x), c.membership) << c.x;

    // A flank of no width is vertical: 0 just below NarrowMin, 1 at it.
    const Ai::FuzzyTrapezoid sheer(2.0f, 2.0f, 4.0f, 4.0f);
    // A width of 0 has no finite slope, so a fixed constant takes its place.
    EXPECT_EQ(sheer.GetRiseSlope(), Ai::FuzzyTrapezoid::kVerticalSlope);
    EXPECT_EQ(sheer.GetFallSlope(), Ai::FuzzyTrapezoid::kVerticalSlope);
    EXPECT_EQ(sheer.GetMembership(1.9999f), 0.0f);
    EXPECT_EQ(sheer.GetMembership(2.0f), 1.0f);
    EXPECT_EQ(sheer.GetMembership(4.0001f), 0.0f);
}

TEST(AiFuzzyTrapezoidTest, ReadsDegreesAndKeepsWhatIsAbsent) {
    XmlWriterNode section = XmlWriterNode::Element("Section");
    section.Child(Trapezoid("Angle", {{"BroadMin", 0}, {"NarrowMin", 10}, {"NarrowMax", 20}, {"BroadMax", 40}}));
    section.Child(Trapezoid("Partial", {{"NarrowMax", 5}}));
    auto doc = Compile(section);
    XmlNode* root = doc->file.RootNode();

    Ai::FuzzyTrapezoid angle;
    // The last argument converts degrees to radians on reading. The plateau of 10 to 20 degrees
    // becomes about 0.175 to 0.349, which holds 0.2; 30 degrees lies halfway down the fall to 40.
    angle.Read(root, "Angle", true);
    EXPECT_NEAR(angle.GetNarrowMin(), 0.17453292f, 1e-6f);
    EXPECT_EQ(angle.GetMembership(0.2f), 1.0f);
    EXPECT_NEAR(angle.GetMembership(30.0f * Ai::kDegreesToRadians), 0.5f, 1e-5f);

    Ai::FuzzyTrapezoid partial(1.0f, 2.0f, 3.0f, 9.0f);
    partial.Read(root, "Partial", false);
    EXPECT_EQ(partial.GetBroadMin(), 1.0f);
    EXPECT_EQ(partial.GetNarrowMax(), 5.0f);
    // 1 / (9 - 5), where the constructor's values gave 1 / (9 - 3).
    EXPECT_EQ(partial.GetFallSlope(), 0.25f);  // slopes follow the new values

    Ai::FuzzyTrapezoid untouched(1.0f, 2.0f, 3.0f, 9.0f);
    // With no such element nothing changes, and the values already held are not converted to
    // radians either.
    untouched.Read(root, "Missing", true);
    EXPECT_EQ(untouched.GetNarrowMax(), 3.0f);
    EXPECT_EQ(untouched.GetFallSlope(), 1.0f / 6.0f);
}

TEST(AiSkillVarianceTest, BlendsBetweenTheWeakestAndTheStrongest) {
    const Ai::SkillVariance defaults;
    EXPECT_EQ(defaults.GetSkillId(), -1);
    EXPECT_EQ(defaults.GetMaxSkill(), 1.0f);

    AbilityStats record;
    record.abilities[Ai::kPassingVision] = 100;
    record.abilities[Ai::kSpeed] = 50;
    Ai::AbilityBlock block(record);
    // Works out the block's abilities from the record, which has to be filled in before the block
    // is built from it.
    block.ComputeAll(false);
    // Level 2 maps a vision of 100 to 0.8.
    EXPECT_FLOAT_EQ(Ai::SkillVariance(Ai::kPassingVision, 40.0f, 50.0f).Get(block), 48.0f);
    // A speed of 50 counts as 0.3 here, giving 5.8.
    EXPECT_FLOAT_EQ(Ai::SkillVariance(Ai::kSpeed, 4.0f, 10.0f).Get(block), 4.0f + 0.3f * 6.0f);
    // No ability: the weakest player's value.
    EXPECT_FLOAT_EQ(Ai::SkillVariance(-1, 4.0f, 10.0f).Get(block), 4.0f);
}

TEST(AiSkillVarianceTest, ReadsItsAttributes) {
    XmlWriterNode root = XmlWriterNode::Element("Section");
    root.Child(XmlWriterNode::Element("Full")
                   .Attr(XmlWriterNode::Float("VarForMinSkill", 1.0f))
                   .Attr(XmlWriterNode::Float("VarForMaxSkill", 2.0f))
                   .Attr(XmlWriterNode::Text("SkillId", "Memory"))
                   .Attr(XmlWriterNode::Float("MinSkill", 0.25f))
                   .Attr(XmlWriterNode::Float("MaxSkill", 0.75f)));
    // Ability names are case-sensitive: "memory" matches none and leaves the id at -1. The skill
    // bounds may be absent, and the maximum then stays 1.
    root.Child(XmlWriterNode::Element("Unknown")
                   .Attr(XmlWriterNode::Float("VarForMinSkill", 3.0f))
                   .Attr(XmlWriterNode::Float("VarForMaxSkill", 4.0f))
                   .Attr(XmlWriterNode::Text("SkillId", "memory")));
    auto doc = Compile(root);
    Ai::SkillVariance full;
    full.Read(doc->file.RootNode()->SelectSingleNode("Full"));
    EXPECT_EQ(full.GetVarForMinSkill(), 1.0f);
    EXPECT_EQ(full.GetVarForMaxSkill(), 2.0f);
    EXPECT_EQ(full.GetSkillId(), Ai::kMemory);
    EXPECT_EQ(full.GetMinSkill(), 0.25f);
    EXPECT_EQ(full.GetMaxSkill(), 0.75f);
    Ai::SkillVariance unknown;
    unknown.Read(doc->file.RootNode()->SelectSingleNode("Unknown"));
    EXPECT_EQ(unknown.GetSkillId(), -1);
    EXPECT_EQ(unknown.GetMaxSkill(), 1.0f);
}

TEST(AiSkillVarianceDeathTest, AMissingRequiredValueIsFatal) {
    XmlWriterNode root = XmlWriterNode::Element("Reach").Attr(XmlWriterNode::Float("VarForMinSkill", 1.0f));
    auto doc = Compile(root);
    Ai::SkillVariance variance;
    // The statement runs in a child process, so its exit does not end the test run. The path
    // passed in serves to open the message, and the pattern is anchored at both ends to fix the
    // whole text.
    EXPECT_EXIT(variance.Read(doc->file.RootNode(), "Ai/Tackling/TackleBrain.xml"), testing::ExitedWithCode(1),
                "^Ai/Tackling/TackleBrain.xml: AI skill variance <Reach> has no attribute \"VarForMaxSkill\"\n$");
}

}  // namespace
