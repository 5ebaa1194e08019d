#pragma once
// The store of camera-captured heads: up to 22 heads, each three data
// blocks (the face's mesh and texture data, read by the characters' head
// builder), looked up by player id. The front end opens and fills it; a
// match reads it while it builds its players.
//
// Each block either goes into the caller's buffer or into a buffer the store
// allocates from the main heap (its release deferred two frames, for the
// DMA that may still read it). Who owns a buffer is kept per head and per
// block, so heads added both ways in one opening free only the store's own.
#include <cstdint>

class CamFaceMeshData {
public:
    static constexpr int kHeads = 22;
    static constexpr int kBlocks = 3;

    struct Head {
        int32_t playerId = -1;  // -1 free
        void* data[kBlocks] = {nullptr, nullptr, nullptr};
        uint32_t size[kBlocks] = {0, 0, 0};
        bool owned[kBlocks] = {false, false, false};
    };

    static CamFaceMeshData ms_instance;
    static int ms_isOpen;

    // Every record free; returns 1.
    int Open();
    // Copies the three blocks into the destinations given (null: a buffer of
    // the block's size from the main heap) in the first free record; 0 when
    // all 22 are in use (the store unchanged), else 1.
    int AddCamFaceHead(int playerId, const void* data1, uint32_t size1, const void* data2, uint32_t size2,
                       const void* data3, uint32_t size3, void* destination1 = nullptr, void* destination2 = nullptr,
                       void* destination3 = nullptr);
    // The first head of the player, or null.
    const Head* GetCamFaceHead(int playerId) const;
    // Frees the store's own buffers of every head and frees every record.
    void Close();

private:
    Head m_heads[kHeads];
};
