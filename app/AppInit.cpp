#include "app/AppInit.h"

#include <string>

#include "ai/framework/AiInterface.h"
#include "anim/layer/PoseProgram.h"
#include "app/ApplicationSettings.h"
#include "app/CommandLine.h"
#include "app/FileTypeLoaders.h"
#include "app/FrontEndScreens.h"
#include "app/GameSettings.h"
#include "app/LanguageSelectScreen.h"
#include "app/Languages.h"
#include "app/Launcher.h"
#include "app/Log.h"
#include "app/ProfileCard.h"
#include "app/ProgramManager.h"
#include "core/Clock.h"
#include "core/CrashScreen.h"
#include "core/Device.h"
#include "core/DllManager.h"
#include "core/DmaStream.h"
#include "core/EventManager.h"
#include "core/FileSystem.h"
#include "core/FrameHeaps.h"
#include "core/MathUtil.h"
#include "core/PadDevice.h"
#include "core/VSyncClock.h"
#include "core/Vibration.h"
#include "core/VuProgramManager.h"
#include "platform/Gs.h"
#include "platform/GsShots.h"
#include "platform/HostWindow.h"
#include "render/MeshPrograms.h"
#include "render/ClothMesh.h"
#include "render/LensFlare.h"
#include "render/ParticleSystem.h"
#include "render/SkinPrograms.h"
#include "render/SkinnedBatches.h"
#include "scene/MeshRendererSetUp.h"
#include "scene/entity/LodManager.h"
#include "core/VibrationGameEvents.h"
#include "data/MatchData.h"
#include "ai/teamplay/FormationCatalogue.h"
#include "data/Stadiums.h"
#include "data/StatsDatabase.h"
#include "manage/season/SeasonLink.h"
#include "data/StatsRatings.h"
#include "data/UserProfile.h"
#include "gfx/PictureLists.h"
#include "gfx/TexManager.h"
#include "manage/rewards/RewardStartUp.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuGraphic.h"
#include "menu/graphics/MenuGraphicList.h"
#include "render/MenuVectorPrograms.h"
#include "menu/graphics/MenuString.h"
#include "menu/text/Fonts.h"
#include "menu/text/TextTable.h"
#include "platform/Disc.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/RealTimeClock.h"
#include "platform/GsMemory.h"
#include "platform/VBlank.h"
#include "render/DisplaySettings.h"
#include "render/RunStreamFileManager.h"
#include "render/MainLoadingBar.h"
#include "render/View.h"
#include "render/ViewDebugDisplay.h"
#include "sound/SoundModule.h"
#include "sound/commentary/Commentary.h"

uint8_t gMenuMusicTrack = 0;
int gShowAttackingControllerScreen = 0;
bool gCameraFaceGameType = false;
int gCommandLineLanguage = -1;
uint16_t gLauncherAspect = 0;

namespace {

// Pads rumble for the controllers the match data puts on a side.
int MatchDataSide(int controller) { return gMatchData.GetControllerSide(controller); }
GameEventVibration gPadVibrationEvents(&Ai::Interface::GetControllingPad, &MatchDataSide);

void Step(int number, const char* what) { LogPrintf(kLogSteps, "Start-up %2d: %s\n", number, what); }

bool ReadClock(uint8_t (&record)[8]) { return platform::ReadRealTimeClock(record); }

// The commentary's language: the game version, the language and its label.
void ReadCommentarySettings(int* gameVersion, int* language, const char** label) {
    *gameVersion = KzGameSettings::m_GameVersion;
    *language = KzGameSettings::GetLanguage();
    const Languages& languages = Languages::Instance();
    const Language* current = languages.Count() > 0 ? languages.GetLanguage(*language) : nullptr;
    if (current != nullptr) *label = current->TextLabel();
}

// Both devices are the DVD drive; the IOP is rebooted with the replacement
// image and the packs mounted. Load type 0 lives for the whole run.
void StartDevices() {
    DeviceStartUpParams params;
    params.fileDeviceKind = 3;
    params.discKind = 3;
    params.iopImage = gIopImagePath;
    params.moduleDirectory = gModuleFolder;
    params.ownModuleDirectory = gModuleFolder;
    params.eePack = gEePackPath;
    params.iopPack = gIopPackPath;
    DeviceStartUp(params);
    LogPrintf(kLogInfo, "Disc: %s, pack %s mounted\n", platform::GetDiscDirectory(), gEePackPath);
    FileSystem::InitRequestList();
    FileSystem::Enable(FileSystem::LOAD_TYPE_0);
}

// A step whose subsystem is not in yet: logged, so the order stays visible.
void NotYet(int number, const char* what) { Step(number, what); }

// A new frame rate from the view (a cutscene's interval): the settings and
// everything derived from them.
void ApplyViewFrameRate(int framesPerSecond, float secondsPerFrame) {
    ApplicationSettings::ms_framesPerSecond = framesPerSecond;
    ApplicationSettings::ms_secondsPerFrame = secondsPerFrame;
    ApplyFrameRate();
}

// The screen: a 32-bit double buffer of the display size with a 32-bit
// depth buffer, read in field mode; the main-area viewport over the visible
// area; texture memory after the buffers.
void ConfigureView() {
    const DisplaySettings& display = GetDisplaySettings();
    const uint16_t width = uint16_t(display.displayWidth), height = uint16_t(display.displayHeight);
    View::SetFrameRateCode(ApplicationSettings::ms_frameRate, ApplicationSettings::ms_secondsPerFrame,
                           ApplyViewFrameRate);
    View::Init(width, height, width, 512, uint8_t(gVideoMode), platform::kPsmCt32, platform::kPsmZ32, 2,
               View::kLayoutDoubleBuffered, 0, 0);
    View::MakeMainAreaViewPort();
    gTextureMemoryStart = (View::GetFrameBufferMemorySize() + 8191u) & ~8191u;
    MainLoadingBar::Init();
}

// Texture memory lies above the view's frame buffers; both streaming rings
// are carved for the front end's load type, and the view flushes the
// frame's uploads before it sends the frame.
void InitTextureMemory() {
    TexManager::Init(gTextureMemoryStart, 0, 0);
    TexManager::SetVramMode(0);
    View::SetTextureUploadFlush(&TexManager::FlushTextureUploads);
}

}  // namespace

uint32_t gTextureMemoryStart = 0;

void AppInit(int argc, char** argv) {
    RunOnceGuard("AppInit");

    Step(1, "command line");
    gCameraFaceGameType = ParseCommandLine(argc, argv, &gCommandLineLanguage);

    Step(2, "boot paths");
    InitBootPaths();

    Step(3, "devices, IOP and file system");
    StartDevices();

    Step(4, "random seed from the real-time clock");
    MathUtil::SeedIntFastRandFromRtc(ReadClock);
    gMenuMusicTrack = static_cast<uint8_t>(MathUtil::IntFastRand(5));

    Step(5, "ApplicationSettings.xml");
    LoadApplicationSettings();
    Step(6, "display geometry");
    Step(7, "constant number text (no effect)");
    // The skinned-mesh managers before the loaders: their direct file
    // loaders, the batches' packet and sort templates, and a phase's tidy-up
    // of its meshes.
    Step(8, "skinned-mesh managers");
    HardSkinnedManager::Init();
    SoftSkinnedManager::Init();
    FileSystem::ms_removeMeshResources = RemoveSkinnedMeshResources;
    Step(9, "resource registries");
    gPictureList = new PictureList();
    gAnimationList = new AnimationList();
    RunStreamFileManager::m_pInstance = new RunStreamFileManager();

    Step(10, "launcher arguments");
    uint16_t language = 0, aspect = 0, playMode = 0, idleTimeout = 0, secondTimeout = 0;
    ReadLauncherArguments(argc, argv, &language, &aspect, &playMode, &idleTimeout, &secondTimeout);
    gLauncherPlayMode = playMode;
    gLauncherAspect = aspect;
    gLauncherIdleTimeout = IdleTimeoutInFrames(idleTimeout, ApplicationSettings::ms_framesPerSecond);
    KzGameSettings::m_Language = LauncherLanguageToLanguage(language);

    Step(11, "second random seed");
    MathUtil::SeedIntFastRandFromRtc(ReadClock);
    gShowAttackingControllerScreen = MathUtil::IntFastRand(2) != 0 ? 1 : 0;

    NotYet(12, "pad-type binding tables");
    Step(13, "file-type loaders");
    RegisterStartUpFileTypeLoaders();
    Step(14, "edition from \\SKU.TXT");
    CSkuManager::m_Instance.ReadSkuFile();
    Step(15, "executable's disc name");
    BuildDiscExecutableName();

    Step(16, "exception handlers");
    InstallExceptionHandlers(512, 512, 0);

    Step(17, "DMA channels");
    // The host completes every transfer as it is sent: a reset of the
    // controller and both vector-unit interfaces leaves nothing in flight.
    ResetDmaController();
    ResetVif();
    Step(18, "view");
    ConfigureView();
    // Only a run that shows its pictures draws them: headless without shots
    // the walker's null sink checks every chain and draws nothing, and vector
    // unit 1's programs are not run, so a match keeps its speed (and once
    // started, the host's main has the draw lists dropped unwalked). The
    // crash and fatal screens draw on the same display.
    const bool shown = platform::FrameShotsActive() || platform::HostWindowIsOpen();
    platform::SetDmaSink(shown ? &platform::GsSink() : nullptr);
    if (shown) platform::Gs().SetDrawThreads(platform::GsDefaultDrawThreads());
    if (shown) InstallViewDebugDisplay();
    Step(19, "texture manager");
    InitTextureMemory();
    NotYet(20, "VIF1 error reporter");
    Step(21, "temporary heap");
    THeap::Create(true);
    Step(22, "multi-tap library");

    Step(23, "input and the eight controllers");
    InitPads();
    InitVibration();

    Step(24, "language");
    if (CSkuManager::m_Instance.LanguageSelection()) {
        if (!gCameraFaceGameType)
            RunLanguageSelectScreen();
        else
            ApplyCommandLineLanguage(gCommandLineLanguage);
    } else {
        ApplyEditionSettings();
    }
    AssignMenuKeys();
    LogPrintf(kLogInfo, "Edition %d (%s), game version %d, language %d\n", CSkuManager::m_Instance.Sku(),
              DiscExecutableName(), KzGameSettings::m_GameVersion, KzGameSettings::m_Language);
    Step(25, "user profile defaults");
    gUserProfile.ResetValues(KzGameSettings::m_Language, KzGameSettings::m_GameVersion);
    LoadUserProfileFromCard();
    if (gLauncherAspect == 1) gUserProfile.wideScreen = 1;
    gMatchData.AttachProfile(&gUserProfile);
    Step(26, "formations, stats weightings, rewards and cheats");
    ReadFormations();
    StatsWeightings::Load();
    {
        const RewardStartUpCounts counts = LoadRewardsAndCheats();
        LogPrintf(kLogSteps, "Start-up 26: %d rewards, %d token awards, %d cheats\n", counts.rewards,
                  counts.tokenAwards, counts.cheats);
    }
    Step(27, "display offset");
    RefreshScreenShift();

    volatile int introDone = 0;
    Step(28, "intro screens");
    if (!gCameraFaceGameType) {
        PlayIntroMovie();
        ShowIntroScreens(&introDone);
    }

    Step(29, "multi-tap library again");
    Step(30, "event manager");
    EventManager::ms_instance.Open();
    Step(31, "start-up subscriptions");
    gPadVibrationEvents.Connect(EventManager::ms_instance);
    KzGameSettings::Connect(EventManager::ms_instance);
    Step(32, "sound modules");
    Commentary::SetSettingsReader(&ReadCommentarySettings);
    Sound::InitModules();

    Step(33, "wait for the intro screens");
    if (!gCameraFaceGameType) {
        while (introDone == 0) platform::WaitVBlank();
        RemoveIntroCallback();
        if (gLauncherPlayMode == 1) ExitToLauncher();
    }

    volatile int loadingDone = 0;
    Step(34, "loading screen");
    ShowLoadingScreen(&loadingDone);
    Step(35, "fonts");
    {
        const DisplaySettings& display = GetDisplaySettings();
        FontManager::ms_gameVersion = KzGameSettings::m_GameVersion;
        MenuGraphic::ms_gameVersion = KzGameSettings::m_GameVersion;
        MenuGraphic::ms_displayWidth = static_cast<int>(display.displayWidth);
        MenuGraphic::ms_displayHeight = static_cast<int>(display.displayHeight);
        MenuGraphic::SetFontManager(&FontManager::m_fm);
        MenuGraphicList::ms_runningSku = CSkuManager::m_Instance.Sku();
        FontManager::SetDisplayLines(static_cast<int>(display.displayHeight));
        FontManager::SetScreenSize(static_cast<int>(display.displayWidth), static_cast<int>(display.displayHeight));
        std::string names;
        for (const char* name : LoadMenuFonts(KzGameSettings::m_GameVersion)) names += std::string(" ") + name;
        for (const char* name : LoadPlayerFonts()) names += std::string(" ") + name;
        LogPrintf(kLogSteps, "Start-up 35: fonts%s\n", names.c_str());
    }
    Step(36, "stored strings");
    MenuString::ReserveStoredStrings(256);
    {
        // The picture's place at start-up, for the centring screen to put back.
        int x = 0, y = 0;
        View::GetDisplayOffset(&x, &y);
        Menu::SetDefaultDisplayOffset(x, y);
    }
    Step(37, "stats database");
    gStatsDatabase.SelectDataSet(KzGameSettings::m_GameVersion, KzGameSettings::m_Language);
    gStatsDatabase.SetManagementLink(&SeasonLink::Instance());
    // The user's saved edits of teams and players, over the disc's records.
    LoadCustomisationsFromCard();
    Stadiums::Create();
    Step(38, "resident textures");
    TexManager::MarkResidentAllocations();
    Step(38, "text table");
    {
        const char* path = TextTableFile(KzGameSettings::m_GameVersion, KzGameSettings::m_Language);
        TextTable::LoadFile(path);
        LogPrintf(kLogSteps, "Start-up 38: text table %s, %d strings\n", path, kTextCount);
        // The loading picture still shows: its words come from the table.
        const uint32_t glyphs = DrawLoadingScreenText();
        LogPrintf(kLogSteps, "Start-up 38: loading text \"%s\", %u glyphs\n",
                  GetText(kLoadingTextId).ToTerminalText().c_str(), glyphs);
    }
    // The two libraries over their host code images, their caches, and vector
    // unit 1's resident program in its micro memory with the mesh programs'
    // routines (and the scene's mesh renderers for the rigid meshes); of the
    // single programs only the skeleton program exists yet.
    Step(39, "vector-unit micro-code");
    MakeVuMicroCodeLibraries();
    InitVuMicroCode();
    gVu1MicroCode->LoadFirstProgram();
    RegisterMeshPrograms();
    RegisterParticlePrograms();
    RegisterLensFlareProgram();
    RegisterClothProgram();
    RegisterSkinPrograms();
    RegisterMenuVectorPrograms();
    RegisterSceneMeshRenderers();
    gVu0SinglePrograms[0] = SkeletonVuProgram();
    Step(40, "level-of-detail manager");
    LodManager::InitLodManager();

    Step(41, "wait for the loading screen");
    while (loadingDone == 0) platform::WaitVBlank();
    RemoveLoadingCallback();

    Step(42, "IPU");
    IPUManager::Initialise();
    Step(43, "request the front end");
    gProgramManager.RequestMenus();

    Step(44, "vertical blank, per-frame heaps, replay tape, vertical-blank clock");
    View::VBlankSync();
    View::ReadInterlaceField();
    THeap::Free();
    THeap::Create(true);
    CreateMenuPHeap();
    VSyncClock::Start();
}
