/*
 * Checks that response curves turn an input into the tabled rating, and that creating them copes
 * with unknown names, missing attributes and a full pool. Parameters come from small builders or
 * from XML elements; a curve is then created by type name, evaluated and deleted. The curves live
 * in one fixed-size pool shared by the tests, so a test must delete what it creates or a later
 * in-use count goes wrong. An unknown type gives null, while a missing attribute or a full pool
 * ends the process with code 1, which the death tests observe in a child process.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ai/framework/ResponseCurve.h"
#include "TuningDocs.h"

namespace {

// Fills the float break points, for the shapes that take up to three of them. Importance is fixed
// at 1 because the tests that use these parameters look only at shape, variance and pool use.
Ai::ResponseCurveParams Floats(float var, float x1, float x2 = 0.0f, float x3 = 0.0f) {
    Ai::ResponseCurveParams p;
    p.importance = 1.0f;
    p.varianceScale = var;
    p.x[0] = x1;
    p.x[1] = x2;
    p.x[2] = x3;
    return p;
}

// Fills the 16-bit whole-number break points that the four-point trapezoid shapes read from xi
// instead of x. In the table only the PeakTrapTwoShifts rows pass var2; the other shapes leave it
// at 0.
Ai::ResponseCurveParams Ints(float var, int16_t x1, int16_t x2, int16_t x3, int16_t x4, float var2 = 0.0f) {
    Ai::ResponseCurveParams p;
    p.importance = 1.0f;
    p.varianceScale = var;
    p.xi[0] = x1;
    p.xi[1] = x2;
    p.xi[2] = x3;
    p.xi[3] = x4;
    p.varianceScale2 = var2;
    return p;
}

// One row of the table: s scales the variance, x is the input to rate and rating the expected
// result. Evaluate takes x first and s second, the reverse of the order here.
struct CurveCase {
    const char* type;
    Ai::ResponseCurveParams params;
    float s;
    float x;
    float rating;
};

TEST(AiResponseCurveTest, ShapesRateAsTabled) {
    // UphillLine with var 1 and s 2 shifts its line from 0..10 to 2..12, so x 7 lies halfway and
    // rates 0.5. PeakTrap with var 5 moves its rising side to 5..15 and its falling side to
    // 35..45, so 10 and 40 both rate 0.5. PeakTrapVariableMinMaxX2X3X4 with v 0.25 has a plateau
    // of 0.75 and stays at 0.25 past x4, so 35 rates 0.5, midway between them. Squared with v 2
    // breaks at 2 and 6, so 4 gives 0.5 squared, 0.25.
    const CurveCase cases[] = {
        {"Transparent", Floats(0, 0), 1, 0.3f, 0.3f},
        {"InverseTransparent", Floats(0, 0), 1, 0.25f, 0.75f},
        // The threshold moves by s x var; the test is x >= threshold.
        {"HighIsTrue", Floats(0.25f, 0.5f), 1, 0.75f, 1},
        {"HighIsTrue", Floats(0.25f, 0.5f), 1, 0.74f, 0},
        {"LowIsTrue", Floats(0.25f, 0.5f), 1, 0.74f, 1},
        {"LowIsTrue", Floats(0.25f, 0.5f), 1, 0.75f, 0},
        {"UphillLine", Floats(1, 0, 10), 2, 1, 0},
        {"UphillLine", Floats(1, 0, 10), 2, 7, 0.5f},
        {"UphillLine", Floats(1, 0, 10), 2, 12.5f, 1},
        {"DownhillLine", Floats(0, 0, 10), 1, -1, 1},
        {"DownhillLine", Floats(0, 0, 10), 1, 2.5f, 0.75f},
        {"DownhillLine", Floats(0, 0, 10), 1, 11, 0},
        // v 0.5 is flat at 1, v 0 rises 0 to 1, v 1 falls 1 to 0.
        {"StraightLineVariableGradient", Floats(0.5f, 0, 1), 1, -1, 1},
        {"StraightLineVariableGradient", Floats(0.5f, 0, 1), 1, 2, 1},
        {"StraightLineVariableGradient", Floats(0, 0, 1), 1, 0, 0},
        {"StraightLineVariableGradient", Floats(0, 0, 1), 1, 0.25f, 0.25f},
        {"StraightLineVariableGradient", Floats(1, 0, 1), 1, 0.25f, 0.75f},
        {"StraightLineVariableGradient", Floats(1, 0, 1), 1, 2, 0},
        {"StraightLineVariableGradientMediocre", Floats(0.5f, 0, 1), 1, 0.3f, 0.5f},
        {"StraightLineVariableGradientMediocre", Floats(0.25f, 0, 1), 1, -1, 0.25f},
        {"StraightLineVariableGradientMediocre", Floats(0.25f, 0, 1), 1, 0.5f, 0.5f},
        {"StraightLineVariableGradientMediocre", Floats(0.25f, 0, 1), 1, 2, 0.75f},
        // Outer points move out by v; the peak stays.
        {"PeakTri", Floats(1, 2, 4, 6), 1, 0.5f, 0},
        {"PeakTri", Floats(1, 2, 4, 6), 1, 2.5f, 0.5f},
        {"PeakTri", Floats(1, 2, 4, 6), 1, 4, 1},
        {"PeakTri", Floats(1, 2, 4, 6), 1, 5.5f, 0.5f},
        {"PeakTri", Floats(1, 2, 4, 6), 1, 7.5f, 0},
        {"DitchTri", Floats(0, 2, 4, 6), 1, 1, 1},
        {"DitchTri", Floats(0, 2, 4, 6), 1, 3, 0.5f},
        {"DitchTri", Floats(0, 2, 4, 6), 1, 4, 0},
        {"DitchTri", Floats(0, 2, 4, 6), 1, 7, 1},
        {"PeakTrap", Ints(0, 10, 20, 30, 40), 1, 15, 0.5f},
        {"PeakTrap", Ints(0, 10, 20, 30, 40), 1, 25, 1},
        {"PeakTrap", Ints(0, 10, 20, 30, 40), 1, 35, 0.5f},
        {"PeakTrap", Ints(0, 10, 20, 30, 40), 1, 9, 0},
        {"PeakTrap", Ints(5, 10, 20, 30, 40), 1, 10, 0.5f},
        {"PeakTrap", Ints(5, 10, 20, 30, 40), 1, 15, 1},
        {"PeakTrap", Ints(5, 10, 20, 30, 40), 1, 40, 0.5f},
        {"PeakTrap", Ints(5, 10, 20, 30, 40), 1, 46, 0},
        {"DitchTrap", Ints(0, 10, 20, 30, 40), 1, 5, 1},
        {"DitchTrap", Ints(0, 10, 20, 30, 40), 1, 15, 0.5f},
        {"DitchTrap", Ints(0, 10, 20, 30, 40), 1, 25, 0},
        {"DitchTrap", Ints(0, 10, 20, 30, 40), 1, 37.5f, 0.75f},
        // The rising side moves by var, the falling side by var2.
        {"PeakTrapTwoShifts", Ints(5, 10, 20, 30, 40, 0), 1, 10, 0.5f},
        {"PeakTrapTwoShifts", Ints(5, 10, 20, 30, 40, 0), 1, 35, 0.5f},
        {"PeakTrapTwoShifts", Ints(0, 10, 20, 30, 40, 10), 1, 45, 0.5f},
        {"PeakTrapVariableMinMaxX2X3X4", Ints(0.25f, 10, 20, 30, 40), 1, 9, 0},
        {"PeakTrapVariableMinMaxX2X3X4", Ints(0.25f, 10, 20, 30, 40), 1, 10, 0.25f},
        {"PeakTrapVariableMinMaxX2X3X4", Ints(0.25f, 10, 20, 30, 40), 1, 25, 0.75f},
        {"PeakTrapVariableMinMaxX2X3X4", Ints(0.25f, 10, 20, 30, 40), 1, 35, 0.5f},
        {"PeakTrapVariableMinMaxX2X3X4", Ints(0.25f, 10, 20, 30, 40), 1, 41, 0.25f},
        {"Inverse", Floats(0, 0, 1), 1, -1, 1},
        {"Inverse", Floats(0, 0, 1), 1, 1, 0.5f},
        {"Inverse", Floats(0, 0, 1), 1, 2, 1.0f / 3.0f},
        // Break points are x1 and x2 times v.
        {"Squared", Floats(2, 1, 3), 1, 1, 0},
        {"Squared", Floats(2, 1, 3), 1, 4, 0.25f},
        {"Squared", Floats(2, 1, 3), 1, 6, 1},
        {"Squared", Floats(0, 1, 3), 1, -0.1f, 0},
        {"Squared", Floats(0, 1, 3), 1, 0, 1},
        {"Squared", Floats(0, 1, 3), 1, 100, 1},
    };
    for (const CurveCase& c : cases) {
        Ai::ResponseCurve* curve = Ai::CreateResponseCurve(c.type, c.params);
        // The assertion stops the test before a null curve is used, and names the type that was
        // not recognised.
        ASSERT_NE(curve, nullptr) << c.type;
        // The float comparison allows a few units in the last place, which rows such as 1/3 need.
        EXPECT_FLOAT_EQ(curve->Evaluate(c.x, c.s), c.rating) << c.type << " at " << c.x;
        // The getter returns the scale as configured, not multiplied by s: the UphillLine rows run
        // with s 2 and still expect 1.
        EXPECT_EQ(curve->GetVarianceScale(), c.params.varianceScale);
        delete curve;
    }
    EXPECT_EQ(Ai::GetResponseCurvesInUse(), 0);
}

TEST(AiResponseCurveTest, TypeNamesMatchExactly) {
    // Wrong case and a mere prefix must not match, and a null name must be tolerated. The cast
    // gives the null the same type as the literals, without which the list's element type could
    // not be deduced; the message swaps in a word because a null string cannot be streamed.
    for (const char* type : {"peaktri", "PEAKTRAP", "Peak", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(Ai::CreateResponseCurve(type, Floats(0, 0)), nullptr) << (type ? type : "null");
    // A failed lookup must not hold on to a slot.
    EXPECT_EQ(Ai::GetResponseCurvesInUse(), 0);
}

TEST(AiResponseCurveTest, ReleasedSlotsAreReused) {
    Ai::ResponseCurve* first = Ai::CreateResponseCurve("Transparent", Floats(0, 0));
    Ai::ResponseCurve* second = Ai::CreateResponseCurve("PeakTrapTwoShifts", Ints(0, 1, 2, 3, 4, 1));
    EXPECT_EQ(Ai::GetResponseCurvesInUse(), 2);
    delete first;
    Ai::ResponseCurve* third = Ai::CreateResponseCurve("HighIsTrue", Floats(0, 0));
    // The slot just released is handed out again although the new curve has another type, so the
    // shapes share one pool. The second curve is still alive here and must keep its own slot.
    EXPECT_EQ(third, first);
    delete second;
    delete third;
    EXPECT_EQ(Ai::GetResponseCurvesInUse(), 0);
}

TEST(AiResponseCurveDeathTest, FullPoolIsFatal) {
    std::vector<Ai::ResponseCurve*> curves;
    // Takes every slot, so that the creation below is the one too many.
    for (int i = 0; i < Ai::kResponseCurvePoolSize; ++i) curves.push_back(Ai::CreateResponseCurve("Transparent", Floats(0, 0)));
    // The statement runs in a child process, so its exit leaves this process and its full pool
    // alone, and the curves still have to be deleted afterwards. The pattern spells out 256, so a
    // change of kResponseCurvePoolSize must be carried into it and into the pattern of the
    // document test.
    EXPECT_EXIT(Ai::CreateResponseCurve("Transparent", Floats(0, 0)), testing::ExitedWithCode(1),
                "^AI response curve pool full: all 256 curves are in use\n$");
    for (Ai::ResponseCurve* curve : curves) delete curve;
}

// Builds one curve element with its attributes in the order given. Leaving an attribute out of the
// list is how the tests produce incomplete elements.
XmlWriterNode Curve(std::initializer_list<std::pair<const char*, const char*>> attributes) {
    XmlWriterNode range = XmlWriterNode::Element("Range");
    for (const auto& [name, value] : attributes) range.Attr(XmlWriterNode::Text(name, value));
    return range;
}

// A curve read from a document that finds the pool full names the document
// and its element.
TEST(AiResponseCurveDeathTest, FullPoolNamesTheDocument) {
    XmlWriterNode root = XmlWriterNode::Element("RatingRanges");
    root.Child(Curve({{"type", "Transparent"}, {"imp", "1"}, {"var", "0"}}));
    auto doc = Compile(root);
    std::vector<Ai::ResponseCurve*> curves;
    for (int i = 0; i < Ai::kResponseCurvePoolSize; ++i) curves.push_back(Ai::CreateResponseCurve("Transparent", Floats(0, 0)));
    // The second argument is the document name that opens the message. Without it the text says
    // "an AI tuning document", as the missing attribute test expects.
    EXPECT_EXIT(Ai::CreateResponseCurve(doc->file.RootNode()->FirstChild(), "Ai/Defending.xml"),
                testing::ExitedWithCode(1),
                "^Ai/Defending.xml: AI response curve <Range>: the pool is full, all 256 curves are in use\n$");
    for (Ai::ResponseCurve* curve : curves) delete curve;
}

// The first four elements make curves and are matched by position with the cases below; the last
// two must give null. Changing their order means changing the cases too.
TEST(AiResponseCurveTest, ReadsCurveElements) {
    XmlWriterNode root = XmlWriterNode::Element("RatingRanges");
    root.Child(Curve({{"type", "PeakTrap"}, {"imp", "0.5"}, {"var", "5"}, {"x1", "10"}, {"x2", "20"}, {"x3", "30"},
                      {"x4", "40"}}));
    root.Child(Curve({{"type", "PeakTrapTwoShifts"}, {"imp", "1"}, {"var", "0"}, {"x1", "10"}, {"x2", "20"},
                      {"x3", "30"}, {"x4", "40"}, {"var2", "10"}}));
    root.Child(Curve({{"type", "PeakTri"}, {"imp", "2"}, {"var", "0"}, {"x1", "0.5"}, {"x2", "1.5"}, {"x3", "2.5"}}));
    root.Child(Curve({{"type", "Transparent"}, {"imp", "1"}, {"var", "0"}}));
    root.Child(Curve({{"type", "peaktri"}, {"imp", "1"}, {"var", "0"}, {"x1", "0"}, {"x2", "1"}, {"x3", "2"}}));
    root.Child(Curve({{"imp", "1"}, {"var", "0"}}));
    auto doc = Compile(root);

    struct Case {
        float x;
        float rating;
        float importance;
    };
    // With s 1, the first element's var 5 puts its rising side at 5..15, so 10 rates 0.5. The
    // second element's var2 of 10 moves only the falling side, to 40..50, so 45 rates 0.5. The
    // third has fractional break points, and 1 lies halfway between 0.5 and 1.5.
    const Case cases[] = {{10, 0.5f, 0.5f}, {45, 0.5f, 1}, {1, 0.5f, 2}, {0.3f, 0.3f, 1}};
    XmlNode* element = doc->file.RootNode()->FirstChild();
    for (const Case& c : cases) {
        ASSERT_NE(element, nullptr);
        Ai::ResponseCurve* curve = Ai::CreateResponseCurve(element);
        ASSERT_NE(curve, nullptr);
        EXPECT_FLOAT_EQ(curve->Evaluate(c.x, 1), c.rating);
        // Importance is only reported and does not scale the rating: the PeakTri element has
        // importance 2 and still rates 0.5.
        EXPECT_EQ(curve->GetImportance(), c.importance);
        delete curve;
        element = element->NextSibling();
    }
    EXPECT_EQ(Ai::CreateResponseCurve(element), nullptr);                 // type in lower case
    EXPECT_EQ(Ai::CreateResponseCurve(element->NextSibling()), nullptr);  // no type
    EXPECT_EQ(Ai::GetResponseCurvesInUse(), 0);
}

TEST(AiResponseCurveTest, SampleDiscCurvesAllHaveKnownShapes) {
    auto doc = ReadFromDisc("Ai/RefAssessment.xml");
    ASSERT_NE(doc, nullptr);
    for (const char* section : {"DiveSuccessAssessment", "TackleFoulAssessment"}) {
        XmlNode* ranges = doc->file.RootNode()->SelectSingleNode(section)->SelectSingleNode("RatingRanges");
        ASSERT_NE(ranges, nullptr) << section;
        int count = 0;
        for (XmlNode* element = ranges->FirstChild(); element; element = element->NextSibling(), ++count) {
            Ai::ResponseCurve* curve = Ai::CreateResponseCurve(element);
            // This check does not stop the test, so each unknown shape in a section is reported;
            // deleting a null curve does nothing.
            EXPECT_NE(curve, nullptr) << section << " curve " << count;
            delete curve;
        }
        // Pins the number of curves, since a section with no elements would otherwise pass without
        // checking anything.
        EXPECT_EQ(count, std::string(section) == "DiveSuccessAssessment" ? 5 : 4);
    }
}

// Once the type is known, a missing break point is fatal, unlike a missing type, which only gives
// null. UphillLine needs x1 and x2, and just x1 is supplied.
TEST(AiResponseCurveDeathTest, MissingAttributeIsReported) {
    XmlWriterNode root = XmlWriterNode::Element("RatingRanges");
    root.Child(Curve({{"type", "UphillLine"}, {"imp", "1"}, {"var", "0"}, {"x1", "0"}}));
    auto doc = Compile(root);
    EXPECT_EXIT(Ai::CreateResponseCurve(doc->file.RootNode()->FirstChild()), testing::ExitedWithCode(1),
                "^an AI tuning document: AI response curve <Range> of type \"UphillLine\" has no attribute \"x2\"\n$");
}

}  // namespace
