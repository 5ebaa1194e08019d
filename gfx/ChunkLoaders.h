#pragma once
// Chunk loaders of the picture code: bitmap and palette collections, head
// bitmaps and palettes, and images registered as textures. Stand-ins until
// the picture lists and the texture manager land: the entries are skipped.
#include "core/ChunkFile.h"

void LoadChunkFileBitmap(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadChunkFilePalette(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadGenericHeadBitmap(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadManagerHeadBitmap(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadGenericHeadPalette(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadPimChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
