/*
 * Decides whether the bytes of a pack can be walked and played without reading outside them. Check
 * builds a PackCheck, whose Walk goes through the chunk tree, tests the sizes and marks where
 * chunks start; Directories then follows the directory offsets to the chunks they name and tests
 * those. The order matters: the lookups of the second pass step by ChunkLength and rely on the
 * sizes Walk accepted. A fault travels up as static text, and null means none was found.
 */
#include "anim/layer/AnimPackFormat.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ByteOrder.h"

namespace AnimPackFormat {
namespace {

// Walk calls itself for each nested container, so this bounds its stack: 16 containers inside one
// another pass, a 17th is refused.
constexpr int kMaxDepth = 16;

// A leaf has count elements of size bytes each after its header. In a container, size is the whole
// length including the 8 header bytes, and count is the number of children it claims.
struct Chunk {
    uint16_t tag;
    uint16_t count;
    uint32_t size;
};

Chunk ReadChunk(const uint8_t* p) { return {platform::ReadU16LE(p), platform::ReadU16LE(p + 2), platform::ReadU32LE(p + 4)}; }

// Run has to fill m_starts through Walk before Directories reads it. The buffer is borrowed and
// must outlive the object.
class PackCheck {
public:
    // One mark per 4 bytes is enough because Walk refuses other alignments. The extra element
    // covers a trailing part of a word: 10 bytes give 3 marks.
    PackCheck(const uint8_t* pack, size_t size) : m_pack(pack), m_size(size), m_starts(size / 4 + 1, 0) {}

    const char* Run() {
        if (const char* e = Walk(0, m_size, 0)) return e;
        return Directories();
    }

private:
    // The chunks one after another in [from, to).
    const char* Walk(size_t from, size_t to, int depth) {
        if (depth > kMaxDepth) return "chunks nested too deeply";
        for (size_t at = from; at < to;) {
            if (at % 4 != 0) return "a chunk off a 4-byte boundary";
            if (to - at < kHeaderBytes) return "a chunk header past its parent's end";
            const Chunk c = ReadChunk(m_pack + at);
            m_starts[at / 4] = 1;
            if (TagIsContainer(c.tag)) {
                // With a size of 0 the loop would stand still. A least size of 8 moves each pass
                // forward and keeps the inner range from being reversed.
                if (c.size < kHeaderBytes || c.size > to - at) return "a container's size outside its parent";
                if (const char* e = Walk(at + kHeaderBytes, at + c.size, depth + 1)) return e;
                // Tested after the inner Walk, because Children steps by the sizes it has just
                // accepted. Holding more children than counted is allowed, and loops that run to
                // count stay inside the container.
                if (c.count > Children(at + kHeaderBytes, at + c.size)) return "a container counting more children than it holds";
                at += c.size;
            } else {
                // Taken in 64 bits, since a 16-bit count times a 32-bit size can exceed 32 bits.
                const uint64_t data = uint64_t(c.count) * c.size;
                if (data > to - at - kHeaderBytes) return "a leaf's elements past its parent's end";
                // Header plus data, rounded up to 8: 12 data bytes give 27 & ~7 = 24. If the last
                // leaf's padding is cut off, at passes to and the loop ends.
                at += (data + kHeaderBytes + 7) & ~uint64_t(7);
            }
        }
        return nullptr;
    }

    size_t Children(size_t from, size_t to) const {
        size_t n = 0;
        for (size_t at = from; at < to; at += ChunkLength(m_pack + at)) ++n;
        return n;
    }

    // A child of a container by id, or null (the container is sound).
    const uint8_t* FindChild(const uint8_t* container, uint32_t id) const {
        const uint8_t* end = container + ReadChunk(container).size;
        for (const uint8_t* p = container + kHeaderBytes; p < end; p += ChunkLength(p))
            if (TagId(ReadChunk(p).tag) == id) return p;
        return nullptr;
    }

    const uint8_t* FindTopLevel(uint32_t id) const {
        for (size_t at = 0; at < m_size; at += ChunkLength(m_pack + at))
            if (TagId(ReadChunk(m_pack + at).tag) == id) return m_pack + at;
        return nullptr;
    }

    // Each entry's chunk, or a fault. The motion database's group directory
    // (13) marks a group without a chunk by the offset -2.
    const char* Entries(const uint8_t* directory, bool animations, bool groups = false) {
        const Chunk d = ReadChunk(directory);
        if (TagIsContainer(d.tag)) return "a directory that is a container";
        if (d.count > 0 && d.size < 5) return "directory entries too short for an offset and a name";
        const char* previous = nullptr;
        for (uint32_t i = 0; i < d.count; ++i) {
            const uint8_t* entry = directory + kHeaderBytes + size_t(i) * d.size;
            const char* name = reinterpret_cast<const char*>(entry + 4);
            if (std::memchr(name, 0, d.size - 4) == nullptr) return "a directory name without its end";
            // Equal neighbours pass, so duplicate names are allowed. strcmp is bounded because
            // both names were found to end within their entries.
            if (animations && previous != nullptr && std::strcmp(previous, name) > 0) return "an animation directory out of order";
            previous = name;
            const int32_t offset = platform::ReadS32LE(entry);
            if (groups && offset == kEmptyEntry) continue;
            // The sign and size tests come before m_starts is indexed. The mark then shows that
            // Walk met a chunk there, not leaf data that looks like a header.
            if (offset < 0 || size_t(offset) % 4 != 0 || size_t(offset) >= m_size || !m_starts[size_t(offset) / 4])
                return "a directory entry that is not on a chunk";
            const uint8_t* chunk = m_pack + offset;
            if (!TagIsContainer(ReadChunk(chunk).tag)) return "a directory entry on a leaf";
            if (animations) {
                if (const char* e = CheckAnimation(chunk, m_pack + m_size)) return e;
            } else if (groups) {
                continue;
            } else if (const uint8_t* list = FindChild(chunk, kSkeletonAnimations)) {
                const Chunk l = ReadChunk(list);
                if (!TagIsContainer(l.tag)) return "a skeleton's animation list that is a leaf";
                const uint8_t* child = list + kHeaderBytes;
                // Walk has shown that the list holds at least l.count children, so child stays
                // within it.
                for (uint32_t k = 0; k < l.count; ++k, child += ChunkLength(child)) {
                    if (!TagIsContainer(ReadChunk(child).tag)) return "a skeleton's animation that is a leaf";
                    if (const char* e = CheckAnimation(child, m_pack + m_size)) return e;
                }
            }
        }
        return nullptr;
    }

    const char* Directories() {
        const uint8_t* dirs = FindTopLevel(kDirectories);
        if (dirs == nullptr) return nullptr;
        if (!TagIsContainer(ReadChunk(dirs).tag)) return "the directory chunk is a leaf";
        if (const uint8_t* d = FindChild(dirs, kAnimationDirectory))
            if (const char* e = Entries(d, true)) return e;
        if (const uint8_t* d = FindChild(dirs, kSkeletonDirectory))
            if (const char* e = Entries(d, false)) return e;
        if (const uint8_t* d = FindChild(dirs, kGroupDirectory))
            if (const char* e = Entries(d, false, true)) return e;
        if (const uint8_t* d = FindChild(dirs, kParamDefinitions))
            if (const char* e = Definitions(d)) return e;
        return nullptr;
    }

    // The definitions the motion database looks keys up in, walked as it
    // walks them: the container's counted children, each a definition or a
    // holder whose first definition counts.
    const char* Definitions(const uint8_t* definitions) const {
        const Chunk c = ReadChunk(definitions);
        if (!TagIsContainer(c.tag)) return nullptr;  // read as holding none
        const uint8_t* child = definitions + kHeaderBytes;
        for (uint32_t i = 0; i < c.count; ++i, child += ChunkLength(child)) {
            const uint8_t* d = child;
            if (TagId(ReadChunk(child).tag) == kParamDefinitionHolder)
                d = TagIsContainer(ReadChunk(child).tag) ? FindChild(child, kParamDefinition) : nullptr;
            if (d == nullptr || TagId(ReadChunk(d).tag) != kParamDefinition) continue;
            const Chunk leaf = ReadChunk(d);
            if (TagIsContainer(leaf.tag)) return "a parameter definition that is a container";
            const uint64_t bytes = uint64_t(leaf.count) * leaf.size;
            // Key, unused bytes and kind fill the first 8 bytes, so 9 is the shortest length that
            // passes, with an empty name. The length test also keeps the subtraction from
            // wrapping.
            if (bytes <= kParamDefinitionName ||
                std::memchr(d + kHeaderBytes + kParamDefinitionName, 0, bytes - kParamDefinitionName) == nullptr)
                return "a parameter definition without its key, kind and ended name";
        }
        return nullptr;
    }

    const uint8_t* m_pack;
    size_t m_size;
    std::vector<uint8_t> m_starts;  // 1 where a chunk of the walk starts
};

}  // namespace

// Takes the header as it stands: a container size of 0 would hold a sibling loop in place, so the
// chunk should be one Walk has accepted.
uint64_t ChunkLength(const uint8_t* chunk) {
    const Chunk c = ReadChunk(chunk);
    if (TagIsContainer(c.tag)) return c.size;
    return (uint64_t(c.count) * c.size + kHeaderBytes + 7) & ~uint64_t(7);
}

uint32_t MaskBits(const uint8_t* mask) {
    uint32_t n = 0;
    for (int w = 0; w < 3; ++w) n += static_cast<uint32_t>(__builtin_popcount(platform::ReadU32LE(mask + 4 * w)));
    return n;
}

// The chunk lies inside a pack that Check walked: its children are sound.
const char* CheckAnimation(const uint8_t* chunk, const uint8_t*) {
    const Chunk a = ReadChunk(chunk);
    // The first header and channel data, found as the reader finds them.
    const uint8_t* header = nullptr;
    const uint8_t* channels = nullptr;
    for (const uint8_t* p = chunk + kHeaderBytes; p < chunk + a.size; p += ChunkLength(p)) {
        const uint32_t id = TagId(ReadChunk(p).tag);
        if (id == kHeader && header == nullptr) header = p;
        if (id == kChannelData && channels == nullptr) channels = p;
    }
    if (header == nullptr || !TagIsContainer(ReadChunk(header).tag)) return "an animation without its header";
    if (channels == nullptr || TagIsContainer(ReadChunk(channels).tag)) return "an animation without its channel data";
    uint32_t frames = 0;
    bool haveFrames = false, haveRate = false;
    const Chunk h = ReadChunk(header);
    for (const uint8_t* p = header + kHeaderBytes; p < header + h.size; p += ChunkLength(p)) {
        const Chunk c = ReadChunk(p);
        const uint32_t id = TagId(c.tag);
        const uint64_t bytes = uint64_t(c.count) * c.size;
        if (TagIsContainer(c.tag)) return "an animation header holding a container";
        if (id == kFrameCount || id == kLoopFlag || id == kFramesPerSecond) {
            if (bytes < 4) return "an animation header value shorter than 4 bytes";
            // The reader takes the first of each value (a header chunk's
            // later copies are never read), so the first is the one checked.
            if (id == kFrameCount && !haveFrames) {
                frames = platform::ReadU32LE(p + kHeaderBytes);
                haveFrames = true;
            } else if (id == kFramesPerSecond) {
                const float fps = platform::ReadF32LE(p + kHeaderBytes);
                if (!std::isfinite(fps) || !(fps > 0.0f)) return "an animation whose frame rate is not positive";
                // Outside these a clip's length in milliseconds is no
                // measure of it: a frame lasts less than the time's rounding
                // step, or the length is past a float's range.
                if (fps < kMinFramesPerSecond || fps > kMaxFramesPerSecond)
                    return "an animation whose frame rate is outside 0.001 to 1000 frames a second";
                haveRate = true;
            }
        } else if (c.count > 0 && c.size < 4) {
            return "an event shorter than its frame number";
        }
    }
    if (!haveFrames || frames < 1) return "an animation without frames";
    if (!haveRate) return "an animation without a frame rate";
    const Chunk d = ReadChunk(channels);
    const uint64_t length = uint64_t(d.count) * d.size;
    const uint8_t* data = channels + kHeaderBytes;
    // For 10 frames the table has 12 entries, so at least 36 + 24 = 60 bytes are needed. Widening
    // frames first keeps a count near the 32-bit limit from wrapping to a short table.
    if (length < kFrameTable + 2 * (uint64_t(frames) + 2)) return "channel data shorter than its frame table";
    // Words 1 and 2 of a mask stand for joints 32 to 95; with both zero, a mask has at most 32
    // channels.
    for (int m = 0; m < 3; ++m)
        if (platform::ReadU32LE(data + m * kMaskBytes + 4) != 0 || platform::ReadU32LE(data + m * kMaskBytes + 8) != 0)
            return "channels beyond joint 31";
    // One block takes 4 bytes per rotation and 12 per translation or scale: 20 rotations and 1
    // translation make 80 + 12 = 92 bytes.
    const uint64_t block = 4ull * MaskBits(data) + 12ull * MaskBits(data + kMaskBytes) + 12ull * MaskBits(data + 2 * kMaskBytes);
    for (uint64_t e = 0; e < uint64_t(frames) + 2; ++e) {
        // The low 14 bits count 4-byte words: an entry of 0x8010 gives 16 words, so its block
        // starts 64 bytes into the channel data.
        const uint64_t offset = uint64_t(platform::ReadU16LE(data + kFrameTable + 2 * e) & kFrameOffsetMask) * 4;
        if (offset + block > length) return "a key block outside the channel data";
    }
    return nullptr;
}

const char* Check(const uint8_t* pack, size_t size) {
    if (size == 0) return nullptr;
    // Directory offsets are signed 32-bit values, so one could not name a byte beyond this limit.
    if (size > 0x7FFFFFFF) return "a pack larger than 2 GiB";
    PackCheck check(pack, size);
    return check.Run();
}

}  // namespace AnimPackFormat
