/*
 * Builds the display register words for two output circuits and writes them to the Graphics
 * Synthesizer, fading the picture by a level that moves along a ramp. Put shows the environment's
 * own buffers, while FadePut shows a recorded picture, alone or mixed with the environment's
 * second buffer. Both take the blend level from the ramp position first, write the registers, then
 * let the derived class's Step move the ramp and pass back its result, so the starting level is
 * shown before it changes.
 */
#include "render/DisplayEnv.h"

#include "platform/Gs.h"
#include "render/DisplaySettings.h"

namespace {

// Wraps the value modulo 2^bits, so an oversized or negative input cannot spill into neighbouring
// register fields.
uint64_t Field(uint64_t value, int bits) { return value & ((uint64_t(1) << bits) - 1); }

// Horizontal magnification that fits a picture of this width into the 2560
// video clocks of a line. A width of 0 has none: the caller keeps its value.
bool MagnificationFor(uint64_t width, uint64_t& magh) {
    // The quotient is 2560 / width rounded up, and the register holds one less: width 640 gives
    // 3199 / 640, truncated to 4, so magh is 3.
    if (width == 0) return false;
    magh = static_cast<uint64_t>(static_cast<float>(width + 2559) / static_cast<float>(width)) - 1;
    return true;
}

bool DisplayableFormat(uint64_t psm) { return psm == 0 || psm == 1 || psm == 2 || psm == 10; }

uint64_t CorrectPosition(uint64_t display) {
    return DisplayFromDefaultTo(display, DisplayEnv::kOriginX, DisplayEnv::kOriginY);
}

}  // namespace

uint64_t DisplayFromDefaultTo(uint64_t display, uint64_t x, uint64_t y) {
    const DisplaySettings& s = GetDisplaySettings();
    // Unsigned wrap-around is harmless here because Field reduces the result: position 100 with
    // default 120 and x 50 still gives 30.
    const uint64_t nx = Field(display, 12) - static_cast<uint64_t>(int64_t(s.defaultDisplayX)) + x;
    const uint64_t ny = Field(display >> 12, 11) - static_cast<uint64_t>(int64_t(s.defaultDisplayY)) + y;
    return (display & ~uint64_t(0x7FFFFF)) | Field(nx, 12) | (Field(ny, 11) << 12);
}

// The global environments run this during static initialisation, so they take the settings as they
// stand then.
DisplayEnv::DisplayEnv() {
    const DisplaySettings& s = GetDisplaySettings();
    uint64_t magh = 0;
    const bool sized = MagnificationFor(s.displayWidth, magh);
    for (int c = 0; c < 2; ++c) {
        // Buffer width is counted in units of 64 pixels, so 640 becomes 10.
        fb[c].fbw = s.displayWidth >> 6;
        if (sized) {
            area[c].magh = magh;
            area[c].dwMinus1 = s.displayWidth * (magh + 1) - 1;
        }
        area[c].dhMinus1 = uint64_t(s.displayHeight) - 1;
    }
}

void DisplayEnv::Set(uint64_t address, uint64_t pixelFormat, uint64_t dbx, uint64_t dby, uint64_t width,
                     uint64_t height) {
    fb[0].fbp = address >> 13;
    fb[0].fbw = width >> 6;
    // Any other format leaves the previous one in place.
    if (DisplayableFormat(pixelFormat)) fb[0].psm = pixelFormat;
    fb[0].dbx = dbx;
    fb[0].dby = dby;
    uint64_t magh = 0;
    if (MagnificationFor(width, magh)) {
        area[0].magh = area[1].magh = magh;
        area[0].dwMinus1 = width * (magh + 1) - 1;
    }
    area[0].dhMinus1 = height - 1;
}

void DisplayEnv::SetOffset(uint64_t x, uint64_t y) {
    area[0].dx = x;
    area[0].dy = y;
}

uint32_t DisplayEnv::Level() const {
    // The position carries 12 fraction bits, so 0xff000 is level 255; the clamps absorb a ramp
    // that steps past either end.
    const int32_t level = current >> 12;
    if (level < 0) return 0;
    return level > 255 ? 255 : static_cast<uint32_t>(level);
}

uint64_t DisplayEnv::DispfbWord(int c) const {
    const FrameBuffer& f = fb[c];
    return Field(f.fbp, 9) | (Field(f.fbw, 6) << 9) | (Field(f.psm, 5) << 15) | (Field(f.dbx, 11) << 32) |
           (Field(f.dby, 11) << 43);
}

uint64_t DisplayEnv::DisplayWord(int c) const {
    const DisplayArea& a = area[c];
    return Field(a.dx + kOriginX, 12) | (Field(a.dy + kOriginY, 11) << 12) | (Field(a.magh, 4) << 23) |
           (Field(a.magv, 2) << 27) | (Field(a.dwMinus1, 12) << 32) | (Field(a.dhMinus1, 11) << 44);
}

uint64_t DisplayEnv::PmodeWord() const {
    return Field(en1, 1) | (Field(en2, 1) << 1) | (Field(crtmd, 3) << 2) | (Field(mmod, 1) << 5) |
           (Field(amod, 1) << 6) | (Field(slbg, 1) << 7) | (Field(alp, 8) << 8);
}

int DisplayEnv::Put() {
    using platform::GsPriv;
    alp = Level();
    platform::GsWritePrivileged(GsPriv::Dispfb1, DispfbWord(0));
    platform::GsWritePrivileged(GsPriv::Display1, DisplayWord(0));
    // With slbg at 1 the second circuit's place in the blend is taken by the background colour, so
    // below full level only circuit 1 needs writing.
    if (slbg == 1 && alp > 254) {
        // At full level the picture is blended with itself one line lower,
        // which softens the interlace flicker of still pictures.
        DisplayArea lower = area[0];
        lower.dy += 1;
        const DisplayArea saved = area[1];
        // DisplayWord reads area by index, so the lowered rectangle is lent to slot 1 and the real
        // one put back afterwards.
        area[1] = lower;
        platform::GsWritePrivileged(GsPriv::Dispfb2, DispfbWord(0));
        platform::GsWritePrivileged(GsPriv::Display2, DisplayWord(1));
        area[1] = saved;
        platform::GsWritePrivileged(GsPriv::Pmode, kFieldBlendPmode);
    } else {
        if (slbg != 1) {
            platform::GsWritePrivileged(GsPriv::Dispfb2, DispfbWord(1));
            platform::GsWritePrivileged(GsPriv::Display2, DisplayWord(1));
        }
        platform::GsWritePrivileged(GsPriv::Pmode, PmodeWord());
    }
    return Step();
}

int DisplayEnv::FadePut(const DisplayEnvRecord& r) {
    using platform::GsPriv;
    platform::GsWritePrivileged(GsPriv::Smode2, r.smode2);
    platform::GsWritePrivileged(GsPriv::Bgcolor, r.bgcolor);
    alp = Level();
    if (slbg == 1) {
        platform::GsWritePrivileged(GsPriv::Dispfb1, r.dispfb);
        platform::GsWritePrivileged(GsPriv::Display1, CorrectPosition(r.display));
    } else {
        // Circuit 1 now holds the environment's own buffer, so the weight is inverted: level 64
        // gives it 191, and the recorded picture on circuit 2 gains as the level rises.
        alp = 255 - alp;
        platform::GsWritePrivileged(GsPriv::Dispfb1, DispfbWord(1));
        platform::GsWritePrivileged(GsPriv::Display1, DisplayWord(1));
        platform::GsWritePrivileged(GsPriv::Dispfb2, r.dispfb);
        platform::GsWritePrivileged(GsPriv::Display2, CorrectPosition(r.display));
    }
    platform::GsWritePrivileged(GsPriv::Pmode, PmodeWord());
    return Step();
}

int UpDisplayEnv::Step() {
    // Tested before advancing, so a ramp standing exactly on end still takes one more step and
    // returns 1.
    if (current > end) return 0;
    Advance();
    return 1;
}

int DownDisplayEnv::Step() {
    if (current < end) return 0;
    Advance();
    return 1;
}

void PulseDisplayEnv::Reset() {
    current = start;
    // A finished or falling pulse has a negative step; without this it would not rise again.
    if (step < 0) step = -step;
}

int PulseDisplayEnv::Step() {
    if (step > 0) {
        Advance();
        // Reversing the sign is what switches later calls to the falling branch.
        if (current >= peak) step = -step;
        return 1;
    }
    if (current < end) return 0;
    Advance();
    return 1;
}

int BounceDisplayEnv::Step() {
    if (running == 0) return 0;
    Advance();
    // The sign of step is the only record of direction; the ramp turns at high and at end until
    // running is cleared.
    if (step > 0) {
        if (current >= high) step = -step;
    } else if (current <= end) {
        step = -step;
    }
    return running;
}

namespace {

struct StartUpRamps {
    StartUpRamps() {
        gUpDisplayEnv.start = 0;
        gUpDisplayEnv.step = 0x1000;
        gUpDisplayEnv.end = 0xff000;
        gDownDisplayEnv.start = 0xff000;
        gDownDisplayEnv.step = -0x1000;
        gDownDisplayEnv.end = 0;
        gPulseDisplayEnv.start = 0;
        gPulseDisplayEnv.peak = 0xff000;
        gPulseDisplayEnv.end = 0;
        gPulseDisplayEnv.step = 0x1000;
    }
};

}  // namespace

// Defined together so that the ramps are set after the environments exist.
UpDisplayEnv gUpDisplayEnv;
DownDisplayEnv gDownDisplayEnv;
PulseDisplayEnv gPulseDisplayEnv;
// Must stay below the three environments: objects in one file are constructed in order of
// definition, and this constructor writes into them.
static StartUpRamps gStartUpRamps;
