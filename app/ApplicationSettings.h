#pragma once
// The frame rate chosen by "ApplicationSettings.xml" and what depends on it:
// the display geometry, the menus' layout constants, and the boot paths.
#include <cstdint>

struct FrameRateRow {
    int framesPerSecond;
    float lineFrequency;  // Hz
    int videoMode;        // the graphics library's mode: 3 for 50 Hz, 2 for 60 Hz
    int drawHeight;
    int drawWidth;
    int displayX;
    int displayY;
};

constexpr int kFrameRateRows = 4;
// Row by the value of "FRAME_RATE"; null outside 0..3.
const FrameRateRow* GetFrameRateRow(int index);

class ApplicationSettings {
public:
    static int ms_frameRate;        // the table index
    static int ms_framesPerSecond;
    static float ms_secondsPerFrame;
};

// The row's other values, which the view reads.
extern float gLineFrequency;
extern int gVideoMode;
extern int gDrawHeight;
extern int gDrawWidth;
extern int gDisplayX;
extern int gDisplayY;

// Stores the row as the current frame rate (index, frames per second, seconds
// per frame and the globals above).
void SetFrameRate(int index);

// Reads "ApplicationSettings.xml": FRAME_RATE picks the row, then
// ApplyFrameRate and InitDisplayGeometry. A value outside the table stops the
// program naming the file.
void LoadApplicationSettings();

// Frame counts derived from the frame rate for other subsystems.
extern int gFramesPerThirdSecond;
extern int gFramesPerSecondAndAHalf;
void ApplyFrameRate();

// Display and menu geometry derived from the current row.
struct DisplayGeometry {
    int offsetX, offsetY;  // 640 - display x, 60 - display y
    // Draw area in 12.4 fixed point, centred on 2048.
    int drawWidth, drawHeight, drawLeft, drawTop, drawRight, drawBottom;
    float widthToHeight, heightToWidth;
    // Menu layout constants.
    float confirmBoxH, confirmBoxYStart, confirmBoxW, confirmBoxIndent;
    float pixelX, pixelY;
    float menuYStart, menuIndent;
    float selectionOffsets[8];
    float fontPalScaler;
};
DisplayGeometry ComputeDisplayGeometry(const FrameRateRow& row);
extern DisplayGeometry gDisplayGeometry;
void InitDisplayGeometry();

// Boot paths, filled once by InitBootPaths.
extern char gBootFolder[32];
extern char gBootDevice[16];
extern char gModuleFolder[64];
extern char gIopImagePath[96];
extern char gFileVersion[4];
extern char gEePackPath[64];
extern char gIopPackPath[64];
void InitBootPaths();
