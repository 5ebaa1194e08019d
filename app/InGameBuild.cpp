// The in-game program's constructor and destructor: the match is built in a
// fixed order, since later steps find what earlier ones registered by name.
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/framework/AiInterface.h"
#include "ai/framework/Pitch.h"
#include "anim/layer/AnimationLayer.h"
#include "app/ApplicationSettings.h"
#include "app/GameSettings.h"
#include "app/InGameComponents.h"
#include "app/InGameProgram.h"
#include "render/MainLoadingBar.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "app/InGameResources.h"
#include "app/InGameScene.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/MatchKits.h"
#include "app/MatchProgram.h"
#include "app/ProgramManager.h"
#include "ball/CollisionSet.h"
#include "camera/CameraDirector.h"
#include "camera/CameraStates.h"
#include "camera/CutsceneManager.h"
#include "camera/replay/ReplayTape.h"
#include "core/EventManager.h"
#include "core/FileSystem.h"
#include "core/MathUtil.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "data/Stadiums.h"
#include "gfx/BitMap.h"
#include "gfx/KitClash.h"
#include "gfx/OverlaySprite.h"
#include "gfx/PimWriter.h"
#include "gfx/ScreenBufferTextures.h"
#include "gfx/TexManager.h"
#include "manage/match/MatchAdmin.h"
#include "menu/text/TextTable.h"
#include "manage/match/MatchManager.h"
#include "menu/Menu.h"
#include "render/LightSet.h"
#include "render/ClothMesh.h"
#include "render/LensFlare.h"
#include "render/ParticleSystem.h"
#include "render/PreloadedFiles.h"
#include "render/References.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "render/LayeredGrass.h"
#include "render/ResourceFiles.h"
#include "render/ShaderManager.h"
#include "scene/character/AnimEntity.h"
#include "scene/character/CutsceneEntity.h"
#include "scene/stadium/BallEntity.h"
#include "render/RigidMesh.h"
#include "scene/CrowdFlags.h"
#include "scene/CrowdFlares.h"
#include "scene/LinesmanFlags.h"
#include "scene/SceneGraph.h"
#include "scene/stadium/CornerEntity.h"
#include "scene/stadium/StadiumScreenEntity.h"
#include "scene/stadium/AdvertsEntity.h"
#include "scene/stadium/CloudShadowEntity.h"
#include "scene/stadium/ShadowMap.h"
#include "scene/stadium/StadiumEntity.h"
#include "scene/stadium/StadiumSection.h"
#include "camera/CameraControl.h"
#include "camera/GameCamera.h"
#include "app/CutscenePeople.h"
#include "scene/OfficialEntity.h"
#include "scene/stadium/DynamicPitchSkidManager.h"
#include "scene/stadium/BreathEntity.h"
#include "scene/stadium/FlashEntity.h"
#include "scene/PlayerEntity.h"
#include "scene/stadium/PitchEntities.h"
#include "scene/stadium/PitchManager.h"
#include "scene/stadium/SkidMudEntity.h"
#include "scene/MatchWeather.h"
#include "scene/GoalNetEntity.h"
#include "scene/GoalNetModel.h"
#include "scene/MeshRenderers.h"
#include "scene/StadiumLayout.h"
#include "scene/crowd/CrowdManager.h"
#include "scene/VertAnimEntity.h"
#include "screens/InGameMenuManager.h"
#include "screens/ScreenWipe.h"
#include "sound/modules/GameSfxModule.h"
#include "sound/SoundEvent.h"
#include "sound/SoundInterface.h"

using namespace InGameResources;

namespace {

constexpr const char* kStadiumFolderSuffix = "/";
constexpr const char* kCollisionLabel = "CollisionVolume";
constexpr const char* kGoalsMesh = "STADIUM_GOALS";
constexpr const char* kFlagsFolder = "resources/global/Flags/";
constexpr const char* kWavingFrames = "resources/global/Flag_anim/_FLAG_WAVING.pim";
constexpr const char* kSprayTemplate = "ParticleSkidMud";
using MatchKits::kKeeperShirtTemplate;
using MatchKits::kKeeperSleeveTemplate;
using MatchKits::kShirtTemplate;
using MatchKits::kSleeveTemplate;

// The match's picture work buffers (manager faces): they back their
// bitmaps until the match ends.
void* gFaceImages[4] = {};

BitMap* LoadPicture(const std::string& path) {
    BitMap* bitmap = new BitMap(true);
    bitmap->InitPim(path.c_str());
    return bitmap;
}

// Streamed on path 3 like every image the match draws.
void LoadNamedPicture(const char* name, const std::string& path) {
    TexManager::AddTex(LoadPicture(path), name, Texture::kPath3, Texture::kPath3, nullptr, true);
}

// A picture of the disc under a texture name; one missing is logged and
// skipped.
bool LoadDiscPicture(const char* path, const char* name) {
    if (!FileSystem::FileExists(path)) {
        LogPrintf(kLogInfo, "Match: no picture %s on the disc\n", path);
        return false;
    }
    LoadNamedPicture(name, path);
    return true;
}

// The skid marks' manager with the textures of the stadium's type and the
// weather from the skids' configuration (none without it: untextured marks).
DynamicPitchSkidManager* MakeSkidManager(int32_t weather) {
    const std::string directory = DynamicPitchSkidManager::kDirectory;
    const std::string configuration = directory + DynamicPitchSkidManager::kConfiguration;
    DynamicPitchSkidManager::Images images;
    char compiled[128];
    if (XmlCompiledName(configuration.c_str(), compiled, sizeof compiled) && FileSystem::FileExists(compiled)) {
        XmlFile document(configuration.c_str());
        images = DynamicPitchSkidManager::ChooseImages(
            document.RootNode(), DynamicPitchSkidManager::StadiumTypeName(Stadiums::m_PickedStadium.region),
            DynamicPitchSkidManager::WeatherName(weather));
    } else {
        LogPrintf(kLogInfo, "Match: no %s on the disc: skid marks untextured\n", configuration.c_str());
    }
    Texture* texture = nullptr;
    if (!images.skid.empty() && LoadDiscPicture((directory + images.skid).c_str(), images.skid.c_str()))
        texture = TexManager::GetNamedTexture(images.skid.c_str());
    if (!images.dust.empty()) LoadDiscPicture((directory + images.dust).c_str(), images.dust.c_str());
    ParticleSysTemplate* mud = FindParticleSysTemplate(SkidMudEntity::kTemplate);
    // The spray takes the dust picture of the stadium and weather; so does
    // the mud when its recipe names no picture of its own (the mud's bursts
    // would otherwise lose the dust picture as soon as a spray recipe
    // exists).
    ParticleSysTemplate* spray = FindParticleSysTemplate(kSprayTemplate);
    if (Texture* dust = images.dust.empty() ? nullptr : TexManager::GetNamedTexture(images.dust.c_str())) {
        if (spray != nullptr) spray->texture = dust;
        if (mud != nullptr && mud->texture == nullptr) mud->texture = dust;
    }
    LogPrintf(kLogInfo, "Match: skid marks %s, dust %s, mud %s, spray %s\n", images.skid.empty() ? "-" : images.skid.c_str(),
              images.dust.empty() ? "-" : images.dust.c_str(), mud != nullptr ? "yes" : "no",
              spray != nullptr ? "yes" : "no");
    return new DynamicPitchSkidManager(texture, mud);
}

// One side's stadium flag: its own picture when there is one, else one
// composed on the layer template in the side's flag colours (`design` picks
// the template's pattern), else the side's stock flag.
void LoadFlag(const char* name, const std::string& label, const LayerTemplate* templ, const LayerData& colours,
              int design, const char* stock) {
    const std::string own = std::string(kFlagsFolder) + "Stadium/Stadium_" + label + ".pim";
    BitMap* composed = nullptr;
    if (!label.empty() && FileSystem::FileExists(own.c_str())) {
        LoadNamedPicture(name, own);
    } else if (templ != nullptr && (composed = MatchKits::ComposeFlag(*templ, colours, design)) != nullptr) {
        TexManager::AddTex(composed, name, Texture::kPath3, Texture::kPath3, nullptr, true);
    } else {
        LoadNamedPicture(name, std::string(kFlagsFolder) + "Stadium/Stadium_" + stock + ".pim");
    }
}

// The label of a country id in "stats/countries.xml", "" when not listed.
std::string CountryLabel(const XmlNode* root, int id) {
    if (root == nullptr) return "";
    XmlNodeList areas;
    root->SelectNodes("AREA", areas);
    while (XmlNode* area = areas.NextNode()) {
        const XmlNode* idNode = area->SelectSingleNode("ID");
        const XmlNode* label = area->SelectSingleNode("LABEL");
        if (idNode && label && idNode->NodeIntValue() == id) return label->NodeStringValue();
    }
    return "";
}

void LoadSky(int32_t weather) {
    XmlFile doc("resources/global/sky/sky.xml");
    const char* name = WeatherName(weather);
    const XmlNode* element = name ? doc.RootNode()->SelectSingleNode(name) : nullptr;
    if (const char* pick = PickRandomChildText(element, "PIM")) {
        LoadNamedPicture("_override_sky.pim", std::string("resources/global/sky/") + pick);
        LogPrintf(kLogInfo, "Match: sky %s\n", pick);
    }
}

void LoadStewards() {
    XmlFile doc("resources/global/steward/steward.xml");
    for (int i = 1; i <= 2; ++i) {
        // Room for any int: the compiler cannot always see the loop's bound.
        char element[24], texture[48];
        std::snprintf(element, sizeof element, "STEWARD%d", i);
        std::snprintf(texture, sizeof texture, "_override_steward%d.pim", i);
        if (const char* pick = PickRandomChildText(doc.RootNode()->SelectSingleNode(element), "PIM")) {
            LoadNamedPicture(texture, std::string("resources/global/steward/") + pick);
            LogPrintf(kLogInfo, "Match: steward %d %s\n", i, pick);
        }
    }
}

void LoadCrowdFlags(int32_t crowdValue) {
    XmlFile countries("stats/countries.xml");
    int size = 0;
    void* layers = FileSystem::FileExists("resources/global/Flags/flags.lyr2")
                       ? LoadFile_func(nullptr, "resources/global/Flags/flags.lyr2", &size)
                       : nullptr;
    LayerTemplate templ;
    if (layers != nullptr) templ = LayerTemplate::Read(layers, uint32_t(size), "resources/global/Flags/flags.lyr2");
    const LayerTemplate* flagTemplate = layers != nullptr ? &templ : nullptr;
    const char sideLetter[2] = {'H', 'A'};
    const char* stock[2] = {"homeflag", "awayflag"};
    std::string labels[2];
    for (int side = 0; side < 2; ++side) {
        const StaticTeamData& team = gMatchData.Team(side);
        // Teams outside the database have no country.
        labels[side] = team.teamId >= 0 ? CountryLabel(countries.RootNode(), team.countryId) : "";
        char first[16], second[16], third[16];
        std::snprintf(first, sizeof first, "_FLAG%c1.pim", sideLetter[side]);
        std::snprintf(second, sizeof second, "_FLAG%c2.pim", sideLetter[side]);
        std::snprintf(third, sizeof third, "_FLAG%c.pim", sideLetter[side]);
        // The team's pattern by its flag option, the country's by its id.
        LoadFlag(first, team.fileName, flagTemplate, team.flag, team.flagOption, stock[side]);
        TexManager::SetTextureAlias(first, third);
        if (!labels[side].empty())
            LoadFlag(second, labels[side], flagTemplate, team.flag, team.countryId, stock[side]);
        else
            TexManager::SetTextureAlias(first, second);
    }
    const bool away = NeutralFlagsAreAway(crowdValue);
    TexManager::SetTextureAlias(away ? "_FLAGA1.pim" : "_FLAGH1.pim", "_FLAGN1.pim");
    TexManager::SetTextureAlias(away ? "_FLAGA2.pim" : "_FLAGH2.pim", "_FLAGN2.pim");
    const int32_t version = KzGameSettings::m_GameVersion;
    const char* edition = version == 9 ? "qam" : (version == 10 || version == 11) ? "japzel" : "zel";
    LoadNamedPicture("_FLAGN.pim", std::string(kFlagsFolder) + "Stadium/" + edition + ".pim");
    const char* waving[2] = {"_FLAGWAVINGH.pim", "_FLAGWAVINGA.pim"};
    for (int side = 0; side < 2; ++side) {
        const std::string unique = std::string(kFlagsFolder) + "Unique/Unique_" + labels[side] + ".pim";
        BitMap* composed = nullptr;
        if (!labels[side].empty() && FileSystem::FileExists(unique.c_str()))
            LoadNamedPicture(waving[side], unique);
        else if (flagTemplate != nullptr &&
                 (composed = MatchKits::ComposeFlag(*flagTemplate, gMatchData.Team(side).flag,
                                                    gMatchData.Team(side).flagOption)) != nullptr)
            TexManager::AddTex(composed, waving[side], Texture::kPath3, Texture::kPath3, nullptr, true);
        else
            LoadNamedPicture(waving[side], kWavingFrames);
    }
    TexManager::SetTextureAlias(away ? waving[1] : waving[0], "_FLAGWAVINGN.pim");
    if (layers) Free(layers);
}

// The managers' tops for the cut-scenes: each team's manager's layer
// template composed in his team's colour as "_manager_top%d.pim", and the
// trophy presenter's black jacket as "_manager_top2.pim", each where the
// disc has its template (the cut-scene people's dressing takes them).
void ComposeManagerTops() {
    struct Top {
        std::string path;
        uint8_t colour[3];
    };
    Top tops[3] = {{CutsceneEntity::ManagerTopTemplate(0), {}}, {CutsceneEntity::ManagerTopTemplate(1), {}},
                   {CutsceneEntity::kPresenterJacket, {20, 20, 24}}};
    for (int team = 0; team < 2; ++team) CutsceneEntity::ManagerTopColour(team, tops[team].colour);
    int made = 0;
    for (int i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "_manager_top%d.pim", i);
        if (tops[i].path.empty() || TexManager::GetTexId(name) >= 0 || !FileSystem::FileExists(tops[i].path.c_str()))
            continue;
        int size = 0;
        void* file = LoadFile_func(nullptr, tops[i].path.c_str(), &size);
        const LayerTemplate templ = LayerTemplate::Read(file, uint32_t(size), tops[i].path.c_str());
        if (BitMap* top = MatchKits::ComposeInColour(templ, tops[i].colour, MatchKits::kTextureSide)) {
            TexManager::AddTex(top, name, Texture::kPath3, Texture::kPath3, nullptr, true);
            ++made;
        }
        Free(file);
    }
    LogPrintf(kLogInfo, "Match: %d managers' tops composed\n", made);
}

// Every kit of the match as textures; the goalkeepers' templates when the
// disc has them.
void ComposeMatchKits(const LayerTemplate& shirt, const LayerTemplate& sleeve, int officialKit) {
    void* keeperFiles[2] = {};
    LayerTemplate keeper[2];
    const char* keeperPaths[2] = {kKeeperShirtTemplate, kKeeperSleeveTemplate};
    for (int i = 0; i < 2; ++i) {
        if (!FileSystem::FileExists(keeperPaths[i])) continue;
        int size = 0;
        keeperFiles[i] = LoadFile_func(nullptr, keeperPaths[i], &size);
        keeper[i] = LayerTemplate::Read(keeperFiles[i], uint32_t(size), keeperPaths[i]);
    }
    // The officials' kit pictures of the chosen colour when the disc has
    // them; the officials' slot is composed otherwise.
    OfficialEntity::m_eOfficialKit = OfficialEntity::Kit(officialKit);
    // A whistle in an official's animation is heard once.
    OfficialEntity::SetWhistleSound([](const OfficialEntity&) { EventManager::ms_instance.Emit(WhistleEvent{0}); });
    // The characters' resources before any character is made (the
    // officials' collar drawn here).
    if (AiAnimEntity::LoadResources(MathUtil::IntFastRand(2)) > 0) {
        const Texture* shirt = TexManager::GetPotentiallyNullNamedTexture("_kit4_shirt.pim");
        if (shirt != nullptr && shirt->Bitmap() != nullptr)
            LogPrintf(kLogInfo, "Match: kit %d shirt %06X (%s)\n", MatchKits::kOfficialsSlot,
                      MatchKits::ShirtColour(*shirt->Bitmap()),
                      OfficialEntity::KitPicture(OfficialEntity::m_eOfficialKit, false).c_str());
    }
    const SingleKitData officials = OfficialKitInColour(officialKit);
    const int made = MatchKits::ComposeKitTextures(gMatchData.HomeTeam(), gMatchData.AwayTeam(), officials, shirt,
                                                   sleeve, keeperFiles[0] ? &keeper[0] : nullptr,
                                                   keeperFiles[1] ? &keeper[1] : nullptr, KzGameSettings::m_GameVersion);
    LogPrintf(kLogInfo, "Match: %d kit textures composed, %d low kit textures\n", made,
              MatchKits::MakeLowKitTextures());
    ComposeManagerTops();
    for (void* file : keeperFiles)
        if (file) Free(file);
}

// The four manager faces at 64 x 64 with 256-colour palettes.
void MakeManagerFaces() {
    static const char* const kNames[4] = {"RED_MANAGER_FACE_HOME.pim", "RED_MANAGER_FACE_AWAY.pim",
                                          "RED_ASSISTANT_FACE_HOME.pim", "RED_ASSISTANT_FACE_AWAY.pim"};
    for (int i = 0; i < 4; ++i) {
        const int t = gMatchData.Team(i & 1).teamId < 0 ? 0 : gMatchData.Team(i & 1).teamId;
        RgbImage image = ManagerHeadImage(t % 25, t % 3, t % 2);
        HalveToAtMost(image, kManagerFaceSize);
        const PaletteImage face = Quantise(image);
        PimImage pim;
        pim.formatCode = 3;
        pim.width = static_cast<uint16_t>(face.width);
        pim.height = static_cast<uint16_t>(face.height);
        pim.clut.resize(256 * 4);
        for (int c = 0; c < 256; ++c) {
            for (int k = 0; k < 3; ++k) pim.clut[4 * c + k] = face.palette[3 * c + k];
            pim.clut[4 * c + 3] = 0x80;
        }
        pim.levels.push_back(face.indices);
        const std::vector<uint8_t> bytes = WritePim(pim);
        gFaceImages[i] = MallocAligned(16, static_cast<unsigned>(bytes.size()));
        std::memcpy(gFaceImages[i], bytes.data(), bytes.size());
        BitMap* bitmap = new BitMap(false);
        bitmap->InitPim(gFaceImages[i], static_cast<uint32_t>(bytes.size()), kNames[i]);
        TexManager::AddTex(bitmap, kNames[i], Texture::kPath3, Texture::kPath3, nullptr, true);
    }
}

// The flare smoke's alpha.
constexpr float kFlareSmokeAlpha = 64.0f;

// How fast the particles run: the replay's speed while one plays.
float ReplaySpeed() { return IsReplayPlaying() ? GetReplayTimeScale() : 1.0f; }

// A player of team 0 or 1 whose breath shows, or null.
AiAnimEntity* BreathingPlayer(int32_t team, int32_t index) {
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    return ai != nullptr ? ai->GetCharacterEntity(team, index) : nullptr;
}

// Cloth moves in live play (not under the in-game menu), in a replay that is
// not held still, and for the single step a held replay asks for.
bool ClothMayMove() {
    if (!IsReplayPlaying()) {
        const InGameProgram* match = gProgramManager.GetInGameProgram();
        return match == nullptr || match->GetMode() == kModePlay;
    }
    return GetReplayTimeScale() != 0.0f || IsClothSingleStepRequested();
}

// The focal length the current camera shows (the default before the
// camera manager has one).
float CurrentFocalLength() {
    const CameraManager* cameras = CameraManager::ms_pInstance;
    const GameCamera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    return camera != nullptr ? camera->GetShownFocalLength() : GameCamera::kFocalLength;
}

// The stadium's scene document marks a stadium roofed over entirely.
bool StadiumHasFullRoof(const char* folder) {
    char path[96];
    std::snprintf(path, sizeof path, "%sEntity.xml", folder);
    XmlFile scene(path);
    const XmlNode* flag = scene.RootNode() != nullptr ? scene.RootNode()->SelectSingleNode("FULL_ROOF") : nullptr;
    return flag != nullptr && flag->NodeIntValue() != 0;
}

// The stadium's props name its advert boards' entity.
bool StadiumHasAdverts(const char* folder) {
    char path[96];
    std::snprintf(path, sizeof path, "%sProps.xml", folder);
    if (!FileSystem::FileExists(path)) return false;
    XmlFile props(path);
    const XmlNode* list = props.RootNode() != nullptr ? props.RootNode()->SelectSingleNode("ENTITY_LIST") : nullptr;
    return list != nullptr && list->SelectSingleNode("ADVERTS") != nullptr;
}

void FreeManagerFaces() {
    for (void*& image : gFaceImages) {
        if (image) Free(image);
        image = nullptr;
    }
}

}  // namespace

InGameProgram::InGameProgram() {
    // 1-2.
    m_mode = kModePlay;
    m_previousMode = 0;
    m_skipNextControllerCheck = 1;
    gInGameMenuOpen = 0;
    gMenuControllingPad = 0xFF;
    gInstantReplayAvailable = 0;
    gInstantReplayToggled = 0;
    MathUtil::SeedIntFastRandFromClock();
    // 3. The screen wipe starts the match idle. The match's load type
    // keeps the rings the front end carved; its permanent textures go
    // after them.
    ReplayRecorder::Clear();
    ScreenWipe::Instance().Reset();
    TexManager::SetVramMode(4);
    // 4. The loading bar keeps the screen alive while the match builds.
    MainLoadingBar::Start(0.05f, 0.97f, 0.2f, 0.005f);
    // 5. The shared shaders this phase draws with.
    ShaderManager::LoadShaders("globalshaders.xml", "resources\\", "InGame");
    LogPrintf(kLogSteps, "Match: shaders loaded: %s\n", ShaderManager::Summary().c_str());
    // The pitch's grass layers: the defaults unless the document changes them.
    ResetGrassSettings();
    LoadGrassConfig("resources/grassconfig.xml");
    // 6. Kits: the layer files, the combination, the officials' kit.
    int shirtSize = 0, sleeveSize = 0;
    void* shirtLayers = LoadFile_func(nullptr, kShirtTemplate, &shirtSize);
    void* sleeveLayers = LoadFile_func(nullptr, kSleeveTemplate, &sleeveSize);
    const LayerTemplate shirtTemplate = LayerTemplate::Read(shirtLayers, uint32_t(shirtSize), kShirtTemplate);
    const LayerTemplate sleeveTemplate = LayerTemplate::Read(sleeveLayers, uint32_t(sleeveSize), kSleeveTemplate);
    Kit::SetClashTemplates(&shirtTemplate, &sleeveTemplate);
    gMatchData.ChooseKits();
    const KitCombo combo = gMatchData.GetHomeAndAwayShirtCombination();
    const SingleKitData& homeKit = gMatchData.HomeTeam().kits[HomeTeamInHomeKit(combo) ? 0 : 2];
    const SingleKitData& awayKit = gMatchData.AwayTeam().kits[AwayTeamInHomeKit(combo) ? 0 : 2];
    const uint8_t references[4][3] = {{homeKit.colours[0].r, homeKit.colours[0].g, homeKit.colours[0].b},
                                      {homeKit.colours[1].r, homeKit.colours[1].g, homeKit.colours[1].b},
                                      {awayKit.colours[0].r, awayKit.colours[0].g, awayKit.colours[0].b},
                                      {awayKit.colours[1].r, awayKit.colours[1].g, awayKit.colours[1].b}};
    m_officialKit = ChooseOfficialKit(homeKit, awayKit, references);
    LogPrintf(kLogInfo, "Match: kit combination %d, officials' kit %d\n", combo, m_officialKit);
    ComposeMatchKits(shirtTemplate, sleeveTemplate, m_officialKit);
    Kit::SetClashTemplates(nullptr, nullptr);
    // 7.
    InitAnimationLayer(ApplicationSettings::ms_secondsPerFrame);
    SetJointAngleLimits();
    gReplayLivePosition = 0;
    m_pReplayTape = new ReplayTape;
    // 8. The weather is fixed for the whole match; it pauses in replays.
    ResolveMatchWeather();
    MatchWeather::Instance().SetReplayQuery(IsReplayPlaying);
    const int32_t weather = gMatchData.settings.weather.current;
    // The match's viewport over the main area, registered now: the menus'
    // viewports, registered as they open, are drawn after it. The scene
    // clears the picture itself, in its own list.
    if (const ViewPort* main = View::MainAreaViewPort()) {
        m_pMatchViewPort = new ViewPort(&View::m_instance, main->m_x, main->m_y, main->m_width, main->m_height);
        m_pMatchViewPort->DisableClear();
        View::AddViewPort(m_pMatchViewPort);
    }
    // 9.
    ClearTeamSlots();
    // 10.
    std::snprintf(m_stadiumFolder, sizeof m_stadiumFolder, "%s%s", Stadiums::m_PickedStadium.resourceName,
                  kStadiumFolderSuffix);
    LogPrintf(kLogInfo, "Match: stadium %s, weather %d\n", m_stadiumFolder, weather);
    // The players leave the pitch where the stadium's tunnel is.
    SetStadiumLayoutCode(StadiumLayoutCodeForTunnel(Stadiums::m_PickedStadium.tunnelPosition));
    LogPrintf(kLogInfo, "Match: stadium layout code %d (tunnel position %d)\n", GetStadiumLayoutCode(),
              Stadiums::m_PickedStadium.tunnelPosition);
    // What the stadium's sections and ground draw by: the camera and the
    // weather.
    StadiumView view;
    view.weather = weather;
    view.overheadCamera = [] {
        const CameraControl* control = CameraControl::Get();
        const GameCamera* camera = control != nullptr ? control->GetCurrentCamera() : nullptr;
        return camera != nullptr && camera->IsOverhead();
    };
    view.openPlay = [] {
        const CameraDirector* director = CameraDirector::Get();
        return director != nullptr && director->GetCurrentIndex() == CAM_STATE_OPEN_PLAY;
    };
    StadiumSection::SetView(view);
    GroundRsm::SetWeather(weather);
    AdvertsEntity::SetEdition(KzGameSettings::m_GameVersion, KzGameSettings::GetLanguage());
    StadiumSection::m_sceneSectionType = StadiumSection::kStadium;
    // The particle systems and the templates the effects build theirs from;
    // they follow a replay's speed.
    SetParticleTimeScale(ReplaySpeed);
    FlashEntity::SetTimeScale(ReplaySpeed);
    BreathEntity::SetSources(BreathingPlayer, IsReplayPlaying);
    LoadParticleResources("particleresources.xml", "resources\\");
    // The floodlights' lens-flare templates; the stadium's floodlights take
    // theirs once its scene is built.
    LoadLensFlareTemplates();
    // 12. The crowd and the stadium's dressing.
    m_pCrowd = new CrowdManager;
    LoadSky(weather);
    LoadStewards();
    LoadCrowdFlags(m_pCrowd->GetCrowdValue());
    // The overlay sprites' textures and the ball's panels.
    LoadOverlayTextures();
    LoadNamedPicture(BallEntity::kPanelsTexture, "resources/ball/ball.pim");
    const int32_t language = KzGameSettings::GetLanguage();
    if (BallEntity::LoadEnvmapTexture("resources", weather, gMatchData.settings.timeOfDay.current, language,
                                      LoadDiscPicture))
        LogPrintf(kLogInfo, "Match: ball skin %s\n", BallEntity::SkinName(weather, language));
    // 14. The stadium's resources, its files read first in disc order; the
    // ".pri" entries of chunks loaded while the match builds serve them too.
    CreatePreloadedFileSet();
    // The boards' meshes name their pictures "_ADVERTn.pim": the names must
    // stand for pictures before the meshes' shaders look them up.
    if (StadiumHasAdverts(m_stadiumFolder)) AdvertsEntity::CreateBeforeResources();
    // So does the cloud layer's mesh its picture.
    if (!CloudShadowEntity::Init()) LogPrintf(kLogInfo, "Match: no picture %s on the disc\n", CloudShadowEntity::kTextureFile);
    LoadResourceFile("Resource.xml", m_stadiumFolder, "InGame", true, nullptr);
    LogPrintf(kLogSteps, "Match: stadium resources: %d\n", GameResources::Count());
    // The pitch's stripes, markings and wear for this match; the wear's fade
    // goes to the match component.
    {
        const PickedStadium& stadium = Stadiums::m_PickedStadium;
        const uint8_t counter = PitchManager::GetCounter();
        m_pitch = PitchManager::LoadResources("Pitch.xml", m_stadiumFolder, weather, stadium.region,
                                              stadium.pitchWearType);
        const PitchManager::Choice& pitch = m_pitch;
        LogPrintf(kLogInfo, "Match: pitch stripes pattern %d (%s %s %s), wear %s, markings %s\n", pitch.pattern,
                  pitch.stripes[0] ? pitch.stripes[0] : "-", pitch.stripes[1] ? pitch.stripes[1] : "-",
                  pitch.stripes[2] ? pitch.stripes[2] : "-", pitch.wear.c_str(), pitch.markings ? pitch.markings : "-");
        m_wearFade = PitchManager::MakeWearFade(counter, weather, MathUtil::IntFastRand(100), MathUtil::IntFastRand(100));
    }
    // 16. The stadium's collision set, whole; the AI ball finds it by label.
    char collisions[96];
    std::snprintf(collisions, sizeof collisions, "%scollisions.bin", m_stadiumFolder);
    m_pCollisionVolumes = new CollisionSet(CollisionSet::Load(collisions));
    References::AddLabel(kCollisionLabel, References::REF_DATA, m_pCollisionVolumes);
    // 17. The light sets, the render graphs and the stadium's scene, which
    // files into the graphs and lights its entities with the sets.
    {
        gMatchData.settings.timeOfDay.ResolveTimeOfDay();
        LightingConditions lighting;
        lighting.night = gMatchData.settings.timeOfDay.current == MatchSettings::TimeOfDayType::kNight ? 1 : 0;
        lighting.weather = weather;
        lighting.sunDirectionType = Stadiums::m_PickedStadium.sunDirection;
        lighting.floodLightingType = Stadiums::m_PickedStadium.floodLighting;
        // The scene's crowd sections split their rows by the crowd's fills
        // and pictures: both are known before the scene is read.
        CrowdSectionEntity::SetFills(m_pCrowd->GetFill(0), m_pCrowd->GetFill(1));
        CrowdSectionEntity::SetNeutralSide(m_pCrowd->GetSectionTeamType(CrowdManager::kNeutral));
        m_pCrowd->FindCrowdPictures();
        CrowdSectionEntity::SetPictureCounts(m_pCrowd->GetPictureCount(0), m_pCrowd->GetPictureCount(1));
        m_pScene = new InGameScene(m_stadiumFolder, lighting);
        m_pScene->SetTarget(m_pMatchViewPort);
    }
    // No rain or snow falls under a full roof (the scene document's
    // "FULL_ROOF").
    MatchWeather::Instance().SetFullRoof(StadiumHasFullRoof(m_stadiumFolder));
    // The pitch's grass, stripes, markings and wear in the scene; the
    // grass's level of detail follows the current camera's focal length.
    PitchManager::SetLodSource(CurrentFocalLength);
    PitchManager::ConstructEntities(SceneGraph::m_pInstance, m_pitch, Stadiums::m_PickedStadium.region);
    {
        auto instances = [](const PitchMeshEntity* e) { return e != nullptr ? e->InstanceCount() : size_t(0); };
        LogPrintf(kLogInfo, "Match: pitch entities: grass and stripes %zu, markings %zu, wear %zu renderers\n",
                  instances(PitchManager::Grass()), instances(PitchManager::Markings()),
                  instances(PitchManager::Wear()));
    }
    // The floodlights glare into the camera; the flags fly on the roofs.
    m_pStadium = new StadiumEntity;
    LogPrintf(kLogInfo, "Match: lens flares: %d templates, %zu flares; roof flags %zu\n", LensFlareTemplateCount(),
              m_pStadium->FlareCount(), m_pStadium->FlagCount());
    // The goal nets the scene's "GOAL_NET" made, else the nets over the
    // goals' net mesh: the ball pushes them, as the nets' tuning document
    // has it.
    GoalNetEntity::LoadTuningFile(0);
    m_nets = GoalNetEntity::TakeStreamNets();
    const bool fromScene = !m_nets.empty();
    if (const auto* goals = fromScene ? nullptr : static_cast<const MeshGroup*>(
            References::ResolvePossiblyNullReference(kGoalsMesh, References::kMeshGroup))) {
        for (int i = 0; i < goals->Count(); ++i) {
            const auto* mesh = dynamic_cast<const RigidMesh*>(goals->Mesh(i));
            if (mesh == nullptr) continue;
            for (Renderer* r : mesh->Renderers())
                if (auto* net = dynamic_cast<PreLitTexGoalNetRsm*>(r))
                    for (auto& made : GoalNetEntity::BuildFromMesh(net->NetPackets(), net->NetPacketBytes(),
                                                                   net->StreamCount(), kGoalsMesh))
                        m_nets.push_back(std::move(made));
        }
    }
    GoalNetEntity::SetFrameRateScale(float(ApplicationSettings::ms_framesPerSecond));
    for (const auto& net : m_nets)
        LogPrintf(kLogInfo, "Match: goal net of %u nodes from the %s, %zu support strings, %d tethers, ground %s\n",
                  net->Model()->NodeCount(), fromScene ? "scene's GOAL_NET" : "goals' mesh", net->Strings().size(),
                  net->Model()->TetherCount(), net->GroundPath().empty() ? "none" : net->GroundPath().c_str());
    // The stadium's big screen, its pictures and what it reads of the match.
    {
        // Streamed through the second ring (`UseScreenRing`).
        const std::pair<const char*, const char*> pictures[] = {{StadiumScreenEntity::kFramePicture, "ScrnFrame"},
                                                                {StadiumScreenEntity::kBackgroundPicture, "ScrnBackground"},
                                                                {StadiumScreenEntity::kGoalPicture, "ScrnGoal"}};
        for (const auto& [file, name] : pictures) {
            const char* path = file + 1;  // the disc's paths have no leading slash
            if (FileSystem::FileExists(path))
                StadiumScreenEntity::UseScreenRing(
                    TexManager::AddTex(LoadPicture(path), name, Texture::kPath3, Texture::kPath3, nullptr, true));
            else
                LogPrintf(kLogInfo, "Match: no picture %s on the disc\n", path);
        }
        StadiumScreenEntity::Sources sources;
        sources.matchTime = [](int32_t* minutes, int32_t* seconds) {
            const Ai::Interface* ai = Ai::Interface::m_pInstance;
            if (ai == nullptr) return false;
            ai->GetMatchTime(*minutes, *seconds);
            return true;
        };
        sources.openPlay = StadiumSection::View().openPlay;
        sources.goals = [](int side) { return gMatchAdmin.GetGoals(side); };
        sources.text = [](int id) {
            const UnicodeString& text = GetText(TextID(id));
            std::u16string out;
            for (size_t i = 0; i < text.Length(); ++i) out.push_back(char16_t(text.At(i)));
            return out;
        };
        StadiumScreenEntity::SetSources(sources);
        // The match data's own copy of the names: the stats tables are
        // not loaded while a match runs.
        const auto name = [](const StaticTeamData& team) {
            std::u16string out;
            for (int i = 0; i < StaticTeamData::kNameChars && team.fullName[i] != 0; ++i)
                out.push_back(char16_t(team.fullName[i]));
            return out;
        };
        m_pScreen = StadiumScreenEntity::Create(name(gMatchData.HomeTeam()), name(gMatchData.AwayTeam()));
        if (m_pScreen != nullptr && SceneGraph::m_pInstance != nullptr)
            SceneGraph::m_pInstance->AddEntity(m_pScreen, StadiumScreenEntity::kPriority);
        if (m_pScreen != nullptr) {
            const auto ascii = [](const std::u16string& text) {
                std::string out;
                for (char16_t c : text) out.push_back(c < 128 ? char(c) : '?');
                return out;
            };
            LogPrintf(kLogInfo, "Match: stadium screen made, \"%s\" v \"%s\"\n",
                      ascii(m_pScreen->Panel(StadiumScreenEntity::kHomeName).Text()).c_str(),
                      ascii(m_pScreen->Panel(StadiumScreenEntity::kAwayName).Text()).c_str());
        } else {
            LogPrintf(kLogInfo, "Match: stadium screen none\n");
        }
    }
    // The stadium's shadow map, when the stadium has a shadow mesh.
    if (StadiumShadowEntity* shadow = StadiumShadowEntity::m_pInstance) {
        shadow->SetupMap();
        const ViewPort* main = View::MainAreaViewPort();
        if (shadow->Map().NeedsGeneration()) shadow->Map().Generate(main != nullptr ? main->m_target : nullptr);
        LogPrintf(kLogInfo, "Match: stadium shadow map from %zu triangles, darkest %d\n",
                  shadow->Map().TriangleCount(), int(shadow->Map().Darkest()));
    }
    // The four corner flags.
    const int cornerFlags = CreateCornerFlags();
    LogPrintf(kLogInfo, "Match: corner flags: %d\n", cornerFlags);
    LogPrintf(kLogInfo,
              "Match: stadium entities: sections %d (plain %d, roof %d, open roof %d, overcast roof %d, screen %d; "
              "tunnel %d), ground %d, shadow %d, cloud shadows %d, goal nets %zu, corner flags %d, screen %d, adverts %d static %d animated\n",
              StadiumSection::Count(StadiumSection::kPlain) + StadiumSection::Count(StadiumSection::kRoof) +
                  StadiumSection::Count(StadiumSection::kOpenRoof) +
                  StadiumSection::Count(StadiumSection::kOvercastRoof) + StadiumSection::Count(StadiumSection::kScreen),
              StadiumSection::Count(StadiumSection::kPlain), StadiumSection::Count(StadiumSection::kRoof),
              StadiumSection::Count(StadiumSection::kOpenRoof), StadiumSection::Count(StadiumSection::kOvercastRoof),
              StadiumSection::Count(StadiumSection::kScreen), StadiumSection::CountClass(StadiumSection::kTunnel),
              StadiumGroundEntity::Count(), StadiumShadowEntity::m_pInstance != nullptr ? 1 : 0,
              CloudShadowEntity::Count(), m_nets.size(), cornerFlags, m_pScreen != nullptr ? 1 : 0,
              AdvertsEntity::m_pInstance != nullptr ? AdvertsEntity::m_pInstance->StaticCount() : 0,
              AdvertsEntity::m_pInstance != nullptr ? int(AdvertsEntity::m_pInstance->Animated().size()) : 0);
    // The crowd's flares at the stadium's flare locators in its excited
    // sections, their smoke in the teams' colours.
    {
        // The scene document's "CROWD_SECTION" rows; a stadium whose scene
        // has none may list its sections in its folder's "CrowdSections.xml".
        const size_t inScene = CrowdSectionEntity::SectionCount();
        if (inScene == 0) {
            char sections[112];
            std::snprintf(sections, sizeof sections, "%sCrowdSections.xml", m_stadiumFolder);
            CrowdSectionEntity::LoadSections(sections);
        }
        LogPrintf(kLogInfo, "Match: crowd sections: %zu from the %s\n", CrowdSectionEntity::SectionCount(),
                  inScene != 0 ? "scene document" : "stadium's CrowdSections.xml");
        InitCrowdFlares();
        const SingleKitData* kits[2] = {&homeKit, &awayKit};
        int32_t smokes = 0;
        for (int side = 0; side < 2; ++side) {
            const auto& c = kits[side]->colours[0];
            smokes += SetParticleSystemColours(1 + side, Vector3(c.r, c.g, c.b, kFlareSmokeAlpha),
                                               Vector3(110.0f, 110.0f, 110.0f, kFlareSmokeAlpha));
        }
        int32_t flares[3] = {};
        for (int i = 0; i < 3; ++i) flares[i] = GetFlareSet(i) != nullptr ? GetFlareSet(i)->EntityCount() : 0;
        LogPrintf(kLogInfo,
                  "Match: particles: %d systems, %d templates; crowd flares home %d, away %d, neutral %d; "
                  "flare smoke coloured in %d systems\n",
                  ParticleSystemCount(), ParticleTemplateCount(), flares[0], flares[1], flares[2], smokes);
    }
    m_pSkids = MakeSkidManager(weather);
    // 18.
    EventManager::ms_instance.Emit(Sound::Event{15});
    // 19. A friendly between the match data's teams; or a career's season
    // fixture, whose administration the front end set up while the season's
    // competitions were there (they are let go now): it keeps the fixture,
    // so that the result is the career's at full time, its counts started
    // again. Making the match component starts the AI and the match.
    if (gMatchData.matchType == 2 && gMatchAdmin.m_fixture != MatchAdmin::kFriendlyFixture) {
        for (int side = 0; side < 2; ++side) gMatchManager.GetTeamManager(side).ResetMatchStats();
        gMatchAdmin.ResetMatchState();
        LogPrintf(kLogInfo, "Match: season fixture %u\n", gMatchAdmin.m_fixture);
    } else {
        gMatchAdmin.Initialise(MatchAdmin::kFriendlyFixture);
    }
    // From here the squads answer from their match copies.
    Menu::m_IsOutGame = false;
    gMatchManager.ResetMatch(true);
    gMatchManager.LogLineups();
    // The event props make the match's ball; it copies the AI ball.
    BallEntity::SetAiBallSource(ReadAiBall);
    m_pMatchProgram = new MatchProgram(m_mode);
    m_pMatchProgram->SetWearFade(m_wearFade);
    Append(m_pMatchProgram);
    // The crowd's sixteen supporters, after the players.
    m_pCrowd->SetFrameSeconds(float(ApplicationSettings::ms_secondsPerFrame));
    m_pCrowd->InitialiseCrowdEntities();
    // Their meshes and pictures, filmed into the crowd pictures.
    m_pCrowd->InitialiseCrowdModels();
    // The linesmen's flags: cloth that moves while the match plays or a
    // replay runs.
    SetClothClock(ClothMayMove);
    // The vertex-animated props follow a replay's clock while one plays.
    VertAnimEntity::ms_replayPlaying = IsReplayPlaying;
    VertAnimEntity::ms_framesPerSecond = float(ApplicationSettings::ms_framesPerSecond);
    m_pLinesmanFlags = new LinesmanFlags;
    LogPrintf(kLogInfo, "Match: cloths: %d\n", ClothCount());
    // 21.
    MakeManagerFaces();
    // The cut-scenes' people and the figures around the pitch.
    BuildCutscenePeople();
    // The cut-scenes' props, the trophy the match can be won with and its
    // podium, before the event props make their entities.
    CutsceneManager::Instance().LoadTrophyAndPodium();
    Free(shirtLayers);
    Free(sleeveLayers);
    // 24.
    DrawOfficialIds(gMatchData.matchType, m_officialIds);
    LogPrintf(kLogInfo, "Match: officials %u %u %u\n", m_officialIds[0], m_officialIds[1], m_officialIds[2]);
    // 28. The mip-mapped textures take the camera's level-of-detail bias.
    TexManager::CollectMipTextures();
    m_pCrowd->flagsOn = weather != MatchSettings::WeatherType::kRain && weather != MatchSettings::WeatherType::kSnow;
    // The crowd's waving flags in the excited sections, facing the pitch.
    if (const Ai::Pitch* pitch = Ai::Pitch::m_pInstance)
        InitCrowdFlags(m_pCrowd->flagsOn, m_pCrowd->GetCrowdValue(), pitch->GetLength(), pitch->GetWidth());
    LogPrintf(kLogInfo, "Match: crowd flags: %d home, %d away colours\n", CrowdFlagCount(0), CrowdFlagCount(1));
    // 29.
    Sound::Interface::LoadMatchBanks();
    // 30.
    Append(new InGameMenus(m_mode));
    m_pInstantReplay = new InstantReplay(m_mode, *m_pReplayTape);
    Append(m_pInstantReplay);
    m_pAutoReplay = new AutoReplay(m_mode, *m_pReplayTape);
    Append(m_pAutoReplay);
    m_pCameraManager = new CameraManager(m_mode);
    Append(m_pCameraManager);
    m_pAutoReplay->BindCameras();
    Append(new ReplayRecording(m_mode, *m_pReplayTape));
    Append(new GameEventProps(m_mode));
    Append(new MenuModeScene(m_mode));
    m_pOverlay = new InGameOverlay(m_mode);
    Append(m_pOverlay);
    // 31. The screen's two buffers as textures.
    m_pScreenBufferTextures = new ScreenBufferTextures;
    // 32.
    {
        XmlFile grading("resources/Stadia_HLS.xml");
        if (ApplyWeatherGrading(grading.RootNode(), weather)) LogPrintf(kLogInfo, "Match: colour grading applied\n");
    }
    // 34.
    Append(new InGameSound(m_mode));
    Ai::Interface::LoadZoneFiles();
    // Every shader of the match is loaded: their draw order.
    ShaderManager::GenerateIds();
    LogPrintf(kLogSteps, "Match: shader ids for %d shaders\n", ShaderManager::ShaderCount());
    // The characters' materials share three shaders.
    AnimEntity::ResolveShaders();
    // The graphs sort and bucket by the new ids.
    m_pScene->UpdateCachedValues();
    // The chunks keep their data; only the records go.
    DestroyPreloadedFileSet();
    // Every particle entity is built: the templates and their document go.
    ReleaseParticleTemplates();
    LogPrintf(kLogInfo, "Match: particle templates released: %d left, %d systems\n", ParticleTemplateCount(),
              ParticleSystemCount());
    // 35.
    gPhaseLoading = 0;
    FinishCutscenePeopleLoading();
}

InGameProgram::~InGameProgram() {
    m_mode = 0;
    UnregisterSkidHandlers();
    ReleaseWeatherEffects();
    // The components go first: the match component ends the match.
    DeleteAll();
    DestroyCutscenePeople();
    m_pMatchProgram = nullptr;
    Menu::m_IsOutGame = true;
    m_pInstantReplay = nullptr;
    m_pAutoReplay = nullptr;
    m_pCameraManager = nullptr;
    delete m_pCrowd;
    m_pCrowd = nullptr;
    // The flares' entities leave the scene graph before it goes; their
    // systems after it.
    DestroyCrowdFlares();
    ReleaseCrowdFlags();
    CrowdSectionEntity::ClearSections();
    CrowdSectionEntity::CleanupAllStaticDataPostGame();
    m_nets.clear();
    OfficialEntity::SetWhistleSound(nullptr);
    DestroyCornerFlags();
    if (m_pScreen != nullptr && SceneGraph::m_pInstance != nullptr) SceneGraph::m_pInstance->RemoveEntity(m_pScreen);
    delete m_pScreen;
    m_pScreen = nullptr;
    delete m_pStadium;
    m_pStadium = nullptr;
    delete m_pLinesmanFlags;
    m_pLinesmanFlags = nullptr;
    delete m_pSkids;
    m_pSkids = nullptr;
    SetClothClock(nullptr);
    PitchManager::SetLodSource(nullptr);
    FlashEntity::SetTimeScale(nullptr);
    BreathEntity::SetSources(nullptr, nullptr);
    UnloadLensFlares();
    // The scene's entities draw with shaders and light sets: they go first.
    delete m_pScene;
    m_pScene = nullptr;
    if (m_pMatchViewPort != nullptr) View::RemoveViewPort(m_pMatchViewPort);
    delete m_pMatchViewPort;
    m_pMatchViewPort = nullptr;
    AdvertsEntity::DeleteUntaken();
    const int32_t systems = ParticleSystemCount();
    UnloadParticleResources();
    LogPrintf(kLogInfo, "Match: particles unloaded: %d systems, %d left\n", systems, ParticleSystemCount());
    References::DeleteLabel(kCollisionLabel, References::REF_DATA);
    delete m_pCollisionVolumes;
    m_pCollisionVolumes = nullptr;
    // The stadium's meshes draw with its shaders: they go first.
    GameResources::CloseResourceFile();
    GameResources::RemoveAll();
    // The shaders point at textures: they go first.
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();
    LogPrintf(kLogSteps, "Match: shaders released: %s\n", ShaderManager::Summary().c_str());
    UnloadOverlayTextures();
    TexManager::RemoveAllTextures();
    TexManager::RewindToMarks();
    FreeManagerFaces();
    delete m_pReplayTape;
    m_pReplayTape = nullptr;
    ReplayRecorder::FreeBuffers();
    delete m_pScreenBufferTextures;
    m_pScreenBufferTextures = nullptr;
    ShutdownAnimationLayer();
    References::ClearLabels();
    InGameMenuManager::Destroy();
    gInGameMenuOpen = 0;
}
