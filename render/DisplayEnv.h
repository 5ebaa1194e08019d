#pragma once
// Display environments: what the graphics chip's two read circuits show and
// how the merge circuit mixes them, with a fade ramp that moves one step each
// time the environment is written. Writing an environment once a frame thus
// fades the picture in or out against the background colour (SLBG 1) or
// against the second read circuit (SLBG 0).
//
// Ramp values are signed 32-bit with 12 fractional bits (4096 = 1.0); the
// level written to PMODE.ALP is the value >> 12 clamped to 0..255.
#include <cstdint>

// A display record as the view keeps it: five register words.
struct DisplayEnvRecord {
    uint64_t pmode = 0;
    uint64_t smode2 = 0;
    uint64_t dispfb = 0;
    uint64_t display = 0;
    uint64_t bgcolor = 0;
};

// A DISPLAY word moved from the display settings' default display position
// to (x, y) in display-register units; magnifications and size unchanged.
uint64_t DisplayFromDefaultTo(uint64_t display, uint64_t x, uint64_t y);

class DisplayEnv {
public:
    struct FrameBuffer {
        uint64_t fbp = 0;  // page (byte address >> 13)
        uint64_t fbw = 0;  // width >> 6
        uint64_t psm = 0;
        uint64_t dbx = 0;
        uint64_t dby = 0;
    };
    struct DisplayArea {
        uint64_t dx = 0;  // relative to the display origin (636, 50)
        uint64_t dy = 0;
        uint64_t magh = 0;
        uint64_t magv = 0;
        uint64_t dwMinus1 = 0;
        uint64_t dhMinus1 = 0;
    };

    static constexpr uint64_t kOriginX = 636;
    static constexpr uint64_t kOriginY = 50;
    // PMODE of the full-level field blend: both circuits, fixed alpha 0xa1.
    static constexpr uint64_t kFieldBlendPmode = 0xa123;

    // Both circuits sized for the display settings (render/DisplaySettings.h);
    // both circuits on, blended with the background colour by a fixed alpha
    // of 0.
    DisplayEnv();
    virtual ~DisplayEnv() = default;

    // current = start.
    virtual void Reset() { current = start; }
    // Advances the ramp: nonzero while it runs, 0 once it has finished.
    virtual int Step() = 0;

    // Circuit 1 shows the buffer at this byte address; pixel formats other
    // than 0, 1, 2 and 10 leave the circuit's format as it was.
    void Set(uint64_t address, uint64_t pixelFormat, uint64_t dbx, uint64_t dby, uint64_t width, uint64_t height);
    void SetOffset(uint64_t x, uint64_t y);

    // Writes the environment's registers with ALP at the ramp's level, then
    // steps the ramp and returns the step's result.
    int Put();
    // Shows the record's picture through this environment's ramp: over the
    // background colour (SLBG 1), or cross-faded with this environment's
    // second circuit (SLBG 0). Steps the ramp and returns the result.
    int FadePut(const DisplayEnvRecord& record);

    // The ramp's level, 0..255.
    uint32_t Level() const;

    // The register words of the fields, in the chip's format.
    uint64_t DispfbWord(int circuit) const;
    uint64_t DisplayWord(int circuit) const;
    uint64_t PmodeWord() const;

    FrameBuffer fb[2];
    DisplayArea area[2];
    uint64_t en1 = 1, en2 = 1, crtmd = 1, mmod = 1, amod = 0, slbg = 1, alp = 0;
    int32_t current = 0;
    int32_t step = 0;
    int32_t start = 0;
    int32_t end = 0;

protected:
    // current + step without signed overflow.
    void Advance() { current = static_cast<int32_t>(static_cast<uint32_t>(current) + static_cast<uint32_t>(step)); }
};

// Runs while current has not passed end upwards.
class UpDisplayEnv : public DisplayEnv {
public:
    int Step() override;
};

// Runs while current has not passed end downwards.
class DownDisplayEnv : public DisplayEnv {
public:
    int Step() override;
};

// Rises to the peak, turns, and falls until it passes end.
class PulseDisplayEnv : public DisplayEnv {
public:
    void Reset() override;
    int Step() override;
    int32_t peak = 0;
};

// Swings between end and high while running is set.
class BounceDisplayEnv : public DisplayEnv {
public:
    int Step() override;
    int32_t running = 0;
    int32_t high = 0;
};

// The start-up screens' environments: an up ramp (0 to 255, one level a
// step), a down ramp (255 to 0) and a pulse ramp (0 up to 255 and back to 0).
extern UpDisplayEnv gUpDisplayEnv;
extern DownDisplayEnv gDownDisplayEnv;
extern PulseDisplayEnv gPulseDisplayEnv;
