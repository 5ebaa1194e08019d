// The animation layer's files: skeleton hierarchies (".hir") and animation
// packs (".taf"), raw and as a valid pack with bytes overwritten. A pack the
// check passes is wrapped as the game wraps it and every clip in it read and
// played on a card (events, root motion, a pose sample): all of it must stay
// inside the input, and no step may hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/HierarchyFormat.h"
#include "anim/layer/PoseProgram.h"
#include "anim/layer/QuatAnimationCard.h"
#include "platform/ByteOrder.h"
#include "platform/DmaAddress.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace AnimPackFormat;

void Put(std::vector<uint8_t>& b, size_t at, uint32_t id, bool container, uint16_t count, uint32_t size) {
    platform::WriteU16LE(&b[at], MakeTag(id, container));
    platform::WriteU16LE(&b[at + 2], count);
    platform::WriteU32LE(&b[at + 4], size);
}

// The hand-made pack of the tests: one animation of 3 frames.
const std::vector<uint8_t>& ValidPack() {
    static const std::vector<uint8_t> pack = [] {
        std::vector<uint8_t> b(264, 0);
        Put(b, 0, 6, true, 2, 104);
        Put(b, 8, 7, false, 1, 36);
        platform::WriteU32LE(&b[16], 120);
        std::memcpy(&b[20], "clip", 4);
        Put(b, 56, 11, false, 1, 36);
        platform::WriteU32LE(&b[64], 104);
        std::memcpy(&b[68], "SKEL", 4);
        Put(b, 104, 9, true, 1, 160);
        Put(b, 112, 10, true, 1, 152);
        Put(b, 120, 1, true, 2, 144);
        Put(b, 128, 2, true, 4, 72);
        Put(b, 136, 101, false, 1, 4);
        platform::WriteU32LE(&b[144], 3);
        Put(b, 152, 102, false, 1, 4);
        Put(b, 168, 103, false, 1, 4);
        platform::WriteF32LE(&b[176], 30.0f);
        Put(b, 184, 128, false, 1, 6);
        Put(b, 200, 33, false, 14, 4);
        platform::WriteU32LE(&b[208], 1);
        const uint16_t table[5] = {12, 12, 13, 13, 13};
        for (int i = 0; i < 5; ++i) platform::WriteU16LE(&b[208 + 36 + 2 * i], table[i]);
        return b;
    }();
    return pack;
}

// Plays one clip as a match does: a card with its frame events, steps
// forwards and back, a jump, the root motion and a pose sample record.
void Play(IAL0_Animation& animation) {
    AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(&animation, 100.0f);
    for (int32_t id : {128, 126, 127, 131, 140}) card->RegisterEventId(id);
    JointTransform delta, absolute;
    PoseCommandStream stream;
    for (float step : {16.6f, 40.0f, -25.0f, 1000.0f, -3000.0f}) {
        card->Advance(step);
        card->GetRootTransforms(delta, absolute);
        card->EmitPose(~0ull, platform::ScratchpadBase(), stream);
        IAL0_EventVector events;
        card->CollectEvents(nullptr, events);
        FreeEvents(events);
    }
    card->SetParameter(0, card->GetDuration() * 0.5f);
    card->GetRootTransforms(delta, absolute);
    card->Destroy();
}

// Every clip a directory names and every clip of every skeleton's list, read
// as the game reads them.
void PlayPack(const std::vector<uint8_t>& bytes) {
    AnimPack pack;
    pack.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), "fuzz.taf");
    const uint8_t* directory = nullptr;
    int i = 0;
    if (AnimPack::GetAnimationDirectory(pack, &directory) && AnimPack::DirectoryBegin(directory, &i)) {
        do {
            IAL0_Animation animation;
            if (AnimPack::ReadAnimationAt(pack, &animation, directory, i)) Play(animation);
            IAL0_Animation byName;
            AnimPack::LoadAnimationByName(pack, &byName, AnimPack::EntryName(directory, i));
        } while (AnimPack::DirectoryNext(directory, &i));
    }
    if (AnimPack::GetSkeletonDirectory(pack, &directory) && AnimPack::DirectoryBegin(directory, &i)) {
        do {
            const uint8_t* skeleton = nullptr;
            if (!AnimPack::GetEntryAddress(pack, &skeleton, directory, i)) continue;
            const uint8_t* list = AnimChunk::FindChild(skeleton, kSkeletonAnimations);
            AnimChunkIterator it;
            for (const uint8_t* c = list ? AnimChunk::FirstChild(list, &it) : nullptr; c; c = AnimChunk::NextChild(&it)) {
                IAL0_Animation animation;
                IAL0_Animation::Read(&animation, c);
                Play(animation);
                BallAnimationName(c);
            }
        } while (AnimPack::DirectoryNext(directory, &i));
    }
    int count = 0;
    if (IAL0_Animation* balls = LoadBallAnimations(pack, &count)) {
        for (int k = 0; k < count; ++k) Play(balls[k]);
        IAL0_Animation::Free(balls);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    InitAnimationLayer(0.02f);
    fuzz::Seeds seeds;
    // Mode byte 0: a hierarchy; 1: a pack; 2: (offset, value) pairs over the
    // hand-made pack.
    for (const std::string& path : fuzz::DiscFiles(".hir")) {
        std::vector<uint8_t> seed = {0};
        const std::vector<uint8_t> bytes = fuzz::ReadDiscFile(path);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back({path, seed});
    }
    for (const std::string& path : fuzz::DiscFiles(".taf")) {
        std::vector<uint8_t> seed = {1};
        const std::vector<uint8_t> bytes = fuzz::ReadDiscFile(path);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back({path, seed});
    }
    std::vector<uint8_t> valid = {1};
    valid.insert(valid.end(), ValidPack().begin(), ValidPack().end());
    seeds.push_back({"handmade-pack", valid});
    // The faults found so far: a huge frame rate on a looping clip; frame
    // counts 60000 then 3; a second, empty channel data at the end.
    seeds.push_back({"handmade-huge-rate", {2, 160, 1, 176, 31, 177, 4, 178, 241, 179, 87}});
    seeds.push_back({"handmade-two-counts", {2, 144, 0x60, 145, 0xEA, 152, 202, 160, 3}});
    std::vector<uint8_t> channels = valid;
    channels.resize(1 + 272, 0);
    channels[1 + 264] = 66;  // chunk 33, a leaf, no elements
    channels[1 + 108] = 168;
    channels[1 + 116] = 160;
    channels[1 + 122] = 3;
    channels[1 + 124] = 152;
    seeds.push_back({"handmade-second-channels", channels});
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 0) {
        std::vector<uint8_t> file(data, data + size);
        HierarchyFormat::Joint joints[256];
        int parents[256], n = 0;
        uint16_t scale = 0;
        if (HierarchyFormat::Parse(file.data(), file.size(), &scale, &n, joints, parents) == nullptr)
            for (int i = 0; i < n; ++i)
                if (parents[i] >= i) __builtin_trap();  // parents come first
    } else {
        std::vector<uint8_t> pack;
        if (mode == 1) {
            pack.assign(data, data + size);
        } else {
            // Pairs of (offset, value) written over the valid pack.
            pack = ValidPack();
            for (size_t i = 0; i + 1 < size; i += 2) pack[data[i] % pack.size()] = data[i + 1];
        }
        if (Check(pack.data(), pack.size()) == nullptr && !pack.empty()) PlayPack(pack);
    }
    return 0;
}
