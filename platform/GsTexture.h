#pragma once
// Texturing of the host chip: the colour-table buffer that TEX0 loads, and
// the texels of the textures in use, read out of local memory once into plain
// 0xAABBGGRR arrays (indices through the colour table, 24- and 16-bit texels
// given their alpha by TEXA) so that sampling is an array look-up.
//
// The texel arrays are trusted until TEXFLUSH, a transfer into their blocks,
// or a primitive drawn over their blocks (drawing into a texture); after
// that an array is checked against a copy of the bytes it came from when it
// is next asked for, and decoded again only if they changed (the game
// uploads the same textures again every frame, each upload followed by a
// TEXFLUSH). Another colour table or TEXA makes new ones.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/GsMemory.h"
#include "platform/HostAllocator.h"

namespace platform {

// True for the indexed formats (8, 8H, 4, 4HL, 4HH).
bool GsPsmIndexed(uint8_t psm);

class GsClutBuffer {
public:
    // TEX0 of a context written (TEX2 merged into it): loads the table as
    // CLD says. texclut gives the CSM2 position.
    void OnTex0(const GsMemory& memory, uint64_t tex0, uint64_t texclut);
    // An entry of the buffer in the colour format cpsm, CSA offset csa, as a
    // raw 32- or 16-bit value.
    uint32_t Entry(uint8_t cpsm, uint32_t csa, uint32_t index) const;
    uint32_t Generation() const { return m_generation; }
    // The whole buffer, 512 16-bit halves (a 32-bit colour's low half, then
    // from 256 on its high half).
    const uint16_t* Halves() const { return m_halves; }
    void Reset();

private:
    void Load(const GsMemory& memory, uint64_t tex0, uint64_t texclut);
    uint16_t m_halves[512] = {};
    uint32_t m_cbp0 = 0, m_cbp1 = 0;
    uint32_t m_generation = 0;
};

struct GsTexLevel {
    const uint32_t* texels = nullptr;  // w x h, rows top down
    uint32_t w = 0, h = 0;
};

// The host's allocator, with texels made uninitialised: a texture's array
// is written whole by its decode, and zeroing it first was a second pass
// over fresh memory.
template <class T>
struct GsTexelAllocator : HostAllocator<T> {
    template <class U>
    struct rebind {
        using other = GsTexelAllocator<U>;
    };
    GsTexelAllocator() = default;
    template <class U>
    GsTexelAllocator(const GsTexelAllocator<U>&) {}
    template <class U>
    void construct(U* p) noexcept(noexcept(::new(static_cast<void*>(p)) U)) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A texture's decoded texels: the host's cache, not the console's memory,
// so from the C library (drawing, frame shots and the window never take
// what the game has left of its arena).
using GsTexels = std::vector<uint32_t, GsTexelAllocator<uint32_t>>;
// Texels once decoded, shared by every entry made from the same bytes: the
// streamed textures land at new places every frame with bytes already read
// out, and each took a copy of them.
using GsSharedTexels = std::shared_ptr<const GsTexels>;

// Told by the texture cache before it reads local memory, so that drawing
// still under way on other threads, which may write those blocks, ends
// first; and given the texels it lets go of, which such drawing may still
// sample.
class GsMemoryFence {
public:
    // Local memory blocks [first, last] are about to be read.
    virtual void BeforeRead(uint32_t first, uint32_t last) = 0;
    // Texels handed out and let go of: freed once nothing drawn before now
    // may still sample them. Texels another entry still shares are let go
    // of again when that entry lets go of them.
    virtual void Release(GsSharedTexels texels) = 0;

protected:
    ~GsMemoryFence() = default;
};

class GsTextureCache {
public:
    // The most textures kept: more than a frame streams, so that a texture
    // placed again where it lay a frame or two before is still found.
    static constexpr size_t kMaxEntries = 128;

    // Room for every entry at once: a growing array would move the entries,
    // and with them the texels' owners.
    GsTextureCache() { m_entries.reserve(kMaxEntries); }
    void SetFence(GsMemoryFence* fence) { m_fence = fence; }
    // The texels of one level: base block tbp, width tbw (64-pixel units), the
    // level's size, read as TEX0's format with its colour table and TEXA.
    GsTexLevel Level(const GsMemory& memory, const GsClutBuffer& clut, uint64_t tex0, uint32_t tbp, uint32_t tbw,
                     uint32_t w, uint32_t h, uint64_t texa);
    // TEXFLUSH (or a write the cache cannot place): every array is checked
    // against local memory before its next use.
    void Flush();
    // Local memory blocks [first, last] were written; true when texels that
    // were trusted now have to be checked (or were dropped).
    bool Invalidate(uint32_t first, uint32_t last) {
        return !(last < m_lowBlock || first > m_highBlock) && InvalidateEntries(first, last);
    }
    bool Empty() const { return m_entries.empty(); }
    // Whether blocks [first, last] may hold texels of an entry.
    bool MayHold(uint32_t first, uint32_t last) const { return !(last < m_lowBlock || first > m_highBlock); }
    // Whether a write to blocks [first, last] would change an entry now: one
    // of them trusted, or one without a copy of its blocks, lies there. Only
    // a texture's look-up makes either, so the answer holds for a drawing
    // state's primitives until its textures are looked up again.
    bool WriteMatters(uint32_t first, uint32_t last) const;

private:
    bool InvalidateEntries(uint32_t first, uint32_t last);
    struct Entry;
    // The entries `drop` picks are let go of, their texels through the
    // fence.
    template <class Drop>
    void DropEntries(Drop drop);
    void LetGo(Entry& e);
    struct Key {
        uint32_t tbp, tbw, w, h;
        uint8_t psm, cpsm;
        uint32_t csa;
        uint64_t texa;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        uint32_t firstBlock = 0, lastBlock = 0;
        uint64_t lastUse = 0;
        // The epoch in which the texels were last known to match local
        // memory; another epoch checks them against `source`.
        uint64_t trusted = 0;
        // The colour table the texels of an indexed texture came through:
        // its generation, and its halves for a table loaded again alike.
        uint32_t clutGeneration = 0;
        std::vector<uint16_t, HostAllocator<uint16_t>> clut;
        // A copy of the blocks the texels came from (shared, as the texels
        // are, with entries made from the same bytes); none for a texture
        // whose blocks are too many to copy, which is dropped instead.
        std::shared_ptr<const HostBytes> source;
        GsSharedTexels texels;
    };
    std::vector<Entry, HostAllocator<Entry>> m_entries;
    // Every entry's blocks lie in [m_lowBlock, m_highBlock], so that a
    // primitive drawn elsewhere (nearly all) needs no look at the entries.
    uint32_t m_lowBlock = UINT32_MAX, m_highBlock = 0;
    uint64_t m_clock = 0;
    uint64_t m_epoch = 1;
    GsMemoryFence* m_fence = nullptr;
};

// A raw 16-bit (5:5:5:1) or 24-bit colour as 0xAABBGGRR with TEXA's alpha.
uint32_t GsExpand16(uint32_t v, uint64_t texa);
uint32_t GsExpand24(uint32_t v, uint64_t texa);

}  // namespace platform
