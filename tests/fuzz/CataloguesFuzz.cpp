// The stadium and trophy catalogues: any bytes parsed as a compiled document
// and read as the catalogue the first byte picks (stadiums, the team-to-
// stadium map, trophies), then looked up every way the game looks. A
// catalogue that does not hold together is refused naming it; a sanitizer
// report, a hang or running out of memory is a fault.
#include <memory>

#include "core/Xml.h"
#include "core/XmlWriter.h"
#include "data/Stadiums.h"
#include "data/Trophies.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The position in this table is the selector: the first input byte modulo 3 picks both the name
// given to the loader and the branch taken, and every seed starts with its index here. Reordering
// the entries would change what saved corpus inputs mean.
const char* const kFiles[3] = {"config/stadiums.cml", "stats/TeamToStadium.cml", "Trophies/Trophies.cml"};

// Either argument can be null: the map branch passes no stadium document at all. Results are added
// into a volatile so the lookups cannot be optimised away.
void ReadStadiums(const XmlNode* root, const XmlNode* map) {
    auto stadiums = std::make_unique<Stadiums>();
    stadiums->LoadFromDocument(root);
    volatile int sink = 0;
    // The bound is inclusive, so the getters also see the index one past the end: with 4 stadiums
    // i reaches 4, and with none they are still called with 0. At(i) is kept to real entries by
    // the check below.
    for (int i = 0; i <= stadiums->Count(); ++i) {
        sink = sink + stadiums->GetIsStadiumHasNight(i) + stadiums->GetIsStadiumHasMultipleWeather(i) +
                stadiums->GetIsBasicRandomSelectable(i) + stadiums->GetIsSchool(i) + stadiums->GetIsSemiPro(i) +
                stadiums->GetIsStadiumAvailable(i) + stadiums->GetOtherSchoolStadium(i) +
                stadiums->GetOtherSemiproStadium(i);
        if (i < stadiums->Count()) {
            sink = sink + (static_cast<int>(stadiums->At(i).GetLongName().size()));
            sink = sink + (stadiums->GetStadiumIndexFromId(stadiums->At(i).id));
        }
    }
    for (uint32_t x : {0u, 1u, 7u, 0xFFFFFFFFu}) sink = sink + (stadiums->PickWith(x));
    for (int team : {0, 1, 5, 300}) sink = sink + (stadiums->GetTeamsStadium(team, map));
    sink = sink + (stadiums->GetNumberOfBasicRandomStadiums());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    for (uint8_t i = 0; i < 3; ++i) {
        // The selector byte goes in front, so the seed is routed back to its own reader. Without a
        // sample disc the seed is that single byte.
        std::vector<uint8_t> seed = {i};
        const std::vector<uint8_t> bytes = fuzz::ReadDiscFile(kFiles[i]);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back({kFiles[i], seed});
    }
    // A trophy for a competition the profile cannot hold.
    XmlWriterNode trophies = XmlWriterNode::Element("TROPHIES");
    XmlWriterNode trophy = XmlWriterNode::Element("TROPHY");
    trophy.Child(XmlWriterNode::Int("COMPID", 16777164)).Child(XmlWriterNode::Text("TOKENAWARD", "5"));
    trophies.Child(std::move(trophy));
    // Selector 2 sends this document to the trophy branch.
    std::vector<uint8_t> bytes = {2};
    std::vector<uint8_t> document;
    std::string error;
    XmlWriteDocument(trophies, document, error);
    bytes.insert(bytes.end(), document.begin(), document.end());
    seeds.push_back({"handmade-wide-compid", bytes});
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The sample map is loaded on the first call and kept for the life of the process, so all
    // inputs share it. The three statics must stay in this order, as each uses the one before.
    static std::vector<uint8_t> sampleMap = fuzz::ReadDiscFile(kFiles[1]);
    static fuzz::HeapCopy* mapCopy = new fuzz::HeapCopy(sampleMap.data(), sampleMap.size());
    static XmlFile* map = [] {
        auto* file = new XmlFile();
        if (!sampleMap.empty()) file->Attach(mapCopy->data(), mapCopy->size(), kFiles[1]);
        return file;
    }();
    const int which = data[0] % 3;
    // The selector byte is left out, so a one-byte input becomes an empty document. The file is
    // declared after the copy and so is destroyed before the bytes it was attached to.
    fuzz::HeapCopy copy(data + 1, size - 1);
    XmlFile file;
    fuzz::Run([&] {
        file.Attach(copy.data(), copy.size(), kFiles[which]);
        if (which == 0) {
            ReadStadiums(file.RootNode(), map->RootNode());
        } else if (which == 1) {
            ReadStadiums(nullptr, file.RootNode());
            for (int team : {0, 1, 2, 100, 1000}) Stadiums::TeamToStadiumId(file.RootNode(), team);
        } else {
            auto store = std::make_unique<TrophyStore>();
            store->LoadFromDocument(file.RootNode(), kFiles[which]);
            volatile size_t sink = store->GetTrophies(-1).size();
            // Each loaded slot's competition id is fed back into the lookup, and the sum counts
            // those that are found.
            for (int i = 0; i < store->Count(); ++i) sink = sink + (store->GetTrophyInfo(store->Slot(i).competitionId) != nullptr);
        }
    });
    return 0;
}
