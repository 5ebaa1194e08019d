#pragma once
// Draw lists: the DMA streams every drawing subsystem writes its GS and VIF
// packets into, and the one send of a frame's chain.
//
// A list opened on a buffer (the free rest of the packet heap's current
// half) starts with a five-tag preamble for the vector-unit renderers: a
// placeholder head, VU1 double buffering (BASE 50, OFFSET 241), TEXA and
// CLAMP_1 on path 2, a zero quadword at VU1 address 24 and an XYOFFSET_1
// packet at 25. Closing rewrites the head into a ref tag whose VIF words
// wait for every GIF path (FLUSHA), appends the end tag and hands the used
// bytes to the close callback, which moves the heap on. A list opened inside
// another stream only extends it: no preamble beyond the head, no end tag.
//
// Every write is checked against the stream's end as it is made
// (core/DmaStream.h): an overrun stops the program at once naming the
// stream, rather than after it has overwritten what lies behind the buffer.
// SendRenderLists still checks the packet heap before each send.
#include <cstdint>
#include <vector>

#include "core/DmaStream.h"
#include "render/DmaList.h"

class CameraGraphics;

// The temporary-heap stream in which the texture list builds the uploads of
// the lists being drawn; every draw list open re-opens it, every close
// closes it.
struct TextureUploadStream {
    DmaStream stream;
    bool needsEndOfPacket = false;
    uint32_t uploads = 0;
    uint32_t stateWords[2] = {};  // set to 1 by every open and close
    DmaList lastClosed;           // the stream's chain at the last close
    void (*onClose)() = nullptr;  // the texture manager's: every close restarts its rings
};
TextureUploadStream& GetTextureUploadStream();

// The two-quadword end of a texture upload packet: a cnt tag of one
// quadword with DIRECT 1, and a GIF tag with EOP and no registers.
extern const uint8_t kGifEndOfPacket[32];

class DrawList : public DmaStream {
public:
    DrawList();
    ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    // A stand-alone list in [buffer, buffer + size); callback gets the used
    // bytes at the close.
    void Open(void* buffer, AdvanceFunc callback, uint32_t size);
    // A list on the free rest of the packet heap's current half.
    void OpenOnPacketHeap();
    // A list from the outer stream's cursor to its end.
    void OpenInDmaStream(DmaStream& outer);
    DmaList Close();
    void CloseInDmaStream();

    // Embeds the identity and three of the camera's matrices behind a next
    // tag (17 quadwords) and records the identity's and the camera matrix's
    // addresses (m_user[0] and m_user[1], DMA form).
    void AddCameraMatrices(const CameraGraphics& camera);
    // Uploads the clip matrices to VU1 address 15 (a cnt tag and 9
    // quadwords).
    void AddClipMatrices(const CameraGraphics& camera);

    // A GIF transfer on path 2 written in place: a cnt tag and a DIRECT code
    // whose counts the close fills in (the cursor is padded to a quadword).
    void OpenDirect();
    void CloseDirect();

    uint32_t IdentityMatrixAddress() const { return m_user[0]; }
    uint32_t CameraMatrixAddress() const { return m_user[1]; }

    uint64_t m_test = 0;
    uint64_t m_zbuf = 0;
    uint32_t m_depthMasked = 0;
    std::vector<uint8_t*> m_segments;  // starts of the lists opened and not yet closed
    uint32_t m_word = 0;
    DmaStream* m_outer = nullptr;

private:
    void OpenTextureStream();
    void CloseTextureStream();
    void RewriteHead();
};

// The texture record the upload packet reads: texels (and palette) in main
// memory, where they go in local memory and how they are laid out.
struct TextureUpload {
    const uint8_t* texels = nullptr;
    const uint8_t* palette = nullptr;  // null: none
    uint32_t width = 0, height = 0;
    uint32_t levels = 1;               // MXL + 1
    uint32_t gsAddress = 0;            // bytes
    uint32_t paletteGsAddress = 0;     // bytes
    uint8_t psm = 0;
    uint8_t cpsm = 0;
};
// Appends the upload of a texture (palette first, then each level, then the
// packet's end) to a stream bound for VIF1.
void AppendTextureUpload(DmaStream& stream, const TextureUpload& texture);
// Bytes of one level of w x h texels of a format.
uint32_t TextureLevelBytes(uint8_t psm, uint32_t w, uint32_t h);

// Sends the first list's chain on VIF1 after checking the packet heap; the
// second is accepted and not sent (every producer leaves it empty). An
// overrun of the current half sets the background colour to 0x8080 and stops
// the program.
void SendRenderLists(const DmaList& first, const DmaList* second, bool wait);
uint32_t RenderListOverflows();

// The two static PATH3 packets, made at start-up, and the unmask send.
void MakePath3Packets();
void UnmaskPath3(bool wait);
const uint8_t* Path3Packet(int which);
