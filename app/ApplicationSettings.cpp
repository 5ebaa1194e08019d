/*
 * Turns one number from an XML file into the frame timing and screen layout that other code reads
 * from globals. The number picks a table row, whose values are first copied into the globals;
 * frame counts and screen geometry are then worked out from that stored row, so the storing step
 * has to come first. The geometry is also passed on to the renderer's settings. The boot paths are
 * built separately and depend on none of this.
 */
#include "app/ApplicationSettings.h"

#include <cstdio>

#include "anim/motion/MotionDatabase.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "render/DisplaySettings.h"

namespace {

// The height stands before the width in a row, so 448 is a draw height. Rows 0 and 2 differ only
// in their frames per second, as do rows 1 and 3.
constexpr FrameRateRow kFrameRates[kFrameRateRows] = {
    {25, 15625.0f, 3, 512, 512, 636, 50},
    {30, 15734.0f, 2, 512, 448, 636, 50},
    {50, 15625.0f, 3, 512, 512, 636, 50},
    {60, 15734.0f, 2, 512, 448, 636, 50},
};

}  // namespace

// These starting values equal row 2 of the table, but the derived frame counts and the geometry
// stay zero until they are computed.
int ApplicationSettings::ms_frameRate = 2;
int ApplicationSettings::ms_framesPerSecond = 50;
float ApplicationSettings::ms_secondsPerFrame = 1.0f / 50.0f;

float gLineFrequency = 15625.0f;
int gVideoMode = 3;
int gDrawHeight = 512;
int gDrawWidth = 512;
int gDisplayX = 636;
int gDisplayY = 50;
int gFramesPerThirdSecond = 0;
int gFramesPerSecondAndAHalf = 0;
DisplayGeometry gDisplayGeometry{};

char gBootFolder[32];
char gBootDevice[16];
char gModuleFolder[64];
char gIopImagePath[96];
char gFileVersion[4];
char gEePackPath[64];
char gIopPackPath[64];

const FrameRateRow* GetFrameRateRow(int index) {
    return (index >= 0 && index < kFrameRateRows) ? &kFrameRates[index] : nullptr;
}

// The index is not checked here, so it must already be 0 to 3. Derived values are not refreshed:
// ApplyFrameRate and InitDisplayGeometry have to follow.
void SetFrameRate(int index) {
    const FrameRateRow& row = kFrameRates[index];
    ApplicationSettings::ms_frameRate = index;
    ApplicationSettings::ms_framesPerSecond = row.framesPerSecond;
    ApplicationSettings::ms_secondsPerFrame = 1.0f / static_cast<float>(row.framesPerSecond);
    gLineFrequency = row.lineFrequency;
    gVideoMode = row.videoMode;
    gDrawHeight = row.drawHeight;
    gDrawWidth = row.drawWidth;
    gDisplayX = row.displayX;
    gDisplayY = row.displayY;
}

void LoadApplicationSettings() {
    XmlFile settings("ApplicationSettings.xml");
    XmlNode* root = settings.RootNode();
    XmlNode* rate = root != nullptr ? root->SelectSingleNode("FRAME_RATE") : nullptr;
    // The lines below use rate without another test, so they rely on this call not returning.
    if (rate == nullptr) FatalErrorScreen("ApplicationSettings.xml: no FRAME_RATE element");
    int index = rate->NodeIntValue();
    if (GetFrameRateRow(index) == nullptr)
        FatalErrorf("ApplicationSettings.xml: FRAME_RATE %d is not one of 0 to %d", index, kFrameRateRows - 1);
    SetFrameRate(index);
    ApplyFrameRate();
    InitDisplayGeometry();
}

void ApplyFrameRate() {
    int fps = ApplicationSettings::ms_framesPerSecond;
    // Both counts use whole-number division: 50 frames per second give 16 and 75, 25 give 8 and
    // 37.
    gFramesPerThirdSecond = fps / 3;
    gFramesPerSecondAndAHalf = fps + fps / 2;
    SetMotionFrameRate(fps, ApplicationSettings::ms_secondsPerFrame);
}

DisplayGeometry ComputeDisplayGeometry(const FrameRateRow& row) {
    DisplayGeometry g{};
    g.offsetX = 640 - row.displayX;
    g.offsetY = 60 - row.displayY;
    g.drawWidth = row.drawWidth * 16;
    g.drawHeight = row.drawHeight * 16;
    // Half the width in sixteenths is width * 8. For 512 this gives 28672 to 36864, which is 1792
    // to 2304 in pixels.
    g.drawLeft = 0x8000 - row.drawWidth * 8;
    g.drawTop = 0x8000 - row.drawHeight * 8;
    g.drawRight = 0x8000 + row.drawWidth * 8;
    g.drawBottom = 0x8000 + row.drawHeight * 8;
    float w = static_cast<float>(row.drawWidth);
    float h = static_cast<float>(row.drawHeight);
    g.widthToHeight = w / h;
    g.heightToWidth = h / w;
    g.confirmBoxH = 5.0f / h;
    g.confirmBoxYStart = 4.0f / h;
    g.confirmBoxW = 30.0f / w;
    g.confirmBoxIndent = 2.0f / w;
    g.pixelX = 1.0f / w;
    g.pixelY = 1.0f / h;
    g.menuYStart = 50.0f / h;
    g.menuIndent = 180.0f / w;
    // The selection offsets: 20 / draw width, half the draw width twice,
    // 10 / h and 50 / h; the rest as the first.
    const float first = 20.0f / w;
    // Entries 1 and 2 are then overwritten with pixel counts (256 for a width of 512), while the
    // others are fractions of the draw size.
    for (float& offset : g.selectionOffsets) offset = first;
    g.selectionOffsets[1] = w * 0.5f;
    g.selectionOffsets[2] = w * 0.5f;
    g.selectionOffsets[3] = 10.0f / h;
    g.selectionOffsets[4] = 50.0f / h;
    g.fontPalScaler = row.drawHeight == 512 ? 1.14f : 1.0f;
    return g;
}

void InitDisplayGeometry() {
    const FrameRateRow& row = kFrameRates[ApplicationSettings::ms_frameRate];
    gDisplayGeometry = ComputeDisplayGeometry(row);
    // The rendering core's copy: the 2D drawing area (render/DisplaySettings.h
    // keeps its half width and half height about the centre) and the default
    // display position.
    DisplaySettings display = GetDisplaySettings();
    // In sixteenths of a pixel: 8192 / 2 = 4096, or 256 pixels for a 512 width.
    display.gsDrawWidth = uint32_t(gDisplayGeometry.drawWidth / 2);
    display.gsDrawHeight = uint32_t(gDisplayGeometry.drawHeight / 2);
    display.gsDrawLeft = uint32_t(gDisplayGeometry.drawLeft);
    display.gsDrawTop = uint32_t(gDisplayGeometry.drawTop);
    display.defaultDisplayX = row.displayX;
    display.defaultDisplayY = row.displayY;
    SetDisplaySettings(display);
}

// The order matters: the module folder is built from the device and boot folder, and the image
// path from the module folder, giving "cdrom0:\ZELHOME\MODULES\IOPRP280.IMG;1". The two pack paths
// carry no device.
void InitBootPaths() {
    std::snprintf(gBootFolder, sizeof gBootFolder, "%s", "\\ZELHOME");
    std::snprintf(gBootDevice, sizeof gBootDevice, "%s", "cdrom0:");
    std::snprintf(gModuleFolder, sizeof gModuleFolder, "%s%s\\MODULES\\", gBootDevice, gBootFolder);
    std::snprintf(gIopImagePath, sizeof gIopImagePath, "%sIOPRP280.IMG;1", gModuleFolder);
    std::snprintf(gFileVersion, sizeof gFileVersion, "%s", ";1");
    std::snprintf(gEePackPath, sizeof gEePackPath, "%s\\pack_ee.pak", gBootFolder);
    std::snprintf(gIopPackPath, sizeof gIopPackPath, "%s\\pack_iop.pak", gBootFolder);
}
