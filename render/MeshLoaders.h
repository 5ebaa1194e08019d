#pragma once
// Chunk loaders of the rendering core for skinned and composite meshes.
// Stand-ins until the mesh managers land: the entries are skipped, and the
// chunk's data buffer stays its caller's as always.
#include "core/ChunkFile.h"

void LoadHsmChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadSsmChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadCompMeshChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
