#pragma once
// Chunk loaders of the animation layer: facial animation curves (kept whole
// in the file cache, not owned: the chunk's buffer belongs to whoever loaded
// the chunk) and skeleton hierarchies (read into the hierarchy cache; the
// buffer stays with the chunk).
#include "core/ChunkFile.h"

void LoadFacialCurveChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadSkeletonHierarchyChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
