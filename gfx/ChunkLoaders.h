#pragma once
// Chunk loaders of the picture code: bitmap and palette collections, head
// bitmaps and palettes, and images registered as textures. Bitmaps go to
// the picture list and palettes to the animation list, each in its group,
// over the chunk's data. ".pim" entries become streamed textures.
#include "core/ChunkFile.h"

void LoadChunkFileBitmap(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadChunkFilePalette(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadGenericHeadBitmap(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadManagerHeadBitmap(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadGenericHeadPalette(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadPimChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
// A ".pim" chunk entry as a texture over the chunk's data (which must
// outlive it), streamed on path 3: its id, or the complement of the id of
// the texture already registered under the name.
int LoadPimChunk(void* data, const char* name, int size);
