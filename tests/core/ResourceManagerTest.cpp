/*
 * Checks a registry that files handles under a unique name and a shared label and destroys them by
 * handle, name, label or all at once. A subclass counts the DestroyResource calls, so each test
 * can tell that a removal reached the right handles exactly once. The handles are addresses of
 * local ints, used only as keys.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/MemPool.h"
#include "core/ResourceManager.h"

namespace {

class CountingRegistry : public ResourceManager {
public:
    // An entry appears in destroyed with the first call for its handle. Reading destroyed[h] adds
    // one as well, so the tests check empty() and size() before they index it.
    void DestroyResource(void* handle) override {
        ++destroyed[handle];
        m_owned.erase(handle);
    }
    size_t OwnershipEntries() const { return m_owned.size(); }
    std::map<void*, int> destroyed;
};

TEST(ResourceManagerTest, AddRefusesATakenNameOrHandle) {
    CountingRegistry r;
    int a, b;
    EXPECT_TRUE(r.Add(&a, "ball", "stadium", true));
    EXPECT_FALSE(r.Add(&b, "ball", "other", true));  // name taken
    EXPECT_FALSE(r.Add(&a, "ball2", "other", true));  // handle taken
    EXPECT_EQ(r.Find("ball"), &a);
    // A refused Add leaves nothing behind: the free name ball2 is not entered for the handle that
    // is taken.
    EXPECT_EQ(r.Find("ball2"), nullptr);
    EXPECT_FALSE(r.Remove(&b)) << "never registered";
    EXPECT_FALSE(r.Remove(nullptr));
    EXPECT_FALSE(r.RemoveByName("nothing"));
    EXPECT_TRUE(r.destroyed.empty());
    EXPECT_TRUE(r.RemoveByName("ball"));
    EXPECT_EQ(r.destroyed[&a], 1);
    EXPECT_EQ(r.Find("ball"), nullptr);
    EXPECT_EQ(r.OwnershipEntries(), 0u);
}

TEST(ResourceManagerTest, RemoveLabelRemovesEachOfItsResourcesOnce) {
    CountingRegistry r;
    int h[4];
    r.Add(&h[0], "a", "front", true);
    r.Add(&h[1], "b", "front", false);
    r.Add(&h[2], "c", "match", true);
    r.Add(&h[3], "d", "front", true);
    EXPECT_FALSE(r.RemoveLabel("nothing"));
    EXPECT_TRUE(r.RemoveLabel("front"));
    // h[1] was added with false and is destroyed all the same, so that argument does not spare a
    // resource here.
    EXPECT_EQ(r.destroyed.size(), 3u);
    for (int i : {0, 1, 3}) EXPECT_EQ(r.destroyed[&h[i]], 1);
    EXPECT_EQ(r.Find("c"), &h[2]);
    EXPECT_FALSE(r.RemoveLabel("front"));
    // An empty label is a label like any other.
    int e;
    r.Add(&e, "e", "", true);
    EXPECT_TRUE(r.RemoveLabel(""));
    EXPECT_EQ(r.destroyed[&e], 1);
}

TEST(ResourceManagerTest, ClearDestroysEverythingAndFreesSharedBlocks) {
    CountingRegistry r;
    int h[3];
    r.Add(&h[0], "a", "x", true);
    r.Add(&h[1], "b", "y", false);
    r.Add(&h[2], "c", "x", true);
    // The registry takes over these blocks: Clear drops them along with the resources, and the
    // test never frees them itself.
    EXPECT_EQ(r.AddSharedBlock(MallocAligned(64, 256)), 1);
    EXPECT_EQ(r.AddSharedBlock(MallocAligned(64, 64)), 1);
    EXPECT_EQ(r.SharedBlockCount(), 2u);
    EXPECT_EQ(r.Clear(), 1);
    for (int& each : h) EXPECT_EQ(r.destroyed[&each], 1);
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(r.Find(name), nullptr);
    EXPECT_EQ(r.SharedBlockCount(), 0u);
    EXPECT_EQ(r.OwnershipEntries(), 0u);
    // Labels have to go with their resources, or this call would still find the old entries.
    EXPECT_FALSE(r.RemoveLabel("x"));
    EXPECT_TRUE(r.Add(&h[0], "a", "x", true)) << "usable again";
}

}  // namespace
