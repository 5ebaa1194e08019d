// The menus' shared statics, apart from the frame driver so that code
// reading them (the graphics, the symbol compiler) does not pull in the
// program's globals that the driver uses.
#include "menu/Menu.h"

// Each stream has its own current menu, stack row and stack index, so one stream's menus do not
// disturb another's. The plain pointers and integers among these statics get their values before
// any start-up constructor runs.
Menu* Menu::CurrentMenu[Menu::kStreamCount] = {};
int32_t Menu::mStackPtr[Menu::kStreamCount] = {};
Menu* Menu::mStack[Menu::kStreamCount][Menu::kStackDepth] = {};
int32_t Menu::mMenuState = Menu::kNoChange;
Menu* Menu::ms_pClearMenuStackEndsHere = nullptr;
TextID Menu::m_ClearToMenuTextId = 0;
int32_t Menu::m_bClearMenuStackNoReOpen = 0;
Menu* Menu::ms_mainMenu = nullptr;
Menu* Menu::ms_competitionsMenu = nullptr;
uint8_t Menu::ms_menuFlagsDefault = Menu::kFrontEndMenuFlags;
MenuAnimManager Menu::mStaticAnimManager;
SliderKeyControl Menu::mSliderControl(30, 0);
FastScrollMenuControl FastScrollMenuControl::ms_instance;
MenuInstanceList Menu::mGeneralSymbols;
MenuString Menu::mTitleFormatString;
MenuString Menu::mSectionTitleString(128);
bool Menu::mIsSectionTitleLocked = false;
BitMap* Menu::m_ScreenIconBitmap = nullptr;
MenuGraphic* Menu::m_ScreenIcon = nullptr;
// The text takes 12 bytes with its terminator, so kScreenIconLabelSize cannot go below 12; the
// rest of the array starts as zeros.
char Menu::m_ScreenIconLabel[Menu::kScreenIconLabelSize] = "screen_icon";
int32_t Menu::ms_CurrentMenuSection = 0;
int32_t Menu::ms_LastMenuSection = Menu::kNoMenuSection;
MenuBitmap* Menu::ms_pMenuBackground = nullptr;
MenuVramArea Menu::m_VramAreas[2];
uint32_t Menu::m_VramBases[2] = {};
bool Menu::m_IsOutGame = true;
PrivateReferences Menu::mMenuReferences;
uint32_t Menu::ms_idleFrames = 0;
uint32_t Menu::ms_rootIdleFrames = 0;
Menu* Menu::ms_rootMenu = nullptr;
int32_t Menu::ms_defaultOffsetX = 0;
int32_t Menu::ms_defaultOffsetY = 0;

// Winds both areas back to their marks, giving up whatever was taken beyond them; the marks and
// m_VramBases stay as they are. The texture flag is cleared in the same step, so that model
// textures do not still count as loaded after the rewind.
void Menu::ResetMenuVRAM() {
    for (MenuVramArea& area : m_VramAreas) area.current = area.mark;
    MenuGraphic::mModelTexturesLoaded = false;
}

