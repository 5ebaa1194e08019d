// The transfer market's side documents (the fuzzy sets have their own
// target): the first byte picks the country relationships or the club
// rivalries, the rest is a compiled document read as the market reads it,
// then every entry read back. A document that does not hold together (a
// country, chance or team id out of its range) is refused naming it; a
// sanitizer report or a hang is a fault.
#include <string>
#include <vector>

#include "core/Xml.h"
#include "manage/transfers/TransfersManager.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr const char* kNames[2] = {"stats/countryrelationships.xml", "stats/clubrivalries.xml"};

volatile int64_t gSink;

void Use(int64_t v) { gSink = gSink + v; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    for (uint8_t reader = 0; reader < 2; ++reader) {
        std::string path = kNames[reader];
        path.replace(path.size() - 3, 3, "cml");
        std::vector<uint8_t> seed = {reader};
        const std::vector<uint8_t> bytes = fuzz::ReadDiscFile(path);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back({path, seed});
    }
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int reader = data[0] % 2;
    fuzz::HeapCopy copy(data + 1, size - 1);
    XmlFile file;
    fuzz::Run([&] {
        file.Attach(copy.data(), copy.size(), kNames[reader]);
        const XmlNode* root = file.RootNode();
        if (root == nullptr) return;
        if (reader == 0) {
            for (const CountryRelationship& r : TransfersManager::ReadCountryRelationships(root, kNames[0]))
                Use(r.countryA + r.countryB + r.relation);
        } else {
            for (const ClubRivalry& r : TransfersManager::ReadClubRivalries(root, kNames[1])) Use(r.teamA + r.teamB);
        }
    });
    return 0;
}
