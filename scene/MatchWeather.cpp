/*
 * Sets up and drives a match's fog, rain or snow, palette brightness and wind through one shared
 * instance. Create reads the fog, draws a random peak for the storm, makes the particle entities
 * and applies a first intensity. Update then drifts the wind and has ApplyWeatherIntensity sample
 * the curve at the frame counter, advance the counter and switch emission. The palettes are not
 * touched per frame: camera changes and match restarts renew them from the last intensity. Entity
 * pointers held here are borrowed, so Release forgets them without deleting.
 */
#include "scene/MatchWeather.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "camera/CameraStates.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "core/ZelLibm.h"
#include "data/MatchData.h"
#include "data/Stadiums.h"
#include "gfx/GraphicUtils.h"
#include "gfx/TexManager.h"
#include "platform/Print.h"
#include "render/FogParams.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/View.h"
#include "scene/ParticleEntity.h"
#include "scene/SceneGraph.h"
#include "scene/stadium/FogEntity.h"
#include "sound/SoundEvent.h"

namespace {

const char* const kWeatherElements[4] = {"CLEAR", "OVERCAST", "RAIN", "SNOW"};

// The sound facade's code for a match that starts again.
constexpr int32_t kMatchRestarts = 6;
// Brightness at which rain and snow keep the palettes at their darkest.
constexpr float kLeastStormBrightness = 0.5f;
constexpr float kSnowBrightness = 0.7f;
// Below this the rain's background falls silent; the camera's layer holds
// on to the very end.
constexpr float kRainBackgroundThreshold = 0.1f, kRainCameraStop = 0.0001f;

// A negative id is a failed load and becomes null, which SetRainBackgroundTexture takes as a
// reason to leave the pass alone.
Texture* LoadFromDisc(const char* path) {
    const int id = TexManager::LoadTexture(path, Texture::kPath3, Texture::kPath3, nullptr, 0);
    return id >= 0 ? TexManager::GetTexture(id) : nullptr;
}

ShaderPass* RainPass() {
    Shader* shader = ShaderManager::ResolveShaderRef(MatchWeather::kRainShader);
    return shader != nullptr ? shader->FirstPass() : nullptr;
}

void ConnectHandlers(MatchWeather* weather) {
    EventManager::ms_instance.Connect(weather, &MatchWeather::OnWeatherCameraEvent);
    EventManager::ms_instance.Connect(weather, &MatchWeather::OnWeatherSoundEvent);
}

void DisconnectHandlers(MatchWeather* weather) {
    EventManager::ms_instance.Disconnect(weather, &MatchWeather::OnWeatherCameraEvent);
    EventManager::ms_instance.Disconnect(weather, &MatchWeather::OnWeatherSoundEvent);
}

// A missing element or child reads as 0, so a TEXTURE without rates gets a low rate and a step of
// 0.
int ChildInt(const XmlNode* element, const char* child) {
    const XmlNode* n = element != nullptr ? element->SelectSingleNode(child) : nullptr;
    return n != nullptr ? n->NodeIntValue() : 0;
}

}  // namespace

MatchWeather& MatchWeather::Instance() {
    static MatchWeather weather;
    return weather;
}

// The handlers are bound to this object and the assignment clears m_connected, so they must be
// disconnected first. The texture loader and the replay query are carried over the reset.
void MatchWeather::Reset() {
    if (m_connected) DisconnectHandlers(this);
    const TextureLoader loader = m_loadTexture;
    const ReplayQuery replay = m_replay;
    *this = MatchWeather();
    m_loadTexture = loader;
    m_replay = replay;
}

// ---- fog ----

const XmlNode* MatchWeather::FindFogElement(const XmlNode* root, int32_t stadiumId, int32_t timeOfDay,
                                            int32_t weather) {
    // The weather indexes kWeatherElements further down, so values outside 0 to 3 are refused
    // here.
    if (root == nullptr || weather < 0 || weather > 3) return nullptr;
    const XmlNode* stadium = nullptr;
    // The search ends at the first STADIUM with a matching ID; a later duplicate is ignored.
    for (const XmlNode* e = root->FirstChild(); e != nullptr && stadium == nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "STADIUM") != 0) continue;
        const XmlNode* id = e->GetAttribute("ID");
        // Stadium ids are unsigned bytes.
        if (id != nullptr && (id->AttributeIntValue() & 0xFF) == (stadiumId & 0xFF)) stadium = e;
    }
    // DEFAULT stands in only for a missing stadium. A stadium that is listed but lacks the time of
    // day or the weather gives null and does not fall back.
    if (stadium == nullptr) stadium = root->SelectSingleNode("DEFAULT");
    const XmlNode* time = stadium != nullptr ? stadium->SelectSingleNode(timeOfDay == 1 ? "NIGHT" : "DAY") : nullptr;
    return time != nullptr ? time->SelectSingleNode(kWeatherElements[weather]) : nullptr;
}

bool MatchWeather::ReadFogSettings(const XmlNode* root, int32_t stadiumId, int32_t timeOfDay, int32_t weather) {
    const XmlNode* element = FindFogElement(root, stadiumId, timeOfDay, weather);
    if (element == nullptr) {
        if (root != nullptr)
            platform::Printf("Weather: %s has no fog for stadium %d, %s, %s: the fog is left as it was\n", kFogDocument,
                         stadiumId, timeOfDay == 1 ? "NIGHT" : "DAY",
                         weather >= 0 && weather < 4 ? kWeatherElements[weather] : "?");
        return false;
    }
    auto attribute = [](const XmlNode* e, const char* name) {
        return e != nullptr ? e->GetAttribute(name) : nullptr;
    };
    // The three parts are applied independently, and an absent one keeps its earlier setting. A
    // missing colour channel counts as 0, whereas DISTANCE and LIMITS are skipped unless both of
    // their attributes are there.
    if (const XmlNode* colour = element->SelectSingleNode("COLOUR")) {
        auto channel = [&](const char* name) {
            const XmlNode* a = attribute(colour, name);
            return uint8_t(std::clamp(a != nullptr ? a->AttributeIntValue() : 0, 0, 255));
        };
        SetFogColour(channel("r"), channel("g"), channel("b"));
    }
    if (const XmlNode* distance = element->SelectSingleNode("DISTANCE")) {
        const XmlNode* nearA = attribute(distance, "near");
        const XmlNode* farA = attribute(distance, "far");
        if (nearA != nullptr && farA != nullptr)
            SetFogRange(float(nearA->AttributeIntValue()), float(farA->AttributeIntValue()));
    }
    if (const XmlNode* limits = element->SelectSingleNode("LIMITS")) {
        const XmlNode* minA = attribute(limits, "min");
        const XmlNode* maxA = attribute(limits, "max");
        if (minA != nullptr && maxA != nullptr) SetFogAmounts(minA->AttributeFloatValue(), maxA->AttributeFloatValue());
    }
    return true;
}

// ---- the intensity ----

int32_t MatchWeather::MatchLengthInFrames(int32_t halfMinutes, int32_t framesPerSecond) {
    // A match of no length would draw below 0 and divide by a zero width.
    const int64_t frames = int64_t(halfMinutes & 0xFF) * 120 * std::max(framesPerSecond, 1);
    // A setting of 5 at 50 frames per second gives 5 x 120 x 50 = 30000. Only the low byte of the
    // setting counts, so 256 acts as 0 and yields 1 frame. The product is formed in 64 bits and
    // cut to the int32_t range.
    return int32_t(std::clamp<int64_t>(frames, 1, INT32_MAX));
}

// The peak falls on any frame of the match and the width lies between a quarter and just under
// half of its length: for 30000 frames, 7500 to 14999. m_lengthFrames must be set before this
// runs.
void MatchWeather::RandomiseTimeline() {
    const uint32_t length = uint32_t(std::max(m_lengthFrames, 1));
    const uint32_t quarter = length / 4;
    m_peakTime = float(MathUtil::IntFastRand(length));
    m_peakWidth = float(quarter + MathUtil::IntFastRand(std::max(quarter, 1u)));
    // Under 4 frames the quarter is 0 and the draw can be 0 too; GetWeatherIntensity divides by
    // this width.
    if (m_peakWidth < 1.0f) m_peakWidth = 1.0f;
}

// The curve is a cosine around the peak, raised by 0.5 and cut to 0..1. It therefore holds 1 up to
// 2/3 of a width from the peak and first reaches 0 at 4/3: with a width of 7500, at 5000 and 10000
// frames.
float MatchWeather::GetWeatherIntensity(float frame) const {
    const float d = std::fabs(std::trunc(frame - m_peakTime));
    float value = std::max(ZelLibm::Cosf(d / m_peakWidth * 3.14159265f * 0.5f) + 0.5f, 0.0f);
    const float start = float(kStartSeconds * m_framesPerSecond);
    // The opening 40 seconds get a bonus that shrinks from 1 to 0, so a match starts at full
    // intensity wherever the peak lies. At 50 frames per second it spans 2000 frames, and frame
    // 500 gains 0.75.
    if (frame < start) value += 1.0f - frame / start;
    return std::min(value, 1.0f);
}

int32_t MatchWeather::RainTextureFor(float intensity) const {
    if (m_rainTextures.empty()) return -1;
    // With four textures a band is 0.25 wide: 0.6 gives 2.4 and so index 2, while 1.0 gives 4 and
    // is held to 3.
    const float band = std::max(intensity, 0.0f) / m_bandWidth;
    return std::min(int32_t(band), int32_t(m_rainTextures.size()) - 1);
}

void MatchWeather::ApplyWeatherIntensity() {
    if (m_weather != kRain && m_weather != kSnow) return;
    // Under a full roof emission is ended on every call, and neither the intensity nor the frame
    // counter moves.
    if (m_fullRoof) {
        StopWeatherEffects();
        return;
    }
    // Sampled before the counter advances, so the first call after a start or restart sees frame
    // 0.
    m_intensity = GetWeatherIntensity(float(m_frameCounter));
    ++m_frameCounter;
    if (m_weather == kRain) {
        const int32_t index = RainTextureFor(m_intensity);
        // The shader pass is touched only when the band changes. After loading, the index is
        // kNoTexture, which no band can equal, so the first call sets a texture.
        if (index >= 0 && uint8_t(index) != m_rainTextureIndex) {
            m_rainTextureIndex = uint8_t(index);
            SetRainBackgroundTexture();
        }
        // Emission is tested first so that a system is started or ended at a crossing, not again
        // every frame.
        for (ParticleEntity* e : m_rainBackground) {
            if (m_intensity > kRainBackgroundThreshold && e->GetEmission() == 0)
                e->InitEmission(ParticleEntity::kForever, nullptr);
            else if (m_intensity <= kRainBackgroundThreshold && e->GetEmission() != 0) e->EndEmission(false);
        }
        // The camera layer starts above 0.1 but ends only at 0.0001. At 0.05 in a fading storm the
        // background has stopped and this layer still runs; in a rising one neither has begun.
        if (m_rainCamera != nullptr) {
            if (m_intensity > kRainBackgroundThreshold && m_rainCamera->GetEmission() == 0)
                m_rainCamera->InitEmission(ParticleEntity::kForever, nullptr);
            else if (m_intensity <= kRainCameraStop && m_rainCamera->GetEmission() != 0)
                m_rainCamera->EndEmission(false);
        }
        return;
    }
    // Snow is only started here. An intensity of 0 does not end it; StopWeatherEffects does.
    for (ParticleEntity* e : m_snowSystems)
        if (m_intensity > 0.0f && e->GetEmission() == 0) e->InitEmission(ParticleEntity::kForever, nullptr);
}

void MatchWeather::StopWeatherEffects() {
    if (m_weather == kRain) {
        for (ParticleEntity* e : m_rainBackground) e->EndEmission(false);
        if (m_rainCamera != nullptr) m_rainCamera->EndEmission(false);
    } else {
        // This list holds the snow's camera layer as well as its background, whereas rain keeps
        // its camera system in m_rainCamera.
        for (ParticleEntity* e : m_snowSystems) e->EndEmission(false);
    }
}

// ---- rain textures ----

void MatchWeather::LoadRainTextures(const XmlNode* root) {
    m_rainTextures.clear();
    m_rainTextureIndex = kNoTexture;
    std::vector<const XmlNode*> elements;
    for (const XmlNode* e = root != nullptr ? root->FirstChild() : nullptr; e != nullptr; e = e->NextSibling())
        if (std::strcmp(e->NodeName(), "TEXTURE") == 0) elements.push_back(e);
    // No TEXTURE elements: the rain shader keeps its own texture.
    if (elements.empty()) return;
    // At most 254 textures, so that an index fits in a byte and never equals kNoTexture.
    const size_t count = std::min<size_t>(elements.size(), kNoTexture - 1);
    m_bandWidth = 1.0f / float(count);
    const ShaderPass* pass = RainPass();
    for (size_t i = 0; i < count; ++i) {
        RainTexture t;
        const int low = ChildInt(elements[i], "LOW_EMISSION_RATE"), high = ChildInt(elements[i], "HIGH_EMISSION_RATE");
        t.lowRate = float(low);
        // The step is a slope per unit of intensity. Rates of 100 and 300 with four textures give
        // 200 x 4 = 800, which is a rise of 200 across a band 0.25 wide.
        t.rateStep = float(high - low) * float(count);
        // Band 0 takes the texture the pass holds now, so loading must come before
        // SetRainBackgroundTexture replaces it. The others are read from rain1.pim onwards.
        if (i == 0) {
            t.texture = pass != nullptr ? pass->texture : nullptr;
        } else {
            char path[64];
            std::snprintf(path, sizeof path, "resources/rain%zu.pim", i);
            t.texture = (m_loadTexture != nullptr ? m_loadTexture : LoadFromDisc)(path);
        }
        m_rainTextures.push_back(t);
    }
}

void MatchWeather::SetRainBackgroundTexture() {
    // This also catches kNoTexture and an empty list.
    if (m_rainTextureIndex >= m_rainTextures.size()) return;
    Texture* texture = m_rainTextures[m_rainTextureIndex].texture;
    ShaderPass* pass = RainPass();
    // After a failed load the pass keeps its previous texture. The index has already moved on, so
    // there is no second attempt until the band changes again.
    if (pass != nullptr && texture != nullptr) pass->texture = texture;
}

// ---- making and releasing ----

void MatchWeather::MakeSystems(const XmlNode* root, const char* document, bool follow, float height,
                               SceneGraph* scene, std::vector<ParticleEntity*>* into, FollowEntity** last) {
    // A null root, meaning an absent document, makes no systems.
    for (const XmlNode* e = root != nullptr ? root->FirstChild() : nullptr; e != nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "PARTICLE_SYSTEM") != 0) continue;
        ParticleEntity* entity = nullptr;
        if (follow) {
            auto* f = new FollowEntity(e, document, Vector3(0.0f, height, 0.0f, 0.0f));
            if (last != nullptr) *last = f;
            entity = f;
        } else {
            entity = new ParticleEntity(e, document);
        }
        if (into != nullptr) into->push_back(entity);
        if (scene != nullptr) scene->AddEntity(entity, follow ? kCameraPriority : kBackgroundPriority);
    }
}

void MatchWeather::Create(const Match& match, const Documents& documents, SceneGraph* scene) {
    m_weather = match.weather;
    m_framesPerSecond = std::max(match.framesPerSecond, 1);
    m_lengthFrames = MatchLengthInFrames(match.halfMinutes, m_framesPerSecond);
    m_fullRoof = match.fullRoof;
    m_frameCounter = 0;
    // Needs the match length and frame rate stored above.
    RandomiseTimeline();
    const bool fogged = ReadFogSettings(documents.fogging, match.stadiumId, match.timeOfDay, m_weather);
    if (m_weather == kClear) SetPaletteBrightness(0.0f);
    if (m_weather == kOvercast) SetPaletteBrightness(1.0f);
    // Rain without a background PARTICLE_SYSTEM gets no textures and no camera layer either,
    // though its brightness and handlers are still set up below.
    if (m_weather == kRain && documents.rainBackground != nullptr &&
        documents.rainBackground->SelectSingleNode("PARTICLE_SYSTEM") != nullptr) {
        LoadRainTextures(documents.rainBackground);
        MakeSystems(documents.rainBackground, kRainBackground, false, 0.0f, scene, &m_rainBackground, nullptr);
        MakeSystems(documents.rainCamera, kRainCamera, true, kRainCameraHeight, scene, nullptr, &m_rainCamera);
    }
    if (m_weather == kSnow) {
        SetPaletteBrightness(kSnowBrightness);
        MakeSystems(documents.snowBackground, kSnowBackground, false, 0.0f, scene, &m_snowSystems, nullptr);
        MakeSystems(documents.snowCamera, kSnowCamera, true, kSnowCameraHeight, scene, &m_snowSystems, nullptr);
        // What lies beyond the fog's far end goes into the fog's picture
        // (the sky and the far stands, which the distance fog leaves).
        if (fogged && scene != nullptr) {
            // The overlay takes over at the far distance ReadFogSettings has just set, hence the
            // test that it succeeded.
            m_fogOverlay = new FogEntity(GetFogState().end);
            scene->AddEntity(m_fogOverlay, kBackgroundPriority);
        }
    }
    // Each component is a whole number from -50 to 49, and the vector is not normalised.
    const float windX = float(MathUtil::IntFastRand(100)) - 50.0f;
    const float windZ = float(MathUtil::IntFastRand(100)) - 50.0f;
    m_windDirection = Vector3(windX, 0.0f, windZ, 1.0f);
    // Must precede the brightness below, which reads m_intensity. Without a full roof this is
    // frame 0, where the intensity is 1.
    ApplyWeatherIntensity();
    if (m_weather == kRain || m_weather == kSnow) {
        SetPaletteBrightness(std::max(m_intensity, kLeastStormBrightness));
        ConnectHandlers(this);
        m_connected = true;
    }
}

void MatchWeather::Update() {
    // Returning before anything moves freezes the wind and the frame counter, so the storm resumes
    // where it was.
    if (m_replay != nullptr && m_replay()) return;
    // The strength moves by 0.01 in about three frames of four. The limits are tested before the
    // step, so it can pass 0 or 0.7 by less than one step.
    if ((m_windStrength < kWindLimit && m_windStep > 0.0f) || (m_windStrength > 0.0f && m_windStep < 0.0f)) {
        if (MathUtil::IntFastRand(4) != 0) m_windStrength += m_windStep;
    }
    // The drift turns round in about one frame of fifteen. This is drawn even while the strength
    // rests at a limit, since a reversed step is what lets it leave.
    if (MathUtil::IntFastRand(15) == 0) m_windStep = -m_windStep;
    ApplyWeatherIntensity();
}

// An Update after this finds empty lists and a null camera system, so it touches no entity. The
// weather and the curve keep their values.
void MatchWeather::Release() {
    m_rainTextures.clear();
    m_rainTextures.shrink_to_fit();
    m_rainTextureIndex = kNoTexture;
    m_rainBackground.clear();
    m_rainBackground.shrink_to_fit();
    m_rainCamera = nullptr;
    m_snowSystems.clear();
    m_snowSystems.shrink_to_fit();
    m_fogOverlay = nullptr;
    if (m_connected) {
        DisconnectHandlers(this);
        m_connected = false;
    }
}

// Uses the intensity of the last update and computes nothing new, so the palettes follow the storm
// in steps, at camera changes, and never drop below 0.5.
void MatchWeather::OnWeatherCameraEvent(const CameraChangedEvent&) {
    SetPaletteBrightness(std::max(m_intensity, kLeastStormBrightness));
}

void MatchWeather::OnWeatherSoundEvent(const Sound::Event& event) {
    if (event.code != kMatchRestarts) return;
    // A restarted match gets a new curve from frame 0. The intensity is applied before the
    // brightness, which would otherwise use the value from before the restart.
    RandomiseTimeline();
    m_frameCounter = 0;
    ApplyWeatherIntensity();
    SetPaletteBrightness(std::max(m_intensity, kLeastStormBrightness));
}

// ---- the match's calls ----

void ResolveMatchWeather() {
    MatchSettings::WeatherType& weather = gMatchData.settings.weather;
    // Resolving comes first because the line after it copies `current`, which CreateWeatherEffects
    // later reads back through GetWeather.
    weather.ResolveWeather();
    MatchWeather::Instance().Resolve(weather.current);
}

void CreateWeatherEffects() {
    MatchWeather& weather = MatchWeather::Instance();
    MatchWeather::Match match;
    match.weather = weather.GetWeather();
    match.stadiumId = Stadiums::m_PickedStadium.id;
    // Has to run before `current` is compared on the next line.
    gMatchData.settings.timeOfDay.ResolveTimeOfDay();
    match.timeOfDay = gMatchData.settings.timeOfDay.current == MatchSettings::TimeOfDayType::kNight ? 1 : 0;
    match.halfMinutes = gMatchData.halfMinutes;
    match.framesPerSecond = View::FramesPerSecond();
    match.fullRoof = weather.StadiumHasFullRoof();
    // Only the documents this weather reads are opened.
    XmlFile fogging(MatchWeather::kFogDocument);
    // Declared outside the branch so that both files are still alive when Create walks the nodes
    // taken from them.
    XmlFile background, camera;
    MatchWeather::Documents documents;
    documents.fogging = fogging.RootNode();
    if (match.weather == MatchWeather::kRain || match.weather == MatchWeather::kSnow) {
        const bool rain = match.weather == MatchWeather::kRain;
        background.Load(rain ? MatchWeather::kRainBackground : MatchWeather::kSnowBackground);
        camera.Load(rain ? MatchWeather::kRainCamera : MatchWeather::kSnowCamera);
        (rain ? documents.rainBackground : documents.snowBackground) = background.RootNode();
        (rain ? documents.rainCamera : documents.snowCamera) = camera.RootNode();
    }
    weather.Create(match, documents, SceneGraph::m_pInstance);
    const FogState& fog = GetFogState();
    platform::Printf(
        "Weather: %s, stadium %d, %s, fog %g to %g m (%g to %g) colour %d %d %d, %zu rain textures, %zu rain and %zu "
        "snow systems%s, wind (%g, %g), intensity %.3f, peak at frame %g over %g\n",
        match.weather >= 0 && match.weather < 4 ? kWeatherElements[match.weather] : "?", match.stadiumId,
        match.timeOfDay == 1 ? "night" : "day", fog.start, fog.end, fog.nearAmount, fog.farAmount, fog.colour[0],
        fog.colour[1], fog.colour[2], weather.GetRainTextures().size(),
        weather.GetRainBackground().size() + (weather.GetRainCamera() != nullptr ? 1 : 0),
        weather.GetSnowSystems().size(), match.fullRoof ? " under a full roof" : "", weather.GetWindDirection().x,
        weather.GetWindDirection().z, weather.GetIntensity(), weather.GetPeakTime(), weather.GetPeakWidth());
}

void UpdateWeather() { MatchWeather::Instance().Update(); }

void ReleaseWeatherEffects() { MatchWeather::Instance().Release(); }
