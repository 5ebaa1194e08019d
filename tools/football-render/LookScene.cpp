/*
 * Draws one front-end screen chosen by a scene name: a menu look, a single symbol, a set of
 * widgets, or a popup over the default look. BuildLookScene turns the name into a document or
 * symbol name, brings up fonts, texts and symbols through SetUpMenus, fills a menu or a graphic
 * instance and lets the menu view port write the chain. All of it lives in one static LookScene,
 * which DescribeLookScene reads and ReleaseLookScene empties by hand, in an order that keeps the
 * view port out of reach of menus being destroyed.
 */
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
#include "menu/LevelMeter.h"
#include "menu/SelectionItem.h"
#include "menu/Slider.h"
#include "menu/TablePopupMenuWithScrollBar.h"
#include "menu/TextEntry.h"
#include "menu/XmlStore.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuObjectManager.h"
#include "menu/text/Fonts.h"
#include "menu/text/TextTable.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/MenuVectorPrograms.h"
#include "tools/football-render/PrimitivesScene.h"

namespace render_tool {

namespace {

// The prefix lengths, 5 and 7, are written out as numbers in IsLookScene and BuildLookScene, so a
// changed prefix needs those changed too.
constexpr const char* kLookPrefix = "look:";
constexpr const char* kSymbolPrefix = "symbol:";
constexpr const char* kWidgetsScene = "widgets";
constexpr const char* kTableScene = "table";
constexpr const char* kKeyboardScene = "keyboard";

// Holds whatever the menus are given by pointer, such as the values, the name buffer and the view
// port, so that it outlasts the build call. The raw pointers menu, instance and chunkSet are owned
// too and are freed in ReleaseLookScene.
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
    // The widgets scene's values, stars and text box.
    int32_t sliderValue = 7;
    uint8_t choice = 1;
    uint8_t halfHours = 39;
    std::unique_ptr<MenuVariable> sliderVariable, choiceVariable, timeVariable;
    std::unique_ptr<StarsLevelMeter> stars;
    std::unique_ptr<TextBox> textBox;
    UnicodeString message;
    // The table scene's table and the keyboard scene's keyboard and name.
    std::unique_ptr<TablePopupMenuWithScrollBar> table;
    std::unique_ptr<TextEntryPopupMenu> keyboard;
    // Sixteen 16-bit units including the ending zero, matching the length of 16 given to the
    // keyboard, which gets this buffer itself.
    uint16_t name[16] = {'A', 'd', 'a', 0};
};

LookScene& Scene() {
    // Constructed on first use and kept until the program ends, so nothing in it is freed between
    // scenes unless ReleaseLookScene does it.
    static LookScene scene;
    return scene;
}

// The front end's fonts, texts, colours and menu chunk set, as start-up and
// the front end's set-up give them.
void SetUpMenus() {
    // The loaders are registered before the chunk set is loaded further down, which brings in
    // files of various types.
    RegisterStartUpFileTypeLoaders();
    // The menus' polygons go through vector unit 1's programs.
    MakeVuMicroCodeLibraries();
    // The order matters: the libraries are made, the microcode is started, the first program is
    // loaded, and only then are the menu programs registered.
    InitVuMicroCode();
    gVu1MicroCode->LoadFirstProgram();
    RegisterMenuVectorPrograms();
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
        // The block ends the options document's life as soon as the colours and formats have been
        // read from it.
        XmlFile options(MenuSetup::OptionsDocument(0));
        Menu::ReadStandardColours(options.RootNode());
        Menu::ReadFormats(options.RootNode());
    }
    Menu::m_IsOutGame = true;
    Menu::SetMenuTopBar("glass_bar");
    // The set's memory is kept in the scene because symbols and looks are resolved from it later;
    // it is freed last of all.
    Scene().chunkSet = ChunkFile::Load("outgame");
    MenuSetup::ReadGeneralSymbols("MainMenu");
}

// A scroll-bar table of invented results under a header, scrolled by three
// rows, or the on-screen keyboard with one field, over the "DefaultMenu"
// look's screen.
void AddPopupScene(LookScene& s, bool table) {
    if (table) {
        static const char* const kClubs[] = {"Harrowgate", "Elmridge", "Castlemere", "Dunmoor",  "Ashbeck",
                                             "Thornvale",  "Kestwick", "Brindlay",   "Coldharbour", "Westerholt",
                                             "Penmarch",   "Ravensby"};
        // Must equal the number of names in kClubs, which the loop below indexes; the table gets
        // one row more for the header.
        constexpr int kRows = 12;
        s.table = std::make_unique<TablePopupMenuWithScrollBar>(TextID{1303}, &s.control, TrueFunc, true,
                                                                uint16_t(kRows + 1), uint8_t(3));
        s.table->AddString(0, 0, "Club");
        s.table->AddString(0, 1, "Played");
        s.table->AddString(0, 2, "Points");
        for (int r = 0; r < kRows; ++r) {
            // Row 0 is the header, so club r goes to row r + 1. Points fall by two a row, from 30
            // for the first club to 30 - 22 = 8 for the last.
            s.table->AddString(uint16_t(r + 1), 0, kClubs[r]);
            s.table->AddString(uint16_t(r + 1), 1, "12");
            s.table->AddString(uint16_t(r + 1), 2, std::to_string(30 - 2 * r).c_str());
        }
        s.table->SetColWidth(0, 0.3f);
        // The six rows include the header, which leaves five for clubs.
        s.table->SetNumDisplayRows(6);
        s.table->m_scrollBarPosition = NDCPoint{0.82f, 0.25f, 0.5f, 1.0f};
        // The popup borrows the scene's view port and needs it before Setup and DisplayMenu;
        // ReleaseLookScene takes it away again.
        s.table->m_viewPort = s.viewPort.get();
        s.table->Setup();
        s.table->m_noMargin = 0;
        // Scrolls past three clubs, so the first shown is row 4, which is also the row selected
        // below. This is set after Setup, on the finished table.
        s.table->m_firstRow = 3;
        s.table->SetScrollBarGreyedOut(false);
        s.table->SetSelected(4, 0);
        s.table->DisplayMenu();
        // The rows named here are fixed text: they follow from a first row of 3 and five visible
        // clubs, so they must be edited along with those settings.
        s.described = "table: " + std::to_string(kRows) + " clubs under a header, rows 4 to 8 shown, the thumb at " +
                      std::to_string(s.table->m_scrollBar->m_position.y);
        return;
    }
    s.keyboard = std::make_unique<TextEntryPopupMenu>(TextID{1303}, &s.control, TrueFunc, nullptr);
    // Hands over the scene's own buffer as field 0, already holding a name, so the field doesn't
    // start empty.
    s.keyboard->SetString(s.name, 0);
    s.keyboard->SetStringLen(16, 0);
    s.keyboard->SetAllowedPages(true, true, true);
    s.keyboard->m_viewPort = s.viewPort.get();
    s.keyboard->SetWindowXY(0.15f, 0.3f);
    s.keyboard->Setup();
    // Moves the field after Setup, a little above the window's own y of 0.3.
    s.keyboard->m_fieldFormats[0].SetXY(0.15f, 0.25f);
    s.keyboard->DisplayMenu();
    s.described = "keyboard: " + std::to_string(s.keyboard->m_pageCounts[0]) + " keys of the profile's layout, the name \"" +
                  s.keyboard->m_fields[0].m_text.m_text.ToAscii() + "\"";
}

}  // namespace

bool IsLookScene(const std::string& scene) {
    // A prefix alone is refused, as it would leave an empty name: "look:MainMenu" passes and
    // "look:" does not.
    return scene == kWidgetsScene || scene == kTableScene || scene == kKeyboardScene || (scene.rfind(kLookPrefix, 0) == 0 && scene.size() > 5) ||
           (scene.rfind(kSymbolPrefix, 0) == 0 && scene.size() > 7);
}

DmaList BuildLookScene(const std::string& scene) {
    LookScene& s = Scene();
    const bool popupScene = scene == kTableScene || scene == kKeyboardScene;
    // The popups count as widgets too, because they share the "DefaultMenu" look; that is why
    // later tests ask for widgets without a popup.
    const bool widgets = scene == kWidgetsScene || popupScene;
    const bool isLook = widgets || scene.rfind(kLookPrefix, 0) == 0;
    // Cuts the prefix off: five characters for a look, seven for a symbol. The string is stored in
    // the scene because the menu keeps pointing at it.
    s.document = widgets ? "DefaultMenu" : scene.substr(isLook ? 5 : 7);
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
    // The chain begins with the screen's registers, so the target is set before anything the view
    // port draws into it at the end.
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
        if (widgets && !popupScene) {
            // A slider, a Yes/No chooser and a time, then five stars and a
            // text box below them.
            s.sliderVariable = std::make_unique<MenuVariable>(MenuVariable::kS32, &s.sliderValue, 0, 10);
            s.choiceVariable = std::make_unique<CyclicMenuVariable>(MenuVariable::kU8, &s.choice, 0, 1);
            // A day has 48 half hours, numbered 0 to 47; the starting value 39 stands for 19 and a
            // half hours.
            s.timeVariable = std::make_unique<CyclicMenuVariable>(MenuVariable::kU8, &s.halfHours, 0, 47);
            auto* slider = new Slider(TextID{2}, &Menu::mSliderControl, TrueFunc, s.sliderVariable.get(), 1);
            slider->m_inline = 1;
            s.menu->AddItem(slider);
            // Static, so that the pointer given to the item stays good after this block ends.
            static constexpr TextID kYesNo[2] = {335, 334};
            s.menu->AddItem(new SelectionItem(TextID{477}, &s.control, TrueFunc, s.choiceVariable.get(), kYesNo));
            s.menu->AddItem(new TimeSelectionItem(TextID{349}, &s.control, TrueFunc, s.timeVariable.get(), 0.12f));
        } else {
            for (TextID id : {TextID{2}, TextID{334}, TextID{335}, TextID{348}, TextID{349}})
                s.menu->AddItem(new FunctionItem(id, &s.control, TrueFunc, nullptr));
        }
        s.menu->Setup();
        if (widgets && !popupScene) {
            s.menu->m_selectionWidth = 0.12f;
            s.stars = std::make_unique<StarsLevelMeter>();
            s.stars->SetLevel(0.7f);
            s.stars->SetXY(0.45f, 0.5f);
            s.stars->Setup();
            s.textBox = std::make_unique<TextBox>();
            // The text is built in a scene member because the text box is given it and is drawn
            // only at the end.
            s.message.BuildFromAsciiString(
                "A text box lays its texts out in lines that fit between START and END, "
                "breaking between words.\nA line feed starts a new line.");
            s.textBox->AddString(s.message);
            s.textBox->SetMenu(s.menu);
            s.textBox->Setup();
        }
        s.menu->Format();
        s.menu->SetSelected(s.menu->FirstItem());
        s.menu->CreateLegend();
        s.menu->DisplayMenu();
        if (popupScene) {
            // Added after the menu is displayed, so the popup comes on top of the default look's
            // screen.
            AddPopupScene(s, scene == kTableScene);
        } else if (widgets) {
            // The stars and the text box are not items of the menu, so they must be put on the
            // view port's list themselves to be drawn.
            s.viewPort->List().Add(s.stars.get());
            s.viewPort->List().Add(s.textBox.get());
        }
        // AddPopupScene has already written its own description. Running this for a popup would
        // also read a text box that was never made.
        if (!popupScene)
            s.described = widgets ? "widgets: a slider at 7 of 10, a chooser, a time, stars at 0.7 and a text box of " +
                                        std::to_string(s.textBox->LineCount()) + " lines"
                                  : "look " + name + ", " + std::to_string(s.menu->ItemCount()) + " items";
    } else {
        // A symbol the chunk set brought is drawn as it is; any other is read
        // from its file (the file layer stops naming one not on the disc).
        if (Menu::mMenuReferences.ResolveReference(name.c_str()) == nullptr) LoadSymbolFile(s.symbols, name.c_str());
        s.instance = new MenuGraphicInstance();
        s.instance->SetLabel(name.c_str());
        s.instance->SetPosition(0.5f, 0.5f);
        s.instance->Setup();
        // The list gets a plain pointer; the scene still owns the instance and deletes it on
        // release.
        s.viewPort->List().Add(s.instance);
        s.described = "symbol " + name;
    }
    DmaList second;
    // Only the first chain is returned; the second is there because the call takes two.
    s.viewPort->Draw(&frame, &second, 0, 0);
    return frame;
}

std::string DescribeLookScene() { return Scene().described; }

void ReleaseLookScene() {
    LookScene& s = Scene();
    if (s.menu != nullptr) {
        // The view port is detached first, so that destroying the menu can't reach it. The two
        // popups get the same treatment below.
        s.menu->m_viewPort = nullptr;
        delete s.menu;
        s.menu = nullptr;
    }
    delete s.instance;
    s.instance = nullptr;
    s.stars.reset();
    s.textBox.reset();
    if (s.table != nullptr) s.table->m_viewPort = nullptr;
    if (s.keyboard != nullptr) s.keyboard->m_viewPort = nullptr;
    s.table.reset();
    s.keyboard.reset();
    ReleaseSymbols(s.symbols);
    // The view port goes before the screen it was made on, and after the menus and graphics that
    // used it.
    s.viewPort.reset();
    s.screen.reset();
    Menu::Shutdown();
    // The chunk set goes after the menus have shut down, since their looks and symbols came from
    // its memory.
    Free(s.chunkSet);
    s.chunkSet = nullptr;
}

}  // namespace render_tool
