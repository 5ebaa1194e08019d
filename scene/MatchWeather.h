#pragma once
// The match's weather: the fog of the stadium, time of day and weather from
// "config/Fogging.xml", the palettes' brightness, the rain and snow particle
// entities (a background layer over the pitch and a layer that travels with
// the camera) whose emission follows an intensity that rises and falls once
// over the match, the rain background's texture chosen by that intensity,
// and the wind the scene's wind-blown objects read.
//
// The match's programs drive it: the in-game program resolves the weather
// when it is made (`ResolveMatchWeather`) and releases it when it goes
// (`ReleaseWeatherEffects`); the event props make the effects
// (`CreateWeatherEffects`); the match program advances it once a frame
// (`UpdateWeather`). The entities belong to the scene, which deletes them
// with the match; the arrays and the two event connections are this part's.
#include <cstdint>
#include <vector>

#include "core/Vector3.h"

class FogEntity;
class FollowEntity;
class ParticleEntity;
class SceneGraph;
class Texture;
class XmlNode;
struct CameraChangedEvent;
namespace Sound {
struct Event;
}

class MatchWeather {
public:
    enum Weather : int32_t { kClear = 0, kOvercast = 1, kRain = 2, kSnow = 3 };
    static constexpr const char* kFogDocument = "config/Fogging.xml";
    static constexpr const char* kRainBackground = "outgame/rainbackground.xml";
    static constexpr const char* kRainCamera = "outgame/raincamera.xml";
    static constexpr const char* kSnowBackground = "outgame/snowbackground.xml";
    static constexpr const char* kSnowCamera = "outgame/snowcamera.xml";
    static constexpr const char* kRainShader = "RainBackgroundShader";
    // The scene's run-time priorities of the background and camera layers.
    static constexpr uint32_t kBackgroundPriority = 0x1A, kCameraPriority = 0x0E;
    // Where the camera layers' emitters ride above the camera (metres).
    static constexpr float kRainCameraHeight = 10.0f, kSnowCameraHeight = 2.5f;
    static constexpr float kWindLimit = 0.7f, kWindStep = 0.01f;
    static constexpr int32_t kStartSeconds = 40;

    struct RainTexture {
        Texture* texture = nullptr;
        float lowRate = 0.0f;
        float rateStep = 0.0f;
    };

    // The documents the effects are made from (null: absent).
    struct Documents {
        const XmlNode* fogging = nullptr;
        const XmlNode* rainBackground = nullptr;
        const XmlNode* rainCamera = nullptr;
        const XmlNode* snowBackground = nullptr;
        const XmlNode* snowCamera = nullptr;
    };

    // What the weather reads of the match around it.
    struct Match {
        int32_t weather = kClear;
        int32_t stadiumId = 0;
        int32_t timeOfDay = 0;    // 0 day, 1 night
        int32_t halfMinutes = 0;  // the match-length setting
        int32_t framesPerSecond = 50;
        bool fullRoof = false;
    };

    using TextureLoader = Texture* (*)(const char* path);
    using ReplayQuery = bool (*)();

    static MatchWeather& Instance();

    // A rain texture i > 0 is read through this (default: the texture
    // manager's load).
    void SetTextureLoader(TextureLoader loader) { m_loadTexture = loader; }
    // No update while this answers true (a replay plays).
    void SetReplayQuery(ReplayQuery replay) { m_replay = replay; }
    // The stadium about to be played in has a full roof: no rain or snow
    // falls in it.
    void SetFullRoof(bool fullRoof) { m_stadiumFullRoof = fullRoof; }
    bool StadiumHasFullRoof() const { return m_stadiumFullRoof; }

    void Resolve(int32_t weather) { m_weather = weather; }
    // Fog, palettes, particle entities (added to the scene when there is
    // one), the wind's direction, the first intensity, and for rain and
    // snow the camera and sound handlers.
    void Create(const Match& match, const Documents& documents, SceneGraph* scene);
    // One frame: the wind drifts, then the intensity.
    void Update();
    // Frees the arrays and disconnects the handlers; the entities stay with
    // the scene.
    void Release();

    // The element of the fog document for the stadium (else DEFAULT), time
    // of day and weather; null when one of them is missing.
    static const XmlNode* FindFogElement(const XmlNode* root, int32_t stadiumId, int32_t timeOfDay, int32_t weather);
    // Sets the fog record from the element; false (fog unchanged) when the
    // document lacks it.
    static bool ReadFogSettings(const XmlNode* root, int32_t stadiumId, int32_t timeOfDay, int32_t weather);

    // frames = half minutes x 120 x frames per second, at least 1.
    static int32_t MatchLengthInFrames(int32_t halfMinutes, int32_t framesPerSecond);
    void RandomiseTimeline();
    float GetWeatherIntensity(float frame) const;
    void ApplyWeatherIntensity();
    void StopWeatherEffects();
    // The rain texture for an intensity: its band, at most the last.
    int32_t RainTextureFor(float intensity) const;

    void OnWeatherCameraEvent(const CameraChangedEvent& event);
    void OnWeatherSoundEvent(const Sound::Event& event);

    int32_t GetWeather() const { return m_weather; }
    float GetIntensity() const { return m_intensity; }
    int32_t GetFrameCounter() const { return m_frameCounter; }
    float GetPeakTime() const { return m_peakTime; }
    float GetPeakWidth() const { return m_peakWidth; }
    float GetWindStrength() const { return m_windStrength; }
    float GetWindStep() const { return m_windStep; }
    const Vector3& GetWindDirection() const { return m_windDirection; }
    const std::vector<RainTexture>& GetRainTextures() const { return m_rainTextures; }
    int32_t GetRainTextureIndex() const { return m_rainTextureIndex == kNoTexture ? -1 : m_rainTextureIndex; }
    float GetBandWidth() const { return m_bandWidth; }
    const std::vector<ParticleEntity*>& GetRainBackground() const { return m_rainBackground; }
    FollowEntity* GetRainCamera() const { return m_rainCamera; }
    const std::vector<ParticleEntity*>& GetSnowSystems() const { return m_snowSystems; }
    FogEntity* GetFogOverlay() const { return m_fogOverlay; }
    bool HandlersConnected() const { return m_connected; }
    // Test isolation: everything back to the start-up state.
    void Reset();

private:
    static constexpr uint8_t kNoTexture = 255;

    void LoadRainTextures(const XmlNode* root);
    void SetRainBackgroundTexture();
    void MakeSystems(const XmlNode* root, const char* document, bool follow, float height, SceneGraph* scene,
                     std::vector<ParticleEntity*>* into, FollowEntity** last);

    int32_t m_weather = kClear;
    float m_intensity = 0.0f;
    int32_t m_frameCounter = 0;
    float m_peakTime = 0.0f;
    float m_peakWidth = 1.0f;
    int32_t m_lengthFrames = 1;
    int32_t m_framesPerSecond = 50;
    bool m_fullRoof = false;
    bool m_stadiumFullRoof = false;
    float m_windStrength = 0.0f;
    float m_windStep = kWindStep;
    Vector3 m_windDirection{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<RainTexture> m_rainTextures;
    uint8_t m_rainTextureIndex = kNoTexture;
    float m_bandWidth = 1.0f;
    std::vector<ParticleEntity*> m_rainBackground;
    FollowEntity* m_rainCamera = nullptr;
    std::vector<ParticleEntity*> m_snowSystems;
    FogEntity* m_fogOverlay = nullptr;
    bool m_connected = false;
    TextureLoader m_loadTexture = nullptr;
    ReplayQuery m_replay = nullptr;
};

// The match's calls.
void ResolveMatchWeather();
void CreateWeatherEffects();
void UpdateWeather();
void ReleaseWeatherEffects();
