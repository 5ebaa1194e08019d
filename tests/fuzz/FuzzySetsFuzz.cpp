// The transfer market's fuzzy-set documents: a compiled document read as the
// market reads one, then used: every set's membership over a grid of its
// variable, and a module whose rules map each set of the first variable to
// each set of the last, defuzzified every way at every grid point of the
// first. A document that does not hold together is refused naming it; a hang
// (a range a float cannot step through), a sanitizer report or a value that
// is not a number where the inputs are numbers is a fault.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Xml.h"
#include "manage/transfers/FuzzyLogic.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr int kGrid = 24;

volatile float gSink;

void Use(float v) { gSink = gSink + v; }

std::vector<FuzzyTerm*> Sets(const FuzzyVariable* v) {
    std::vector<FuzzyTerm*> out;
    for (FuzzyTerm* s = v->FirstSet(); s != nullptr && out.size() < 15; s = s->Next()) out.push_back(s);
    return out;
}

float GridPoint(const FuzzyVariable* v, int i) {
    return v->Minimum() + (v->Maximum() - v->Minimum()) * static_cast<float>(i) / static_cast<float>(kGrid - 1);
}

void Use(FuzzyModule& sets) {
    for (int i = 0; i < sets.VariableCount(); ++i) {
        const FuzzyVariable* v = sets.Variable(i);
        for (FuzzyTerm* s : Sets(v))
            for (int g = 0; g < kGrid; ++g) Use(s->GetMembership(GridPoint(v, g)));
    }
    if (sets.VariableCount() < 1) return;
    const FuzzyVariable* in = sets.Variable(0);
    FuzzyVariable* out = sets.Variable(sets.VariableCount() - 1);
    const std::vector<FuzzyTerm*> ins = Sets(in), outs = Sets(out);
    if (ins.empty() || outs.empty()) return;
    FuzzyModule module(static_cast<int>(ins.size() * outs.size()), "fuzz module");
    std::vector<std::unique_ptr<FuzzyClause>> clauses;
    FuzzyConsequent consequent;
    consequent.Init(module);
    for (FuzzyTerm* a : ins)
        for (FuzzyTerm* b : outs) {
            clauses.push_back(std::make_unique<FuzzyClause>());
            module.AddRule(clauses.back()->Is(a), consequent.Then(b));
        }
    for (int g = 0; g < kGrid; ++g) {
        for (auto& c : clauses) c->Set(GridPoint(in, g));
        Use(module.DefuzzifyCentroid(1.0f));
        Use(module.DefuzzifyWeightedAverage());
        Use(module.DefuzzifyFunctionWeighted(outs[0]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    for (const std::string& path : fuzz::DiscFiles(".cml"))
        if (path.find("fuzzysets/") != std::string::npos) seeds.push_back({path, fuzz::ReadDiscFile(path)});
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::HeapCopy copy(data, size);
    XmlFile file;
    fuzz::Run([&] {
        file.Attach(copy.data(), copy.size(), "fuzzysets/fuzz.xml");
        if (file.RootNode() == nullptr) return;
        auto sets = std::make_unique<FuzzyModule>(0, "fuzz sets");
        LoadFuzzySets(*sets, file.RootNode(), "fuzzysets/fuzz.xml");
        Use(*sets);
    });
    return 0;
}
