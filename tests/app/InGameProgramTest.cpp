// The in-game program on the sample disc: its modes, the pads' START and
// SELECT, the controller check, the match component and the restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Officials.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "anim/curves/AnimCurvePlayer.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/layer/PoseProgram.h"
#include "app/ApplicationSettings.h"
#include "app/CommandLine.h"
#include "app/FileTypeLoaders.h"
#include "app/InGameComponents.h"
#include "app/InGameProgram.h"
#include "app/InGameScene.h"
#include "app/Log.h"
#include "app/MatchProgram.h"
#include "app/ProgramManager.h"
#include "app/ReplayComponents.h"
#include "camera/CameraDirector.h"
#include "camera/CutsceneManager.h"
#include "camera/GameCamera.h"
#include "camera/replay/ReplayDirector.h"
#include "camera/replay/ReplayRecorder.h"
#include "core/EventManager.h"
#include "core/ReplayEvent.h"
#include "screens/ReplayPadLegend.h"
#include "screens/ScreenWipe.h"
#include "camera/replay/ReplayTape.h"
#include "core/FrameHeaps.h"
#include "core/Controller.h"
#include "data/ShirtOptions.h"
#include "data/MatchData.h"
#include "menu/text/Fonts.h"
#include "core/FileSystem.h"
#include "gfx/BitMap.h"
#include "scene/OfficialEntity.h"
#include "data/Stadiums.h"
#include "data/UserProfile.h"
#include "data/StatsDatabase.h"
#include "gfx/ScreenBufferTextures.h"
#include "gfx/TexManager.h"
#include "render/DmaList.h"
#include "render/LightSet.h"
#include "core/FrameCount.h"
#include "render/References.h"
#include "render/Resource.h"
#include "render/RigidMesh.h"
#include "render/Rsm.h"
#include "render/Shader.h"
#include "render/Trophy.h"
#include "data/Trophies.h"
#include "render/ShaderPass.h"
#include "scene/SceneGraph.h"
#include "render/LayeredGrass.h"
#include "scene/MeshRendererSetUp.h"
#include "scene/MeshRenderers.h"
#include "scene/StaticBoxEntity.h"
#include "scene/StaticMeshEntity.h"
#include "scene/VertAnimEntity.h"
#include "scene/entity/ZelEntity.h"
#include "render/View.h"
#include "tests/common/ViewSetUp.h"
#include "scene/AiAnimEntity.h"
#include "scene/stadium/BallEntity.h"
#include "scene/stadium/BallShadowEntity.h"
#include "scene/stadium/CloudShadowEntity.h"
#include "scene/stadium/PitchEntities.h"
#include "scene/stadium/PitchManager.h"
#include "scene/CharacterWardrobe.h"
#include "scene/crowd/CrowdManager.h"
#include "scene/crowd/CrowdPersonEntity.h"
#include "menu/Menu.h"
#include "menu/MenuSetup.h"
#include "screens/InGameMenu.h"
#include "screens/InGameMenuManager.h"
#include "screens/GameStatsPanel.h"
#include "screens/OnScreenDisplay.h"
#include "screens/MatchNotices.h"
#include "screens/OsdMarkers.h"
#include "screens/OsdResources.h"
#include "screens/ScoreBar.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/MatchEvents.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "ai/teamplay/FormationCatalogue.h"
#include "core/EventManager.h"
#include "sound/SoundEvent.h"
#include "sound/SoundInterface.h"
#include "tests/common/SampleDisc.h"

namespace {

class InGame : public testing::Test {
protected:
    void SetUp() override {
        test::SampleDisc::Mount();
        if (gStatsDatabase.NumTeams() == 0) {
            gStatsDatabase.SelectDataSet(0, 1);
            gStatsDatabase.LoadDataForOutgame();
        }
        // The formations start-up reads, and the squads as the front end
        // leaves them: loaded, seated in their formations.
        if (gFormationCatalogue.GetFormationCount() == 0) ReadFormations();
        gMatchManager.InitTeams(0, 1);
        // The front end's stadium: the first, by day.
        if (Stadiums::m_instance == nullptr) Stadiums::Create();
        gMatchData.settings.timeOfDay = MatchSettings::TimeOfDayType{};
        Stadiums::m_instance->SavePickedStadium(0);
        gLogLevel = kLogQuiet;
        test::InitView();
        // The scene's mesh renderers and the chunks' loaders, as start-up
        // installs them.
        RegisterSceneMeshRenderers();
        RegisterStartUpFileTypeLoaders();
        // Texture memory as start-up leaves it above the screen's buffers
        // (640 x 512: 256 KB), partitioned for the front end.
        TexManager::RemoveAllTextures();
        TexManager::Init((View::GetFrameBufferMemorySize() + 8191u) & ~8191u, 0, 0);
        TexManager::SetVramMode(0);
        gProgramManager.ResetForTest();
        for (int i = 0; i < kControllerCount; ++i) gController[i]->SetMode(kControllerModeDigital);
        // As start-up does: the scene's mesh renderers (the pitch's grass),
        // unit 1's resident program and the skinned draws' routines, which
        // the characters' batches run.
        RegisterSceneMeshRenderers();
        test::InitVuPrograms();
        BeforeMatch();
        // Every test's match is the first since start-up: the same stripes.
        PitchManager::SetCounter(0);
        gProgramManager.RequestPhase(kPhaseMatch);
        gProgramManager.Update();
        match = gProgramManager.GetInGameProgram();
        ASSERT_NE(match, nullptr);
    }
    virtual void BeforeMatch() {}
    void TearDown() override {
        for (int i = 0; i < kControllerCount; ++i) {
            Press(i, 0);
            gController[i]->SetMode(kControllerModeNone);
        }
        gProgramManager.ResetForTest();
    }

    // The buttons held this frame on a controller (its edges follow).
    static void Press(int controller, uint16_t held) {
        Controller* c = gController[controller];
        c->BeginFrame();
        c->SetHeld(held);
        c->EndFrame();
    }
    static void Release() {
        for (int i = 0; i < kControllerCount; ++i) Press(i, 0);
    }
    // A frame as the frame loop runs it; the vertical-blank sync's frame
    // number is what lets the scene's entities draw again.
    void Frame() {
        ++gFrameNum;
        gProgramManager.Update();
        Release();
    }
    // The start of match's walk-out hides the players and officials while it
    // plays: the tests that look at them end it at once, as a skipped
    // cut-scene ends.
    static void SkipStartCutscene() {
        CutsceneManager::Instance().Stop();
        ASSERT_NE(CutsceneManager::Instance().GetState(), CutsceneManager::kPlaying);
    }
    // Frames until the match is in live play, past the start of match's
    // cut-scene (START cannot pause a state that holds the players).
    void PlayUntilLive() {
        for (int i = 0; i < 2000 && !(Ai::Game::m_pInstance && Ai::Game::m_pInstance->GetStateId() ==
                                                                    Ai::CLASS_GSNORMALPLAY);
             ++i)
            Frame();
        ASSERT_EQ(Ai::Game::m_pInstance->GetStateId(), Ai::CLASS_GSNORMALPLAY);
    }

    // Records `frames` frames of play with the frame loop's live clock, which
    // these frames do not step, standing past every frame recorded.
    void RecordPastTheLiveClock(int frames) {
        gReplayLivePosition += 2000 * ReplayTape::kFrame;
        for (int i = 0; i < frames; ++i) {
            Frame();
            gReplayLivePosition += ReplayTape::kFrame;
        }
    }

    // Whether a texture has a place: resident where it is permanent, no
    // larger than a half of its ring where it streams.
    static bool HasRoom(const Texture& t) {
        if (t.m_texelClass == Texture::kPermanent) return t.Resident();
        const TexManager::Ring& ring = TexManager::GetRing(t.m_ringClass);
        return ring.start != kNotResident && t.Layout().pages * 8192u <= (ring.end - 1 - ring.start) / 2;
    }

    InGameProgram* match = nullptr;
};

TEST_F(InGame, BuildsTheMatchInListOrder) {
    EXPECT_EQ(match->GetMode(), kModePlay);
    EXPECT_EQ(gPhaseLoading, 0);
    EXPECT_STREQ(match->GetStadiumFolder(), "stadiums/millbrook_d_c/");
    EXPECT_NE(References::ResolveReference("CollisionVolume", References::REF_DATA), nullptr);
    EXPECT_NE(Ai::Game::m_pInstance, nullptr);
    // The components in their list order, the match component first.
    EXPECT_EQ(match->At(0), match->GetMatchProgram());
    EXPECT_NE(dynamic_cast<InGameMenus*>(match->At(1)), nullptr);
    EXPECT_EQ(match->At(2), match->GetInstantReplay());
    EXPECT_EQ(match->At(3), match->GetAutoReplay());
    EXPECT_NE(dynamic_cast<CameraManager*>(match->At(4)), nullptr);
    EXPECT_NE(dynamic_cast<ReplayRecording*>(match->At(5)), nullptr);
    EXPECT_NE(dynamic_cast<GameEventProps*>(match->At(6)), nullptr);
    EXPECT_NE(dynamic_cast<MenuModeScene*>(match->At(7)), nullptr);
    EXPECT_NE(dynamic_cast<InGameOverlay*>(match->At(8)), nullptr);
    EXPECT_NE(dynamic_cast<InGameSound*>(match->At(9)), nullptr);
    EXPECT_EQ(match->Count(), 10);
    // The dressing, the flags and the manager faces are registered.
    for (const char* name : {"_override_sky.pim", "_override_steward1.pim", "_override_steward2.pim", "_FLAGH1.pim",
                             "_FLAGA2.pim", "_FLAGN1.pim", "_FLAGN.pim", "_FLAGWAVINGN.pim",
                             "RED_ASSISTANT_FACE_AWAY.pim"})
        EXPECT_NE(TexManager::GetTexId(name), -1) << name;
    const Texture* neutral = TexManager::GetNamedTexture("_FLAGN1.pim");
    ASSERT_NE(neutral, nullptr);
    EXPECT_STREQ(neutral->Name(), "_FLAGH1.pim");  // a home share below 90
    // A side without a flag picture of its own waves one composed in its
    // colours on the flag template (128 x 64).
    for (int side = 0; side < 2; ++side) {
        const std::string own = std::string("resources/global/Flags/Stadium/Stadium_") + gMatchData.Team(side).fileName + ".pim";
        const Texture* flag = TexManager::GetNamedTexture(side == 0 ? "_FLAGH1.pim" : "_FLAGA1.pim");
        ASSERT_NE(flag, nullptr);
        ASSERT_NE(flag->Bitmap(), nullptr);
        EXPECT_EQ(flag->Bitmap()->m_width == 128 && flag->Bitmap()->m_height == 64,
                  !FileSystem::FileExists(own.c_str()))
            << side << " " << own;
    }
    // Every kit slot has its low texture; the officials wear the disc's
    // kit pictures of their colour.
    for (int slot = 0; slot < 5; ++slot) {
        const Texture* low = TexManager::GetNamedTexture(("_kit" + std::to_string(slot) + "_low.pim").c_str());
        ASSERT_NE(low, nullptr) << slot;
        EXPECT_EQ(low->Bitmap()->m_width, 4) << slot;
    }
    for (bool socks : {false, true}) {
        const std::string picture = OfficialEntity::KitPicture(OfficialEntity::m_eOfficialKit, socks);
        ASSERT_TRUE(FileSystem::FileExists(picture.c_str())) << picture;
        BitMap disc(false);
        disc.InitPim(picture.c_str());
        const Texture* worn = TexManager::GetNamedTexture(socks ? "_kit4_socks.pim" : "_kit4_shirt.pim");
        ASSERT_NE(worn, nullptr);
        ASSERT_EQ(worn->Bitmap()->m_width, disc.m_width);
        ASSERT_EQ(worn->Bitmap()->m_height, disc.m_height);
        EXPECT_EQ(std::memcmp(worn->Bitmap()->m_texels, disc.m_texels, size_t(disc.m_width) * disc.m_height), 0)
            << picture;
    }
    EXPECT_TRUE(Sound::Interface::IsMatchSoundActive());
    EXPECT_TRUE(ReplayRecorder::HasBuffers());
    // The shaders' permanent textures lie after both rings, which the
    // match keeps.
    const uint32_t ringsEnd = TexManager::GetRing(1).end - 1;
    for (const char* name : {"grass.pim", "shadow.pim", "net.pim", "cameraflash.pim"}) {
        const Texture* t = TexManager::GetNamedTexture(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->m_texelClass, Texture::kPermanent) << name;
        EXPECT_TRUE(t->Resident()) << name;
        EXPECT_GE(t->TexelBlockAddress() * 256, ringsEnd) << name;
    }
    // The stadium's meshes draw with textures of their own, streamed: on
    // the game's screen each has room in its ring.
    int textures = 0;
    const std::string wear = std::string(GetRigidMesh(("PITCH_WEAR_MUD_" + std::to_string(Stadiums::m_PickedStadium.pitchWearType)).c_str())
                                             ? "PITCH_WEAR_MUD_" : "PITCH_WEAR_DRY_") +
                             std::to_string(Stadiums::m_PickedStadium.pitchWearType);
    for (const char* label : {"STADIUM_PITCH", "STADIUM_STANDS", "STADIUM_GOALS", "PITCH_GRASS", "PITCH_STRIPES_VERT",
                              "PITCH_STRIPES_HORIZ", "PITCH_MARKINGS", wear.c_str(), "STADIUM_ROOF"}) {
        const auto* mesh = dynamic_cast<const RigidMesh*>(GetRigidMesh(label));
        ASSERT_NE(mesh, nullptr) << label;
        for (const Renderer* r : mesh->Renderers())
            if (const Texture* t = static_cast<const Rsm*>(r)->GetShader()->PassAt(0)->texture) {
                EXPECT_TRUE(HasRoom(*t)) << t->Name();
                ++textures;
            }
    }
    EXPECT_EQ(textures, 13);  // the boards' four adverts among them
    // The first match's stripes; the rest of the pitch's document is not
    // loaded.
    EXPECT_EQ(GetRigidMesh("PITCH_STRIPES_CIRCULAR"), nullptr);
    // The screen's buffers as textures, over the view.
    const ScreenBufferTextures* screen = ScreenBufferTextures::ms_instance;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Buffer1Address(), View::m_instance.GetSizeInPages() * 8192);
    EXPECT_EQ(screen->Env(2)->m_width, 640);
    // The match's menus: the "ingame" looks and a first root, the pause
    // menu's title, until a menu type replaces it.
    const Menu* root = Menu::GetRootMenu();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(IsKindOf(root, menu_records::InGameMenu));
    EXPECT_EQ(root->m_titleId, TextID{InGameMenus::kRootTitle});
    EXPECT_FALSE(Menu::m_IsOutGame);
    EXPECT_NE(Menu::mMenuReferences.ResolveReference(InGameMenu::kDocument), nullptr);
    gProgramManager.ResetForTest();
    EXPECT_EQ(ScreenBufferTextures::ms_instance, nullptr);
    EXPECT_EQ(TexManager::SlotsInUse(), 0);
    EXPECT_EQ(Menu::GetRootMenu(), nullptr);
    EXPECT_EQ(Menu::MenuDocumentCount(), 0);
    EXPECT_EQ(gMenuSetup.m_mainChunkSet, nullptr);
}

// The match's permanent textures fill what the rings leave on the game's
// screen: the wipes' grab borrows the top of ring 0 from its start to its
// end, takes the picture there, and gives the memory back; the slides'
// edges are found by the name their symbols give.
TEST_F(InGame, TheWipesGrabIntoTheTopOfRingZeroWhileTheyRun) {
    ScreenWipe& wipe = ScreenWipe::Instance();
    ASSERT_TRUE(wipe.HasGrabMemory());
    EXPECT_EQ(wipe.GetGrabWidth(), 128u);
    EXPECT_EQ(wipe.GetGrabHeight(), 128u);
    EXPECT_NE(TexManager::GetNamedTexture("WIPE_SIDE.pim"), nullptr);
    const TexManager::Ring& ring = TexManager::GetRing(0);
    const uint32_t whole = TexManager::RingBytes(0);
    EXPECT_EQ(ring.end - 1 - ring.start, whole);
    const Texture* flash = TexManager::GetNamedTexture("cameraflash.pim");
    ASSERT_NE(flash, nullptr);
    const uint32_t flashAt = flash->TexelBlockAddress() * 256;
    const Texture* grab = TexManager::GetNamedTexture("screenGrabT");
    ASSERT_NE(grab, nullptr);
    auto render = [&] {
        SwapPHeap();
        DmaList frame;
        wipe.Render(&frame);
    };
    const int32_t drawn = wipe.GetDrawnFrameCount(), played = wipe.GetPlayedCount();
    wipe.Start(1);
    ASSERT_TRUE(wipe.IsGrabRequested());
    wipe.Update();
    render();
    EXPECT_TRUE(wipe.GrabbedLastRender());
    const uint32_t at = wipe.GetGrabAddress();
    EXPECT_EQ(at, ring.end - 1);
    EXPECT_EQ(at + 128 * 128 * 2, ring.start + whole);
    ASSERT_TRUE(grab->Resident());
    EXPECT_EQ(grab->TexelBlockAddress() * 256, at);
    for (int frames = 1; frames < 100; ++frames) {
        wipe.Update();
        render();
        if (!wipe.IsRunning()) break;
        EXPECT_EQ(wipe.GetGrabAddress(), at) << frames;
    }
    EXPECT_GE(wipe.GetDrawnFrameCount() - drawn, 10);
    EXPECT_EQ(wipe.GetPlayedCount() - played, 1);
    // Given back on the frame the wipe ends.
    EXPECT_EQ(wipe.GetGrabAddress(), kNotResident);
    EXPECT_FALSE(grab->Resident());
    EXPECT_EQ(ring.end - 1 - ring.start, whole);
    // The permanent textures never moved.
    EXPECT_TRUE(flash->Resident());
    EXPECT_EQ(flash->TexelBlockAddress() * 256, flashAt);
}

// The match's display: the score bar set up from the sample's look on the
// overlay's first frame with the short names, the score and the clock; a
// goal queues the "GoalHome" panel over it with the new score, and the score
// bar reads 1; the full-time statistics screen, once closed, leads to the
// front end. Every panel look of the sample has its symbols, and no intro
// takes more than half of a panel's three seconds.
TEST_F(InGame, TheDisplayShowsTheScoreBarAGoalAndTheFullTimeScreen) {
    SkipStartCutscene();
    Frame();
    auto* overlay = dynamic_cast<InGameOverlay*>(match->At(8));
    ASSERT_NE(overlay, nullptr);
    ScoreBar* bar = overlay->GetScoreBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetState(), 1);
    EXPECT_EQ(ScoreBar::Current(), bar);
    EXPECT_GT(bar->TeamString(0).m_text.Length(), 0u);
    EXPECT_GT(bar->TeamString(1).m_text.Length(), 0u);
    EXPECT_EQ(bar->ScoreString(0).m_text.ToAscii(), "0\n");
    EXPECT_EQ(std::strlen(bar->GetClockText()), 5u);
    EXPECT_GE(bar->FrameList().Count(), 6);  // the strip, the logo, names, scores, the clock

    gMatchAdmin.AddHomeGoal(gMatchData.Team(0).players[9].playerId, 3, false, false);
    EventManager::ms_instance.Emit(RefereeIncidentEvent{gMatchData.Team(0).players[9].playerId, 0, 7, 10, 0, 0});
    Frame();
    EXPECT_EQ(bar->ScoreString(0).m_text.ToAscii(), "1\n");
    // Queued after the kick-off's panel.
    bool goalQueued = false;
    for (const MenuAnim* anim : OSD::mAnimManager.Anims()) {
        const auto* panel = static_cast<const InfoPanel*>(anim->m_graphic);
        if (panel->GetDocumentName() == nullptr || std::strcmp(panel->GetDocumentName(), "GoalHome") != 0) continue;
        goalQueued = true;
        EXPECT_EQ(static_cast<const ScorePanel*>(panel)->Stat().m_homeValue.m_text.ToAscii(), "1");
        EXPECT_GE(const_cast<InfoPanel*>(panel)->Instances().Count(), 2);  // the band and the box
    }
    EXPECT_TRUE(goalQueued);
    // While a panel is up the bar's logo shows.
    EXPECT_FALSE(bar->Logo().HasFlag(MenuGraphic::kHidden));

    const int panelTime = 3 * ApplicationSettings::ms_framesPerSecond;
    for (const char* name : {"ScoreBarPanel", "ScorePanel", "GoalHome", "GoalAway", "SimpleStatPanel",
                             "SimpleNamePanel", "GameStatsPanel", "PossessionPanel", "BookingPanel",
                             "SubstitutionPanel1", "SubstitutionPanel2", "SubstitutionPanel3", "AbandonPanel",
                             "PenaltyShotPanel", "ShootingPanel_Left", "ShootingPanel_Right", "PassingPanel_Left",
                             "PassingPanel_Right", "GameStatsPanelMenu", "ChallengeConfirmPopup"}) {
        ASSERT_NE(Menu::mMenuReferences.ResolveReference(name), nullptr) << name;
        InfoPanel panel{uint32_t(panelTime)};
        panel.SetDocument(name);
        panel.Setup();
        for (MenuGraphic* instance : panel.Instances().GetMembers())
            EXPECT_NE(static_cast<MenuGraphicInstance*>(instance)->GetGraphic(), nullptr) << name;
        EXPECT_LE(2 * panel.Instances().AnimLen(), unsigned(panelTime)) << name;
    }

    // The match's menus have their looks: the challenge result (the match's
    // "DefaultMenu") with its code's boxes, the high scores, the screen icon
    // among the general symbols; the score bar's time-out and substitution
    // icons and its popup.
    for (const char* name : {"DefaultMenu", "ChallengeHighScoreMenu", "password_boxes", "screen_icon", "timeout",
                             "auto_sub1", "auto_sub2", "auto_sub3", "popup_notification"})
        EXPECT_NE(Menu::mMenuReferences.ResolveReference(name), nullptr) << name;

    // The full-time screen, with no panels queued before it.
    OSD::mAnimManager.KillAll();
    Ai::Interface::m_pInstance->SetEndOfMatch(1);
    EventManager::ms_instance.Emit(MatchPhaseEvent{10});
    ASSERT_NE(OSD::m_pStatsPanel, nullptr);
    Frame();
    EXPECT_NE(gProgramManager.PendingPhase(), kPhaseFrontEnd);
    EventManager::ms_instance.Emit(MatchPhaseEvent{11});
    EXPECT_EQ(OSD::m_pStatsPanel, nullptr);
    ++gFrameNum;
    OSD::Update();
    EXPECT_EQ(gProgramManager.PendingPhase(), kPhaseFrontEnd);
}

// The display's render-side pieces come with the overlay: the six marker
// holders and the radar, drawn in live play once the kick-off's panel has
// gone. A side's new strategy or formation shows under the score bar for
// two seconds; a restart ends the shoot-out's display and counts no panel.
TEST_F(InGame, TheOverlayDrawsTheRadarAndTheBarShowsTheSidesChanges) {
    PlayUntilLive();
    auto* overlay = dynamic_cast<InGameOverlay*>(match->At(8));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(OsdResourceHolder::Count(), OsdResourceHolder::kKinds);
    const OsdRadar* radar = overlay->GetRadar();
    ASSERT_NE(radar, nullptr);
    EXPECT_GE(radar->TextureId(), 0);
    const int fps = ApplicationSettings::ms_framesPerSecond;
    // A fresh half of the packet heap each frame, as the frame loop gives.
    for (int i = 0; i < 4 * fps && radar->GetDraws() == 0; ++i) {
        SwapPHeap();
        Frame();
    }
    EXPECT_GT(radar->GetDraws(), 0) << "panels " << OsdPanelsOnScreen() << ", radar shown " << OsdRadar::Shown();

    ScoreBar* bar = overlay->GetScoreBar();
    ShowStrategyNotice(1, 4);
    ShowFormationNotice(0, 4, 4, 2);
    Frame();
    EXPECT_TRUE(bar->StrategyIcons().IsShown(1));
    EXPECT_STREQ(bar->StrategyIcons().Glyph(1).GetLabel(), "ss1");
    EXPECT_EQ(bar->FormationIcons().Text(0).m_text.ToAscii(), "4-4-2");
    for (int i = 0; i < 2 * fps + 1; ++i) Frame();
    EXPECT_FALSE(bar->StrategyIcons().IsShown(1));
    EXPECT_FALSE(bar->FormationIcons().IsShown(0));

    bar->StartPenaltyShootout();
    match->RequestRestart();
    Frame();
    EXPECT_FALSE(bar->IsInShootout());
    EXPECT_EQ(match->GetRestartCount(), 1);
}

// The match builds its light sets, render graphs and stadium scene; every
// frame culls the scene into the graphs and draws them into a list queued
// on the main area; the match's end releases them all.
TEST_F(InGame, EachFrameCullsTheStadiumIntoTheGraphsAndDrawsThem) {
    SkipStartCutscene();
    InGameScene* scene = match->GetScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(LightSets::Loaded());
    EXPECT_EQ(References::ResolveReference("DefaultLightSet", References::REF_LIGHT_SET), LightSets::Main());
    for (const char* node : {"StadiumNode", "GroundNode", "OsdNode", "InitShadowMapNode"})
        EXPECT_NE(References::ResolveReference(node, References::REF_RENDER_NODE), nullptr) << node;
    auto entity = [](const char* label) {
        return dynamic_cast<StaticMeshEntity*>(
            static_cast<ZelEntity*>(References::ResolveReference(label, References::REF_ENTITY)));
    };
    StaticMeshEntity* pitch = entity("Pitch");
    StaticMeshEntity* goals = entity("Goals");
    StaticMeshEntity* stands = entity("Stands");
    ASSERT_NE(pitch, nullptr);
    ASSERT_NE(goals, nullptr);
    ASSERT_NE(stands, nullptr);
    // The ground, the goals and the stands draw the meshes of the stadium's
    // resources, an instance for each renderer, placed in metres.
    EXPECT_EQ(&pitch->Mesh(), GetRigidMesh("STADIUM_PITCH"));
    EXPECT_EQ(pitch->Instances().size(), 1u);  // the track: the pitch is the pitch manager's
    EXPECT_EQ(stands->Instances().size(), 6u);  // seats, walls and lights, the four adverts' boards
    EXPECT_EQ(goals->Instances().size(), 2u);
    EXPECT_FLOAT_EQ(pitch->World().m[0][0], 0.01f);
    EXPECT_NEAR(goals->Bounds().Corner(7).x, 54.5f, 0.01f);
    // The ground draws through the ground renderer.
    EXPECT_NE(dynamic_cast<GroundRsm*>(static_cast<RigidMesh*>(GetRigidMesh("STADIUM_PITCH"))->Renderers().at(0)),
              nullptr);
    // The stadium's entity lists (the scenery's ten: pitch, its shadow, the
    // clouds' shadows, goals, stands, screen, the stands' roofs, the west
    // end's open and closed roof and the tunnel; its four crowd sections;
    // the props' advert boards, banner and flag): every entity made by its
    // type and found by its label. The corner flags are the match's own.
    const auto& made = scene->Scene().DocumentEntities();
    EXPECT_EQ(made.size(), 17u);
    auto* clouds = dynamic_cast<CloudShadowEntity*>(
        static_cast<ZelEntity*>(References::ResolveReference("Clouds", References::REF_ENTITY)));
    ASSERT_NE(clouds, nullptr);
    EXPECT_EQ(clouds->InstanceCount(), 1u);
    for (const SceneGraph::Created& c : made)
        EXPECT_EQ(References::ResolveReference(c.label.c_str(), References::REF_ENTITY), c.entity) << c.label;
    // A fresh half of the packet heap each frame, as the frame loop's swap
    // gives it: the build's frames filled most of this one, and ten frames
    // with the crowd's pictures drawn do not fit in one half.
    const InGameSceneCounts before = scene->Counts();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 10; ++i) {
        SwapPHeap();
        Frame();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("no room"), std::string::npos) << out;
    const InGameSceneCounts after = scene->Counts();
    EXPECT_EQ(after.frames - before.frames, 10u);
    EXPECT_EQ(after.culls - before.culls, 10u);
    // The pitch is in every picture; the goals are not while the camera
    // frames the kick-off.
    EXPECT_EQ(pitch->Submissions(), after.culls);
    EXPECT_EQ(goals->Submissions(), 0u);
    // The pitch manager's grass (with the first match's two stripe
    // meshes), markings and wear are in every picture; the grass draws its
    // grass layers, the wear at the match's intensity. The banner behind
    // the east goal, out of the kick-off's picture like the goals, does not
    // move on (a prop moves only while it is seen).
    ASSERT_NE(PitchManager::Grass(), nullptr);
    ASSERT_NE(PitchManager::Markings(), nullptr);
    ASSERT_NE(PitchManager::Wear(), nullptr);
    EXPECT_EQ(PitchManager::Grass()->InstanceCount(), 3u);
    EXPECT_EQ(PitchManager::Markings()->InstanceCount(), 1u);
    EXPECT_EQ(PitchManager::Wear()->InstanceCount(), 1u);
    EXPECT_EQ(PitchManager::Grass()->Submissions(), after.culls);
    EXPECT_EQ(PitchManager::Wear()->Submissions(), after.culls);
    EXPECT_EQ(PitchManager::Wear()->Intensity(), match->GetMatchProgram()->GetWearIntensity());
    const PitchGrassRsm* grass = nullptr;
    for (Renderer* r : static_cast<RigidMesh*>(GetRigidMesh("PITCH_GRASS"))->Renderers())
        if (auto* g = dynamic_cast<const PitchGrassRsm*>(r)) grass = g;
    ASSERT_NE(grass, nullptr);
    EXPECT_EQ(grass->Grass().strips, 20u);
    EXPECT_EQ(GetGrassSettings().numLayers, 4);
    auto* banner = dynamic_cast<VertAnimEntity*>(
        static_cast<ZelEntity*>(References::ResolveReference("EastBanner", References::REF_ENTITY)));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->Mesh().FrameCount(), 8u);
    EXPECT_EQ(banner->Record().time, 0.0f);
    // The flag over the far stand, in the picture, moves on a game frame's
    // worth of key frames each frame.
    auto* flag = dynamic_cast<VertAnimEntity*>(
        static_cast<ZelEntity*>(References::ResolveReference("FarStandFlag", References::REF_ENTITY)));
    ASSERT_NE(flag, nullptr);
    EXPECT_GE(flag->Record().time, 10.0f * flag->Mesh().FramesPerTick() - 1e-4f);
    EXPECT_LE(flag->Record().time, float(after.culls + 1) * flag->Mesh().FramesPerTick() + 1e-4f);
    // The track, the pitch's five renderers, the stands' four and the
    // corner flags at least, each frame.
    EXPECT_GE(after.graphs.filed - before.graphs.filed, 10u * 14);
    EXPECT_GE(after.graphs.drawn - before.graphs.drawn, after.graphs.filed - before.graphs.filed);
    EXPECT_EQ(after.graphs.refused, 0u);
    gProgramManager.ResetForTest();
    EXPECT_FALSE(LightSets::Loaded());
    EXPECT_EQ(SceneGraph::m_pInstance, nullptr);
    EXPECT_EQ(References::ResolveReference("StadiumNode", References::REF_RENDER_NODE), nullptr);
}

// Every player and official on the pitch is dressed in his side's look
// (keepers and officials their own) and filed each frame: all cast their
// shadows, those on screen draw their bodies and heads, and the ball's
// shadow is drawn in the first pass. The wardrobe's kit textures stream:
// none asks for permanent room.
TEST_F(InGame, ThePlayersAndOfficialsAreDressedAndFiledEachFrame) {
    SkipStartCutscene();
    InGameScene* scene = match->GetScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(scene->Wardrobe().IsEmpty());
    // Each look wears its slot's composed kit (home 0, away 2, keepers 1
    // and 3, officials 4); the two sides' shirts are different pictures.
    const int kSlotOfLook[CharacterWardrobe::kLooks] = {0, 2, 1, 3, 4};
    const Texture* shirts[CharacterWardrobe::kLooks] = {};
    for (int look = 0; look < CharacterWardrobe::kLooks; ++look)
        for (const CharacterMaterial& m : scene->Wardrobe().GetLook(look).materials) {
            ASSERT_NE(m.texture, nullptr) << look;
            EXPECT_EQ(m.texture->m_texelClass, Texture::kPath3) << look << " " << m.texture->Name();
            if (m.type != ModelManager::kShirtShorts && m.type != ModelManager::kSleeveSocks) continue;
            const std::string kit = "_kit" + std::to_string(kSlotOfLook[look]) +
                                    (m.type == ModelManager::kShirtShorts ? "_shirt.pim" : "_socks.pim");
            EXPECT_EQ(TexManager::GetTexId(m.texture->Name()), TexManager::GetTexId(kit.c_str())) << look;
            if (m.type == ModelManager::kShirtShorts) shirts[look] = m.texture;
        }
    // A side whose shirts carry a front number wears the build with the
    // front plate (the home side here does).
    for (int look = 0; look < CharacterWardrobe::kOfficial; ++look) {
        const int side = look == CharacterWardrobe::kHomeOutfield || look == CharacterWardrobe::kHomeKeeper ? 0 : 1;
        const bool front = ShirtOptions::HasFrontShirtNumber(gMatchData.Team(side).teamId);
        EXPECT_EQ(std::string(scene->Wardrobe().GetLook(look).body).find("_FN.") != std::string::npos, front) << look;
    }
    EXPECT_TRUE(ShirtOptions::HasFrontShirtNumber(gMatchData.Team(0).teamId));
    ASSERT_NE(shirts[CharacterWardrobe::kHomeOutfield], nullptr);
    ASSERT_NE(shirts[CharacterWardrobe::kAwayOutfield], nullptr);
    EXPECT_NE(&shirts[CharacterWardrobe::kHomeOutfield]->Source(), &shirts[CharacterWardrobe::kAwayOutfield]->Source());
    ASSERT_NE(BallShadowEntity::m_pobInstance, nullptr);
    // The skeletons take their cards' poses only with the pose program, as
    // start-up installs it.
    VuMicroProgram* const poseProgram = gVu0SinglePrograms[0];
    gVu0SinglePrograms[0] = SkeletonVuProgram();
    const int32_t ballShadows = BallShadowEntity::m_pobInstance->GetDrawCount();
    testing::internal::CaptureStdout();
    // Three frames: with every character at the nearest level (no level-of-
    // detail manager here) each frame's heads and hair take about 390 KB of
    // the packet heap's half, which these frames never swap.
    const InGameSceneCounts countsBefore = scene->Counts();
    for (int i = 0; i < 3; ++i) Frame();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("no room"), std::string::npos) << out;
    int looks[CharacterWardrobe::kLooks] = {};
    int dressed = 0;
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next())
        if (const CharacterModels* m = e->GetModels()) {
            ++dressed;
            ++looks[m->LookId()];
            EXPECT_EQ(m->LookId(), CharacterWardrobe::LookOf(*e));
        }
    EXPECT_EQ(dressed, 25);
    EXPECT_EQ(std::vector<int>(looks, looks + CharacterWardrobe::kLooks), (std::vector<int>{10, 10, 1, 1, 3}));
    const HardSkinnedBatch& hard = scene->HardBatch();
    EXPECT_EQ(hard.casterCount, 25u);
    EXPECT_GT(hard.modelCount, 0);
    // One body a character on screen, whatever his level (the nearest
    // level's soft, the others' hard); heads up to level 2.
    int onScreen = 0, headless = 0, hardBodies = 0;
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) {
        CharacterModels* m = e->GetModels();
        if (m == nullptr || !e->IsOnScreen()) continue;
        ++onScreen;
        headless += e->GetDrawnLevel() >= 3 ? 1 : 0;
        hardBodies += e->GetDrawnLevel() != 0 ? 1 : 0;
        // Everybody wears his modular body: each level its own models, the
        // last in the kit's low texture.
        ASSERT_TRUE(m->IsModular());
        EXPECT_NE(m->SoftBodyAt(0), nullptr);
        EXPECT_NE(&m->BodyAt(1), &m->Body());
        EXPECT_NE(&m->BodyAt(2), &m->BodyAt(1));
        EXPECT_NE(&m->BodyAt(3), &m->BodyAt(2));
        const HardSkinnedMaterial* low = m->BodyAt(3).MaterialOfType(ModelManager::kShirtShorts);
        ASSERT_NE(low, nullptr);
        ASSERT_NE(low->texture, nullptr);
        EXPECT_EQ(TexManager::GetTexId(low->texture->Name()),
                  TexManager::GetTexId(CharacterWardrobe::LowKitTextureName(m->LookId()).c_str()));
    }
    EXPECT_EQ(hard.modelCount, hardBodies);
    EXPECT_EQ(scene->Wardrobe().ModularDressings(), 25u);
    // Each near character files a head: the box head, or his head shape's
    // and hair's part models (and the hands' where posed).
    EXPECT_GE(scene->SoftBatch().modelCount, onScreen - headless);
    EXPECT_GT(hard.drawCount, 0u);
    EXPECT_GT(scene->SoftBatch().drawCount, 0u);
    EXPECT_EQ(scene->Counts().skipped, countsBefore.skipped);
    EXPECT_EQ(scene->Counts().frames - countsBefore.frames, 3u);
    EXPECT_EQ(BallShadowEntity::m_pobInstance->GetDrawCount() - ballShadows, 3);
    // The bodies follow their animated skeletons: in live play, over ten
    // frames the players' hands move.
    PlayUntilLive();
    auto hands = [] {
        std::vector<float> out;
        for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next())
            if (CharacterModels* m = e->GetModels())
                for (int c = 0; c < 3; ++c) out.push_back(m->Body().binding->Palette()[9].m[3][c]);
        return out;
    };
    const std::vector<float> early = hands();
    for (int i = 0; i < 10; ++i) Frame();
    const std::vector<float> later = hands();
    ASSERT_EQ(early.size(), later.size());
    int moved = 0;
    for (size_t i = 0; i < early.size(); i += 3)
        moved += std::fabs(early[i] - later[i]) + std::fabs(early[i + 1] - later[i + 1]) +
                         std::fabs(early[i + 2] - later[i + 2]) > 10.0f;
    EXPECT_GT(moved, 5);
    // Every dressed character carries the head parts, the nearest with the
    // face curves: a blink set on one turns his left eyelid against his
    // brow in the next live frame.
    AiAnimEntity* blinker = nullptr;
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) {
        if (e->GetModels() == nullptr) continue;
        SkeletonPart* high = e->FindSkeletonPart(0, AnimEntity::kHeadPart);
        ASSERT_NE(high, nullptr);
        ASSERT_NE(high->curves, nullptr);
        EXPECT_EQ(high->curves->GetExpressionCount(), 17);
        EXPECT_NE(e->FindSkeletonPart(1, AnimEntity::kHeadPart), nullptr);
        if (blinker == nullptr) blinker = e;
    }
    ASSERT_NE(blinker, nullptr);
    SkeletonPart* face = blinker->FindSkeletonPart(0, AnimEntity::kHeadPart);
    ASSERT_GE(face->skeleton->jointCount, 14);
    // The pose the frame evaluated (the buffers have turned since).
    auto lidAgainstBrow = [&] {
        const Matrix44* joints = face->skeleton->FinishedBuffer();
        float dot = 0, lid = 0, brow = 0;
        for (int c = 0; c < 3; ++c) {
            dot += joints[6].m[1][c] * joints[8].m[1][c];
            lid += joints[6].m[1][c] * joints[6].m[1][c];
            brow += joints[8].m[1][c] * joints[8].m[1][c];
        }
        return dot / std::sqrt(lid * brow);
    };
    EXPECT_GT(lidAgainstBrow(), 0.99f);
    face->curves->SetTime(0, 0.1f);
    Frame();
    // Keys are kept in 1/25.5 s: the lid shuts (0.9 rad) at 3/25.5 s, so at
    // 0.1 s it has turned 0.9 x 0.1 x 25.5 / 3 rad.
    EXPECT_NEAR(lidAgainstBrow(), std::cos(0.9f * 0.1f * 25.5f / 3.0f), 0.01f);
    face->curves->SetTime(0, 0.0f);
    gVu0SinglePrograms[0] = poseProgram;
    gProgramManager.ResetForTest();
    EXPECT_EQ(BallShadowEntity::m_pobInstance, nullptr);
    EXPECT_EQ(HardSkinnedBatch::ms_ballShadow, nullptr);
    EXPECT_EQ(HardSkinnedManager::ReferenceMesh("PLAYER_BODY"), nullptr);
    EXPECT_EQ(SoftSkinnedManager::ReferenceMesh("PLAYER_HEAD"), nullptr);
}

// With the shirts' fonts loaded (as start-up loads them), each player's
// name and numbers are drawn in his strip's own colours.
class InGameLettered : public InGame {
protected:
    void BeforeMatch() override { LoadPlayerFonts(); }
};

TEST_F(InGameLettered, NamesAndNumbersTakeTheStripsColours) {
    SkipStartCutscene();
    VuMicroProgram* const poseProgram = gVu0SinglePrograms[0];
    gVu0SinglePrograms[0] = SkeletonVuProgram();
    for (int i = 0; i < 3; ++i) Frame();
    gVu0SinglePrograms[0] = poseProgram;
    // The characters' resources came before them; once they exist the
    // officials' description has gone.
    EXPECT_NE(PlayerEntity::GetDescription(), nullptr);
    EXPECT_EQ(OfficialEntity::GetDescription(), nullptr);
    int lettered = 0;
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) {
        auto* player = dynamic_cast<PlayerEntity*>(e);
        if (player == nullptr || player->GetKitSlot() >= 4 || player->GetNumberTexture().empty()) continue;
        // Each texture is its kit record's template's size.
        const BitMap* plate = PlayerEntity::GetKitTemplate(player->GetKitSlot(), PlayerEntity::kNameTemplate);
        const Texture* name = TexManager::GetNamedTexture(player->GetNameTexture().c_str());
        ASSERT_NE(plate, nullptr);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->Bitmap()->m_width, plate->m_width);
        EXPECT_EQ(name->Bitmap()->m_height, plate->m_height);
        const SingleKitData& strip = gMatchData.Team(player->GetKitSlot() < 2 ? 0 : 1).kits[player->GetKitSlot() & 1];
        const std::pair<const std::string*, int> decals[] = {{&player->GetNameTexture(), ShirtOptions::kNameColour},
                                                             {&player->GetNumberTexture(), ShirtOptions::kNumberColour}};
        for (const auto& [name, at] : decals) {
            const Texture* t = TexManager::GetNamedTexture(name->c_str());
            ASSERT_NE(t, nullptr) << *name;
            const uint8_t* full = reinterpret_cast<const uint8_t*>(t->Bitmap()->m_clut) + 4 * 255;
            EXPECT_EQ(uint32_t(full[0]) << 16 | uint32_t(full[1]) << 8 | full[2], ShirtOptions::Colour(strip, at)) << *name;
        }
        ++lettered;
    }
    EXPECT_GT(lettered, 0);
}

// A line-up change hands a freed entity to a player who may still have one
// (hidden, off the pitch): the entity given him draws his shirt's textures,
// and the one left behind lets go of them rather than keep deleted ones.
TEST_F(InGameLettered, AnEntityGivenAnotherPlayerNeverDrawsWithDeletedShirtTextures) {
    SkipStartCutscene();
    VuMicroProgram* const poseProgram = gVu0SinglePrograms[0];
    gVu0SinglePrograms[0] = SkeletonVuProgram();
    for (int i = 0; i < 3; ++i) Frame();
    PlayerEntity* given = nullptr;
    PlayerEntity* left = nullptr;
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) {
        auto* player = dynamic_cast<PlayerEntity*>(e);
        if (player == nullptr || player->GetSide() != 0 || player->IsKeeper() || player->GetModels() == nullptr ||
            player->GetNameTexture().empty())
            continue;
        (given == nullptr ? given : left == nullptr ? left : player) = player;
    }
    ASSERT_NE(given, nullptr);
    ASSERT_NE(left, nullptr);
    left->Hide();
    given->SetPlayer(left->GetPlayerId());
    for (int i = 0; i < 2; ++i) Frame();
    gVu0SinglePrograms[0] = poseProgram;
    EXPECT_EQ(left->GetModels(), nullptr);
    EXPECT_TRUE(left->GetNameTexture().empty());
    ASSERT_NE(given->GetModels(), nullptr);
    const Texture* name = TexManager::GetPotentiallyNullNamedTexture(given->GetNameTexture().c_str());
    ASSERT_NE(name, nullptr);
    const HardSkinnedMaterial* decal = given->GetModels()->BodyAt(1).MaterialOfType(ModelManager::kName);
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->texture, name);
}

TEST_F(InGame, StartOnSeveralPadsOpensThePauseMenuForTheLowest) {
    PlayUntilLive();
    Press(5, kPadStart);
    Press(2, kPadStart);
    Press(3, kPadStart);
    Frame();
    EXPECT_EQ(match->GetMode(), kModeInGameMenu);
    EXPECT_EQ(gMenuControllingPad, 2);
    EXPECT_EQ(gInGameMenuOpen, 1);
    EXPECT_EQ(InGameMenuManager::GetMenuType(), InGameMenuManager::kPauseMenu);
    EXPECT_FALSE(match->GetMatchProgram()->IsActive());
    EXPECT_TRUE(Ai::IsPaused());
    EXPECT_TRUE(Sound::Interface::IsPaused());
    // The match clock stands while the menu is up.
    const int frames = match->GetMatchProgram()->GetFrameCount();
    Frame();
    EXPECT_EQ(match->GetMatchProgram()->GetFrameCount(), frames);
    // START from another pad does not close it; from the steering pad it does.
    Press(3, kPadStart);
    Frame();
    EXPECT_EQ(gInGameMenuOpen, 1);
    Press(2, kPadStart);
    Frame();
    EXPECT_EQ(gInGameMenuOpen, 0);
    Frame();
    EXPECT_EQ(match->GetMode(), kModePlay);
    EXPECT_FALSE(Ai::IsPaused());
    EXPECT_FALSE(Sound::Interface::IsPaused());
    EXPECT_GT(match->GetMatchProgram()->GetFrameCount(), frames);
}

TEST_F(InGame, SelectOnlyOnControllerZeroAndNeverDuringThePauseMenu) {
    PlayUntilLive();
    gInstantReplayAvailable = 1;
    Press(1, kPadSelect);
    Frame();
    EXPECT_EQ(match->GetMode(), kModePlay);
    // What the crowd's people play live, to come back after the replay.
    const CrowdManager* crowd = CrowdManager::m_pInstance;
    ASSERT_TRUE(crowd->HasPeople());
    const CrowdAnim* live[2][CrowdManager::kPeople];
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < CrowdManager::kPeople; ++i) live[side][i] = crowd->GetPerson(side, i)->GetAnim();
    Press(0, kPadSelect);
    Frame();
    EXPECT_EQ(match->GetMode(), kModeInstantReplay);
    EXPECT_EQ(gInstantReplayToggled, 1);
    // START in the replay from a pad that did not open the last menu: nothing.
    // Each replay frame draws the panel and the pad's legend, with the
    // frame's draw list.
    ASSERT_NE(ReplayPadLegend::ms_instance, nullptr);
    const int32_t panelDraws = match->GetInstantReplay()->GetPanel().GetDraws();
    const int32_t legendDraws = ReplayPadLegend::ms_instance->GetDraws();
    SwapPHeap();  // as the frame loop gives each frame a fresh half
    Press(4, kPadStart);
    Frame();
    EXPECT_EQ(match->GetMode(), kModeInstantReplay);
    EXPECT_EQ(match->GetInstantReplay()->GetPanel().GetDraws(), panelDraws + 1);
    EXPECT_EQ(ReplayPadLegend::ms_instance->GetDraws(), legendDraws + 1);
    // SELECT again ends the replay; the ball entity is shown where the
    // match left it during the change.
    const int ballUpdates = BallEntity::m_instance->GetUpdateCount();
    Press(0, kPadSelect);
    gProgramManager.Update();
    Release();
    EXPECT_EQ(match->GetMode(), kModePlay);
    // One from the mode change, one from the match frame.
    EXPECT_EQ(BallEntity::m_instance->GetUpdateCount(), ballUpdates + 2);
    EXPECT_EQ(CrowdManager::m_pInstance->GetRestoreCount(), 1);
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < CrowdManager::kPeople; ++i)
            EXPECT_EQ(crowd->GetPerson(side, i)->GetAnim(), live[side][i]) << side << " " << i;
    // SELECT during the pause menu does nothing.
    Press(0, kPadStart);
    Frame();
    ASSERT_EQ(match->GetMode(), kModeInGameMenu);
    gInstantReplayAvailable = 1;
    Press(0, kPadSelect);
    Frame();
    EXPECT_EQ(match->GetMode(), kModeInGameMenu);
}

// The instant replay's pad as SELECT opens it, a frame at a time: SQUARE
// steps a frame back and CIRCLE a frame on, L1 held plays and let go
// pauses; the stick beyond its dead zone plays at its deflection past the
// zone (backwards to the left), and back inside the zone the replay pauses.
TEST_F(InGame, TheInstantReplaysPadStepsPlaysAndTakesTheSticksSpeed) {
    PlayUntilLive();
    RecordPastTheLiveClock(30);
    ReplayTape& tape = match->GetReplayTape();
    ASSERT_GE(tape.GetAvailable(), 10u);
    Press(0, kPadSelect);
    Frame();
    ASSERT_EQ(match->GetMode(), kModeInstantReplay);
    ASSERT_EQ(gInstantReplayToggled, 1);
    const InstantReplay* replay = match->GetInstantReplay();
    ASSERT_EQ(replay->GetSpeedMode(), InstantReplay::kPaused);
    const int64_t start = tape.GetTarget();
    struct Step {
        uint16_t held;
        float stick;
        float frames;  // where the tape stands after the frame, from the start
        int32_t mode;
    };
    const Step steps[] = {
        {kPadSquare, 0.0f, -1.0f, InstantReplay::kPaused}, {kPadSquare, 0.0f, -2.0f, InstantReplay::kPaused},
        {kPadCircle, 0.0f, -1.0f, InstantReplay::kPaused}, {kPadL1, 0.0f, 0.0f, InstantReplay::kPlay},
        {0, 0.0f, 0.0f, InstantReplay::kPaused},
        // Inside the dead zone: nothing; beyond it, 0.65 - 0.15 backwards.
        {0, -0.1f, 0.0f, InstantReplay::kPaused},           {0, -0.65f, -0.5f, InstantReplay::kStick},
        {0, -0.65f, -1.0f, InstantReplay::kStick},          {0, 0.0f, -1.0f, InstantReplay::kPaused},
    };
    int index = 0;
    for (const Step& s : steps) {
        Press(0, s.held);
        gController[0]->SetAnalogue(kAnalogueRightX, s.stick);
        Frame();
        ASSERT_EQ(match->GetMode(), kModeInstantReplay) << index;
        EXPECT_EQ(replay->GetSpeedMode(), s.mode) << index;
        // (Within two 4096ths of a frame: the stick's speed is a float.)
        EXPECT_NEAR(double(int64_t(tape.GetTarget()) - start), s.frames * double(ReplayTape::kFrame), 2.0) << index;
        ++index;
    }
    EXPECT_FLOAT_EQ(replay->GetModeSpeed(), 0.0f);
}

TEST_F(InGame, RequestingTheCurrentModeOnlyClearsTheEdges) {
    PlayUntilLive();
    // The frame loop's live clock, which these frames do not step, stands
    // past every frame recorded so far.
    gReplayLivePosition += 2000 * ReplayTape::kFrame;
    Frame();
    Press(0, kPadCross);
    match->RequestMode(kModePlay);
    EXPECT_FALSE(match->IsModeChangePending());
    EXPECT_EQ(gController[0]->Pressed(), 0);
    match->RequestMode(kModeAutoReplay);
    EXPECT_TRUE(match->IsModeChangePending());
    Frame();
    EXPECT_EQ(match->GetMode(), kModeAutoReplay);
    EXPECT_TRUE(match->GetAutoReplay()->IsActive());
    EXPECT_TRUE(IsReplayPlaying());
    // The automatic replay gives the match back at the live end.
    for (int i = 0; i < 3000 && match->GetMode() == kModeAutoReplay; ++i) Frame();
    EXPECT_EQ(match->GetMode(), kModePlay);
    EXPECT_FALSE(IsReplayPlaying());
}

// Pad 6 plays for the away side and is pulled out before the match.
class PulledPad : public InGame {
protected:
    void BeforeMatch() override {
        gMatchData.SetControllerSide(6, MatchData::kSideAway);
        gController[6]->SetMode(kControllerModeNone);
    }
    void TearDown() override {
        gMatchData.SetControllerSide(6, MatchData::kSideNotPlaying);
        InGame::TearDown();
    }
};

TEST_F(PulledPad, OpensTheControllerMenuAfterTheCutsceneAndTheSkippedFirstCheck) {
    // The start of match's cut-scene plays: no check while it does.
    ASSERT_EQ(CutsceneManager::Instance().GetState(), CutsceneManager::kPlaying);
    EXPECT_TRUE(match->IsSkipNextControllerCheck());
    while (CutsceneManager::Instance().GetState() == CutsceneManager::kPlaying) {
        EXPECT_EQ(gInGameMenuOpen, 0);
        Frame();
    }
    // The first check after it is skipped (it only clears the flag).
    if (match->IsSkipNextControllerCheck()) Frame();
    EXPECT_FALSE(match->IsSkipNextControllerCheck());
    EXPECT_EQ(gInGameMenuOpen, 0);
    Frame();
    EXPECT_EQ(gInGameMenuOpen, 1);
    EXPECT_EQ(InGameMenuManager::GetMenuType(), InGameMenuManager::kControllerMenu);
    EXPECT_EQ(match->GetMode(), kModeInGameMenu);
    EXPECT_TRUE(match->IsSkipNextControllerCheck());
    // No further check while the menu is open.
    Frame();
    EXPECT_TRUE(match->IsSkipNextControllerCheck());
}

// A match built by a program that has not applied its frame rate yet (the
// motion unit's frame time still unset): the match takes its own.
class UnsetMotionRate : public InGame {
protected:
    void BeforeMatch() override { SetMotionFrameRate(-1, -1.0f); }
};

// Frame by frame from the kick-off, every player and official stays on or
// near the pitch and no step is longer than his top speed carries him in a
// frame (a placement aside).
TEST_F(UnsetMotionRate, EveryoneStaysOnThePitchWithinTopSpeedAfterTheKickOff) {
    PlayUntilLive();
    Ai::Game& game = *Ai::Game::m_pInstance;
    std::vector<Ai::Character*> people;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < game.GetTeam(side)->GetPlayerCount(); ++i) people.push_back(game.GetTeam(side)->GetPlayer(i));
    for (int i = 0; i < 3; ++i)
        if (Ai::Extra* official = game.GetOfficials()->GetMember(i)) people.push_back(official);
    ASSERT_EQ(people.size(), 25u);
    const float dt = ApplicationSettings::ms_secondsPerFrame;
    constexpr float kTopSpeedMargin = 1.04f;
    constexpr int32_t kPlacementPlan = 8;
    std::vector<Vector3> last;
    for (Ai::Character* c : people) last.push_back(c->GetPosition());
    float worstStep = 0.0f, farthest = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        Frame();
        for (size_t i = 0; i < people.size(); ++i) {
            const Vector3 p = people[i]->GetPosition();
            // The pitch is 105 x 68 m; the linesmen run just outside it.
            farthest = std::max({farthest, std::fabs(p.x) - 52.5f, std::fabs(p.z) - 34.0f});
            if (people[i]->GetPlanType() != kPlacementPlan && people[i]->GetMaxSpeed() > 0.0f)
                worstStep = std::max(worstStep, std::hypot(p.x - last[i].x, p.z - last[i].z) /
                                                    (people[i]->GetMaxSpeed() * dt));
            last[i] = p;
        }
    }
    EXPECT_GT(MotionUnit::MotionFrames(1.0f), 0);
    EXPECT_LE(farthest, 5.0f);
    EXPECT_LE(worstStep, kTopSpeedMargin);
}

TEST_F(InGame, ARestartKeepsTheProgramAndStartsTheMatchAgain) {
    PlayUntilLive();
    Press(0, kPadStart);
    Frame();
    ASSERT_EQ(gInGameMenuOpen, 1);
    Program* components[10];
    for (int i = 0; i < 10; ++i) components[i] = match->At(i);
    static int stops = 0;
    struct Count {
        static void Sound(const Sound::Event& e) { stops += e.code == 6; }
    };
    EventManager::ms_instance.Connect(&Count::Sound);
    std::vector<AiAnimEntity*> entities;
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) entities.push_back(e);
    InGameMenuManager::SetRestartRequested(true);
    Frame();
    // The new characters take their old entities back, bound again.
    std::vector<AiAnimEntity*> after;
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) after.push_back(e);
    EXPECT_EQ(after, entities);
    EXPECT_EQ(AiAnimEntity::GetDeferredCount(), 0);
    for (AiAnimEntity* e : after) EXPECT_NE(e->GetSubject(), nullptr);
    EXPECT_EQ(gProgramManager.GetInGameProgram(), match);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(match->At(i), components[i]);
    EXPECT_EQ(match->GetRestartCount(), 1);
    EXPECT_EQ(gInGameMenuOpen, 0);
    EXPECT_EQ(match->GetMode(), kModePlay);
    EXPECT_NE(Ai::Game::m_pInstance, nullptr);
    EXPECT_TRUE(ReplayRecorder::HasBuffers());
    // The sound stops once, and the restart tells the modules once more.
    EXPECT_EQ(stops, 2);
    EventManager::ms_instance.Disconnect(&Count::Sound);
    EXPECT_EQ(gPhaseLoading, 0);
    EXPECT_FALSE(InGameMenuManager::IsRestartRequested());
}

// The picked stadium's cameras (cut-scene id 1: the default files), every
// state the rules choose has cameras, the director shows the user's camera
// in open play, and the instant replay steps through its manual cameras.
TEST_F(InGame, TheCameraManagerDirectsTheMatchsCameras) {
    CameraManager* cameras = CameraManager::ms_pInstance;
    ASSERT_NE(cameras, nullptr);
    EXPECT_EQ(cameras->GetInputCount(), 2);
    EXPECT_EQ(cameras->GetReplayInput()->name, CameraManager::kReplayInput);
    EXPECT_EQ(cameras->GetManualReplayCameraCount(), 4);
    CameraDirector* director = CameraDirector::Get();
    ASSERT_NE(director, nullptr);
    for (int32_t s : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 21, 26, 27, 28})
        EXPECT_GT(director->GetState(s)->GetCameraCount(), 0) << CameraState::Name(s);
    EXPECT_EQ(director->GetState(CAM_STATE_OPEN_PLAY)->GetCurrentCameraId(), gUserProfile.camera);
    PlayUntilLive();
    EXPECT_EQ(director->GetCurrentIndex(), CAM_STATE_OPEN_PLAY);
    EXPECT_EQ(GameCamera::GetCurrent()->GetId(), gUserProfile.camera);
    EXPECT_NE(director->GetVisitedStates() & (1u << CAM_STATE_KICK_OFF), 0u);
    EXPECT_TRUE(CameraDirector::IsPlayState());

    // An instant replay from play keeps the director; it starts on the first
    // manual camera and steps through them, round to the first again.
    gInstantReplayAvailable = 1;
    Press(0, kPadSelect);
    Frame();
    ASSERT_EQ(match->GetMode(), kModeInstantReplay);
    EXPECT_FALSE(director->IsSuspended());
    EXPECT_EQ(GameCamera::GetCurrent()->GetId(), 1);
    for (int32_t id : {2, 3, 4, 1}) {
        cameras->NextManualReplayCamera();
        EXPECT_EQ(GameCamera::GetCurrent()->GetId(), id);
        EXPECT_EQ(OSD::Instance().IsCameraFourInUse(), id == 4);
    }
    Press(0, kPadSelect);
    Frame();
    EXPECT_EQ(match->GetMode(), kModePlay);
    EXPECT_EQ(GameCamera::GetCurrent()->GetId(), gUserProfile.camera);

    // The pause menu suspends the director.
    Press(0, kPadStart);
    Frame();
    ASSERT_EQ(match->GetMode(), kModeInGameMenu);
    EXPECT_TRUE(director->IsSuspended());
    EXPECT_EQ(director->GetCurrentIndex(), -1);
}

TEST(CameraManagerFiles, TheStadiumsCutsceneIdNamesTheFiles) {
    const std::vector<std::string> plain = {"/camera/cameras.xml", "/camera/corner.xml",  "/camera/goalkick.xml",
                                            "/camera/throwin.xml", "/camera/freekick.xml", "/camera/penalty.xml",
                                            "/camera/director.xml"};
    EXPECT_EQ(CameraManager::CameraFiles(3), plain);
    const std::vector<std::string> twenty = CameraManager::CameraFiles(20);
    EXPECT_EQ(twenty[2], "/camera/goalkick20.xml");
    EXPECT_EQ(twenty[4], "/camera/freekick20.xml");
    EXPECT_EQ(twenty[6], "/camera/directorstad20.xml");
    const std::vector<std::string> nine = CameraManager::CameraFiles(9);
    EXPECT_EQ(nine[2], "/camera/goalkick.xml");
    EXPECT_EQ(nine[4], "/camera/freekick.xml");
    EXPECT_EQ(nine[6], "/camera/directorstad9.xml");
    EXPECT_EQ(CameraManager::CameraFiles(18)[4], "/camera/freekick18.xml");
}

TEST_F(InGame, TheTapeRewindsLivePlayAndPlaysItForwardToTheSameRecords) {
    PlayUntilLive();
    ReplayTape& tape = match->GetReplayTape();
    const uint32_t words = ReplayRecorder::GetRecordWords();
    // The overlay's team-attackingness record at least.
    ASSERT_GE(words, 5u);
    std::vector<std::vector<uint32_t>> records;
    constexpr int kFrames = 430;
    // The frames the tape recorded (not those of a replay or a stopped
    // match).
    for (int i = 0; i < 3 * kFrames && static_cast<int>(records.size()) < kFrames; ++i) {
        const uint32_t before = tape.GetTotal();
        Frame();
        gReplayLivePosition += ReplayTape::kFrame;
        const uint32_t* r = ReplayRecorder::GetCurrent();
        if (tape.GetTotal() != before) records.emplace_back(r, r + words);
    }
    ASSERT_EQ(static_cast<int>(records.size()), kFrames);
    ASSERT_GE(tape.GetAvailable(), static_cast<uint32_t>(kFrames));
    EXPECT_EQ(gInstantReplayAvailable, 1);
    const uint32_t end = tape.GetLiveEnd();
    tape.Advance(-420 * static_cast<int32_t>(ReplayTape::kFrame));
    ASSERT_EQ(tape.GetPlayback(), end - 419 * ReplayTape::kFrame);
    // Forward a frame at a time: the current record is the one of the
    // playback position, counted back from the live end.
    int mismatches = 0, steps = 0;
    for (; steps <= 420; ++steps) {
        const uint32_t back = (end - tape.GetPlayback()) / ReplayTape::kFrame;
        const uint32_t* r = ReplayRecorder::GetCurrent();
        mismatches += records[kFrames - 1 - back] != std::vector<uint32_t>(r, r + words);
        if (back == 0) break;
        tape.Advance(ReplayTape::kFrame);
    }
    EXPECT_EQ(steps, 420);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(tape.GetPlayback(), end);
    // The attackingness moved during the frames, so the records differ.
    EXPECT_NE(records.front(), records.back());
}

// The replay events heard, and the live record when a replay ends.
std::vector<ReplayEvent> gReplayEvents;
std::vector<uint32_t> gRecordAtEnd;
void HearReplay(const ReplayEvent& e) {
    gReplayEvents.push_back(e);
    if (e.live == 1) {
        const uint32_t* r = ReplayRecorder::GetCurrent();
        gRecordAtEnd.assign(r, r + ReplayRecorder::GetRecordWords());
    }
}

// A goal's replay: mode 1, 4 and 1 again; three loops, each rewinding to the
// last cut (fewer frames than 420 were recorded), under the wipes, then the
// live record again as it was.
TEST_F(InGame, AGoalsReplayPlaysThreeLoopsAndEndsAtTheLiveEnd) {
    PlayUntilLive();
    AutoReplay* replay = match->GetAutoReplay();
    ASSERT_GE(replay->GetDirector().GetIdiomCount(), 3);
    ReplayTape& tape = match->GetReplayTape();
    RecordPastTheLiveClock(60);
    ASSERT_LT(tape.GetTotal(), 420u);
    ASSERT_GE(tape.GetTotal(), 2u);
    const uint32_t words = ReplayRecorder::GetRecordWords();
    const std::vector<uint32_t> live(ReplayRecorder::GetCurrent(), ReplayRecorder::GetCurrent() + words);
    const uint32_t end = tape.GetLiveEnd();
    gReplayEvents.clear();
    EventManager::ms_instance.Connect(&HearReplay);
    replay->GetDirector().SetReplayKind(ReplayDirector::kGoal);
    const int32_t wipes = ScreenWipe::Instance().GetStartCount();
    match->RequestMode(kModeAutoReplay);
    Frame();
    ASSERT_EQ(match->GetMode(), kModeAutoReplay);
    EXPECT_TRUE(IsReplayPlaying());
    EXPECT_LT(tape.GetPlayback(), end);
    int frames = 1, lowest = replay->GetLoop();
    for (; frames < 3000 && match->GetMode() == kModeAutoReplay; ++frames) {
        EXPECT_LE(tape.GetPlayback(), end);
        Frame();
    }
    EventManager::ms_instance.Disconnect(&HearReplay);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(match->GetMode(), kModePlay);
    EXPECT_EQ(replay->GetLoop(), AutoReplay::kLoops);
    EXPECT_FALSE(IsReplayPlaying());
    EXPECT_GE(ScreenWipe::Instance().GetStartCount() - wipes, 3);
    ASSERT_EQ(gReplayEvents.size(), 2u);
    EXPECT_EQ(gReplayEvents[0].live, 0);
    EXPECT_EQ(gReplayEvents[0].automatic, 1);
    EXPECT_EQ(gReplayEvents[1].live, 1);
    EXPECT_EQ(gReplayEvents[1].automatic, 1);
    EXPECT_EQ(gRecordAtEnd, live);
    // Three loops of about 60 frames at the director's speeds.
    EXPECT_GT(frames, 3 * 50);
}

// CROSS on any pad skips a goal's replay in its first loop: the end wipe
// starts, the match is back in live play within two frames with the tape at
// its live end, and the live records are those from before the replay.
// Held at speed 0 the replay stands still and only the skip ends it.
TEST_F(InGame, CrossOnAnyPadSkipsAnAutomaticReplay) {
    PlayUntilLive();
    RecordPastTheLiveClock(30);
    ReplayTape& tape = match->GetReplayTape();
    const uint32_t end = tape.GetLiveEnd();
    const uint32_t words = ReplayRecorder::GetRecordWords();
    const std::vector<uint32_t> live(ReplayRecorder::GetCurrent(), ReplayRecorder::GetCurrent() + words);
    AutoReplay* replay = match->GetAutoReplay();
    gReplayEvents.clear();
    EventManager::ms_instance.Connect(&HearReplay);
    replay->GetDirector().SetReplayKind(ReplayDirector::kGoal);
    match->RequestMode(kModeAutoReplay);
    for (int i = 0; i < 6; ++i) Frame();
    ASSERT_EQ(match->GetMode(), kModeAutoReplay);
    ASSERT_LT(tape.GetPlayback(), end);
    const uint32_t held = tape.GetPlayback();
    for (int i = 0; i < 200; ++i) {
        replay->GetDirector().SetSpeed(0.0f);
        Frame();
    }
    ASSERT_EQ(match->GetMode(), kModeAutoReplay);
    EXPECT_EQ(tape.GetPlayback(), held);
    const int32_t wipes = ScreenWipe::Instance().GetStartCount();
    replay->GetDirector().SetSpeed(0.0f);
    Press(5, kPadCross);
    Frame();
    EXPECT_EQ(ScreenWipe::Instance().GetStartCount(), wipes + 1);
    EXPECT_EQ(ScreenWipe::Instance().GetCurrentWipe(), AutoReplay::kEndWipe);
    if (match->GetMode() != kModePlay) Frame();
    EXPECT_EQ(match->GetMode(), kModePlay);
    EXPECT_EQ(replay->GetLoop(), 0);
    EXPECT_FALSE(IsReplayPlaying());
    EventManager::ms_instance.Disconnect(&HearReplay);
    EXPECT_EQ(tape.GetPlayback(), tape.GetLiveEnd());
    ASSERT_EQ(gReplayEvents.size(), 2u);
    EXPECT_EQ(gReplayEvents[1].live, 1);
    EXPECT_EQ(gRecordAtEnd, live);
}

// At a quarter of the speed each loop's last frame is shown over four
// frames, and the wipe starts again on each of them (once a loop at full
// speed); the three loops still end at the live end.
TEST_F(InGame, AtASlowSpeedTheWipeStartsAgainOnEachOfALoopsLastFrames) {
    PlayUntilLive();
    RecordPastTheLiveClock(30);
    ReplayTape& tape = match->GetReplayTape();
    AutoReplay* replay = match->GetAutoReplay();
    replay->GetDirector().SetReplayKind(ReplayDirector::kGoal);
    match->RequestMode(kModeAutoReplay);
    int32_t starts[AutoReplay::kLoops] = {};
    for (int i = 0; i < 3000 && (i == 0 || match->GetMode() == kModeAutoReplay); ++i) {
        replay->GetDirector().SetSpeed(0.25f);
        const int32_t loop = replay->GetLoop(), before = ScreenWipe::Instance().GetStartCount();
        Frame();
        if (loop < AutoReplay::kLoops) starts[loop] += ScreenWipe::Instance().GetStartCount() - before;
    }
    EXPECT_EQ(match->GetMode(), kModePlay);
    EXPECT_EQ(replay->GetLoop(), AutoReplay::kLoops);
    EXPECT_EQ(tape.GetPlayback(), tape.GetLiveEnd());
    for (int loop = 0; loop < AutoReplay::kLoops; ++loop) EXPECT_GE(starts[loop], 3) << loop;
}

// The characters come back from the tape: each recorded frame of live play
// keeps every entity's place and root height; played back a frame at a time
// from 420 frames back, each stands where it stood then (x as recorded, z
// within its 16-bit step and 55 m, no height above the ground) with joint 1
// at its height within the 9-bit step.
TEST_F(InGame, TheCharactersStandAgainWhereTheTapeRecordedThem) {
    PlayUntilLive();
    ReplayTape& tape = match->GetReplayTape();
    struct Stand {
        Vector3 at;
        float root;
    };
    std::vector<std::vector<Stand>> frames;
    constexpr int kFrames = 430;
    for (int i = 0; i < 3 * kFrames && static_cast<int>(frames.size()) < kFrames; ++i) {
        const uint32_t before = tape.GetTotal();
        Frame();
        gReplayLivePosition += ReplayTape::kFrame;
        if (tape.GetTotal() == before) continue;
        frames.emplace_back();
        for (const AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next())
            frames.back().push_back({e->GetPosition(), e->GetRootJointHeight()});
    }
    ASSERT_EQ(static_cast<int>(frames.size()), kFrames);
    ASSERT_EQ(frames.back().size(), 25u);
    const uint32_t end = tape.GetLiveEnd();
    tape.Advance(-420 * static_cast<int32_t>(ReplayTape::kFrame));
    const float zStep = 11000.0f / 65535 / 100, rootStep = 20000.0f / 511;
    int misplaced = 0, checked = 0;
    for (int steps = 0; steps <= 420; ++steps) {
        const uint32_t back = (end - tape.GetPlayback()) / ReplayTape::kFrame;
        bool cut = false;
        ReplayRecorder::PlaybackAll(cut, 1.0f, 0.02f);
        const std::vector<Stand>& then = frames[static_cast<size_t>(kFrames - 1 - static_cast<int>(back))];
        size_t i = 0;
        for (const AiAnimEntity* e = AiAnimEntity::First(); e != nullptr && i < then.size(); e = e->Next(), ++i) {
            const Vector3 now = e->GetPosition();
            const float xTolerance = std::max(1e-4f, std::fabs(then[i].at.x) * 1e-6f);
            // The record keeps z within 55 m of the halfway line.
            const float z = std::clamp(then[i].at.z, -55.0f, 55.0f);
            const bool placed = std::fabs(now.x - then[i].at.x) <= xTolerance &&
                                (then[i].at.x >= AiAnimEntity::kHiddenX || std::fabs(now.z - z) <= zStep) &&
                                now.y == 0.0f && std::fabs(e->GetRootJointHeight() - then[i].root) <= rootStep;
            misplaced += !placed;
            ++checked;
        }
        if (back == 0) break;
        tape.Advance(ReplayTape::kFrame);
    }
    ReplayRecorder::EndPlaybackAll();
    EXPECT_EQ(checked, 421 * 25);
    EXPECT_EQ(misplaced, 0);
}

// A minute of the demo's live play as the tape records it, every frame's
// pose then rebuilt from its two records as a replay steps onto it: each
// joint of each character on the pitch stands where it stood live, within
// what the record's quantisation allows (z and the root's height by their
// steps, the card times by theirs at a joint's top speed).
TEST_F(InGame, AMinuteOfPlayComesBackPoseForPoseFromTheRecords) {
    PlayUntilLive();
    ReplayTape& tape = match->GetReplayTape();
    constexpr int kFrames = 60 * 50;
    constexpr uint32_t kWords = AiAnimEntityRecorder::kRecordBytes / 4;
    struct Live {
        std::vector<uint32_t> record;
        std::vector<Vector3> joints;  // empty: no pose to compare
    };
    std::vector<AiAnimEntity*> entities;
    for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) entities.push_back(e);
    ASSERT_EQ(entities.size(), 25u);
    std::vector<std::vector<Live>> frames;
    for (int i = 0; i < 3 * kFrames && static_cast<int>(frames.size()) < kFrames; ++i) {
        const uint32_t before = tape.GetTotal();
        Frame();
        gReplayLivePosition += ReplayTape::kFrame;
        if (tape.GetTotal() == before) continue;
        frames.emplace_back();
        for (AiAnimEntity* e : entities) {
            ASSERT_TRUE(AiAnimEntity::IsLive(e));
            const int32_t at = ReplayRecorder::SliceOffset(&e->GetRecorder());
            ASSERT_GE(at, 0);
            const uint32_t* r = ReplayRecorder::GetCurrent() + at;
            Live live{std::vector<uint32_t>(r, r + kWords), {}};
            const IAL0_AnimatedSkeleton* s = e->GetSkeleton();
            if (s != nullptr && e->HasPose() && !e->IsHidden() && e->GetAiState() == AiAnimEntity::kAiDriven)
                for (int32_t j = 0; j < s->jointCount; ++j) {
                    Vector3 p;
                    e->GetJointPosition(j, p);
                    live.joints.push_back(p);
                }
            frames.back().push_back(std::move(live));
        }
    }
    ASSERT_EQ(static_cast<int>(frames.size()), kFrames);
    // Metres: z's step, the root height's (skeleton units) and a card time's
    // step (0.46 ms) at 20 m/s, the heading's at two metres from the root.
    const float zStep = 11000.0f / 65535 / 100, rootStep = 20000.0f / 511 / AiAnimEntity::kUnitsPerMetre;
    const float tolerance = zStep + rootStep + 30000.0f / 65535 / 1000 * 20.0f + 2.0f * 6.2832f / 65535;
    float worst = 0.0f;
    int compared = 0, off = 0;
    for (size_t f = 1; f < frames.size(); ++f)
        for (size_t i = 0; i < entities.size(); ++i) {
            const Live& then = frames[f][i];
            if (then.joints.empty() || frames[f - 1][i].joints.empty()) continue;
            IAL0_AnimatedSkeleton::BeginAnimationFrame();
            entities[i]->GetRecorder().PlaybackState(frames[f - 1][i].record.data(), then.record.data(), 1.0f, 0.02f);
            IAL0_AnimatedSkeleton::EndAnimationFrame();
            float error = 0.0f;
            for (size_t j = 0; j < then.joints.size(); ++j) {
                Vector3 p;
                ASSERT_TRUE(entities[i]->GetJointPosition(int32_t(j), p));
                const Vector3 d = p - then.joints[j];
                error = std::max(error, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
            }
            worst = std::max(worst, error);
            off += error > tolerance;
            ++compared;
        }
    for (AiAnimEntity* e : entities) e->GetRecorder().EndPlayback();
    std::printf("poses compared %d, worst joint %.5f m, tolerance %.5f m, %d beyond\n", compared, double(worst),
                double(tolerance), off);
    EXPECT_GT(compared, kFrames * 20);
    EXPECT_EQ(off, 0);
}

TEST(InGameSoundModes, PausesOnlyFromLivePlayAndResumesOnlyBackToIt) {
    InGameSound sound(kModePlay);
    const struct {
        int newMode, oldMode;
        bool pausedAfter;
    } steps[] = {
        {kModeInGameMenu, kModeInstantReplay, false},  // menu from a replay: as it was
        {kModeInstantReplay, kModeInGameMenu, false},
        {kModeInGameMenu, kModePlay, true},
        {kModeAutoReplay, kModeInGameMenu, true},  // closed into a replay: still paused
        {kModePlay, kModeInGameMenu, false},
    };
    for (const auto& step : steps) {
        sound.SetMode(step.newMode, step.oldMode);
        EXPECT_EQ(Sound::Interface::IsPaused(), step.pausedAfter) << step.newMode << " from " << step.oldMode;
    }
}

TEST(InGameOverlayModes, DrawsNothingWhileAMenuIsOpen) {
    // The overlay loads its wipes from the disc.
    test::SampleDisc::Mount();
    InGameOverlay overlay(kModePlay);
    gInGameMenuOpen = 1;
    overlay.Update();
    EXPECT_EQ(overlay.GetDrawCount(), 0);
    gInGameMenuOpen = 0;
    overlay.Update();
    EXPECT_EQ(overlay.GetDrawCount(), 1);
}

// A match that ends a competition loads its trophy for the ceremony: the
// sample's cup is lit metal through a two-pass renderer, which takes the
// match difficulty's reflective shader.
class InGameWithTrophy : public InGame {
protected:
    void BeforeMatch() override { std::snprintf(TrophyStore::ms_matchTrophy.model, sizeof TrophyStore::ms_matchTrophy.model, "trophy_cup"); }
    void TearDown() override {
        InGame::TearDown();
        TrophyStore::ms_matchTrophy.model[0] = 0;
    }
};

TEST_F(InGameWithTrophy, TheTrophyTakesItsDifficultysMetal) {
    auto* mesh = dynamic_cast<RigidMesh*>(GetRigidMesh("trophy_cup"));
    ASSERT_NE(mesh, nullptr);
    const char* shader = Trophy::ShaderName(gMatchData.difficulty);
    ASSERT_NE(shader, nullptr);
    int reflective = 0;
    for (Renderer* r : mesh->Renderers())
        if (const auto* twoPass = dynamic_cast<const LitTex2PassRsm*>(r)) {
            ASSERT_NE(twoPass->GetShader(), nullptr);
            EXPECT_NE(twoPass->GetShader()->name.find(shader), std::string::npos) << twoPass->GetShader()->name;
            ++reflective;
        }
    EXPECT_GT(reflective, 0);
}

}  // namespace
