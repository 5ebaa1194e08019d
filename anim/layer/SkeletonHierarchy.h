#pragma once
// A skeleton's joints from its ".hir" file: local bind matrices, a parent
// link per joint, the bind transforms and the inverse bind matrices for
// skinning. Joint 0 is a root the reader adds; file joint i becomes joint
// i + 1. Hierarchies are shared through a cache keyed by the file's base
// name; a second cache keeps whole files with use counts.
#include <cstddef>
#include <cstdint>

#include "anim/layer/JointTransform.h"
#include "core/Matrix44.h"

struct SkeletonHierarchy {
    // The joint block, shaped like a skeleton's.
    Matrix44* matrices = nullptr;  // local bind matrix of each joint
    uint16_t* jointFlags = nullptr;  // bits 0-6 parent (127 none); 0x80 state
    int32_t bufferIndex = 0;
    int32_t jointCount = 0;
    uint32_t reserved = 0;
    float scale = 0.0f;
    JointTransform* bindTransforms = nullptr;
    int32_t bindTransformCount = 0;
    Matrix44* inverseBindMatrices = nullptr;

    static constexpr uint16_t kNoParent = 127;
    int Parent(int joint) const { return jointFlags[joint] & 0x7F; }

    // One joint, scale 100.
    static void InitSingleJoint(SkeletonHierarchy* hierarchy);
    // Frees what the hierarchy holds (not the record).
    void Release();
};

// Reads from `buffer` (size bytes), or, when it is null, loads the whole
// file at `path` first and frees it afterwards. A bad file stops the program
// naming it.
bool ReadSkeletonHierarchy(SkeletonHierarchy* hierarchy, const char* path, const uint8_t* buffer, size_t size = 0);

// The hierarchy cache.
SkeletonHierarchy* GetSkeletonHierarchy(const char* path);
SkeletonHierarchy* AddSkeletonHierarchy(const uint8_t* buffer, size_t size, const char* path, bool freeBuffer);
void ReleaseAllHierarchies();
int HierarchyCacheUses(const char* path);  // -1 when not cached

// The file cache.
void* GetCachedFile(const char* path);
bool IsFileCached(const char* path);
// `size` is the buffer's bytes when the caller knows them (0: not known).
void* AddCachedFile(void* buffer, const char* path, bool owned = false, size_t size = 0);
// The bytes of a cached file; 0 when it is not cached or its size is not known.
size_t CachedFileSize(const char* path);
void ReleaseCachedFile(const char* path);
void ReleaseAllCachedFiles();
int FileCacheUses(const char* path);  // -1 when not cached

// The part of a path after its last '/', or the whole path. The caches keep
// base names of at most 29 characters; a longer one stops the program.
const char* HierarchyBaseName(const char* path);
