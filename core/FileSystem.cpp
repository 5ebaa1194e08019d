/*
 * Reads whole files through the device layer, either directly or through a queue. The LoadFile
 * functions look a path up, start its read, and then wait or hand back the read's id. ReadAsync
 * instead puts a LoadRequest into a list sorted by key, of which only the head is ever being read.
 * Update moves that head along through ServeHead; once its read is over it unlinks the request,
 * starts the next one and runs the completion. The PackLast calls take no path, so they must
 * follow their PackLookup with no other lookup in between.
 */
#include "core/FileSystem.h"

#include <atomic>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/Device.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "core/IntrusiveList.h"
#include "core/Keyboard.h"
#include "core/SmallBlockAllocator.h"
#include "platform/Print.h"

// While a loader is null, ReadAsync falls back to the completion its caller passed.
LoadCompletion FileSystem::ms_hardSkinnedLoader = nullptr;
LoadCompletion FileSystem::ms_softSkinnedLoader = nullptr;
void (*FileSystem::ms_removeMeshResources)(FileSystem::LoadType) = nullptr;

namespace {

// Indexed by LoadType, so the order must follow the enumeration.
constexpr size_t kPoolSizes[FileSystem::LOAD_TYPE_COUNT] = {256 * 1024, 128 * 1024, 64 * 1024, 64 * 1024, 512 * 1024};

// Owns its copy of the path but not the buffer. It must stay allocated while its read is in
// flight, because ReadFinished writes into it.
struct LoadRequest {
    LoadCompletion completion;
    void* buffer;
    char* path;
    uint32_t key;
    uint32_t size;
    uint32_t thirdWord;
    bool failed;
    // Set by the device layer when the read has finished (possibly on its
    // service thread): the slot answer alone cannot tell, since the slot may
    // already serve a later request by the time the head is polled.
    std::atomic<bool> finished;
    std::atomic<int> bytes;
    LoadRequest* next;
};


struct Files {
    IntrusiveList requests{offsetof(LoadRequest, next)};
    // Slot of the head's read, or -1 when none is in flight.
    int activeId = -1;
    LinearPool pools[FileSystem::LOAD_TYPE_COUNT];
};

// The local static is built on the first call, so the state is ready whichever caller comes first.
Files& F() {
    static Files files;
    return files;
}

// For example 1 gives 64, 64 stays 64 and 65 gives 128; 0 stays 0.
uint32_t RoundUp64(uint32_t size) { return (size + 63u) & ~63u; }

void ReadFinished(void*, int size, void* argument) {
    LoadRequest* r = static_cast<LoadRequest*>(argument);
    // The size goes in before the flag, so whoever sees finished set also sees the right byte
    // count.
    r->bytes.store(size);
    r->finished.store(true);
}

// Starts the head's read, or polls the one in flight; true once it is over.
bool ServeHead(LoadRequest* r) {
    Files& f = F();
    // A refused read is marked failed below but still answers false; this line reports it on the
    // next call, so the completion runs from Update and not inside ReadAsync.
    if (r->failed) return true;
    if (f.activeId < 0) {
        int id = QueueAsyncRead(int(r->key), r->size, r->buffer, r->path, 255, ReadFinished, r, r->thirdWord);
        if (id >= 0) {
            f.activeId = id;
        } else if (id == kAsyncReadNoSlot) {
            // The table frees only as finished reads are completed; nothing
            // else may be polling them.
            PollAsyncReads();
        } else {
            // Only a full table clears by itself; any other refusal would be
            // asked for again for ever.
            platform::Printf("FileSystem: read of %s refused (%d)\n", r->path, id);
            r->failed = true;
        }
        return false;
    }
    uint32_t transferred = 0;
    int status = PollAsyncRead(f.activeId, &transferred);
    if (status == kAsyncReadBusy && !r->finished.load()) return false;
    // Freed before the outcome is judged, so that Update can start the next request straight away.
    f.activeId = -1;
    if (r->finished.load()) {
        // A report of 0 bytes counts as a failure; with any other count the completion is given
        // the file's full size.
        if (r->bytes.load() == 0) r->failed = true;
    } else if (status >= kAsyncReadBadSize && status <= kAsyncReadNoSlot) {
        r->failed = true;
    }
    // Otherwise the read completed (its report runs before its slot is
    // freed, so only a table cleared under it gets here) or its slot already
    // serves a later request: it finished with its size.
    return true;
}

void ReleaseRequest(LoadRequest* r) {
    // The size passed here must equal the one allocated in ReadAsync, so a completion must not
    // alter the path's length.
    SmallBlockAllocator::OutlineFree(r->path, static_cast<unsigned int>(std::strlen(r->path) + 1));
    delete r;
}

// Reads into the buffer and waits; answers the final status.
int ReadWhole(const char* path, uint32_t key, uint32_t size, void* buffer, uint32_t thirdWord, int* queueAnswer) {
    // Failure shows in two ways: a negative queueAnswer means the read was refused, while the
    // returned status tells how an accepted read ended.
    int id = QueueAsyncRead(int(key), size, buffer, PackLastDevicePath(), 255, nullptr, nullptr, thirdWord);
    *queueAnswer = id;
    if (id < 0) return id;
    CompleteAsyncReads(false);
    uint32_t bytes = 0;
    int status;
    while ((status = PollAsyncRead(id, &bytes)) == kAsyncReadBusy) {
    }
    (void)path;
    return status;
}

void* LoadAllocated(const char* path, int* sizeOut) {
    uint32_t key = PackLookup(path, PackQuery::Locate);
    if (key == 0) FatalErrorf("LoadFile_func: file not found: %s", path ? path : "(null)");
    uint32_t size = PackLastSize();
    uint32_t thirdWord = PackLastThirdWord();
    void* buffer = MallocAligned(64, RoundUp64(size));
    // An empty file queues no read; the caller still gets the allocated buffer and a size of 0.
    if (size > 0) {
        int queued = 0;
        int status = ReadWhole(path, key, size, buffer, thirdWord, &queued);
        if (queued < 0) FatalErrorf("LoadFile_func: read of %s refused (%d)", path, queued);
        if (status != kAsyncReadDone) FatalErrorf("LoadFile_func: read of %s failed (%d)", path, status);
    }
    if (sizeOut) *sizeOut = int(size);
    return buffer;
}

}  // namespace

int LoadFile_func(const char*, const char* path, void* buffer) {
    uint32_t key = PackLookup(path, PackQuery::Locate);
    // Unlike LoadAllocated, a missing file does not stop the program. Missing and empty files both
    // answer 0 and leave the buffer untouched.
    if (key == 0) return 0;
    uint32_t size = PackLastSize();
    if (size == 0) return 0;
    int queued = 0;
    int status = ReadWhole(path, key, size, buffer, PackLastThirdWord(), &queued);
    if (queued < 0) FatalErrorf("LoadFile_func: read of %s refused (%d)", path, queued);
    if (status != kAsyncReadDone) FatalErrorf("LoadFile_func: read of %s failed (%d)", path, status);
    return int(size);
}

void* LoadFile_func(const char*, const char* path, int* size) { return LoadAllocated(path, size); }

void* LoadFile_func(const char*, const char* path) { return LoadAllocated(path, nullptr); }

int LoadFileAligned(const char* path, int* size, void** buffer, bool allocate) {
    uint32_t key = PackLookup(path, PackQuery::Locate);
    if (key == 0) FatalErrorf("LoadFileAligned: file not found: %s", path ? path : "(null)");
    uint32_t fileSize = PackLastSize();
    if (size) *size = int(fileSize);
    if (allocate) *buffer = MallocAligned(64, RoundUp64(fileSize));
    // The read is still running on return, so the buffer must stay valid until IsAsyncReadDone
    // answers true for this id.
    int id = QueueAsyncRead(int(key), fileSize, *buffer, PackLastDevicePath(), 255, nullptr, nullptr, PackLastThirdWord());
    if (id < 0) FatalErrorf("LoadFileAligned: read of %s refused (%d)", path, id);
    return id;
}

bool IsAsyncReadDone(int id, uint32_t* bytes) {
    uint32_t transferred = 0;
    int status = PollAsyncRead(id, &transferred);
    if (bytes) *bytes = status == kAsyncReadBusy || status == kAsyncReadDone ? transferred : 0;
    // A failed read also answers true; the caller tells it apart by the byte count of 0.
    return status != kAsyncReadBusy;
}

LoadCompletion FileSystem::BuiltInCompletion(const char* path) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (dot == nullptr) return nullptr;
    char ext[4] = {};
    // Only the first four characters count, and case matters. "a.hsm2x" therefore still matches
    // "hsm2", while "a.ssmx" does not match "ssm", whose comparison includes the terminator.
    for (int i = 0; i < 4 && dot[1 + i] != '\0'; ++i) ext[i] = dot[1 + i];
    if (std::memcmp(ext, "hsm2", 4) == 0) return ms_hardSkinnedLoader;
    if (std::memcmp(ext, "ssm\0", 4) == 0) return ms_softSkinnedLoader;
    if (std::memcmp(ext, "kbdt", 4) == 0) return LoadKeyboardLayoutFile;
    return nullptr;
}

bool FileSystem::FileExists(const char* path) {
    if (path == nullptr) return false;
    size_t length = std::strlen(path);
    if (length >= kPackPathBytes) return false;
    char copy[kPackPathBytes];
    std::memcpy(copy, path, length + 1);
    if (char* dot = std::strrchr(copy, '.')) {
        // An xml file is looked up under a cml extension: "a.xml" becomes "a.cml" in the local
        // copy. Setting bit 0x20 ignores case, and the tests stop at the first mismatch, so a
        // short extension is not read past its terminator.
        if ((dot[1] | 0x20) == 'x' && (dot[2] | 0x20) == 'm' && (dot[3] | 0x20) == 'l' && dot[4] == '\0')
            dot[1] = 'c';
    }
    return PackLookup(copy, PackQuery::Locate) != 0;
}

uint32_t FileSystem::GetFileSize(const char* path, int unit) { return PackLookup(path, PackQuery::RoundedSize, unit); }

void FileSystem::Enable(LoadType type) {
    LinearPool& p = F().pools[type];
    if (p.Size() != 0) return;
    p.Create(uint32_t(kPoolSizes[type]), false, 64);
    // Create leaves the cursor clear, and allocating from the pool would stop the program without
    // this.
    p.Use(0);
    // What was loaded into the pool may still be in use for two frames.
    CMemPoolGlobal::globalHeap.SetDeferredFree(p.Block(0), 2);
}

void FileSystem::Disable(LoadType type) {
    LinearPool& p = F().pools[type];
    if (p.Size() != 0) p.Destroy();
    // Runs after the pool is gone, and also for a type that was not enabled.
    if (ms_removeMeshResources) ms_removeMeshResources(type);
}

bool FileSystem::IsEnabled(LoadType type) { return F().pools[type].Size() != 0; }

size_t FileSystem::PoolSize(LoadType type) { return F().pools[type].Size(); }

int FileSystem::LoadIntoPool(const char* path, LoadType type) {
    uint32_t size = GetFileSize(path, 1);
    if (size == 0) return 0;
    uint32_t bytes = RoundUp64(size);
    // Stops the program when the type is not enabled or its pool is too full.
    void* buffer = F().pools[type].AllocAligned(64, bytes);
    // Clears the padding behind the file as well: 100 bytes take 128, and the last 28 stay zero.
    std::memset(buffer, 0, bytes);
    return ReadAsync(path, buffer, nullptr);
}

int FileSystem::ReadAsync(const char* path, void* buffer, LoadCompletion completion) {
    if (path == nullptr) return 0;
    // A built-in completion takes precedence over the caller's.
    if (LoadCompletion builtIn = BuiltInCompletion(path)) completion = builtIn;
    if (completion == nullptr) return 0;
    uint32_t key = PackLookup(path, PackQuery::Locate);
    if (key == 0) return 0;

    LoadRequest* r = new LoadRequest{};
    r->completion = completion;
    r->buffer = buffer;
    size_t length = std::strlen(path);
    r->path = static_cast<char*>(SmallBlockAllocator::Alloc(static_cast<unsigned int>(length + 1)));
    // The caller may drop its path string after this call, but the buffer must live until the
    // completion has run.
    std::memcpy(r->path, path, length + 1);
    r->key = key;
    r->size = PackLastSize();
    r->thirdWord = PackLastThirdWord();

    Files& f = F();
    LoadRequest* head = static_cast<LoadRequest*>(f.requests.First());
    if (head == nullptr) {
        f.requests.PushFront(r);
        ServeHead(r);
        return 1;
    }
    // Ascending key order, but never ahead of a head whose read is under way.
    LoadRequest* before = nullptr;
    LoadRequest* at = head;
    if (f.activeId >= 0) {
        before = head;
        at = head->next;
    }
    // With key 10 being read and 30 waiting, a new key 5 goes between them. Equal keys keep their
    // order of arrival.
    while (at != nullptr && at->key <= key) {
        before = at;
        at = at->next;
    }
    f.requests.InsertAfter(before, r);
    return 1;
}

void FileSystem::Update() {
    Files& f = F();
    LoadRequest* head = static_cast<LoadRequest*>(f.requests.First());
    if (head == nullptr || !ServeHead(head)) return;
    f.requests.Remove(head, nullptr);
    if (LoadRequest* next = static_cast<LoadRequest*>(f.requests.First())) ServeHead(next);
    // The request is already unlinked, so a completion may queue further reads. The path it
    // receives is released right afterwards and must be copied to be kept.
    head->completion(head->buffer, head->path, head->failed ? 0 : int(head->size));
    ReleaseRequest(head);
}

void FileSystem::WaitForRequests() {
    while (F().requests.First() != nullptr) {
        // The empty asm statement keeps the compiler from removing this delay loop. Requests
        // queued by completions are waited for too.
        for (int spin = 0; spin < 10000; ++spin) asm volatile("");
        Update();
    }
}

void FileSystem::InitRequestList() {
    Files& f = F();
    // A read in flight still reports to its request.
    if (f.activeId >= 0) CompleteAsyncReads(false);
    // Dropped requests are released without their completions being called.
    while (LoadRequest* r = static_cast<LoadRequest*>(f.requests.First())) {
        f.requests.Remove(r, nullptr);
        ReleaseRequest(r);
    }
    f.activeId = -1;
}

int FileSystem::RequestCount() { return F().requests.Count(); }
