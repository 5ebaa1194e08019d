/*
 * Turns numeric inputs into one crisp number by weighted fuzzy rules. Sets are linked into a
 * variable in order of their peaks and shaped from their neighbours; clauses then join memberships
 * into conditions, and AddRule compiles each condition into a flat list of steps. A defuzzify call
 * computes every rule's activation first and then blends the output sets. Sets need their final
 * shape before hedges are made from them, and Then must be called before each AddRule that is to
 * have an output. Most links are raw pointers, so variables, sets, clauses and consequents must
 * outlive the rules that use them.
 */
#include "manage/transfers/FuzzyLogic.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "core/CrashScreen.h"

// ---- Variables ----------------------------------------------------------------

FuzzyTerm* FuzzyVariable::FindSet(const char* name) const {
    // Of two sets with the same name, the one earlier in peak order is found. Hedged terms bear
    // their parent's name, but MakeHedged does not link them here, so the name leads to the plain
    // set.
    for (FuzzyTerm* set = m_head; set != nullptr; set = set->m_next)
        if (std::strcmp(set->Name(), name) == 0) return set;
    return nullptr;
}

// The peak must be set before this call, as the place in the list is not looked at again
// afterwards. Into peaks 10, 20, 20 a new 15 goes before the first 20, and a new 20 goes after
// both. The set must not be in a list already, since its links are cleared.
void FuzzyVariable::AddSet(FuzzyTerm* set) {
    set->AttachToVariable(this);
    set->m_previous = set->m_next = nullptr;
    set->Touch();
    if (m_head == nullptr) {
        m_head = set;
        return;
    }
    // Before the first set of a strictly higher peak, so that sets with
    // equal peaks keep their document order and the list stays sorted.
    FuzzyTerm* last = nullptr;
    for (FuzzyTerm* r = m_head; r != nullptr; last = r, r = r->m_next) {
        if (set->GetPeakForSide(0) < r->GetPeakForSide(0)) {
            set->m_next = r;
            set->m_previous = r->m_previous;
            if (r->m_previous) {
                r->m_previous->m_next = set;
                // A neighbour's foot can lie at this set's peak, so both neighbours are touched to
                // make memberships kept for them count as outdated.
                r->m_previous->Touch();
            } else {
                m_head = set;
            }
            r->m_previous = set;
            r->Touch();
            return;
        }
    }
    last->m_next = set;
    last->Touch();
    set->m_previous = last;
}

// Must run once all sets of the variable are linked, because feet come from the neighbours.
// Returns the first set that could not be shaped, or null when all went well, so the caller can
// name the culprit.
FuzzyTerm* FuzzyVariable::ShapeSets() {
    for (FuzzyTerm* set = m_head; set != nullptr; set = set->m_next) {
        // The independent kind is tested first because it is a triangle too and would match the
        // second cast, which ignores feet of its own.
        if (auto* independent = dynamic_cast<IndependentTriangularFuzzySet*>(set)) {
            if (!independent->ResolveFeet()) return set;
        } else if (auto* triangle = dynamic_cast<TriangularFuzzySet*>(set)) {
            if (triangle->IsDefined() && triangle->TakesFeetFromNeighbours() && !triangle->ShapeFromNeighbours())
                return set;
        }
    }
    return nullptr;
}

// ---- Terms --------------------------------------------------------------------

FuzzyTerm::~FuzzyTerm() = default;

void FuzzyTerm::AttachToVariable(FuzzyVariable* variable) {
    m_variable = variable;
    Touch();
    // A plain term needs only the pointer and the new revision; what follows is for hedged terms.
    if (!m_hedge || variable == nullptr) return;
    // A hedged term's area and centroid are sampled once, here, rather
    // than at every evaluation. The slope term looks one unit ahead.
    const float lo = variable->Minimum(), hi = variable->Maximum();
    // A range of 0 to 100 is sampled every 0.1. The samples see the parent as it is now: if its
    // peak or feet change later, the hedge's membership follows but this centroid does not.
    const float d = (hi - lo) / 1000.0f;
    float sumY = 0.0f, sumXY = 0.0f;
    for (float x = lo; x < hi; x += d) {
        const float y0 = GetMembership(x);
        const float y1 = GetMembership(x + 1.0f);
        m_area += y0 * d + (y1 - y0) * d;
        sumY += y0;
        sumXY += x * y0;
    }
    // A term with no membership anywhere in the range gets centroid 0 instead of a division by
    // zero.
    m_centroid = sumY != 0.0f ? sumXY / sumY : 0.0f;
}

float FuzzyTerm::GetScaledArea(float, float activation) const {
    // Only a hedged term attached to a variable has a sampled area. Any other term answered by
    // this base version weighs 0 and drops out of the weighted average.
    return m_hedge && m_variable ? m_area * activation : 0.0f;
}

float FuzzyTerm::GetCentroid(float, float) const {
    return m_hedge && m_variable && m_parent ? m_centroid : 0.0f;
}

float FuzzyTerm::GetMembership(float x) const {
    // Inputs outside the variable's range count as its nearest end, so an outlier gets the
    // membership of the edge.
    if (m_variable) x = std::clamp(x, m_variable->Minimum(), m_variable->Maximum());
    // The parent is asked through this same method, so hedges can be stacked: each applies itself
    // to the result of the one below.
    if (m_hedge) return m_parent ? m_hedge->Apply(m_parent->GetMembership(x)) : 0.0f;
    return Membership(x);
}

FuzzyTerm* FuzzyTerm::MakeNot() { return MakeHedged(std::make_unique<NotHedge>()); }
FuzzyTerm* FuzzyTerm::MakeVery() { return MakeHedged(std::make_unique<VeryHedge>()); }
FuzzyTerm* FuzzyTerm::MakeFairly() { return MakeHedged(std::make_unique<FairlyHedge>()); }

// Each call creates a new term, owned by this one and valid only as long as it lives. The range is
// checked first because the sampling needs a minimum below the maximum.
FuzzyTerm* FuzzyTerm::MakeHedged(std::unique_ptr<FuzzyHedge> hedge) {
    if (m_variable && !(m_variable->Minimum() < m_variable->Maximum()))
        FatalErrorf("fuzzy set %s: a hedge on a variable whose minimum %g is not below its maximum %g", Name(),
                    m_variable->Minimum(), m_variable->Maximum());
    auto term = std::make_unique<FuzzyTerm>();
    term->m_parent = this;
    term->m_hedge = std::move(hedge);
    term->SetName(m_name.c_str());
    FuzzyTerm* raw = term.get();
    m_derived.push_back(std::move(term));
    // Attached last: attaching samples the membership, which needs the parent and the hedge in
    // place.
    raw->AttachToVariable(m_variable);
    return raw;
}

// ---- Triangles ----------------------------------------------------------------

float TriangularFuzzySet::GetScaledArea(float, float activation) const { return m_area * activation; }

float TriangularFuzzySet::GetCentroid(float, float) const { return m_centroid; }

bool TriangularFuzzySet::HasFoot(int side) const { return (side == 0 ? m_previous : m_next) != nullptr; }

float TriangularFuzzySet::GetFoot(int side) const {
    // Each neighbour is asked for its peak on the side facing this set. At the end of the list the
    // foot falls on the set's own peak, so that side has no width.
    if (side == 0) return m_previous ? m_previous->GetPeakForSide(1) : m_peak;
    return m_next ? m_next->GetPeakForSide(0) : m_peak;
}

// Drops the cached feet so that they are read from the neighbours again. Area and centroid keep
// their old values until ShapeSets runs.
void TriangularFuzzySet::SetPeakFromPoint(float x) {
    m_peak = x;
    Touch();
    m_feetCached = false;
    m_takeFeet = true;
    m_shaped = false;
    MarkDefined();
}

// The triangle has height 1, so its area is half its base, and its centroid is the mean of its
// three corners. With feet 0 and 10 and the peak at 2, the midpoint is 5, the area 5 and the
// centroid 5 - 3 / 3 = 4. The peak must be set before the call.
void TriangularFuzzySet::ComputeGeometry(float left, float right) {
    Touch();
    m_feet[0] = left;
    m_feet[1] = right;
    m_feetCached = true;
    m_baseWidth = right - left;
    m_halfWidth = m_baseWidth / 2.0f;
    m_midpoint = left + m_halfWidth;
    m_area = m_halfWidth;
    m_midpointIsPeak = m_midpoint == m_peak;
    m_peakLeftOfMidpoint = m_peak < m_midpoint;
    m_midMinusPeak = m_midpoint - m_peak;
    m_midMinusPeakSquared = m_midMinusPeak * m_midMinusPeak;
    m_centroid = m_midpointIsPeak ? m_peak : m_midpoint - m_midMinusPeak / 3.0f;
}

bool TriangularFuzzySet::ShapeFromNeighbours() {
    // A set alone on its variable has no feet to take and cannot be shaped.
    if (m_previous == nullptr && m_next == nullptr) return false;
    m_shaped = true;
    const float p = m_peak;
    if (m_previous == nullptr) {
        // The first set also covers the stretch from the minimum to its peak. With minimum 0, peak
        // 20 and the next peak at 50, the triangle gives centroid 30 and area 15; the stretch then
        // moves them to 20 and 35. Both are computed afresh first, so shaping twice does not add
        // the stretch twice.
        ComputeGeometry(p, m_next->GetPeak());
        const float lo = m_variable ? m_variable->Minimum() : p;
        m_centroid -= (p - lo) * 0.5f;
        m_area += p - lo;
    } else if (m_next == nullptr) {
        // The mirror case for the last set: the stretch from its peak to the maximum is added on
        // the right.
        ComputeGeometry(m_previous->GetPeak(), p);
        const float hi = m_variable ? m_variable->Maximum() : p;
        m_centroid += (hi - p) * 0.5f;
        m_area += hi - p;
    } else {
        ComputeGeometry(m_previous->GetPeak(), m_next->GetPeak());
    }
    return true;
}

float TriangularFuzzySet::Membership(float x) const { return TriangleMembership(x); }

bool IndependentTriangularFuzzySet::HasFoot(int side) const {
    // -1 marks a foot that was not given, so a foot cannot be placed at exactly -1. Such a side
    // falls back to the neighbour.
    return (side == 0 ? m_leftFoot : m_rightFoot) != -1.0f || TriangularFuzzySet::HasFoot(side);
}

float IndependentTriangularFuzzySet::GetFoot(int side) const {
    const float foot = side == 0 ? m_leftFoot : m_rightFoot;
    return foot != -1.0f ? foot : TriangularFuzzySet::GetFoot(side);
}

void IndependentTriangularFuzzySet::SetShape(float peak, float left, float right) {
    m_peak = peak;
    Touch();
    m_leftFoot = left;
    m_rightFoot = right;
    m_shaped = false;
    m_takeFeet = false;
    MarkDefined();
    // A foot that was not given is taken from whatever neighbours are linked now, or from the
    // peak. ResolveFeet repeats this once the list is complete.
    ComputeGeometry(GetFoot(0), GetFoot(1));
}

bool IndependentTriangularFuzzySet::ResolveFeet() {
    // Fails when a side has neither a foot of its own nor a neighbour to supply one.
    if (!HasFoot(0) || !HasFoot(1)) return false;
    ComputeGeometry(GetFoot(0), GetFoot(1));
    return true;
}

void GaussianFuzzySet::SetCentreAndWidth(float centre, float width) {
    m_peak = centre;
    Touch();
    m_width = width;
    m_shaped = false;
    m_takeFeet = false;
    MarkDefined();
}

float GaussianFuzzySet::Membership(float x) const {
    // A zero width would divide by zero below; such a set has no members, not even at its centre.
    if (m_width == 0.0f) return 0.0f;
    const float d = x - m_peak;
    // At one width from the centre the membership is about 0.61: centre 50, width 10 and x 60 give
    // exp(-100 / 200).
    return std::exp(-(d * d) / (2.0f * m_width * m_width));
}

// ---- Clauses ------------------------------------------------------------------

float FuzzyAnd(float p, float q) { return p * q; }
// A sum capped at 1, not the larger of the two: 0.3 and 0.4 give 0.7, while 0.7 and 0.6 give 1.
float FuzzyOr(float p, float q) { return std::min(1.0f, p + q); }

// New clauses belong to the clause they come from, so a whole expression lives as long as its
// first clause.
FuzzyClause* FuzzyClause::Derive() {
    auto clause = std::make_unique<FuzzyClause>();
    FuzzyClause* raw = clause.get();
    m_derived.push_back(std::move(clause));
    return raw;
}

// The condition goes into a copy and this clause stays as it was, so one input clause can serve
// many rules. The input is copied as a pointer, so later changes of the variable behind it are
// seen.
FuzzyClause* FuzzyClause::Is(FuzzyTerm* set) {
    FuzzyClause* c = Derive();
    c->m_value = m_value;
    c->m_left = m_left;
    c->m_combine = m_combine;
    c->m_input = m_input;
    c->m_set = set;
    return c;
}

FuzzyClause* FuzzyClause::IsNot(FuzzyTerm* set) { return Is(set ? set->MakeNot() : nullptr); }

// The combined clause is owned by a, carries b's condition and points back
// at a.
FuzzyClause* And(FuzzyClause* a, FuzzyClause* b) {
    // Chains grow on the left: b's own m_left is not carried over, so a longer expression belongs
    // in a.
    FuzzyClause* c = a->Derive();
    c->m_value = b->m_value;
    c->m_set = b->m_set;
    c->m_input = b->m_input;
    c->m_left = a;
    c->m_combine = FuzzyAnd;
    return c;
}

FuzzyClause* Or(FuzzyClause* a, FuzzyClause* b) {
    FuzzyClause* c = And(a, b);
    c->m_combine = FuzzyOr;
    return c;
}

float FuzzyClause::Node::Evaluate() const {
    const float x = input ? *input : value;
    // Without a set the clause answers its stored value, and anything to its left is not
    // evaluated. CompileRule follows the same rule.
    if (set == nullptr) return value;
    float m = set->GetMembership(x);
    if (left) m = combine(m, left->Evaluate());
    return m;
}

float FuzzyClause::Evaluate() const { return Fields().Evaluate(); }


// ---- Consequents and modules --------------------------------------------------

void FuzzyConsequent::Init(const FuzzyModule& module) {
    // One output slot per possible rule, so a rule finds its output set by its own index. Earlier
    // outputs are dropped.
    m_outputs.assign(static_cast<size_t>(module.Capacity()), nullptr);
    m_variable = nullptr;
    m_pending = nullptr;
}

// The set is only held as pending until the next AddRule puts it into that rule's slot. The output
// variable changes at once.
FuzzyConsequent& FuzzyConsequent::Then(FuzzyTerm* set) {
    m_pending = set;
    m_variable = set ? set->Variable() : nullptr;
    return *this;
}

FuzzyModule::FuzzyModule(int capacity, const char* name) : m_name(name) {
    // The capacity is kept in a uint8_t, so the range is checked before the cast could cut it.
    if (capacity < 0 || capacity > 255) FatalErrorf("%s: rule capacity %d is not 0 to 255", name, capacity);
    m_capacity = static_cast<uint8_t>(capacity);
    // Sized once and for all: compiled conditions keep addresses of values inside these rules, and
    // a later resize would leave them dangling.
    m_rules.resize(m_capacity);
}

FuzzyModule::~FuzzyModule() = default;

FuzzyVariable* FuzzyModule::Variable(int i) const {
    return i >= 0 && i < VariableCount() ? m_variables[static_cast<size_t>(i)].get() : nullptr;
}

FuzzyVariable* FuzzyModule::AddVariable(float minimum, float maximum) {
    // Each variable is allocated separately, so the returned pointer stays valid when the vector
    // grows.
    m_variables.push_back(std::make_unique<FuzzyVariable>(minimum, maximum));
    return m_variables.back().get();
}

FuzzyTerm* FuzzyModule::AdoptSet(std::unique_ptr<FuzzyTerm> set) {
    // This only takes ownership; linking the set into a variable is AddSet's work.
    m_sets.push_back(std::move(set));
    return m_sets.back().get();
}

// The rules and compiled conditions are not cleared and still point at the freed sets, so they
// must not be evaluated after this.
void FuzzyModule::ClearVariables() {
    m_variables.clear();
    m_sets.clear();
}

void FuzzyModule::AddRule(FuzzyClause* antecedent, FuzzyConsequent& consequent, float weight) {
    if (m_count >= m_capacity) FatalErrorf("%s: more than %d rules", m_name, m_capacity);
    if (consequent.m_outputs.size() < m_capacity) consequent.m_outputs.resize(m_capacity, nullptr);
    FuzzyRule& rule = m_rules[m_count];
    rule.index = m_count;
    // The outermost node is copied into the rule, but the clauses to its left are reached through
    // pointers and must stay alive. The consequent is kept by address too.
    rule.antecedent = antecedent ? antecedent->Fields() : FuzzyClause::Node{};
    rule.consequent = &consequent;
    rule.activation = 0.0f;
    rule.weight = weight;
    consequent.m_outputs[m_count] = consequent.m_pending;
    // The pending set is used up, so another AddRule without a Then in between gets no output.
    consequent.m_pending = nullptr;
    CompileRule(m_count);
    ++m_count;
}

// The set when its membership is TriangularFuzzySet's own, unhedged (a
// derived class may answer otherwise: the virtual path serves it).
static const TriangularFuzzySet* PlainTriangle(const FuzzyTerm* set) {
    if (set == nullptr) return nullptr;
    // The exact type is compared, because a cast would also accept derived classes whose
    // membership may differ.
    const std::type_info& type = typeid(*set);
    if (type != typeid(TriangularFuzzySet) && type != typeid(IndependentTriangularFuzzySet)) return nullptr;
    return static_cast<const TriangularFuzzySet*>(set);
}

uint16_t FuzzyModule::ConditionIndex(const Condition& condition) {
    // Rules with the same set and input share one entry, so that membership is computed once per
    // evaluation however many rules ask for it.
    for (size_t i = 0; i < m_conditions.size(); ++i)
        if (m_conditions[i] == condition) return static_cast<uint16_t>(i);
    if (m_conditions.size() > 0xFFFF) FatalErrorf("%s: more than 65536 conditions", m_name);
    m_conditions.push_back(condition);
    m_conditions.back().triangle = PlainTriangle(condition.set);
    if (const FuzzyTerm* set = condition.set) {
        // Looks through one hedge to the set below it. A singleton under two hedges is not marked
        // and takes the general path.
        const FuzzyTerm* base = set->Parent() && typeid(*set) == typeid(FuzzyTerm) ? set->Parent() : set;
        m_conditions.back().singleton = typeid(*base) == typeid(SingletonFuzzySet);
    }
    m_memberships.push_back(0.0f);
    return static_cast<uint16_t>(m_conditions.size() - 1);
}

// The antecedent's chain is walked as its nodes would evaluate themselves:
// a node with a set reads its input (the deeper clauses live, as the chain
// would reach them), one without answers its value and ends the chain.
void FuzzyModule::CompileRule(int rule) {
    std::vector<Step> chain;
    const FuzzyClause::Node* top = &m_rules[static_cast<size_t>(rule)].antecedent;
    FuzzyClause::Node node = *top;
    const float* valueAt = &top->value;
    for (;;) {
        if (node.set == nullptr) {
            chain.push_back({ConditionIndex({nullptr, valueAt, nullptr}), 0, false, nullptr});
            break;
        }
        chain.push_back({ConditionIndex({node.set, node.input ? node.input : valueAt, nullptr}), 0, false, node.combine});
        if (node.left == nullptr) break;
        // The address is taken before node is overwritten, as the next line replaces the very link
        // it is read through.
        valueAt = node.left->ValueAddress();
        node = node.left->Fields();
    }
    // The deepest condition first; each outer one combines with the result.
    for (Step& step : chain) step.op = step.combine == FuzzyAnd ? 0 : step.combine == FuzzyOr ? 1 : 2;
    // The deepest condition has nothing to join, so it starts the result. For And(And(a, b), c)
    // the chain is c, b, a and the stored steps are a, b, c, with c marked as the last.
    chain.back().op = 3;
    chain.back().combine = nullptr;
    chain.front().last = true;
    m_steps.insert(m_steps.end(), chain.rbegin(), chain.rend());
    const size_t r = static_cast<size_t>(rule);
    if (m_compiledOutputs.size() <= r) m_compiledOutputs.resize(r + 1);
    const FuzzyTerm* output = m_rules[r].consequent->OutputOf(rule);
    m_compiledOutputs[r] = {output, PlainTriangle(output)};
}

void FuzzyModule::ComputeActivations() {
    // Raw pointers: the stores to the memberships and activations would
    // otherwise make the compiler reload every vector's bounds.
    Condition* conditions = m_conditions.data();
    float* memberships = m_memberships.data();
    const size_t conditionCount = m_conditions.size();
    for (size_t c = 0; c < conditionCount; ++c) {
        Condition& condition = conditions[c];
        float m;
        if (const TriangularFuzzySet* triangle = condition.triangle) {
            const float input = *condition.input;
            uint32_t bits;
            // The bits are compared instead of the float, so that an unchanged NaN counts as equal
            // and 0 differs from -0.
            std::memcpy(&bits, &input, sizeof bits);
            const uint64_t revision = triangle->Revision();
            // Skipping is sound because memberships[c] still holds the value of the earlier
            // evaluation.
            if (condition.kept && condition.keptInput == bits && condition.keptRevision == revision) continue;
            // GetMembership's clamp, then the triangle's own arithmetic.
            const FuzzyVariable* variable = triangle->Variable();
            const float x = variable ? std::clamp(input, variable->Minimum(), variable->Maximum()) : input;
            m = triangle->TriangleMembership(x);
            // Feet read from the neighbours may move without this set's
            // revision: kept only when they are copied here.
            condition.kept = triangle->FeetCached();
            condition.keptInput = bits;
            condition.keptRevision = revision;
        } else if (condition.singleton) {
            const float input = *condition.input;
            uint32_t bits;
            std::memcpy(&bits, &input, sizeof bits);
            const FuzzyTerm* parent = condition.set->Parent();
            // Both counts only grow: their sum moves whenever either does.
            const uint64_t revision = condition.set->Revision() + (parent ? parent->Revision() : 0);
            if (condition.kept && condition.keptInput == bits && condition.keptRevision == revision) continue;
            m = condition.set->GetMembership(input);
            condition.kept = true;
            condition.keptInput = bits;
            condition.keptRevision = revision;
        } else {
            m = condition.set ? condition.set->GetMembership(*condition.input) : *condition.input;
        }
        memberships[c] = m;
    }
    // Each rule's steps in turn: its first starts the result, each next one
    // joins it (product, bounded sum or its own combination), its last
    // stores the activation. The two usual joins are FuzzyAnd's and
    // FuzzyOr's arithmetic, written out.
    FuzzyRule* rule = m_rules.data();
    const Step* step = m_steps.data();
    for (int r = 0, count = m_count; r < count; ++r, ++rule) {
        // The steps of all rules lie one after another in rule order, and each rule has at least
        // one, so a single pointer walks through them all.
        float m = memberships[step->condition];
        for (bool last = step->last; !last;) {
            ++step;
            const float p = memberships[step->condition];
            if (step->op == 0) m = p * m;
            else if (step->op == 1) m = std::min(1.0f, p + m);
            else m = step->combine(p, m);
            last = step->last;
        }
        ++step;
        // Memberships 0.5 and 0.8 joined by FuzzyAnd give 0.4; with weight 0.5 the activation is
        // 0.2.
        rule->activation = m * rule->weight;
    }
}

// Uses the activations as they stand, so ComputeActivations must have run. With membership 0.7 and
// activation 0.4, implication 0 clips to 0.4 and implication 1 scales to 0.28. Aggregation 0 keeps
// the highest rule and 1 adds them up without a cap.
float FuzzyModule::OutputAt(float x) const {
    float y = 0.0f;
    for (int i = 0; i < m_count; ++i) {
        const FuzzyRule& rule = m_rules[i];
        const FuzzyTerm* set = rule.consequent->OutputOf(i);
        const float m = set ? set->GetMembership(x) : 0.0f;
        float implied = 0.0f;
        if (implication == 0) implied = std::min(m, rule.activation);
        else if (implication == 1) implied = m * rule.activation;
        if (aggregation == 0) y = std::max(y, implied);
        else if (aggregation == 1) y += implied;
        else return 0.0f;
    }
    return y;
}

float FuzzyModule::Store(float result) {
    // The result is left in the first rule's consequent only; with no rules it is just returned.
    if (m_count > 0) m_rules[0].consequent->crispOutput = result;
    return result;
}

float FuzzyModule::DefuzzifyCentroid(float step) {
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (m_count == 0 || !(step > 0.0f)) return Store(0.0f);
    ComputeActivations();
    // The first rule's consequent sets the axis on which the outputs of all rules are sampled.
    const FuzzyVariable* variable = m_rules[0].consequent->OutputVariable();
    if (variable == nullptr) return Store(0.0f);
    // The samples are counted, not stepped to by adding: past 2^24 steps
    // from zero, x + step is x again. A range wider than the samples allow
    // is sampled at that many evenly spread points.
    const float lo = variable->Minimum();
    const double span = double(variable->Maximum()) - double(lo);
    if (!(span >= 0.0)) return Store(0.0f);
    // Both ends are counted: a span of 100 with step 5 gives 21 samples.
    double samples = std::floor(span / double(step)) + 1.0;
    float stride = step;
    if (!(samples <= double(kMaxCentroidSamples))) {
        samples = double(kMaxCentroidSamples);
        stride = float(span / double(kMaxCentroidSamples - 1));
    }
    float sumXY = 0.0f, sumY = 0.0f;
    for (int32_t i = 0; i < int32_t(samples); ++i) {
        const float x = lo + float(i) * stride;
        const float y = OutputAt(x);
        sumXY += x * y;
        sumY += y;
    }
    return Store(sumY != 0.0f ? sumXY / sumY : 0.0f);
}

// Averages the output sets' centroids, each weighted by its area times the rule's activation. Two
// sets of area 10 with centroids 20 and 80 and activations 0.25 and 0.75 give (50 + 600) / 10 =
// 65. It needs no sampling along the output range.
float FuzzyModule::DefuzzifyWeightedAverage() {
    if (m_count == 0) return 0.0f;
    ComputeActivations();
    const FuzzyVariable* variable = m_rules[0].consequent->OutputVariable();
    const float top = variable ? variable->Maximum() : 0.0f;
    float sumWC = 0.0f, sumW = 0.0f;
    const FuzzyRule* rules = m_rules.data();
    const Output* compiled = m_compiledOutputs.data();
    const int count = m_count;
    // The rules mostly share one consequent: its outputs are looked up once.
    const FuzzyConsequent* consequent = nullptr;
    FuzzyTerm* const* outputs = nullptr;
    int outputCount = 0;
    for (int i = 0; i < count; ++i) {
        const FuzzyRule& rule = rules[i];
        if (rule.consequent != consequent) {
            consequent = rule.consequent;
            outputs = consequent->m_outputs.data();
            outputCount = static_cast<int>(consequent->m_outputs.size());
        }
        const FuzzyTerm* set = i < outputCount ? outputs[i] : nullptr;
        // A rule without an output set adds to neither sum, so it does not pull the average
        // towards 0.
        if (set == nullptr) continue;
        // The shortcut holds only while the consequent still names the set seen when the rule was
        // compiled; otherwise the virtual calls below answer.
        if (compiled[i].set == set && compiled[i].triangle) {
            // TriangularFuzzySet's GetScaledArea and GetCentroid.
            const float wA = compiled[i].triangle->Area() * rule.activation;
            sumWC += wA * compiled[i].triangle->Centroid();
            sumW += wA;
            continue;
        }
        const float wA = set->GetScaledArea(top, rule.activation);
        sumWC += wA * set->GetCentroid(top, rule.activation);
        sumW += wA;
    }
    return Store(sumW != 0.0f ? sumWC / sumW : 0.0f);
}

float FuzzyModule::DefuzzifyFunctionWeighted(FuzzyTerm* answer) {
    if (m_count == 0) return 0.0f;
    ComputeActivations();
    // The function is taken from the first rule's output and applied to the activations of all
    // rules. If that output is of another kind, every rule adds 0.
    const auto* function = dynamic_cast<const FunctionFuzzyTerm*>(m_rules[0].consequent->OutputOf(0));
    float sum = 0.0f, sumW = 0.0f;
    for (int i = 0; i < m_count; ++i) {
        const FuzzyRule& rule = m_rules[i];
        sum += rule.weight * (function ? function->Apply(rule.activation) : 0.0f);
        sumW += rule.weight;
    }
    const float o = sumW != 0.0f ? sum / sumW : 0.0f;
    // The stored result is not the average itself but its membership in the answer set, or 0
    // without one.
    return Store(answer ? answer->GetMembership(o) : 0.0f);
}
