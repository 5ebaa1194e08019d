/*
 * Loads and dresses the people of the cut-scenes: managers, assistants, physios, paramedics,
 * crowd, presenter and substitutes. PreLoad turns a type into load requests, which take space in a
 * shared arena and are worked off from the front of a queue by ProcessLoadRequests; what they
 * deliver is noted per type, so eviction or Restart can remove it. GetEntity then hands out a
 * substitute from the ready list, or dresses a free entity through SetupAsType by the resource
 * names the requests used. Setup has to run first, and the shared state sits in the one object S
 * returns.
 */
#include "scene/character/CutsceneEntity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "camera/GameCamera.h"
#include "camera/cutscene/FileLoadRequest.h"
#include "core/ChunkFile.h"
#include "core/FileSystem.h"
#include "core/MathUtil.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/Stadiums.h"
#include "gfx/BitMap.h"
#include "gfx/PictureLists.h"
#include "gfx/RleBitmap.h"
#include "gfx/TexManager.h"
#include "platform/Print.h"
#include "render/HardSkinned.h"
#include "render/SoftSkinned.h"
#include "scene/CharacterModels.h"
#include "scene/PlayerEntity.h"
#include "scene/character/CrowdColours.h"

namespace {

// Rounds up to the next multiple of 64: 1 gives 64, 64 stays 64 and 65 gives 128.
constexpr uint32_t RoundUp64(uint32_t n) { return (n + 63u) & ~63u; }

// Indexed by row number from kOutfitRows and from the literals in SetupAsType, so the order must
// stay. Row 10 is the shirt worn by a crowd member whose top draw is above 5.
constexpr const char* kTopMeshes[13] = {
    "resources/entity/cutscene/SUIT_JACKET_high.ssm",   "resources/entity/cutscene/LSLEEVE_SHIRT_high.ssm",
    "resources/entity/cutscene/SSLEEVE_SHIRT_high.ssm", "resources/entity/cutscene/POLO_SHIRT_high.ssm",
    "resources/entity/cutscene/TRACKSUIT_TOP_high.ssm", "resources/entity/cutscene/PUFFER_JACKET_high.ssm",
    "resources/entity/cutscene/PARAMEDIC_high.ssm",     "resources/entity/cutscene/JACKET_high.ssm",
    "resources/entity/cutscene/FLEECE_high.ssm",        "resources/entity/cutscene/CROWD_PUFFER_high.ssm",
    "resources/entity/cutscene/CROWD_SHIRT_IN_high.ssm", "resources/entity/cutscene/T_SHIRT_high.ssm",
    "resources/entity/cutscene/T_SHIRT_LOGO_high.ssm",
};
// Row 3, the shorts, is also the one HasBareLegs looks for.
constexpr const char* kBottomMeshes[4] = {
    "resources/entity/cutscene/TROUSERS_high.ssm", "resources/entity/cutscene/TRACKSUIT_BOTTOMS_high.ssm",
    "resources/entity/cutscene/JEANS_high.ssm", "resources/entity/cutscene/SHORTS_high.ssm"};
constexpr const char* kFeetMeshes[3] = {"resources/entity/player/BOOTS_high.ssm",
                                        "resources/entity/cutscene/SHOES_high.ssm",
                                        "resources/entity/cutscene/TRAINERS_high.ssm"};
constexpr const char* kArmsMesh = "resources/entity/player/ARMS_high.ssm";
constexpr const char* kShadowMesh = "resources/entity/player/SHADOW_HIGH.hsm2";
// Manager outfits 0-5: top, bottom and feet rows.
constexpr int32_t kOutfitRows[6][3] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 1, 0}, {5, 0, 1}};

constexpr const char* kManagerModels = "resources/head/managers/models/MANAGER_";
constexpr const char* kManagerTextures = "resources/head/managers/textures/MANAGER_";
constexpr const char* kUniqueFiles = "resources/head/unique/files/";
constexpr const char* kGenericModels = "resources/head/generic/";
constexpr const char* kGenericTextures = "resources/generic_head_textures/";

// The arena range a type was given, first included and end excluded. A null first means no range.
// While the type is the open one, end is the arena's end; the next PreLoad pulls it back to where
// the type really stopped.
struct TypeRecord {
    uint8_t* first = nullptr;
    uint8_t* end = nullptr;
    uint8_t team = 0;
};

// One resource to take back when its type goes. The kind picks the manager to remove it from, the
// name is the key it was registered under (the path for curves), and ownedBuffer is null for bytes
// that lie in an arena.
struct Delivered {
    int32_t kind;
    std::string name;
    void* ownedBuffer;
};

// What was drawn for one crowd member, kept so that SetupAsType picks the meshes that fit the
// pictures queued earlier. A top of -1 means nothing drawn yet, 0 to 5 are clothes with their own
// picture, and higher values wear the team's kit shirt.
struct CrowdSlot {
    int32_t top = -1;
    int32_t bottom = 0;
    uint8_t kit = 0;
    // A hat, beanie or cap in place of the hair ("Hat_%d" its texture).
    bool headwear = false;
    // The logo on a logo T-shirt (top kind 5), -1 none.
    int32_t logo = -1;
};

// The first pass hands out space from start to end by moving current. Once that fails, wrapLimit
// notes how far it got and restartMark moves through the same space a second time. A null
// wrapLimit therefore means no eviction yet.
struct Arena {
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    uint8_t* restartMark = nullptr;
    uint8_t* current = nullptr;
    uint8_t* wrapLimit = nullptr;
    uint8_t* highWater = nullptr;
};

// A side's crowd make-up: the groups' weights and the supporters' groups.
struct CrowdMakeUp {
    bool known = false;
    float weights[GenericHeadTables::kRaces] = {};
    int32_t people[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// Everything the static methods share. The queue and finished lists own their requests, and a
// finished request stays until Restart. The ready list holds substitutes until a caller takes them
// out.
struct State {
    std::vector<CutsceneEntity*> entities;
    CrowdMakeUp makeUp[2];
    XmlFile* description = nullptr;
    void* chunk = nullptr;
    Arena arena;
    uint32_t arenaBytes = CutsceneEntity::kArenaBytes;
    uint8_t* headStart = nullptr;
    uint8_t* headCurrent = nullptr;
    uint8_t* headEnd = nullptr;
    TypeRecord records[CutsceneEntity::kResourceTypes];
    uint8_t preloaded[CutsceneEntity::kResourceTypes] = {};
    std::vector<Delivered> delivered[CutsceneEntity::kResourceTypes];
    int32_t openType = -1;
    CrowdSlot crowd[CutsceneEntity::kCrowdSlots];
    uint8_t crowdColour[2] = {};
    int32_t presenterHead = 0;
    std::vector<CutsceneLoadRequest*> queue;
    std::vector<CutsceneLoadRequest*> finished;
    std::vector<CutsceneEntity::Ready> ready;
    std::vector<std::string> missing;
    bool synchronous = false;
};

// Built on the first call, so code that runs during static initialisation can use it too.
State& S() {
    static State state;
    return state;
}

bool SameName(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

bool TexturePresent(const char* name) { return TexManager::GetTexId(name) >= 0; }

// Does nothing when the source picture is not loaded, so the pictures have to be loaded before
// they are aliased.
void Alias(const char* texture, const char* alias) {
    if (TexturePresent(texture)) TexManager::SetTextureAlias(texture, alias);
}

// The file is on the disc; a missing one is remembered (once) and skipped,
// so a disc without some cut-scene resource still plays.
bool OnDisc(const char* path) {
    if (FileSystem::FileExists(path)) return true;
    State& s = S();
    for (const std::string& m : s.missing)
        if (SameName(m.c_str(), path)) return false;
    s.missing.emplace_back(path);
    return false;
}

// Queued files may evict older types. A file goes either to the main arena or to the head arena,
// which is why one flag sets both arguments.
void Queue(const char* path, const char* name, int32_t kind, bool headArena = false) {
    CutsceneEntity::QueueLoadRequest(new CutsceneLoadRequest(path, name, kind, true, !headArena, headArena));
}

// A squared colour distance in integers, with red and blue weighted by the mean red and green by
// 4. White against (204, 204, 204): the mean red is 229 and each difference 51, so the sum is 7528
// + 10404 + 5466 = 23398. The largest products stay far below the 32-bit limit.
int32_t CrowdDistance(const uint8_t* a, const uint8_t* b) {
    const int32_t rMean = (int32_t(a[0]) + int32_t(b[0])) / 2;
    const int32_t dr = int32_t(a[0]) - int32_t(b[0]), dg = int32_t(a[1]) - int32_t(b[1]), db = int32_t(a[2]) - int32_t(b[2]);
    return (((512 + rMean) * dr * dr) >> 8) + 4 * dg * dg + (((767 - rMean) * db * db) >> 8);
}

}  // namespace

// ---------------------------------------------------------------- requests

CutsceneLoadRequest::CutsceneLoadRequest(const char* path, const char* name, int32_t kind, bool evict, bool useArena,
                                         bool useHeadArena)
    : m_useArena(useArena), m_useHeadArena(useHeadArena), m_evict(evict), m_kind(kind), m_owner(S().openType) {
    // snprintf returns the length it wanted to write, so a result as large as the array means the
    // text was cut. Emptying the path then makes ProcessFile finish the request without a read.
    const int pathLength = std::snprintf(m_path, sizeof m_path, "%s", path ? path : "");
    const int nameLength = std::snprintf(m_name, sizeof m_name, "%s", name ? name : "");
    if (pathLength >= int(sizeof m_path) || nameLength >= int(sizeof m_name)) {
        platform::Printf("Cutscene entities: the resource name %s is too long: not read\n", name && *name ? name : path);
        m_path[0] = 0;
        m_name[0] = 0;
        return;
    }
    // A head-arena file gets its place only when its turn comes in ProcessFile, because each face
    // request rewinds that arena for the next head.
    if (kind < kSoftMesh || kind > kCurves || useHeadArena) return;
    const uint32_t bytes = FileSystem::GetFileSize(m_path, 64);
    if (bytes == 0) return;  // not on the disc: the request skips it
    bool owned = false;
    // The place is taken now and not at the read, so the files queued for one type in the first
    // pass lie together between the start of its record and the start of the next type's.
    m_buffer = CutsceneEntity::PlaceInArena(bytes, useArena, evict, &owned);
    m_ownsBuffer = owned;
    m_placedBytes = bytes;
}

CutsceneLoadRequest::CutsceneLoadRequest(int16_t playerId, int32_t team, int16_t value, int32_t type, bool keeper)
    : m_kind(kSubstitute), m_playerId(playerId), m_team(team), m_value(value), m_type(type), m_keeper(keeper) {
    std::snprintf(m_name, sizeof m_name, "SUB_%d_%d", int(team), int(playerId));
}

// The name made here is the one SetupAsType gives a generic head as its texture; the two formats
// have to change together.
CutsceneLoadRequest::CutsceneLoadRequest(int32_t headNumber, const GenericHeadInfo& info)
    : m_kind(kFace), m_owner(S().openType), m_head(headNumber), m_info(info) {
    std::snprintf(m_name, sizeof m_name, "_generic%d.pim", int(headNumber));
}

CutsceneLoadRequest::~CutsceneLoadRequest() {
    // The read must be over before its buffer goes or is reused.
    delete m_file;
    m_file = nullptr;
    if (m_ownsBuffer && m_buffer) Free(m_buffer);
    // Still set only if the request goes before its substitute was handed over: ProcessSubstitute
    // and TakeSubstitute both clear the pointer when they pass him on.
    delete m_entity;
}

// Looks the resource up where Deliver would put it: curves by path, the others by resource name.
// When it is found, ProcessFile ends without a read and without a Delivered entry, so the resource
// stays listed under the type that loaded it.
bool CutsceneLoadRequest::AlreadyPresent() const {
    const char* name = GetName();
    switch (m_kind) {
        case kSoftMesh: return SoftSkinnedManager::ReferenceMesh(name) != nullptr;
        case kHardMesh: return HardSkinnedManager::ReferenceMesh(name) != nullptr;
        case kBitmap: return gPictureList != nullptr && gPictureList->FindBitmap(name) != nullptr;
        case kPalette: return gAnimationList != nullptr && gAnimationList->FindPalette(name) != nullptr;
        case kTexture: return TexturePresent(name);
        case kCurves: return IsFileCached(m_path);
        default: return false;
    }
}

// Registers the bytes with the manager of their kind, then moves the ownership of a heap block
// from the request to the owning type's list.
void CutsceneLoadRequest::Deliver(int32_t size) {
    const char* name = GetName();
    // Resources in an arena never own their bytes; an owned block is kept
    // with the type and freed when its resources go.
    void* owned = m_ownsBuffer ? m_buffer : nullptr;
    bool delivered = true;
    switch (m_kind) {
        case kSoftMesh: SoftSkinnedManager::ConstructMesh(m_buffer, name, size, false); break;
        case kHardMesh: HardSkinnedManager::ConstructMesh(m_buffer, name, size, false); break;
        case kBitmap:
            delivered = gPictureList != nullptr &&
                        gPictureList->AddFromMemory(m_buffer, uint32_t(size), name, "SubBitmaps") != nullptr;
            break;
        case kPalette:
            delivered = gAnimationList != nullptr &&
                        gAnimationList->AddFromMemory(m_buffer, uint32_t(size), name, "SubPalettes") != nullptr;
            break;
        case kTexture: {
            auto* bitmap = new BitMap;
            bitmap->InitPim(m_buffer, uint32_t(size), m_path);
            TexManager::AddTex(bitmap, name, Texture::kPath3, Texture::kPath3, nullptr, false);
            break;
        }
        case kCurves: AddCachedFile(m_buffer, m_path, false, size_t(size)); break;
        default: delivered = false; break;
    }
    // A refused resource is not listed, and a heap block stays with the request, whose destructor
    // frees it.
    if (!delivered) return;
    if (m_owner >= 0) {
        // Curves are listed by path because ReleaseCachedFile is given the path later. Clearing
        // the flag below keeps the request from freeing a block the list now holds.
        S().delivered[m_owner].push_back(Delivered{m_kind, m_kind == kCurves ? m_path : name, owned});
        m_ownsBuffer = 0;
    }
}

// True means the request is over, whether it delivered, was skipped or failed; false means call
// again. The first call starts the read and the later ones poll it.
bool CutsceneLoadRequest::ProcessFile() {
    if (m_file != nullptr) {
        m_file->Poll(false);
        const int32_t state = m_file->GetState();
        if (state == FileLoadRequest::kFailed) {
            delete m_file;
            m_file = nullptr;
            // A failed read counts as finished, so one bad file does not hold up the requests
            // behind it.
            return true;
        }
        if (state != FileLoadRequest::kDone) return false;
        const int32_t size = m_file->GetFileSize();
        delete m_file;
        m_file = nullptr;
        Deliver(size);
        return true;
    }
    if (m_path[0] == 0) return true;  // refused when made
    if (AlreadyPresent()) return true;
    if (!OnDisc(m_path)) return true;
    // No buffer yet means a head-arena file, or one whose size was 0 when the request was made.
    if (m_buffer == nullptr) {
        const uint32_t bytes = FileSystem::GetFileSize(m_path, 64);
        if (m_useHeadArena) m_buffer = CutsceneEntity::PlaceInHeadArena(bytes);
        if (m_buffer == nullptr) {
            // Reached for a file of the main arena without a place, and for a head-arena file that
            // no longer fits there. The block then belongs to the request.
            m_buffer = MallocAligned(64, bytes);
            m_ownsBuffer = 1;
        }
        m_placedBytes = bytes;
    }
    // A file that grew since it was placed would overrun its place.
    if (FileSystem::GetFileSize(m_path, 64) > m_placedBytes) {
        platform::Printf("Cutscene entities: %s does not fit the place kept for it\n", m_path);
        return true;
    }
    // In this mode the read and the delivery are done within one call and no polling follows.
    if (CutsceneEntity::IsSynchronousLoading()) {
        Deliver(LoadFile_func(nullptr, m_path, m_buffer));
        return true;
    }
    // The request stays at the front of the queue and the next call finds m_file set.
    m_file = FileLoadRequest::Create(m_path, m_buffer);
    return false;
}

bool CutsceneLoadRequest::ProcessSubstitute() {
    // Works in two steps. The first call makes the entity, hidden and outside the team, and
    // returns false; a later call finishes him once the file system has no requests left, whoever
    // asked for them.
    if (m_entity == nullptr) {
        // Placed in the team when he comes on; till then no place of it.
        m_entity = new PlayerEntity(m_team, kNumSquadSlots);
        m_entity->SetPlayer(m_playerId);
        m_entity->SetKeeper(m_keeper);
        m_entity->Hide();
        return false;
    }
    // His models wait for the reads the entity asked for.
    if (FileSystem::RequestCount() > 0) return false;
    m_entity->InitialiseModels();
    S().ready.push_back(CutsceneEntity::Ready{m_entity, m_type});
    platform::Printf("Cutscene entities: substitute side %d player %d ready as type %d\n", int(m_team),
                     int(m_playerId), int(m_type));
    // The ready list holds him now; left set, the pointer would make the request's destructor
    // delete him.
    m_entity = nullptr;
    return true;
}

bool CutsceneLoadRequest::Process() {
    switch (m_kind) {
        case kSubstitute: return ProcessSubstitute();
        case kFace: {
            // A face that already exists is not composed again, but the head arena is still
            // rewound below, since its layers may have been read into it.
            if (!TexturePresent(m_name)) {
                auto* face = new BitMap;
                GenericHeadInfo info = m_info;
                if (GenericHeadTables::CreatePlayerFace(info, *face) && face->m_texels != nullptr) {
                    TexManager::AddTex(face, m_name, Texture::kPath3, Texture::kPath3, nullptr, false);
                    // Listed with a null buffer: the composed picture did not come from a block
                    // this code has to free.
                    if (m_owner >= 0) S().delivered[m_owner].push_back(Delivered{kTexture, m_name, nullptr});
                } else {
                    delete face;
                }
            }
            State& s = S();
            // The composition has read its layers by now, so the whole head arena is given to the
            // next generic head.
            s.headCurrent = s.headStart;
            return true;
        }
        default: return ProcessFile();
    }
}

// ---------------------------------------------------------------- arenas

void* CutsceneEntity::PlaceInArena(uint32_t bytes, bool useArena, bool evict, bool* owned) {
    // Tries the free tail, then the space of older types, then the heap. With an arena of 1024
    // filled to 896, a request for 192 does not fit (1088), so wrapLimit becomes 896 and the place
    // is 0 to 192; the next 192 lands at 192. A request for 576 would then end at 960, past 896,
    // and goes to the heap. A request for 64 still fits the tail at 896.
    Arena& a = S().arena;
    *owned = false;
    if (a.start != nullptr && useArena && a.current + bytes <= a.end) {
        uint8_t* place = a.current;
        a.current += bytes;
        a.highWater = std::max(a.highWater, a.current);
        return place;
    }
    if (a.start != nullptr && evict) {
        // The arena is full: from the first eviction on, space is taken again
        // from its start up to where it was full, evicting what was there.
        if (a.wrapLimit == nullptr) a.wrapLimit = a.current;
        // The second pass stops at the first pass's fill mark and does not start over again.
        if (a.restartMark + bytes <= a.wrapLimit) {
            uint8_t* place = a.restartMark;
            a.restartMark += bytes;
            EvictOverlapping(place, a.restartMark);
            return place;
        }
    }
    *owned = true;
    // The caller has to free this block, which owned tells it; places inside the arena are not
    // freed one by one.
    return MallocAligned(64, bytes);
}

void* CutsceneEntity::PlaceInHeadArena(uint32_t bytes) {
    State& s = S();
    // Null when the arena is not set up or is full, and ProcessFile then uses the heap. Rounding
    // each size up keeps the next place aligned to 64, as the arena's start is.
    if (s.headStart == nullptr || s.headCurrent + RoundUp64(bytes) > s.headEnd) return nullptr;
    uint8_t* place = s.headCurrent;
    s.headCurrent += RoundUp64(bytes);
    return place;
}

void CutsceneEntity::EvictOverlapping(const uint8_t* from, const uint8_t* to) {
    State& s = S();
    for (int32_t type = 0; type < kResourceTypes; ++type) {
        TypeRecord& r = s.records[type];
        // Both ranges exclude their end, so neighbours do not count: a type at 256 to 512 survives
        // the reuse of 0 to 256 and goes when the reuse reaches 257.
        if (r.first == nullptr || !(r.first < to && r.end > from)) continue;
        platform::Printf("Cutscene entities: type %d evicted\n", int(type));
        r = TypeRecord{};
        // Its resources lie in the space now reused: they go with it, and a
        // later preload loads them again.
        s.preloaded[type] = 0;
        // If the cleared type stayed open, the next PreLoad would write an end into its empty
        // record.
        if (s.openType == type) s.openType = -1;
        for (CutsceneEntity* e : s.entities) {
            // The second six crowd types wear the resources of the first six, so entities of both
            // are released when those go.
            const int32_t t = e->m_type >= kFirstCrowdSecond && e->m_type <= kLastCrowdSecond ? e->m_type - 6 : e->m_type;
            if (t == type) Release(e);
        }
        // Runs after the loop above has undressed the type's entities, so their models go before
        // the meshes and textures they were made from.
        ReleaseTypeResources(type);
        // Its requests not yet done would read into the reused space too.
        for (size_t i = 0; i < s.queue.size();) {
            // A request that causes the eviction from its own constructor is not in the queue yet,
            // so this loop cannot delete it. The index moves on only when nothing was erased.
            if (s.queue[i]->m_owner == type) {
                delete s.queue[i];
                s.queue.erase(s.queue.begin() + long(i));
            } else {
                ++i;
            }
        }
    }
}

// Removes each resource from its manager by the key Deliver listed. A name that is no longer there
// is passed over for textures, and the list is empty afterwards, so a second call does nothing.
void CutsceneEntity::ReleaseTypeResources(int32_t type) {
    if (type < 0 || type >= kResourceTypes) return;
    for (Delivered& d : S().delivered[type]) {
        const char* name = d.name.c_str();
        switch (d.kind) {
            case CutsceneLoadRequest::kSoftMesh: SoftSkinnedManager::RemoveMesh(name); break;
            case CutsceneLoadRequest::kHardMesh: HardSkinnedManager::RemoveMesh(name); break;
            case CutsceneLoadRequest::kBitmap:
                if (gPictureList) gPictureList->RemoveByName(name);
                break;
            case CutsceneLoadRequest::kPalette:
                if (gAnimationList) gAnimationList->RemoveByName(name);
                break;
            case CutsceneLoadRequest::kTexture: {
                const int id = TexManager::GetTexId(name);
                if (id >= 0) TexManager::RemoveTex(id);
                break;
            }
            case CutsceneLoadRequest::kCurves: ReleaseCachedFile(name); break;
            default: break;
        }
        // Freed after the removal above, because the manager was given this very block and not a
        // copy made here.
        if (d.ownedBuffer) Free(d.ownedBuffer);
    }
    S().delivered[type].clear();
}

// ---------------------------------------------------------------- entities

namespace {

// Null when no description is loaded or it has no ANIM_ENTITY element; the base class then gives
// the entity a character's four levels.
const XmlNode* EntityDescription() {
    return S().description && S().description->RootNode() ? S().description->RootNode()->SelectSingleNode("ANIM_ENTITY")
                                                          : nullptr;
}

// The skeleton the description names, when it names one the disc has and
// the animation layer is up; else none (the entity is never drawn).
SkeletonHierarchy* EntityHierarchy() {
    const XmlNode* description = EntityDescription();
    // The element itself is tested because SkeletonNameOf falls back to a default name and would
    // hide that none was given.
    if (description == nullptr || description->SelectSingleNode("SKELETON") == nullptr) return nullptr;
    if (IAL0_AnimatedSkeleton::g_Pool == nullptr) return nullptr;
    char path[96];
    std::snprintf(path, sizeof path, "animation/%s", AnimEntity::SkeletonNameOf(description));
    return FileSystem::FileExists(path) ? AnimEntity::HierarchyOf(description) : nullptr;
}

}  // namespace

// Reads the description Setup loaded, so an entity made before Setup, or after Initialise has
// dropped it, gets no skeleton. It starts hidden and joins the list that culling, release and
// Destroy walk.
CutsceneEntity::CutsceneEntity() : AnimEntity(EntityDescription(), EntityHierarchy()) {
    SetHidden(true);
    S().entities.push_back(this);
}

CutsceneEntity::~CutsceneEntity() {
    // The models read the skeleton's joints: they go first.
    Dress(nullptr);
    if (m_type != kNoType) Release(this);
    auto& list = S().entities;
    // Leaving the list is what lets the loop in Destroy end: it deletes the last entity until none
    // is left.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Prepares the cut-scene resources for a match, after the match data holds the two teams. The
// arenas, the chunk and the description are kept when they already exist, while the arena marks,
// type records and crowd draws start afresh.
void CutsceneEntity::Setup() {
    State& s = S();
    if (s.chunk == nullptr && OnDisc("chunks/cutsceneentity.cft")) s.chunk = ChunkFile::Load(kChunk);
    // The clothes' own pictures first: the managers' bottoms alias one.
    for (const char* picture : kClothesPictures) {
        const std::string path = std::string(kClothesFolder) + picture;
        // Pictures already loaded are passed over, so a repeated Setup does not add them twice.
        if (TexturePresent(picture) || !OnDisc(path.c_str())) continue;
        auto* bitmap = new BitMap;
        bitmap->InitPim(path.c_str());
        TexManager::AddTex(bitmap, picture, Texture::kPath3, Texture::kPath3, nullptr, false);
    }
    DressManagers();
    if (s.headStart == nullptr) {
        s.headStart = static_cast<uint8_t*>(MallocAligned(64, kHeadArenaBytes));
        s.headEnd = s.headStart + kHeadArenaBytes;
    }
    s.headCurrent = s.headStart;
    for (int32_t team = 0; team < 2; ++team) {
        const uint8_t* shirt = gMatchData.Team(team).mainShirtColour;
        s.crowdColour[team] = uint8_t(NearestCrowdColour(shirt[0], shirt[1], shirt[2]));
    }
    if (s.description == nullptr && FileSystem::FileExists("resources/entity/cutscene.cml")) {
        s.description = new XmlFile;
        s.description->Load(kDescription);
    }
    for (int32_t t = 0; t < kResourceTypes; ++t) s.records[t] = TypeRecord{};
    for (CrowdSlot& slot : s.crowd) slot = CrowdSlot{};
    s.openType = -1;
    // The arena is allocated once and kept until Destroy; a size changed in between takes effect
    // at the first Setup after that.
    if (s.arena.start == nullptr) {
        s.arena.start = static_cast<uint8_t*>(MallocAligned(64, s.arenaBytes));
        s.arena.end = s.arena.start + s.arenaBytes;
    }
    s.arena.restartMark = s.arena.current = s.arena.highWater = s.arena.start;
    s.arena.wrapLimit = nullptr;
}

// Drops the parsed description. Entities that exist keep their skeletons, but new ones get none
// until Setup loads it again.
void CutsceneEntity::Initialise() {
    State& s = S();
    delete s.description;
    s.description = nullptr;
}

void CutsceneEntity::InitialiseAllModels() {
    for (CutsceneEntity* e : S().entities) e->InitialiseModels();
}

// Restart comes first because deleting the requests ends their reads, and those write into the
// arenas freed below.
void CutsceneEntity::Destroy() {
    State& s = S();
    Restart();
    ClearReadyList();
    while (!s.entities.empty()) delete s.entities.back();
    // Requests, type resources and entities are gone at this point, and they were what used the
    // arena's bytes.
    if (s.arena.start) Free(s.arena.start);
    s.arena = Arena{};
    if (s.headStart) Free(s.headStart);
    s.headStart = s.headCurrent = s.headEnd = nullptr;
    if (s.chunk) Free(s.chunk);
    s.chunk = nullptr;
    for (const char* picture : kClothesPictures) {
        const int id = TexManager::GetTexId(picture);
        if (id >= 0) TexManager::RemoveTex(id);
    }
    Initialise();
    s.missing.clear();
    s.makeUp[0] = s.makeUp[1] = CrowdMakeUp{};
}

// Empties the arenas without freeing them: entities are undressed first, then requests, then
// resources, and last the marks are set back. Substitutes still in the queue are deleted with
// their requests, while those in the ready list stay.
void CutsceneEntity::Restart() {
    State& s = S();
    for (CutsceneEntity* e : s.entities)
        if (e->m_type != kNoType) Release(e);
    // Requests go first: a read in flight finishes before its place is
    // given to anything else.
    for (CutsceneLoadRequest* r : s.queue) delete r;
    for (CutsceneLoadRequest* r : s.finished) delete r;
    s.queue.clear();
    s.finished.clear();
    for (int32_t t = 0; t < kResourceTypes; ++t) {
        ReleaseTypeResources(t);
        s.records[t] = TypeRecord{};
        s.preloaded[t] = 0;
    }
    s.arena.current = s.arena.restartMark = s.arena.highWater = s.arena.start;
    s.arena.wrapLimit = nullptr;
    s.headCurrent = s.headStart;
    for (CrowdSlot& slot : s.crowd) slot = CrowdSlot{};
    s.openType = -1;
}

// Names the layer template for the outfits whose top is composed in the team's colour; outfits 3
// and 4 return an empty string. Outfit 1 with a variant value of 6 gives 6 % 4 + 1 = 3, so the
// file is SMART_SHIRT_TIE_03.lyr2.
std::string CutsceneEntity::ManagerTopTemplate(int32_t team) {
    const StaticTeamData& t = gMatchData.Team(team);
    const int32_t outfit = t.managerLooks45[0];
    const char* kind = outfit == 0 ? "SUIT_JACKET" : outfit == 1 || outfit == 2 ? "SMART_SHIRT_TIE"
                                                 : outfit >= 5                  ? "PUFFER_JACKET"
                                                                                : nullptr;
    if (kind == nullptr) return {};
    char path[96];
    std::snprintf(path, sizeof path, "resources/entity/manager/%s_%2.2d.lyr2", kind, int(t.managerLooks45[1] % 4 + 1));
    return path;
}

// Takes the first kit's first colour unless that is close to white and the second is farther from
// it. With (204, 204, 204) first, the distance is 23398, under the limit, so a red second colour
// is chosen. Two white colours give the first.
void CutsceneEntity::ManagerTopColour(int32_t team, uint8_t out[3]) {
    const SingleKitData& kit = gMatchData.Team(team).kits[0];
    static constexpr uint8_t kWhite[3] = {255, 255, 255};
    const uint8_t first[3] = {kit.colours[0].r, kit.colours[0].g, kit.colours[0].b};
    const uint8_t second[3] = {kit.colours[1].r, kit.colours[1].g, kit.colours[1].b};
    const int32_t d1 = CrowdDistance(first, kWhite), d2 = CrowdDistance(second, kWhite);
    const uint8_t* chosen = d1 <= 49999 && d2 > d1 ? second : first;
    for (int c = 0; c < 3; ++c) out[c] = chosen[c];
}

// Returns a table index from 0 to 49, which also numbers the headwear pictures. Only a strictly
// smaller distance replaces the best, so the lower index wins a tie.
int32_t CutsceneEntity::NearestCrowdColour(uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t colour[3] = {r, g, b};
    int32_t best = 0, bestDistance = CrowdDistance(colour, CrowdColours::kTable[0]);
    for (int32_t i = 1; i < CrowdColours::kCount; ++i) {
        const int32_t d = CrowdDistance(colour, CrowdColours::kTable[i]);
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

// Gives each team the pictures _manager_topN.pim and _manager_bottomN.pim, the names SetupAsType
// puts on a manager whatever he wears. The variant in the files runs from 1 to 4, hence the modulo
// and the added 1.
void CutsceneEntity::DressManagers() {
    char path[160], name[48];
    for (int32_t team = 0; team < 2; ++team) {
        const StaticTeamData& t = gMatchData.Team(team);
        const int32_t outfit = t.managerLooks45[0];
        const int32_t v = t.managerLooks45[1] % 4 + 1;
        const struct { const char* file; const char* name; } kTracksuit[2] = {
            {"resources/entity/manager/TRACKSUIT_TOP_%2.2d.pim", "TRACKSUIT_TOP%d.pim"},
            {"resources/entity/manager/TRACKSUIT_BOTTOMS_%2.2d.pim", "TRACKSUIT_BOTTOMS%d.pim"}};
        // Loaded for every outfit, not just the tracksuit: the assistant wears both pieces and the
        // physio the bottoms.
        for (const auto& piece : kTracksuit) {
            std::snprintf(path, sizeof path, piece.file, v);
            std::snprintf(name, sizeof name, piece.name, int(team));
            if (!TexturePresent(name) && OnDisc(path)) {
                auto* bitmap = new BitMap;
                bitmap->InitPim(path);
                TexManager::AddTex(bitmap, name, Texture::kPath3, Texture::kPath3, nullptr, false);
            }
        }
        char top[32], bottom[32], tracksuitTop[32], tracksuitBottom[32];
        std::snprintf(top, sizeof top, "_manager_top%d.pim", int(team));
        std::snprintf(bottom, sizeof bottom, "_manager_bottom%d.pim", int(team));
        std::snprintf(tracksuitTop, sizeof tracksuitTop, "TRACKSUIT_TOP%d.pim", int(team));
        std::snprintf(tracksuitBottom, sizeof tracksuitBottom, "TRACKSUIT_BOTTOMS%d.pim", int(team));
        // Outfit 4 is the tracksuit, so its two pictures simply get the manager's names as well.
        if (outfit == 4) {
            Alias(tracksuitTop, top);
            Alias(tracksuitBottom, bottom);
            continue;
        }
        // The top: a polo picture, or the match's build composed his layer
        // template in the team's colour; without either the tracksuit top's
        // picture stands in.
        std::snprintf(path, sizeof path, "resources/entity/manager/POLO_SHIRT_%2.2d.pim", v);
        // A top that is already present is kept in either branch. The alias below also serves
        // outfit 3 when its polo picture is not on the disc.
        if (outfit == 3 && !TexturePresent(top) && OnDisc(path)) {
            auto* bitmap = new BitMap;
            bitmap->InitPim(path);
            TexManager::AddTex(bitmap, top, Texture::kPath3, Texture::kPath3, nullptr, false);
        } else if (!TexturePresent(top)) {
            Alias(tracksuitTop, top);
        }
        Alias("SUIT_TROUSERS.pim", bottom);
    }
}

const std::vector<CutsceneEntity*>& CutsceneEntity::Entities() { return S().entities; }

// The queue takes over the request and deletes it later, so the caller must not keep it; null is
// ignored.
void CutsceneEntity::QueueLoadRequest(CutsceneLoadRequest* request) {
    if (request != nullptr) S().queue.push_back(request);
}

// Works on the front request only, one step per call, and returns 1 once the queue is empty. The
// strict order matters, because a face request relies on the layers queued before it.
int32_t CutsceneEntity::ProcessLoadRequests() {
    State& s = S();
    if (s.queue.empty()) return 1;
    CutsceneLoadRequest* front = s.queue.front();
    if (front->Process()) {
        // Moved to the finished list and not deleted: it is counted there until Restart removes
        // it.
        s.queue.erase(s.queue.begin());
        s.finished.push_back(front);
    }
    return s.queue.empty() ? 1 : 0;
}

// Opens a type and queues all its files. Out-of-range types are ignored, the second six crowd
// types are mapped to the first six, and a type already preloaded is left alone until eviction or
// Restart clears its flag.
void CutsceneEntity::PreLoad(int32_t type, int32_t team) {
    State& s = S();
    if (type < 0 || type >= kResourceTypes + 6) return;
    if (type >= kFirstCrowdSecond && type <= kLastCrowdSecond) type -= 6;
    if (type >= kResourceTypes) return;
    // Only crowd types depend on the side asked for. For the others the side is part of the type
    // itself, so their team stays 0.
    const uint8_t teamByte = type >= kFirstCrowd && type <= kLastCrowd ? uint8_t(team != 0 ? 1 : 0) : 0;
    if (s.preloaded[type]) return;
    // Ends the previous type's range where its first-pass places stopped. Without this its
    // provisional end, the arena's end, would make it overlap everything placed after it.
    if (s.openType >= 0) s.records[s.openType].end = s.arena.current;
    s.records[type] = TypeRecord{s.arena.current, s.arena.end, teamByte};
    // Has to be set before anything is queued, since a request takes its owner from here when it
    // is made.
    s.openType = type;
    const StaticTeamData& t0 = gMatchData.Team(0);
    const StaticTeamData& t1 = gMatchData.Team(1);
    if (type <= kManager1) {
        QueueManagerHead(type, ManagerAppearanceOf(type), "MANAGER", type);
    } else if (type <= kAssistant1) {
        QueueManagerHead(type, AssistantAppearanceOf(type - 2), "ASSISTANT", type - 2);
    } else if (type <= kPhysio1) {
        // The look comes from the team's id and not from a draw, so a club has the same physio
        // each time. A negative id counts as 0, which keeps the indices below in range.
        const int32_t id = std::max<int32_t>(0, gMatchData.Team(type - 4).teamId);
        GenericHeadInfo info;
        info.race = PhysioRace(type - 4);
        // For id 7, 7 % 3 is 1, so both tables give 1; the modulo that follows keeps the style
        // within what the head set has.
        static constexpr uint8_t kHair[3] = {0, 1, 4}, kColour[3] = {5, 1, 0};
        info.hairStyle = uint8_t(kHair[id % 3] % GenericHeadTables::GetNumHairStyles(info.race));
        info.hairColour = uint8_t(kColour[id % 3] % GenericHeadTables::kHairColoursPerSet);
        info.face = uint8_t(id % GenericHeadTables::GetNumFaces(info.race));
        info.headShape = uint8_t(id % GenericHeadTables::GetNumHeadShapes(info.race));
        QueueGenericHead(type, info, false, type - 4);
    } else if (type <= kLastParamedic) {
        // Adding the type to the stadium and team ids gives neighbouring paramedics different
        // numbers and so, as a rule, different looks in the same match.
        const int32_t t = (Stadiums::m_PickedStadium.id & 0xff) + std::max<int32_t>(0, t0.teamId) +
                          std::max<int32_t>(0, t1.teamId) + type;
        GenericHeadInfo info;
        // The stadium is the home side's ground: its country is the home
        // club's.
        info.race = RaceOfCountry(t0.countryId);
        info.hairStyle = uint8_t(t % 3 % GenericHeadTables::GetNumHairStyles(info.race));
        info.hairColour = uint8_t(t % GenericHeadTables::kHairColoursPerSet);
        info.face = uint8_t(t % GenericHeadTables::GetNumFaces(info.race));
        info.headShape = uint8_t(t % GenericHeadTables::GetNumHeadShapes(info.race));
        QueueGenericHead(type, info, false, 0);
    } else if (type <= kLastCrowd) {
        QueueCrowdClothes(type - kFirstCrowd, teamByte);
    } else {
        // The replay tape keeps its store: the presenter's resources take
        // arena space by eviction like any type's.
        s.presenterHead = 60000 + int32_t(MathUtil::IntFastRand(5));
        QueueUniqueHead(s.presenterHead);
    }
    s.preloaded[type] = 1;
    platform::Printf("Cutscene entities: type %d preloaded for team %d, %d requests queued, arena %u of %u bytes\n",
                     int(type), int(teamByte), int(s.queue.size()), unsigned(ArenaUsed()), unsigned(s.arenaBytes));
}

// The modulo brings raw team data into the 25 heads and the three choices of hair and facial hair.
// A head value of 27 becomes 2, whose files are numbered 03.
ManagerAppearance CutsceneEntity::ManagerAppearanceOf(int32_t team) {
    const StaticTeamData& t = gMatchData.Team(team);
    return ManagerAppearance{uint8_t(t.managerLooks[0] % 25), uint8_t(t.managerLooks[1] % 3),
                             uint8_t(t.managerLooks[2] % 3)};
}

// Both ends of a range are included, and a country in none of them takes kRaceW. Country 84 falls
// in 83 to 85 and gives kRaceSA, while 100 matches nothing.
int32_t CutsceneEntity::RaceOfCountry(int32_t countryId) {
    struct Range {
        int16_t first, last;
        uint8_t race;
    };
    static constexpr Range kRanges[] = {
        {6, 6, kRaceJ},     {8, 8, kRaceJ},     {63, 63, kRaceJ},     {81, 81, kRaceJ},     {91, 92, kRaceJ},
        {38, 45, kRaceM},   {51, 55, kRaceM},   {58, 58, kRaceSA},    {61, 61, kRaceSA},    {66, 66, kRaceSA},
        {68, 70, kRaceSA},  {83, 85, kRaceSA},  {87, 90, kRaceSA},    {101, 101, kRaceSA},  {103, 103, kRaceSA},
        {59, 59, kRaceA},   {79, 80, kRaceA},   {104, 104, kRaceA},   {111, 111, kRaceA},   {60, 60, kRaceB},
        {102, 102, kRaceB}, {64, 65, kRaceO},   {86, 86, kRaceO},     {143, 145, kRaceME},
    };
    for (const Range& r : kRanges)
        if (countryId >= r.first && countryId <= r.last) return r.race;
    return kRaceW;
}

// Any nonzero side means side 1. Without a people array all eight places become -1, and CrowdRace
// then falls back to the heaviest group.
void CutsceneEntity::SetCrowdMakeUp(int32_t side, const float weights[kRaces], const int32_t people[8]) {
    CrowdMakeUp& m = S().makeUp[side != 0 ? 1 : 0];
    m.known = true;
    for (int32_t g = 0; g < kRaces; ++g) m.weights[g] = weights[g];
    for (int32_t i = 0; i < 8; ++i) m.people[i] = people != nullptr ? people[i] : -1;
}

// The group with the greatest weight; equal weights give the lower index. Until SetCrowdMakeUp has
// run for the side, the answer is kRaceW.
int32_t CutsceneEntity::PhysioRace(int32_t team) {
    const CrowdMakeUp& m = S().makeUp[team != 0 ? 1 : 0];
    if (!m.known) return kRaceW;
    int32_t best = 0;
    for (int32_t g = 1; g < kRaces; ++g)
        if (m.weights[g] > m.weights[best]) best = g;
    return best;
}

// Uses the group given for this supporter when there is a valid one, otherwise the side's heaviest
// group, so the result can index the head tables either way.
int32_t CutsceneEntity::CrowdRace(int32_t team, int32_t slot) {
    const CrowdMakeUp& m = S().makeUp[team != 0 ? 1 : 0];
    const int32_t group = m.known && slot >= 0 && slot < 8 ? m.people[slot] : -1;
    return group >= 0 && group < kRaces ? group : PhysioRace(team);
}

// Derived from the team id, so a club keeps its assistant. Id 31 gives head 6, hair 1 and a last
// value of 1; that last value is 0 or 1, so the third choice open to managers does not occur.
ManagerAppearance CutsceneEntity::AssistantAppearanceOf(int32_t team) {
    const int32_t id = std::max<int32_t>(0, gMatchData.Team(team).teamId);
    return ManagerAppearance{uint8_t(id % 25), uint8_t(id % 3), uint8_t(id % 2)};
}

// Queues the meshes as role, part and team, such as MANAGER_HEAD_0, which are the names
// SetupAsType looks up. The files are numbered from 1, hence the added 1 to the head.
void CutsceneEntity::QueueManagerHead(int32_t type, const ManagerAppearance& a, const char* role, int32_t team) {
    (void)type;
    static constexpr const char* kHair[3] = {"BALD", "RECEDED", "FULL"};
    const int32_t n = a.head + 1;
    const char* hair = kHair[a.hair < 3 ? a.hair : 2];
    char path[160], name[40];
    auto file = [&](const char* dir, const char* fmt, const char* text) {
        // Every format gets both the number and the text. One without a place for the text ignores
        // it, so those calls pass an empty string.
        char tail[64];
        std::snprintf(tail, sizeof tail, fmt, n, text);
        std::snprintf(path, sizeof path, "%s%s", dir, tail);
    };
    auto named = [&](const char* suffix) { std::snprintf(name, sizeof name, "%s%s%d", role, suffix, int(team)); };
    file(kManagerModels, "%2.2d.fcv3", "");
    named("_FCV_");
    Queue(path, name, CutsceneLoadRequest::kCurves);
    file(kManagerModels, "%2.2d_HIGH4n.ssm", "");
    named("_HEAD_");
    Queue(path, name, CutsceneLoadRequest::kSoftMesh);
    file(kManagerModels, "%2.2d_%s_HIGH4n.ssm", hair);
    named("_HAIR_");
    Queue(path, name, CutsceneLoadRequest::kSoftMesh);
    // Only the assistants ask for glasses; SetupAsType checks whether the mesh arrived before it
    // puts them on.
    if (type == kAssistant0 || type == kAssistant1) {
        file(kManagerModels, "%2.2d_GLASSES_MID.hsm2", "");
        named("_GLASSES_");
        Queue(path, name, CutsceneLoadRequest::kHardMesh);
    }
    // The pictures go by their file names: the head texture is composed
    // from them by those names.
    file(kManagerTextures, "%2.2d_BALD.bmp", "");
    Queue(path, path, CutsceneLoadRequest::kBitmap);
    file(kManagerTextures, "%2.2d_FACE.bmp", "");
    Queue(path, path, CutsceneLoadRequest::kBitmap);
    // Hair 0 is the bald head, whose picture is queued above for everyone, so asking again would
    // only repeat it.
    if (a.hair != 0) {
        file(kManagerTextures, "%2.2d_%s.bmp", hair);
        Queue(path, path, CutsceneLoadRequest::kBitmap);
    }
    if (a.facialHair == 1 || a.facialHair == 2) {
        file(kManagerTextures, "%2.2d_%s.bmp", a.facialHair == 1 ? "MOUSTACHE" : "BEARD");
        Queue(path, path, CutsceneLoadRequest::kBitmap);
    }
}

// Queues head, hair or headwear, facial curves, face layers and last the composition. The meshes
// are named Head_n and Hair_n after the type, the names SetupAsType asks for. Only the crowd
// passes hats as true.
void CutsceneEntity::QueueGenericHead(int32_t a, GenericHeadInfo info, bool hats, int32_t team) {
    State& s = S();
    platform::Printf("Cutscene entities: type %d's generic head: race %d, head shape %d, hair %d, face %d\n", int(a),
                     int(info.race), int(info.headShape), int(info.hairStyle), int(info.face));
    char file[128], path[192], name[40];
    if (GenericHeadTables::GetGenericHeadModelFilenames(info, GenericHeadTables::kHeadModel,
                                                        GenericHeadTables::kSoftHead, file, sizeof file, false)) {
        std::snprintf(path, sizeof path, "%s%s", kGenericModels, file);
        std::snprintf(name, sizeof name, "Head_%d", int(a));
        Queue(path, name, CutsceneLoadRequest::kSoftMesh);
    }
    bool headwear = false;
    if (hats) {
        // Of the 14 values 0 to 13, the 8 below 8 take a preset colour and the other 6 the colour
        // nearest the team's shirt.
        const int32_t colour = MathUtil::IntFastRand(14) < 8 ? CrowdColours::kPresetHats[MathUtil::IntFastRand(8)]
                                                              : s.crowdColour[team != 0 ? 1 : 0];
        // Of the values 0 to 9, 0 is a hat, 1 and 2 a beanie, 3 and 4 a cap, and 5 to 9 leave the
        // head with hair.
        const int32_t hat = int32_t(MathUtil::IntFastRand(10));
        const char* mesh = nullptr;
        const char* texture = nullptr;
        if (hat == 0) {
            mesh = "resources/entity/cutscene/HAT_high.ssm";
            texture = "resources/entity/cutscene/HAT_%2.2d.pim";
        } else if (hat <= 2) {
            mesh = "resources/entity/cutscene/BEANIE_high.ssm";
            texture = "resources/entity/cutscene/BEANIE_%2.2d.pim";
        } else if (hat <= 4) {
            mesh = "resources/entity/cutscene/CAP_SHORT_HIGH.ssm";
            texture = "resources/entity/cutscene/CAP_%2.2d.pim";
        }
        if (mesh != nullptr) {
            headwear = true;
            // Remembered in the slot because SetupAsType has to put the Hat_n texture on and
            // cannot tell a hat from hair by the mesh name.
            if (a >= kFirstCrowd && a <= kLastCrowd) s.crowd[a - kFirstCrowd].headwear = true;
            std::snprintf(name, sizeof name, "Hair_%d", int(a));
            // The headwear is loaded under the hair's name, so the dressing code hangs it on the
            // head without a case of its own. The hair request below is skipped for the same
            // reason: both would claim Hair_n.
            Queue(mesh, name, CutsceneLoadRequest::kSoftMesh);
            std::snprintf(path, sizeof path, texture, int(colour));
            std::snprintf(name, sizeof name, "Hat_%d", int(a));
            Queue(path, name, CutsceneLoadRequest::kTexture);
        }
    }
    if (!headwear && GenericHeadTables::GetGenericHeadModelFilenames(info, GenericHeadTables::kHairModel,
                                                                     GenericHeadTables::kSoftHair, file, sizeof file, false)) {
        std::snprintf(path, sizeof path, "%s%s", kGenericModels, file);
        std::snprintf(name, sizeof name, "Hair_%d", int(a));
        Queue(path, name, CutsceneLoadRequest::kSoftMesh);
    }
    if (GenericHeadTables::GetGenericHeadModelFilenames(info, GenericHeadTables::kFacialCurves,
                                                        GenericHeadTables::kSoftHead, file, sizeof file, false)) {
        std::snprintf(path, sizeof path, "%s%s", kGenericModels, file);
        Queue(path, "", CutsceneLoadRequest::kCurves);
    }
    for (int32_t kind = 0; kind < 4; ++kind) {
        char index[128], act[128], mid[128], tone[128];
        if (!GenericHeadTables::GetGenericHeadTextureFilenames(info, kind, index, act, mid, tone, sizeof index)) continue;
        // Named as the face composition looks the layers up.
        char pictureName[192];
        std::snprintf(path, sizeof path, "%s%s", kGenericTextures, index);
        std::snprintf(pictureName, sizeof pictureName, "%s/%s", GenericHeadTables::kTextureRoot, index);
        // This picture goes to the small head arena, which is rewound after the face is composed.
        // The palette below goes to the main arena and stays with the type.
        Queue(path, pictureName, CutsceneLoadRequest::kBitmap, true);
        std::snprintf(path, sizeof path, "%s%s", kGenericTextures, act);
        std::snprintf(pictureName, sizeof pictureName, "%s/%s", GenericHeadTables::kTextureRoot, act);
        Queue(path, pictureName, CutsceneLoadRequest::kPalette);
    }
    // Last on purpose: the queue runs front to back, so the layers have been dealt with when the
    // face is composed from them.
    QueueLoadRequest(new CutsceneLoadRequest(a, info));
}

// A head with its own finished texture, so no face request follows. The UNIQUE_n names have to
// match those SetupAsType builds.
void CutsceneEntity::QueueUniqueHead(int32_t u) {
    char path[160], name[40];
    std::snprintf(path, sizeof path, "%s%dd.fcv3", kUniqueFiles, int(u));
    Queue(path, "", CutsceneLoadRequest::kCurves);
    std::snprintf(path, sizeof path, "%s%da.ssm", kUniqueFiles, int(u));
    std::snprintf(name, sizeof name, "UNIQUE_%d", int(u));
    Queue(path, name, CutsceneLoadRequest::kSoftMesh);
    std::snprintf(path, sizeof path, "%s%db_hair.ssm", kUniqueFiles, int(u));
    std::snprintf(name, sizeof name, "UNIQUE_HAIR_%d", int(u));
    Queue(path, name, CutsceneLoadRequest::kSoftMesh);
    std::snprintf(path, sizeof path, "%s%dg.pim", kUniqueFiles, int(u));
    std::snprintf(name, sizeof name, "UNIQUE_%d.pim", int(u));
    Queue(path, name, CutsceneLoadRequest::kTexture);
}

void CutsceneEntity::QueueCrowdClothes(int32_t slot, int32_t team) {
    State& s = S();
    CrowdSlot& c = s.crowd[slot];
    if (c.top >= 0) return;
    // 0 to 3 are jackets and tracksuits, 4 a plain T-shirt and 5 one with a logo. For 6 to 9 no
    // top picture is queued, because the kit shirt's texture is worn instead.
    c.top = int32_t(MathUtil::IntFastRand(10));
    c.bottom = int32_t(MathUtil::IntFastRand(3));
    // The number in the kit shirt's texture name: _kit0_shirt.pim for side 0 and _kit2_shirt.pim
    // for side 1.
    c.kit = team != 0 ? 2 : 0;
    char path[160], name[40], variantName[40];
    static constexpr const char* kTops[4] = {
        "resources/entity/cutscene/TRACKSUIT_TOP_%2.2d.pim", "resources/entity/cutscene/JACKET_%2.2d.pim",
        "resources/entity/cutscene/FLEECE_%2.2d.pim", "resources/entity/cutscene/CROWDPUFFER_%2.2d.pim"};
    std::snprintf(name, sizeof name, "_CROWD_TOP_%2.2d.pim", int(slot));
    if (c.top <= 3) {
        std::snprintf(path, sizeof path, kTops[c.top], int(MathUtil::IntFastRand(6)));
        Queue(path, name, CutsceneLoadRequest::kTexture);
    } else if (c.top == 4) {
        std::snprintf(path, sizeof path, "resources/entity/cutscene/T_SHIRT_%2.2d.pim", int(MathUtil::IntFastRand(15)));
        Queue(path, name, CutsceneLoadRequest::kTexture);
    } else if (c.top == 5) {
        const int32_t logo = int32_t(MathUtil::IntFastRand(14));
        // Kept apart from the shirt picture because the logo is a second texture, worn on the
        // badge material.
        c.logo = logo;
        std::snprintf(path, sizeof path, "resources/entity/cutscene/LOGO_%2.2d.pim", int(logo));
        std::snprintf(variantName, sizeof variantName, "_CROWD_TOP_LOGO_%2.2d.pim", int(logo));
        Queue(path, variantName, CutsceneLoadRequest::kTexture);
        std::snprintf(path, sizeof path, "resources/entity/cutscene/T_SHIRT_%2.2d.pim", int(MathUtil::IntFastRand(15)));
        Queue(path, name, CutsceneLoadRequest::kTexture);
    }
    std::snprintf(name, sizeof name, "_CROWD_BOTTOM_%2.2d.pim", int(slot));
    if (c.bottom == 0) {
        // The bottoms are not loaded here. Setup has already loaded their pictures, and the slot's
        // name is only aliased to one of them.
        Alias("SUIT_TROUSERS.pim", name);
    } else if (c.bottom == 1) {
        Alias(MathUtil::IntFastRand(2) == 0 ? "JEANS_DARK.pim" : "JEANS_LIGHT.pim", name);
    } else {
        std::snprintf(variantName, sizeof variantName, "SHORTS_%2.2d.pim", int(MathUtil::IntFastRand(2)));
        Alias(variantName, name);
    }
    GenericHeadInfo info;
    // The group has to be known first, since the number of styles, faces and head shapes to draw
    // from depends on it.
    info.race = CrowdRace(team, slot);
    info.hairStyle = uint8_t(MathUtil::IntFastRand(uint32_t(GenericHeadTables::GetNumHairStyles(info.race))));
    info.hairColour = uint8_t(MathUtil::IntFastRand(GenericHeadTables::kHairColoursPerSet));
    info.face = uint8_t(MathUtil::IntFastRand(uint32_t(GenericHeadTables::GetNumFaces(info.race))));
    info.headShape = uint8_t(MathUtil::IntFastRand(uint32_t(GenericHeadTables::GetNumHeadShapes(info.race))));
    QueueGenericHead(kFirstCrowd + slot, info, true, team);
}

// Tells whether the type holds an arena range that has not been reused, with a team of 255
// standing for either side. It does not look at the queue: requests of the type may still be
// waiting.
bool CutsceneEntity::IsLoaded(int32_t type, int32_t team) {
    State& s = S();
    if (type >= kFirstCrowdSecond && type <= kLastCrowdSecond) type -= 6;
    if (type < 0 || type >= kResourceTypes || s.arena.start == nullptr) return false;
    const TypeRecord& r = s.records[type];
    // A range that begins before restartMark lies at least partly in space already handed out
    // again, so it no longer counts.
    return r.first != nullptr && r.first >= s.arena.restartMark && (team == 255 || r.team == team);
}

const char* const CutsceneEntity::kClothesPictures[kClothesPictureCount] = {
    "SUIT_TROUSERS.pim", "SMART_SHOES.pim", "TRAINERS.pim",   "PARAMEDIC_TOP.pim", "PARAMEDIC_TROUSERS.pim",
    "POLO_SHIRT.pim",    "GLASSES.pim",     "JEANS_DARK.pim", "JEANS_LIGHT.pim",   "SHORTS_00.pim",
    "SHORTS_01.pim"};

// Compares text, not pointers, since the mesh list holds its own strings.
bool CutsceneEntity::HasBareLegs() const {
    return std::find(m_meshes.begin(), m_meshes.end(), kBottomMeshes[3]) != m_meshes.end();
}

// Turns the entity into a person of the type by listing meshes, textures and head. It must run
// after the type's requests, because the head and glasses are looked up among the loaded meshes.
// The result is false when the head is not there, and the caller then releases the entity.
bool CutsceneEntity::SetupAsType(int32_t type) {
    m_meshes.clear();
    m_head.clear();
    m_clothes.clear();
    m_headMeshes.clear();
    m_headHardMeshes.clear();
    m_headTexture.clear();
    m_headOnPart = false;
    m_type = type;
    const int32_t base = type >= kFirstCrowdSecond && type <= kLastCrowdSecond ? type - 6 : type;
    auto add = [&](const char* path) { m_meshes.emplace_back(path); };
    auto wear = [&](int32_t material, const char* texture) { m_clothes.push_back(Clothing{material, texture}); };
    // The boots are the players' modular mesh; until the disc has it the
    // trainers stand in. The tops carry their own bare arms, so the arms
    // mesh goes on only where the disc has it.
    auto addFeet = [&](int32_t row) {
        add(row == 0 && !FileSystem::FileExists(kFeetMeshes[0]) ? kFeetMeshes[2] : kFeetMeshes[row]);
        wear(ModelManager::kBoot, row == 1 ? "SMART_SHOES.pim" : "TRAINERS.pim");
    };
    auto addArms = [&]() {
        if (FileSystem::FileExists(kArmsMesh)) add(kArmsMesh);
    };
    char name[40], text[40];
    if (base <= kAssistant1) {
        // The types alternate between the sides, so the lowest bit is the team: 0 and 2 belong to
        // side 0, 1 and 3 to side 1.
        const int32_t team = base & 1;
        const StaticTeamData& t = gMatchData.Team(team);
        const int32_t looks = base <= kManager1 ? t.managerLooks45[0] : 4;
        // Keeps the index inside kOutfitRows: an unknown outfit becomes 5, the puffer jacket.
        // Assistants come in with 4, the tracksuit.
        const int32_t outfit = looks < 0 || looks > 5 ? 5 : looks;
        add(kTopMeshes[kOutfitRows[outfit][0]]);
        add(kBottomMeshes[kOutfitRows[outfit][1]]);
        addFeet(kOutfitRows[outfit][2]);
        // Outfits 2 and 3 are the short-sleeved shirt and the polo.
        if (outfit == 2 || outfit == 3) addArms();
        if (base <= kManager1) {
            std::snprintf(text, sizeof text, "_manager_top%d.pim", int(team));
            wear(ModelManager::kSmartShirt, text);
            std::snprintf(text, sizeof text, "_manager_bottom%d.pim", int(team));
            wear(ModelManager::kTrousers, text);
        } else {
            std::snprintf(text, sizeof text, "TRACKSUIT_TOP%d.pim", int(team));
            wear(ModelManager::kSmartShirt, text);
            std::snprintf(text, sizeof text, "TRACKSUIT_BOTTOMS%d.pim", int(team));
            wear(ModelManager::kTrousers, text);
        }
        wear(ModelManager::kWatch, "WATCH.pim");
        const char* role = base <= kManager1 ? "MANAGER" : "ASSISTANT";
        std::snprintf(name, sizeof name, "%s_HEAD_%d", role, int(team));
        std::snprintf(text, sizeof text, "%s_HAIR_%d", role, int(team));
        // The buffer text is reused below, but name has to keep the head mesh until the lookup at
        // the end. Each branch leaves it set for that.
        m_headMeshes = {name, text};
        if (base >= kAssistant0) {
            std::snprintf(text, sizeof text, "ASSISTANT_GLASSES_%d", int(team));
            if (HardSkinnedManager::ReferenceMesh(text) != nullptr) {
                m_headHardMeshes = {text};
                wear(ModelManager::kGlasses, "GLASSES.pim");
            }
        }
        // The manager's and assistant's own head textures are composed from
        // their pictures when they are first drawn.
        std::snprintf(text, sizeof text, "_%s%d_head.pim", base <= kManager1 ? "manager" : "assistant", int(team));
        m_headTexture = text;
    } else if (base <= kPhysio1) {
        add(kTopMeshes[3]), add(kBottomMeshes[1]), addFeet(2), addArms();
        wear(ModelManager::kSmartShirt, "POLO_SHIRT.pim");
        std::snprintf(text, sizeof text, "TRACKSUIT_BOTTOMS%d.pim", int(base - kPhysio0));
        wear(ModelManager::kTrousers, text);
        std::snprintf(name, sizeof name, "Head_%d", int(base));
    } else if (base <= kLastParamedic) {
        add(kTopMeshes[6]), add(kBottomMeshes[0]), addFeet(1);
        wear(ModelManager::kSmartShirt, "PARAMEDIC_TOP.pim");
        wear(ModelManager::kTrousers, "PARAMEDIC_TROUSERS.pim");
        std::snprintf(name, sizeof name, "Head_%d", int(base));
    } else if (base <= kLastCrowd) {
        const int32_t slot = base - kFirstCrowd;
        const CrowdSlot& c = S().crowd[slot];
        static constexpr int32_t kTopRows[6] = {4, 7, 8, 9, 11, 12};
        // A top of 3 takes row 9, the crowd's puffer jacket. 6 to 9, and -1 for a slot without a
        // draw, take row 10, which wears the kit shirt's texture further down.
        add(kTopMeshes[c.top >= 0 && c.top <= 5 ? kTopRows[c.top] : 10]);
        // The T-shirts and the replica shirt leave the arms bare.
        if (c.top >= 4) addArms();
        static constexpr int32_t kBottomRows[3] = {0, 2, 3}, kFeetRows[3] = {1, 1, 2};
        // Draws 0, 1 and 2 are trousers with shoes, jeans with shoes, and shorts with trainers;
        // the feet row below must use the same index.
        add(kBottomMeshes[kBottomRows[c.bottom % 3]]);
        addFeet(kFeetRows[c.bottom % 3]);
        if (c.top >= 0 && c.top <= 5) {
            std::snprintf(text, sizeof text, "_CROWD_TOP_%2.2d.pim", int(slot));
            wear(ModelManager::kSmartShirt, text);
            if (c.logo >= 0) {
                std::snprintf(text, sizeof text, "_CROWD_TOP_LOGO_%2.2d.pim", int(c.logo));
                wear(ModelManager::kBadge, text);
            }
        } else {
            std::snprintf(text, sizeof text, "_kit%d_shirt.pim", int(c.kit));
            wear(ModelManager::kShirtShorts, text);
        }
        std::snprintf(text, sizeof text, "_CROWD_BOTTOM_%2.2d.pim", int(slot));
        wear(ModelManager::kTrousers, text);
        if (c.headwear) {
            std::snprintf(text, sizeof text, "Hat_%d", int(base));
            wear(ModelManager::kHat, text);
        }
        std::snprintf(name, sizeof name, "Head_%d", int(base));
    } else {
        add(kTopMeshes[0]), add(kBottomMeshes[0]), addFeet(1);
        wear(ModelManager::kSmartShirt, "_manager_top2.pim");
        wear(ModelManager::kTrousers, "SUIT_TROUSERS.pim");
        wear(ModelManager::kWatch, "WATCH.pim");
        std::snprintf(name, sizeof name, "UNIQUE_%d", int(S().presenterHead));
        std::snprintf(text, sizeof text, "UNIQUE_HAIR_%d", int(S().presenterHead));
        m_headMeshes = {name, text};
        std::snprintf(text, sizeof text, "UNIQUE_%d.pim", int(S().presenterHead));
        m_headTexture = text;
    }
    add(kShadowMesh);
    if (SoftSkinnedManager::ReferenceMesh(name) != nullptr) m_head = name;
    // Managers, assistants and the presenter have filled the list already, so an empty one marks a
    // generic head.
    if (HasHead() && m_headMeshes.empty()) {
        // A generic head: its head shape and hair (or hat) on the head part,
        // in its composed face.
        std::snprintf(text, sizeof text, "Hair_%d", int(base));
        m_headMeshes = {name, text};
        std::snprintf(text, sizeof text, "_generic%d.pim", int(base));
        m_headTexture = text;
        m_headOnPart = HangHeadOnPart();
    }
    MeshAdded();
    return HasHead();
}

bool CutsceneEntity::HangHeadOnPart() {
    // Returns false when there is nothing to hang the head on or no head skeleton on the disc. The
    // entity then keeps its head meshes in the list but has no part for them.
    if (GetSkeleton() == nullptr || GetLodCount() == 0 || !FileSystem::FileExists(kHeadSkeleton)) return false;
    // Removed first so that the level does not end up with two parts of the same id, of which
    // lookups would find only the first.
    RemoveSkeletonPart(0, kHeadPart);
    SkeletonPart* part = AddSkeletonPart(0, kHeadSkeleton, kNeckJoint, kHeadPart);
    if (part == nullptr) return false;
    // The curves are optional: without the file the head is still hung, just not posed by them.
    if (FileSystem::FileExists(kFaceCurves)) AddAnimCurvesToPart(part, kFaceCurves);
    // By resource name: the queue has them in the soft-skinned manager.
    for (const std::string& mesh : m_headMeshes)
        if (SoftSkinnedManager::ReferenceMesh(mesh.c_str()) != nullptr) AddMeshToPart(part, mesh + ".ssm");
    return true;
}

// Returns the entity already dressed as the type, or dresses the first free one. Null means that
// no entity is free or that the type's head is not loaded. Substitutes are not made here; they
// come from the ready list.
CutsceneEntity* CutsceneEntity::GetEntityOfType(int32_t type) {
    State& s = S();
    if (type >= kFirstSubstitute) return nullptr;
    for (CutsceneEntity* e : s.entities)
        if (e->m_type == type) return e;
    for (CutsceneEntity* e : s.entities) {
        if (e->m_type != kNoType) continue;
        if (e->SetupAsType(type)) return e;
        // Takes back the half-finished dressing so the entity is free again. Other free entities
        // are not tried, as the same head would be missing for them.
        Release(e);
        return nullptr;
    }
    return nullptr;
}

// Looks among the ready substitutes first. With remove set, such an entity leaves the list and the
// caller has to look after it; for an entity found by type the flag has no effect.
AnimEntity* CutsceneEntity::GetEntity(int32_t type, bool remove) {
    State& s = S();
    for (size_t i = 0; i < s.ready.size(); ++i)
        if (s.ready[i].type == type) {
            AnimEntity* entity = s.ready[i].entity;
            if (remove) s.ready.erase(s.ready.begin() + long(i));
            return entity;
        }
    return GetEntityOfType(type);
}

// Puts the entity back among the free ones without deleting it. The type's resources stay loaded,
// so it can be dressed the same way again.
void CutsceneEntity::Release(CutsceneEntity* entity) {
    if (entity == nullptr) return;
    entity->SetHidden(true);
    // Its models wear the type's clothes and head: dressed again as the
    // next type.
    entity->Dress(nullptr);
    // Only a part hung by HangHeadOnPart is removed, so the flag must still hold its value here
    // and is cleared further down.
    if (entity->m_headOnPart) entity->RemoveSkeletonPart(0, kHeadPart);
    entity->m_meshes.clear();
    entity->m_head.clear();
    entity->m_clothes.clear();
    entity->m_headMeshes.clear();
    entity->m_headHardMeshes.clear();
    entity->m_headTexture.clear();
    entity->m_headOnPart = false;
    entity->m_type = kNoType;
}

const std::vector<CutsceneEntity::Ready>& CutsceneEntity::ReadyList() { return S().ready; }

// Takes the entity off the list without deleting it, and does nothing when it is not there.
void CutsceneEntity::ForgetReadyEntity(const PlayerEntity* entity) {
    auto& ready = S().ready;
    ready.erase(std::remove_if(ready.begin(), ready.end(), [&](const Ready& r) { return r.entity == entity; }),
                ready.end());
}

// Hands a substitute over to the caller, from the ready list or straight from his unfinished
// request. Null means he was in neither.
PlayerEntity* CutsceneEntity::TakeSubstitute(int32_t side, int16_t playerId) {
    State& s = S();
    for (size_t i = 0; i < s.ready.size(); ++i) {
        PlayerEntity* e = s.ready[i].entity;
        if (e->GetSide() == side && e->GetPlayerId() == playerId) {
            s.ready.erase(s.ready.begin() + long(i));
            return e;
        }
    }
    for (size_t i = 0; i < s.queue.size(); ++i) {
        CutsceneLoadRequest* r = s.queue[i];
        if (r->m_kind != CutsceneLoadRequest::kSubstitute || r->m_team != side || r->m_playerId != playerId) continue;
        // Without an entity this call does the first step and makes him. With one it is skipped,
        // because the second step could move him to the ready list and leave m_entity null.
        if (r->m_entity == nullptr) r->ProcessSubstitute();
        PlayerEntity* e = r->m_entity;
        e->InitialiseModels();
        // Cleared before the request is deleted, since its destructor would otherwise delete the
        // entity being returned.
        r->m_entity = nullptr;
        s.queue.erase(s.queue.begin() + long(i));
        delete r;
        platform::Printf("Cutscene entities: substitute side %d player %d taken before his request finished\n",
                         int(side), int(playerId));
        return e;
    }
    return nullptr;
}

void CutsceneEntity::ClearReadyList() {
    auto& ready = S().ready;
    while (!ready.empty()) delete ready.back().entity;  // its destructor leaves the list
}

// Removes the waiting and the finished substitutes and leaves other requests in their order.
// Deleting a request also deletes the entity it was still preparing.
void CutsceneEntity::ClearSubstitutes() {
    auto& queue = S().queue;
    for (size_t i = 0; i < queue.size();) {
        if (queue[i]->m_kind == CutsceneLoadRequest::kSubstitute) {
            delete queue[i];
            queue.erase(queue.begin() + long(i));
        } else {
            ++i;
        }
    }
    ClearReadyList();
}

// Looks at waiting requests only: a substitute already moved to the ready list gives false.
bool CutsceneEntity::IsSubstituteQueued(int32_t side, int16_t playerId) {
    for (const CutsceneLoadRequest* r : S().queue)
        if (r->m_kind == CutsceneLoadRequest::kSubstitute && r->m_team == side && r->m_playerId == playerId) return true;
    return false;
}

int32_t CutsceneEntity::QueuedRequests() { return int32_t(S().queue.size()); }
int32_t CutsceneEntity::FinishedRequests() { return int32_t(S().finished.size()); }
// Measured by the first pass's highest mark, so evicting and reusing space does not lower it;
// Setup and Restart set it back to 0.
uint32_t CutsceneEntity::ArenaUsed() {
    const Arena& a = S().arena;
    return a.start ? uint32_t(a.highWater - a.start) : 0;
}
uint32_t CutsceneEntity::ArenaHighWater() { return ArenaUsed(); }
bool CutsceneEntity::ArenaWrapped() { return S().arena.wrapLimit != nullptr; }
uint32_t CutsceneEntity::HeadArenaUsed() { return uint32_t(S().headCurrent - S().headStart); }
bool CutsceneEntity::IsPreloaded(int32_t type) { return type >= 0 && type < kResourceTypes && S().preloaded[type]; }
int32_t CutsceneEntity::GetCrowdSlotTop(int32_t slot) { return slot >= 0 && slot < kCrowdSlots ? S().crowd[slot].top : -1; }
int32_t CutsceneEntity::GetCrowdColour(int32_t team) { return S().crowdColour[team != 0 ? 1 : 0]; }
int32_t CutsceneEntity::GetPresenterHead() { return S().presenterHead; }
// Counts what the types hold now, composed faces included; resources found already loaded were not
// listed and are not in the sum.
int32_t CutsceneEntity::CountDeliveredResources() {
    int32_t n = 0;
    for (const auto& list : S().delivered) n += int32_t(list.size());
    return n;
}
int32_t CutsceneEntity::MissingFiles() { return int32_t(S().missing.size()); }
const char* CutsceneEntity::MissingFile(int32_t i) {
    const auto& missing = S().missing;
    return i >= 0 && size_t(i) < missing.size() ? missing[size_t(i)].c_str() : nullptr;
}
// 0 brings back the default size. An arena that already exists keeps its bytes, so the new size
// applies when Setup next allocates one.
void CutsceneEntity::SetArenaBytesForTests(uint32_t bytes) { S().arenaBytes = bytes ? bytes : kArenaBytes; }
void CutsceneEntity::SetSynchronousLoading(bool on) { S().synchronous = on; }
bool CutsceneEntity::IsSynchronousLoading() { return S().synchronous; }

// ---------------------------------------------------------------- posing

void CutsceneEntity::PlayCutscenePose(const Vector3& positionCm, float heading, IAL0_FrameCard* card) {
    // Stored even without a skeleton, so the place is known either way.
    m_position = Vector3(positionCm.x, positionCm.y, positionCm.z, 1.0f);
    IAL0_AnimatedSkeleton* s = GetSkeleton();
    if (s == nullptr) return;
    // The position arrives in scene centimetres and the skeleton works in its own units, hence the
    // scale.
    PlaceSkeleton(positionCm * GetScale(), heading);
    // Cards are sampled by the vector unit's pose program: without it the
    // body stands in its bind pose.
    s->SetCard(gVu0SinglePrograms[0] != nullptr ? card : nullptr);
    s->Evaluate(IAL0_AnimatedSkeleton::kLocalPose | IAL0_AnimatedSkeleton::kWorldJoints, true);
    m_hasPose = true;
    // Comes after the evaluation because the head part copies joints of the main skeleton and
    // would otherwise follow last frame's pose.
    UpdateSkeletonParts();
}

// Removes the card only if the skeleton still plays this one, so a card set since then by another
// caller stays.
void CutsceneEntity::EndCutscenePose(const IAL0_FrameCard* card) {
    IAL0_AnimatedSkeleton* s = GetSkeleton();
    if (s != nullptr && card != nullptr && s->card == card) s->SetCard(nullptr);
}


void CutsceneEntity::CullTest(const GameCamera& camera) {
    // Forgotten before the test, so an entity that fails it does not keep the level of an earlier
    // frame.
    ForgetLevel();
    // A standing person's box about his place, in metres.
    const Vector3 at(m_position.x * 0.01f, m_position.y * 0.01f, m_position.z * 0.01f, 1.0f);
    // The box reaches 1 m to each side and 2 m up. A person at (500, 0, -300) cm stands at (5, 0,
    // -3) m and gets the box from (4, 0, -4) to (6, 2, -2).
    const Vector3 low(at.x - 1.0f, at.y, at.z - 1.0f, 1.0f), high(at.x + 1.0f, at.y + 2.0f, at.z + 1.0f, 1.0f);
    SetVisible(!IsHiddenFlagSet() && m_hasPose && camera.IsBoxInView(low, high));
    // The camera's position is in metres here, so it is multiplied by 100 for the distance
    // measure, which works in centimetres.
    if (IsVisible()) SubmitRenderInstances(camera.GetPosition() * 100.0f, 1.0f);
}

void CutsceneEntity::CullAll(const GameCamera& camera) {
    for (CutsceneEntity* e : S().entities) e->CullTest(camera);
}
