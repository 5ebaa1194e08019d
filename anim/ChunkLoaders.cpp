/*
 * Hands loaded chunks to the animation caches under their entry name, turning a negative size into
 * 0 before the unsigned cast.
 */
#include "anim/ChunkLoaders.h"

#include "anim/layer/SkeletonHierarchy.h"

void LoadFacialCurveChunk(void* data, const char* entry, int size, const FileTypeHandler*) {
    AddCachedFile(data, entry, false, size > 0 ? static_cast<size_t>(size) : 0);
}

void LoadSkeletonHierarchyChunk(void* data, const char* entry, int size, const FileTypeHandler*) {
    AddSkeletonHierarchy(static_cast<const uint8_t*>(data), size > 0 ? static_cast<size_t>(size) : 0, entry, false);
}
