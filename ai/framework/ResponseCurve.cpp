/*
 * Rates an input with a curve shape chosen by name, from break points fixed at creation and a
 * variance factor passed to each evaluation. Both creation functions find the name in one table,
 * whose entry gives the attributes to read and the class to build, and construct the curve in the
 * first free slot of a fixed pool. The base destructor frees that slot again. An unknown name
 * gives null, whereas a full pool or a missing attribute is a fatal error.
 */
#include "ai/framework/ResponseCurve.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "ai/framework/TuningFiles.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"

namespace Ai {

namespace {

// Break points a (lower), b and c (inner), d (upper); v is the shift, the
// variance factor times the curve's variance scale.

class Transparent final : public ResponseCurve {
public:
    Transparent(const ResponseCurveParams& p) : ResponseCurve(p.importance, p.varianceScale) {}
    float Evaluate(float x, float) const override { return x; }
};

// Neither this shape nor Transparent clamps or uses the variance: an input of 1.5 rates -0.5 here
// and 1.5 there, so the input must already lie in 0 to 1 for the rating to do so.
class InverseTransparent final : public ResponseCurve {
public:
    InverseTransparent(const ResponseCurveParams& p) : ResponseCurve(p.importance, p.varianceScale) {}
    float Evaluate(float x, float) const override { return 1.0f - x; }
};

class CurveX1 : public ResponseCurve {
public:
    CurveX1(const ResponseCurveParams& p) : ResponseCurve(p.importance, p.varianceScale), m_x1(p.x[0]) {}

protected:
    float m_x1;
};

// The threshold itself counts as high. With x1 = 10, a scale of 2 and a factor of 0.5 the step is
// at 11, and an input of 11 rates 1 here and 0 in LowIsTrue.
class HighIsTrue final : public CurveX1 {
public:
    using CurveX1::CurveX1;
    float Evaluate(float x, float s) const override { return x >= m_x1 + s * m_varianceScale ? 1.0f : 0.0f; }
};

class LowIsTrue final : public CurveX1 {
public:
    using CurveX1::CurveX1;
    float Evaluate(float x, float s) const override { return x < m_x1 + s * m_varianceScale ? 1.0f : 0.0f; }
};

class CurveX1X2 : public ResponseCurve {
public:
    CurveX1X2(const ResponseCurveParams& p)
        : ResponseCurve(p.importance, p.varianceScale), m_x1(p.x[0]), m_x2(p.x[1]) {}

protected:
    float m_x1;
    float m_x2;
};

// The shift moves both ends alike and keeps the slope. Points 10 and 20 with v = 2 become 12 and
// 22, so 17 rates 5 / 10 = 0.5. x1 must lie below x2, since their distance is the divisor.
class UphillLine final : public CurveX1X2 {
public:
    using CurveX1X2::CurveX1X2;
    float Evaluate(float x, float s) const override {
        const float v = s * m_varianceScale, a = m_x1 + v, b = m_x2 + v;
        if (x < a) return 0.0f;
        if (x > b) return 1.0f;
        return (x - a) / (b - a);
    }
};

// The complement of UphillLine for the same points and shift: between 12 and 22 an input of 14
// rates 0.8 here and 0.2 there.
class DownhillLine final : public CurveX1X2 {
public:
    using CurveX1X2::CurveX1X2;
    float Evaluate(float x, float s) const override {
        const float v = s * m_varianceScale, a = m_x1 + v, b = m_x2 + v;
        if (x < a) return 1.0f;
        if (x > b) return 0.0f;
        return (b - x) / (b - a);
    }
};

// The shift tilts the line about its middle: 0.5 is flat at 1, below that
// the line rises from 2v, above it falls to 2 - 2v.
class StraightLineVariableGradient final : public CurveX1X2 {
public:
    using CurveX1X2::CurveX1X2;
    float Evaluate(float x, float s) const override {
        const float v = s * m_varianceScale;
        // With v = 0.25 the line runs from 0.5 up to 1, with v = 0.75 from 1 down to 0.5. The
        // ratings stay within 0 to 1 only while v does; the break points do not move.
        const float low = v < 0.5f ? 2.0f * v : 1.0f;
        const float high = v < 0.5f ? 1.0f : 2.0f - 2.0f * v;
        if (x < m_x1) return low;
        if (x > m_x2) return high;
        return low + (high - low) * (x - m_x1) / (m_x2 - m_x1);
    }
};

// The line runs from v to 1 - v and passes through 0.5 midway whatever the shift. v = 0.2 gives
// 0.2 to 0.8, v = 0.5 is flat, and a larger v makes the line fall.
class StraightLineVariableGradientMediocre final : public CurveX1X2 {
public:
    using CurveX1X2::CurveX1X2;
    float Evaluate(float x, float s) const override {
        const float v = s * m_varianceScale;
        if (x < m_x1) return v;
        if (x > m_x2) return 1.0f - v;
        return v + (1.0f - 2.0f * v) * (x - m_x1) / (m_x2 - m_x1);
    }
};

// Falls off as a reciprocal after the first point and never reaches 0. With points 10 and 20 and
// no shift, 20 rates 0.5 and 30 rates one third.
class Inverse final : public CurveX1X2 {
public:
    using CurveX1X2::CurveX1X2;
    float Evaluate(float x, float s) const override {
        const float v = s * m_varianceScale, a = m_x1 + v, b = m_x2 + v;
        if (x < a) return 1.0f;
        return 1.0f / (1.0f + (x - a) / (b - a));
    }
};

// The break points scale with the variance here instead of moving.
class Squared final : public CurveX1X2 {
public:
    using CurveX1X2::CurveX1X2;
    float Evaluate(float x, float s) const override {
        // Points 10 and 20 with v = 0.5 become 5 and 10, so 7.5 rates 0.5 squared, 0.25. With v =
        // 0 both points fall on 0 and the curve is a step there; the division is not reached,
        // because no input lies between equal points.
        const float v = s * m_varianceScale, a = m_x1 * v, b = m_x2 * v;
        if (x < a) return 0.0f;
        if (x < b) {
            const float t = (x - a) / (b - a);
            return t * t;
        }
        return 1.0f;
    }
};

class CurveX1X2X3 : public ResponseCurve {
public:
    CurveX1X2X3(const ResponseCurveParams& p)
        : ResponseCurve(p.importance, p.varianceScale), m_x1(p.x[0]), m_x2(p.x[1]), m_x3(p.x[2]) {}

protected:
    float m_x1;
    float m_x2;
    float m_x3;
};

// The shift moves the two feet apart and leaves the peak at x2. Points 10, 20 and 30 with v = 2
// have feet at 8 and 32, so 14 and 26 both rate 6 / 12 = 0.5.
class PeakTri final : public CurveX1X2X3 {
public:
    using CurveX1X2X3::CurveX1X2X3;
    float Evaluate(float x, float s) const override {
        const float v = s * m_varianceScale, a = m_x1 - v, c = m_x3 + v;
        if (x < a || x > c) return 0.0f;
        if (x < m_x2) return (x - a) / (m_x2 - a);
        return (c - x) / (c - m_x2);
    }
};

// The complement of PeakTri: 0 at x2, rising to 1 at the feet and beyond. With feet at 8 and 32
// around 20, an input of 11 rates 0.75 here and 0.25 there.
class DitchTri final : public CurveX1X2X3 {
public:
    using CurveX1X2X3::CurveX1X2X3;
    float Evaluate(float x, float s) const override {
        const float v = s * m_varianceScale, a = m_x1 - v, c = m_x3 + v;
        if (x < a || x > c) return 1.0f;
        if (x < m_x2) return (m_x2 - x) / (m_x2 - a);
        return (x - m_x2) / (c - m_x2);
    }
};

// The trapezoids keep their break points as 16-bit integers.
class CurveTrap : public ResponseCurve {
public:
    CurveTrap(const ResponseCurveParams& p) : ResponseCurve(p.importance, p.varianceScale) {
        // The trapezoids read xi, while the other shapes with break points read x. Code that fills
        // the parameters by hand must set the array its shape uses.
        for (int i = 0; i < 4; ++i) m_x[i] = p.xi[i];
    }

protected:
    // Expects the points in rising order. a may equal b for an upright rise, since no input then
    // reaches that division, but c must be less than d because an input equal to d divides by
    // their distance.
    static float PeakTrapRating(float x, float a, float b, float c, float d) {
        if (x < a || x > d) return 0.0f;
        if (x < b) return (x - a) / (b - a);
        if (x < c) return 1.0f;
        return (d - x) / (d - c);
    }
    // Converted to float before any shift is applied, so a fractional shift is kept.
    float X(int i) const { return float(m_x[i]); }
    int16_t m_x[4];
};

// A positive shift widens both the plateau and the feet by v on each side. Points 10, 20, 30 and
// 40 with v = 2 become 8, 18, 32 and 42, so 13 rates 0.5 and 19 already rates 1.
class PeakTrap final : public CurveTrap {
public:
    using CurveTrap::CurveTrap;
    float Evaluate(float x, float s) const override {
        const float v = s * m_varianceScale;
        return PeakTrapRating(x, X(0) - v, X(1) - v, X(2) + v, X(3) + v);
    }
};

// The complement of PeakTrap: with the points shifted to 8, 18, 32 and 42, an input of 10 rates
// 0.8 here and 0.2 there.
class DitchTrap final : public CurveTrap {
public:
    using CurveTrap::CurveTrap;
    float Evaluate(float x, float s) const override {
        const float v = s * m_varianceScale;
        const float a = X(0) - v, b = X(1) - v, c = X(2) + v, d = X(3) + v;
        if (x < a || x > d) return 1.0f;
        if (x < b) return (b - x) / (b - a);
        if (x < c) return 0.0f;
        return (x - c) / (d - c);
    }
};

// The rising side moves by the first variance, the falling side by the
// second.
class PeakTrapTwoShifts final : public CurveTrap {
public:
    PeakTrapTwoShifts(const ResponseCurveParams& p) : CurveTrap(p), m_varianceScale2(p.varianceScale2) {}
    float Evaluate(float x, float s) const override {
        // One factor drives both sides, each through its own scale. A factor of 0.5 with scales 4
        // and 8 moves the points 10, 20, 30 and 40 to 8, 18, 34 and 44.
        const float u = s * m_varianceScale, w = s * m_varianceScale2;
        return PeakTrapRating(x, X(0) - u, X(1) - u, X(2) + w, X(3) + w);
    }

private:
    float m_varianceScale2;
};

// The shift lifts the floor to v and lowers the plateau to 1 - v; below x1
// the rating is still 0.
class PeakTrapVariableMinMaxX2X3X4 final : public CurveTrap {
public:
    using CurveTrap::CurveTrap;
    // The points stay put, and the two outsides differ. With points 10, 20, 30 and 40 and v = 0.2,
    // an input of 5 rates 0, 10 jumps to 0.2, 25 rates 0.8, and 40 and beyond rate 0.2. A v above
    // 0.5 puts the plateau below the floor.
    float Evaluate(float x, float s) const override {
        const float v = s * m_varianceScale;
        if (x < X(0)) return 0.0f;
        if (x > X(3)) return v;
        if (x < X(1)) return v + (1.0f - 2.0f * v) * (x - X(0)) / (X(1) - X(0));
        if (x < X(2)) return 1.0f - v;
        return v + (1.0f - 2.0f * v) * (X(3) - x) / (X(3) - X(2));
    }
};

template <class Shape>
ResponseCurve* Build(void* slot, const ResponseCurveParams& p) {
    // Constructs in place without allocating, so the slot must be large enough and suitably
    // aligned for the shape.
    return new (slot) Shape(p);
}

// Which attributes a shape reads after "imp" and "var".
enum class ParamForm { None, Float1, Float2, Float3, Int4, Int4Var2 };

struct Shape {
    const char* name;
    ParamForm form;
    ResponseCurve* (*build)(void* slot, const ResponseCurveParams& params);
};

// The names are those the tuning documents give in "type", matched exactly and with case. The form
// must agree with the parameters the class's constructor reads, or the curve is built from points
// nobody filled in.
const Shape kShapes[] = {
    {"Transparent", ParamForm::None, Build<Transparent>},
    {"InverseTransparent", ParamForm::None, Build<InverseTransparent>},
    {"HighIsTrue", ParamForm::Float1, Build<HighIsTrue>},
    {"LowIsTrue", ParamForm::Float1, Build<LowIsTrue>},
    {"UphillLine", ParamForm::Float2, Build<UphillLine>},
    {"DownhillLine", ParamForm::Float2, Build<DownhillLine>},
    {"StraightLineVariableGradient", ParamForm::Float2, Build<StraightLineVariableGradient>},
    {"StraightLineVariableGradientMediocre", ParamForm::Float2, Build<StraightLineVariableGradientMediocre>},
    {"PeakTri", ParamForm::Float3, Build<PeakTri>},
    {"DitchTri", ParamForm::Float3, Build<DitchTri>},
    {"PeakTrap", ParamForm::Int4, Build<PeakTrap>},
    {"DitchTrap", ParamForm::Int4, Build<DitchTrap>},
    {"PeakTrapTwoShifts", ParamForm::Int4Var2, Build<PeakTrapTwoShifts>},
    {"PeakTrapVariableMinMaxX2X3X4", ParamForm::Int4, Build<PeakTrapVariableMinMaxX2X3X4>},
    {"Inverse", ParamForm::Float2, Build<Inverse>},
    {"Squared", ParamForm::Float2, Build<Squared>},
};

const Shape* FindShape(const char* type) {
    if (!type) return nullptr;
    for (const Shape& shape : kShapes)
        if (std::strcmp(shape.name, type) == 0) return &shape;
    return nullptr;
}

// One class of each field layout stands for the others that share it. A shape with more fields
// must be added here, or constructing it would write past its storage into the slot's flag and the
// next slot.
constexpr size_t kLargestCurve = [] {
    size_t sizes[] = {sizeof(Transparent), sizeof(HighIsTrue), sizeof(UphillLine), sizeof(PeakTri),
                      sizeof(PeakTrap), sizeof(PeakTrapTwoShifts), sizeof(PeakTrapVariableMinMaxX2X3X4)};
    size_t largest = 0;
    for (size_t size : sizes) largest = size > largest ? size : largest;
    return largest;
}();

// The storage is raw bytes, and the flag alone tells whether a curve lives in them. The pool is a
// global and therefore starts zeroed, with every slot free.
struct CurveSlot {
    alignas(alignof(std::max_align_t)) unsigned char storage[kLargestCurve];
    uint8_t inUse;
};

// The one curve pool.
CurveSlot gCurvePool[kResponseCurvePoolSize];

}  // namespace

ResponseCurve::~ResponseCurve() {
    // A curve outside the pool (there are none today) leaves the pool alone.
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    // Compared as integers, because ordering pointers into unrelated objects is not defined by the
    // language.
    const uintptr_t first = reinterpret_cast<uintptr_t>(&gCurvePool[0]);
    const uintptr_t end = reinterpret_cast<uintptr_t>(&gCurvePool[kResponseCurvePoolSize]);
    // The division rounds down, so any address within a slot gives that slot's index: with slots
    // of 64 bytes, an offset of 192 is slot 3.
    if (self >= first && self < end) gCurvePool[(self - first) / sizeof(CurveSlot)].inUse = 0;
}

namespace {
// The shape built in a free slot; null when every slot is in use.
ResponseCurve* BuildInFreeSlot(const Shape& shape, const ResponseCurveParams& params) {
    // A curve stays in its slot until it is destroyed, so its pointer remains good while other
    // curves come and go.
    for (CurveSlot& slot : gCurvePool) {
        if (slot.inUse) continue;
        slot.inUse = 1;
        return shape.build(slot.storage, params);
    }
    return nullptr;
}
}  // namespace

ResponseCurve* CreateResponseCurve(const char* type, const ResponseCurveParams& params) {
    const Shape* shape = FindShape(type);
    // An unknown or null name is left to the caller to handle and uses no slot.
    if (!shape) return nullptr;
    ResponseCurve* curve = BuildInFreeSlot(*shape, params);
    if (!curve) FatalErrorf("AI response curve pool full: all %d curves are in use", kResponseCurvePoolSize);
    return curve;
}

namespace {
// The tuning documents always give a curve its attributes; one that is
// missing is a broken document, reported by its file and the curve's element
// name.
struct CurveElement {
    // The element supplies the values; the type and the file serve only the error message.
    XmlNode* element;
    const char* type;
    const char* file;
};

XmlNode* RequiredAttribute(const CurveElement& e, const char* name) {
    XmlNode* attribute = e.element->GetAttribute(name);
    if (!attribute)
        FatalErrorf("%s: AI response curve <%s> of type \"%s\" has no attribute \"%s\"", TuningFileName(e.file),
                    e.element->NodeName(), e.type, name);
    return attribute;
}

float ReadFloat(const CurveElement& e, const char* name) { return RequiredAttribute(e, name)->AttributeFloatValue(); }

int16_t ReadInt16(const CurveElement& e, const char* name) {
    // The attribute must fit in -32768 to 32767, as the cast narrows it without a check.
    return int16_t(RequiredAttribute(e, name)->AttributeIntValue());
}
}  // namespace

ResponseCurve* CreateResponseCurve(XmlNode* element, const char* file) {
    // A null element ends as a null type and so as no shape, which returns below; after that
    // return the element is known to be there.
    XmlNode* typeAttribute = element ? element->GetAttribute("type") : nullptr;
    const char* type = typeAttribute ? typeAttribute->AttributeValue() : nullptr;
    const Shape* shape = FindShape(type);
    if (!shape) return nullptr;
    const CurveElement e{element, type, file};

    static const char* const kNames[] = {"x1", "x2", "x3", "x4"};
    ResponseCurveParams params;
    // Both are required of every shape, even the transparent ones, whose rating does not use the
    // variance.
    params.importance = ReadFloat(e, "imp");
    params.varianceScale = ReadFloat(e, "var");
    int floats = 0;
    switch (shape->form) {
    case ParamForm::None: break;
    case ParamForm::Float1: floats = 1; break;
    case ParamForm::Float2: floats = 2; break;
    case ParamForm::Float3: floats = 3; break;
    case ParamForm::Int4:
    case ParamForm::Int4Var2:
        // The attributes have the same names, x1 to x4, as those of the float shapes but go into
        // xi. The float count stays 0, so the loop after the switch reads nothing for a trapezoid.
        for (int i = 0; i < 4; ++i) params.xi[i] = ReadInt16(e, kNames[i]);
        if (shape->form == ParamForm::Int4Var2) params.varianceScale2 = ReadFloat(e, "var2");
        break;
    }
    // Reads just the points the form has: UphillLine takes x1 and x2 and needs no x3 in the
    // document.
    for (int i = 0; i < floats; ++i) params.x[i] = ReadFloat(e, kNames[i]);
    // The documents together hold more curves than the pool: a stop names
    // the one that overflowed it.
    ResponseCurve* curve = BuildInFreeSlot(*shape, params);
    if (!curve)
        FatalErrorf("%s: AI response curve <%s>: the pool is full, all %d curves are in use", TuningFileName(file),
                    element->NodeName(), kResponseCurvePoolSize);
    return curve;
}

int32_t GetResponseCurvesInUse() {
    int32_t count = 0;
    // Each flag is 0 or 1, so their sum is the number of live curves.
    for (const CurveSlot& slot : gCurvePool) count += slot.inUse;
    return count;
}

}  // namespace Ai
