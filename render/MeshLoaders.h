#pragma once
// Chunk loaders of the rendering core for skinned and composite meshes. The
// chunk's data buffer stays its caller's as always. Composite meshes ("comp")
// are registered with the run-stream registry under the entry's name; the
// skinned ones (".hsm", ".ssm") join their mesh managers under the entry's
// base name, without owning the data.
#include "core/ChunkFile.h"

void LoadHsmChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadSsmChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadCompMeshChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
