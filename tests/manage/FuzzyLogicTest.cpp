// The fuzzy-logic engine: memberships, hedges, clauses, the three
// defuzzifiers and the fuzzy-set document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include "manage/transfers/FuzzyLogic.h"
#include "tests/manage/ManageFixture.h"

namespace {

// Variable 0 on [0, 100]: one-point sets Low 20, Mid 50, High 80 (given out
// of order). Variable 1 on [0, 1]. Variable 2 on [0, 100]: an independent
// triangle Wide (10, 40, 90), a Gaussian G centred on 50 with width 10, a
// flat Gaussian Flat.
const char* kDocument = R"(<FUZZY>
  <VAR minimum="0" maximum="100">
    <SET type="Triangular" name="High"><POINT x="80"/></SET>
    <SET type="Triangular" name="Low"><POINT x="20"/></SET>
    <SET type="Triangular" name="Mid"><POINT x=" 50.0"/></SET>
  </VAR>
  <VAR minimum="0" maximum="1">
    <SET type="Triangular" name="No"><POINT x="0"/></SET>
    <SET type="Triangular" name="Yes"><POINT x="1"/></SET>
  </VAR>
  <VAR minimum="0" maximum="100">
    <SET type="IndependentTriangular" name="Wide"><A x="10"/><B x="40"/><C x="90"/></SET>
    <SET type="Gaussian" name="G"><A x="50"/><B x="60"/></SET>
    <SET type="Gaussian" name="Flat"><A x="30"/><B x="30"/></SET>
    <SET type="Gaussian" name="G2"><A x="50"/><B x="55"/></SET>
  </VAR>
</FUZZY>)";

class FuzzyTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::Document document(kDocument, "fuzzy.xml");
        LoadFuzzySets(module, document.Root(), "fuzzy.xml");
        v0 = module.Variable(0);
        v1 = module.Variable(1);
    }
    FuzzyTerm* Set(const char* name) const {
        FuzzyTerm* set = v0->FindSet(name);
        return set ? set : module.Variable(2)->FindSet(name);
    }
    FuzzyModule module{8};
    FuzzyVariable* v0 = nullptr;
    FuzzyVariable* v1 = nullptr;
};

TEST_F(FuzzyTest, MembershipsOfEveryKindOfSet) {
    ASSERT_EQ(module.VariableCount(), 3);
    ASSERT_EQ(module.Variable(3), nullptr);
    struct Case {
        const char* set;
        float x;
        float expected;
    } cases[] = {
        {"Low", -50, 1},   {"Low", 0, 1},     {"Low", 20, 1},    {"Low", 35, 0.5f},  {"Low", 50, 0},
        {"High", 150, 1},  {"High", 100, 1},  {"High", 65, 0.5f}, {"Mid", 20, 0},    {"Mid", 35, 0.5f},
        {"Mid", 65, 0.5f}, {"Mid", 90, 0},    {"Wide", 25, 0.5f}, {"Wide", 65, 0.5f}, {"Wide", 5, 0},
        {"G", 50, 1},      {"G", 60, std::exp(-0.5f)}, {"Flat", 30, 0}, {"Flat", 31, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Set(c.set)->GetMembership(c.x), c.expected, 1e-5f) << c.set << " at " << c.x;
    // Between two adjacent peaks the memberships sum to 1.
    for (float x = 20; x <= 50; x += 2.5f)
        EXPECT_NEAR(Set("Low")->GetMembership(x) + Set("Mid")->GetMembership(x), 1.0f, 1e-5f) << x;
}

TEST_F(FuzzyTest, SetsAreOrderedByPeakAndFoundByExactName) {
    std::string order;
    for (FuzzyTerm* s = v0->FirstSet(); s; s = s->Next()) order += std::string(s->Name()) + " ";
    for (FuzzyTerm* s = module.Variable(2)->FirstSet(); s; s = s->Next()) order += std::string(s->Name()) + " ";
    // Equal peaks keep their document order.
    EXPECT_EQ(order, "Low Mid High Flat Wide G G2 ");
    EXPECT_EQ(v0->FindSet("low"), nullptr);
    EXPECT_EQ(v0->FindSet("Nothing"), nullptr);
}

TEST_F(FuzzyTest, AreasAndCentroidsOfShapedSets) {
    // Low: triangle 20..50 (area 15, centroid 30) with a shoulder of 20.
    EXPECT_FLOAT_EQ(Set("Low")->Area(), 35.0f);
    EXPECT_FLOAT_EQ(Set("Low")->Centroid(), 20.0f);
    EXPECT_FLOAT_EQ(Set("Mid")->Area(), 30.0f);
    EXPECT_FLOAT_EQ(Set("Mid")->Centroid(), 50.0f);
    EXPECT_FLOAT_EQ(Set("Wide")->Centroid(), (10.0f + 40.0f + 90.0f) / 3.0f);
    EXPECT_FLOAT_EQ(Set("G")->GetScaledArea(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(Set("G")->GetCentroid(0, 1), 50.0f);
}

TEST_F(FuzzyTest, HedgesAndSingletons) {
    FuzzyTerm* low = Set("Low");  // 0.25 at x = 42.5
    EXPECT_NEAR(low->MakeNot()->GetMembership(42.5f), 0.75f, 1e-5f);
    EXPECT_NEAR(low->MakeVery()->GetMembership(42.5f), 0.0625f, 1e-5f);
    EXPECT_NEAR(low->MakeFairly()->GetMembership(42.5f), 0.4375f, 1e-5f);
    EXPECT_GT(low->MakeNot()->GetScaledArea(0, 1), 0.0f);

    FuzzyVariable unit(0, 1);
    SingletonFuzzySet yes(1);
    unit.AddSet(&yes);
    EXPECT_EQ(yes.GetMembership(1), 1.0f);
    EXPECT_EQ(yes.GetMembership(0.999f), 0.0f);
    EXPECT_EQ(yes.GetMembership(2), 1.0f);  // clamped first
    EXPECT_EQ(yes.MakeNot()->GetMembership(0), 1.0f);
}

TEST_F(FuzzyTest, ClausesCombineByProductAndBoundedSum) {
    FuzzyClause a, b;
    FuzzyClause* aLow = a.Is(Set("Low"));
    FuzzyClause* bMid = b.Is(Set("Mid"));
    a.Set(35);  // Low 0.5
    b.Set(44);  // Mid 0.8
    EXPECT_NEAR(And(aLow, bMid)->Evaluate(), 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(FuzzyAnd(0.5f, 0.4f), 0.2f);
    EXPECT_FLOAT_EQ(FuzzyOr(0.7f, 0.6f), 1.0f);
    EXPECT_NEAR(Or(aLow, bMid)->Evaluate(), 1.0f, 1e-5f);
    // Left-deep chains read every input at evaluation time.
    FuzzyClause* chain = And(And(aLow, bMid), b.Is(Set("High")));
    EXPECT_EQ(chain->Evaluate(), 0.0f);
    b.Set(65);  // Mid 0.5, High 0.5
    EXPECT_NEAR(chain->Evaluate(), 0.5f * 0.5f * 0.5f, 1e-5f);
}

TEST_F(FuzzyTest, DefuzzifiersAndZeroDenominators) {
    FuzzyClause in;
    FuzzyConsequent out;
    out.Init(module);
    FuzzyTerm* no = v1->FindSet("No");
    FuzzyTerm* yes = v1->FindSet("Yes");
    module.AddRule(in.Is(Set("Low")), out.Then(no));
    module.AddRule(in.Is(Set("High")), out.Then(yes), 0.5f);
    module.implication = 1;
    module.aggregation = 1;

    in.Set(50);  // nothing fires
    EXPECT_EQ(module.DefuzzifyWeightedAverage(), 0.0f);
    EXPECT_EQ(module.DefuzzifyCentroid(1), 0.0f);
    in.Set(100);  // High 1 x weight 0.5
    EXPECT_FLOAT_EQ(module.DefuzzifyWeightedAverage(), yes->Centroid());
    EXPECT_FLOAT_EQ(module.Rule(1).activation, 0.5f);
    // Step 1 on [0, 1] samples 0 and 1 only: y(0) = 0, y(1) = 0.5.
    EXPECT_FLOAT_EQ(module.DefuzzifyCentroid(1), 1.0f);
    EXPECT_FLOAT_EQ(out.crispOutput, 1.0f);
    in.Set(0);
    EXPECT_FLOAT_EQ(module.DefuzzifyCentroid(1), 0.0f);
    in.Set(35);  // Low 0.5, clipped: y = 0.5, 0.5, 0 at x = 0, 0.5, 1
    module.implication = 0;
    module.aggregation = 0;
    EXPECT_FLOAT_EQ(module.DefuzzifyCentroid(0.5f), 0.25f);
}

// A module keeps a set's membership while its input stays the same; a
// reshaped triangle, a moved singleton and a new neighbour (which ends a
// shoulder) must each change the activation under an unchanged input.
TEST(FuzzyKeptMemberships, FollowTheirSets) {
    FuzzyModule module(3);
    FuzzyVariable in(0, 100), ranks(0, 100), unit(0, 10), out(0, 1);
    IndependentTriangularFuzzySet triangle, yes;
    triangle.SetShape(50, 40, 60);
    in.AddSet(&triangle);
    yes.SetShape(1, 0.5f, 1.5f);
    out.AddSet(&yes);
    SingletonFuzzySet five(5);
    unit.AddSet(&five);
    TriangularFuzzySet low, high, higher;
    low.SetPeakFromPoint(20);
    high.SetPeakFromPoint(40);
    higher.SetPeakFromPoint(80);
    ranks.AddSet(&low);
    ranks.AddSet(&high);
    ASSERT_EQ(ranks.ShapeSets(), nullptr);
    FuzzyClause a, b, c;
    FuzzyConsequent then;
    then.Init(module);
    module.AddRule(a.Is(&triangle), then.Then(&yes));
    module.AddRule(b.Is(&five), then.Then(&yes));
    module.AddRule(c.Is(&high), then.Then(&yes));
    a.Set(45);
    b.Set(5);
    c.Set(70);  // past the last peak: a shoulder
    auto activations = [&] {
        module.DefuzzifyWeightedAverage();
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(module.Rule(r).activation, module.Rule(r).antecedent.Evaluate() * module.Rule(r).weight) << r;
        return std::vector<float>{module.Rule(0).activation, module.Rule(1).activation, module.Rule(2).activation};
    };
    EXPECT_EQ(activations(), (std::vector<float>{0.5f, 1.0f, 1.0f}));
    EXPECT_EQ(activations(), (std::vector<float>{0.5f, 1.0f, 1.0f}));
    triangle.SetShape(50, 30, 70);
    five.SetPeak(6);
    ranks.AddSet(&higher);  // the shoulder's right foot was its own peak
    EXPECT_EQ(activations(), (std::vector<float>{0.75f, 0.0f, 0.0f}));
    a.Set(50);
    b.Set(6);
    EXPECT_EQ(activations(), (std::vector<float>{1.0f, 1.0f, 0.0f}));
}

float Thousand(float x) { return x * 1000.0f; }

TEST(FuzzyFunctionWeighted, AnswersTheMembershipOfTheWeightedFunction) {
    FuzzyModule module(2);
    FuzzyVariable answerVariable(0, 1000);
    TriangularFuzzySet low, high;
    low.SetPeakFromPoint(0);
    high.SetPeakFromPoint(1000);
    answerVariable.AddSet(&low);
    answerVariable.AddSet(&high);
    ASSERT_EQ(answerVariable.ShapeSets(), nullptr);
    FuzzyVariable unit(0, 1);
    SingletonFuzzySet one(1);
    unit.AddSet(&one);
    FunctionFuzzyTerm function(Thousand);
    FuzzyClause a, b;
    FuzzyConsequent out;
    out.Init(module);
    module.AddRule(a.Is(&one), out.Then(&function), 1.0f);
    module.AddRule(b.Is(&one), out.Then(&function), 0.5f);
    a.Set(1);
    b.Set(0);
    // (1 x 1000 x 1 + 0.5 x 0) / 1.5 = 666.7: High 0.667.
    EXPECT_NEAR(module.DefuzzifyFunctionWeighted(&high), 2.0f / 3.0f, 1e-4f);
    FuzzyModule empty(1);
    EXPECT_EQ(empty.DefuzzifyFunctionWeighted(&high), 0.0f);
}

TEST(FuzzyNumbers, ReadInTheCFormWhateverTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may be absent; the read must not care
    EXPECT_FLOAT_EQ(ParseFuzzyNumber("0.75"), 0.75f);
    EXPECT_FLOAT_EQ(ParseFuzzyNumber(" -1"), -1.0f);
    EXPECT_FLOAT_EQ(ParseFuzzyNumber("+2.5"), 2.5f);
    EXPECT_EQ(ParseFuzzyNumber("abc"), 0.0f);
    EXPECT_EQ(ParseFuzzyNumber(""), 0.0f);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

void Load(const std::string& body) {
    test::Document document("<FUZZY>" + body + "</FUZZY>", "bad.xml");
    FuzzyModule module(0);
    LoadFuzzySets(module, document.Root(), "bad.xml");
}

TEST(FuzzyDocumentDeathTest, InvalidDocumentsStopNamingFileAndSet) {
    EXPECT_DEATH(Load(R"(<V minimum="0" maximum="1"><S type="Square" name="Q"><POINT x="1"/></S></V>)"),
                 "bad.xml: set Q has type \"Square\"");
    EXPECT_DEATH(Load(R"(<V minimum="0"><S type="Triangular" name="Q"><POINT x="1"/></S></V>)"),
                 "bad.xml: attribute \"maximum\" missing");
    EXPECT_DEATH(Load(R"(<V minimum="0" maximum="1"><S name="Q"><POINT x="1"/></S></V>)"),
                 "bad.xml: attribute \"type\" missing .* \\(set Q\\)");
    EXPECT_DEATH(Load(R"(<V minimum="0" maximum="1"><S type="Triangular" name="Q"><POINT/></S></V>)"),
                 "bad.xml: attribute \"x\" missing");
    EXPECT_DEATH(Load(R"(<V minimum="0" maximum="1"><S type="Triangular" name="Alone"><POINT x="1"/></S></V>)"),
                 "bad.xml: set Alone of variable 0 has a foot with no neighbour");
    EXPECT_DEATH(Load(R"(<V minimum="0" maximum="1"><S type="IndependentTriangular" name="I"><A x="-1"/><B x="0.5"/><C x="1"/></S></V>)"),
                 "set I of variable 0 has a foot with no neighbour");
    EXPECT_DEATH(Load(R"(<V minimum="0" maximum="1"><S type="Gaussian" name="G"><A x="1"/></S></V>)"),
                 "bad.xml: set G lacks a point");
    // Bounds a float cannot step through one by one, or no number at all.
    for (const char* bounds : {R"(minimum="0" maximum="16777216")", R"(minimum="-2e7" maximum="0")",
                               R"(minimum="0" maximum="inf")", R"(minimum="nan" maximum="1")"})
        EXPECT_DEATH(Load(std::string("<V ") + bounds + R"(><S type="Triangular" name="Q"><POINT x="1"/></S></V>)"),
                     "bad.xml: variable 0's range .* is not of finite numbers below 2\\^24")
            << bounds;
}

// Near 2^24 adding a step of 1 leaves x where it was: the centroid's samples
// are counted instead, and a range too wide for its step is sampled at a
// bounded number of points. A singleton output just above 2^24 on a range of
// 100, and a range too wide for its step: both answer, the first with the
// singleton's value.
bool CentroidsAnswer() {
    FuzzyModule module(1);
    FuzzyVariable near(16777200.0f, 16777300.0f);
    FuzzyVariable wide(-3e38f, 3e38f);
    SingletonFuzzySet top(16777290.0f);
    SingletonFuzzySet mid(0.0f);
    near.AddSet(&top);
    wide.AddSet(&mid);
    FuzzyVariable unit(0, 1);
    SingletonFuzzySet one(1);
    unit.AddSet(&one);
    FuzzyClause in;
    FuzzyConsequent out;
    out.Init(module);
    module.AddRule(in.Is(&one), out.Then(&top));
    in.Set(1);
    const bool found = module.DefuzzifyCentroid(1.0f) == 16777290.0f;
    FuzzyModule second(1);
    FuzzyConsequent wideOut;
    wideOut.Init(second);
    second.AddRule(in.Is(&one), wideOut.Then(&mid));
    return found && std::isfinite(second.DefuzzifyCentroid(1.0f));
}

// In a child process with an alarm, so that a hang fails in seconds.
TEST(FuzzyModuleDeathTest, CentroidSamplesAreCountedNotStepped) {
    EXPECT_EXIT(
        {
            alarm(10);
            std::_Exit(CentroidsAnswer() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(FuzzyModuleDeathTest, FullModulesAndEmptyRangesStop) {
    EXPECT_DEATH(
        {
            FuzzyModule module(1, "tiny");
            FuzzyClause in;
            FuzzyConsequent out;
            out.Init(module);
            module.AddRule(&in, out);
            module.AddRule(&in, out);
        },
        "tiny: more than 1 rules");
    EXPECT_DEATH(
        {
            FuzzyVariable v(1, 1);
            TriangularFuzzySet a;
            a.SetName("A");
            v.AddSet(&a);
            a.MakeNot();
        },
        "fuzzy set A: a hedge on a variable whose minimum 1 is not below its maximum 1");
}

}  // namespace
