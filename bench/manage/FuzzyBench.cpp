// The 51-rule bid-decision module's weighted average against a reference in
// the same run: the same rules over memberships computed beforehand, in one
// flat loop. Then a whole DecideOnBid with the seller's load. Prints the
// times and the ratio of the first two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "data/Currency.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/transfers/TransfersManager.h"
#include "tests/common/SampleDisc.h"
#include "tests/data/StatsWorldFixture.h"

namespace {

// Times a fuzzy module's own evaluation, a flattened copy of its rules, and a whole bid decision,
// all on one World built at first use. World loads a generated database and sets the manager's
// inputs to fixed values. FlatRules reads those inputs through the module's rules once, when it is
// constructed, and its Evaluate then does arithmetic over plain arrays only. The two results are
// comparable only while the inputs stay as they were set.
struct World {
    MemoryFileSource source;
    std::unique_ptr<TransfersManager> manager;
    World() {
        test::SampleDisc::Mount();
        source.files = GenerateWorldFromText(SampleWorldText());
        // Without generated files there is nothing to load, so the run stops here instead of
        // timing an empty world.
        if (source.files.empty()) std::abort();
        LoadIntoGameDatabase(source);
        // This has to follow the load, because the team count and the ratings that decide the
        // balances come from the database.
        for (int16_t t = 0; t < gStatsDatabase.NumTeams(); ++t)
            gStatsDatabase.SetTeamBankBalance(t, CurrencyLogic::GetStartingBankBalance(gStatsDatabase.GetTeamRating(t)));
        manager = std::make_unique<TransfersManager>();
        // A mid-table starter judged late in the season.
        TransfersManager& m = *manager;
        m.RelativeRating.Set(3);
        m.TeamRating.Set(65);
        m.Need.Set(0.6f);
        m.BidToValue.Set(120);
        m.IsStarter.Set(1);
        m.SquadSize.Set(23);
        m.BidRaise.Set(40);
        m.BidCount.Set(2);
        m.Funds.Set(0.9f);
        m.FitnessRank.Set(60);
        m.IsListed.Set(0);
        m.SamePosition.Set(2);
        m.PositionCover.Set(0.6f);
        m.Age.Set(27);
        m.StatsRank.Set(6);
        m.SeasonProgress.Set(80);
        m.LeaguePosition.Set(40);
        m.LeagueGap.Set(30);
        m.IsRival.Set(0);
    }
};

World& TheWorld() {
    // Never deleted, so the manager and its modules stay valid for every benchmark.
    static World* world = new World();
    return *world;
}

void BM_BidModule(benchmark::State& state) {
    FuzzyModule& module = TheWorld().manager->GetModule(TransfersManager::kBidDecision);
    for (auto _ : state) benchmark::DoNotOptimize(module.DefuzzifyWeightedAverage());
}
BENCHMARK(BM_BidModule);

// The same rules flattened: every condition's membership computed once,
// then per rule the combination, the weight and the weighted average.
struct FlatRules {
    std::vector<float> membership;
    std::vector<uint8_t> isOr;  // the combination joining a condition to the next
    std::vector<int> end;       // one past each rule's last condition
    std::vector<float> weight, area, centroid;

    explicit FlatRules(const FuzzyModule& module) {
        for (int r = 0; r < module.RuleCount(); ++r) {
            const FuzzyRule& rule = module.Rule(r);
            // Follows the rule's chain of conditions through left until it ends. Each rule adds at
            // least one entry, and Evaluate relies on that when it reads a rule's first membership
            // without a check.
            for (FuzzyClause::Node n = rule.antecedent;;) {
                // A node with a set is looked up at its live input if it has one, else at its
                // stored value; a node without a set supplies its value directly as the
                // membership.
                membership.push_back(n.set ? n.set->GetMembership(n.input ? *n.input : n.value) : n.value);
                isOr.push_back(n.combine == FuzzyOr);
                if (n.left == nullptr) break;
                n = n.left->Fields();
            }
            end.push_back(static_cast<int>(membership.size()));
            // Area and centroid are taken once with the fixed arguments 0 and 1; Evaluate scales
            // the area by the rule's membership and weight.
            const FuzzyTerm* out = rule.consequent->OutputOf(r);
            weight.push_back(rule.weight);
            area.push_back(out->GetScaledArea(0, 1));
            centroid.push_back(out->GetCentroid(0, 1));
        }
    }
    float Evaluate() const {
        float sumWC = 0, sumW = 0;
        int i = 0;
        // The index i runs on across the rules. With ends 2 and 3 the first rule reads entries 0
        // and 1, which leaves i at 2, where the second rule begins.
        for (size_t r = 0; r < end.size(); ++r) {
            float m = membership[i];
            for (++i; i < end[r]; ++i)
                m = isOr[i - 1] ? std::min(1.0f, m + membership[i]) : m * membership[i];
            const float wA = area[r] * m * weight[r];
            sumWC += wA * centroid[r];
            sumW += wA;
        }
        // If no rule has any weight the answer is 0, which avoids dividing by zero. Otherwise,
        // weights 2 and 1 with centroids 10 and 40 give 60 / 3 = 20.
        return sumW != 0 ? sumWC / sumW : 0;
    }
};

void BM_FlatReference(benchmark::State& state) {
    // Built before the loop, so the cost of looking up memberships stays out of the reference
    // time.
    const FlatRules flat(TheWorld().manager->GetModule(TransfersManager::kBidDecision));
    for (auto _ : state) benchmark::DoNotOptimize(flat.Evaluate());
}
BENCHMARK(BM_FlatReference);

void BM_DecideOnBid(benchmark::State& state) {
    TransfersManager& manager = *TheWorld().manager;
    Bid bid;
    bid.sellingClub = 5;
    bid.biddingClub = 40;
    bid.player = gStatsDatabase.GetTeamStats(5).squad[20];
    // One and a half times the player's value: 200 gives a bid of 300.
    bid.amount = gStatsDatabase.GetPlayerValue(bid.player) * 3 / 2;
    for (auto _ : state) {
        float score = 0;
        benchmark::DoNotOptimize(manager.DecideOnBid(bid, &score, nullptr, false));
    }
}
// Registered after the two module benchmarks, so in the usual order nothing it does to the
// manager's inputs can reach their timings.
BENCHMARK(BM_DecideOnBid);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double module = reporter.Time("BM_BidModule");
    const double flat = reporter.Time("BM_FlatReference");
    const double decide = reporter.Time("BM_DecideOnBid");
    if (module > 0 && flat > 0)
        std::printf("bid module %.0f ns, flat reference %.0f ns, ratio %.2f (goal: at most 3); DecideOnBid %.0f ns\n",
                    module, flat, module / flat, decide);
    benchmark::Shutdown();
    return 0;
}
