#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/MemPool.h"
#include "scene/character/CamFaceMeshData.h"

namespace cam_face_mesh_data_test {

// 22 heads, half in the caller's buffers and half in the store's: the 23rd
// is refused and leaves the store as it was; look-ups find the first head
// of an id; Close frees the store's buffers only (the caller's keep their
// bytes), and a new opening has every record free.
TEST(CamFaceMeshDataTest, TwentyTwoHeadsMixedOwnership) {
    CMemPool& heap = CMemPoolGlobal::globalHeap;
    CamFaceMeshData store;
    EXPECT_EQ(store.Open(), 1);
    EXPECT_EQ(CamFaceMeshData::ms_isOpen, 1);
    const uint8_t a[3] = {1, 2, 3}, b[5] = {4, 5, 6, 7, 8}, c[2] = {9, 10};
    std::vector<std::vector<uint8_t>> callers(CamFaceMeshData::kHeads, std::vector<uint8_t>(10, 0));
    heap.FlushDeferredFrees(true);
    const uint32_t liveBefore = heap.GetStats().liveBlocks;
    for (int i = 0; i < CamFaceMeshData::kHeads; ++i) {
        uint8_t* mine = callers[size_t(i)].data();
        const int added = i % 2 == 0 ? store.AddCamFaceHead(100 + i, a, 3, b, 5, c, 2, mine, mine + 3, mine + 8)
                                     : store.AddCamFaceHead(100 + i, a, 3, b, 5, c, 2);
        EXPECT_EQ(added, 1) << i;
    }
    EXPECT_EQ(store.AddCamFaceHead(999, a, 3, b, 5, c, 2), 0);
    EXPECT_EQ(store.GetCamFaceHead(999), nullptr);
    EXPECT_EQ(store.GetCamFaceHead(-1), nullptr);
    EXPECT_EQ(store.GetCamFaceHead(7), nullptr);
    for (int id : {100, 101}) {
        const CamFaceMeshData::Head* head = store.GetCamFaceHead(id);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->size[1], 5u);
        EXPECT_EQ(std::memcmp(head->data[1], b, 5), 0);
        EXPECT_EQ(head->owned[0], id == 101);
    }
    EXPECT_EQ(store.GetCamFaceHead(100)->data[0], callers[0].data());
    store.Close();
    heap.FlushDeferredFrees(true);
    EXPECT_EQ(heap.GetStats().liveBlocks, liveBefore);
    EXPECT_EQ(CamFaceMeshData::ms_isOpen, 0);
    EXPECT_EQ(callers[0], (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(store.GetCamFaceHead(100), nullptr);
    store.Open();
    for (int i = 0; i < CamFaceMeshData::kHeads; ++i) EXPECT_EQ(store.AddCamFaceHead(i, a, 3, nullptr, 0, c, 2), 1);
    store.Close();
}

}  // namespace cam_face_mesh_data_test
