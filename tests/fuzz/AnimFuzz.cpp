// libFuzzer target for the animation layer's file checks: skeleton
// hierarchies (".hir") and animation packs (".taf"), raw and as a valid pack
// with bytes overwritten. What a check passes, the readers walk: the walk
// here must stay inside the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/HierarchyFormat.h"
#include "platform/ByteOrder.h"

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

uint64_t Sink(uint64_t v) {
    static volatile uint64_t sink;
    sink = sink + v;
    return sink;
}

// Walks a checked pack the way the readers do: directories, entries, every
// animation's header values and the key blocks its frame table names.
void Walk(const uint8_t* pack, size_t size) {
    const uint8_t* end = pack + size;
    const uint8_t* top = pack;
    while (top < end && TagId(platform::ReadU16LE(top)) != kDirectories) top += ChunkLength(top);
    if (top >= end) return;
    const uint8_t* dirEnd = top + platform::ReadU32LE(top + 4);
    for (uint32_t wanted : {kAnimationDirectory, kSkeletonDirectory}) {
        const uint8_t* d = top + kHeaderBytes;
        while (d < dirEnd && TagId(platform::ReadU16LE(d)) != wanted) d += ChunkLength(d);
        if (d >= dirEnd) continue;
        const uint32_t count = platform::ReadU16LE(d + 2), entryBytes = platform::ReadU32LE(d + 4);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* entry = d + kHeaderBytes + size_t(i) * entryBytes;
            Sink(std::strlen(reinterpret_cast<const char*>(entry + 4)));
            const uint8_t* chunk = pack + platform::ReadU32LE(entry);
            if (wanted != kAnimationDirectory) continue;
            const uint8_t* cEnd = chunk + platform::ReadU32LE(chunk + 4);
            const uint8_t* c = chunk + kHeaderBytes;
            while (c < cEnd && TagId(platform::ReadU16LE(c)) != kChannelData) c += ChunkLength(c);
            if (c >= cEnd) continue;
            const uint8_t* data = c + kHeaderBytes;
            const uint64_t block = 4ull * MaskBits(data);
            for (uint32_t e = 0; e < 3; ++e) {
                const uint32_t words = platform::ReadU16LE(data + kFrameTable + 2 * e) & kFrameOffsetMask;
                for (uint64_t k = 0; k < block; ++k) Sink(data[words * 4 + k]);
            }
        }
    }
}

}  // namespace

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
        if (Check(pack.data(), pack.size()) == nullptr && !pack.empty()) Walk(pack.data(), pack.size());
    }
    return 0;
}
