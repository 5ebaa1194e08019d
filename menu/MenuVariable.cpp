/*
 * Reads, writes and steps a number stored elsewhere, reached through a pointer and a type tag and
 * held between two bounds. Integers travel as 64-bit patterns whose signedness is decided by the
 * type at each comparison, while floats have bounds and steps of their own. Next and Previous go
 * through StepUp and StepDown, which repeat Increase or Decrease until a value is available.
 * CyclicMenuVariable replaces those single steps so that passing one bound leads to the other. The
 * storage must outlive the variable and have the width of its type.
 */
#include "menu/MenuVariable.h"

#include <cstring>

namespace {

// The type's own value range, as 64-bit patterns.
int64_t TypeMin(MenuVariable::Type type) {
    // Unsigned types, kBool and kFloat all fall to the default of 0.
    switch (type) {
        case MenuVariable::kS8: return INT8_MIN;
        case MenuVariable::kS16: return INT16_MIN;
        case MenuVariable::kS32: return INT32_MIN;
        case MenuVariable::kS64: return INT64_MIN;
        default: return 0;
    }
}

int64_t TypeMax(MenuVariable::Type type) {
    switch (type) {
        case MenuVariable::kS8: return INT8_MAX;
        case MenuVariable::kS16: return INT16_MAX;
        case MenuVariable::kS32: return INT32_MAX;
        case MenuVariable::kS64: return INT64_MAX;
        case MenuVariable::kU8: return UINT8_MAX;
        case MenuVariable::kU16: return UINT16_MAX;
        case MenuVariable::kU32: return int64_t(UINT32_MAX);
        // As a signed number this pattern is -1, so it must be compared as unsigned.
        case MenuVariable::kU64: return int64_t(UINT64_MAX);
        case MenuVariable::kBool: return 1;
        default: return 0;
    }
}

}  // namespace

// A boolean ignores the bounds passed in and takes 0 to 1. Other bounds are cut to the type: 0 to
// 300 for kU8 becomes 0 to 255, and -200 for kS8 becomes -128.
MenuVariable::MenuVariable(Type type, void* value, int64_t minimum, int64_t maximum, Available available)
    : m_type(type), m_available(available), m_value(value) {
    if (type == kBool) {
        m_min = 0, m_max = 1;
    } else if (type != kFloat) {
        // Bounds are cut to the type, as storage of the type's width holds them.
        auto clamp = [&](int64_t v) {
            if (Less(v, TypeMin(type))) return TypeMin(type);
            if (Less(TypeMax(type), v)) return TypeMax(type);
            return v;
        };
        m_min = clamp(minimum), m_max = clamp(maximum);
    }
}

MenuVariable::MenuVariable(float* value, float minimum, float maximum)
    : m_type(kFloat), m_available(nullptr), m_value(value), m_minFloat(minimum), m_maxFloat(maximum) {}

// Copying the bytes puts no alignment demand on the storage. The type decides the widening: a byte
// of 0xFF reads as -1 for kS8 and 255 for kU8. A boolean takes four bytes, and a float loses its
// fraction.
int64_t MenuVariable::Read() const {
    switch (m_type) {
        case kS8: { int8_t v; std::memcpy(&v, m_value, 1); return v; }
        case kS16: { int16_t v; std::memcpy(&v, m_value, 2); return v; }
        case kS32: { int32_t v; std::memcpy(&v, m_value, 4); return v; }
        case kS64: { int64_t v; std::memcpy(&v, m_value, 8); return v; }
        case kU8: { uint8_t v; std::memcpy(&v, m_value, 1); return v; }
        case kU16: { uint16_t v; std::memcpy(&v, m_value, 2); return v; }
        case kU32: { uint32_t v; std::memcpy(&v, m_value, 4); return v; }
        case kU64: { uint64_t v; std::memcpy(&v, m_value, 8); return int64_t(v); }
        case kBool: { int32_t v; std::memcpy(&v, m_value, 4); return v != 0 ? 1 : 0; }
        case kFloat: return int64_t(GetFloat());
    }
    return 0;
}

// Keeps the low bytes and checks no bounds; that is left to the callers. Signed and unsigned types
// share a case because their low bytes are the same.
void MenuVariable::Write(int64_t v) {
    switch (m_type) {
        case kS8: case kU8: { const uint8_t b = uint8_t(v); std::memcpy(m_value, &b, 1); break; }
        case kS16: case kU16: { const uint16_t b = uint16_t(v); std::memcpy(m_value, &b, 2); break; }
        case kS32: case kU32: { const uint32_t b = uint32_t(v); std::memcpy(m_value, &b, 4); break; }
        case kS64: case kU64: std::memcpy(m_value, &v, 8); break;
        case kBool: { const int32_t b = v != 0 ? 1 : 0; std::memcpy(m_value, &b, 4); break; }
        case kFloat: SetFloat(float(v)); break;
    }
}

float MenuVariable::GetFloat() const {
    if (m_type != kFloat) return float(Read());
    float v;
    std::memcpy(&v, m_value, 4);
    return v;
}

// Writes four bytes whatever the type, so callers make sure of kFloat first.
void MenuVariable::SetFloat(float v) { std::memcpy(m_value, &v, 4); }

int64_t MenuVariable::GetMin() const { return m_type == kFloat ? int64_t(m_minFloat) : m_min; }
int64_t MenuVariable::GetMax() const { return m_type == kFloat ? int64_t(m_maxFloat) : m_max; }

// Equal bounds stand for having no range.
bool MenuVariable::HasRange() const { return m_type == kFloat ? m_minFloat != m_maxFloat : m_min != m_max; }

// The type's largest value counts as no bound: for kU8, 255 gives false and 254 gives true.
bool MenuVariable::IsBounded(int64_t value) const {
    if (m_type == kU64 || m_type == kFloat || m_type == kBool) return true;
    return value != TypeMax(m_type);
}

// A value outside the bounds is refused, not cut, and the storage keeps its old value. Booleans
// take any non-zero value as 1.
bool MenuVariable::Set(int64_t v) {
    if (m_type == kFloat) return false;
    if (m_type == kBool) {
        Write(v != 0);
        return true;
    }
    if (Less(v, m_min) || Less(m_max, v)) return false;
    Write(v);
    return true;
}

// Counts the values with both ends included: -5 to 5 gives 11. The full 64-bit range wraps to 0
// and is reported as UINT64_MAX.
uint64_t MenuVariable::Span() const {
    if (m_type == kFloat || Less(m_max, m_min)) return 1;
    return uint64_t(m_max) - uint64_t(m_min) + 1 == 0 ? UINT64_MAX : uint64_t(m_max) - uint64_t(m_min) + 1;
}

// v + step <= max, and v >= min + step, at the type's signedness and
// without overflow (steps are not negative).
bool MenuVariable::FitsAbove(int64_t v, int64_t step) const {
    // The step is taken from the maximum, not added to the value, which could overflow. With a
    // maximum of 255 and a step of 10, 250 fails because the limit is 245.
    if (IsUnsigned()) return uint64_t(step) <= uint64_t(m_max) && uint64_t(v) <= uint64_t(m_max) - uint64_t(step);
    return m_max >= INT64_MIN + step && v <= m_max - step;
}

bool MenuVariable::FitsBelow(int64_t v, int64_t step) const {
    if (IsUnsigned()) return uint64_t(step) <= UINT64_MAX - uint64_t(m_min) && uint64_t(v) >= uint64_t(m_min) + uint64_t(step);
    return m_min <= INT64_MAX - step && v >= m_min + step;
}

// A step that does not fit is refused whole, without moving to the bound. The sum is formed
// unsigned to avoid signed overflow.
bool MenuVariable::Increase(int64_t step) {
    const int64_t v = Read();
    if (step < 0 || !FitsAbove(v, step)) return false;
    Write(int64_t(uint64_t(v) + uint64_t(step)));
    return true;
}

bool MenuVariable::Decrease(int64_t step) {
    const int64_t v = Read();
    if (step < 0 || !FitsBelow(v, step)) return false;
    Write(int64_t(uint64_t(v) - uint64_t(step)));
    return true;
}

// Integer types use the whole part of the step. A float may land exactly on its maximum.
bool MenuVariable::IncreaseFloat(float step) {
    if (m_type != kFloat) return Increase(int64_t(step));
    const float v = GetFloat() + step;
    if (v > m_maxFloat) return false;
    SetFloat(v);
    return true;
}

bool MenuVariable::DecreaseFloat(float step) {
    if (m_type != kFloat) return Decrease(int64_t(step));
    const float v = GetFloat() - step;
    if (v < m_minFloat) return false;
    SetFloat(v);
    return true;
}

// Moves one value without asking whether it is available; a boolean already at 1 has no next.
bool MenuVariable::NextRaw() {
    if (m_type == kBool) {
        if (Read() == 1) return false;
        Write(1);
        return true;
    }
    return Increase(1);
}

bool MenuVariable::PreviousRaw() {
    if (m_type == kBool) {
        if (Read() == 0) return false;
        Write(0);
        return true;
    }
    return Decrease(1);
}

// Each value tried is written to the storage. If only 1 and 4 are available, stepping from 1
// passes 2 and 3 and stops at 4. If none is found, the remembered value is put back and the result
// is that of Set.
bool MenuVariable::StepUp(int64_t step) {
    const int64_t remembered = Read();
    // A full turn at most: a cyclic variable with nothing available would
    // otherwise step for ever.
    for (uint64_t n = 0; n < Span(); ++n) {
        if (!Increase(step)) break;
        if (IsValueAvailable(Read())) return true;
    }
    return Set(remembered);
}

bool MenuVariable::StepDown(int64_t step) {
    const int64_t remembered = Read();
    for (uint64_t n = 0; n < Span(); ++n) {
        if (!Decrease(step)) break;
        if (IsValueAvailable(Read())) return true;
    }
    return Set(remembered);
}

bool MenuVariable::Next() { return m_type == kBool ? NextRaw() : StepUp(1); }
bool MenuVariable::Previous() { return m_type == kBool ? PreviousRaw() : StepDown(1); }

// Starts at the minimum and searches upwards only if that value is not available.
bool MenuVariable::SetToFirstAvailableValue() {
    Set(GetMin());
    if (IsValueAvailable(Read())) return true;
    return Next();
}

// ---- CyclicMenuVariable ----

bool CyclicMenuVariable::Increase(int64_t step) {
    const int64_t v = Read();
    // Passing the maximum lands on the minimum and drops the remainder: in 0 to 10, a step of 3
    // from 9 gives 0.
    Write(FitsAbove(v, step) ? int64_t(uint64_t(v) + uint64_t(step)) : m_min);
    return true;
}

bool CyclicMenuVariable::Decrease(int64_t step) {
    const int64_t v = Read();
    // The same downwards: in 0 to 10, a step of 5 from 2 gives 10.
    Write(FitsBelow(v, step) ? int64_t(uint64_t(v) - uint64_t(step)) : m_max);
    return true;
}

bool CyclicMenuVariable::IncreaseFloat(float step) {
    if (m_type != kFloat) return Increase(int64_t(step));
    const float v = GetFloat() + step;
    // Reaching the maximum exactly does not wrap; only going beyond it does.
    SetFloat(v > m_maxFloat ? m_minFloat : v);
    return true;
}

bool CyclicMenuVariable::DecreaseFloat(float step) {
    if (m_type != kFloat) return Decrease(int64_t(step));
    const float v = GetFloat() - step;
    SetFloat(v < m_minFloat ? m_maxFloat : v);
    return true;
}

// A boolean has two values, so next and previous both flip it.
bool CyclicMenuVariable::NextRaw() {
    if (m_type == kBool) {
        Write(Read() == 0 ? 1 : 0);
        return true;
    }
    return Increase(1);
}

bool CyclicMenuVariable::PreviousRaw() {
    if (m_type == kBool) {
        Write(Read() == 0 ? 1 : 0);
        return true;
    }
    return Decrease(1);
}
