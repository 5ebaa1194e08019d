// The front end's programs: what they load and label while they live, what
// they give back, and the boot program's flag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/RenderedTexture.h"
#include "gfx/TexManager.h"
#include "menu/graphics/MenuPlayer.h"

#include "app/BootProgram.h"
#include "app/FileTypeLoaders.h"
#include "app/GameSettings.h"
#include "app/OutGameProgram.h"
#include "core/Device.h"
#include "core/EventManager.h"
#include "core/FileSystem.h"
#include "core/FrameHeaps.h"
#include "core/XmlWriter.h"
#include "data/Stadiums.h"
#include "data/Trophies.h"
#include "gfx/PictureLists.h"
#include "gfx/TexManager.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuGraphic.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "platform/Disc.h"
#include "render/LightSet.h"
#include "render/DrawList.h"
#include "render/References.h"
#include "render/RunStreamFileManager.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "sound/SoundEvent.h"
#include "sound/SoundInterface.h"
#include "tests/app/ScratchDisc.h"

namespace {

class FrontEndPrograms : public testing::Test {
protected:
    static void SetUpTestSuite() { ScratchDisc::MountSampleDisc(); }
};

TEST_F(FrontEndPrograms, ResourcesAreLabelledWhileTheFrontEndLivesAndGivenBack) {
    for (int build = 0; build < 2; ++build) {  // a rebuild finds the labels gone and makes them again
        SCOPED_TRACE(build);
        auto* program = new OutGameProgram();
        ASSERT_EQ(program->Count(), 2);
        EXPECT_NE(dynamic_cast<OutGameMenus*>(program->At(0)), nullptr);
        auto* resources = dynamic_cast<OutGameResources*>(program->At(1));
        ASSERT_NE(resources, nullptr);
        EXPECT_NE(program->MenuResources(), nullptr);
        EXPECT_NE(resources->PlayerTextures(), nullptr);
        for (const LayerFile& layer : kLayerFileTable)
            EXPECT_NE(References::ResolveReference(layer.label, References::REF_DATA), nullptr) << layer.label;
        const char* lights[] = {"MENU_LIGHTS_MAIN", "MENU_LIGHTS_PLAYER", "MENU_LIGHTS_KIT", "MENU_LIGHTS_TROPHY"};
        for (int i = 0; i < OutGameResources::kLightSets; ++i) {
            EXPECT_EQ(resources->GetLightSet(i)->Label(), lights[i]);
            EXPECT_EQ(References::ResolveReference(lights[i], References::REF_LIGHT_SET), resources->GetLightSet(i));
        }
        EXPECT_EQ(References::Count(), kLayerFiles + OutGameResources::kLightSets);
        delete program;
        EXPECT_EQ(References::Count(), 0);
    }
}

// The front end puts its main menu, read from the "outgame" chunk set, at
// the root of the first stream; its end clears the streams and the menus'
// documents and symbols.
TEST_F(FrontEndPrograms, TheMainMenuIsTheRootWhileTheFrontEndLives) {
    RegisterStartUpFileTypeLoaders();  // as start-up does: the menu chunks' entries reach their loaders
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        auto* program = new OutGameProgram();
        Menu* main = Menu::CurrentMenu[0];
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main, Menu::GetRootMenu());
        EXPECT_EQ(main->m_titleId, 1);
        EXPECT_STREQ(main->m_documentName, "MainMenu");
        EXPECT_NEAR(main->m_lineSpacing, 0.06f, 1e-5f);  // read from its look
        EXPECT_NE(Menu::mMenuReferences.ResolveReference("DefaultMenu"), nullptr);
        EXPECT_NE(Menu::mMenuReferences.ResolveReference("cursorp2"), nullptr);
        // The player lists' and the text entry's cursors are symbols.
        for (const char* name : {"listcursor", "markercursorp2", "textcursor"}) {
            auto* cursor = static_cast<MenuGraphic*>(Menu::mMenuReferences.ResolveReference(name));
            ASSERT_NE(cursor, nullptr) << name;
            EXPECT_TRUE(cursor->Is(menu_graphic_id::kMenuCursor)) << name;
            EXPECT_GT(cursor->AnimLen(), 1u) << name;
        }
        EXPECT_NE(Menu::mMenuReferences.ResolveReference("cross"), nullptr);
        EXPECT_EQ(Menu::DisplayListCount(0), 1);
        delete program;
        EXPECT_EQ(Menu::CurrentMenu[0], nullptr);
        EXPECT_EQ(Menu::GetRootMenu(), nullptr);
        EXPECT_EQ(Menu::MenuDocumentCount(), 0);
        EXPECT_EQ(Menu::mMenuReferences.ResolveReference("cursor"), nullptr);
    }
}

TEST_F(FrontEndPrograms, CataloguesRegistriesAndMusicLiveWithTheFrontEnd) {
    if (gPictureList == nullptr) gPictureList = new PictureList();
    if (gAnimationList == nullptr) gAnimationList = new AnimationList();
    if (RunStreamFileManager::m_pInstance == nullptr) RunStreamFileManager::m_pInstance = new RunStreamFileManager();
    const int32_t couldPlay = KzGameSettings::m_CanPlayMenuMusic;
    static std::vector<int32_t> cues;
    struct Record {
        static void Cue(const Sound::MenuEvent& e) { cues.push_back(e.cue); }
    };
    EventManager::ms_instance.Connect(&Record::Cue);
    for (int32_t music : {0, 1}) {
        SCOPED_TRACE(music);
        KzGameSettings::m_CanPlayMenuMusic = music;
        cues.clear();
        auto* program = new OutGameProgram();
        EXPECT_EQ(cues, music ? std::vector<int32_t>{7} : std::vector<int32_t>{});
        EXPECT_NE(Stadiums::m_instance, nullptr);
        EXPECT_TRUE(TrophyStore::Exists());
        // The menus' 3D views draw into their targets while the front end lives.
        ASSERT_NE(MenuPlayer::GetRenderedTexture(1), nullptr);
        EXPECT_EQ(MenuPlayer::GetRenderedTexture(1)->Name(), "menuplayer2");
        EXPECT_GE(TexManager::GetTexId("menuplayer1.pim"), 0);
        EXPECT_GE(TexManager::GetTexId("MenuRigidMesh.pim"), 0);
        EXPECT_NE(MenuPlayer::ms_pDefaultShader, nullptr);
        int entries[3];
        ASSERT_TRUE(gPictureList->Add(&entries[0], "picture", "menus", false));
        ASSERT_TRUE(gAnimationList->Add(&entries[1], "animation", "menus", false));
        ASSERT_TRUE(RunStreamFileManager::m_pInstance->Add(&entries[2], "stream", "menus", false));
        delete program;
        EXPECT_EQ(cues.back(), 8);  // the music stops whether or not it was asked for
        EXPECT_EQ(Stadiums::m_instance, nullptr);
        EXPECT_FALSE(TrophyStore::Exists());
        EXPECT_EQ(MenuPlayer::GetRenderedTexture(0), nullptr);
        EXPECT_EQ(MenuRenderRigidMesh::GetRenderedTexture(), nullptr);
        EXPECT_EQ(gPictureList->Find("picture"), nullptr);
        EXPECT_EQ(gAnimationList->Find("animation"), nullptr);
        EXPECT_EQ(RunStreamFileManager::m_pInstance->Find("stream"), nullptr);
    }
    KzGameSettings::m_CanPlayMenuMusic = couldPlay;
    EventManager::ms_instance.Disconnect(&Record::Cue);
}

// The front end's permanent textures lie after the rings; the menus' two
// picture areas take what is left of the colour-table and texel memory, so
// that nothing placed later lands on them; the match finds it all back.
TEST_F(FrontEndPrograms, TheMenusTakeTheTextureMemoryLeftAndGiveItBack) {
    TexManager::RemoveAllTextures();
    TexManager::Init(0x300000, 0, 0);
    auto* program = new OutGameProgram();
    const uint32_t ringsEnd = TexManager::GetRing(1).end - 1;
    const Texture* panel = TexManager::GetNamedTexture("panel.pim");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->Resident());
    EXPECT_GE(panel->TexelBlockAddress() * 256, ringsEnd);
    const BitMap::VramAllocator texels = TexManager::TexelAllocator();
    const uint32_t tables = platform::kGsMemoryBytes - TexManager::kClutRegionBytes;
    const MenuVramArea (&areas)[2] = Menu::m_VramAreas;
    EXPECT_EQ(areas[0].start, tables);
    EXPECT_EQ(areas[0].end, platform::kGsMemoryBytes);
    EXPECT_GT(areas[1].start, panel->TexelBlockAddress() * 256);
    EXPECT_EQ(areas[1].end, tables);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(areas[i].current, areas[i].start) << i;
        EXPECT_EQ(areas[i].mark, areas[i].start) << i;
        EXPECT_EQ(Menu::m_VramBases[i], areas[i].start) << i;
    }
    EXPECT_EQ(texels.next, texels.limit);  // handed over
    Menu::m_VramAreas[1].current += 8192;  // a menu picture
    Menu::ResetMenuVRAM();
    EXPECT_EQ(areas[1].current, areas[1].start);
    Menu::m_VramAreas[1].current += 8192;
    delete program;
    EXPECT_EQ(areas[1].current, areas[1].mark);
    EXPECT_EQ(TexManager::SlotsInUse(), 0);
    EXPECT_EQ(TexManager::TexelAllocator().next, ringsEnd);
    EXPECT_EQ(TexManager::ClutAllocator().next, tables);
}

// On the game's 640 x 512 screen three 32-bit buffers leave 240 KB of
// texture memory, less than one menu player's target (256 x 256, 16-bit,
// with its depth: 256 KB) takes. The front end draws no depth on the
// screen, so its depth buffer is texture memory while it lives: the rings
// get their full sizes and the target finds a place in ring 0's half; the
// match gets the depth buffer and the memory after it back.
TEST_F(FrontEndPrograms, TheScreensDepthBufferIsTextureMemoryWhileTheFrontEndLives) {
    TexManager::RemoveAllTextures();
    CreatePHeap(0x40000);
    THeap::Create(true);
    platform::SetDmaSink(&platform::GsSink());
    platform::Gs().Reset();
    View::Init(640, 512, 640, 512, 2, platform::kPsmCt32, platform::kPsmZ32, 2, View::kLayoutDoubleBuffered, 0, 0);
    View::MakeMainAreaViewPort();
    const uint32_t colourEnd = 2 * 640 * 512 * 4, whole = colourEnd + 640 * 512 * 4;
    ASSERT_EQ(View::GetFrameBufferMemorySize(), whole);
    TexManager::Init(whole, 0, 0);
    TexManager::SetVramMode(0);
    const uint32_t ring0 = TexManager::RingBytes(0), ring1 = TexManager::RingBytes(1);
    ASSERT_LT(ring0, 256u * 1024);
    const ViewPort* area = View::MainAreaViewPort();
    auto depthTest = [&] { return platform::ReadU64LE(area->Set(0) + ViewPort::kDepthTest * 16 + 16); };
    ASSERT_EQ(depthTest(), gsword::Test(2));

    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        auto* program = new OutGameProgram();
        EXPECT_FALSE(View::m_instance.HasDepth());
        EXPECT_NE(View::m_instance.Zbuf() & gsword::kZbufZmsk, 0u);  // no depth written
        EXPECT_EQ(depthTest(), gsword::Test(1));                     // none tested
        EXPECT_EQ(TexManager::TexelBase(), colourEnd);
        EXPECT_EQ(TexManager::RingBytes(0), 512u * 1024);
        RenderedTexture* target = MenuPlayer::GetRenderedTexture(0);
        ASSERT_NE(target, nullptr);
        Texture* texture = TexManager::GetNamedTexture("menuplayer1.pim");
        ASSERT_NE(texture, nullptr);
        DrawList list;
        list.OpenOnPacketHeap();
        texture->Draw(list);
        SendRenderLists(list.Close(), nullptr, true);
        EXPECT_TRUE(target->Drawn());
        EXPECT_GE(target->TexelAddress(), colourEnd);
        EXPECT_LE(target->DepthAddress() + 256u * 256 * 2, whole);
        delete program;
        EXPECT_TRUE(View::m_instance.HasDepth());
        EXPECT_EQ(depthTest(), gsword::Test(2));
        EXPECT_EQ(TexManager::TexelBase(), whole);
        EXPECT_EQ(TexManager::RingBytes(0), ring0);
        EXPECT_EQ(TexManager::RingBytes(1), ring1);
    }
    platform::SetDmaSink(nullptr);
    THeap::Free();
    FreePHeap();
}

TEST_F(FrontEndPrograms, BootProgramKeepsItsFirstFlag) {
    BootProgram inactive(false);
    inactive.Activate();
    EXPECT_FALSE(inactive.IsActive());
    BootProgram active(true);
    active.Activate();
    EXPECT_TRUE(active.IsActive());
    active.Deactivate();
    EXPECT_FALSE(active.IsActive());
}

TEST(FrontEndProgramsDeathTest, LightSetDocumentNeedsFourSets) {
    XmlWriterNode doc = XmlWriterNode::Element("LIGHT_SETS");
    for (int i = 0; i < 3; ++i)
        doc.Child(XmlWriterNode::Element("LIGHT_SET").Attr(XmlWriterNode::Text("PLABEL", std::string("L").append(std::to_string(i)))));
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(XmlWriteDocument(doc, bytes, error)) << error;
    ScratchDisc disc;
    disc.Add("resources/menus/defaultlightset.cml", bytes);
    disc.Mount();
    EXPECT_EXIT(OutGameResources(), testing::ExitedWithCode(1),
                "resources.menus.defaultlightset.xml: 3 LIGHT_SET elements, not 4");
}

}  // namespace
