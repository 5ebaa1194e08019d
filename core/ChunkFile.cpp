/*
 * Loads a chunk's table and data and passes each entry to the handler registered for its tag. Load
 * starts the data read, checks the table against the data size, then polls the read and dispatches
 * entries in table order as they become complete. Handlers sit in one global list without a lock,
 * and a tag must be registered before the Load that needs it, because an entry without a handler
 * is passed over and not tried again.
 */
#include "core/ChunkFile.h"

#include <cstdio>
#include <new>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/MemPool.h"
#include "core/SmallBlockAllocator.h"
#include "core/FileSystem.h"
#include "platform/ByteOrder.h"

namespace CF = ChunkFormat;

namespace {

// The registry: a circular doubly linked list in registration order.
struct HandlerNode {
    HandlerNode* next;
    HandlerNode* previous;
    FileTypeHandler* handler;
};

HandlerNode* gHandlers = nullptr;

}  // namespace

uint32_t FileTypeTag(const char* four) {
    // Zeroed first, so a tag of fewer than four characters is padded with 0 bytes, as
    // BuildChunkFile pads it in the table.
    uint8_t bytes[4] = {};
    for (int i = 0; i < 4 && four[i] != '\0'; ++i) bytes[i] = uint8_t(four[i]);
    return platform::ReadU32LE(bytes);
}

void RegisterFileTypeLoader(uint32_t tag, FileTypeLoader loader) {
    HandlerNode* node = new (SmallBlockAllocTemplate<HandlerNode>().allocate(1))
        HandlerNode{nullptr, nullptr, new FileTypeHandler{loader, tag}};
    if (gHandlers == nullptr) {
        node->next = node->previous = node;
        gHandlers = node;
        return;
    }
    // The head's previous is the tail, so appending needs no walk: with A and B listed, C goes
    // between B and A.
    HandlerNode* tail = gHandlers->previous;
    node->previous = tail;
    node->next = gHandlers;
    tail->next = node;
    gHandlers->previous = node;
}

void RegisterFileTypeLoader(const char* tag, FileTypeLoader loader) { RegisterFileTypeLoader(FileTypeTag(tag), loader); }

const FileTypeHandler* FindFileTypeHandler(uint32_t tag) {
    HandlerNode* node = gHandlers;
    if (node == nullptr) return nullptr;
    do {
        if (node->handler->tag == tag) return node->handler;
        node = node->next;
    } while (node != gHandlers);
    return nullptr;
}

void ClearFileTypeLoaders() {
    if (gHandlers == nullptr) return;
    HandlerNode* node = gHandlers;
    do {
        // Read before the node is given back, since its links are gone afterwards.
        HandlerNode* next = node->next;
        delete node->handler;
        SmallBlockAllocTemplate<HandlerNode>().deallocate(node, 1);
        node = next;
    } while (node != gHandlers);
    gHandlers = nullptr;
}

void DispatchChunkEntry(const uint8_t* record, void* data) {
    const FileTypeHandler* handler = FindFileTypeHandler(platform::ReadU32LE(record + CF::kTag));
    if (handler == nullptr) return;
    handler->loader(data, reinterpret_cast<const char*>(record), int(platform::ReadU32LE(record + CF::kSize)), handler);
}

void* ChunkFile::Load(const char* name) {
    char tablePath[256];
    char dataPath[256];
    int n1 = std::snprintf(tablePath, sizeof tablePath, "chunks/%s.cft", name);
    int n2 = std::snprintf(dataPath, sizeof dataPath, "chunks/%s.cnk", name);
    if (n1 < 0 || n2 < 0 || size_t(n1) >= sizeof tablePath || size_t(n2) >= sizeof dataPath)
        FatalErrorf("ChunkFile::Load: chunk name too long: %s", name);

    int tableSize = 0;
    uint8_t* table = static_cast<uint8_t*>(LoadFile_func(nullptr, tablePath, &tableSize));

    void* data = nullptr;
    int dataSize = 0;
    int id = -1;
    // With an empty data file no read is started: id stays -1, which skips the polling loop below,
    // and the caller still gets a buffer to own.
    if (FileSystem::FileExists(dataPath) && FileSystem::GetFileSize(dataPath, 1) == 0) {
        data = MallocAligned(64, 64);  // nothing to read
    } else {
        id = LoadFileAligned(dataPath, &dataSize, &data, true);
    }

    ChunkTable parsed;
    // Parse limits the entries to dataSize bytes, so the pointers formed below stay inside the
    // data buffer.
    if (const char* fault = parsed.Parse(table, size_t(tableSize), uint64_t(dataSize)))
        FatalErrorf("ChunkFile::Load: %s is corrupt: %s", tablePath, fault);

    // Entries go to their loaders as their last byte arrives.
    const std::vector<ChunkTable::Entry>& entries = parsed.Entries();
    size_t next = 0;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    bool done = id < 0;
    while (!done) {
        uint32_t arrived = 0;
        done = IsAsyncReadDone(id, &arrived);
        if (done) {
            // Completion alone does not mean success: a byte count other than the full size is
            // fatal, even if earlier entries have been dispatched already.
            if (arrived != uint32_t(dataSize)) FatalErrorf("ChunkFile::Load: read of %s failed", dataPath);
            break;
        }
        // Offsets do not decrease, so the first incomplete entry ends the scan. With sizes 100 and
        // 50, 120 bytes arrived release the first entry, while the second waits for 150.
        while (next < entries.size() && entries[next].offset + entries[next].size <= arrived) {
            DispatchChunkEntry(entries[next].record, bytes + entries[next].offset);
            ++next;
        }
    }
    // Takes the entries still waiting when the read ended, or the whole table when there was no
    // read.
    for (; next < entries.size(); ++next) DispatchChunkEntry(entries[next].record, bytes + entries[next].offset);

    // The record pointers given to loaders point into this table, so a loader must copy a name it
    // wants to keep.
    Free(table);
    return data;
}
