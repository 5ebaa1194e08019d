/*
 * Serializes a skeleton hierarchy or a set of animations into the byte layouts their readers
 * expect, refusing input the layout cannot hold. WritePack writes the skeleton containers into a
 * body buffer first, noting where each one starts, then builds the directories in front of them
 * once the counts are known. ChunkWriter supplies nested containers and padded leaves;
 * WriteAnimation fills one animation's chunk and ChannelData lays out its masks, frame table and
 * key blocks. Both public writers end by passing their bytes to the format's own parser or
 * checker, so a layout it faults is reported as an error.
 */
#include "tools/animtool/AnimWriter.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/HierarchyFormat.h"
#include "platform/ByteOrder.h"

namespace animtool {
namespace {

using namespace AnimPackFormat;
constexpr size_t kDirectoryEntryBytes = 36;  // offset and a name of up to 31 characters

void PutU16(std::vector<uint8_t>& b, uint16_t v) {
    b.resize(b.size() + 2);
    platform::WriteU16LE(&b[b.size() - 2], v);
}
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    b.resize(b.size() + 4);
    platform::WriteU32LE(&b[b.size() - 4], v);
}
void PutF32(std::vector<uint8_t>& b, float v) {
    b.resize(b.size() + 4);
    platform::WriteF32LE(&b[b.size() - 4], v);
}

// Chunks written into one buffer; containers patched when they close.
class ChunkWriter {
public:
    // Writes an 8-byte header: tag, number of direct children, and a size of zero that Close fills
    // in. Returns an offset rather than a pointer because the buffer moves as it grows.
    size_t Open(uint32_t id, uint16_t children) {
        const size_t at = m_out.size();
        PutU16(m_out, MakeTag(id, true));
        PutU16(m_out, children);
        PutU32(m_out, 0);
        return at;
    }
    // The size covers the header and everything written since Open, so close a container only
    // after its last child. One holding a single 4-byte leaf measures 8 + 16 = 24.
    void Close(size_t at) { platform::WriteU32LE(&m_out[at + 4], static_cast<uint32_t>(m_out.size() - at)); }
    // `size` is the size of one element and `count` the number of elements; `data` should hold
    // exactly their product, which is not checked here.
    size_t Leaf(uint32_t id, uint16_t count, uint32_t size, const std::vector<uint8_t>& data) {
        const size_t at = m_out.size();
        PutU16(m_out, MakeTag(id, false));
        PutU16(m_out, count);
        PutU32(m_out, size);
        m_out.insert(m_out.end(), data.begin(), data.end());
        // Pads to a multiple of 8 so that the next chunk starts aligned. The padding is not part
        // of count times size: a 4-byte value takes 8 + 4 = 12 bytes and is filled up to 16.
        m_out.resize((m_out.size() + 7) & ~size_t(7), 0);
        return at;
    }
    std::vector<uint8_t>& Bytes() { return m_out; }

private:
    std::vector<uint8_t> m_out;
};

std::vector<uint8_t> Word(uint32_t v) {
    std::vector<uint8_t> b;
    PutU32(b, v);
    return b;
}

// Returns false so that a check can set its message and leave in one statement.
bool Fail(std::string* error, const std::string& message) {
    *error = message;
    return false;
}

uint32_t Bits(uint32_t mask) { return static_cast<uint32_t>(__builtin_popcount(mask)); }

// The channel data of leaf 33: masks, frame table, key blocks.
bool ChannelData(const PackAnimation& a, std::vector<uint8_t>* out, std::string* error) {
    const std::string where = "animation " + a.name + ": ";
    const uint32_t n = a.frames;
    if (n < 1) return Fail(error, where + "no frames");
    if (a.keys.size() != n || a.hasKey.size() != n) return Fail(error, where + "keys for every frame expected");
    // Even frames are checked in the loop below. An odd last frame has no later key to blend
    // towards, so it needs its own.
    if ((n - 1) % 2 == 1 && !a.hasKey[n - 1]) return Fail(error, where + "the last frame needs a key of its own");
    std::vector<uint8_t>& b = *out;
    b.clear();
    const uint32_t masks[3] = {a.rotationMask, a.translationMask, a.scaleMask};
    for (uint32_t m : masks) {
        PutU32(b, m);
        PutU32(b, 0);
        PutU32(b, 0);
    }
    // Reserves the frame table, one 16-bit entry for each frame and two more, before any key
    // block; 5 frames take 7 entries. The entries are filled in once the offsets are known.
    b.resize(kFrameTable + 2 * (n + 2), 0);
    // Key blocks are addressed in 4-byte words, so the first must start on a word boundary.
    b.resize((b.size() + 3) & ~size_t(3), 0);
    std::vector<uint32_t> offset(n, 0);
    for (uint32_t f = 0; f < n; ++f) {
        if (f % 2 == 1 && !a.hasKey[f]) continue;
        if (f % 2 == 0 && !a.hasKey[f]) return Fail(error, where + "frame " + std::to_string(f) + " has no key");
        const PackKey& k = a.keys[f];
        // The reader can tell the fields apart only by the masks, so each key must hold one word
        // for each rotation bit and three floats for each translation or scale bit.
        if (k.rotations.size() != Bits(a.rotationMask) || k.translations.size() != 3 * Bits(a.translationMask) ||
            k.scales.size() != 3 * Bits(a.scaleMask))
            return Fail(error, where + "frame " + std::to_string(f) + "'s key does not match the channels");
        // Taken before the block is written, in words from the start of the channel data. The
        // limit leaves room in the 16-bit entry for the odd-key flag.
        offset[f] = static_cast<uint32_t>(b.size() / 4);
        if (offset[f] > kFrameOffsetMask)
            return Fail(error, where + "key blocks reach 2^14 words, beyond the frame table's offsets");
        for (uint32_t w : k.rotations) PutU32(b, w);
        for (float v : k.translations) PutF32(b, v);
        for (float v : k.scales) PutF32(b, v);
    }
    uint32_t last = 0;
    // With keys at 0, 2, 3, 4 and 5 of a 6-frame clip, entry 1 repeats frame 0's offset without
    // the flag, while entries 3 and 5 hold their own offsets with it.
    for (uint32_t f = 0; f < n; ++f) {
        uint32_t entry;
        if (a.hasKey[f]) {
            last = offset[f];
            entry = last | (f % 2 == 1 ? kOddKeyFlag : 0u);
        } else {
            entry = last;  // an odd frame between two keys: only bit 15 (clear) is read
        }
        platform::WriteU16LE(&b[kFrameTable + 2 * f], static_cast<uint16_t>(entry));
    }
    // Two trailing entries on the last key, bit 15 clear: the lookup reads up
    // to two entries beyond the last even frame.
    platform::WriteU16LE(&b[kFrameTable + 2 * n], static_cast<uint16_t>(last));
    platform::WriteU16LE(&b[kFrameTable + 2 * (n + 1)], static_cast<uint16_t>(last));
    // The leaf's count field has 16 bits and counts words, so a larger size would be cut off
    // silently.
    if (b.size() / 4 > 0xFFFF) return Fail(error, where + "channel data longer than a leaf holds");
    return true;
}

// Channel data is built before any chunk is opened. A failure among the events can still leave
// open containers in `w`, so the caller must give up the whole buffer, as WritePack does.
bool WriteAnimation(ChunkWriter& w, const PackAnimation& a, std::string* error) {
    const std::string where = "animation " + a.name + ": ";
    std::vector<uint8_t> channels;
    if (!ChannelData(a, &channels, error)) return false;
    // Events grouped by id, each group sorted by frame.
    std::map<uint32_t, std::vector<const PackEvent*>> byId;
    for (const PackEvent& e : a.events) {
        // Events are stored as leaves beside the header values, with the event id as chunk id, so
        // a clash would make the two indistinguishable.
        if (e.id == kFrameCount || e.id == kLoopFlag || e.id == kFramesPerSecond)
            return Fail(error, where + "event id " + std::to_string(e.id) + " is a header value's id");
        if (e.id > 0x7FFF) return Fail(error, where + "event id " + std::to_string(e.id) + " does not fit a chunk id");
        if (e.frame >= a.frames) return Fail(error, where + "event at frame " + std::to_string(e.frame) + " past the end");
        byId[e.id].push_back(&e);
    }
    const bool ball = !a.ballAnimation.empty();
    // The counts must be known when a container opens: header and channel data make 2, a ball
    // animation's name makes 3. The header holds three values and one leaf for each distinct event
    // id, so two ids give 5.
    const size_t chunk = w.Open(kAnimationChunk, static_cast<uint16_t>(2 + (ball ? 1 : 0)));
    const size_t header = w.Open(kHeader, static_cast<uint16_t>(3 + byId.size()));
    w.Leaf(kFrameCount, 1, 4, Word(a.frames));
    w.Leaf(kLoopFlag, 1, 4, Word(a.loop ? 1u : 0u));
    std::vector<uint8_t> fps;
    PutF32(fps, a.framesPerSecond);
    w.Leaf(kFramesPerSecond, 1, 4, fps);
    for (auto& [id, list] : byId) {
        // Stable, so events of one id on the same frame keep the order they were given in.
        std::stable_sort(list.begin(), list.end(), [](const PackEvent* x, const PackEvent* y) { return x->frame < y->frame; });
        const size_t payload = list.front()->payload.size();
        if (list.size() > 0xFFFF) return Fail(error, where + "too many events");
        std::vector<uint8_t> data;
        for (const PackEvent* e : list) {
            // A leaf has one element size for all its elements: the 4-byte frame plus the payload,
            // so a 2-byte payload gives 6.
            if (e->payload.size() != payload)
                return Fail(error, where + "events of id " + std::to_string(id) + " with payloads of different sizes");
            PutU32(data, e->frame);
            data.insert(data.end(), e->payload.begin(), e->payload.end());
        }
        w.Leaf(id, static_cast<uint16_t>(list.size()), static_cast<uint32_t>(4 + payload), data);
    }
    w.Close(header);
    // Counted in 4-byte words, hence the limit at the end of ChannelData.
    w.Leaf(kChannelData, static_cast<uint16_t>(channels.size() / 4), 4, channels);
    if (ball) {
        std::vector<uint8_t> name(a.ballAnimation.begin(), a.ballAnimation.end());
        // The terminating zero is part of the stored count.
        name.push_back(0);
        w.Leaf(kBallAnimationName, static_cast<uint16_t>(name.size()), 1, name);
    }
    w.Close(chunk);
    return true;
}

// Writes a field of fixed width filled up with zeros. The name must be shorter than `bytes`: the
// copy has no bound of its own, and the terminating zero comes from the fill. An empty name gives
// a field of zeros.
void PutName(std::vector<uint8_t>& b, const std::string& name, size_t bytes) {
    const size_t at = b.size();
    b.resize(at + bytes, 0);
    std::memcpy(&b[at], name.data(), name.size());
}

}  // namespace

// The file stores no parent numbers, only the names of each joint's first child and next sibling.
// Names must therefore be unique and parents must come before their children, which the checks
// ensure before anything is written.
bool WriteHierarchy(const HirFile& file, std::vector<uint8_t>* out, std::string* error) {
    const size_t n = file.joints.size();
    if (n + 1 > size_t(HierarchyFormat::kMaxJoints))
        return Fail(error, std::to_string(n) + " joints: a hierarchy holds at most 126 besides its root");
    for (size_t i = 0; i < n; ++i) {
        const HirJoint& j = file.joints[i];
        if (j.name.empty() || j.name.size() >= HierarchyFormat::kNameBytes)
            return Fail(error, "joint name \"" + j.name + "\": 1 to 11 characters");
        if (j.parent >= static_cast<int>(i)) return Fail(error, "joint " + j.name + " comes before its parent");
        for (size_t k = 0; k < i; ++k)
            if (file.joints[k].name == j.name) return Fail(error, "joint name " + j.name + " repeated");
    }
    if (n > 0 && file.joints[0].parent != -1) return Fail(error, "the first joint hangs from the root");
    std::vector<uint8_t>& b = *out;
    b.clear();
    PutU16(b, file.scale);
    b.push_back(0);
    b.push_back(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const HirJoint& j = file.joints[i];
        // Both are the first match further down the list, which is enough since children follow
        // their parent. If joints 1 and 2 both hang from joint 0, joint 0 names 1 as its child and
        // joint 1 names 2 as its sibling; joint 2 names neither.
        std::string firstChild, nextSibling;
        for (size_t k = i + 1; k < n && firstChild.empty(); ++k)
            if (file.joints[k].parent == static_cast<int>(i)) firstChild = file.joints[k].name;
        for (size_t k = i + 1; k < n && nextSibling.empty(); ++k)
            if (file.joints[k].parent == j.parent) nextSibling = file.joints[k].name;
        PutName(b, j.name, 12);
        PutName(b, firstChild, 12);
        PutName(b, nextSibling, 12);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) PutF32(b, j.matrix[r][c]);
        PutU32(b, 0);
    }
    // Read back with the reader's own parser: the links must give the parents.
    HierarchyFormat::Joint joints[256];
    int parents[256];
    uint16_t scale = 0;
    int count = 0;
    if (const char* fault = HierarchyFormat::Parse(b.data(), b.size(), &scale, &count, joints, parents))
        return Fail(error, fault);
    // Starts at 1 because the first joint's parent was checked before writing.
    for (size_t i = 1; i < n; ++i)
        if (parents[i] != file.joints[i].parent)
            return Fail(error, "joint " + file.joints[i].name + ": its links do not give its parent (a second root?)");
    return true;
}

// `out` is untouched until the body is complete. If the final check then finds a fault, `out`
// already holds the rejected bytes, so go by the return value.
bool WritePack(const std::vector<PackSkeleton>& skeletons, std::vector<uint8_t>* out, std::string* error) {
    // The skeleton containers first, at offsets relative to their start.
    ChunkWriter body;
    struct Entry {
        std::string name;
        size_t offset;
    };
    std::vector<Entry> animations, skeletonEntries;
    for (const PackSkeleton& s : skeletons) {
        if (s.name.empty() || s.name.size() >= kDirectoryEntryBytes - 4)
            return Fail(error, "skeleton name \"" + s.name + "\": 1 to 31 characters");
        if (s.animations.size() > 0xFFFF) return Fail(error, "skeleton " + s.name + ": too many animations");
        // The offset is taken before Open, so it points at the container's own header; the same
        // holds for the animations below.
        skeletonEntries.push_back({s.name, body.Bytes().size()});
        const size_t sk = body.Open(kSkeletonChunk, 1);
        const size_t list = body.Open(kSkeletonAnimations, static_cast<uint16_t>(s.animations.size()));
        for (const PackAnimation& a : s.animations) {
            if (a.name.empty() || a.name.size() >= kDirectoryEntryBytes - 4)
                return Fail(error, "animation name \"" + a.name + "\": 1 to 31 characters");
            // Compared with the animations of every skeleton so far, since all share one
            // directory.
            for (const Entry& e : animations)
                if (e.name == a.name) return Fail(error, "animation name " + a.name + " repeated");
            animations.push_back({a.name, body.Bytes().size()});
            if (!WriteAnimation(body, a, error)) return false;
        }
        body.Close(list);
        body.Close(sk);
    }
    // Sorted by byte value, so "Run" comes before "idle". The skeleton directory keeps the order
    // given.
    std::sort(animations.begin(), animations.end(),
              [](const Entry& x, const Entry& y) { return std::strcmp(x.name.c_str(), y.name.c_str()) < 0; });
    if (animations.size() > 0xFFFF || skeletonEntries.size() > 0xFFFF) return Fail(error, "too many directory entries");
    // Must agree with what Leaf writes, header and padding included: 3 entries take 8 + 108 = 116
    // bytes, padded to 120.
    auto leafBytes = [](size_t count) { return (8 + count * kDirectoryEntryBytes + 7) & ~size_t(7); };
    // Where the body will begin: the directory container's 8-byte header plus both leaves. With 3
    // animations and 1 skeleton that is 8 + 120 + 48 = 176. Anything added before the body must be
    // counted here, or every directory offset points to the wrong place.
    const size_t base = 8 + leafBytes(animations.size()) + leafBytes(skeletonEntries.size());
    auto directory = [&](const std::vector<Entry>& entries) {
        std::vector<uint8_t> d;
        for (const Entry& e : entries) {
            PutU32(d, static_cast<uint32_t>(base + e.offset));
            PutName(d, e.name, kDirectoryEntryBytes - 4);
        }
        return d;
    };
    ChunkWriter head;
    const size_t dirs = head.Open(kDirectories, 2);
    head.Leaf(kAnimationDirectory, static_cast<uint16_t>(animations.size()), kDirectoryEntryBytes, directory(animations));
    head.Leaf(kSkeletonDirectory, static_cast<uint16_t>(skeletonEntries.size()), kDirectoryEntryBytes,
              directory(skeletonEntries));
    head.Close(dirs);
    *out = head.Bytes();
    // Follows the directories without a gap, which is what makes base plus a body offset an offset
    // from the pack's start.
    out->insert(out->end(), body.Bytes().begin(), body.Bytes().end());
    if (const char* fault = Check(out->data(), out->size())) return Fail(error, std::string("the pack fails its check: ") + fault);
    return true;
}

}  // namespace animtool
