// The set pieces' list of play files: a compiled document read as the match
// start reads "ai\setpieces.cml", then every restart's list asked for a file
// (every zone there is and one past them, a drawn index and each of the
// first few), and the name chosen turned to its compiled twin as the set
// piece does. A sanitizer report or a hang is a fault; the list stops
// nothing (a restart without a file plays its fall-back lines).
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "ai/setpieces/MatchStartOptions.h"
#include "core/Xml.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

volatile size_t gSink;

void Choose(const XmlNode* root, int32_t stateClassId, int32_t zone) {
    for (int16_t start : {int16_t(-1), int16_t(0), int16_t(1), int16_t(5)}) {
        int16_t index = start;
        char name[64];
        Ai::ChooseListedPlayFile(root, Ai::MatchStartOptions::kListFile, stateClassId, zone, index, name,
                                 int32_t(sizeof(name)));
        const size_t length = std::strlen(name);
        if (length >= 4 && strcasecmp(name + length - 4, ".xml") == 0) name[length - 3] = 'c';
        gSink = gSink + length + size_t(index);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    for (const std::string& path : fuzz::DiscFiles(".cml"))
        if (strcasecmp(path.c_str(), "ai/setpieces.cml") == 0) seeds.push_back({path, fuzz::ReadDiscFile(path)});
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::HeapCopy copy(data, size);
    XmlFile file;
    fuzz::Run([&] {
        file.Attach(copy.data(), copy.size(), Ai::MatchStartOptions::kListFile);
        const XmlNode* root = file.RootNode();
        if (root == nullptr) return;
        for (int32_t zone = 1; zone <= Ai::MatchStartOptions::kMaxFreeKickZones + 1; ++zone)
            Choose(root, Ai::CLASS_GSFREEKICK, zone);
        for (int32_t zone = 1; zone <= Ai::MatchStartOptions::kMaxThrowInZones + 1; ++zone)
            Choose(root, Ai::CLASS_GSTHROWIN, zone);
        for (int32_t id : {Ai::CLASS_GSKICKOFF, Ai::CLASS_GSCORNER, Ai::CLASS_GSGOALKICK, Ai::CLASS_GSPENALTY, Ai::CLASS_GSNORMALPLAY})
            Choose(root, id, 1);
    });
    return 0;
}
