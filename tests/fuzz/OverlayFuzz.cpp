// The customisation overlay, as read from a memory card: bytes written over
// an empty overlay of the sample world (the first byte picks where: the team
// flags and CamFace slots, or the entries), then taken by the database and,
// when taken, read back and saved again. A card's data is reported and
// refused, never stopped on: any fatal stop here is a fault.
#include <algorithm>
#include <cstring>
#include <memory>

#include "tests/fuzz/StatsWorld.h"

namespace {

struct World {
    MemoryFileSource source = fuzz::SampleStatsFiles();
    std::unique_ptr<StatsDatabase> db = std::make_unique<StatsDatabase>();
    std::vector<uint8_t> empty;
    World() {
        fuzz::LoadStats(*db, source);
        empty = db->SerialiseCustomisations();
    }
};

World& TheWorld() {
    static World* world = new World();
    return *world;
}

std::vector<uint8_t> Seed(uint8_t where, const std::vector<uint8_t>& bytes) {
    // Sized first: GCC 12 misreads an insert after a one-byte list as an
    // overrun (-Warray-bounds) in the release build.
    std::vector<uint8_t> out(bytes.size() + 1);
    out[0] = where;
    std::copy(bytes.begin(), bytes.end(), out.begin() + 1);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    World& world = TheWorld();
    StatsDatabase& db = *world.db;
    // Entries made through the database's own customising calls.
    TeamStats team = db.GetTeamStats(1);
    team.managerLooks[0] ^= 1;
    db.CustomiseTeamStats(1, team);
    db.CustomiseSurname(1, db.GetTeamStats(1).squad[0], NameText::FromAscii("Fuzzson").chars);
    LayerData flag = db.GetTeamFlagData(1);
    flag.colours[0].g ^= 0x40;
    db.CustomiseFlag(1, flag);
    db.AddCamFacePlayer(db.GetTeamStats(1).squad[1], "cam01");
    const std::vector<uint8_t> saved = db.SerialiseCustomisations();
    db.DeserialiseCustomisations(world.empty.data(), world.empty.size());
    fuzz::Seeds seeds;
    const size_t entries = Customisation::kEntryAreaStart;
    seeds.push_back({"entries", Seed(1, std::vector<uint8_t>(saved.begin() + entries, saved.begin() + entries + 512))});
    seeds.push_back({"flags", Seed(0, std::vector<uint8_t>(saved.begin(), saved.begin() + 512))});
    fuzz::SetStopIsFault(true);
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    World& world = TheWorld();
    std::vector<uint8_t> buffer = world.empty;
    const size_t at = (data[0] & 1) ? Customisation::kEntryAreaStart : 0;
    const size_t n = std::min(size - 1, buffer.size() - at);
    std::memcpy(buffer.data() + at, data + 1, n);
    StatsDatabase& db = *world.db;
    if (db.DeserialiseCustomisations(buffer.data(), buffer.size())) {
        fuzz::ReadBack(db);
        const std::vector<uint8_t> again = db.SerialiseCustomisations();
        if (!db.DeserialiseCustomisations(again.data(), again.size())) __builtin_trap();
    }
    // Back to the empty overlay for the next input.
    if (!db.DeserialiseCustomisations(world.empty.data(), world.empty.size())) __builtin_trap();
    return 0;
}
