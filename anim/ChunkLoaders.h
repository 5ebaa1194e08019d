#pragma once
// Chunk loaders of the animation layer: facial animation curves and skeleton
// hierarchies. Stand-ins until the animation layer lands: the entries are
// skipped.
#include "core/ChunkFile.h"

void LoadFacialCurveChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadSkeletonHierarchyChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
