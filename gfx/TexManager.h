#pragma once
// The texture manager: the one registry of textures. It hands out ids
// (slots; removed ids are reused, most recently freed first), finds
// textures by name without regard to case and through up to 48 aliases,
// groups them for removal together, keeps variants of one image with other
// filtering, places permanent textures in video memory at registration
// (uploaded by the next FlushTextureUploads) and runs the two streaming
// rings, each split in two halves: a streamed texture is placed by bump
// allocation when drawn while not resident, and moving into the other half
// drops every texture of the half left.
//
// Per-frame services: FlushTextureUploads (the view's frame render),
// UpdatePaletteAdjustment (the frame loop) and UpdateLodBias (the frame
// loop during a match).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "gfx/BitMap.h"
#include "gfx/Texture.h"

class DrawList;

// The stadium's colour settings: scales 128 = x 1.0, the brightness offset
// added to R, G and B.
struct TexColourAdjustment {
    uint16_t lightness = 128, saturation = 128, whiteness = 0;
    bool operator==(const TexColourAdjustment&) const = default;
};

// A streaming ring: bump allocation between start and end, in two halves.
struct TexStreamRing {
    uint32_t next = kNotResident, start = kNotResident, end = kNotResident, middle = kNotResident;
    bool halfInUse = false;
    bool restart = false;
    uint32_t lent = 0;  // bytes lent from the top (end is below them meanwhile)
    std::vector<Texture*> half[2];  // the textures resident in each half
};

// An alias holds any name a texture can be registered under.
struct TexAlias {
    char name[sizeof(TexSource::name)] = {};
    int32_t id = 0;
};

class TexManager {
public:
    using ColourAdjustment = TexColourAdjustment;
    using Ring = TexStreamRing;
    struct Slot {
        std::vector<Texture*> textures;  // the primary texture first, then its variants
    };
    static constexpr int kMaxAliases = 48;
    static constexpr uint32_t kAliasNameBytes = sizeof(TexAlias::name);
    // The colour tables of permanent textures have the top of video memory
    // to themselves: sixteen tables of 256 32-bit colours.
    static constexpr uint32_t kClutRegionBytes = 16 * 1024;
    // Which of the two allocators an area is taken from.
    enum VramArea { kTexelArea = 0, kClutArea = 1 };

    // Texel allocation from texelBase (rounded up to 8 KB) to the colour
    // tables' region at the top of video memory; the region of the "H"
    // indexed formats. Empties aliases and drops streamed textures.
    static void Init(uint32_t texelBase, uint32_t highBitsBase, uint32_t highBitsSize);

    // Registration. Over a bitmap the caller keeps (nothing placed); over a
    // bitmap the texture owns (placed permanently with `place`); over a
    // rendered texture. Each returns the id.
    static int AddTex(BitMap& bitmap, const char* name, Texture::StreamingClassification texelClass,
                      Texture::StreamingClassification clutClass, const ShaderTexEnvAttribs* attribs);
    static int AddTex(BitMap* bitmap, const char* name, Texture::StreamingClassification texelClass,
                      Texture::StreamingClassification clutClass, const ShaderTexEnvAttribs* attribs, bool place);
    static int AddTex(RenderedTexture& rendered, const char* name, Texture::StreamingClassification texelClass,
                      Texture::StreamingClassification clutClass, const ShaderTexEnvAttribs* attribs);
    // Loads a ".pim" and registers it under its name, placed permanently.
    static int LoadTexture(const char* name, Texture::StreamingClassification texelClass,
                           Texture::StreamingClassification clutClass, const ShaderTexEnvAttribs* attribs,
                           int mipLevels);
    // Several ".pim" files of one size and format as one strip of frames
    // one below the other, registered under `name`. Files that differ stop
    // the program naming the file.
    static int LoadTexture(const std::vector<std::string>& files, const char* name,
                           Texture::StreamingClassification texelClass, Texture::StreamingClassification clutClass,
                           const ShaderTexEnvAttribs* attribs);

    // Destroys the slot's textures, drops aliases naming the id and frees
    // it; 0 for an empty slot.
    static int RemoveTex(int id);
    static void RemoveTexGroup(Texture::TexGroupId group);
    static void RemoveAllTextures();

    // -1 when unknown.
    static int GetTexId(const char* name);
    static Texture* GetPotentiallyNullNamedTexture(const char* name);
    static Texture* GetNamedTexture(const char* name) { return GetPotentiallyNullNamedTexture(name); }
    static Texture* GetTexture(int id);
    // The id, or -1 when the texture is unknown or the table is full.
    static int SetTextureAlias(const char* textureName, const char* alias);
    static void RemoveTextureAlias(const char* alias);
    static Texture* FindTexVariant(int id, const ShaderTexEnvAttribs& attribs);
    static Texture* AddTexVariant(int id, const ShaderTexEnvAttribs& attribs);

    static int CountTextureSlots();
    static int SlotsInUse();
    static int AliasesInUse() { return ms_aliasCount; }

    // Streaming and uploads.
    static void StreamForDraw(Texture& texture, DrawList& list);
    static void FlushTextureUploads();
    // Partitions texture memory between the two rings and permanent
    // textures. Mode 0: ring 0 with 512 KB, ring 1 with half of what
    // remains; mode 1: ring 1 with 256 KB, then ring 0 with 512 KB; each
    // drops the streamed textures. Where those sizes do not fit (a screen
    // whose buffers leave less memory), ring 0 takes half of the texel area
    // and ring 1 in mode 1 a quarter, in pairs of pages. Any other mode
    // keeps the rings. In every
    // mode the memory the rings leave goes back to permanent placement:
    // permanent textures still registered lose their places (not resident).
    static void SetVramMode(int mode);
    // Moves where texel memory starts, below the colour tables' region (the
    // screen's depth buffer lent to textures while the front end runs, and
    // taken back). Streamed and permanent places are dropped: partition
    // again (SetVramMode 0 or 1) before placing anything.
    static void SetTexelBase(uint32_t texelBase);
    static uint32_t TexelBase() { return ms_texelAllocator.base; }
    // What is placed so far stays: both allocators' marks move to their
    // current points.
    static void MarkResidentAllocations();
    // Hands the rest of an allocator's memory to another user (the menus'
    // pictures): the area from its current point to its end, with the mark
    // at the current point. Permanent placement has no room there until
    // RewindToMarks.
    static BitMap::VramAllocator HandOverRest(VramArea which);
    // Both allocators back to their marks.
    static void RewindToMarks();
    // Bytes of permanent texel memory for an owner that places a texture
    // itself (a rendered texture that must keep its picture between
    // draws); kNotResident, with nothing taken, when they do not fit.
    static uint32_t AllocatePermanentTexels(uint32_t bytes);
    // Lends the top of a streaming ring to an owner that draws into it for a
    // while and needs it kept between frames (the screen wipe's grab): the
    // ring shrinks below the loan, in pairs of pages, and drops its
    // textures. At most half the ring, so that each half keeps at least a
    // quarter; kNotResident, with nothing lent, when the ring cannot spare
    // it. Lending what is already lent answers the same address; another
    // size returns the first loan. Carving the rings again ends a loan.
    static uint32_t LendRingTop(int which, uint32_t bytes);
    static bool RingCanLend(int which, uint32_t bytes);
    // The loan back to its ring, which drops its textures again.
    static void ReturnRingTop(int which);
    // The ring's whole size, loan included.
    static uint32_t RingBytes(int which);
    static void DeallocateStreamedTexture(Texture* texture);
    static void DeallocateAllStreamedTextures();
    // Forgets a texture being destroyed (rings, pending uploads, mip list).
    static void ForgetTexture(Texture* texture);
    static void CollectMipTextures();
    static void UpdateLodBias(float a, float b);
    // The texture the one-shot bias override applies to, and the override
    // (raised by camera cuts, cleared by each bias pass).
    static void SetLodOverrideTexture(Texture* texture) { ms_lodOverrideTexture = texture; }
    static void RaiseLodOverride() { ms_lodOverride = true; }
    static bool LodOverrideRaised() { return ms_lodOverride; }

    // The colour adjustment of every colour table.
    static void SetGlobalAdjustment(const ColourAdjustment& adjustment) { ms_adjustment = adjustment; }
    static const ColourAdjustment& GetGlobalAdjustment() { return ms_adjustment; }
    static void SetAdjustmentOn(bool on) { ms_adjustmentOn = on; }
    static bool IsAdjustmentOn() { return ms_adjustmentOn; }
    static void UpdatePaletteAdjustment(bool force);
    static int PaletteAdjustmentPasses() { return ms_adjustmentPasses; }
    static void ResetAdjustmentForTest();

    static const Ring& GetRing(int which) { return ms_rings[which & 1]; }
    static const BitMap::VramAllocator& TexelAllocator() { return ms_texelAllocator; }
    static const BitMap::VramAllocator& ClutAllocator() { return ms_clutAllocator; }
    static const std::vector<Texture*>& PendingUploads() { return ms_pending; }
    static const std::vector<Texture*>& MipTextures() { return ms_mipTextures; }
    static uint32_t StreamedUploads() { return ms_streamedUploads; }

    static Texture::TexGroupId m_CurrentTexGroupId;

private:
    using Alias = TexAlias;
    enum class Placement { kFailed, kSameHalf, kHalfChanged };

    static int Register(Texture* texture);
    static void PlacePermanently(Texture* texture);
    static Placement PlaceInRing(Texture& texture, Ring& ring);
    static void CarveRing(Ring& ring, uint32_t size);
    static void ResizeRing(Ring& ring, uint32_t size);
    static void ForgetPermanentPlacements();
    static void Evict(std::vector<Texture*>& list);

    static inline std::vector<Slot> m_Textures;
    // Ids of the slots in use by case-folded primary name, in id order.
    static inline std::unordered_map<std::string, std::vector<int>> ms_nameIndex;
    static inline std::vector<int> ms_freeIds;
    static inline Alias ms_aliases[kMaxAliases];
    static inline int ms_aliasCount = 0;
    static inline BitMap::VramAllocator ms_texelAllocator, ms_clutAllocator, ms_highBitsAllocator;
    // Where permanent placement starts: the first page after the rings.
    static inline uint32_t ms_permanentStart = 0;
    static inline Ring ms_rings[2];
    static inline std::vector<Texture*> ms_pending;
    static inline std::vector<Texture*> ms_mipTextures;
    static inline Texture* ms_lodOverrideTexture = nullptr;
    static inline bool ms_lodOverride = false;
    static inline ColourAdjustment ms_adjustment;
    static inline ColourAdjustment ms_lastApplied;
    static inline bool ms_adjustmentOn = false;
    static inline int ms_adjustmentPasses = 0;
    static inline uint32_t ms_streamedUploads = 0;
};
