// The small pieces that come from the small-block allocator: XML list cells,
// the loader registry's nodes, the registries' names and map nodes, and the
// file layer's path copies.
#include <gtest/gtest.h>

#include <cstring>

#include "DiscFixture.h"
#include "core/ChunkFile.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/ResourceManager.h"
#include "core/SmallBlockAllocator.h"
#include "core/Xml.h"

namespace {

// Puts a block at the head of its class list, so that the next request of
// the class takes it, and answers it.
void* PrimeClass(unsigned int size) {
    void* block = SmallBlockAllocator::Alloc(size);
    SmallBlockAllocator::OutlineFree(block, size);
    return block;
}

void* Head(unsigned int size) { return SmallBlockAllocator::Heap().FreeListHead(size); }

unsigned int FreeSmallBlocks() {
    unsigned int n = 0;
    for (unsigned int size = 8; size <= SmallBlockHeap::kMaxBlock; size += 8)
        n += SmallBlockAllocator::Heap().FreeBlockCount(size);
    return n;
}

void NoLoad(void*, const char*, int, const FileTypeHandler*) {}
void NoCompletion(void*, const char*, int) {}

class Registry : public ResourceManager {
public:
    void DestroyResource(void* handle) override { m_owned.erase(handle); }
};

TEST(SmallBlockUsers, XmlListCellsAndLoaderRegistryNodes) {
    void* cell = PrimeClass(3 * sizeof(void*));
    XmlNodeList list;
    list.Add(reinterpret_cast<XmlNode*>(&list));  // never read
    EXPECT_NE(Head(3 * sizeof(void*)), cell);
    list.Clear();
    EXPECT_EQ(Head(3 * sizeof(void*)), cell);

    ClearFileTypeLoaders();
    void* node = PrimeClass(3 * sizeof(void*));
    RegisterFileTypeLoader("zzzz", NoLoad);
    EXPECT_NE(Head(3 * sizeof(void*)), node);
    ClearFileTypeLoaders();
    EXPECT_EQ(Head(3 * sizeof(void*)), node);
}

TEST(SmallBlockUsers, RegistryNamesAndMapNodes) {
    Registry registry;
    int handle = 0;
    const char* longName = "a name longer than a string keeps in place";
    ASSERT_TRUE(registry.Add(&handle, longName, "a label longer than a string keeps in place", true));
    const unsigned int added = FreeSmallBlocks();
    EXPECT_EQ(registry.Find(longName), &handle);
    registry.Clear();
    // Five map nodes and the four long strings they held.
    EXPECT_EQ(FreeSmallBlocks(), added + 9);
}

TEST(SmallBlockUsers, LoadRequestPathCopies) {
    DiscFixture disc;
    disc.WritePack({{"a.bin", PatternBytes(300, 1)}});
    disc.Mount();
    void* buffer = MallocAligned(64, 512);
    void* copy = PrimeClass(sizeof "a.bin");
    ASSERT_EQ(FileSystem::ReadAsync("a.bin", buffer, NoCompletion), 1);
    EXPECT_NE(Head(sizeof "a.bin"), copy);
    FileSystem::WaitForRequests();
    EXPECT_EQ(Head(sizeof "a.bin"), copy);
    Free(buffer);
}

}  // namespace
