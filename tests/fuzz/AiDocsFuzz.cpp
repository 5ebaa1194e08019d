// The AI's documents: a compiled document handed, as the match start hands
// each tuning document, to every registered tuning section reader, to the
// set-piece takers' zone readers and the set pieces' zone count, and every
// element with a "pri" read as a play file's spot; then what was read is
// used: every derived ability of the weakest and the strongest player, every
// zone table read back. A document that does not hold together is refused
// naming it; a sanitizer report, a hang, or curves left in the pool after
// the readers' release is a fault.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Assessment.h"
#include "ai/framework/ResponseCurve.h"
#include "ai/framework/TuningFiles.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/MatchStartOptions.h"
#include "ai/setpieces/ZoneReaders.h"
#include "core/Xml.h"
#include "core/XmlWriter.h"
#include "data/StatsRecords.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr const char* kName = "Ai/fuzz.xml";

volatile float gSink;

void Use(float v) { gSink = gSink + v; }

// Every element of the document with a spot's priority.
void ReadSpots(const XmlNode* node, int depth) {
    for (const XmlNode* child = node->FirstChild(); child != nullptr && depth < 64; child = child->NextSibling()) {
        if (child->GetAttribute("pri") != nullptr) Use(float(Ai::ReadSpotPriority(child, kName)));
        ReadSpots(child, depth + 1);
    }
}

void UseAbilities() {
    for (uint8_t value : {uint8_t(0), uint8_t(100)}) {
        AbilityStats record;
        for (uint8_t& r : record.abilities) r = value;
        Ai::AbilityBlock block(record);
        block.ComputeAll(false);
        for (int32_t id = 0; id < Ai::kAbilityCount; ++id) Use(Ai::GetAbility(block, id));
    }
}

void UseZones() {
    for (int32_t kind = 0; kind < Ai::ZoneReaders::kKinds; ++kind) {
        const Ai::TakerZoneTable& table = Ai::ZoneReaders::GetTable(kind);
        for (int32_t i = 0; i < table.count && i < Ai::TakerZoneTable::kMaxZones; ++i)
            Use(table.zones[i].topX + table.zones[i].topZ + table.zones[i].bottomX + table.zones[i].bottomZ);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The AI heap the readers' rating-range list lives in, as at a match
    // start.
    static struct Heap {
        Heap() : size((Ai::MemMngr::GetHeapSize() + 127u) & ~127u), bytes(std::aligned_alloc(128, size)) {
            Ai::MemMngr::Create(bytes, size);
        }
        ~Heap() {
            Ai::Assessment::ReleaseAllRatingRanges();
            Ai::MemMngr::Destroy();
            std::free(bytes);
        }
        uint32_t size;
        void* bytes;
    } heap;
    fuzz::Seeds seeds;
    for (const std::string& path : fuzz::DiscFiles(".cml"))
        if (path.rfind("Ai/", 0) == 0 && path.find("InputConfig") == std::string::npos &&
            path.find("InputEvents") == std::string::npos)
            seeds.push_back({path, fuzz::ReadDiscFile(path)});
    // Rating ranges whose second curve lacks an attribute: the stop must
    // leave the first curve where the release finds it.
    XmlWriterNode ranges = XmlWriterNode::Element("RatingRanges");
    ranges.Child(XmlWriterNode::Element("Range")
                     .Attr(XmlWriterNode::Text("type", "Transparent"))
                     .Attr(XmlWriterNode::Text("imp", "1"))
                     .Attr(XmlWriterNode::Text("var", "0")));
    ranges.Child(XmlWriterNode::Element("Range")
                     .Attr(XmlWriterNode::Text("type", "DownhillLine"))
                     .Attr(XmlWriterNode::Text("imp", "1"))
                     .Attr(XmlWriterNode::Text("var", "0"))
                     .Attr(XmlWriterNode::Text("x1", "1")));
    XmlWriterNode cover = XmlWriterNode::Element("CoverAssessment");
    cover.Child(std::move(ranges));
    XmlWriterNode tuning = XmlWriterNode::Element("AiTuning");
    tuning.Child(std::move(cover));
    std::vector<uint8_t> document;
    std::string error;
    if (XmlWriteDocument(tuning, document, error)) seeds.push_back({"handmade-curve-missing-attribute", document});
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::HeapCopy copy(data, size);
    XmlFile file;
    fuzz::Run([&] {
        file.Attach(copy.data(), copy.size(), kName);
        XmlNode* root = file.RootNode();
        if (root == nullptr) return;
        XmlNode* roots[] = {root};
        const char* names[] = {kName};
        Ai::ReadTuningSections(roots, 1, names);
        UseAbilities();
        for (int32_t kind = 0; kind < Ai::ZoneReaders::kKinds; ++kind) Ai::ZoneReaders::Read(kind, root);
        UseZones();
        Use(float(Ai::ReadZoneCount(root, Ai::MatchStartOptions::kMaxFreeKickZones, kName)));
        ReadSpots(root, 0);
    });
    Ai::Assessment::ReleaseAllRatingRanges();
    Ai::ReleaseAbilityStats();
    if (Ai::GetResponseCurvesInUse() != 0) {
        std::fprintf(stderr, "fuzz_aidocs: %d response curves left in the pool\n", Ai::GetResponseCurvesInUse());
        std::abort();
    }
    return 0;
}
