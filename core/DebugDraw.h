#pragma once
// Drawing for the last-resort screens. They may run when the heaps, the
// renderer or the packet heap are broken, so everything is built in two small
// static GIF packets (a line and a box) that are rewritten for each primitive
// and sent on their own.
#include <cstdint>

struct DebugGlyph;

// The display the last-resort screens draw on. The DMA and graphics layer
// installs it once a display exists; until then (and headless) there is none
// and nothing is drawn. Sends complete before they return: a host send has
// drawn its packet by then, so the waits for an idle graphics chip that
// follow every console send need nothing more here. The crash screen calls
// it from a signal handler, so its functions must be async-signal-safe.
struct DebugDisplay {
    // Resets the DMA controller, then sets up the default double buffer for
    // the frame-buffer size and pixel format (depth test on, 24-bit depth, no
    // clearing); with clearToBlack both drawing environments clear to black,
    // alpha 0x80, Q 1.0. Returns once the graphics chip is idle.
    void (*setUpDoubleBuffer)(uint16_t width, uint16_t height, uint16_t pixelFormat, bool clearToBlack);
    // Starts a frame in a phase (0 or 1): each phase shows one buffer and
    // draws into the other. Read-out circuit 1 takes the phase's display
    // environment (frame-buffer base, width and pixel format; position less
    // 20 horizontally and 21 vertically, same magnification and size), then
    // the phase's display and drawing environments are put.
    void (*putEnvironments)(int phase);
    // Sends a packet of whole quadwords to the GIF as one normal transfer.
    void (*sendGif)(const uint8_t* packet, uint32_t quadwords);
    // Ends the frame: waits until the graphics chip is idle, then for the
    // vertical blank. False when the display has gone and the screen should
    // stop drawing (the console's screens never stop).
    bool (*endFrame)();
};

// Installs the display (null: none) and routes every fatal stop's message to
// it (see RunFatalErrorScreen). The pointer must stay valid.
void SetDebugDisplay(const DebugDisplay* display);
const DebugDisplay* GetDebugDisplay();

// Packet sizes in quadwords.
constexpr uint32_t kDebugLineQuadwords = 3;
constexpr uint32_t kDebugBoxQuadwords = 4;

// Z of the two primitives: lines sit in front of the boxes behind them.
constexpr uint32_t kDebugLineZ = 0xFFFFFF;
constexpr uint32_t kDebugBoxZ = 0xFFFFFE;

// Coordinates are whole pixels in the primitive coordinate space.
void DrawDebugText(int x, int y, const char* text);
void DrawDebugGlyph(int x, int y, const DebugGlyph& glyph, uint8_t red, uint8_t green, uint8_t blue);
void DrawGlyphStroke(int x, int y, const uint8_t* stroke);
void DrawDebugLine(int x0, int y0, int x1, int y1, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
void FillDebugBox(int x0, int y0, int x1, int y1);
