#include "anim/ChunkLoaders.h"

void LoadFacialCurveChunk(void*, const char*, int, const FileTypeHandler*) {}
void LoadSkeletonHierarchyChunk(void*, const char*, int, const FileTypeHandler*) {}
