/*
 * Keeps the captured heads in a fixed table of records, where a player id of -1 marks a free one.
 * Open resets the table, AddCamFaceHead fills the first free record, GetCamFaceHead scans for the
 * first match, and Close releases what the store allocated and resets what was in use.
 */
#include "scene/character/CamFaceMeshData.h"

#include <cstring>

#include "core/MemPool.h"

CamFaceMeshData CamFaceMeshData::ms_instance;
int CamFaceMeshData::ms_isOpen = 0;

namespace {
// Frames a store-allocated block's release waits.
constexpr unsigned char kDeferredFrames = 2;
}  // namespace

int CamFaceMeshData::Open() {
    // The reset drops the block pointers without freeing them, so Close has to come before a
    // second Open.
    for (Head& head : m_heads) head = Head{};
    ms_isOpen = 1;
    return 1;
}

int CamFaceMeshData::AddCamFaceHead(int playerId, const void* data1, uint32_t size1, const void* data2,
                                    uint32_t size2, const void* data3, uint32_t size3, void* destination1,
                                    void* destination2, void* destination3) {
    Head* head = nullptr;
    for (Head& h : m_heads)
        if (h.playerId == -1) {
            head = &h;
            break;
        }
    if (head == nullptr) return 0;
    head->playerId = playerId;
    const void* data[kBlocks] = {data1, data2, data3};
    const uint32_t size[kBlocks] = {size1, size2, size3};
    void* destination[kBlocks] = {destination1, destination2, destination3};
    for (int b = 0; b < kBlocks; ++b) {
        void* buffer = destination[b];
        // The flag is also set for an empty block, which gets no buffer; Close therefore tests the
        // pointer as well.
        head->owned[b] = buffer == nullptr;
        if (buffer == nullptr && size[b] > 0) {
            buffer = Malloc(size[b]);
            // Only the store's own blocks are heap blocks it may mark: a
            // caller's buffer need not come from the heap at all.
            CMemPoolGlobal::globalHeap.SetDeferredFree(buffer, kDeferredFrames);
        }
        if (buffer != nullptr && data[b] != nullptr && size[b] > 0) std::memcpy(buffer, data[b], size[b]);
        head->data[b] = buffer;
        head->size[b] = size[b];
    }
    return 1;
}

const CamFaceMeshData::Head* CamFaceMeshData::GetCamFaceHead(int playerId) const {
    // The test against -1 keeps a lookup for player -1 from returning a free record.
    for (const Head& head : m_heads)
        if (head.playerId != -1 && head.playerId == playerId) return &head;
    return nullptr;
}

void CamFaceMeshData::Close() {
    for (Head& head : m_heads) {
        if (head.playerId == -1) continue;
        for (int b = 0; b < kBlocks; ++b)
            if (head.owned[b] && head.data[b] != nullptr) Free(head.data[b]);
        head = Head{};
    }
    ms_isOpen = 0;
}
