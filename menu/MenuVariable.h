#pragma once
// The value behind an option row: a bound piece of storage of one of ten
// types with its bounds and an optional availability test. `MenuVariable`
// stops at its bounds; `CyclicMenuVariable` wraps from one bound to the
// other. Bounds are kept at their own type (signed, unsigned or float) and
// every comparison is made at the type's signedness in 64-bit arithmetic, so
// a small type never wraps inside a test.
#include <cstdint>

class MenuVariable {
public:
    enum Type : uint32_t {
        kS8 = 0, kS16 = 1, kS32 = 2, kS64 = 3, kU8 = 4, kU16 = 5, kU32 = 6, kU64 = 7, kFloat = 8,
        kBool = 9,  // held in a 32-bit int, 0 or 1
    };
    // Whether a value may be chosen now; null: every value may.
    using Available = bool (*)(int64_t value);

    // An integer or bool variable; the bounds are taken at the type (a bool's
    // are always 0 and 1). `value` is not owned.
    MenuVariable(Type type, void* value, int64_t minimum, int64_t maximum, Available available = nullptr);
    // A float variable.
    MenuVariable(float* value, float minimum, float maximum);
    virtual ~MenuVariable() = default;
    MenuVariable(const MenuVariable&) = delete;
    MenuVariable& operator=(const MenuVariable&) = delete;

    virtual bool Increase(int64_t step);
    virtual bool Decrease(int64_t step);
    virtual bool IncreaseFloat(float step);
    virtual bool DecreaseFloat(float step);
    virtual bool NextRaw();
    virtual bool PreviousRaw();
    virtual bool IsValueAvailable(int64_t value) { return m_available == nullptr || m_available(value); }

    // Stores v when it lies within the bounds (a bool takes v != 0); a float
    // variable refuses.
    bool Set(int64_t v);
    void Get(int64_t* out) const { *out = Read(); }
    int64_t Get() const { return Read(); }
    int64_t GetMin() const;
    int64_t GetMax() const;
    float GetFloat() const;
    float GetMinFloat() const { return m_minFloat; }
    float GetMaxFloat() const { return m_maxFloat; }
    bool HasRange() const;
    // False only for the largest value of types 0 to 6.
    bool IsBounded(int64_t value) const;
    // Steps until an available value; refused at a bound (the value put
    // back). A cyclic variable with nothing available stops after one full
    // turn with the value it had.
    bool StepUp(int64_t step);
    bool StepDown(int64_t step);
    bool Next();
    bool Previous();
    bool SetToFirstAvailableValue();
    Type GetType() const { return m_type; }
    bool IsFloat() const { return m_type == kFloat; }

protected:
    bool IsUnsigned() const { return m_type >= kU8 && m_type <= kU64; }
    // The stored value widened to 64 bits (unsigned ones bit for bit).
    int64_t Read() const;
    void Write(int64_t v);
    // a < b at the type's signedness.
    bool Less(int64_t a, int64_t b) const {
        return IsUnsigned() ? uint64_t(a) < uint64_t(b) : a < b;
    }
    bool FitsAbove(int64_t v, int64_t step) const;
    bool FitsBelow(int64_t v, int64_t step) const;
    // Positions from the minimum to the maximum (at least 1).
    uint64_t Span() const;
    void SetFloat(float v);

    Type m_type;
    Available m_available;
    void* m_value;
    int64_t m_min = 0, m_max = 0;
    float m_minFloat = 0.0f, m_maxFloat = 0.0f;
};

class CyclicMenuVariable : public MenuVariable {
public:
    using MenuVariable::MenuVariable;
    bool Increase(int64_t step) override;
    bool Decrease(int64_t step) override;
    bool IncreaseFloat(float step) override;
    bool DecreaseFloat(float step) override;
    bool NextRaw() override;
    bool PreviousRaw() override;
};
