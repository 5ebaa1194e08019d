/*
 * Chooses the pitch's meshes for a match, loads them, builds the entities that draw them and keeps
 * pointers to those for later changes. LoadResources must run before ConstructEntities, which
 * looks the meshes up by the labels in the Choice. A counter from 0 to 31 moves on with each
 * choice and varies the stripes from one to the next. The entities call Forget from their
 * destructors, which keeps the stored pointers from dangling.
 */
#include "scene/stadium/PitchManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Print.h"
#include "render/Resource.h"
#include "render/ResourceFiles.h"
#include "render/RigidMesh.h"
#include "scene/SceneGraph.h"
#include "scene/stadium/PitchEntities.h"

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
    // 15 and 31 give the single-direction patterns; other counts cycle by three. Count 5 gives
    // pattern 2, the one with the circular mesh, but in rain or snow it falls back to 1.
    if (counter == 15) return 3;
    if (counter == 31) return 4;
    const int32_t pattern = counter % 3;
    if (pattern == 2 && (weather == kRain || weather == kSnow)) return 1;
    return pattern;
}

PitchManager::Choice PitchManager::LoadResources(int32_t weather, int32_t stadiumKind, int32_t wearPicture) {
    Choice c;
    c.pattern = StripePattern(ms_counter, weather);
    // Weather 1 also brings mud, although it leaves the stripe choice alone.
    c.mud = weather >= 1 && weather <= 3 ? 1 : 0;
    if (stadiumKind != kGrassOnlyKind)
        for (int i = 0; i < 3; ++i) c.stripes[i] = kStripeLabels[c.pattern][i];
    // Room enough: 15 characters of prefix, at most 11 for the number and the terminator make 27.
    char label[32];
    std::snprintf(label, sizeof label, c.mud != 0 ? "PITCH_WEAR_MUD_%i" : "PITCH_WEAR_DRY_%i", wearPicture);
    c.wear = label;
    c.markings = stadiumKind != kGrassOnlyKind ? kMarkingsLabel : nullptr;
    // Advanced only after the pattern was taken from it; 31 wraps to 0.
    ms_counter = uint8_t((ms_counter + 1) % 32);
    return c;
}

PitchManager::WearFade PitchManager::MakeWearFade(uint8_t counter, int32_t weather, uint32_t r1, uint32_t r2) {
    WearFade fade;
    // The integer division yields 0 to 9, so the start falls in minutes 21 to 30 and the end in 70
    // to 79: r1 = 57 gives 25. The end therefore comes after the start.
    fade.startMinute = float(30 - int32_t(r1 % 100) / 10);
    fade.endMinute = float(70 + int32_t(r2 % 100) / 10);
    if (weather == kRain) {
        fade.startIntensity = 70;
        fade.endIntensity = kFullIntensity;
    } else {
        static constexpr int32_t kSteady[4] = {60, 80, 110, 110};
        // Equal ends make the intensity constant; count 6 picks entry 2, which is 110.
        fade.startIntensity = fade.endIntensity = kSteady[counter % 4];
    }
    return fade;
}

int32_t PitchManager::WearFade::Intensity(int32_t minutes, int32_t seconds) const {
    const float span = endMinute - startMinute;
    // From minute 25 to 75, the time 37:30 gives 12.5 / 50 = 0.25, so a fade from 70 to 110 stands
    // at 80. An empty span counts as finished, and the clamp holds the end values outside it.
    float f = span > 0.0f ? (float(minutes) + float(seconds) / 60.0f - startMinute) / span : 1.0f;
    f = std::clamp(f, 0.0f, 1.0f);
    return int32_t(float(startIntensity) + float(endIntensity - startIntensity) * f + 0.5f);
}

PitchManager::Choice PitchManager::LoadResources(const char* file, const char* directory, int32_t weather,
                                                 int32_t stadiumKind, int32_t wearPicture) {
    Choice c = LoadResources(weather, stadiumKind, wearPicture);
    GameResources::OpenResourceFile(file, directory);
    auto load = [&](const char* label) {
        // A null label is skipped, and a mesh that won't load is logged without stopping the rest.
        if (label != nullptr && GameResources::LoadResource(label, directory) == nullptr)
            platform::Printf("Pitch: %s%s has no mesh %s\n", directory, file, label);
    };
    load(kGrassLabel);
    for (const char* stripes : c.stripes) load(stripes);
    load(c.wear.c_str());
    load(c.markings);
    GameResources::CloseResourceFile();
    return c;
}

namespace {

RigidMesh* MeshOf(const char* label) {
    // A missing resource or one of another type gives null, which AddMesh accepts by adding
    // nothing.
    return label != nullptr ? dynamic_cast<RigidMesh*>(GetRigidMesh(label)) : nullptr;
}

}  // namespace

void PitchManager::ConstructEntities(SceneGraph* scene, const Choice& choice, int32_t stadiumKind) {
    if (scene == nullptr) return;
    RigidMesh* stripes[3];
    for (int i = 0; i < 3; ++i) stripes[i] = MeshOf(choice.stripes[i]);
    ms_grass = new PitchGrassEntity(MeshOf(kGrassLabel), stripes);
    scene->AddEntity(ms_grass, 0);
    // On this kind the grass is the only entity made.
    if (stadiumKind == kGrassOnlyKind) return;
    ms_markings = new PitchMarkingsEntity(MeshOf(choice.markings));
    scene->AddEntity(ms_markings, 0);
    ms_wear = new PitchWearEntity(MeshOf(choice.wear.c_str()));
    scene->AddEntity(ms_wear, 0);
}

void PitchManager::Forget(const void* entity) {
    // Compared by address, so an entity that has since been replaced doesn't clear its successor's
    // pointer.
    if (entity == ms_grass) ms_grass = nullptr;
    if (entity == ms_markings) ms_markings = nullptr;
    if (entity == ms_wear) ms_wear = nullptr;
}

void PitchManager::SetWearIntensity(int32_t intensity) {
    if (ms_wear != nullptr) ms_wear->SetIntensity(intensity);
}

float PitchManager::GrassLodK(float drive) {
    float t = (drive - kLodDriveLow) / (kLodDriveHigh - kLodDriveLow);
    // A drive that is no number leaves the nearest K.
    t = t >= 0.0f ? std::min(t, 1.0f) : 0.0f;
    // Linear between the two ends and held at them outside: a drive midway gives the mean of near
    // and far.
    return kLodKNear + (kLodKFar - kLodKNear) * t;
}

void PitchManager::UpdateGrassLod() {
    // Without a source ms_lodK keeps its last value.
    if (ms_lodSource != nullptr) ms_lodK = GrassLodK(ms_lodSource());
}
