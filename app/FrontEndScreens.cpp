/*
 * Puts full-screen pictures on the display without the frame loop. The main thread picks a file
 * name from version and language, uploads the picture, sets up the display ramps and installs a
 * blank callback. From then on the callback steps the ramp and reports through the caller's flag,
 * while the main thread only polls. The matching remove function has to run before that flag's
 * storage goes away, because the callback reads it on every blank.
 */
#include "app/FrontEndScreens.h"

#include <atomic>
#include <cstdio>

#include "app/ApplicationSettings.h"
#include "app/GameSettings.h"
#include "app/Languages.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/StartUpText.h"
#include "core/Controller.h"
#include "core/DmaStream.h"
#include "core/InputDevice.h"
#include "core/MathUtil.h"
#include "core/VSyncInts.h"
#include "gfx/BitMap.h"
#include "gfx/MoviePlayer.h"
#include "gfx/Texture.h"
#include "menu/text/Fonts.h"
#include "menu/text/TextTable.h"
#include "platform/Disc.h"
#include "platform/Gs.h"
#include "platform/RealTimeClock.h"
#include "platform/VBlank.h"
#include "render/DisplayEnv.h"
#include "render/View.h"
#include "sound/SoundInterface.h"

int64_t gScreenShiftX = 0;
int64_t gScreenShiftY = 0;

const IntroSlice kIntroSliceTable[kIntroSlices] = {{225, 30}, {265, 132}, {318, 159}};

namespace {

constexpr uint64_t kPmodeHidden = 0xE7;
constexpr uint64_t kBgcolorLoading = 0x80010101;
constexpr int kDisplayWidth = 640;
constexpr int32_t kRampStep = 20480;           // 5 levels a blank
constexpr int32_t kLoadingBStep = -51200;      // -12.5 levels a blank
// Levels are held in 4096ths: 255 * 4096 = 0xFF000, and the step of 20480 is 5 * 4096.
constexpr int32_t kFullLevel = 0xFF000;

// The intro's state: written by the main thread before the callback is
// installed, then only by the callback.
struct IntroState {
    // Index into kIntroSliceTable; it equals kIntroSlices once the last slice has ended.
    int slice = 0;
    // First picture line of the current slice: 0, then 225, then 225 + 265 = 490.
    int line = 0;
    uint8_t pixelFormat = 0;
    // The caller's flag, stored after the other fields; null makes the callback do nothing.
    std::atomic<volatile int*> done{nullptr};
};
IntroState gIntro;

std::atomic<volatile int*> gLoadingDone{nullptr};
// The loading or features picture the display shows, for the text drawn over it.
ShownPicture gShownPicture;

int ScreenHeight() { return gDrawHeight; }

bool ReadClock(uint8_t (&record)[8]) { return platform::ReadRealTimeClock(record); }

// Reads the picture and sends it to video memory at once; the picture stays
// there after the bitmap and the texture are gone. Answers its size and format.
void SendPicture(const char* path, const char* textureName, int* width, int* height, uint8_t* format) {
    BitMap bitmap;
    bitmap.InitPim(path);
    bitmap.RebuildUploadPackets();
    {
        // The full-screen pictures go where the display reads: video address 0.
        Texture texture(textureName, bitmap);
        texture.PlaceAt(0);
        texture.SendToVramImmediately();
        // Synchronised inside the scope, while the texture and the bitmap that feed the transfer
        // still exist.
        SynchroniseGsPaths();
    }
    *width = bitmap.m_width;
    *height = bitmap.m_height;
    *format = bitmap.m_pixelFormat;
    bitmap.FreeDeepData();
}

// Runs on the blank. While Put answers nonzero the current slice is still in its ramp; on 0 the
// next slice is set up, or the flag is raised after the last one. Once the flag is 1 it returns
// early until it is removed.
void IntroCallback(int) {
    volatile int* done = gIntro.done.load();
    if (done == nullptr || *done != 0) return;
    if (gPulseDisplayEnv.Put() != 0) return;
    const int previous = gIntro.slice;
    if (++gIntro.slice >= kIntroSlices) {
        *done = 1;
        return;
    }
    // The slices are stacked, so the next one starts below the full height of the slice that just
    // ended.
    gIntro.line += kIntroSliceTable[previous].height;
    const IntroSlice& next = kIntroSliceTable[gIntro.slice];
    gPulseDisplayEnv.Set(0, gIntro.pixelFormat, 0, uint64_t(gIntro.line), kDisplayWidth, uint64_t(next.height));
    // Centres the slice vertically: with a screen height of 512 the second slice starts at 256 -
    // 132 = 124, plus the shift.
    gPulseDisplayEnv.SetOffset(uint64_t(gScreenShiftX), uint64_t(gScreenShiftY + ScreenHeight() / 2 - next.halfHeight));
    gPulseDisplayEnv.Reset();
    // Put again in the same blank, so the new slice takes over at once instead of one blank later.
    gPulseDisplayEnv.Put();
}

void LoadingCallback(int) {
    volatile int* done = gLoadingDone.load();
    if (done == nullptr || *done != 0) return;
    if (gUpDisplayEnv.Put() != 0) return;
    *done = 1;
}

// Common path of the loading and features screens. It waits for a blank and changes the display
// mode before the upload, because the new picture overwrites the video memory the display reads.
void ShowFullScreenPicture(const std::string& name, const char* textureName, volatile int* done) {
    LogPrintf(kLogInfo, "Screen %s\n", name.c_str());
    int width = 0, height = 0;
    uint8_t format = 0;
    const int fps = ApplicationSettings::ms_framesPerSecond;
    SynchroniseGsPaths();
    platform::WaitVBlank();

    platform::GsWritePrivileged(platform::GsPriv::Pmode, kPmodeHidden);
    platform::GsWritePrivileged(platform::GsPriv::Bgcolor, kBgcolorLoading);
    SendPicture(name.c_str(), textureName, &width, &height, &format);
    // Kept for DrawLoadingScreenText, which runs long after the bitmap is gone.
    gShownPicture = {width, height, format};

    for (DisplayEnv* env : {static_cast<DisplayEnv*>(&gUpDisplayEnv), static_cast<DisplayEnv*>(&gDownDisplayEnv)}) {
        env->Set(0, format, 0, 0, uint64_t(width), uint64_t(height));
        env->SetOffset(uint64_t(gScreenShiftX), uint64_t(gScreenShiftY));
    }
    gUpDisplayEnv.step = kRampStep;
    // Starting below zero delays the fade-in: at 5 levels a step the climb to 0 takes fps steps,
    // and the climb from 0 to 255 another 51.
    gUpDisplayEnv.start = gUpDisplayEnv.current = -5 * fps * 4096;
    gUpDisplayEnv.end = kFullLevel;
    gDownDisplayEnv.step = kLoadingBStep;
    gDownDisplayEnv.start = gDownDisplayEnv.current = kFullLevel;
    gDownDisplayEnv.end = 0;

    *done = 0;
    // The flag is cleared before its address is published, and the callback is installed last, so
    // a blank can't raise the flag only to have it cleared again.
    gLoadingDone.store(done);
    VSyncInts::SetVSyncFunction(VSyncInts::kBlankStart, LoadingCallback);
}

const char* CurrentTextLabel() {
    const Language* language = Languages::Instance().GetLanguage(KzGameSettings::m_Language);
    return language->TextLabel();
}

}  // namespace

void SetScreenShift(int64_t x, int64_t y) {
    gScreenShiftX = x;
    gScreenShiftY = y;
}

void RefreshScreenShift() {
    int x = 0, y = 0;
    View::GetDisplayOffset(&x, &y);
    SetScreenShift(x - gDisplayX, y - gDisplayY);
}

// Versions 1, 2 and 4 have one label whatever the language. Version 3 adds a prefix, so "german"
// becomes "kwad_german"; other versions use the language's label alone.
std::string ScreenPictureLabel(int version, const char* textLabel) {
    switch (version) {
        case 1: return "vor";
        case 2: return "aus";
        case 3: return std::string("kwad") + "_" + textLabel;
        case 4: return "irish";
        default: return textLabel;
    }
}

// Version 2 gives "screens/intro_pal_aus.pim" in any language. Version 9 has a separate name for
// English and puts the other languages' labels after "qam_".
std::string IntroPictureName(int version, const char* textLabel) {
    const std::string label = ScreenPictureLabel(version, textLabel);
    if (version == 9)
        return label == "english" ? "screens/intro_pal_american.pim" : "screens/intro_pal_qam_" + label + ".pim";
    return "screens/intro_pal_" + label + ".pim";
}

// Version 1 chooses by variant and ignores the label; the other versions ignore the variant.
// Version 3 with "german" gives "\screens\Jq_loading_kwad_german.pim".
std::string LoadingPictureName(int version, const char* textLabel, unsigned variant) {
    const std::string label = ScreenPictureLabel(version, textLabel);
    char name[128];
    if (version == 1)
        std::snprintf(name, sizeof name, "\\screens\\Kz_loading_vor_v%u.pim", variant);
    else if (version == 9)
        std::snprintf(name, sizeof name, "\\screens\\Kz_loading_american_%s.pim", label.c_str());
    else
        std::snprintf(name, sizeof name, "\\screens\\Jq_loading_%s.pim", label.c_str());
    return name;
}

std::string FeaturesPictureName(int version, const char* textLabel) {
    const std::string label = ScreenPictureLabel(version, textLabel);
    char name[128];
    std::snprintf(name, sizeof name, version == 9 ? "\\screens\\Kz_features_american_%s.pim"
                                                  : "\\screens\\Kz_features_%s.pim",
                  label.c_str());
    return name;
}

unsigned LoadingPictureVariant() {
    MathUtil::SeedIntFastRandFromRtc(ReadClock);
    MathUtil::gLastSeed = MathUtil::NextSeed(MathUtil::gLastSeed);
    // The remainder is 0 to 2, so the variant is 1 to 3: a state of 7 gives 7 % 3 + 1 = 2.
    return MathUtil::gLastSeed % 3u + 1u;
}

namespace {

// Polled by the movie player; a nonzero answer ends the movie. The frame loop isn't running then,
// so the pads have to be read here.
int SkipOnStart(const MovieReadRing*) {
    UpdateInputDevices();
    for (Controller* pad : gController)
        if (pad != nullptr && (pad->Pressed() & kPadStart) != 0) {
            // Uses up the press, so that the START which skipped the movie doesn't also act on
            // what comes next.
            pad->ClearPressed();
            return 1;
        }
    return 0;
}

}  // namespace

int MovieVolume() {
    const Sound::FaderSet& faders = Sound::FaderSet::Instance();
    const int fader = faders.Find("MENUMUSIC");
    if (fader < 0) return 0x3FFF;
    // The fraction is cut off: a level of 0.5 gives 8191 of 16383.
    return int(0x3FFF * faders.GetLevel(fader));
}

void PlayIntroMovie() {
    const std::string path = MoviePlayerFileName(kIntroMovieFile).path;
    std::string hostPath;
    // A disc without the movie is a normal case: return before the volume source is set or
    // anything is played.
    if (!platform::MapDiscPath(path.c_str(), &hostPath)) return;
    LogPrintf(kLogInfo, "Movie %s\n", path.c_str());
    SetMovieVolumeSource(MovieVolume);
    const uint64_t start = platform::VBlankCount();
    PlayFullScreenMovie(kIntroMovieFile, SkipOnStart);
    const MoviePlaybackReport& r = LastMoviePlayback();
    LogPrintf(kLogSteps, "Start-up 28: movie %d x %d, %zu pictures decoded, %zu shown, %d missed%s, %llu blanks\n",
              r.width, r.height, r.decoded.size(), r.shown.size(), r.missed, r.skipped ? ", skipped" : "",
              static_cast<unsigned long long>(platform::VBlankCount() - start));
}

void ShowIntroScreens(volatile int* done) {
    const std::string name = IntroPictureName(KzGameSettings::m_GameVersion, CurrentTextLabel());
    LogPrintf(kLogInfo, "Screen %s\n", name.c_str());
    int width = 0, height = 0;
    uint8_t format = 0;
    SynchroniseGsPaths();
    SendPicture(name.c_str(), "IntroScreen", &width, &height, &format);
    platform::WaitVBlank();
    platform::GsWritePrivileged(platform::GsPriv::Pmode, kPmodeHidden);

    const int fps = ApplicationSettings::ms_framesPerSecond;
    const IntroSlice& first = kIntroSliceTable[0];
    gPulseDisplayEnv.Set(0, format, 0, 0, uint64_t(width), uint64_t(first.height));
    gPulseDisplayEnv.SetOffset(uint64_t(gScreenShiftX + (kDisplayWidth - width) / 2),
                               uint64_t(gScreenShiftY + ScreenHeight() / 2 - first.halfHeight));
    gPulseDisplayEnv.step = kRampStep;
    gPulseDisplayEnv.start = 0;
    // The peak lies above full level to hold the picture. At 50 frames a second it is 255 + 250 =
    // 505 levels, so the ramp spends 50 steps above 255 going up and 50 coming down.
    gPulseDisplayEnv.peak = static_cast<int32_t>((255.0 + 2.5 * (2 * fps)) * 4096.0);
    // Ends below zero to leave a dark gap between slices: at 50 frames a second, 125 levels or 25
    // more steps.
    gPulseDisplayEnv.end = -5 * (fps / 2) * 4096;
    gPulseDisplayEnv.Reset();

    gIntro.slice = 0;
    gIntro.line = 0;
    gIntro.pixelFormat = format;
    *done = 0;
    // The slice state and the cleared flag have to be in place before this store, since the
    // callback changes them from the next blank on.
    gIntro.done.store(done);
    VSyncInts::SetVSyncFunction(VSyncInts::kBlankStart, IntroCallback);
}

// Does nothing when the callback isn't installed, so it can be called twice. The callback is taken
// out before its flag pointer is cleared.
void RemoveIntroCallback() {
    if (!VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankStart, IntroCallback)) return;
    VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankStart, IntroCallback);
    gIntro.done.store(nullptr);
}

void ShowLoadingScreen(volatile int* done) {
    const int version = KzGameSettings::m_GameVersion;
    // The variant is drawn only for version 1, so other versions leave the random generator's
    // state alone.
    const unsigned variant = version == 1 ? LoadingPictureVariant() : 0;
    ShowFullScreenPicture(LoadingPictureName(version, CurrentTextLabel(), variant), "TitleScreen", done);
}

void ShowFeaturesScreen(volatile int* done) {
    ShowFullScreenPicture(FeaturesPictureName(KzGameSettings::m_GameVersion, CurrentTextLabel()), "FeaturesScreen",
                          done);
}

void RemoveLoadingCallback() {
    if (!VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankStart, LoadingCallback)) return;
    VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankStart, LoadingCallback);
    gLoadingDone.store(nullptr);
}

// Draws over the picture last recorded by ShowFullScreenPicture, so one of its two screens has to
// be shown first.
uint32_t DrawLoadingScreenText() {
    // White through the font's grey ramp: 0x80 is the texel's own colour.
    return DrawTextOverPicture(gShownPicture, GetText(kLoadingTextId), kMainFontSlot, kLoadingTextBaseline,
                               0x80808080u);
}

int IntroSliceShown() { return gIntro.slice; }
// Stays at 490 after the last slice, because the callback returns before adding that slice's
// height.
int IntroFrameBufferLine() { return gIntro.line; }
