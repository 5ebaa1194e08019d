#pragma once
// The loading bar of a match build. The main thread is busy loading and
// renders no frames, so the bar draws itself: a dark rectangle drawn once
// straight into the displayed screen buffer, and a light fill that vector
// unit 1's program 50 redraws every vertical blank from the main heap's free
// memory. The fill is empty at the start and would cover the bar with no
// free memory left, so it grows as the build allocates.
//
// Bar units: 0 to 1 spans the 512 pixels from primitive x (or y) 1792 to
// 2304; a unit value v lands on ((trunc(v x 512)) + 1792) x 16 in 12.4.
#include <cstdint>

class MainLoadingBar {
public:
    // The library entry of the fill program.
    static constexpr uint32_t kFillProgram = 50;
    // Vector unit 1 data addresses (quadwords) the packets use.
    static constexpr uint32_t kParameters = 27;
    static constexpr uint32_t kBlankData = 28;
    static constexpr uint32_t kFillStrip = 29;

    // Builds the three packets; start-up calls it, Start does when it has
    // not been.
    static void Init();
    // Draws the background into buffer 0, shows buffer 0 and starts the
    // blank callback.
    static void Start(float x, float y, float width, float height);
    // Stops the callback and paints the screen black.
    static void Remove();
    static bool IsActive() { return ms_active != 0; }

    // The view draws into `buffer` from now on, and shows `displayed`.
    static void SetDrawToFrameBuffer(uint8_t buffer, uint8_t displayed);

    // A unit value in 12.4 primitive coordinates.
    static uint32_t UnitToPrimitive(float v);
    // The fill's right edge as program 50 computes it, in 12.4.
    static int32_t FillRight(float x, float width, float reciprocalFreeAtStart, int32_t negatedFreeNow);

    // Blank-start callback.
    static void BlankCallback(int);

    static uint8_t* StartPacket() { return ms_start; }
    static uint8_t* BlankPacket() { return ms_blank; }
    static uint8_t* DrawTargetPacket() { return ms_target; }

private:
    static int32_t ms_active;
    static uint8_t* ms_start;
    static uint8_t* ms_blank;
    static uint8_t* ms_target;
};
