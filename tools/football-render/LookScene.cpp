#include "tools/football-render/LookScene.h"

#include <memory>

#include "app/FileTypeLoaders.h"
#include "app/Languages.h"
#include "core/ChunkFile.h"
#include "core/CrashScreen.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/MenuSetup.h"
#include "menu/MenuViewPort.h"
#include "menu/XmlStore.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuObjectManager.h"
#include "menu/text/Fonts.h"
#include "menu/text/TextTable.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "tools/football-render/PrimitivesScene.h"

namespace render_tool {

namespace {

constexpr const char* kLookPrefix = "look:";
constexpr const char* kSymbolPrefix = "symbol:";

struct LookScene {
    std::unique_ptr<FrameBuffer> screen;
    std::unique_ptr<MenuViewPort> viewPort;
    MenuControl control;
    Menu* menu = nullptr;
    MenuObjectManager symbols;
    MenuGraphicInstance* instance = nullptr;
    void* chunkSet = nullptr;
    // The look's name, which the menu keeps pointing at.
    std::string document;
    std::string described;
};

LookScene& Scene() {
    static LookScene scene;
    return scene;
}

// The front end's fonts, texts, colours and menu chunk set, as start-up and
// the front end's set-up give them.
void SetUpMenus() {
    RegisterStartUpFileTypeLoaders();
    // The menus' polygons go through vector unit 1's programs.
    MakeVuMicroCodeLibraries();
    InitVuMicroCode();
    gVu1MicroCode->LoadFirstProgram();
    TexManager::Init(0x300000, 0, 0);
    TexManager::SetVramMode(0);
    MenuGraphic::ms_displayWidth = int(kFrameWidth);
    MenuGraphic::ms_displayHeight = int(kFrameHeight);
    MenuGraphic::SetFontManager(&FontManager::m_fm);
    FontManager::SetDisplayLines(int(kFrameHeight));
    FontManager::SetScreenSize(int(kFrameWidth), int(kFrameHeight));
    LoadMenuFonts(0);
    TextTable::LoadFile(TextTableFile(0, 0));
    MenuString::ReserveStoredStrings(256);
    {
        XmlFile options(MenuSetup::OptionsDocument(0));
        Menu::ReadStandardColours(options.RootNode());
        Menu::ReadFormats(options.RootNode());
    }
    Menu::m_IsOutGame = true;
    Menu::SetMenuTopBar("glass_bar");
    Scene().chunkSet = ChunkFile::Load("outgame");
    MenuSetup::ReadGeneralSymbols("MainMenu");
}

}  // namespace

bool IsLookScene(const std::string& scene) {
    return (scene.rfind(kLookPrefix, 0) == 0 && scene.size() > 5) ||
           (scene.rfind(kSymbolPrefix, 0) == 0 && scene.size() > 7);
}

DmaList BuildLookScene(const std::string& scene) {
    LookScene& s = Scene();
    const bool isLook = scene.rfind(kLookPrefix, 0) == 0;
    s.document = scene.substr(isLook ? 5 : 7);
    const std::string& name = s.document;
    SetUpMenus();
    s.screen = std::make_unique<FrameBuffer>(kFramePage, kFrameWidth, kFrameHeight, platform::kPsmCt32,
                                             platform::kPsmZ24, 2, true, false);
    s.viewPort = std::make_unique<MenuViewPort>(s.screen.get(), 0, 0, uint16_t(kFrameWidth), uint16_t(kFrameHeight));
    s.viewPort->SetClearColour(0x80000000u);
    DrawList target;
    target.OpenOnPacketHeap();
    target.OpenDirect();
    s.screen->AddRegisterPacket(target);
    target.CloseDirect();
    DmaList frame = target.Close();

    if (isLook) {
        // The menu stops naming a look the chunk set does not hold.
        if (Menu::mMenuReferences.ResolveReference(name.c_str()) == nullptr)
            FatalErrorf("look \"%s\": no such menu document in the \"outgame\" chunk set", name.c_str());
        // A front-end screen of the look: title 1, five lines.
        Menu::UpdateMenuTheme();
        s.menu = new Menu(TextID{1}, &s.control, TrueFunc, name.c_str());
        s.menu->m_stream = 0;
        s.menu->m_viewPort = s.viewPort.get();
        for (TextID id : {TextID{2}, TextID{334}, TextID{335}, TextID{348}, TextID{349}})
            s.menu->AddItem(new FunctionItem(id, &s.control, TrueFunc, nullptr));
        s.menu->Setup();
        s.menu->Format();
        s.menu->SetSelected(s.menu->FirstItem());
        s.menu->CreateLegend();
        s.menu->DisplayMenu();
        s.described = "look " + name + ", " + std::to_string(s.menu->ItemCount()) + " items";
    } else {
        // A symbol the chunk set brought is drawn as it is; any other is read
        // from its file (the file layer stops naming one not on the disc).
        if (Menu::mMenuReferences.ResolveReference(name.c_str()) == nullptr) LoadSymbolFile(s.symbols, name.c_str());
        s.instance = new MenuGraphicInstance();
        s.instance->SetLabel(name.c_str());
        s.instance->SetPosition(0.5f, 0.5f);
        s.instance->Setup();
        s.viewPort->List().Add(s.instance);
        s.described = "symbol " + name;
    }
    DmaList second;
    s.viewPort->Draw(&frame, &second, 0, 0);
    return frame;
}

std::string DescribeLookScene() { return Scene().described; }

void ReleaseLookScene() {
    LookScene& s = Scene();
    if (s.menu != nullptr) {
        s.menu->m_viewPort = nullptr;
        delete s.menu;
        s.menu = nullptr;
    }
    delete s.instance;
    s.instance = nullptr;
    ReleaseSymbols(s.symbols);
    s.viewPort.reset();
    s.screen.reset();
    Menu::Shutdown();
    Free(s.chunkSet);
    s.chunkSet = nullptr;
}

}  // namespace render_tool
