// The rule base: the documents, the terms built in code, the seven modules
// and their rules, built once when the manager is made.
#include <cstdio>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "data/StatsDatabase.h"
#include "manage/transfers/TransfersManager.h"

namespace {

// Each path serves twice: the constructor loads the document from it, and the lookups print it in
// their error text. Pass the same constant to both, or a missing set would be blamed on the wrong
// document.
const char* const kGeneralDocument = "fuzzysets/general.xml";
const char* const kNeedDocument = "fuzzysets/test1_need.xml";
const char* const kDesireDocument = "fuzzysets/test2_desire.xml";
const char* const kFinanceDocument = "fuzzysets/test1_finance.xml";
const char* const kBidDocument = "fuzzysets/test1_bidDescision.xml";
const char* const kListDocument = "fuzzysets/test1_transferList.xml";

// Shortens the lookup for the rule builders. The module and variable number decide what is found;
// the document goes into the error text alone, so a wrong path here changes the message and not
// the result.
FuzzyTerm* Find(const FuzzyModule& module, int variable, const char* name, const char* document) {
    return TransfersManager::FindNamedSet(module, variable, name, document);
}

// Wrapped in a FunctionFuzzyTerm as the output of the desire rules: an input of 0.7 gives 700, and
// 0 stays 0.
float TimesThousand(float x) { return x * 1000.0f; }

}  // namespace

// A set the rules need: missing, the rules would silently turn constant.
FuzzyTerm* TransfersManager::FindNamedSet(const FuzzyModule& module, int variable, const char* name,
                                          const char* document) {
    const FuzzyVariable* v = module.Variable(variable);
    // The variable is tested before the set because the search runs through it. Both checks count
    // on FatalErrorf not returning: after the first one v is dereferenced, and after the second
    // the set goes straight into a rule.
    if (v == nullptr) FatalErrorf("%s: variable %d is missing", document, variable);
    FuzzyTerm* set = v->FindSet(name);
    if (set == nullptr) FatalErrorf("%s: set \"%s\" of variable %d is missing", document, name, variable);
    return set;
}

// Static, so every manager shares these records and the forced search value. The constructor
// resets m_lastBidPlayer and m_repeatCount but leaves these alone, so their contents carry over
// from one manager to the next.
PlayerPrevBidInfo TransfersManager::m_playerPrevBidInfo[26];
uint32_t TransfersManager::m_forcedSearch = 0;

// Both tables are in ascending order without repeats; 8, 11 and 15 occur in both. The sizes 17 and
// 11 are written out, so a new entry needs the bound changed here and in the declaration.
const int TransfersManager::kBidReasons[17] = {0, 5, 8, 11, 14, 15, 27, 30, 31, 33, 39, 43, 44, 45, 46, 47, 50};
const int TransfersManager::kListReasons[11] = {3, 8, 10, 11, 12, 13, 15, 16, 17, 20, 21};

// Works in strict stages: modules, then outputs, then documents and the terms made in code, then
// rules, then the two relationship files. Each stage uses pointers or sets from the ones before
// it, so moving a step up can leave a lookup with nothing to find.
TransfersManager::TransfersManager() {
    // Indexed by Module, side by side with the names below. The figures follow the AddRule calls
    // of the builders: 18 for need, 9 for substitute need, 3 for desire, 25 for the price factor,
    // 51 for the bid decision, and 25 for the transfer list, which adds 24. The general module has
    // 0 because it only lends its sets. Change the figure together with the rules.
    const int capacities[kNumModules] = {0, 18, 9, 3, 25, 51, 25};
    const char* names[kNumModules] = {kGeneralDocument, "need rules", "substitute need rules", kDesireDocument,
                                      kFinanceDocument, kBidDocument, kListDocument};
    for (int m = 0; m < kNumModules; ++m) m_modules[m] = std::make_unique<FuzzyModule>(capacities[m], names[m]);
    // Ties each output to its module, which must already exist, and must happen before a builder
    // calls Then on it. The general module gets no output because it has no rules.
    m_needOut.Init(*m_modules[kNeed]);
    m_subNeedOut.Init(*m_modules[kSubNeed]);
    m_desireOut.Init(*m_modules[kDesire]);
    m_priceOut.Init(*m_modules[kPriceFactor]);
    m_bidOut.Init(*m_modules[kBidDecision]);
    m_listOut.Init(*m_modules[kTransferList]);

    LoadFuzzySets(*m_modules[kGeneral], kGeneralDocument);
    // One 0 to 1 variable backs the starter, listed and rival flags. Each flag has a single set at
    // 1.0, so a rule for the opposite case uses IsNot instead of a second set. The variable has to
    // exist before the three sets are tied to it.
    m_unit = std::make_unique<FuzzyVariable>(0.0f, 1.0f);
    m_yesStarter = std::make_unique<SingletonFuzzySet>(1.0f);
    m_unit->AddSet(m_yesStarter.get());
    // The substitute need module gets no document of its own: its rules borrow both their input
    // and output sets from this one, so editing the need document changes both modules.
    LoadFuzzySets(*m_modules[kNeed], kNeedDocument);
    FuzzyModule& desire = *m_modules[kDesire];
    LoadFuzzySets(desire, kDesireDocument);
    // The two terms made below are attached to these variables, so their absence is reported here
    // by document name, before a null pointer could be handed to AttachToVariable.
    if (desire.Variable(2) == nullptr || desire.Variable(1) == nullptr)
        FatalErrorf("%s: variables 1 and 2 are missing", kDesireDocument);
    auto wanted = std::make_unique<IndependentTriangularFuzzySet>();
    wanted->SetName("WantedRating");
    wanted->SetShape(5.0f, 0.0f, 10.0f);
    // Ownership moves into the module with AdoptSet; the member is a borrowed pointer to the same
    // object, cast back to its own type because AdoptSet hands back the general one. It must not
    // be deleted here, and it is valid for as long as the module keeps the set.
    m_wantedRating = static_cast<IndependentTriangularFuzzySet*>(desire.AdoptSet(std::move(wanted)));
    m_wantedRating->AttachToVariable(desire.Variable(2));
    auto function = std::make_unique<FunctionFuzzyTerm>(TimesThousand);
    function->SetName("Desire");
    // Same handover as for the wanted rating, but on variable 1, the desire output, where the
    // document's own "High" set is also found.
    m_desireFunction = static_cast<FunctionFuzzyTerm*>(desire.AdoptSet(std::move(function)));
    m_desireFunction->AttachToVariable(desire.Variable(1));
    LoadFuzzySets(*m_modules[kPriceFactor], kFinanceDocument);
    m_yesListed = std::make_unique<SingletonFuzzySet>(1.0f);
    m_yesListed->AttachToVariable(m_unit.get());
    LoadFuzzySets(*m_modules[kBidDecision], kBidDocument);
    m_yesRival = std::make_unique<SingletonFuzzySet>(1.0f);
    m_yesRival->AttachToVariable(m_unit.get());
    LoadFuzzySets(*m_modules[kTransferList], kListDocument);

    // Only these four modules get the two settings here. Desire and the price factor are left as
    // they are, so a changed default in FuzzyModule would alter those two and not the others.
    for (Module m : {kNeed, kSubNeed, kBidDecision, kTransferList}) {
        m_modules[m]->implication = 1;
        m_modules[m]->aggregation = 1;
    }
    // No builder may run until all the documents are loaded, since they read across modules: the
    // price factor rules take sets from the general, need, desire and bid documents, although the
    // bid rules themselves are built after them.
    BuildNeedRules();
    BuildDesireRules();
    BuildPriceFactorRules();
    BuildBidDecisionRules();
    BuildTransferListRules();
    m_lastBidPlayer = 0;
    m_repeatCount = 0;

    {
        // The inner block closes this file before the next one is opened and lets the name path be
        // used again. A file without a root node is tolerated: the member keeps its initial value,
        // whereas a missing fuzzy set ends in a fatal error.
        const char* path = "stats/countryrelationships.xml";
        XmlFile relationships(path);
        if (relationships.RootNode()) m_relationships = ReadCountryRelationships(relationships.RootNode(), path);
    }
    const char* path = "stats/clubrivalries.xml";
    XmlFile rivalries(path);
    if (rivalries.RootNode()) m_rivalries = ReadClubRivalries(rivalries.RootNode(), path);
    // Registered as the last step, so that whoever calls through the link finds a manager with its
    // rules and relationships in place.
    gStatsDatabase.Link().countryRefusal = this;
}

TransfersManager::~TransfersManager() {
    // The slot is cleared only if it still points here. If a second manager was built in the
    // meantime it has taken the slot over, and destroying the older one must not unhook it.
    if (gStatsDatabase.Link().countryRefusal == this) gStatsDatabase.Link().countryRefusal = nullptr;
}

// Fills two modules from one set of lookups. The first judges need from rating, line strength,
// season, team rating and age; the second, for substitutes, swaps season, team rating and age for
// cover.
void TransfersManager::BuildNeedRules() {
    const FuzzyModule& gen = *m_modules[kGeneral];
    const FuzzyModule& doc = *m_modules[kNeed];
    const char* g = kGeneralDocument;
    const char* n = kNeedDocument;
    // The numbers pick variables and must match the document: 0 is the output, 1 the relative
    // rating, 2 the line strength and 3 the cover. "Poor" and "Average" occur under several
    // variables, so the name alone does not identify a set.
    FuzzyTerm* none = Find(doc, 0, "None", n);
    FuzzyTerm* average = Find(doc, 0, "Average", n);
    FuzzyTerm* urgent = Find(doc, 0, "Urgent", n);
    FuzzyTerm* relPoor = Find(doc, 1, "Poor", n);
    FuzzyTerm* relAverage = Find(doc, 1, "Average", n);
    FuzzyTerm* relGood = Find(doc, 1, "Good", n);
    FuzzyTerm* linePoor = Find(doc, 2, "Poor", n);
    FuzzyTerm* lineAverage = Find(doc, 2, "Average", n);
    FuzzyTerm* lineGood = Find(doc, 2, "Good", n);
    FuzzyTerm* hardly = Find(doc, 3, "HardlyCovered", n);
    FuzzyTerm* well = Find(doc, 3, "WellCovered", n);
    FuzzyTerm* too = Find(doc, 3, "TooCovered", n);
    FuzzyTerm* early = Find(gen, 2, "Early", g);
    FuzzyTerm* midSeason = Find(gen, 2, "Average", g);
    FuzzyTerm* late = Find(gen, 2, "Late", g);
    FuzzyTerm* ratingLow = Find(gen, 1, "Low", g);
    FuzzyTerm* ratingAverage = Find(gen, 1, "Average", g);
    FuzzyTerm* ratingHigh = Find(gen, 1, "High", g);
    FuzzyTerm* young = Find(gen, 0, "Young", g);
    FuzzyTerm* middleAged = Find(gen, 0, "MiddleAged", g);
    FuzzyTerm* old = Find(gen, 0, "Old", g);

    FuzzyModule& need = *m_modules[kNeed];
    FuzzyConsequent& out = m_needOut;
    need.AddRule(RelativeRating.Is(relPoor), out.Then(urgent), 0.8f);
    need.AddRule(RelativeRating.Is(relAverage), out.Then(average), 0.8f);
    need.AddRule(RelativeRating.Is(relGood), out.Then(none), 0.8f);
    need.AddRule(LineStrength.Is(linePoor), out.Then(urgent), 0.7f);
    need.AddRule(LineStrength.Is(lineAverage), out.Then(average), 0.7f);
    need.AddRule(LineStrength.Is(lineGood), out.Then(none), 0.7f);
    // In these nine rules the team rating alone picks the output, and the season shifts the
    // weight. A low rating means urgent at 0.6 early, 0.7 in mid-season and 0.9 late, while a high
    // rating means none at 0.8 early and 0.6 afterwards.
    need.AddRule(And(SeasonProgress.Is(early), TeamRating.Is(ratingHigh)), out.Then(none), 0.8f);
    need.AddRule(And(SeasonProgress.Is(early), TeamRating.Is(ratingAverage)), out.Then(average), 0.7f);
    need.AddRule(And(SeasonProgress.Is(early), TeamRating.Is(ratingLow)), out.Then(urgent), 0.6f);
    need.AddRule(And(SeasonProgress.Is(midSeason), TeamRating.Is(ratingHigh)), out.Then(none), 0.6f);
    need.AddRule(And(SeasonProgress.Is(midSeason), TeamRating.Is(ratingAverage)), out.Then(average), 0.6f);
    need.AddRule(And(SeasonProgress.Is(midSeason), TeamRating.Is(ratingLow)), out.Then(urgent), 0.7f);
    need.AddRule(And(SeasonProgress.Is(late), TeamRating.Is(ratingHigh)), out.Then(none), 0.6f);
    need.AddRule(And(SeasonProgress.Is(late), TeamRating.Is(ratingAverage)), out.Then(average), 0.7f);
    need.AddRule(And(SeasonProgress.Is(late), TeamRating.Is(ratingLow)), out.Then(urgent), 0.9f);
    need.AddRule(Age.Is(young), out.Then(none), 0.8f);
    need.AddRule(Age.Is(middleAged), out.Then(average), 0.8f);
    need.AddRule(Age.Is(old), out.Then(urgent), 0.8f);

    FuzzyModule& sub = *m_modules[kSubNeed];
    FuzzyConsequent& subOut = m_subNeedOut;
    // The output sets are the ones used above, but they go through subOut, which belongs to this
    // module. Relative rating weighs 1.0 here against 0.8 in the need rules, and the other two
    // inputs 0.6, so it dominates.
    sub.AddRule(RelativeRating.Is(relPoor), subOut.Then(urgent), 1.0f);
    sub.AddRule(RelativeRating.Is(relAverage), subOut.Then(average), 1.0f);
    sub.AddRule(RelativeRating.Is(relGood), subOut.Then(none), 1.0f);
    sub.AddRule(Cover.Is(hardly), subOut.Then(urgent), 0.6f);
    sub.AddRule(Cover.Is(well), subOut.Then(average), 0.6f);
    sub.AddRule(Cover.Is(too), subOut.Then(none), 0.6f);
    sub.AddRule(LineStrength.Is(linePoor), subOut.Then(urgent), 0.6f);
    sub.AddRule(LineStrength.Is(lineAverage), subOut.Then(average), 0.6f);
    sub.AddRule(LineStrength.Is(lineGood), subOut.Then(none), 0.6f);
}

// All three rules conclude in the same function term, so they differ only in condition and weight:
// rating fit and high need count 1.0, youth 0.7.
void TransfersManager::BuildDesireRules() {
    const FuzzyModule& doc = *m_modules[kDesire];
    FuzzyTerm* needHigh = Find(doc, 0, "High", kDesireDocument);
    // No rule below concludes in this set. It is looked up here so that a document without it
    // stops construction, and kept in the member for use outside this builder.
    m_desireHigh = Find(doc, 1, "High", kDesireDocument);
    FuzzyTerm* young = Find(*m_modules[kGeneral], 0, "Young", kGeneralDocument);
    FuzzyModule& desire = *m_modules[kDesire];
    desire.AddRule(RatingFit.Is(m_wantedRating), m_desireOut.Then(m_desireFunction), 1.0f);
    desire.AddRule(Need.Is(needHigh), m_desireOut.Then(m_desireFunction), 1.0f);
    desire.AddRule(Age.Is(young), m_desireOut.Then(m_desireFunction), 0.7f);
}

// Combines need, price history, bid count, listing and age into increased, unchanged or decreased.
// Price history is read on two scales, variable 1 of the finance document for starters and
// variable 2 for the rest.
void TransfersManager::BuildPriceFactorRules() {
    const FuzzyModule& fin = *m_modules[kPriceFactor];
    const char* f = kFinanceDocument;
    FuzzyTerm* increased = Find(fin, 0, "Increased", f);
    FuzzyTerm* decreased = Find(fin, 0, "Decreased", f);
    FuzzyTerm* unchanged = Find(fin, 0, "Unchanged", f);
    FuzzyTerm* startPoor = Find(fin, 1, "Poor", f);
    FuzzyTerm* startAverage = Find(fin, 1, "Average", f);
    FuzzyTerm* startGood = Find(fin, 1, "Good", f);
    FuzzyTerm* subPoor = Find(fin, 2, "Poor", f);
    FuzzyTerm* subAverage = Find(fin, 2, "Average", f);
    FuzzyTerm* subGood = Find(fin, 2, "Good", f);
    FuzzyTerm* great = Find(fin, 3, "Great", f);
    const FuzzyModule& needDoc = *m_modules[kNeed];
    FuzzyTerm* urgent = Find(needDoc, 0, "Urgent", kNeedDocument);
    FuzzyTerm* average = Find(needDoc, 0, "Average", kNeedDocument);
    FuzzyTerm* none = Find(needDoc, 0, "None", kNeedDocument);
    // Need is measured here against sets from two documents: "High" from desire and the three
    // levels from need. Both must therefore describe the same range of need, or the rules would
    // contradict each other.
    FuzzyTerm* needHigh = Find(*m_modules[kDesire], 0, "High", kDesireDocument);
    const FuzzyModule& bid = *m_modules[kBidDecision];
    FuzzyTerm* countLow = Find(bid, 1, "Low", kBidDocument);
    FuzzyTerm* countAverage = Find(bid, 1, "Average", kBidDocument);
    FuzzyTerm* countHigh = Find(bid, 1, "High", kBidDocument);
    FuzzyTerm* young = Find(*m_modules[kGeneral], 0, "Young", kGeneralDocument);
    // The flag sets belong to the manager and not to a module. These are borrowed pointers, so the
    // sets have to stay alive for as long as the rules that use them.
    FuzzyTerm* starter = m_yesStarter.get();
    FuzzyTerm* listed = m_yesListed.get();

    FuzzyModule& m = *m_modules[kPriceFactor];
    FuzzyConsequent& out = m_priceOut;
    m.AddRule(Need.Is(urgent), out.Then(increased), 1.0f);
    m.AddRule(Need.Is(average), out.Then(unchanged), 1.0f);
    m.AddRule(Need.Is(none), out.Then(decreased), 1.0f);
    m.AddRule(ValueShare.Is(great), out.Then(increased), 0.3f);
    m.AddRule(And(Need.Is(needHigh), IsStarter.Is(starter)), out.Then(increased), 0.4f);
    m.AddRule(IsStarter.IsNot(starter), out.Then(decreased), 0.8f);
    // Each row must pair its history set with the matching flag: start sets with true, sub sets
    // with false. The row {subGood, none, false, decreased, 0.6} becomes: history good on the
    // substitute scale, no need and not a starter, so decreased at 0.6. Average need has no row,
    // which leaves it to the plain need rule above.
    struct Row {
        FuzzyTerm* history;
        FuzzyTerm* need;
        bool starter;
        FuzzyTerm* output;
        float weight;
    } rows[] = {
        {startGood, urgent, true, increased, 0.6f},   {startAverage, urgent, true, unchanged, 0.6f},
        {startPoor, urgent, true, decreased, 0.6f},   {startGood, none, true, decreased, 0.6f},
        {startAverage, none, true, unchanged, 0.7f},  {startPoor, none, true, unchanged, 0.7f},
        {subGood, urgent, false, increased, 0.6f},    {subAverage, urgent, false, unchanged, 0.6f},
        {subPoor, urgent, false, decreased, 0.6f},    {subGood, none, false, decreased, 0.6f},
        {subAverage, none, false, unchanged, 0.7f},   {subPoor, none, false, unchanged, 0.7f},
    };
    for (const Row& r : rows)
        m.AddRule(And(And(PriceHistory.Is(r.history), Need.Is(r.need)),
                      r.starter ? IsStarter.Is(starter) : IsStarter.IsNot(starter)),
                  out.Then(r.output), r.weight);
    m.AddRule(BidCount.Is(countLow), out.Then(decreased), 0.5f);
    m.AddRule(BidCount.Is(countAverage), out.Then(unchanged), 0.5f);
    m.AddRule(BidCount.Is(countHigh), out.Then(increased), 0.5f);
    // Adds three separate copies of one rule, which take three of the module's 25 places. What the
    // copies do together depends on the module's aggregation, which the constructor does not set
    // for this module.
    for (int i = 0; i < 3; ++i) m.AddRule(IsListed.Is(listed), out.Then(decreased), 1.0f);
    m.AddRule(Age.Is(young), out.Then(increased), 1.0f);
}

// Answers no, maybe or yes to a bid. Many rules overlap on purpose of weighing: several can fire
// with opposite answers for one player, and the weights settle how much each counts, so a changed
// weight shifts the balance against all the others.
void TransfersManager::BuildBidDecisionRules() {
    const FuzzyModule& bid = *m_modules[kBidDecision];
    const FuzzyModule& gen = *m_modules[kGeneral];
    const FuzzyModule& needDoc = *m_modules[kNeed];
    const FuzzyModule& fin = *m_modules[kPriceFactor];
    const char* b = kBidDocument;
    const char* g = kGeneralDocument;
    FuzzyTerm* no = Find(bid, 0, "No", b);
    FuzzyTerm* maybe = Find(bid, 0, "Maybe", b);
    FuzzyTerm* yes = Find(bid, 0, "Yes", b);
    FuzzyTerm* countAverage = Find(bid, 1, "Average", b);
    FuzzyTerm* countHigh = Find(bid, 1, "High", b);
    FuzzyTerm* needed = Find(bid, 2, "NeededPlayer", b);
    FuzzyTerm* quiteNeeded = Find(bid, 2, "QuiteNeededPlayer", b);
    FuzzyTerm* notNeeded = Find(bid, 2, "NotNeededPlayer", b);
    FuzzyTerm* raise25 = Find(bid, 3, "Around25Percent", b);
    FuzzyTerm* raise50 = Find(bid, 3, "Around50Percent", b);
    FuzzyTerm* raise75 = Find(bid, 3, "Around75Percent", b);
    FuzzyTerm* fundsLow = Find(bid, 4, "Low", b);
    FuzzyTerm* fundsMedium = Find(bid, 4, "Medium", b);
    FuzzyTerm* fundsHigh = Find(bid, 4, "High", b);
    FuzzyTerm* samePoor = Find(bid, 5, "Poor", b);
    FuzzyTerm* sameOk = Find(bid, 5, "Ok", b);
    FuzzyTerm* sameGood = Find(bid, 5, "Good", b);
    FuzzyTerm* coverPoor = Find(bid, 6, "Poor", b);
    FuzzyTerm* coverOk = Find(bid, 6, "Ok", b);
    FuzzyTerm* coverGood = Find(bid, 6, "Good", b);
    FuzzyTerm* gapSmall = Find(bid, 7, "Small", b);
    FuzzyTerm* gapMedium = Find(bid, 7, "Medium", b);
    FuzzyTerm* gapLarge = Find(bid, 7, "Large", b);
    FuzzyTerm* relPoor = Find(needDoc, 1, "Poor", kNeedDocument);
    FuzzyTerm* relAverage = Find(needDoc, 1, "Average", kNeedDocument);
    FuzzyTerm* relGood = Find(needDoc, 1, "Good", kNeedDocument);
    FuzzyTerm* ratingLow = Find(gen, 1, "Low", g);
    FuzzyTerm* ratingAverage = Find(gen, 1, "Average", g);
    FuzzyTerm* ratingHigh = Find(gen, 1, "High", g);
    // These are the price history sets of the price factor rules, used here for the bid measured
    // against value. Reshaping them in the finance document moves both the price asked and the
    // answer to a bid.
    FuzzyTerm* startPoor = Find(fin, 1, "Poor", kFinanceDocument);
    FuzzyTerm* startAverage = Find(fin, 1, "Average", kFinanceDocument);
    FuzzyTerm* startGood = Find(fin, 1, "Good", kFinanceDocument);
    FuzzyTerm* subPoor = Find(fin, 2, "Poor", kFinanceDocument);
    FuzzyTerm* subAverage = Find(fin, 2, "Average", kFinanceDocument);
    FuzzyTerm* subGood = Find(fin, 2, "Good", kFinanceDocument);
    FuzzyTerm* sizeSmall = Find(gen, 4, "Small", g);
    FuzzyTerm* sizeAverage = Find(gen, 4, "Average", g);
    FuzzyTerm* sizeLarge = Find(gen, 4, "Large", g);
    FuzzyTerm* fitLow = Find(gen, 5, "Low", g);
    FuzzyTerm* fitMedium = Find(gen, 5, "Medium", g);
    FuzzyTerm* fitHigh = Find(gen, 5, "High", g);
    FuzzyTerm* young = Find(gen, 0, "Young", g);
    FuzzyTerm* middleAged = Find(gen, 0, "MiddleAged", g);
    FuzzyTerm* old = Find(gen, 0, "Old", g);
    FuzzyTerm* rankHigh = Find(gen, 6, "High", g);
    FuzzyTerm* rankMedium = Find(gen, 6, "Medium", g);
    FuzzyTerm* late = Find(gen, 2, "Late", g);
    FuzzyTerm* posHigh = Find(gen, 7, "High", g);
    FuzzyTerm* posLow = Find(gen, 7, "Low", g);
    FuzzyTerm* starter = m_yesStarter.get();
    FuzzyTerm* listed = m_yesListed.get();
    FuzzyTerm* rival = m_yesRival.get();

    FuzzyModule& m = *m_modules[kBidDecision];
    FuzzyConsequent& out = m_bidOut;
    m.AddRule(RelativeRating.Is(relGood), out.Then(no), 0.8f);
    m.AddRule(RelativeRating.Is(relAverage), out.Then(maybe), 0.8f);
    m.AddRule(RelativeRating.Is(relPoor), out.Then(yes), 0.8f);
    // These come on top of the three plain rating rules. A good relative rating in a low-rated
    // team fires no at 0.8 from above and yes at 0.6 from here, so the team rating softens the
    // first answer without replacing it.
    m.AddRule(And(RelativeRating.Is(relGood), TeamRating.Is(ratingLow)), out.Then(yes), 0.6f);
    m.AddRule(And(RelativeRating.Is(relGood), TeamRating.Is(ratingAverage)), out.Then(maybe), 0.6f);
    m.AddRule(And(RelativeRating.Is(relGood), TeamRating.Is(ratingHigh)), out.Then(no), 0.6f);
    m.AddRule(Need.Is(notNeeded), out.Then(yes), 0.8f);
    m.AddRule(Need.Is(quiteNeeded), out.Then(maybe), 0.9f);
    m.AddRule(Need.Is(needed), out.Then(no), 1.0f);
    m.AddRule(And(BidToValue.Is(startGood), IsStarter.Is(starter)), out.Then(yes), 0.7f);
    m.AddRule(And(BidToValue.Is(startAverage), IsStarter.Is(starter)), out.Then(maybe), 0.8f);
    m.AddRule(And(BidToValue.Is(startPoor), IsStarter.Is(starter)), out.Then(no), 0.9f);
    m.AddRule(And(BidToValue.Is(subGood), IsStarter.IsNot(starter)), out.Then(yes), 0.9f);
    m.AddRule(And(BidToValue.Is(subAverage), IsStarter.IsNot(starter)), out.Then(maybe), 0.8f);
    m.AddRule(And(BidToValue.Is(subPoor), IsStarter.IsNot(starter)), out.Then(no), 0.7f);
    m.AddRule(SquadSize.Is(sizeSmall), out.Then(no), 0.6f);
    m.AddRule(SquadSize.Is(sizeAverage), out.Then(maybe), 0.6f);
    m.AddRule(SquadSize.Is(sizeLarge), out.Then(yes), 0.6f);
    // And and Or take two clauses at a time, hence the nesting. With a high bid count a raise near
    // 25, 50 or 75 percent leads to yes; with an average count only the 50 percent set has a rule,
    // and it leads to maybe.
    m.AddRule(And(Or(Or(BidRaise.Is(raise25), BidRaise.Is(raise50)), BidRaise.Is(raise75)), BidCount.Is(countHigh)),
              out.Then(yes), 0.5f);
    m.AddRule(And(BidCount.Is(countAverage), BidRaise.Is(raise50)), out.Then(maybe), 0.5f);
    // Adds to the bid-to-value rules and does not replace them: a good bid for a starter, raised
    // by around 75 percent, fires yes at 0.7 there and again at 0.9 here.
    m.AddRule(And(And(BidRaise.Is(raise75), BidToValue.Is(startGood)), IsStarter.Is(starter)), out.Then(yes), 0.9f);
    m.AddRule(And(And(BidRaise.Is(raise75), BidToValue.Is(subGood)), IsStarter.IsNot(starter)), out.Then(yes), 0.9f);
    m.AddRule(Funds.Is(fundsLow), out.Then(yes), 0.9f);
    m.AddRule(Funds.Is(fundsMedium), out.Then(maybe), 0.7f);
    m.AddRule(Funds.Is(fundsHigh), out.Then(no), 0.7f);
    // Fitness rank matters for starters alone; for other players none of these three rules
    // applies.
    m.AddRule(And(FitnessRank.Is(fitLow), IsStarter.Is(starter)), out.Then(yes), 0.6f);
    m.AddRule(And(FitnessRank.Is(fitMedium), IsStarter.Is(starter)), out.Then(maybe), 0.6f);
    m.AddRule(And(FitnessRank.Is(fitHigh), IsStarter.Is(starter)), out.Then(no), 0.7f);
    m.AddRule(IsListed.Is(listed), out.Then(yes), 0.9f);
    // An unlisted player leads to maybe and not to no, so being off the list does not by itself
    // speak against a sale.
    m.AddRule(IsListed.IsNot(listed), out.Then(maybe), 0.8f);
    // A full three by three grid, so each pairing of the two inputs has an answer. Where they
    // disagree, as in {samePoor, coverGood}, the answer is maybe at the lowest weight, 0.6; where
    // both are poor or both good it is no or yes at 0.9.
    struct Cell {
        FuzzyTerm* same;
        FuzzyTerm* cover;
        FuzzyTerm* output;
        float weight;
    } cells[] = {
        {samePoor, coverPoor, no, 0.9f},   {samePoor, coverOk, no, 0.8f},    {samePoor, coverGood, maybe, 0.6f},
        {sameOk, coverPoor, no, 0.7f},     {sameOk, coverOk, maybe, 0.9f},   {sameOk, coverGood, yes, 0.7f},
        {sameGood, coverPoor, maybe, 0.6f}, {sameGood, coverOk, yes, 0.8f},  {sameGood, coverGood, yes, 0.9f},
    };
    for (const Cell& c : cells)
        m.AddRule(And(SamePosition.Is(c.same), PositionCover.Is(c.cover)), out.Then(c.output), c.weight);
    m.AddRule(Age.Is(young), out.Then(no), 1.0f);
    m.AddRule(Age.Is(young), out.Then(no), 1.0f);
    m.AddRule(Age.Is(middleAged), out.Then(maybe), 0.7f);
    m.AddRule(Age.Is(old), out.Then(yes), 0.8f);
    // High and medium ranks both lead to no, at 0.9 and 0.8. There is no rule for a lower rank,
    // which therefore has no say.
    m.AddRule(StatsRank.Is(rankHigh), out.Then(no), 0.9f);
    m.AddRule(StatsRank.Is(rankMedium), out.Then(no), 0.8f);
    // One clause is shared by the five rules below, so no single rule may be treated as its sole
    // owner. High and low league positions both lead to no, and a position between them has no
    // rule; the gap runs from no when small to yes when large.
    FuzzyClause* lateStarter = And(SeasonProgress.Is(late), IsStarter.Is(starter));
    m.AddRule(And(lateStarter, LeaguePosition.Is(posHigh)), out.Then(no), 0.8f);
    m.AddRule(And(lateStarter, LeaguePosition.Is(posLow)), out.Then(no), 0.8f);
    m.AddRule(And(lateStarter, LeagueGap.Is(gapSmall)), out.Then(no), 0.8f);
    m.AddRule(And(lateStarter, LeagueGap.Is(gapMedium)), out.Then(maybe), 0.7f);
    m.AddRule(And(lateStarter, LeagueGap.Is(gapLarge)), out.Then(yes), 0.6f);
    m.AddRule(And(IsRival.Is(rival), IsStarter.Is(starter)), out.Then(no), 0.9f);
}

// Decides between no, maybe and yes for putting a player on the list, largely with sets borrowed
// from the general, bid and need documents. Its own document supplies just the gap sets and the
// answers.
void TransfersManager::BuildTransferListRules() {
    const FuzzyModule& list = *m_modules[kTransferList];
    const FuzzyModule& gen = *m_modules[kGeneral];
    const FuzzyModule& bid = *m_modules[kBidDecision];
    const FuzzyModule& needDoc = *m_modules[kNeed];
    const char* l = kListDocument;
    const char* g = kGeneralDocument;
    FuzzyTerm* smallDiff = Find(list, 0, "SmallDiff", l);
    FuzzyTerm* mediumDiff = Find(list, 0, "MediumDiff", l);
    FuzzyTerm* bigDiff = Find(list, 0, "BigDiff", l);
    // The answers are variable 1 in this document, while in the need, finance and bid documents
    // the output is variable 0. Copying a lookup from another builder would pick the wrong
    // variable.
    FuzzyTerm* no = Find(list, 1, "No", l);
    FuzzyTerm* maybe = Find(list, 1, "Maybe", l);
    FuzzyTerm* yes = Find(list, 1, "Yes", l);
    FuzzyTerm* sizeSmall = Find(gen, 4, "Small", g);
    FuzzyTerm* sizeAverage = Find(gen, 4, "Average", g);
    FuzzyTerm* sizeLarge = Find(gen, 4, "Large", g);
    FuzzyTerm* squadYoung = Find(gen, 8, "Young", g);
    FuzzyTerm* squadOld = Find(gen, 8, "Old", g);
    // The result is dropped because no rule uses a middle-aged squad. The call still has an
    // effect: construction stops if the document lacks the set.
    Find(gen, 8, "MiddleAged", g);
    FuzzyTerm* young = Find(gen, 0, "Young", g);
    FuzzyTerm* middleAged = Find(gen, 0, "MiddleAged", g);
    FuzzyTerm* old = Find(gen, 0, "Old", g);
    FuzzyTerm* fundsLow = Find(bid, 4, "Low", kBidDocument);
    FuzzyTerm* fundsMedium = Find(bid, 4, "Medium", kBidDocument);
    FuzzyTerm* fundsHigh = Find(bid, 4, "High", kBidDocument);
    FuzzyTerm* samePoor = Find(bid, 5, "Poor", kBidDocument);
    FuzzyTerm* sameOk = Find(bid, 5, "Ok", kBidDocument);
    FuzzyTerm* sameGood = Find(bid, 5, "Good", kBidDocument);
    FuzzyTerm* relPoor = Find(needDoc, 1, "Poor", kNeedDocument);
    FuzzyTerm* linePoor = Find(needDoc, 2, "Poor", kNeedDocument);
    FuzzyTerm* starter = m_yesStarter.get();

    FuzzyModule& m = *m_modules[kTransferList];
    FuzzyConsequent& out = m_listOut;
    m.AddRule(SquadSize.Is(sizeSmall), out.Then(no), 0.6f);
    m.AddRule(SquadSize.Is(sizeAverage), out.Then(maybe), 0.6f);
    m.AddRule(SquadSize.Is(sizeLarge), out.Then(yes), 0.8f);
    // Reads the player's age against the squad's. A young squad leans to listing its young players
    // at 0.7 and keeping its old ones at 0.8; an old squad does the reverse with the same weights,
    // and also keeps the middle-aged.
    m.AddRule(And(SquadAge.Is(squadYoung), Age.Is(young)), out.Then(yes), 0.7f);
    m.AddRule(And(SquadAge.Is(squadYoung), Age.Is(middleAged)), out.Then(maybe), 0.7f);
    m.AddRule(And(SquadAge.Is(squadYoung), Age.Is(old)), out.Then(no), 0.8f);
    m.AddRule(And(SquadAge.Is(squadOld), Age.Is(young)), out.Then(no), 0.8f);
    m.AddRule(And(SquadAge.Is(squadOld), Age.Is(middleAged)), out.Then(no), 0.7f);
    m.AddRule(And(SquadAge.Is(squadOld), Age.Is(old)), out.Then(yes), 0.7f);
    // Can pull against the squad age rules: a young starter in a young squad fires yes at 0.7
    // above and no at 0.8 here.
    m.AddRule(And(Age.Is(young), IsStarter.Is(starter)), out.Then(no), 0.8f);
    m.AddRule(And(Age.Is(middleAged), IsStarter.IsNot(starter)), out.Then(yes), 0.6f);
    m.AddRule(And(Age.Is(old), IsStarter.IsNot(starter)), out.Then(yes), 0.8f);
    m.AddRule(Funds.Is(fundsLow), out.Then(yes), 0.8f);
    m.AddRule(Funds.Is(fundsMedium), out.Then(maybe), 0.7f);
    m.AddRule(Funds.Is(fundsHigh), out.Then(no), 0.7f);
    // A poor relative rating leads to yes for starters at 0.8 and others at 0.7. Poor line
    // strength counts against starters alone.
    m.AddRule(And(IsStarter.Is(starter), RelativeRating.Is(relPoor)), out.Then(yes), 0.8f);
    m.AddRule(And(IsStarter.Is(starter), LineStrength.Is(linePoor)), out.Then(yes), 0.7f);
    m.AddRule(And(IsStarter.IsNot(starter), RelativeRating.Is(relPoor)), out.Then(yes), 0.7f);
    m.AddRule(SamePosition.Is(samePoor), out.Then(no), 0.6f);
    m.AddRule(SamePosition.Is(sameOk), out.Then(maybe), 0.6f);
    m.AddRule(SamePosition.Is(sameGood), out.Then(yes), 0.8f);
    // For starters alone: a small gap leads to yes and a big one to no, both at 0.8, with maybe at
    // 0.6 between them. Other players get nothing from SubGap.
    m.AddRule(And(IsStarter.Is(starter), SubGap.Is(smallDiff)), out.Then(yes), 0.8f);
    m.AddRule(And(IsStarter.Is(starter), SubGap.Is(mediumDiff)), out.Then(maybe), 0.6f);
    m.AddRule(And(IsStarter.Is(starter), SubGap.Is(bigDiff)), out.Then(no), 0.8f);
}
