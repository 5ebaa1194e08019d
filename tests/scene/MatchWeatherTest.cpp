#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "camera/CameraStates.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "render/FogParams.h"
#include "render/ParticleSystem.h"
#include "scene/MatchWeather.h"
#include "scene/ParticleEntity.h"
#include "sound/SoundEvent.h"
#include "tests/common/CompiledDocument.h"

namespace match_weather_test {

std::string Weather(const char* name, int r, int nearDistance, int farDistance, const char* maxAmount) {
    return std::string("<") + name + "><COLOUR r='" + std::to_string(r) + "' g='2' b='3'/><DISTANCE near='" +
           std::to_string(nearDistance) + "' far='" + std::to_string(farDistance) + "'/><LIMITS min='0.1' max='" +
           maxAmount + "'/></" + name + ">";
}

// DEFAULT: red 10 by day, 11 by night; stadium 7: red 70 (its night has no
// SNOW); the fog's far end tells the weather apart.
const std::string kFogging =
    "<FOGGING><DEFAULT><DAY>" + Weather("CLEAR", 10, 100, 400, "0.3") + Weather("OVERCAST", 10, 90, 300, "0.4") +
    Weather("RAIN", 10, 40, 200, "0.6") + Weather("SNOW", 10, 20, 80, "0.8") + "</DAY><NIGHT>" +
    Weather("CLEAR", 11, 100, 401, "0.3") + Weather("RAIN", 11, 40, 201, "0.6") + Weather("SNOW", 11, 20, 81, "0.8") +
    "</NIGHT></DEFAULT><STADIUM ID='7'><DAY>" + Weather("RAIN", 70, 30, 150, "0.7") + "</DAY><NIGHT>" +
    Weather("RAIN", 71, 30, 151, "0.7") + "</NIGHT></STADIUM></FOGGING>";

const char kSystems[] =
    "<R><PARTICLE_SYSTEM><PLABEL>DROPS</PLABEL><START_COL>200,200,200</START_COL><END_COL>200,200,200</END_COL>"
    "<RADIUS>0.05,0</RADIUS><NUMBER>16</NUMBER><LIFE_RANGE>0.3,0</LIFE_RANGE>"
    "<EMITTER><TYPE>Point</TYPE><RATE>50</RATE></EMITTER></PARTICLE_SYSTEM></R>";

std::string Textures(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "<TEXTURE><LOW_EMISSION_RATE>" + std::to_string(10 * i) + "</LOW_EMISSION_RATE><HIGH_EMISSION_RATE>" +
             std::to_string(10 * i + 5) + "</HIGH_EMISSION_RATE></TEXTURE>";
    return s;
}

const char kOneSystem[] = "<R><PARTICLE_SYSTEM><RESOURCES>DROPS</RESOURCES></PARTICLE_SYSTEM></R>";

std::vector<std::string> gLoaded;
Texture* RecordLoad(const char* path) {
    gLoaded.push_back(path);
    return nullptr;
}

int Handlers() {
    EventManager& events = EventManager::ms_instance;
    return events.HandlerCount(events.IdOf<CameraChangedEvent>()) + events.HandlerCount(events.IdOf<Sound::Event>());
}

class MatchWeatherTest : public testing::Test {
protected:
    void SetUp() override {
        ResetFogState();
        MathUtil::SeedIntFastRand(1234);
        weather.Reset();
        weather.SetTextureLoader(RecordLoad);
        weather.SetReplayQuery(nullptr);
        gLoaded.clear();
        RegisterParticleSystem(new ParticleSystem(systems.Root()->FirstChild(), "", "test.xml"));
    }
    void TearDown() override {
        weather.Release();
        weather.Reset();
        weather.SetTextureLoader(nullptr);
        for (ParticleEntity* e : made) delete e;
        UnloadParticleResources();
        ResetFogState();
    }
    // The entities the weather made, which a scene would own.
    void Own() {
        for (ParticleEntity* e : weather.GetRainBackground()) made.push_back(e);
        if (weather.GetRainCamera() != nullptr) made.push_back(weather.GetRainCamera());
        for (ParticleEntity* e : weather.GetSnowSystems()) made.push_back(e);
    }
    MatchWeather::Match Match(int32_t kind, int32_t halfMinutes = 1) {
        MatchWeather::Match m;
        m.weather = kind;
        m.stadiumId = 7;
        m.halfMinutes = halfMinutes;
        m.framesPerSecond = 50;
        return m;
    }

    MatchWeather& weather = MatchWeather::Instance();
    test::Document systems{kSystems};
    test::Document fogging{kFogging};
    std::vector<ParticleEntity*> made;
};

// The fog comes from the stadium's element, else DEFAULT's, by time of day
// and weather; a document lacking the element leaves the fog as it was.
TEST_F(MatchWeatherTest, FogByStadiumTimeAndWeather) {
    struct Case {
        int32_t stadium, night, weather;
        bool found;
        uint8_t red;
        float nearDistance, farDistance, maxAmount;
    } cases[] = {
        {7, 0, MatchWeather::kRain, true, 70, 30, 150, 0.7f},
        {7, 1, MatchWeather::kRain, true, 71, 30, 151, 0.7f},
        {3, 0, MatchWeather::kRain, true, 10, 40, 200, 0.6f},  // unknown stadium: DEFAULT
        {3, 1, MatchWeather::kSnow, true, 11, 20, 81, 0.8f},
        {7, 0, MatchWeather::kSnow, false, 0, 0, 0, 0},      // stadium 7 has no SNOW
        {3, 1, MatchWeather::kOvercast, false, 0, 0, 0, 0},  // DEFAULT's night has no OVERCAST
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stadium " << c.stadium << " night " << c.night << " weather " << c.weather);
        ResetFogState();
        SetFogRange(5, 6);
        SetFogColour(1, 1, 1);
        EXPECT_EQ(MatchWeather::ReadFogSettings(fogging.Root(), c.stadium, c.night, c.weather), c.found);
        const FogState& fog = GetFogState();
        EXPECT_EQ(fog.colour[0], c.found ? c.red : 1);
        EXPECT_FLOAT_EQ(fog.start, c.found ? c.nearDistance : 5.0f);
        EXPECT_FLOAT_EQ(fog.end, c.found ? c.farDistance : 6.0f);
        if (c.found) {
            EXPECT_EQ(fog.colour[1], 2);
            EXPECT_EQ(fog.colour[3], 0x80);
            EXPECT_FLOAT_EQ(fog.nearAmount, 0.1f);
            EXPECT_FLOAT_EQ(fog.farAmount, c.maxAmount);
        }
    }
    EXPECT_FALSE(MatchWeather::ReadFogSettings(nullptr, 7, 0, MatchWeather::kRain));
}

// Clear and overcast matches make no systems and connect no handlers, but
// their wind still drifts, within its limits, from a direction drawn in
// [-50, 49] on x and z.
TEST_F(MatchWeatherTest, DryWeatherMakesNoSystemsButTheWindDrifts) {
    const int before = Handlers();
    for (const int32_t kind : {MatchWeather::kClear, MatchWeather::kOvercast}) {
        weather.Reset();
        MatchWeather::Documents docs;
        docs.fogging = fogging.Root();
        weather.Create(Match(kind), docs, nullptr);
        EXPECT_TRUE(weather.GetRainBackground().empty());
        EXPECT_TRUE(weather.GetSnowSystems().empty());
        EXPECT_EQ(weather.GetRainCamera(), nullptr);
        EXPECT_FALSE(weather.HandlersConnected());
        EXPECT_EQ(Handlers(), before);
        const Vector3& d = weather.GetWindDirection();
        EXPECT_GE(d.x, -50.0f);
        EXPECT_LE(d.x, 49.0f);
        EXPECT_GE(d.z, -50.0f);
        EXPECT_LE(d.z, 49.0f);
        EXPECT_EQ(d.y, 0.0f);
        float highest = 0.0f;
        for (int i = 0; i < 3000; ++i) {
            weather.Update();
            highest = std::max(highest, weather.GetWindStrength());
            ASSERT_GE(weather.GetWindStrength(), -MatchWeather::kWindStep);
            ASSERT_LE(weather.GetWindStrength(), MatchWeather::kWindLimit + MatchWeather::kWindStep);
        }
        EXPECT_GT(highest, 0.05f);
        EXPECT_FLOAT_EQ(std::fabs(weather.GetWindStep()), MatchWeather::kWindStep);
        // No intensity without rain or snow.
        EXPECT_EQ(weather.GetFrameCounter(), 0);
    }
}

// The first frame carries the whole start bonus, whatever the timeline; a
// match of no length still counts one frame and a peak width of at least
// one, so every intensity is a number in [0, 1].
TEST_F(MatchWeatherTest, IntensityStartsFullAndStaysANumber) {
    EXPECT_EQ(MatchWeather::MatchLengthInFrames(0, 50), 1);
    EXPECT_EQ(MatchWeather::MatchLengthInFrames(1, 50), 6000);
    EXPECT_EQ(MatchWeather::MatchLengthInFrames(45, 60), 324000);
    for (const int32_t halves : {0, 1, 45}) {
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(testing::Message() << "half minutes " << halves << " seed " << seed);
            weather.Reset();
            MathUtil::SeedIntFastRand(seed);
            weather.Create(Match(MatchWeather::kSnow, halves), MatchWeather::Documents{}, nullptr);
            EXPECT_GE(weather.GetPeakWidth(), 1.0f);
            EXPECT_FLOAT_EQ(weather.GetWeatherIntensity(0.0f), 1.0f);
            EXPECT_FLOAT_EQ(weather.GetIntensity(), 1.0f);
            for (const float frame : {1.0f, 100.0f, 1999.0f, 2000.0f, 50000.0f}) {
                const float v = weather.GetWeatherIntensity(frame);
                ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << frame << ": " << v;
            }
            weather.Release();
        }
    }
}

// Four pictures split the intensity in quarters: 0.6 shows the third, 1
// the last; each keeps its rates (the step scaled by the count); the first
// is the shader's own, the others are read from "resources/rain<i>.pim".
TEST_F(MatchWeatherTest, RainTexturesByIntensityBand) {
    test::Document background("<R><PARTICLE_SYSTEM><RESOURCES>DROPS</RESOURCES></PARTICLE_SYSTEM>" + Textures(4) +
                              "</R>");
    test::Document camera(kOneSystem);
    MatchWeather::Documents docs;
    docs.fogging = fogging.Root();
    docs.rainBackground = background.Root();
    docs.rainCamera = camera.Root();
    weather.Create(Match(MatchWeather::kRain), docs, nullptr);
    Own();
    ASSERT_EQ(weather.GetRainTextures().size(), 4u);
    EXPECT_FLOAT_EQ(weather.GetBandWidth(), 0.25f);
    EXPECT_EQ(gLoaded, (std::vector<std::string>{"resources/rain1.pim", "resources/rain2.pim", "resources/rain3.pim"}));
    EXPECT_FLOAT_EQ(weather.GetRainTextures()[2].lowRate, 20.0f);
    EXPECT_FLOAT_EQ(weather.GetRainTextures()[2].rateStep, 20.0f);
    const std::pair<float, int32_t> bands[] = {{0.0f, 0}, {0.24f, 0}, {0.25f, 1}, {0.6f, 2}, {0.99f, 3}, {1.0f, 3}};
    for (const auto& [intensity, index] : bands) EXPECT_EQ(weather.RainTextureFor(intensity), index) << intensity;
    // The first frame is at full strength: the heaviest picture.
    EXPECT_EQ(weather.GetRainTextureIndex(), 3);
    EXPECT_EQ(weather.GetRainBackground().size(), 1u);
    EXPECT_NE(weather.GetRainCamera(), nullptr);
    EXPECT_TRUE(weather.HandlersConnected());
}

// A rain document without TEXTURE elements leaves the rain's picture alone
// (no band, no index), while its rain still falls.
TEST_F(MatchWeatherTest, RainWithoutTexturesKeepsTheShadersPicture) {
    test::Document background(kOneSystem);
    MatchWeather::Documents docs;
    docs.rainBackground = background.Root();
    weather.Create(Match(MatchWeather::kRain), docs, nullptr);
    Own();
    EXPECT_TRUE(weather.GetRainTextures().empty());
    EXPECT_EQ(weather.RainTextureFor(0.6f), -1);
    for (int i = 0; i < 100; ++i) weather.Update();
    EXPECT_EQ(weather.GetRainTextureIndex(), -1);
    EXPECT_TRUE(gLoaded.empty());
    ASSERT_EQ(weather.GetRainBackground().size(), 1u);
    EXPECT_NE(weather.GetRainBackground()[0]->GetEmission(), 0);
}

// Over a whole match the rain over the pitch falls while the intensity is
// above 0.1 and stops at or below it; the camera's rain starts above 0.1
// and holds on until the intensity is all but gone.
TEST_F(MatchWeatherTest, RainFollowsTheIntensityOverAMatch) {
    test::Document background(kOneSystem);
    test::Document camera(kOneSystem);
    MatchWeather::Documents docs;
    docs.rainBackground = background.Root();
    docs.rainCamera = camera.Root();
    bool sawDry = false, sawHeld = false;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        weather.Release();
        weather.Reset();
        MathUtil::SeedIntFastRand(seed);
        weather.Create(Match(MatchWeather::kRain), docs, nullptr);
        Own();
        ParticleEntity* back = weather.GetRainBackground()[0];
        FollowEntity* follow = weather.GetRainCamera();
        bool cameraOn = true;
        for (int frame = 0; frame < 6000; ++frame) {
            weather.Update();
            const float v = weather.GetIntensity();
            ASSERT_EQ(back->GetEmission() != 0, v > 0.1f)
                << "seed " << seed << " frame " << frame << " intensity " << v;
            if (v > 0.1f) cameraOn = true;
            if (v <= 0.0001f) cameraOn = false;
            ASSERT_EQ(follow->GetEmission() != 0, cameraOn) << "seed " << seed << " frame " << frame;
            sawDry |= v <= 0.1f;
            sawHeld |= cameraOn && v <= 0.1f;
        }
    }
    EXPECT_TRUE(sawDry);
    EXPECT_TRUE(sawHeld);
}

// Under a full roof no rain or snow falls at any time, but the fog and the
// palettes are still set.
TEST_F(MatchWeatherTest, AFullRoofNeverEmits) {
    test::Document background(kOneSystem);
    test::Document camera(kOneSystem);
    for (const int32_t kind : {MatchWeather::kRain, MatchWeather::kSnow}) {
        weather.Release();
        weather.Reset();
        ResetFogState();
        MatchWeather::Documents docs;
        docs.fogging = fogging.Root();
        (kind == MatchWeather::kRain ? docs.rainBackground : docs.snowBackground) = background.Root();
        (kind == MatchWeather::kRain ? docs.rainCamera : docs.snowCamera) = camera.Root();
        MatchWeather::Match m = Match(kind);
        m.fullRoof = true;
        m.stadiumId = 3;
        weather.Create(m, docs, nullptr);
        Own();
        EXPECT_FLOAT_EQ(GetFogState().end, kind == MatchWeather::kRain ? 200.0f : 80.0f);
        std::vector<ParticleEntity*> all = weather.GetRainBackground();
        if (weather.GetRainCamera() != nullptr) all.push_back(weather.GetRainCamera());
        for (ParticleEntity* e : weather.GetSnowSystems()) all.push_back(e);
        ASSERT_EQ(all.size(), 2u);
        for (int frame = 0; frame < 3000; ++frame) {
            weather.Update();
            for (ParticleEntity* e : all) ASSERT_EQ(e->GetEmission(), 0) << "weather " << kind << " frame " << frame;
        }
    }
}

// The match restarting (sound code 6) starts the timeline again: the frame
// counter from 0 and the full start bonus; other codes change nothing. The
// handlers go with the release.
TEST_F(MatchWeatherTest, CodeSixRestartsTheTimeline) {
    const int before = Handlers();
    weather.Create(Match(MatchWeather::kSnow), MatchWeather::Documents{}, nullptr);
    EXPECT_EQ(Handlers(), before + 2);
    for (int i = 0; i < 2500; ++i) weather.Update();
    EXPECT_EQ(weather.GetFrameCounter(), 2501);
    EventManager::ms_instance.Emit(Sound::Event{5});
    EXPECT_EQ(weather.GetFrameCounter(), 2501);
    EventManager::ms_instance.Emit(Sound::Event{6});
    EXPECT_EQ(weather.GetFrameCounter(), 1);
    EXPECT_FLOAT_EQ(weather.GetIntensity(), 1.0f);
    weather.Release();
    EXPECT_EQ(Handlers(), before);
    EXPECT_FALSE(weather.HandlersConnected());
}

// A replay holds the weather still: neither the wind nor the intensity
// moves while one plays.
bool gReplaying = false;
bool Replaying() { return gReplaying; }

TEST_F(MatchWeatherTest, AReplayHoldsTheWeather) {
    weather.SetReplayQuery(Replaying);
    weather.Create(Match(MatchWeather::kSnow), MatchWeather::Documents{}, nullptr);
    gReplaying = true;
    for (int i = 0; i < 200; ++i) weather.Update();
    EXPECT_EQ(weather.GetFrameCounter(), 1);
    EXPECT_EQ(weather.GetWindStrength(), 0.0f);
    gReplaying = false;
    for (int i = 0; i < 200; ++i) weather.Update();
    EXPECT_EQ(weather.GetFrameCounter(), 201);
    weather.SetReplayQuery(nullptr);
}

}  // namespace match_weather_test
