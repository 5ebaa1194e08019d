/*
 * Builds skeleton hierarchies from file bytes and shares them through a cache, beside a second
 * cache that holds whole files. Both caches are linked lists searched by base name alone, so two
 * paths in different folders that end in the same file name share one entry. A lookup that misses
 * reads the data, appends an entry and returns its pointer; a hit only counts one more use.
 * Hierarchies stay until ReleaseAllHierarchies, while a cached file can also leave when its use
 * count runs down.
 */
#include "anim/layer/SkeletonHierarchy.h"

#include <cstring>

#include "anim/layer/HierarchyFormat.h"
#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/RigidInverse.h"

namespace {

// Counts the terminating zero, so the longest name that fits has 29 characters.
constexpr size_t kCacheNameBytes = 30;

void* AllocAligned(size_t bytes, unsigned alignment) { return MallocAligned(alignment, static_cast<unsigned>(bytes)); }

// Returns a 64-byte-aligned buffer that the caller must Free. The allocation is rounded up to a
// multiple of 64, so a 100-byte file gets 128 bytes, while *size receives the true 100.
uint8_t* LoadWhole(const char* path, size_t* size) {
    const uint32_t bytes = FileSystem::GetFileSize(path, 1);
    if (bytes == 0) FatalErrorf("%s: file missing or empty", path);
    auto* data = static_cast<uint8_t*>(AllocAligned((bytes + 63) & ~63u, 64));
    if (LoadFile_func(nullptr, path, data) != static_cast<int>(bytes)) FatalErrorf("%s: short read", path);
    *size = bytes;
    return data;
}

// ---- The two caches: doubly linked lists in insertion order ----

struct CacheEntry {
    CacheEntry* prev = nullptr;
    CacheEntry* next = nullptr;
    char name[kCacheNameBytes] = {};
    // An entry put in by one of the Add functions starts at 0, one created by a Get function at 1.
    uint8_t uses = 0;
    // Nonzero when removal must also Free the buffer; otherwise the memory stays with whoever
    // added it.
    uint8_t owned = 0;
    void* buffer = nullptr;                   // the file cache
    size_t size = 0;                          // its bytes (0: not known)
    SkeletonHierarchy* hierarchy = nullptr;   // the hierarchy cache
};

struct CacheList {
    CacheEntry* first = nullptr;
    CacheEntry* last = nullptr;

    CacheEntry* Find(const char* base) const {
        for (CacheEntry* e = first; e != nullptr; e = e->next)
            if (std::strcmp(e->name, base) == 0) return e;
        return nullptr;
    }
    // Checks neither length nor duplicates: callers pass a name that HierarchyBaseName has
    // limited, and call Find first.
    CacheEntry* Append(const char* base) {
        auto* e = new CacheEntry();
        std::memcpy(e->name, base, std::strlen(base) + 1);
        e->prev = last;
        (last != nullptr ? last->next : first) = e;
        last = e;
        return e;
    }
    // Unlinks and deletes the entry alone, so callers free what it points to beforehand. For a
    // sole entry both ends become null.
    void Remove(CacheEntry* e) {
        (e->prev != nullptr ? e->prev->next : first) = e->next;
        (e->next != nullptr ? e->next->prev : last) = e->prev;
        delete e;
    }
};

CacheList gHierarchyCache;
CacheList gFileCache;

void CountUse(CacheEntry* e) {
    if (e->uses < 255) ++e->uses;  // a byte: it saturates rather than wrapping to 0
}

SkeletonHierarchy* NewHierarchy(const char* path, const uint8_t* buffer, size_t size) {
    auto* h = new SkeletonHierarchy();
    ReadSkeletonHierarchy(h, path, buffer, size);
    return h;
}

}  // namespace

// The result points into path and lives no longer than it does: "a/b/man.hir" gives "man.hir".
const char* HierarchyBaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* base = slash != nullptr ? slash + 1 : path;
    if (std::strlen(base) >= kCacheNameBytes)
        FatalErrorf("%s: base name longer than %zu characters", path, kCacheNameBytes - 1);
    return base;
}

void SkeletonHierarchy::InitSingleJoint(SkeletonHierarchy* h) {
    // Frees earlier contents first, so the record must hold either null pointers or blocks it
    // owns.
    h->Release();
    h->jointCount = 1;
    h->scale = 100.0f;
    h->matrices = static_cast<Matrix44*>(AllocAligned(sizeof(Matrix44), 128));
    // The block is raw memory, so the matrix has to be constructed in place before it is read
    // below.
    new (h->matrices) Matrix44();
    h->jointFlags = static_cast<uint16_t*>(Malloc(sizeof(uint16_t)));
    h->jointFlags[0] = 0x80 | kNoParent;
    h->bindTransforms = new JointTransform[1];
    h->bindTransformCount = 1;
    JointTransform::Decompose(h->matrices[0], h->bindTransforms[0]);
    h->inverseBindMatrices = new Matrix44[1];
}

// Nulls the pointers and zeroes the counts, so the same record can be filled again.
void SkeletonHierarchy::Release() {
    delete[] inverseBindMatrices;
    delete[] bindTransforms;
    Free(jointFlags);
    Free(matrices);
    inverseBindMatrices = nullptr;
    bindTransforms = nullptr;
    jointFlags = nullptr;
    matrices = nullptr;
    jointCount = bindTransformCount = 0;
}

bool ReadSkeletonHierarchy(SkeletonHierarchy* h, const char* path, const uint8_t* buffer, size_t size) {
    uint8_t* loaded = nullptr;
    // `loaded` stays null when the caller supplies the bytes, so the Free at the end touches only
    // a buffer loaded here.
    if (buffer == nullptr) buffer = loaded = LoadWhole(path, &size);
    HierarchyFormat::Joint joints[256];
    int parents[256];
    uint16_t scaleWord = 0;
    int n = 0;
    if (const char* fault = HierarchyFormat::Parse(buffer, size, &scaleWord, &n, joints, parents))
        FatalErrorf("%s: bad skeleton hierarchy: %s", path, fault);

    h->Release();
    // One more than the file holds, for the added root at index 0.
    const int count = n + 1;
    h->jointCount = count;
    h->bufferIndex = 0;
    h->scale = static_cast<float>(scaleWord);
    h->matrices = static_cast<Matrix44*>(AllocAligned(sizeof(Matrix44) * count, 128));
    h->jointFlags = static_cast<uint16_t*>(Malloc(sizeof(uint16_t) * count));
    for (int j = 0; j < count; ++j) {
        new (&h->matrices[j]) Matrix44();
        h->jointFlags[j] = 0x80;
    }
    for (int i = 0; i < n; ++i) {
        Matrix44& m = h->matrices[i + 1];
        std::memcpy(m.m, joints[i].matrix, sizeof m.m);
        // Row 3 is the translation. Only it takes the scale: with a scale word of 100, an offset
        // of 0.5 becomes 50, and the rotation rows stay as read.
        for (int c = 0; c < 3; ++c) m.m[3][c] *= h->scale;
    }
    h->jointFlags[0] |= SkeletonHierarchy::kNoParent;
    // Parents shift by one along with the joints: file parent 3 is stored as 4. The first file
    // joint hangs from the added root whatever its parent entry says.
    for (int i = 0; i < n; ++i) h->jointFlags[i + 1] |= static_cast<uint16_t>(i == 0 ? 0 : parents[i] + 1);

    Matrix44* world = new Matrix44[count];
    h->inverseBindMatrices = new Matrix44[count];
    for (int j = 1; j < count; ++j) {
        const int p = h->Parent(j);
        // Local times parent gives the world matrix. world[p] must already be filled, so a parent
        // has to come before its children. Joints directly under the root take their local matrix
        // unchanged.
        world[j] = p == 0 ? h->matrices[j] : h->matrices[j] * world[p];
        h->inverseBindMatrices[j] = MathUtil::RigidInverse(world[j]);
    }
    delete[] world;
    h->bindTransforms = new JointTransform[count];
    h->bindTransformCount = count;
    // Runs after the scaling, so the bind transforms carry scaled translations too.
    for (int j = 0; j < count; ++j) JointTransform::Decompose(h->matrices[j], h->bindTransforms[j]);
    Free(loaded);
    return true;
}

// A hit returns the shared hierarchy without opening the path, so callers must not release or
// delete it themselves.
SkeletonHierarchy* GetSkeletonHierarchy(const char* path) {
    const char* base = HierarchyBaseName(path);
    if (CacheEntry* e = gHierarchyCache.Find(base)) {
        CountUse(e);
        return e->hierarchy;
    }
    SkeletonHierarchy* h = NewHierarchy(path, nullptr, 0);
    CacheEntry* e = gHierarchyCache.Append(base);
    e->hierarchy = h;
    e->uses = 1;
    return h;
}

// When the base name is already cached, the bytes given are not parsed and the existing hierarchy
// is returned.
SkeletonHierarchy* AddSkeletonHierarchy(const uint8_t* buffer, size_t size, const char* path, bool freeBuffer) {
    const char* base = HierarchyBaseName(path);
    if (CacheEntry* e = gHierarchyCache.Find(base)) {
        CountUse(e);
        return e->hierarchy;
    }
    SkeletonHierarchy* h = NewHierarchy(path, buffer, size);
    gHierarchyCache.Append(base)->hierarchy = h;
    if (freeBuffer) Free(const_cast<uint8_t*>(buffer));
    return h;
}

// Ignores use counts: each hierarchy pointer handed out earlier is invalid afterwards. Release
// frees the arrays, delete the record.
void ReleaseAllHierarchies() {
    while (CacheEntry* e = gHierarchyCache.first) {
        e->hierarchy->Release();
        delete e->hierarchy;
        gHierarchyCache.Remove(e);
    }
}

int HierarchyCacheUses(const char* path) {
    CacheEntry* e = gHierarchyCache.Find(HierarchyBaseName(path));
    return e != nullptr ? e->uses : -1;
}

// Each call counts one use, to be matched by one ReleaseCachedFile.
void* GetCachedFile(const char* path) {
    const char* base = HierarchyBaseName(path);
    if (CacheEntry* e = gFileCache.Find(base)) {
        CountUse(e);
        return e->buffer;
    }
    size_t size = 0;
    CacheEntry* e = gFileCache.Append(base);
    e->buffer = LoadWhole(path, &size);
    e->size = size;
    e->owned = 1;
    e->uses = 1;
    return e->buffer;
}

size_t CachedFileSize(const char* path) {
    const CacheEntry* e = gFileCache.Find(HierarchyBaseName(path));
    return e != nullptr ? e->size : 0;
}

bool IsFileCached(const char* path) { return gFileCache.Find(HierarchyBaseName(path)) != nullptr; }

// Callers must go on with the returned pointer: if the name is already cached, that is the older
// buffer and the one passed in is not stored.
void* AddCachedFile(void* buffer, const char* path, bool owned, size_t size) {
    const char* base = HierarchyBaseName(path);
    if (CacheEntry* e = gFileCache.Find(base)) {
        CountUse(e);
        return e->buffer;
    }
    CacheEntry* e = gFileCache.Append(base);
    e->buffer = buffer;
    e->size = size;
    e->owned = owned ? 1 : 0;
    return buffer;
}

// After two fetches uses is 2: the first release lowers it to 1, the second removes the entry and
// frees the buffer if it is owned.
void ReleaseCachedFile(const char* path) {
    CacheEntry* e = gFileCache.Find(HierarchyBaseName(path));
    if (e == nullptr) return;
    // An entry added and never fetched has 0 uses: its release removes it
    // too, rather than wrapping the byte round to 255.
    if (e->uses <= 1) {
        if (e->owned) Free(e->buffer);
        gFileCache.Remove(e);
    } else {
        --e->uses;
    }
}

void ReleaseAllCachedFiles() {
    while (CacheEntry* e = gFileCache.first) {
        if (e->owned) Free(e->buffer);
        gFileCache.Remove(e);
    }
}

int FileCacheUses(const char* path) {
    CacheEntry* e = gFileCache.Find(HierarchyBaseName(path));
    return e != nullptr ? e->uses : -1;
}
