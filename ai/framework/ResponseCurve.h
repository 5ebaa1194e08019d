#pragma once
// Response curves: the tuning documents write much of the AI's judgement as
// curves that map an input to a rating, usually 0 to 1. Each evaluation takes
// a variance factor that the curve scales by its variance and uses to shift
// its break points (or, for some shapes, its levels), so two players can
// judge the same input differently. Curves live in a fixed static pool.
#include <cstddef>
#include <cstdint>

class XmlNode;

namespace Ai {

// Curves alive at once; asking for more stops the program.
constexpr int32_t kResponseCurvePoolSize = 256;

class ResponseCurve {
public:
    virtual ~ResponseCurve();
    // The rating of x with variance factor s.
    virtual float Evaluate(float x, float s) const = 0;

    float GetImportance() const { return m_importance; }
    float GetVarianceScale() const { return m_varianceScale; }

    // Curves are built in pool slots only; the destructor frees the slot, so
    // delete has nothing left to do.
    static void* operator new(size_t, void* slot) { return slot; }
    static void operator delete(void*, void*) {}
    static void operator delete(void*) {}

protected:
    ResponseCurve(float importance, float varianceScale) : m_importance(importance), m_varianceScale(varianceScale) {}

    float m_importance;
    float m_varianceScale;
};

// The attribute values of a curve element: "imp", "var", "x1" to "x3" for the
// float shapes, "x1" to "x4" as integers for the trapezoids, "var2".
struct ResponseCurveParams {
    float importance = 0.0f;
    float varianceScale = 0.0f;
    float x[3] = {};
    int16_t xi[4] = {};
    float varianceScale2 = 0.0f;
};

// A curve of the named shape in a pool slot, or null when the name is not
// one of the sixteen shapes (matched exactly, case included).
ResponseCurve* CreateResponseCurve(const char* type, const ResponseCurveParams& params);

// Reads a curve element: its "type" and the shape's attributes. Null for an
// unknown or missing type.
ResponseCurve* CreateResponseCurve(XmlNode* element, const char* file = nullptr);

// Pool slots in use.
int32_t GetResponseCurvesInUse();

}  // namespace Ai
