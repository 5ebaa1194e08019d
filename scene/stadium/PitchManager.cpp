#include "scene/stadium/PitchManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kRain = 2, kSnow = 3;

}  // namespace

const char* const PitchManager::kStripeLabels[kPatterns][3] = {
    {"PITCH_STRIPES_VERT", "PITCH_STRIPES_HORIZ", nullptr},
    {"PITCH_STRIPES_DIAG_NXNZ", "PITCH_STRIPES_DIAG_PXNZ", nullptr},
    {"PITCH_STRIPES_VERT", "PITCH_STRIPES_HORIZ", "PITCH_STRIPES_CIRCULAR"},
    {"PITCH_STRIPES_VERT", nullptr, nullptr},
    {"PITCH_STRIPES_HORIZ", nullptr, nullptr},
};

int32_t PitchManager::StripePattern(uint8_t counter, int32_t weather) {
    if (counter == 15) return 3;
    if (counter == 31) return 4;
    const int32_t pattern = counter % 3;
    if (pattern == 2 && (weather == kRain || weather == kSnow)) return 1;
    return pattern;
}

PitchManager::Choice PitchManager::LoadResources(int32_t weather, int32_t stadiumKind, int32_t wearPicture) {
    Choice c;
    c.pattern = StripePattern(ms_counter, weather);
    c.mud = weather >= 1 && weather <= 3 ? 1 : 0;
    if (stadiumKind != kGrassOnlyKind)
        for (int i = 0; i < 3; ++i) c.stripes[i] = kStripeLabels[c.pattern][i];
    char label[32];
    std::snprintf(label, sizeof label, c.mud != 0 ? "PITCH_WEAR_MUD_%i" : "PITCH_WEAR_DRY_%i", wearPicture);
    c.wear = label;
    c.markings = stadiumKind != kGrassOnlyKind ? kMarkingsLabel : nullptr;
    ms_counter = uint8_t((ms_counter + 1) % 32);
    return c;
}

PitchManager::WearFade PitchManager::MakeWearFade(uint8_t counter, int32_t weather, uint32_t r1, uint32_t r2) {
    WearFade fade;
    fade.startMinute = float(30 - int32_t(r1 % 100) / 10);
    fade.endMinute = float(70 + int32_t(r2 % 100) / 10);
    if (weather == kRain) {
        fade.startIntensity = 70;
        fade.endIntensity = kFullIntensity;
    } else {
        static constexpr int32_t kSteady[4] = {60, 80, 110, 110};
        fade.startIntensity = fade.endIntensity = kSteady[counter % 4];
    }
    return fade;
}

int32_t PitchManager::WearFade::Intensity(int32_t minutes, int32_t seconds) const {
    const float span = endMinute - startMinute;
    float f = span > 0.0f ? (float(minutes) + float(seconds) / 60.0f - startMinute) / span : 1.0f;
    f = std::clamp(f, 0.0f, 1.0f);
    return int32_t(float(startIntensity) + float(endIntensity - startIntensity) * f + 0.5f);
}
