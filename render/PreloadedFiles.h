#pragma once
// The preloaded file set: the data of ".pri" chunk entries, kept under their
// bare file names while a match builds its resources, so that a resource
// reader finds them without going to the disc. The data belongs to the chunk.
#include "core/ChunkFile.h"

// The set lives from Create to Destroy (which drops the records only); at
// other times there is none and AddPreloadedFile keeps nothing.
void CreatePreloadedFileSet();
void DestroyPreloadedFileSet();
bool PreloadedFileSetExists();

// The chunk loader of ".pri": appends a record {bare name, data, size}. Names
// longer than 255 characters are cut there.
void AddPreloadedFile(void* data, const char* path, int size, const FileTypeHandler* handler = nullptr);

// The data of the first record whose name equals the path's bare name
// (ignoring case), or null. The data is never the caller's: ownsData is false.
void* FindPreloadedFile(const char* path, bool* ownsData, int* size);

// The part after the last '/'; when there is none, after the last '\\'; else
// the whole path.
const char* StripFileDirectory(const char* path);
