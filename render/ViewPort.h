#pragma once
// A rectangle of a frame buffer with its own offset, scissor, clear and
// depth-test packets, prebuilt so that drawing it costs quadword copies.
// Everything that draws on screen or into a rendered texture draws through
// one: users close their draw lists and queue them on the viewport during
// the frame, and the view asks each registered viewport to Draw, which
// emits the environment and then the queued lists in queue order.
//
// Packet set of buffer b: five sub-packets at fixed quadword offsets, each a
// PACKED A+D GIF tag and its NLOOP registers (sizes are read from the tags):
//   0  offset and scissor: XYOFFSET_1, SCISSOR_1 (and _2)
//   5  unmask: FRAME_1 (and _2) of buffer b with FBMSK 0
//   8  clear: TEST_1 always, a sprite over the rectangle, TEST_1 restored
//   15 remask: FRAME_1 (and _2) of buffer b as the frame buffer holds them
//   18 depth test: TEST_1 (and _2), the target's test (always without depth)
// The rectangle's centre lands on primitive coordinate (2048, 2048).
#include <cstdint>

#include "render/DmaList.h"

class DmaStream;
class DrawList;
class FrameBuffer;

class ViewPort {
public:
    static constexpr uint32_t kSetQuads = 21;
    enum SubPacket : uint32_t { kOffsetScissor = 0, kUnmask = 5, kClear = 8, kRemask = 15, kDepthTest = 18 };
    // Channel flags of the masked clear.
    enum ClearFlags : uint32_t {
        kClearRed = 1, kClearGreen = 2, kClearBlue = 4, kClearAlpha = 8, kClearKeepDepthState = 16, kClearAll = 31,
    };

    // The whole target.
    explicit ViewPort(FrameBuffer* target);
    ViewPort(FrameBuffer* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
    virtual ~ViewPort() = default;
    ViewPort(const ViewPort&) = delete;
    ViewPort& operator=(const ViewPort&) = delete;

    virtual void Idle() {}
    // Appends this frame's environment and queued lists to frameOut, and the
    // queued second lists to secondOut; both pending lists are emptied.
    virtual void Draw(DmaList* frameOut, DmaList* secondOut, uint8_t bufferIndex, int32_t interlaceField);

    // true: the scissor is the rectangle, clipped to the screen; false: the
    // whole screen. The screen is the view's display size, also for other
    // targets.
    void SetScissorToViewPort(bool toViewPort);
    // OFY of set [index] from the present y and height.
    void Recentre(int index);
    // Both sets' depth tests again from the target, after its depth buffer
    // was switched on or off.
    void RefreshDepthTest();
    void DisableClear() { m_clearEnabled = 0; }
    // The clear colour of both sets (R in the low byte).
    void SetClearColour(uint32_t rgba);

    // Into an open DIRECT transfer of the list: the target's register packet
    // with the list's depth-write mask, sub-packet 0 (with clear 5, 8 and
    // 15), then TEST_1 (and _2) from the list's TEST with the target's depth
    // test. Returns the quadwords written.
    uint32_t AddDrawEnvironment(DrawList& list, bool withClear, bool firstOfFrame);
    // The same with the register packet unchanged and sub-packet 18 as built.
    uint32_t AddDrawEnvironmentKeepDepthTest(DrawList& list, bool withClear, bool firstOfFrame);
    // The same for the second context only.
    uint32_t AddSecondContextDrawEnvironment(DrawList& list, bool withClear, bool firstOfFrame);
    // Clears the rectangle's chosen channels (ClearFlags) to the clear colour
    // at depth z in a transfer of its own; returns the quadwords written.
    uint32_t AddMaskedClear(DrawList& list, uint32_t flags, uint32_t z);
    uint32_t AddClear(DrawList& list, uint32_t z) { return AddMaskedClear(list, kClearAll, z); }

    // 48 bytes: a GIF tag and SCISSOR_1, SCISSOR_2 set to set 0's scissor.
    uint32_t ScissorReset(uint8_t* out) const;
    // The same moved by (x, y) and sized width x height from set 0's
    // scissor; the far edges are not reduced by 1.
    uint32_t SubRectangleScissor(uint8_t* out, uint32_t x, uint32_t y, uint32_t width, uint32_t height) const;

    // FBMSK of the target's FRAME registers, and of the remask sub-packets.
    void SetFrameBufferMask(uint32_t mask);
    void GetOffsets(int* ofx, int* ofy) const;
    // Copies the rectangle of the target's current buffer into dest (16-byte
    // aligned, bytes a multiple of 16), in two passes of half the rows when
    // it is more than 0x80000 bytes. More than two passes' worth stops the
    // program.
    void ReadBack(uint8_t* dest, uint32_t bytes);
    void QueueLists(const DmaList& frame, const DmaList& second);
    void ResetPendingLists();

    const uint8_t* Set(int index) const { return m_sets[index & 1]; }
    uint64_t Scissor() const;

    FrameBuffer* m_target = nullptr;
    uint16_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int32_t m_flag = 1;
    int32_t m_clearEnabled = 1;
    int32_t m_scissorToViewPort = 1;
    alignas(16) uint8_t m_sets[2][kSetQuads * 16] = {};
    DmaList m_pendingFrame;
    DmaList m_pendingSecond;
    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;

private:
    void Init(FrameBuffer* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
    void BuildSet(int index);
    uint64_t XyOffset() const;
    int Index(bool firstOfFrame);
    uint32_t PutSubPackets(DmaStream& out, int index, bool withClear, int context) const;
};
