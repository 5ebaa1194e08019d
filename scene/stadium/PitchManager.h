#pragma once
// The pitch's surface as a match chooses it: the mowing-stripe pattern
// (by a counter of matches kept between them, and the weather), the wet
// pitch's mud, the wear picture, the markings, and the wear that fades in
// over the match clock. The pitch's meshes are the labelled resources of
// the stadium's pitch document; its three entities (scene/stadium/
// PitchEntities.h) draw them through the pitch renderers
// (scene/MeshRenderers.h).
#include <cstdint>
#include <string>

class PitchGrassEntity;
class PitchMarkingsEntity;
class PitchWearEntity;
class SceneGraph;

class PitchManager {
public:
    static constexpr int kPatterns = 5;
    // The stripe meshes' labels of each pattern (A, B, C; null: none).
    static const char* const kStripeLabels[kPatterns][3];
    static constexpr const char* kMarkingsLabel = "PITCH_MARKINGS";
    static constexpr const char* kGrassLabel = "PITCH_GRASS";
    // A stadium of this kind has grass only: no stripes, markings or wear.
    static constexpr int32_t kGrassOnlyKind = 2;
    static constexpr int32_t kFullIntensity = 128;

    // What a match uses.
    struct Choice {
        int32_t pattern = 0;
        uint8_t mud = 0;
        const char* stripes[3] = {nullptr, nullptr, nullptr};
        std::string wear;             // "PITCH_WEAR_MUD_n" or "PITCH_WEAR_DRY_n"
        const char* markings = nullptr;
    };

    // The counter runs 0 to 31 and moves on at every load.
    static uint8_t GetCounter() { return ms_counter; }
    static void SetCounter(uint8_t counter) { ms_counter = uint8_t(counter % 32); }

    // The pattern of a counter value: 15 gives 3, 31 gives 4, else by the
    // counter mod 3, the circular pattern 2 becoming the diagonal 1 in rain
    // or snow.
    static int32_t StripePattern(uint8_t counter, int32_t weather);
    // Chooses the surface for the weather and the stadium's kind and wear
    // picture number, and moves the counter on.
    static Choice LoadResources(int32_t weather, int32_t stadiumKind, int32_t wearPicture);

    // The wear's fade for this match: in rain from 70 to 128 between a
    // start minute (30 less up to 9.9) and an end minute (70 plus up to
    // 9.9), r1 and r2 below 100; otherwise fixed by the counter mod 4.
    struct WearFade {
        float startMinute = 30.0f, endMinute = 70.0f;
        int32_t startIntensity = kFullIntensity, endIntensity = kFullIntensity;
        // The intensity (0-128) at the match clock.
        int32_t Intensity(int32_t minutes, int32_t seconds) const;
    };
    static WearFade MakeWearFade(uint8_t counter, int32_t weather, uint32_t r1, uint32_t r2);

    // Opens directory + file (the stadium's pitch document), chooses as
    // LoadResources above, loads the chosen meshes by label and closes the
    // document; a label the document lacks is logged and left out.
    static Choice LoadResources(const char* file, const char* directory, int32_t weather, int32_t stadiumKind,
                                int32_t wearPicture);
    // Adds the grass entity (with the chosen stripes), and unless the
    // stadium is of the grass-only kind the markings and the wear entity,
    // to the scene graph at priority 0 (the graph owns them). A mesh not
    // loaded leaves its entity without it.
    static void ConstructEntities(SceneGraph* scene, const Choice& choice, int32_t stadiumKind);
    static PitchGrassEntity* Grass() { return ms_grass; }
    static PitchMarkingsEntity* Markings() { return ms_markings; }
    static PitchWearEntity* Wear() { return ms_wear; }
    // The entities' destructors let go of them.
    static void Forget(const void* entity);
    // The wear's intensity now (nothing without a wear entity).
    static void SetWearIntensity(int32_t intensity);

    // The grass texture's level of detail: K runs from -9.0 to -10.25 as
    // the driving value (the current camera's focal length) runs from 4 to
    // 20; L stays 0.
    static constexpr float kLodKNear = -9.0f, kLodKFar = -10.25f;
    static constexpr float kLodDriveLow = 4.0f, kLodDriveHigh = 20.0f;
    static float GrassLodK(float drive);
    // Where the driving value comes from (null: K stays as it is).
    static void SetLodSource(float (*source)()) { ms_lodSource = source; }
    // Each frame the grass is submitted: K from the source.
    static void UpdateGrassLod();
    // L and K in sixteenths, as the grass renderer writes them.
    static int32_t GrassLodL() { return 0; }
    static int32_t GrassLodK16() { return int32_t(ms_lodK * 16.0f); }

private:
    static inline uint8_t ms_counter = 0;
    static inline float ms_lodK = kLodKNear;
    static inline float (*ms_lodSource)() = nullptr;
    static inline PitchGrassEntity* ms_grass = nullptr;
    static inline PitchMarkingsEntity* ms_markings = nullptr;
    static inline PitchWearEntity* ms_wear = nullptr;
};
