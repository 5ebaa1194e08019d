#include "render/MeshLoaders.h"

void LoadHsmChunk(void*, const char*, int, const FileTypeHandler*) {}
void LoadSsmChunk(void*, const char*, int, const FileTypeHandler*) {}
void LoadCompMeshChunk(void*, const char*, int, const FileTypeHandler*) {}
