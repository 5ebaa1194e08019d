#include "platform/GsTexture.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/GsRegs.h"

namespace platform {

bool GsPsmIndexed(uint8_t psm) {
    return psm == kPsmT8 || psm == kPsmT8h || psm == kPsmT4 || psm == kPsmT4hl || psm == kPsmT4hh;
}

uint32_t GsExpand16(uint32_t v, uint64_t texa) {
    const uint32_t r = (v & 0x1F) << 3, g = ((v >> 5) & 0x1F) << 3, b = ((v >> 10) & 0x1F) << 3;
    const uint32_t rgb = r | (g << 8) | (b << 16);
    uint32_t a;
    if (v & 0x8000) a = GsBits(texa, 32, 8);
    else a = (GsBits(texa, 15, 1) && rgb == 0) ? 0 : GsBits(texa, 0, 8);
    return rgb | (a << 24);
}

uint32_t GsExpand24(uint32_t v, uint64_t texa) {
    const uint32_t rgb = v & 0xFFFFFF;
    const uint32_t a = (GsBits(texa, 15, 1) && rgb == 0) ? 0 : GsBits(texa, 0, 8);
    return rgb | (a << 24);
}

void GsClutBuffer::Reset() {
    std::fill(std::begin(m_halves), std::end(m_halves), 0);
    m_cbp0 = m_cbp1 = 0;
    ++m_generation;
}

void GsClutBuffer::OnTex0(const GsMemory& memory, uint64_t tex0, uint64_t texclut) {
    if (!GsPsmIndexed(static_cast<uint8_t>(GsBits(tex0, 20, 6)))) return;
    const uint32_t cbp = GsBits(tex0, 37, 14);
    switch (GsBits(tex0, 61, 3)) {
    case 1: break;
    case 2: m_cbp0 = cbp; break;
    case 3: m_cbp1 = cbp; break;
    case 4:
        if (cbp == m_cbp0) return;
        m_cbp0 = cbp;
        break;
    case 5:
        if (cbp == m_cbp1) return;
        m_cbp1 = cbp;
        break;
    default: return;
    }
    Load(memory, tex0, texclut);
}

void GsClutBuffer::Load(const GsMemory& memory, uint64_t tex0, uint64_t texclut) {
    const uint8_t psm = static_cast<uint8_t>(GsBits(tex0, 20, 6));
    const uint8_t cpsm = static_cast<uint8_t>(GsBits(tex0, 51, 4));
    const uint32_t cbp = GsBits(tex0, 37, 14), csa = GsBits(tex0, 56, 5);
    const bool csm2 = GsBits(tex0, 55, 1) != 0;
    const bool eight = psm == kPsmT8 || psm == kPsmT8h;
    const uint32_t count = eight ? 256 : 16;
    const bool c32 = cpsm == kPsmCt32 || cpsm == kPsmCt24;
    const uint8_t readPsm = c32 ? kPsmCt32 : (cpsm == kPsmCt16s ? kPsmCt16s : kPsmCt16);
    // The entries' places through the format's page table (the game loads
    // tables many times a frame, and each entry's address worked out from
    // the layouts cost more than the rest of the load).
    const GsBuffer buf(readPsm, cbp, csm2 ? GsBits(texclut, 0, 6) : 1);
    const uint8_t* bytes = memory.Bytes();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t x, y;
        if (csm2) {
            x = GsBits(texclut, 6, 6) * 16 + i;
            y = GsBits(texclut, 12, 10);
        } else if (eight) {
            // Within each group of 32 entries, entries 8-15 sit below 0-7 and
            // 16-23 beside them.
            x = (i & 7) | ((i & 0x10) >> 1);
            y = (i >> 5) * 2 + ((i >> 3) & 1);
        } else {
            x = i & 7;
            y = i >> 3;
        }
        const uint8_t* at = bytes + (buf.Nibble(x, y) >> 1);
        const uint32_t v = c32 ? ReadU32LE(at) : ReadU16LE(at);
        if (c32) {
            const uint32_t k = eight ? i : ((csa & 15) * 16 + i);
            m_halves[k & 255] = static_cast<uint16_t>(v);
            m_halves[256 + (k & 255)] = static_cast<uint16_t>(v >> 16);
        } else {
            m_halves[(csa * 16 * !eight + i) & 511] = static_cast<uint16_t>(v);
        }
    }
    ++m_generation;
}

uint32_t GsClutBuffer::Entry(uint8_t cpsm, uint32_t csa, uint32_t index) const {
    if (cpsm == kPsmCt32 || cpsm == kPsmCt24) {
        const uint32_t k = (index + (csa & 15) * 16) & 255;
        return m_halves[k] | (uint32_t(m_halves[256 + k]) << 16);
    }
    return m_halves[(index + csa * 16) & 511];
}

bool GsTextureCache::WriteMatters(uint32_t first, uint32_t last) const {
    if (!MayHold(first, last)) return false;
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.firstBlock <= last && first <= e.lastBlock && (e.trusted == m_epoch || e.source == nullptr);
    });
}

// Texels may still be sampled by drawing under way: the fence frees them
// when it is done. Moved out first, as the entries that follow an erased
// one are moved over it.
void GsTextureCache::LetGo(Entry& e) {
    if (m_fence != nullptr && e.texels != nullptr) m_fence->Release(std::move(e.texels));
    e.texels = nullptr;
}

template <class Drop>
void GsTextureCache::DropEntries(Drop drop) {
    for (Entry& e : m_entries)
        if (drop(e)) LetGo(e);
    std::erase_if(m_entries, drop);
    if (m_entries.empty()) {
        m_lowBlock = UINT32_MAX;
        m_highBlock = 0;
    }
}

void GsTextureCache::Flush() {
    ++m_epoch;
    DropEntries([](const Entry& e) { return e.source == nullptr; });
}

bool GsTextureCache::InvalidateEntries(uint32_t first, uint32_t last) {
    bool changed = false;
    for (Entry& e : m_entries)
        if (e.firstBlock <= last && first <= e.lastBlock && e.trusted == m_epoch) {
            e.trusted = 0;
            changed = true;
        }
    const size_t before = m_entries.size();
    DropEntries([&](const Entry& e) { return e.source == nullptr && e.firstBlock <= last && first <= e.lastBlock; });
    return changed || m_entries.size() != before;
}

namespace {

// The most bytes of local memory an entry keeps a copy of (a 512 x 512
// 32-bit texture's blocks).
constexpr uint32_t kMaxSourceBytes = 1u << 20;

}  // namespace

GsTexLevel GsTextureCache::Level(const GsMemory& memory, const GsClutBuffer& clut, uint64_t tex0, uint32_t tbp,
                                 uint32_t tbw, uint32_t w, uint32_t h, uint64_t texa) {
    const uint8_t psm = static_cast<uint8_t>(GsBits(tex0, 20, 6));
    const bool indexed = GsPsmIndexed(psm);
    const uint8_t cpsm = static_cast<uint8_t>(GsBits(tex0, 51, 4));
    Key key{tbp, tbw, w, h, psm, indexed ? cpsm : uint8_t(0), indexed ? GsBits(tex0, 56, 5) : 0, texa};
    ++m_clock;
    const uint8_t* bytes = memory.Bytes();
    Entry* reuse = nullptr;
    for (Entry& e : m_entries) {
        if (!(e.key == key)) continue;
        if (indexed && e.clutGeneration != clut.Generation()) {
            if (!std::equal(e.clut.begin(), e.clut.end(), clut.Halves())) continue;
            e.clutGeneration = clut.Generation();
        }
        e.lastUse = m_clock;
        if (e.trusted != m_epoch) {
            if (m_fence != nullptr) m_fence->BeforeRead(e.firstBlock, e.lastBlock);
            if (e.source != nullptr &&
                std::equal(e.source->begin(), e.source->end(), bytes + size_t(e.firstBlock) * kGsBlockBytes)) {
                e.trusted = m_epoch;
            } else {
                // The same texture over new texels: decoded again in place.
                reuse = &e;
                break;
            }
        }
        return {e.texels->data(), w, h};
    }
    // New texels for a texture decoded again go into a new array: drawing
    // under way may still sample the old one.
    if (reuse != nullptr) LetGo(*reuse);
    if (reuse == nullptr && m_entries.size() >= kMaxEntries) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        LetGo(*oldest);
        m_entries.erase(oldest);
    }
    if (reuse == nullptr) {
        m_entries.emplace_back();
        reuse = &m_entries.back();
    }
    Entry& e = *reuse;
    e.key = key;
    e.lastUse = m_clock;
    e.trusted = m_epoch;
    e.clutGeneration = indexed ? clut.Generation() : 0;
    if (indexed) e.clut.assign(clut.Halves(), clut.Halves() + 512);
    else e.clut.clear();
    const uint8_t known = GsPsmKnown(psm) ? psm : uint8_t(kPsmCt32);
    const GsBuffer buf(known, tbp, tbw);
    // The blocks the texels came from: whole rows of pages, and a texture
    // wider than its buffer runs on into the next row's pages. One that
    // wraps round the end of memory counts as all of it.
    const uint32_t pagesDown = (h + GsPageHeight(known) - 1) / GsPageHeight(known);
    const uint32_t pagesWide = std::max(buf.pagesAcross, (w + GsPageWidth(known) - 1) / GsPageWidth(known));
    e.firstBlock = tbp;
    e.lastBlock = tbp + ((pagesDown - 1) * buf.pagesAcross + pagesWide) * 32 - 1;
    if (e.lastBlock >= kGsBlocks) {
        e.firstBlock = 0;
        e.lastBlock = kGsBlocks - 1;
    }
    if (m_fence != nullptr) m_fence->BeforeRead(e.firstBlock, e.lastBlock);
    const size_t sourceBytes = size_t(e.lastBlock - e.firstBlock + 1) * kGsBlockBytes;
    const uint8_t* from = bytes + size_t(e.firstBlock) * kGsBlockBytes;
    // Streamed textures land at new places from frame to frame: texels
    // decoded from the same bytes elsewhere (through the same colour table)
    // are the same texels, since a texture's addresses all move with its
    // base. Sharing them (and the copy of their bytes) is far cheaper than
    // decoding again: neither changes once made.
    if (sourceBytes <= kMaxSourceBytes) {
        for (const Entry& d : m_entries) {
            if (&d == &e || d.source == nullptr || d.source->size() != sourceBytes || d.key.tbw != key.tbw ||
                d.key.w != w || d.key.h != h || d.key.psm != psm || d.key.cpsm != key.cpsm ||
                d.key.csa != key.csa || d.key.texa != texa || d.texels == nullptr ||
                d.texels->size() != size_t(w) * h)
                continue;
            if (std::memcmp(d.source->data(), from, sourceBytes) != 0) continue;
            if (indexed && !std::equal(d.clut.begin(), d.clut.end(), clut.Halves())) continue;
            e.texels = d.texels;
            e.source = d.source;
            m_lowBlock = std::min(m_lowBlock, e.firstBlock);
            m_highBlock = std::max(m_highBlock, e.lastBlock);
            return {e.texels->data(), w, h};
        }
    }
    const auto texels = std::allocate_shared<GsTexels>(HostAllocator<GsTexels>(), size_t(w) * h);
    const uint32_t bits = GsTransferBits(known);
    const bool clut32 = cpsm == kPsmCt32 || cpsm == kPsmCt24;
    // One loop per kind of texel, so that no texel asks its format again.
    // A row goes a page's stretch at a time: within a page only the offsets
    // from its table row differ (GsBuffer::Nibble, its page worked out once
    // a stretch).
    uint32_t* out = texels->data();
    auto decode = [&](auto texel) {
        const uint32_t wMask = (1u << buf.wShift) - 1, hMask = (1u << buf.hShift) - 1;
        for (uint32_t y = 0; y < h; ++y) {
            const uint32_t row = y & 2047;
            const uint32_t rowPage = (row >> buf.hShift) * buf.pagesAcross;
            const uint32_t* rowTable = buf.table + ((row & hMask) << buf.wShift);
            for (uint32_t x = 0; x < w;) {
                const uint32_t column = x & 2047;
                const uint32_t base = (buf.bp + (rowPage + (column >> buf.wShift)) * 32) << 9;
                const uint32_t* in = rowTable + (column & wMask);
                const uint32_t end = x + std::min(w - x, wMask + 1 - (column & wMask));
                for (; x < end; ++x, ++in) *out++ = texel((base + *in) & (kGsMemoryBytes * 2 - 1));
            }
        }
    };
    switch (bits) {
    case 32:
        if (known == kPsmCt24 || known == kPsmZ24)
            decode([&](uint32_t n) { return GsExpand24(ReadU32LE(bytes + (n >> 1)), texa); });
        else
            decode([&](uint32_t n) { return ReadU32LE(bytes + (n >> 1)); });
        break;
    case 24: decode([&](uint32_t n) { return GsExpand24(ReadU32LE(bytes + (n >> 1)), texa); }); break;
    case 16: decode([&](uint32_t n) { return GsExpand16(ReadU16LE(bytes + (n >> 1)), texa); }); break;
    default: {
        // Each index's colour worked out once.
        uint32_t palette[256];
        const uint32_t entries = bits == 8 ? 256 : 16;
        for (uint32_t index = 0; index < entries; ++index) {
            const uint32_t c = clut.Entry(cpsm, key.csa, index);
            palette[index] = clut32 ? (cpsm == kPsmCt24 ? GsExpand24(c, texa) : c) : GsExpand16(c, texa);
        }
        if (bits == 8) {
            decode([&](uint32_t n) { return palette[bytes[n >> 1]]; });
        } else {
            decode([&](uint32_t n) {
                const uint8_t b = bytes[n >> 1];
                return palette[(n & 1) ? (b >> 4) : (b & 0xF)];
            });
        }
        break;
    }
    }
    e.texels = texels;
    if (sourceBytes <= kMaxSourceBytes) {
        e.source = std::allocate_shared<HostBytes>(HostAllocator<HostBytes>(), from, from + sourceBytes);
    } else {
        e.source = nullptr;
    }
    m_lowBlock = std::min(m_lowBlock, e.firstBlock);
    m_highBlock = std::max(m_highBlock, e.lastBlock);
    return {texels->data(), w, h};
}

}  // namespace platform
