// The season's match-simulation probabilities: a compiled document read as
// the season reads "SimulationProbabilities.xml", then used: every player
// statistic simulated for the weakest and the strongest player of every
// position against both, a keeper's match against a few scores, a low-detail
// team day's update of a player's season record, and the tackle formula.
// A document that does not hold together is refused naming it; a sanitizer
// report (a tuning value past an int's range converted without one) or a hang
// is a fault.
#include <string>
#include <vector>

#include "core/Xml.h"
#include "data/StatsRecords.h"
#include "manage/match/MatchSimulation.h"
#include "manage/match/PlayerMatchStats.h"
#include "manage/season/SeasonAdmin.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr const char* kName = "SimulationProbabilities.xml";

volatile int64_t gSink;

void Use(int64_t v) { gSink = gSink + v; }

AbilityStats Player(uint8_t position, uint8_t value) {
    AbilityStats ability;
    ability.position = position;
    ability.rating = uint16_t(value * 100);
    for (uint8_t& a : ability.abilities) a = value;
    return ability;
}

void UseSimulator(MatchSimulator& simulator) {
    gpSeason->statisticsScale = 4;
    for (uint8_t position = 0; position < 6; ++position)
        for (uint8_t value : {uint8_t(0), uint8_t(100)}) {
            const AbilityStats self = Player(position, value);
            for (uint8_t other : {uint8_t(0), uint8_t(100)}) {
                const AbilityStats opponent = Player(5 - position, other);
                PlayerMatchStats record;
                int32_t shots = 0;
                simulator.SimulatePlayerStats(self, record, &opponent, value, shots);
                Use(shots);
                for (int32_t stat = 0; stat < PlayerMatchStats::kStatCount; ++stat) Use(record.GetStat(stat));
            }
            if (position == 0)
                for (int32_t conceded : {0, 3, 9}) {
                    PlayerMatchStats keeper;
                    simulator.SimulateKeeperStats(self, keeper, conceded, conceded + 4);
                    for (int32_t stat = 0; stat < PlayerMatchStats::kStatCount; ++stat) Use(keeper.GetStat(stat));
                }
            for (int32_t matches : {1, 3}) {
                BasicPlayerMatchStats entry;
                simulator.UpdateBasicStats(entry, 90 * matches, matches, value, self);
                Use(entry.GetMinutes() + entry.GetPerformancePoints() + entry.GetYellowCardCount());
            }
        }
    for (int32_t a : {0, 50, 100}) Use(int64_t(MatchSimulator::GetTacklePercent(a, 100 - a, a)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    for (const std::string& path : fuzz::DiscFiles(".cml"))
        if (path.find("SimulationProbabilities") != std::string::npos)
            seeds.push_back({path, fuzz::ReadDiscFile(path)});
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::HeapCopy copy(data, size);
    XmlFile file;
    fuzz::Run([&] {
        file.Attach(copy.data(), copy.size(), kName);
        if (file.RootNode() == nullptr) return;
        UseSimulator(*MatchSimulator::Create(file.RootNode(), kName));
    });
    MatchSimulator::Destroy();
    return 0;
}
