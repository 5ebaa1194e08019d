// The motion database: the sample disc's group pack or animation pack
// (chosen by the first byte) replaced by the rest of the input, both checked
// and the database built from them as the match builds it (every group, its
// entries, parameter lists and follow-ons), then read back: every entry and
// its parameters, every group's range and element moves, every animation by
// name and every parameter definition's key. A pack that does not hold
// together is refused naming it; reading past a pack or a hang is a fault.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const char* const kPacks[2] = {"animation/group-pack.taf", "animation/anim-pack.taf"};

const std::vector<uint8_t>& SamplePack(int which) {
    static const std::vector<uint8_t> packs[2] = {fuzz::ReadDiscFile(kPacks[0]), fuzz::ReadDiscFile(kPacks[1])};
    return packs[which];
}

volatile uint64_t gSink;

void Use(uint64_t v) { gSink = gSink + v; }

void ReadBack(const MotionDatabase& db) {
    for (int32_t g = 0; g < db.GetGroupCapacity(); ++g) {
        Use(static_cast<uint64_t>(db.GetRangeStart(g) + db.GetRangeEnd(g) > 0.0f));
        Use(reinterpret_cast<uintptr_t>(db.GetElementMoves(g)) & 1);
        for (int32_t i = 0; i < db.GetEntryCount(g); ++i) {
            const MotionUnit::CSelectTemplate* entry = db.GetEntry(g, i);
            if (entry == nullptr) continue;
            Use(reinterpret_cast<uintptr_t>(db.GetTemplate(g, i)) & 1);
            if (const MotionUnit::SParamValueList* list = entry->paramList)
                for (int32_t k = 0; k < list->count; ++k) Use(list->entries[k].value ^ list->entries[k].min);
        }
    }
    for (int32_t i = 0; i < db.GetAnimationCount(); ++i)
        if (const IAL0_Animation* a = db.FindAnimation(db.GetAnimationName(i))) Use(a->frameCount);
    for (int32_t key = 0; key < 1024; ++key) {
        uint32_t kind = 0;
        if (const char* name = db.FindParamDefinition(static_cast<int16_t>(key), kind)) Use(name[0] + kind);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    InitAnimationLayer(0.02f);
    SetMotionFrameRate(60, 1.0f / 60.0f);
    fuzz::Seeds seeds;
    for (int which = 0; which < 2; ++which) {
        std::vector<uint8_t> seed = {static_cast<uint8_t>(which)};
        seed.insert(seed.end(), SamplePack(which).begin(), SamplePack(which).end());
        seeds.push_back({kPacks[which], seed});
    }
    // The fault found so far: an empty parameter definition at the group
    // pack's end (a directory 6 holding definitions 27 with one leaf 29).
    seeds.push_back({"handmade-empty-definition", {0, 13, 0, 1, 0, 24, 0, 0, 0, 55, 0, 1, 0, 16, 0, 0, 0,
                                                   58, 0, 0, 0, 0, 0, 0, 0}});
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || SamplePack(0).empty() || SamplePack(1).empty()) return 0;
    const int which = data[0] % 2;
    fuzz::HeapCopy replaced(data + 1, size - 1);
    const std::vector<uint8_t>& other = SamplePack(1 - which);
    fuzz::HeapCopy kept(other.data(), other.size());
    fuzz::Run([&] {
        AnimPack packs[2];
        packs[which].SetBuffer(replaced.data(), replaced.size(), kPacks[which]);
        packs[1 - which].SetBuffer(kept.data(), kept.size(), kPacks[1 - which]);
        auto db = std::make_unique<MotionDatabase>(&packs[1], &packs[0]);
        ReadBack(*db);
    });
    return 0;
}
