#pragma once
// The file layer: whole-file reads, sizes and existence, per-load-type pools
// that live for a phase, and a queue of asynchronous whole-file reads kept in
// pack order and advanced once a frame.
#include <cstddef>
#include <cstdint>

// Called when an asynchronous read has finished: the buffer, the path as
// given and the bytes read. A failed read reports 0 bytes.
using LoadCompletion = void (*)(void* buffer, const char* path, int size);

// Reads the whole file into the caller's 16-byte-aligned buffer and waits.
// Answers the file's size; 0 for a missing file. A read that fails stops.
int LoadFile_func(const char* unused, const char* path, void* buffer);
// Reads the whole file into new main-heap memory (size rounded up to 64,
// 64-byte aligned) and waits. A missing file or a failed read stops.
void* LoadFile_func(const char* unused, const char* path, int* size);
void* LoadFile_func(const char* unused, const char* path);
// Starts a whole-file read without waiting and answers its request id. The
// size out is the file's; with `allocate` the buffer is made (the size
// rounded up to 64, 64-byte aligned). A missing file or a refused read stops.
int LoadFileAligned(const char* path, int* size, void** buffer, bool allocate);
// True when the read has finished (its slot is free again); gives the bytes
// read so far, 0 for a failed read.
bool IsAsyncReadDone(int id, uint32_t* bytes);

class FileSystem {
public:
    enum LoadType { LOAD_TYPE_0, LOAD_TYPE_1, LOAD_TYPE_2, LOAD_TYPE_3, LOAD_TYPE_4, LOAD_TYPE_COUNT };

    static bool FileExists(const char* path);
    // The size rounded up to the unit (a unit of 0 or less counts as 1); 0
    // when missing.
    static uint32_t GetFileSize(const char* path, int unit);

    static void Enable(LoadType type);
    static void Disable(LoadType type);
    static bool IsEnabled(LoadType type);
    static size_t PoolSize(LoadType type);

    // Queues a file into the type's pool; only files with a built-in
    // completion (by extension) are read this way. 1 when queued.
    static int LoadIntoPool(const char* path, LoadType type);
    // Queues a whole-file read; 1 when queued, 0 for a missing file or no
    // completion function.
    static int ReadAsync(const char* path, void* buffer, LoadCompletion completion);
    static void Update();
    static void WaitForRequests();
    static void InitRequestList();
    static int RequestCount();

    // The built-in completions of the mesh managers and the tidy-up of their
    // resources of a load type; set by the render code (none until then).
    static LoadCompletion ms_hardSkinnedLoader;
    static LoadCompletion ms_softSkinnedLoader;
    static void (*ms_removeMeshResources)(LoadType type);

    // The built-in completion for a path's extension, or null.
    static LoadCompletion BuiltInCompletion(const char* path);
};
