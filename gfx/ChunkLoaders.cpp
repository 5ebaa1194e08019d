#include "gfx/ChunkLoaders.h"

void LoadChunkFileBitmap(void*, const char*, int, const FileTypeHandler*) {}
void LoadChunkFilePalette(void*, const char*, int, const FileTypeHandler*) {}
void LoadGenericHeadBitmap(void*, const char*, int, const FileTypeHandler*) {}
void LoadManagerHeadBitmap(void*, const char*, int, const FileTypeHandler*) {}
void LoadGenericHeadPalette(void*, const char*, int, const FileTypeHandler*) {}
void LoadPimChunk(void*, const char*, int, const FileTypeHandler*) {}
