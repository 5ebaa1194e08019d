#include "app/OutGameProgram.h"

#include <memory>
#include <string>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "app/ApplicationSettings.h"
#include "app/CareerSession.h"
#include "app/CommandLine.h"
#include "app/FrontEndLooks.h"
#include "app/GameSettings.h"
#include "app/Log.h"
#include "data/StatsDatabase.h"
#include "data/Stadiums.h"
#include "data/Trophies.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchServices.h"
#include "core/ChunkFile.h"
#include "core/Controller.h"
#include "core/CrashScreen.h"
#include "core/DllManager.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"
#include "gfx/PictureLists.h"
#include "manage/competitions/CompetitionInfo.h"
#include "manage/rewards/CheatHandler.h"
#include "manage/rewards/RewardHandler.h"
#include "menu/Menu.h"
#include "menu/MenuSetup.h"
#include "menu/graphics/MenuPlayer.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/transfers/TransfersManager.h"
#include "manage/transfers/TransfersSnapshot.h"
#include "render/LightSet.h"
#include "render/References.h"
#include "render/ShaderManager.h"
#include "render/RunStreamFileManager.h"
#include "render/SkinnedBatches.h"
#include "render/View.h"
#include "sound/SoundInterface.h"

const LayerFile kLayerFileTable[kLayerFiles] = {
    {"resources/global/kits/SHIRT_SHORTS.lyr2", "SHIRT_SHORTS_LAYERS"},
    {"resources/global/kits/SLEEVE_SOCKS.lyr2", "SLEEVE_SOCKS_LAYERS"},
    {"resources/global/Flags/flags.lyr2", "FlagLayerData"},
};

namespace {

constexpr const char* kLightSetDocument = "\\resources\\menus\\defaultlightset.xml";
constexpr const char* kMenuPlayerTextures[] = {"MENU_SKIN.pim", "MENU_FACE.pim", "MENU_BOOT.pim",
                                               "MENU_NAME.pim", "SHIRT_NINE.pim", "SHORTS_NINE.pim"};

// The menu module's entries the program calls, by their symbol names.
constexpr const char* kInitialiseNationalityData = "_ZN16PlayerSearchMenu25InitialiseNationalityDataEv";
constexpr const char* kUninitialiseNationalityData = "_ZN16PlayerSearchMenu27UninitialiseNationalityDataEv";
constexpr const char* kResetMenuPlayerTextures = "_ZN8MenuKits23ResetMenuPlayerTexturesEv";

// The menus' pictures take what the front end's textures have left of the
// texture manager's two areas: the first from the colour tables', the
// second from the texels'. The texture manager places nothing more there
// until the front end ends.
void GiveMenusTheirVram() {
    const TexManager::VramArea from[2] = {TexManager::kClutArea, TexManager::kTexelArea};
    for (int i = 0; i < 2; ++i) {
        const BitMap::VramAllocator rest = TexManager::HandOverRest(from[i]);
        Menu::m_VramAreas[i] = {rest.next, rest.next, rest.limit, rest.next};
        Menu::m_VramBases[i] = rest.next;
    }
}

// Nothing the front end draws on the screen tests depth (its menus test
// "always"), so while it runs the screen's depth buffer is texture memory:
// the menu players' targets need a ring half of 256 KB, which the memory
// after a 640-wide screen's three buffers cannot give. The match takes its
// depth buffer back with the memory as start-up left it.
void LendScreenDepthToTextures(bool lend) {
    if (View::m_instance.m_layout != View::kLayoutDoubleBuffered) return;
    TexManager::SetTexelBase(View::UseDepthBuffer(!lend));
}

void CallMenuModule(const char* symbol) {
    using Entry = void (*)();
    if (Entry entry = DllManager::FunctionAs<Entry>(DllManager::kOgMenus, symbol)) entry();
}

}  // namespace

OutGameProgram::OutGameProgram()
    : m_softBatch(std::make_unique<SoftSkinnedBatch>()), m_hardBatch(std::make_unique<HardSkinnedBatch>()) {
    // TODO(render): the mesh managers' load type 1.
    InitVuMicroCode();
    LendScreenDepthToTextures(true);
    TexManager::SetVramMode(0);
    m_menuResources = ChunkFile::Load("menuresources");
    for (const LayerFile& layer : kLayerFileTable)
        References::AddLabel(layer.label, References::REF_DATA, LoadFile_func(nullptr, layer.path));
    if (Stadiums::m_instance == nullptr) Stadiums::Create();
    TrophyStore::Instance();
    CompetitionInfo::Load();
    gRewardHandler.ApplyStadiumUnlocks();
    Append(new OutGameMenus());
    Append(new OutGameResources());
    TexManager::CountTextureSlots();
    GiveMenusTheirVram();
    IPUManager::Reset();
    gStatsDatabase.LoadAgeingStats();
    gStatsDatabase.LoadDataForOutgame();
    // The computer decides the fixtures nobody plays.
    MatchSimulator::Create();
    // The transfer market comes back as the last front end left it (empty
    // the first time, every balance 0 until a career sets the market up).
    if (!TransfersMarket::IsCreated()) {
        TransfersMarket::CreateManager();
        const auto copy = std::make_unique<TransfersSnapshot>(gTransfersSnapshot);
        TransfersMarket::m_manager->RestoreFromSnapshot(*copy);
    }
    CareerOnFrontEndStart();
    CallMenuModule(kInitialiseNationalityData);
    if (Menu::m_ScreenIconBitmap == nullptr) Menu::m_ScreenIconBitmap = new BitMap(true);
    gMenuSetup.SetupOutGame();
    // TODO(sound): the sound faders from the user profile.
    if (KzGameSettings::m_CanPlayMenuMusic) Sound::Interface::MusicPlay();
    MenuPlayer::SetModelRenderers(m_hardBatch.get(), m_softBatch.get());
    MenuPlayer::CreateRenderedTextures();
    MenuRenderRigidMesh::CreateRenderedTexture();
}

OutGameProgram::~OutGameProgram() {
    Sound::Interface::MusicStop();
    IPUManager::Synchronise();
    IPUManager::Reset();
    if (Menu::m_ScreenIconBitmap != nullptr) {
        // The icon's texture lets go of the picture before it goes.
        Menu::ReleaseScreenIcon();
        Menu::m_ScreenIconBitmap->FreeDeepData();
        delete Menu::m_ScreenIconBitmap;
        Menu::m_ScreenIconBitmap = nullptr;
    }
    // Left for a match: the teams the season simulated are listed for the
    // match phase and the season lets go of its heap.
    CareerOnFrontEndEnd();
    MatchSimulator::Destroy();
    gpSeason->StoreTeamsThatPlayed();
    gpSeason->PrepareForInGame();
    // The market is kept in the snapshot while a match runs.
    if (TransfersManager* market = TransfersMarket::m_manager) {
        market->SaveToSnapshot(gTransfersSnapshot);
        market->ClearPlayerTransferInfo();
        market->ClearTransferHistory();
        market->ClearTransferNews();
        market->ClearBidList();
        TransfersManager::ClearPlayerPrevBidInfo();
    }
    // TODO(management): the news around the unload.
    gStatsDatabase.UnloadData();
    TransfersMarket::DestroyManager();
    CallMenuModule(kUninitialiseNationalityData);
    CallMenuModule(kResetMenuPlayerTextures);
    // The menus, their documents, symbols and pictures go before the
    // chunk sets that hold them.
    Menu::Shutdown();
    gMenuSetup.ClearOutGame();
    // The match finds the texture memory as the front end found it, and no
    // texture registered.
    Menu::ResetMenuVRAM();
    TexManager::RewindToMarks();
    TexManager::RemoveAllTextures();
    LendScreenDepthToTextures(false);
    TexManager::SetVramMode(0);
    Stadiums::Destroy();
    CompetitionInfo::Clear();
    for (const LayerFile& layer : kLayerFileTable) {
        Free(References::ResolveReference(layer.label, References::REF_DATA));
        References::DeleteLabel(layer.label, References::REF_DATA);
    }
    // The next match's trophy: its competition's (or, for a match played as
    // a final, that competition's) model and size from the trophy
    // catalogue; a match of no competition keeps none.
    TrophyStore::ms_matchTrophy.model[0] = 0;
    if (TrophyStore::Exists()) {
        const int final = MatchFinalCompetition();
        TrophyStore::Instance().ChooseMatchTrophy(final >= 0                  ? final
                                                  : gMatchAdmin.m_compId == 255 ? -1
                                                                                 : int(gMatchAdmin.m_compId));
        TrophyStore::Destroy();
    }
    Free(m_menuResources);
    m_menuResources = nullptr;
    if (gPictureList) gPictureList->Clear();
    if (gAnimationList) gAnimationList->Clear();
    if (RunStreamFileManager::m_pInstance) RunStreamFileManager::m_pInstance->Clear();
    MenuPlayer::DeleteRenderedTextures();
    MenuRenderRigidMesh::DeleteRenderedTexture();
    MenuPlayer::SetModelRenderers(nullptr, nullptr);
    MenuPlayer::ReleaseAnimationPack();
    ReleaseVuMicroCode();
    m_hardBatch.reset();
    m_softBatch.reset();
    DeleteAll();
}

OutGameMenus::OutGameMenus() { Menu::ResetIdleCount(); }

// The looks' draw lists live in the front end's memory, which goes with its
// phase however the front end is left (not only by the match request that
// releases them at frame 30): drawing them in the next front end would read
// freed lists.
OutGameMenus::~OutGameMenus() { FrontEndLooksRelease(); }

void OutGameMenus::Update() {
    IAL0_AnimatedSkeleton::BeginAnimationFrame();
    Menu::Process(gController);
    IAL0_AnimatedSkeleton::EndAnimationFrame();
    // Cheats are typed on controller 0; the document's delay is in frames.
    const int reward = gCheatHandler.DetectCheatEntry(static_cast<uint32_t>(m_frames), gController[0]->Pressed());
    if (reward != -1 && gRewardHandler.EnableCheat(static_cast<RewardNames::Id>(reward)))
        LogPrintf(kLogInfo, "Cheat: reward %s enabled\n", RewardNames::Name(reward));
    if (auto frame = DllManager::FunctionAs<OgMenusFrameFunction>(DllManager::kOgMenus, kOgMenusFrameSymbol))
        frame(m_frames);
    ++m_frames;
}

OutGameResources::OutGameResources() {
    {
        XmlFile document(kLightSetDocument);
        XmlNode* root = document.RootNode();
        XmlNode* element = root != nullptr ? root->SelectSingleNode("LIGHT_SET") : nullptr;
        for (int i = 0; i < kLightSets; ++i) {
            if (element == nullptr || std::string(element->NodeName()) != "LIGHT_SET")
                FatalErrorf("%s: %d LIGHT_SET elements, not %d", kLightSetDocument, i, kLightSets);
            m_lightSets[i] = new LightSet(element);
            References::AddLabel(m_lightSets[i]->Label().c_str(), References::REF_LIGHT_SET, m_lightSets[i]);
            element = element->NextSibling();
        }
    }
    // The shared shaders, then the menus' own; the shared document's
    // definitions are let go first.
    ShaderManager::LoadShaders("globalshaders.xml", "resources\\", "OutGame");
    LogPrintf(kLogSteps, "Front end: shared shaders loaded: %s\n", ShaderManager::Summary().c_str());
    // The menu player's textures stream through the second ring.
    for (const char* name : kMenuPlayerTextures)
        if (Texture* t = TexManager::GetNamedTexture(name)) t->m_ringClass = 1;
    // TODO(render): the menus' resource file.
    MenuPlayer::SetUpShaders();
    ShaderManager::ReleaseDocuments();
    ShaderManager::LoadShaders("menushaders.xml", "resources\\", "OutGame");
    ShaderManager::GenerateIds();
    LogPrintf(kLogSteps, "Front end: shader ids for %d shaders (%s)\n", ShaderManager::ShaderCount(),
              ShaderManager::Summary().c_str());
    InitAnimationLayer(ApplicationSettings::ms_secondsPerFrame);
    SetJointAngleLimits();
    m_playerTextures = ChunkFile::Load("playertextures");
}

OutGameResources::~OutGameResources() {
    Free(m_playerTextures);
    for (LightSet*& set : m_lightSets) {
        delete set;
        set = nullptr;
    }
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();
    LogPrintf(kLogSteps, "Front end: shaders released: %s\n", ShaderManager::Summary().c_str());
    // TODO(render, management): the loaded resources, competition texts.
    ReleaseAllHierarchies();
    ReleaseAllCachedFiles();
    References::ClearLabels();
    ShutdownAnimationLayer();
}

void OutGameResources::Update() {
    IAL0_AnimatedSkeleton::BeginAnimationFrame();
    Menu::DisplayAll();
    IAL0_AnimatedSkeleton::EndAnimationFrame();
}
