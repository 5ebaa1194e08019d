#pragma once
// A small fuzzy-logic engine: linguistic variables with named sets read from
// fuzzy-set documents, hedged terms, antecedents joined by AND and OR,
// weighted rules grouped in modules and three ways to get a crisp answer.
// It knows nothing of football; the transfer market is its one client.
#include <cfloat>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FuzzyTerm;
class FuzzyModule;
class XmlNode;

// A variable's sets form a doubly linked list in ascending order of peak.
// The variable does not own them (their module does).
class FuzzyVariable {
public:
    FuzzyVariable(float minimum, float maximum) : m_minimum(minimum), m_maximum(maximum) {}
    float Minimum() const { return m_minimum; }
    float Maximum() const { return m_maximum; }
    FuzzyTerm* FirstSet() const { return m_head; }
    // The first set in list order with exactly this name, or null.
    FuzzyTerm* FindSet(const char* name) const;
    void AddSet(FuzzyTerm* set);
    // Gives every one-point set its feet from its neighbours, and resolves
    // the borrowed feet of independent triangles. Answers the first set
    // whose foot has no neighbour to come from, null when all are shaped.
    FuzzyTerm* ShapeSets();

private:
    float m_minimum;
    float m_maximum;
    FuzzyTerm* m_head = nullptr;
};

class FuzzyHedge {
public:
    virtual ~FuzzyHedge() = default;
    virtual float Apply(float m) const = 0;
};
class VeryHedge : public FuzzyHedge {
public:
    float Apply(float m) const override { return m * m; }
};
class FairlyHedge : public FuzzyHedge {
public:
    float Apply(float m) const override { return 2.0f * m - m * m; }
};
class NotHedge : public FuzzyHedge {
public:
    float Apply(float m) const override { return 1.0f - m; }
};

// The base of every membership term; a plain base term is a hedged term
// (a parent and a hedge). Sides: 0 left, 1 right.
class FuzzyTerm {
public:
    FuzzyTerm() = default;
    FuzzyTerm(const FuzzyTerm&) = delete;
    FuzzyTerm& operator=(const FuzzyTerm&) = delete;
    virtual ~FuzzyTerm();

    virtual void AttachToVariable(FuzzyVariable* variable);
    virtual float GetScaledArea(float top, float activation) const;
    virtual float GetCentroid(float top, float activation) const;
    virtual void MarkDefined() { m_defined = 0.0f; }
    virtual float GetPeak() const { return 0.0f; }
    virtual float GetPeakForSide(int /*side*/) const { return 0.0f; }
    virtual void SetPeak(float /*peak*/) {}
    virtual float Membership(float /*x*/) const { return 0.0f; }

    // Membership at x clamped to the variable's range.
    float GetMembership(float x) const;
    FuzzyTerm* MakeNot();
    FuzzyTerm* MakeVery();
    FuzzyTerm* MakeFairly();
    // A term of this one through the hedge, owned by this term. Stops when
    // the variable's range is empty (nothing to sample).
    FuzzyTerm* MakeHedged(std::unique_ptr<FuzzyHedge> hedge);

    const char* Name() const { return m_name.c_str(); }
    void SetName(const char* name) { m_name = name ? name : ""; }
    FuzzyVariable* Variable() const { return m_variable; }
    FuzzyTerm* Previous() const { return m_previous; }
    FuzzyTerm* Next() const { return m_next; }
    // The term a hedged term hedges, null for a set.
    const FuzzyTerm* Parent() const { return m_parent; }
    bool IsDefined() const { return m_defined == 0.0f; }
    bool HasExplicitFeet() const { return m_explicitFeet != 0; }
    float Area() const { return m_area; }
    float Centroid() const { return m_centroid; }
    // Counts the changes that may change a membership (shape, peak,
    // variable, neighbours), so that a module may keep a membership for as
    // long as its input and this stay the same.
    uint64_t Revision() const { return m_revision; }

protected:
    friend class FuzzyVariable;
    void Touch() { ++m_revision; }
    uint64_t m_revision = 0;
    FuzzyTerm* m_parent = nullptr;
    std::unique_ptr<FuzzyHedge> m_hedge;
    std::string m_name;
    float m_peak = 0.0f;
    float m_defined = 0.0f;
    FuzzyVariable* m_variable = nullptr;
    int m_explicitFeet = 0;
    FuzzyTerm* m_previous = nullptr;
    FuzzyTerm* m_next = nullptr;
    float m_area = 0.0f;
    float m_centroid = 0.0f;
    std::vector<std::unique_ptr<FuzzyTerm>> m_derived;
};

class TriangularFuzzySet : public FuzzyTerm {
public:
    TriangularFuzzySet() { m_defined = -1.0f; }
    void AttachToVariable(FuzzyVariable* variable) override {
        m_variable = variable;
        Touch();
    }
    float GetScaledArea(float top, float activation) const override;
    float GetCentroid(float top, float activation) const override;
    float GetPeak() const override { return m_peak; }
    float GetPeakForSide(int /*side*/) const override { return m_peak; }
    void SetPeak(float peak) override {
        m_peak = peak;
        Touch();
    }
    float Membership(float x) const override;
    // Membership, reached without the virtual hop by a module that knows the
    // set is a plain triangle.
    float TriangleMembership(float x) const;
    virtual bool HasFoot(int side) const;
    virtual float GetFoot(int side) const;
    void SetPeakFromPoint(float x);

    bool TakesFeetFromNeighbours() const { return m_takeFeet; }
    bool IsShaped() const { return m_shaped; }
    // Whether the feet are copied here (a membership reads no neighbour).
    bool FeetCached() const { return m_feetCached; }
    // The cached base of the triangle with feet l and r, its area and
    // centroid.
    void ComputeGeometry(float left, float right);
    // One-point sets: the triangle between the neighbours' peaks, the
    // outermost ones with a shoulder to the end of the range.
    bool ShapeFromNeighbours();

protected:
    float m_baseWidth = 0.0f;
    float m_halfWidth = 0.0f;
    float m_midpoint = 0.0f;
    bool m_midpointIsPeak = false;
    bool m_peakLeftOfMidpoint = false;
    float m_midMinusPeak = 0.0f;
    float m_midMinusPeakSquared = 0.0f;
    bool m_shaped = false;
    bool m_takeFeet = false;
    // The feet the geometry was computed from, so that a membership needs
    // no walk to the neighbours.
    float m_feet[2] = {};
    bool m_feetCached = false;
};

inline float TriangularFuzzySet::TriangleMembership(float x) const {
    if (x == m_peak) return 1.0f;
    const float d = x - m_peak;
    const int side = d < 0.0f ? 0 : 1;
    if ((side == 0 ? m_previous : m_next) == nullptr && m_explicitFeet == 0) return 1.0f;  // a shoulder
    const float span = (m_feetCached ? m_feet[side] : GetFoot(side)) - m_peak;
    // A foot on the peak is a vertical edge: nothing beyond it.
    if (span == 0.0f) return 0.0f;
    // At or past a finite foot the quotient is at least 1 however it rounds,
    // so the answer is 0 without the division (most sets of a variable are
    // 0 at any one input).
    if (span > 0.0f ? d >= span && span <= FLT_MAX : d <= span && span >= -FLT_MAX) return 0.0f;
    const float m = 1.0f - d / span;
    return m < 0.0f ? 0.0f : m;
}

// A foot of exactly -1 borrows the neighbour's peak on that side.
class IndependentTriangularFuzzySet : public TriangularFuzzySet {
public:
    IndependentTriangularFuzzySet() { m_explicitFeet = 1; }
    bool HasFoot(int side) const override;
    float GetFoot(int side) const override;
    void SetShape(float peak, float left, float right);
    // Recomputes the geometry once the neighbours are known; false when a
    // borrowed foot has no neighbour.
    bool ResolveFeet();
    float LeftFoot() const { return m_leftFoot; }
    float RightFoot() const { return m_rightFoot; }

private:
    float m_leftFoot = -1.0f;
    float m_rightFoot = -1.0f;
};

// Its area stays 0: a Gaussian output set carries no weight in the weighted
// average.
class GaussianFuzzySet : public TriangularFuzzySet {
public:
    GaussianFuzzySet() { m_explicitFeet = 1; }
    void SetCentreAndWidth(float centre, float width);
    float GetCentroid(float, float) const override { return m_peak; }
    float Membership(float x) const override;

private:
    float m_width = 0.0f;
};

class SingletonFuzzySet : public FuzzyTerm {
public:
    explicit SingletonFuzzySet(float value) { m_peak = value; }
    float GetPeak() const override { return m_peak; }
    float GetPeakForSide(int) const override { return m_peak; }
    void SetPeak(float peak) override {
        m_peak = peak;
        Touch();
    }
    float Membership(float x) const override { return x == m_peak ? 1.0f : 0.0f; }
};

// The output term of the function-weighted defuzzification; membership 0.
class FunctionFuzzyTerm : public FuzzyTerm {
public:
    using Function = float (*)(float);
    explicit FunctionFuzzyTerm(Function function) : m_function(function) {}
    float Apply(float x) const { return m_function ? m_function(x) : 0.0f; }

private:
    Function m_function;
};

using FuzzyCombine = float (*)(float, float);

// One node of an antecedent, and the holder of a crisp input: an input
// clause has no set and reads its own value, so every clause built from it
// reads what the client stores there.
class FuzzyClause {
public:
    FuzzyClause() : m_input(&m_value) {}
    FuzzyClause(const FuzzyClause&) = delete;
    FuzzyClause& operator=(const FuzzyClause&) = delete;

    void Set(float value) { m_value = value; }
    float Value() const { return m_value; }
    // Where the value lives, for a reader that follows the clause later.
    const float* ValueAddress() const { return &m_value; }
    FuzzyClause* Is(FuzzyTerm* set);
    FuzzyClause* IsNot(FuzzyTerm* set);  // Is of the set's negated term
    float Evaluate() const;

    // The five fields a rule copies.
    struct Node {
        float value = 0.0f;
        FuzzyTerm* set = nullptr;
        const FuzzyClause* left = nullptr;
        FuzzyCombine combine = nullptr;
        const float* input = nullptr;
        float Evaluate() const;
    };
    Node Fields() const { return {m_value, m_set, m_left, m_combine, m_input}; }

private:
    friend FuzzyClause* And(FuzzyClause* a, FuzzyClause* b);
    friend FuzzyClause* Or(FuzzyClause* a, FuzzyClause* b);
    FuzzyClause* Derive();

    float m_value = 0.0f;
    FuzzyTerm* m_set = nullptr;
    const FuzzyClause* m_left = nullptr;
    FuzzyCombine m_combine = nullptr;
    const float* m_input;
    std::vector<std::unique_ptr<FuzzyClause>> m_derived;
};

// Product and bounded sum; chains are built left-deep: And(And(x, y), z).
FuzzyClause* And(FuzzyClause* a, FuzzyClause* b);
FuzzyClause* Or(FuzzyClause* a, FuzzyClause* b);
float FuzzyAnd(float p, float q);
float FuzzyOr(float p, float q);

class FuzzyConsequent {
public:
    void Init(const FuzzyModule& module);
    FuzzyConsequent& Then(FuzzyTerm* set);
    FuzzyTerm* OutputOf(int rule) const { return rule >= 0 && rule < static_cast<int>(m_outputs.size()) ? m_outputs[rule] : nullptr; }
    FuzzyVariable* OutputVariable() const { return m_variable; }
    float crispOutput = 0.0f;

private:
    friend class FuzzyModule;
    FuzzyTerm* m_pending = nullptr;
    std::vector<FuzzyTerm*> m_outputs;
    FuzzyVariable* m_variable = nullptr;
};

struct FuzzyRule {
    uint8_t index = 0;
    FuzzyClause::Node antecedent;
    FuzzyConsequent* consequent = nullptr;
    float activation = 0.0f;
    float weight = 1.0f;
};

class FuzzyModule {
public:
    explicit FuzzyModule(int capacity, const char* name = "fuzzy module");
    FuzzyModule(const FuzzyModule&) = delete;
    FuzzyModule& operator=(const FuzzyModule&) = delete;
    ~FuzzyModule();

    // Stops when the module is full.
    void AddRule(FuzzyClause* antecedent, FuzzyConsequent& consequent, float weight = 1.0f);

    // Each evaluates every rule once; the answer is also the crisp output of
    // rule 0's consequent. A zero denominator answers 0. The centroid samples
    // the output's range every `step`, at most kMaxCentroidSamples times.
    static constexpr int32_t kMaxCentroidSamples = 65536;
    float DefuzzifyCentroid(float step);
    float DefuzzifyWeightedAverage();
    float DefuzzifyFunctionWeighted(FuzzyTerm* answer);

    int Capacity() const { return m_capacity; }
    int RuleCount() const { return m_count; }
    const FuzzyRule& Rule(int i) const { return m_rules[i]; }
    int VariableCount() const { return static_cast<int>(m_variables.size()); }
    // Null past the end.
    FuzzyVariable* Variable(int i) const;
    const char* Name() const { return m_name; }

    int implication = 0;  // 0 clip, 1 scale
    int aggregation = 0;  // 0 maximum, 1 sum

    // The loader's side: the module owns what it is given.
    FuzzyVariable* AddVariable(float minimum, float maximum);
    FuzzyTerm* AdoptSet(std::unique_ptr<FuzzyTerm> set);
    void ClearVariables();

private:
    // A rule's antecedent as the module evaluates it: its conditions from the
    // deepest, each the membership of one input in one set, computed once an
    // evaluation however many rules ask for it, joined outwards by each
    // node's combination (a set-less node reads its value instead).
    struct Condition {
        const FuzzyTerm* set = nullptr;  // null: the value itself
        const float* input = nullptr;
        const TriangularFuzzySet* triangle = nullptr;  // the set, when a plain triangle
        // A singleton, or a hedge of one: its membership depends on nothing
        // but its own and its parent's fields.
        bool singleton = false;
        // A plain triangle's or singleton's membership is kept while its
        // input (bit for bit) and the revisions stay as they were.
        bool kept = false;
        uint32_t keptInput = 0;
        uint64_t keptRevision = 0;
        bool operator==(const Condition& o) const { return set == o.set && input == o.input; }
    };
    struct Step {
        uint16_t condition = 0;
        uint8_t op = 0;     // 0 product, 1 bounded sum, 2 through combine; 3 the rule's first
        bool last = false;  // the rule's last step: the activation is stored
        FuzzyCombine combine = nullptr;  // joins it to the steps before
    };
    // Each rule's output as compiled, so that a plain triangle's area and
    // centroid are read without the virtual hop while it is still the output.
    struct Output {
        const FuzzyTerm* set = nullptr;
        const TriangularFuzzySet* triangle = nullptr;
    };
    void CompileRule(int rule);
    uint16_t ConditionIndex(const Condition& condition);
    void ComputeActivations();
    float OutputAt(float x) const;
    float Store(float result);

    const char* m_name;
    uint8_t m_capacity;
    uint8_t m_count = 0;
    std::vector<FuzzyRule> m_rules;
    std::vector<Condition> m_conditions;
    std::vector<float> m_memberships;
    std::vector<Step> m_steps;
    std::vector<Output> m_compiledOutputs;
    std::vector<std::unique_ptr<FuzzyVariable>> m_variables;
    std::vector<std::unique_ptr<FuzzyTerm>> m_sets;
};

// Reads a fuzzy-set document into the module's variables and sets (in
// document order). An invalid document stops naming the file and the set.
void LoadFuzzySets(FuzzyModule& module, const char* path);
void LoadFuzzySets(FuzzyModule& module, const XmlNode* root, const char* name);
// A decimal number in the "C" form whatever the locale; text that is no
// number reads 0.
float ParseFuzzyNumber(const char* text);
