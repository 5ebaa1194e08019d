/*
 * Reads animation packs, which are nested chunks with an eight-byte header each. AnimPack takes
 * its buffer from a file or from the caller, and Check must pass before the buffer is used.
 * AnimChunk walks the chunks, the directory functions turn a name or index into a chunk address,
 * and IAL0_Animation::Read fills an animation from that chunk. Animations and names point into the
 * pack's buffer, so they're valid only as long as it is.
 */
#include "anim/layer/AnimPack.h"

#include <cstring>

#include "anim/layer/AnimPackFormat.h"
#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"

using namespace AnimPackFormat;

// ---- IAL0_Animation ----

IAL0_Animation* IAL0_Animation::Allocate() { return new IAL0_Animation(); }

IAL0_Animation* IAL0_Animation::AllocateArray(uint32_t n) {
    IAL0_Animation* a = PoolAllocate(n);
    for (uint32_t i = 0; i < n; ++i) {
        ::new (&a[i]) IAL0_Animation();
    }
    return a;
}

void IAL0_Animation::Free(IAL0_Animation* animation) { delete animation; }

// Nothing is copied out of the chunk but a few numbers. A missing header, header value or channel
// chunk leaves the matching fields as they were, and the result is still true.
bool IAL0_Animation::Read(IAL0_Animation* a, const uint8_t* chunk) {
    a->chunk = chunk;
    // The first header and channel data, as the pack's check found them: a
    // later copy was never checked.
    if (const uint8_t* c = AnimChunk::FindChild(chunk, kHeader)) {
        a->header = c;
        if (const uint8_t* v = AnimChunk::FindChild(c, kFrameCount)) a->frameCount = platform::ReadU32LE(v + 8);
        if (const uint8_t* v = AnimChunk::FindChild(c, kLoopFlag)) a->loopFlag = platform::ReadU32LE(v + 8);
        if (const uint8_t* v = AnimChunk::FindChild(c, kFramesPerSecond)) a->framesPerSecond = platform::ReadF32LE(v + 8);
    }
    if (const uint8_t* c = AnimChunk::FindChild(chunk, kChannelData)) {
        a->channelData = c + 8;
        const uint32_t r = MaskBits(c + 8), t = MaskBits(c + 8 + kMaskBytes), s = MaskBits(c + 8 + 2 * kMaskBytes);
        // Packs the three counts eight bits apart: 20, 3 and 1 give 20 + 768 + 65536 = 66324. A
        // count above 255 would run into the next one.
        a->channelCounts = r | t << 8 | s << 16;
    }
    return true;
}

float IAL0_Animation::DurationMs() const {
    // The time runs from the first frame to the last, so 31 frames at 30 per second last 30 / 0.03
    // = 1000 ms. The signed 64-bit subtraction keeps a frame count of 0 from wrapping to a huge
    // number.
    return static_cast<float>(static_cast<int64_t>(frameCount) - 1) / (framesPerSecond * 0.001f);
}

// ---- AnimChunk ----

uint16_t AnimChunk::Tag(const uint8_t* c) { return platform::ReadU16LE(c); }
uint32_t AnimChunk::Id(const uint8_t* c) { return TagId(Tag(c)); }
// The number of children in a container, of entries in a directory, or of elements in a leaf.
uint16_t AnimChunk::Count(const uint8_t* c) { return platform::ReadU16LE(c + 2); }
// What this measures depends on the chunk: a container's bytes including its header, but the bytes
// of one entry in a directory or of one element in a leaf. Use Length to step to the next chunk.
uint32_t AnimChunk::Size(const uint8_t* c) { return platform::ReadU32LE(c + 4); }
bool AnimChunk::IsContainer(const uint8_t* c) { return TagIsContainer(Tag(c)); }
uint64_t AnimChunk::Length(const uint8_t* c) { return ChunkLength(c); }

const uint8_t* AnimChunk::FindTopLevel(const AnimPack& pack, uint32_t id) {
    for (uint64_t at = 0; at < pack.size; at += Length(pack.buffer + at))
        if (Id(pack.buffer + at) == id) return pack.buffer + at;
    return nullptr;
}

const uint8_t* AnimChunk::Begin(const AnimPack& pack, AnimChunkIterator* it) {
    if (pack.buffer == nullptr || pack.size == 0) return nullptr;
    it->chunk = pack.buffer;
    // Here remaining is in bytes, while FirstChild stores a number of children. NextChild counts
    // children, so an iterator from Begin doesn't suit it.
    it->remaining = int64_t(pack.size) - int64_t(Size(pack.buffer));
    return pack.buffer;
}

const uint8_t* AnimChunk::FindChild(const uint8_t* container, uint32_t id) {
    if (!IsContainer(container)) return nullptr;
    const uint8_t* end = container + Size(container);
    // Bounded by the container's byte size rather than its child count. The first child with the
    // id wins, and a later duplicate isn't seen.
    for (const uint8_t* p = container + 8; p < end; p += Length(p))
        if (Id(p) == id) return p;
    return nullptr;
}

const uint8_t* AnimChunk::FirstChild(const uint8_t* container, AnimChunkIterator* it) {
    if (!IsContainer(container) || Count(container) == 0) return nullptr;
    it->chunk = container + 8;
    // Counts the children after the current one: with three children it goes 2, 1, 0, and the next
    // call to NextChild returns null.
    it->remaining = Count(container) - 1;
    return it->chunk;
}

const uint8_t* AnimChunk::NextChild(AnimChunkIterator* it) {
    if (it->remaining <= 0) return nullptr;
    it->chunk += Length(it->chunk);
    --it->remaining;
    return it->chunk;
}

// ---- AnimPack ----

AnimPack::~AnimPack() {
    // The 64 matches the argument given to new in Load. A buffer from SetBuffer belongs to the
    // caller and is left alone.
    if (owned) operator delete[](const_cast<uint8_t*>(buffer), 64u);
}

bool AnimPack::Load(const char* path) {
    const uint32_t bytes = FileSystem::GetFileSize(path, 1);
    if (bytes == 0) FatalErrorf("%s: animation pack missing or empty", path);
    // Rounds the allocation up to a multiple of 64: 100 bytes become 128, while 64 stay 64.
    auto* data = new (64u) uint8_t[(bytes + 63) & ~63u];
    if (LoadFile_func(nullptr, path, data) != static_cast<int>(bytes)) FatalErrorf("%s: short read", path);
    if (const char* fault = Check(data, bytes)) FatalErrorf("%s: bad animation pack: %s", path, fault);
    // The old buffer goes once the new one has been read and checked. Animations read from it
    // earlier lose their data here and must be read again.
    if (owned) operator delete[](const_cast<uint8_t*>(buffer), 64u);
    buffer = data;
    size = bytes;
    owned = 1;
    return true;
}

// Keeps the caller's pointer without copying, so the memory must outlive the pack and the
// animations read from it.
void AnimPack::SetBuffer(const uint8_t* data, uint32_t bytes, const char* name) {
    if (const char* fault = Check(data, bytes)) FatalErrorf("%s: bad animation pack: %s", name, fault);
    buffer = data;
    size = bytes;
    owned = 0;
}

// Looks in the pack's first directories chunk for the child with this id. On failure the output
// isn't written, so callers have to test the result.
bool AnimPack::GetDirectoryChild(const AnimPack& pack, uint32_t id, const uint8_t** out) {
    const uint8_t* dirs = AnimChunk::FindTopLevel(pack, kDirectories);
    const uint8_t* d = dirs != nullptr ? AnimChunk::FindChild(dirs, id) : nullptr;
    if (d == nullptr) return false;
    *out = d;
    return true;
}

bool AnimPack::GetAnimationDirectory(const AnimPack& pack, const uint8_t** out) {
    return GetDirectoryChild(pack, kAnimationDirectory, out);
}

bool AnimPack::GetSkeletonDirectory(const AnimPack& pack, const uint8_t** out) {
    return GetDirectoryChild(pack, kSkeletonDirectory, out);
}

bool AnimPack::DirectoryBegin(const uint8_t* directory, int* index) {
    if (AnimChunk::Count(directory) == 0) return false;
    *index = 0;
    return true;
}

// Moves on before testing, so a loop starts with DirectoryBegin and uses this as the condition of
// a do-while. After false, the index equals the entry count.
bool AnimPack::DirectoryNext(const uint8_t* directory, int* index) {
    ++*index;
    return *index < AnimChunk::Count(directory);
}

const char* AnimPack::EntryName(const uint8_t* directory, int index) {
    if (index < 0 || index >= AnimChunk::Count(directory)) return nullptr;
    // An entry is a four-byte offset followed by its name. With 36-byte entries, the name of entry
    // 2 is at 8 + 2 * 36 + 4 = 84 from the directory.
    return reinterpret_cast<const char*>(directory + 8 + size_t(index) * AnimChunk::Size(directory) + 4);
}

// The entry's signed offset counts from the start of the pack, not from the directory, so the
// directory has to come from the same pack.
bool AnimPack::GetEntryAddress(const AnimPack& pack, const uint8_t** out, const uint8_t* directory, int index) {
    if (index < 0 || index >= AnimChunk::Count(directory)) return false;
    *out = pack.buffer + platform::ReadS32LE(directory + 8 + size_t(index) * AnimChunk::Size(directory));
    return true;
}

bool AnimPack::ReadAnimationAt(const AnimPack& pack, IAL0_Animation* animation, const uint8_t* directory, int index) {
    const uint8_t* chunk = nullptr;
    if (!GetEntryAddress(pack, &chunk, directory, index)) return false;
    return IAL0_Animation::Read(animation, chunk);
}

bool AnimPack::LoadAnimationByName(const AnimPack& pack, IAL0_Animation* animation, const char* name) {
    const uint8_t* directory = nullptr;
    int i = 0;
    if (!GetAnimationDirectory(pack, &directory) || !DirectoryBegin(directory, &i)) return false;
    do {
        const int order = std::strcmp(EntryName(directory, i), name);
        if (order == 0) return ReadAnimationAt(pack, animation, directory, i);
        // The early exit relies on names in strcmp order. Looking for "throw" among "run" and
        // "walk" stops at "walk".
        if (order > 0) return false;  // sorted: it would have come already
    } while (DirectoryNext(directory, &i));
    return false;
}

bool LoadAnimPack(AnimPack* pack, const char* path) { return pack->Load(path); }
void WrapAnimPack(AnimPack* pack, const uint8_t* buffer, uint32_t size) { pack->SetBuffer(buffer, size); }

// The count is zeroed first, so each null result comes with a count of 0. Otherwise the caller
// receives the array and its length.
IAL0_Animation* LoadBallAnimations(const AnimPack& pack, int* count) {
    *count = 0;
    const uint8_t* directory = nullptr;
    int i = 0;
    if (!AnimPack::GetSkeletonDirectory(pack, &directory) || !AnimPack::DirectoryBegin(directory, &i)) return nullptr;
    const uint8_t* skeleton = nullptr;
    do {
        if (std::strcmp(AnimPack::EntryName(directory, i), "BALL_SKEL") == 0) {
            AnimPack::GetEntryAddress(pack, &skeleton, directory, i);
            break;
        }
    } while (AnimPack::DirectoryNext(directory, &i));
    const uint8_t* list = skeleton != nullptr ? AnimChunk::FindChild(skeleton, kSkeletonAnimations) : nullptr;
    if (list == nullptr || AnimChunk::Count(list) == 0) return nullptr;
    const int n = AnimChunk::Count(list);
    // One animation comes from Allocate and two or more from AllocateArray; the returned count
    // tells which it was.
    IAL0_Animation* animations = n >= 2 ? IAL0_Animation::AllocateArray(n) : IAL0_Animation::Allocate();
    AnimChunkIterator it;
    int k = n - 1;
    // Fills the array from the back, so three children land at indices 2, 1, 0 and the list's last
    // animation comes first.
    for (const uint8_t* c = AnimChunk::FirstChild(list, &it); c != nullptr; c = AnimChunk::NextChild(&it))
        IAL0_Animation::Read(&animations[k--], c);
    *count = n;
    return animations;
}

const char* BallAnimationName(const uint8_t* animationChunk) {
    const uint8_t* leaf = AnimChunk::FindChild(animationChunk, kBallAnimationName);
    if (leaf == nullptr || AnimChunk::IsContainer(leaf)) return nullptr;
    const size_t bytes = size_t(AnimChunk::Count(leaf)) * AnimChunk::Size(leaf);
    const char* name = reinterpret_cast<const char*>(leaf + 8);
    // The name is returned only when its terminator lies within the leaf's own bytes, so reading
    // it as a string can't run into the next chunk.
    return bytes > 0 && std::memchr(name, 0, bytes) != nullptr ? name : nullptr;
}
