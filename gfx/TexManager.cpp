/*
 * Hands out GS video memory to textures and keeps the table that ids, names and aliases lead into.
 * An id indexes a slot whose first texture is the primary and whose later ones are variants with
 * other register settings. Permanent textures get an address in PlacePermanently, wait in
 * ms_pending and are sent by FlushTextureUploads; streamed ones get theirs in StreamForDraw, from
 * a ring whose halves are filled in turn. Init sets up the allocators, then SetVramMode 0 or 1
 * carves the rings, and it forgets earlier permanent placements, so those come after it. The ring,
 * pending and mip lists hold raw pointers, so a texture must pass through ForgetTexture before it
 * is freed.
 */
#include "gfx/TexManager.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "gfx/GraphicUtils.h"
#include "gfx/RenderedTexture.h"
#include "platform/ByteOrder.h"
#include "platform/GsMemory.h"
#include "platform/Print.h"
#include "render/DrawList.h"

// Stamped on each texture that Register adds, and compared by RemoveTexGroup. Changing it does not
// regroup textures already registered.
Texture::TexGroupId TexManager::m_CurrentTexGroupId = 0;

namespace {

constexpr uint32_t kPage = 8192;
constexpr uint32_t kVramEnd = platform::kGsMemoryBytes;

// The sum is taken in 64 bits, so adding to - 1 cannot wrap a 32-bit address. RoundUp(8193, 8192)
// gives 16384, and a multiple of 8192 comes back unchanged.
uint32_t RoundUp(uint64_t v, uint32_t to) { return static_cast<uint32_t>((v + to - 1) / to * to); }

// The key of ms_nameIndex, which makes name lookup ignore case. The cast to unsigned char is
// needed because tolower is undefined for negative char values.
std::string Folded(const char* name) {
    std::string s(name);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// These formats keep their texels in the upper eight bits of 32-bit pixels, so they can share
// pages with a 24-bit buffer. That is why they have an allocator of their own.
bool IsHighBits(uint8_t psm) { return psm == kPsmT8h || psm == kPsmT4hl || psm == kPsmT4hh; }

// Removes the first match and keeps the order of the rest; false when the texture is not in the
// list, which callers may ignore.
bool Erase(std::vector<Texture*>& list, Texture* t) {
    auto it = std::find(list.begin(), list.end(), t);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// A texel allocation: from the next address rounded up to a page; the
// allocator moves on in any case; kNotResident when the end passes the limit.
uint32_t AllocTexels(BitMap::VramAllocator& a, uint32_t bytes) {
    const uint64_t address = RoundUp(a.next, kPage);
    const uint64_t end = address + bytes;
    // A refused request also leaves next past the limit, so a smaller one after it is refused too
    // unless the caller puts next back, as AllocatePermanentTexels does.
    a.next = static_cast<uint32_t>(std::min<uint64_t>(end, 0xFFFFFFFFu));
    return end > a.limit ? kNotResident : static_cast<uint32_t>(address);
}

// The streamed textures whose placement failed and was reported: a texture
// too large for its ring is drawn every frame, and one line says it all.
std::vector<const Texture*> gReportedNoRoom;

}  // namespace

void TexManager::Init(uint32_t texelBase, uint32_t highBitsBase, uint32_t highBitsSize) {
    const uint32_t base = RoundUp(texelBase, kPage);
    // The colour tables' own region at the top: permanent tables need a
    // place of their own, and carving the rings never reaches it.
    const uint32_t tables = std::max(base, kVramEnd - kClutRegionBytes);
    // When the base lies above the usual start of the tables, both are the same address and the
    // texel region is empty: each texel request is then refused rather than placed in the tables'
    // region.
    ms_texelAllocator = {base, base, tables, base};
    ms_clutAllocator = {tables, tables, kVramEnd, tables};
    ms_highBitsAllocator = {highBitsBase, highBitsBase, highBitsBase + highBitsSize, highBitsBase};
    ms_permanentStart = base;
    m_Textures.reserve(1024);
    ms_mipTextures.reserve(1024);
    for (Alias& a : ms_aliases) a = Alias{};
    ms_aliasCount = 0;
    DeallocateAllStreamedTextures();
    // Every draw list's close starts the next placements in a fresh half.
    GetTextureUploadStream().onClose = [] {
        ms_rings[0].restart = true;
        ms_rings[1].restart = true;
    };
}

// The id is the index into m_Textures. Ids of removed textures are used again, last freed first,
// before the vector grows, so an id kept after RemoveTex may later name a different texture.
int TexManager::Register(Texture* texture) {
    int id;
    if (!ms_freeIds.empty()) {
        id = ms_freeIds.back();
        ms_freeIds.pop_back();
    } else {
        id = static_cast<int>(m_Textures.size());
        m_Textures.emplace_back();
    }
    m_Textures[id].textures.push_back(texture);
    std::vector<int>& ids = ms_nameIndex[Folded(texture->Name())];
    // The ids under one name stay sorted, so GetTexId can take the front as the lowest. If 3 and 7
    // share a name and the reused id 1 joins them, the list becomes 1, 3, 7 and lookups now return
    // 1.
    ids.insert(std::lower_bound(ids.begin(), ids.end(), id), id);
    texture->Source().id = id;
    texture->Source().groupId = m_CurrentTexGroupId;
    return id;
}

// Settles the addresses of a new texture and queues it for upload if any memory was given out. A
// texture whose texel class is not permanent takes no texels here and keeps the address stored in
// its bitmap, or the marker when it has none.
void TexManager::PlacePermanently(Texture* t) {
    BitMap* b = t->Bitmap();
    bool placed = false;
    uint32_t texels = b ? b->m_vramTexelAddress : kNotResident;
    if (t->m_texelClass == Texture::kPermanent) {
        // Mip-mapped textures take the top level's bytes and a quarter for
        // each level below; the layout's pages when it needs more, so that
        // no level reaches into the next texture.
        uint32_t bytes = t->m_pageRoundedBytes;
        if (t->Layout().levels > 1) {
            uint64_t sum = 0;
            // With a top level of 65536 bytes and two levels below, the sum is 65536 + 16384 +
            // 4096 = 86016, which rounds up to 90112, or 11 pages. The layout may still need more,
            // since a level can start a page group of its own.
            for (uint32_t k = 0; k < t->Layout().levels; ++k) sum += t->m_topVramBytes >> (2 * k);
            bytes = std::max(RoundUp(sum, kPage), t->Layout().Bytes());
        }
        texels = kNotResident;
        // High-bits formats try their own region first and fall back to the ordinary texel region
        // when it is full, so that failure alone prints nothing.
        if (IsHighBits(t->m_psm)) texels = AllocTexels(ms_highBitsAllocator, bytes);
        if (texels == kNotResident) {
            const uint32_t from = RoundUp(ms_texelAllocator.next, kPage);
            texels = AllocTexels(ms_texelAllocator, bytes);
            // Drawn without its texels it would show whatever lies at the
            // marker: say which texture went without.
            if (texels == kNotResident)
                platform::Printf("Texture %s: no room in video memory (%u bytes, %u left for permanent textures)\n",
                                 t->Name(), bytes,
                                 ms_texelAllocator.limit > from ? ms_texelAllocator.limit - from : 0u);
        }
        if (b) b->m_vramTexelAddress = texels;
        placed = texels != kNotResident;
    }
    uint32_t clut = b ? b->m_vramClutAddress : kNotResident;
    if (t->m_hasClut && t->m_clutClass == Texture::kPermanent) {
        b->AllocClutVram(ms_clutAllocator);
        clut = b->m_vramClutAddress;
        t->SetClutVramAddress(clut);
        placed = placed || clut != kNotResident;
    }
    // Only queued here: the texels reach video memory when FlushTextureUploads runs, so that has
    // to happen before the texture is drawn.
    if (placed) ms_pending.push_back(t);
    // Without texels the colour table's address is dropped as well, in both the texture and its
    // bitmap, so the two never disagree about being resident.
    if (texels == kNotResident) {
        t->SetVramAddress(kNotResident);
        t->SetClutVramAddress(kNotResident);
        if (b) b->m_vramClutAddress = kNotResident;
    } else {
        t->SetVramAddress(texels);
    }
}

int TexManager::AddTex(BitMap& bitmap, const char* name, Texture::StreamingClassification texelClass,
                       Texture::StreamingClassification clutClass, const ShaderTexEnvAttribs* attribs) {
    // Registers without calling PlacePermanently: nothing is allocated or queued for upload here.
    return Register(new Texture(name, bitmap, attribs, texelClass, clutClass));
}

// With place false the texture is registered but gets neither an address nor an upload from this
// call.
int TexManager::AddTex(BitMap* bitmap, const char* name, Texture::StreamingClassification texelClass,
                       Texture::StreamingClassification clutClass, const ShaderTexEnvAttribs* attribs, bool place) {
    Texture* t = new Texture(name, bitmap, attribs, texelClass, clutClass);
    if (place) PlacePermanently(t);
    return Register(t);
}

// Rendered textures are not placed here. A streamed one gets its address from PlaceInRing at the
// first draw, and its content is drawn right after that.
int TexManager::AddTex(RenderedTexture& rendered, const char* name, Texture::StreamingClassification texelClass,
                       Texture::StreamingClassification clutClass, const ShaderTexEnvAttribs* attribs) {
    Texture* t = new Texture(name, rendered, texelClass, clutClass);
    if (attribs) t->ApplyAttribs(*attribs);
    return Register(t);
}

int TexManager::LoadTexture(const char* name, Texture::StreamingClassification texelClass,
                            Texture::StreamingClassification clutClass, const ShaderTexEnvAttribs* attribs,
                            int mipLevels) {
    Texture* t = new Texture(name, mipLevels, attribs, texelClass, clutClass);
    PlacePermanently(t);
    return Register(t);
}

// Joins several image files of equal size and format into one tall image, one frame below the
// other, and registers it as a single texture that samples one frame. Three 64x32 frames make a
// 64x96 strip whose texture is 32 high. An empty list gives -1, and a single file is loaded as an
// ordinary texture.
int TexManager::LoadTexture(const std::vector<std::string>& files, const char* name,
                            Texture::StreamingClassification texelClass, Texture::StreamingClassification clutClass,
                            const ShaderTexEnvAttribs* attribs) {
    if (files.empty()) return -1;
    if (files.size() == 1) return LoadTexture(files[0].c_str(), texelClass, clutClass, attribs, 0);
    const uint32_t n = static_cast<uint32_t>(files.size());
    struct Frame {
        uint8_t* image;
        uint32_t size;
    };
    std::vector<Frame> frames;
    BitMap first;
    for (uint32_t i = 0; i < n; ++i) {
        int size = 0;
        uint8_t* image = static_cast<uint8_t*>(LoadFile_func(nullptr, files[i].c_str(), &size));
        frames.push_back({image, static_cast<uint32_t>(size)});
        BitMap probe;
        probe.InitPim(image, static_cast<uint32_t>(size), files[i].c_str());
        // The probe put the colour table in the chip's order; the strip is
        // read from the file's own.
        probe.CorrectIdtex8Csm1Cluts();
        // The first frame sets the reference. The others must match it because the merge below
        // copies every frame with the offsets and sizes read from frame 0; a different one would
        // be cut wrongly.
        if (i == 0) {
            first.m_width = probe.m_width;
            first.m_height = probe.m_height;
            first.m_pixelFormat = probe.m_pixelFormat;
            first.m_clutFormat = probe.m_clutFormat;
            first.m_mipLevels = probe.m_mipLevels;
        } else if (probe.m_width != first.m_width || probe.m_height != first.m_height ||
                   probe.m_pixelFormat != first.m_pixelFormat || probe.m_clutFormat != first.m_clutFormat ||
                   probe.m_mipLevels != first.m_mipLevels || image[5] != frames[0].image[5]) {
            FatalErrorf("Frame strip %s: %s differs in size or format from %s", name, files[i].c_str(),
                        files[0].c_str());
        }
        // The strip's height goes into a 16-bit header field. With 256-line frames, 255 of them
        // (65280) fit and 256 (65536) do not.
        if (uint64_t(probe.m_height) * n > 0xFFFF)
            FatalErrorf("Frame strip %s: %u frames of %s are too tall", name, n, files[i].c_str());
        probe.m_fileImage = nullptr;  // the frame's image stays ours to merge
        probe.m_texels = nullptr;
        probe.m_clut = nullptr;
    }
    // Sizes of one frame, from a probe that reads the first file again.
    BitMap one;
    one.InitPim(frames[0].image, frames[0].size, files[0].c_str());
    one.CorrectIdtex8Csm1Cluts();
    const uint32_t clutBytes = one.m_clut != nullptr ? one.m_clutSize : 0;
    uint32_t total = kPimHeaderBytes + clutBytes;
    // The padding to 16 bytes comes once per level, after all its frames, not after each frame:
    // three frames of an 8-byte level take 24 bytes, rounded to 32. The copy loop below must
    // advance in the same way or it would run out of step with total.
    for (uint32_t k = 0; k <= one.m_mipLevels; ++k) total += RoundUp(uint64_t(one.LevelBytes(k)) * n, 16);
    uint8_t* merged = static_cast<uint8_t*>(MallocAligned(16, total));
    std::memset(merged, 0, total);
    // The header is taken from frame 0 and patched below. The colour table also comes from frame 0
    // alone, so all frames are shown with its colours.
    std::memcpy(merged, frames[0].image, kPimHeaderBytes);
    platform::WriteU16LE(merged + 8, static_cast<uint16_t>(one.m_height * n));
    merged[15] = 1;
    uint8_t* out = merged + kPimHeaderBytes;
    if (clutBytes) {
        std::memcpy(out, one.m_clut, clutBytes);
        out += clutBytes;
    }
    // The gap between header and texels as it is in the file, measured from the texel pointer
    // rather than taken from clutBytes, so anything else stored between the two is skipped as
    // well.
    const uint32_t clutInFile = static_cast<uint32_t>(one.m_texels - frames[0].image) - kPimHeaderBytes;
    // Level by level, with all frames inside each: two frames A and B with one smaller level
    // become A0 B0, padding, A1 B1, padding. Each level of the strip is then one continuous image.
    for (uint32_t k = 0; k <= one.m_mipLevels; ++k) {
        uint8_t* levelStart = out;
        for (uint32_t i = 0; i < n; ++i) {
            std::memcpy(out, frames[i].image + kPimHeaderBytes + clutInFile + one.LevelOffset(k), one.LevelBytes(k));
            out += one.LevelBytes(k);
        }
        out = levelStart + RoundUp(uint64_t(one.LevelBytes(k)) * n, 16);
    }
    const uint16_t frameWidth = one.m_width, frameHeight = one.m_height;
    // Detached before the frame images are freed, since these pointers lead into the first of
    // them. The frame size was copied out just above for the same reason: one is no longer used
    // after this.
    one.m_fileImage = nullptr;
    one.m_texels = nullptr;
    one.m_clut = nullptr;
    for (Frame& f : frames) Free(f.image);

    BitMap* strip = new BitMap(true);
    strip->InitPim(merged, total, name);
    // The layout, placement and upload cover the whole strip; the texture
    // samples one frame of it.
    Texture* t = new Texture(name, strip, attribs, texelClass, clutClass);
    TexSource& s = t->Source();
    s.frameWidth = frameWidth;
    s.frameHeight = frameHeight;
    t->m_height = frameHeight;
    // TH holds the height as a power of two: the smallest exponent that covers the frame, at most
    // 10 (1024 lines). A 32-line frame gives 5 and a 48-line frame gives 6.
    uint32_t th = 0;
    while ((1u << th) < frameHeight && th < 10) ++th;
    t->SetTex0(texreg::Put(t->Tex0(), th, texreg::kTh, 4));
    PlacePermanently(t);
    return Register(t);
}

// Returns 0 for an id out of range or a slot already empty, so removing twice cannot put the same
// id on the free list twice.
int TexManager::RemoveTex(int id) {
    if (id < 0 || id >= static_cast<int>(m_Textures.size()) || m_Textures[id].textures.empty()) return 0;
    std::vector<Texture*> textures;
    // The slot is emptied before any texture is deleted, so a lookup made during the deletes finds
    // nothing there. The key is copied next because the name goes away with the texture.
    textures.swap(m_Textures[id].textures);
    const std::string key = Folded(textures.front()->Name());
    std::vector<int>& ids = ms_nameIndex[key];
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    if (ids.empty()) ms_nameIndex.erase(key);
    // Last to first, so variants go before the primary they were made from.
    for (auto it = textures.rbegin(); it != textures.rend(); ++it) delete *it;
    // Aliases of the id go too; otherwise they would lead to whatever texture takes the id next.
    // The cleared entries are filled again by SetTextureAlias.
    for (Alias& a : ms_aliases)
        if (a.name[0] != 0 && a.id == id) a = Alias{};
    ms_freeIds.push_back(id);
    return 1;
}

// A slot belongs to the group of its primary, and its variants go with it. RemoveTex never shrinks
// m_Textures, so the index stays valid while slots are emptied.
void TexManager::RemoveTexGroup(Texture::TexGroupId group) {
    for (size_t id = 0; id < m_Textures.size(); ++id)
        if (!m_Textures[id].textures.empty() && m_Textures[id].textures.front()->Source().groupId == group)
            RemoveTex(static_cast<int>(id));
}

void TexManager::RemoveAllTextures() {
    // Evicted first, while the textures still exist, because Evict writes to each one in the ring
    // lists.
    DeallocateAllStreamedTextures();
    for (Slot& s : m_Textures) {
        std::vector<Texture*> textures;
        textures.swap(s.textures);
        for (auto it = textures.rbegin(); it != textures.rend(); ++it) delete *it;
    }
    // Clearing the slots starts ids again from 0, so every id handed out before is void.
    m_Textures.clear();
    ms_nameIndex.clear();
    for (Alias& a : ms_aliases) a = Alias{};
    ms_aliasCount = 0;
    ms_pending.clear();
    ms_freeIds.clear();
    ms_mipTextures.clear();
    ms_lodOverrideTexture = nullptr;
}

// Real names win over aliases, which are only searched when no registered texture has the name.
// Both comparisons ignore case; -1 means neither was found.
int TexManager::GetTexId(const char* name) {
    if (name == nullptr) return -1;
    // The first slot in id order whose name matches, through the index.
    auto it = ms_nameIndex.find(Folded(name));
    if (it != ms_nameIndex.end() && !it->second.empty()) return it->second.front();
    for (int i = 0; i < ms_aliasCount; ++i)
        if (ms_aliases[i].name[0] != 0 && strcasecmp(ms_aliases[i].name, name) == 0) return ms_aliases[i].id;
    return -1;
}

// Gives the primary of the slot, never a variant; null for an id out of range or an emptied slot,
// so the -1 of GetTexId can be passed straight in.
Texture* TexManager::GetTexture(int id) {
    if (id < 0 || id >= static_cast<int>(m_Textures.size()) || m_Textures[id].textures.empty()) return nullptr;
    return m_Textures[id].textures.front();
}

Texture* TexManager::GetPotentiallyNullNamedTexture(const char* name) { return GetTexture(GetTexId(name)); }

// The first name may itself be an alias, as GetTexId resolves it. The new alias is tied to the id
// found now, not to the other alias, so pointing that one elsewhere later does not move this one.
int TexManager::SetTextureAlias(const char* textureName, const char* alias) {
    const int id = GetTexId(textureName);
    if (id < 0) return -1;
    if (alias == nullptr || alias[0] == 0 || std::strlen(alias) >= kAliasNameBytes) {
        platform::Printf("TexManager: alias \"%s\" of %s is empty or longer than %u characters\n",
                         alias ? alias : "", textureName, kAliasNameBytes - 1);
        return -1;
    }
    for (int i = 0; i < ms_aliasCount; ++i)
        if (std::strcmp(ms_aliases[i].name, alias) == 0) {
            // An alias that already exists is pointed at the new id in its own entry, so it works
            // even when the table is full.
            ms_aliases[i].id = id;
            return id;
        }
    // Holes left by removed aliases are filled before the count grows. ms_aliasCount is thus the
    // end of the used range, not the number of aliases, and searches must skip entries with an
    // empty name.
    int slot = -1;
    for (int i = 0; i < ms_aliasCount && slot < 0; ++i)
        if (ms_aliases[i].name[0] == 0) slot = i;
    if (slot < 0) {
        if (ms_aliasCount == kMaxAliases) {
            platform::Printf("TexManager: no room for alias \"%s\" of %s: all %d aliases are in use\n", alias,
                             textureName, kMaxAliases);
            return -1;
        }
        slot = ms_aliasCount++;
    }
    std::snprintf(ms_aliases[slot].name, kAliasNameBytes, "%s", alias);
    ms_aliases[slot].id = id;
    return id;
}

void TexManager::RemoveTextureAlias(const char* alias) {
    for (Alias& a : ms_aliases)
        if (a.name[0] != 0 && std::strcmp(a.name, alias) == 0) a = Alias{};
}

// Looks for a texture in the slot, the primary included, that already has the wanted shader
// settings; null means the caller needs AddTexVariant.
Texture* TexManager::FindTexVariant(int id, const ShaderTexEnvAttribs& attribs) {
    using namespace texreg;
    if (id < 0 || id >= static_cast<int>(m_Textures.size())) return nullptr;
    // LCM, MMAG, MMIN, L, K of TEX1; TCC and TFX of TEX0.
    const uint64_t mask1 = Put(0, ~0ull, kLcm, 1) | Put(0, ~0ull, kMmag, 1) | Put(0, ~0ull, kMmin, 3) |
                           Put(0, ~0ull, kL, 2) | Put(0, ~0ull, kK, 12);
    // Put with all ones turns a field into its mask: TCC is bit 34 and TFX bits 35 and 36,
    // together 0x1C00000000. Size, format and address fields are left out because they belong to
    // the texture, not to the shader.
    const uint64_t mask0 = Put(0, ~0ull, kTcc, 1) | Put(0, ~0ull, kTfx, 2);
    for (Texture* t : m_Textures[id].textures)
        if ((t->Tex1() & mask1) == (attribs.tex1 & mask1) && (t->Tex0() & mask0) == (attribs.tex0 & mask0)) return t;
    return nullptr;
}

// The variant joins the end of the slot, so the primary stays in front. It gets no id or name of
// its own and no memory here, and nothing checks for an equal variant: call FindTexVariant first.
Texture* TexManager::AddTexVariant(int id, const ShaderTexEnvAttribs& attribs) {
    Texture* primary = GetTexture(id);
    if (primary == nullptr) return nullptr;
    Texture* t = new Texture(*primary, &attribs);
    m_Textures[id].textures.push_back(t);
    return t;
}

// Counts emptied slots as well, so it is the bound for walking ids; SlotsInUse gives the number
// that hold textures.
int TexManager::CountTextureSlots() { return static_cast<int>(m_Textures.size()); }

int TexManager::SlotsInUse() {
    int n = 0;
    for (const Slot& s : m_Textures) n += s.textures.empty() ? 0 : 1;
    return n;
}

// Streaming.

void TexManager::CarveRing(Ring& ring, uint32_t size) {
    BitMap::VramAllocator& a = ms_texelAllocator;
    if (size == 0) size = a.limit > a.next ? a.limit - a.next - 1 : 0;
    size = RoundUp(size, kPage);
    uint64_t start = RoundUp(a.next, kPage);
    a.next = static_cast<uint32_t>(std::min<uint64_t>(start + size, 0xFFFFFFFFu));
    // A ring that does not fit gets the marker as its start. RingBytes then reports 0 and
    // PlaceInRing refuses each texture, so nothing is written beyond the limit.
    if (start + size > a.limit) start = kNotResident;
    ring.start = ring.next = static_cast<uint32_t>(start);
    // One byte more than the ring's real end, which RingBytes and PlaceInRing take off again. A
    // 512 KB ring at 0x100000 has its middle at 0x140000 and its end at 0x180001.
    ring.end = static_cast<uint32_t>(start + size + 1);
    ring.middle = static_cast<uint32_t>(start + size / 2);
    ring.halfInUse = false;
    ring.restart = false;
    ring.lent = 0;
}

void TexManager::ResizeRing(Ring& ring, uint32_t size) {
    // Both halves are emptied before the middle moves, because the lists are sorted by the old
    // middle. The allocator is not touched: the ring keeps its start, and the caller keeps lent up
    // to date.
    Evict(ring.half[0]);
    Evict(ring.half[1]);
    ring.next = ring.start;
    ring.end = ring.start + size + 1;
    ring.middle = ring.start + size / 2;
    ring.halfInUse = false;
    ring.restart = false;
    // A texture refused by the smaller ring may fit the larger one again.
    gReportedNoRoom.clear();
}

uint32_t TexManager::RingBytes(int which) {
    const Ring& ring = ms_rings[which & 1];
    // Counts the lent part too, so the result is the same before, during and after a loan;
    // LendRingTop and ReturnRingTop rely on that.
    return ring.start == kNotResident ? 0 : ring.end - 1 - ring.start + ring.lent;
}

namespace {

// What a ring keeps below a loan: whole pairs of pages, so that both halves
// start on a page; 0 when the loan would take more than half.
uint32_t KeptBelowLoan(uint32_t whole, uint32_t bytes) {
    // For a 524288-byte ring and a loan of 100000, the remaining 424288 round down to 25 pairs,
    // 409600 bytes, so 114688 are lent. A loan of 300000 would leave 212992, less than half, and
    // is refused with 0.
    const uint32_t kept = whole >= bytes ? (whole - bytes) / (2 * kPage) * (2 * kPage) : 0;
    return bytes == 0 || whole == 0 || kept < whole / 2 ? 0 : kept;
}

}  // namespace

bool TexManager::RingCanLend(int which, uint32_t bytes) { return KeptBelowLoan(RingBytes(which), bytes) != 0; }

uint32_t TexManager::LendRingTop(int which, uint32_t bytes) {
    Ring& ring = ms_rings[which & 1];
    const uint32_t whole = RingBytes(which);
    const uint32_t kept = KeptBelowLoan(whole, bytes);
    if (kept == 0) return kNotResident;
    // Asking again for a loan of the same rounded size returns the same address and evicts
    // nothing. Any other size first gives back the old loan, then shrinks the ring, which evicts
    // its textures.
    if (ring.lent != whole - kept) {
        ReturnRingTop(which);
        ResizeRing(ring, kept);
        ring.lent = whole - kept;
    }
    return ring.start + kept;
}

void TexManager::ReturnRingTop(int which) {
    Ring& ring = ms_rings[which & 1];
    if (ring.lent == 0) return;
    // Read before lent is cleared, as RingBytes adds the loan to the shrunken range; the other way
    // round the ring would stay small.
    const uint32_t whole = RingBytes(which);
    ring.lent = 0;
    ResizeRing(ring, whole);
}

void TexManager::ForgetPermanentPlacements() {
    for (const Slot& s : m_Textures)
        for (Texture* t : s.textures) {
            // Streamed textures are left to the rings' eviction, and rendered ones are skipped.
            // The rest lose their address in both texture and bitmap, and nothing here places them
            // again.
            if (t->m_texelClass != Texture::kPermanent || t->Source().rendered != nullptr || !t->Resident()) continue;
            t->PlaceAt(kNotResident);
            if (BitMap* b = t->Bitmap()) b->m_vramTexelAddress = b->m_vramClutAddress = kNotResident;
        }
}

void TexManager::SetVramMode(int mode) {
    // Modes that carve the rings carve them from the base; the others keep
    // them, so permanent textures start again after them, never on a ring.
    ms_texelAllocator.next = mode == 0 || mode == 1 ? ms_texelAllocator.base : ms_permanentStart;
    ms_clutAllocator.next = ms_clutAllocator.base;
    ForgetPermanentPlacements();
    // The rings' usual sizes assume a megabyte or more of texture memory;
    // a screen whose buffers leave less would get no ring at all, and
    // nothing could be placed after them. There ring 0 takes half of what
    // is there and ring 1 (mode 1) a quarter, in pairs of whole pages, so
    // that both rings and the permanent textures keep a place.
    const uint32_t area = ms_texelAllocator.limit > ms_texelAllocator.next
                              ? ms_texelAllocator.limit - RoundUp(ms_texelAllocator.next, kPage)
                              : 0;
    const bool usual = (mode == 0 ? 512u : 768u) * 1024 <= area;
    // Example for mode 1 with 614400 bytes, below the 768 KB it wants: ring 0 gets half, 307200,
    // rounded down to 294912, and ring 1 a quarter, 153600, rounded down to 147456. Whole pairs of
    // pages let each half start on a page.
    const uint32_t ring0 = usual ? 512 * 1024 : std::max(2 * kPage, area / 2 / (2 * kPage) * (2 * kPage));
    const uint32_t ring1 = usual ? 256 * 1024 : std::max(2 * kPage, area / 4 / (2 * kPage) * (2 * kPage));
    if (mode == 0) {
        DeallocateAllStreamedTextures();
        CarveRing(ms_rings[0], ring0);
        // Half of the rest: the other half is for permanent textures (and
        // the menus' pictures, which the front end takes from it).
        const BitMap::VramAllocator& a = ms_texelAllocator;
        const uint32_t from = RoundUp(a.next, kPage);
        const uint32_t rest = a.limit > from ? (a.limit - from) / 2 / kPage * kPage : 0;
        if (rest > 0) {
            CarveRing(ms_rings[1], rest);
        } else {
            // Nowhere: every placement in it is refused.
            Ring& r = ms_rings[1];
            r.next = r.start = r.end = r.middle = kNotResident;
            r.halfInUse = r.restart = false;
        }
    } else if (mode == 1) {
        DeallocateAllStreamedTextures();
        CarveRing(ms_rings[1], ring1);
        CarveRing(ms_rings[0], ring0);
    }
    if (mode == 0 || mode == 1) {
        // Remembered so that a later call with another mode starts permanent textures behind the
        // rings it leaves in place.
        ms_permanentStart = ms_texelAllocator.next;
        // New rings: a texture refused before may find room now.
        gReportedNoRoom.clear();
    }
    // RewindToMarks now goes back to the state just after this mode was set, until
    // MarkResidentAllocations moves the marks on.
    ms_texelAllocator.mark = ms_texelAllocator.next;
    ms_clutAllocator.mark = ms_clutAllocator.next;
}

void TexManager::SetTexelBase(uint32_t texelBase) {
    const uint32_t tables = ms_clutAllocator.base;
    // Held at or below the start of the colour tables, whose region is not moved. The rings are
    // emptied below but keep their old bounds; SetVramMode 0 or 1 carves them from the new base.
    const uint32_t base = std::min(RoundUp(texelBase, kPage), tables);
    ms_texelAllocator = {base, base, tables, base};
    ms_permanentStart = base;
    DeallocateAllStreamedTextures();
    ForgetPermanentPlacements();
}

// Allocations made so far are kept by RewindToMarks; whatever comes after can be given up in one
// go.
void TexManager::MarkResidentAllocations() {
    ms_texelAllocator.mark = ms_texelAllocator.next;
    ms_clutAllocator.mark = ms_clutAllocator.next;
}

BitMap::VramAllocator TexManager::HandOverRest(VramArea which) {
    BitMap::VramAllocator& a = which == kClutArea ? ms_clutAllocator : ms_texelAllocator;
    // A refused request may have left next beyond the limit; the minimum then makes the
    // handed-over range empty instead of negative.
    const uint32_t from = std::min(a.next, a.limit);
    const BitMap::VramAllocator rest{from, from, a.limit, from};
    // The allocator counts as full from here on. RewindToMarks and SetVramMode make the same range
    // available again, so the receiver must be finished with it by then.
    a.next = a.limit;
    return rest;
}

void TexManager::RewindToMarks() {
    // Only the addresses go back. Textures placed after the marks are not evicted here, so they
    // must no longer be in use when new ones take their memory.
    ms_texelAllocator.next = ms_texelAllocator.mark;
    ms_clutAllocator.next = ms_clutAllocator.mark;
}

void TexManager::Evict(std::vector<Texture*>& list) {
    for (Texture* t : list) {
        t->PlaceAt(kNotResident);
        // The marker in the stamp means not placed by a ring, which ForgetTexture tests. A
        // rendered texture's source is told too, as it keeps an address of its own.
        t->m_streamStamp = kNotResident;
        if (t->Source().rendered) t->Source().rendered->MarkNotResident();
    }
    list.clear();
}

void TexManager::DeallocateStreamedTexture(Texture* texture) {
    Ring& ring = ms_rings[texture->m_ringClass & 1];
    Erase(ring.half[0], texture);
    Erase(ring.half[1], texture);
    texture->PlaceAt(kNotResident);
    texture->m_streamStamp = kNotResident;
    if (texture->Source().rendered) texture->Source().rendered->MarkNotResident();
}

void TexManager::DeallocateAllStreamedTextures() {
    for (Ring& r : ms_rings) {
        Evict(r.half[0]);
        Evict(r.half[1]);
    }
}

// Takes the texture out of every list kept outside the slots; the slot's own list is the caller's
// business, as in RemoveTex. Texture memory must not be freed before this, or the next Evict or
// LOD pass would write through a dead pointer.
void TexManager::ForgetTexture(Texture* texture) {
    if (texture->m_texelClass != Texture::kPermanent && texture->m_streamStamp != kNotResident)
        DeallocateStreamedTexture(texture);
    for (Ring& r : ms_rings) {
        Erase(r.half[0], texture);
        Erase(r.half[1], texture);
    }
    Erase(ms_pending, texture);
    Erase(ms_mipTextures, texture);
    gReportedNoRoom.erase(std::remove(gReportedNoRoom.begin(), gReportedNoRoom.end(), texture), gReportedNoRoom.end());
    if (ms_lodOverrideTexture == texture) ms_lodOverrideTexture = nullptr;
}

// Finds an address in the ring and tells whether this opens a new half. It does not touch the half
// lists: StreamForDraw evicts and adds by the result.
TexManager::Placement TexManager::PlaceInRing(Texture& t, Ring& ring) {
    bool restarted = false;
    if (ring.restart) {
        ring.restart = false;
        restarted = true;
        // The other half from the one last placed into: a list that filled
        // the first half exactly leaves `next` on the middle, and going by
        // `next` would start over the first half's live textures.
        if (ring.next != ring.start) ring.next = ring.halfInUse ? ring.start : ring.middle;
    }
    const uint32_t size = t.Layout().pages * kPage;
    // A ring that did not fit, or a texture larger than a half, has no
    // place: its upload would land on live memory.
    if (ring.start == kNotResident || size > (ring.end - 1 - ring.start) / 2) {
        if (std::find(gReportedNoRoom.begin(), gReportedNoRoom.end(), &t) == gReportedNoRoom.end()) {
            gReportedNoRoom.push_back(&t);
            platform::Printf("Texture %s: no room in streaming ring %u (%u bytes)\n", t.Name(), t.m_ringClass & 1u,
                             size);
        }
        return Placement::kFailed;
    }
    // No texture straddles the middle. In a 512 KB ring at 0, three pages (24576) at 245760 would
    // pass 262144, so they start there instead; at 507904 they would pass the end and wrap to 0.
    // Because end is one byte high, a texture that ends exactly at 524288 still fits.
    uint32_t address = RoundUp(ring.next, kPage);
    if (address < ring.middle && address + size > ring.middle) {
        address = RoundUp(ring.middle, kPage);
    } else if (address + size > ring.end) {
        address = RoundUp(ring.start, kPage);
    }
    ring.next = address + size;
    if (t.Source().rendered != nullptr) {
        t.Source().rendered->PlaceAt(address);
        t.SetVramAddress(address);
    } else {
        t.PlaceAt(address);
    }
    // The end address of the placement. Anything but the marker shows that the texture holds ring
    // memory.
    t.m_streamStamp = ring.next;
    const bool half = address >= ring.middle;
    // After a restart the placement counts as a change even if the half number is the same, so the
    // caller evicts as it would for a new half.
    const bool same = half == ring.halfInUse && !restarted;
    ring.halfInUse = half;
    return same ? Placement::kSameHalf : Placement::kHalfChanged;
}

// Makes the texture ready for a draw that follows in the list: places it if needed, appends the
// upload, then draws the content of a rendered texture. Permanent ones only go through the upload
// step.
void TexManager::StreamForDraw(Texture& t, DrawList& list) {
    Ring& ring = ms_rings[t.m_ringClass & 1];
    bool uploaded = false;
    switch (t.m_texelClass) {
    case Texture::kPath3:
    case Texture::kPath2:
        if (!t.Resident() && t.Source().rendered != nullptr && t.Source().rendered->Drawn()) {
            // A variant of a rendered texture that is placed and drawn
            // samples it where it is.
            const uint32_t at = t.Source().rendered->TexelAddress();
            t.SetVramAddress(at);
            // Listed by address like a normal placement, so this variant is evicted together with
            // the half it samples from.
            ring.half[at >= ring.middle].push_back(&t);
        } else if (!t.Resident()) {
            const Placement p = PlaceInRing(t, ring);
            if (p == Placement::kFailed) return;
            const bool half = t.TexelBlockAddress() * 256 >= ring.middle;
            // The half just left is evicted, not the one entered. Its texels stay in memory for
            // draws already queued, but a texture used again from now on is uploaded into the new
            // half. When the ring later comes round, nothing still counts as resident in the half
            // being overwritten.
            if (p == Placement::kHalfChanged) Evict(ring.half[!half]);
            ring.half[half].push_back(&t);
            uploaded = t.AppendListUpload(list);
            // As at the close of a draw list, the next placement in either ring opens the other
            // half.
            if (t.m_texelClass == Texture::kPath2) {
                ms_rings[0].restart = true;
                ms_rings[1].restart = true;
            }
        } else if (t.m_uploadNeeded && t.m_texelClass == Texture::kPath3) {
            uploaded = t.AppendListUpload(list);
        }
        break;
    default:
        uploaded = t.AppendListUpload(list);
        break;
    }
    if (uploaded) ++ms_streamedUploads;
    // Comes after placement because the content is drawn at the address set there; a streamed
    // texture that found no room has already returned above.
    if (t.Source().rendered != nullptr && (uploaded || !t.Source().rendered->Drawn() || t.m_uploadEveryDraw))
        t.Source().rendered->DrawContent(list, 0);
}

uint32_t TexManager::AllocatePermanentTexels(uint32_t bytes) {
    const uint32_t before = ms_texelAllocator.next;
    const uint32_t at = AllocTexels(ms_texelAllocator, bytes);
    // A refused request costs nothing: next goes back, so a smaller one can still succeed.
    if (at == kNotResident) ms_texelAllocator.next = before;
    return at;
}

void TexManager::FlushTextureUploads() {
    if (ms_pending.empty()) return;
    DrawList list;
    list.OpenOnPacketHeap();
    std::vector<Texture*> pending;
    // The queue is swapped out first, so a texture queued during the loop waits for the next flush
    // and cannot disturb the iteration.
    pending.swap(ms_pending);
    for (Texture* t : pending) {
        StreamForDraw(*t, list);
        // Textures that upload on every draw keep their flag; the others are done until something
        // sets it again.
        if (!t->m_uploadEveryDraw) t->m_uploadNeeded = 0;
    }
    const DmaList chain = list.Close();
    SendRenderLists(chain, nullptr, true);
}

// A snapshot of the textures, variants included, that have levels below the top. UpdateLodBias
// works on this list alone, so collect again after adding textures; removed ones are taken out by
// ForgetTexture.
void TexManager::CollectMipTextures() {
    ms_mipTextures.clear();
    for (const Slot& s : m_Textures)
        for (Texture* t : s.textures)
            if (texreg::Field(t->Tex1(), texreg::kMxl, 3) > 0) ms_mipTextures.push_back(t);
}

void TexManager::UpdateLodBias(float a, float b) {
    // log2 of a non-positive ratio has no value: the bias stays as it is.
    if (!(a > 0.0f) || !(b > 0.0f)) {
        ms_lodOverride = false;
        return;
    }
    // K counts in sixteenths of a level. A ratio a / b of 2 gives d = -16, one level sharper; a
    // ratio of 1/2 gives +16.
    const int32_t d = static_cast<int32_t>(-std::log2(a / b) * 16.0f);
    for (Texture* t : ms_mipTextures) {
        // Always computed from the texture's own m_k, never from the K in the register, so
        // repeated calls do not add up.
        int32_t k = d + t->m_k;
        // The override texture gets a bias ten levels sharper (160 sixteenths) in place of its own
        // m_k. The flag is cleared on every way out, so it has to be set before each call that
        // should use it.
        if (ms_lodOverride && t == ms_lodOverrideTexture) k = d - 160;
        // K is a signed 12-bit field, and masking keeps the two's complement form: -16 is stored
        // as 0xFF0.
        t->SetTex1(texreg::Put(t->Tex1(), static_cast<uint64_t>(k) & 0xFFF, texreg::kK, 12));
    }
    ms_lodOverride = false;
}

void TexManager::UpdatePaletteAdjustment(bool force) {
    if (!ms_adjustmentOn) return;
    // Without force, a pass runs only when the settings differ from those of the last pass, so
    // calling this every frame costs little.
    if (!force && ms_adjustment == ms_lastApplied) return;
    ms_lastApplied = ms_adjustment;
    ++ms_adjustmentPasses;
    std::vector<uint8_t> copy;
    for (const Slot& s : m_Textures) {
        if (s.textures.empty()) continue;
        BitMap* b = s.textures.front()->Bitmap();
        // Only the slot's primary is asked for its bitmap; slots without a bitmap, such as those
        // of rendered textures, or without a colour table are passed over.
        if (b == nullptr || b->m_clut == nullptr || b->m_clutSize == 0) continue;
        // The adjusted colours are put back from the copy at once: the
        // tables keep their own colours, so changes never compound.
        uint8_t* clut = reinterpret_cast<uint8_t*>(b->m_clut);
        copy.assign(clut, clut + b->m_clutSize);
        AdjustClutColours(clut, b->m_clutSize);
        std::memcpy(clut, copy.data(), copy.size());
    }
}

void TexManager::ResetAdjustmentForTest() {
    ms_adjustment = {};
    ms_lastApplied = {};
    ms_adjustmentOn = false;
    ms_adjustmentPasses = 0;
}
