#pragma once
// One screen or submenu: an ordered list of items with a selection, a
// scrolling window over them, a title, an information line, a button legend
// and a cursor, drawn into its viewport. A menu is an item itself, so a
// submenu is opened by selecting it in its parent. Menus on screen live in
// one of three streams: stream 0 holds the main screens, streams 1 and 2 the
// halves of a twin menu. Each stream is a stack of open menus (the current
// one on top) and the list of menus drawn for it. Menus are never opened or
// closed in the middle of a frame: opens and closes are queued as control
// anims on the shared anim manager and run after the leaving menu's
// transition.
#include <cstddef>
#include <cstdint>

#include "core/Controller.h"
#include "menu/MenuItem.h"
#include "menu/MenuItemControl.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/graphics/MenuCursor.h"
#include "menu/graphics/MenuGraphicLegend.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuString.h"
#include "render/References.h"

class BitMap;
class BitMapStore;
class MenuAnimStream;
class MenuBitmap;
class MenuObjectManager;
class NonconfirmBoxPopup;
class XmlNode;
class XmlStore;

// A picture-memory area of the menus: video-memory byte addresses.
struct MenuVramArea {
    uint32_t current = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t mark = 0;
};

class Menu : public MenuItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::Menu;
    using Callback = void (*)(Menu*);

    // The menu flags (an 8-bit field; bits 3 and 4 are the front end's and
    // the match's own and mean nothing here).
    enum Flags : uint8_t {
        kWrap = 0x01,               // the window and the cursor wrap from the last item to the first
        kSkipUnavailable = 0x02,    // the window and the cursor pass over unavailable items
        kAllPads = 0x04,            // the keys of all eight pads
        kShowUnavailable = 0x20,    // with kSkipUnavailable: items shown when not available keep their line
        kStopOnUnavailable = 0x40,  // the cursor may rest on an unavailable item
    };
    enum State : int32_t { kOpen = 0, kClosing = 1, kClosed = 2 };
    // The title id of menus without a title (and of spacers).
    static constexpr TextID kNoTitle = 1303;
    static constexpr int kStreamCount = 3;
    static constexpr int kStackDepth = 64;
    // Pending changes of the stream-0 stack.
    enum PendingState : int32_t { kNoChange = 0, kBackToMain = 1, kBackToMarked = 3, kBackToCompetitions = 4, kStoredOnly = 5 };

    Menu(TextID title, MenuItemControl* control, Predicate predicate, const char* document);
    Menu(const UnicodeString& title, MenuItemControl* control, Predicate predicate, const char* document);
    // A menu without title, control or document, always available.
    Menu() : Menu(TextID{0}, nullptr, TrueFunc, nullptr) {}
    ~Menu() override;

    // ---- as an item ----
    void SetEditable(bool editable) override;
    // As an item of its parent: select opens it when available, else is
    // refused.
    void Execute(Controller** controllers) override;
    // The menu's own viewport, else its parent's.
    ViewPort* GetViewPort() override;

    // ---- per frame ----
    virtual void DisplayMenu();
    virtual void ProcessMenu(Controller** controllers);

    // ---- items ----
    virtual void AddItem(MenuItem* item);
    virtual void PrependItem(MenuItem* item);
    // Puts the item at 0-based position n (0 on a menu with items puts it
    // second); n equal to the count appends. Returns the new count.
    virtual int InsertItem(MenuItem* item, int n);
    virtual bool GetAreAnyItemsAvailable();
    virtual void Reset();
    virtual void Setup();
    virtual void Exit();
    // Reads the look from the registered menu document: the default values,
    // the cursor, the symbols. A menu whose document is not registered keeps
    // the look it has.
    virtual void ReadXml(const char* document);
    virtual void ReadDefaultValues(XmlNode* node);
    virtual void AfterCloseTransition() {}
    virtual void SetProcessDelay() { m_processDelay = m_transitionLength; }
    // The start of a frame's processing shared by menus: counts down the
    // delay after opening, runs the legend of stream 0 and answers whether
    // the menu takes keys this frame.
    bool ReadyToProcess(Controller** controllers);
    virtual void SetControllerID(uint8_t id) { m_controllerId = id; }
    uint8_t GetControllerID() const { return m_controllerId; }
    virtual void OpenViewPort();
    virtual void CloseViewPort() {}
    virtual void DeleteViewPort();
    virtual void SetWindowXY(float x, float y) { m_windowX = x, m_windowY = y; }
    virtual void SetWindow(float x, float y, float width, float height);
    virtual void FormatText(MenuItem* item) { item->Format(m_itemFormat); }
    // Measures the label column over the displayed items.
    virtual void Format();
    virtual void PostClose(Menu* menu, bool useDelay, bool withSound);
    virtual void NonConfirmedOpen();
    virtual void NonConfirmedClose();
    virtual void TriggerOpenTransition(bool useIn);
    virtual void TriggerCloseTransition(bool forward);
    virtual void Open();
    virtual void Close();
    virtual void ReOpen();
    virtual void ReOpenSpecial() {}
    virtual void SetSelected(MenuItem* item);
    virtual void SetSelectedBackwards(MenuItem* item);
    virtual void UpdateCursor() { m_cursor.Update(m_selected, m_selected); }
    virtual void CreateLegend();
    // The front end's idle time-out: after 30 seconds without a key on the
    // root menu the program leaves to the launcher.
    virtual void ProcessPossibleIdleState();
    virtual MenuItem* GetSelected() { return m_selected; }
    virtual void CursorUp();
    virtual void CursorDown();
    virtual void StandardDisplay(ViewPort* viewPort);
    virtual void DisplayTitle(MenuGraphicList& list) { list.Add(&m_menuTitleString); }
    virtual void AlphaMenu(unsigned delay, unsigned length, uint8_t alpha);
    virtual void AlphaMenu(unsigned delay, unsigned length, uint8_t from, uint8_t to);
    virtual MenuString& ConfirmPopupPos() { return m_confirmString; }
    virtual void UsePlayer2Cursor();
    virtual void SetInTransition(const char* name);
    virtual void SetOutTransition(const char* name);
    virtual void SetLegendTransition(const char* name);
    virtual void CheckForScrollUp();
    virtual void CheckForScrollDown();
    virtual bool CanScrollUp() { return true; }
    virtual bool CanScrollDown() { return true; }

    // ---- items (non-virtual) ----
    void DeleteItem(MenuItem* item);
    void DeleteAllItems();
    // Unlinks every item without deleting it; the caller has them back.
    void RemoveAllItems();
    int GetItemPositionInMenu(MenuItem* item) const;
    int GetItemRelativePositionInMenu(MenuItem* item) const;
    MenuItem* FirstAvailableItem();
    uint16_t GetNumAvailableItems();
    void SelectFirstAvailable();
    void AddSpacer() { AddItem(GetSpacer()); }
    // An unselectable blank line; the caller owns it until it is added.
    MenuItem* GetSpacer();
    MenuItem* FirstItem() const { return m_firstItem; }
    int ItemCount() const { return m_itemCount; }

    // ---- window ----
    MenuItem* FirstDisplayedItem();
    MenuItem* LastDisplayedItem();
    // True when a selection moving between a and b wraps the window (the
    // cursor then jumps instead of gliding).
    bool IsWrapJump(MenuItem* a, MenuItem* b);

    void ResetSelected() { m_selected = nullptr; }

    // ---- looks and their registries ----
    // Reads a list when there is a node.
    static void ReadList(MenuGraphicList& list, XmlNode* node);
    // STANDARDCOLOURS of an options document: "%d %d %d" per child, alpha
    // 128, stored from index 0 in document order.
    static void ReadStandardColours(XmlNode* root);
    // TITLEFORMAT, SECTIONTITLE and LEGENDFORMAT of the options document:
    // the main screens' title, the section line and the legend.
    static void ReadFormats(XmlNode* root);
    // Keeps a menu document lying in a chunk's bytes, registered under its name.
    static XmlStore* AddMenuDocument(void* bytes, uint32_t size, const char* name);
    static void FreeMenuDocuments();
    static int MenuDocumentCount();
    // Every menu picture's store, in load order.
    static void AddBitmapStore(BitMapStore* store, const char* label);
    static void FreeMenuPictures();
    static void ClearBitmapsWithId(int id);
    static int BitmapStoreCount();
    // The owner of the general symbols and the cursors the chunks bring.
    static MenuObjectManager& GeneralObjects();

    // ---- input ----
    uint16_t GetKeys(Controller** controllers);
    uint16_t GetAggregateKeys(Controller** controllers);
    // A menu whose pad is unplugged is handed to the first plugged pad (in
    // the order 0, 4, 1, 2, 3, 5, 6, 7); in a match the in-game program
    // hears of it through ms_controllerChanged.
    void CheckControllerConnected();
    static int FindFirstConnectedController(Controller** controllers);
    static void (*ms_controllerChanged)(uint8_t pad);

    // ---- cursor ----
    void HideCursor();
    void ShowCursor();
    bool IsCursorHidden() const;

    // ---- texts ----
    void SetInfoString(const UnicodeString& text);
    void SetInfoString(TextID id);
    void SetInfoString2(const UnicodeString& text);
    void SetInfoString2(TextID id);
    void UpdateTitleString();
    void RecreateLegend();

    // ---- message popup ----
    // A message box (title 1303, the menu's control and predicate) parented
    // to the menu, fading in and out, showing `text`; with mixedCase its look
    // is "ConfirmPopupWithMixedCase". The old one goes first.
    NonconfirmBoxPopup* CreateMessagePopup(const UnicodeString& text, bool flag, bool mixedCase);
    NonconfirmBoxPopup* GetMessagePopup() const { return m_messagePopup; }
    bool IsDisplayAvailableMixed() const { return (m_menuFlags & kShowUnavailable) != 0; }
    bool IsOpen() const { return m_state == kOpen; }

    // True when the menu is the current menu of its stream.
    bool IsCurrentMenu() const { return m_stream < kStreamCount && CurrentMenu[m_stream] == this; }

    // ---- streams and the frame driver ----
    // Once a frame: the shared anims (queued opens, closes and sounds), each
    // stream's current menu, the idle counts and a pending stack change.
    static void Process(Controller* const controllers[kControllerCount]);
    // Once a frame after Process: every listed menu of streams 0, 1, 2 adds
    // its graphics to its viewport, then the listed menus' anims step.
    static void DisplayAll();
    static void PushMenu(Menu* menu);
    static void PopMenu(int stream);
    // The menu alone on its stream, open, unable to go back.
    static void ResetStream(Menu* menu);
    static void SetRootMenu(Menu* menu);
    static Menu* GetRootMenu() { return ms_rootMenu; }
    static void ClearStream(int stream);
    static void CloseStream(int stream);
    static void Shutdown();
    static void AddToDisplayList(Menu* menu);
    static void RemoveFromDisplayList(Menu* menu);
    static void ClearDisplayList(int stream);
    // The menus drawn for the stream, in order.
    static int DisplayListCount(int stream);
    static Menu* DisplayListEntry(int stream, int index);
    static int StackDepth(int stream) { return mStackPtr[stream]; }
    static Menu* StackEntry(int stream, int index) { return mStack[stream][index]; }
    // Queues the menu's opening after the current menu's transition.
    void PostOpen(Menu* menu, bool useDelay, bool withSound);
    void PostClearStream(Menu* menu);
    // What a control anim's command does to its menu.
    static void PerformControlAction(Menu* menu, int action);
    static void ResetMenus();
    static void ClearStack();
    static void ReturnToCompetitionsMenu();
    static void UpdateRootKeyIdle(Controller** controllers);
    static uint32_t RootIdleFrames() { return ms_rootIdleFrames; }
    static void ResetIdleCount() { ms_idleFrames = 0; }
    static int IdleFrames() { return static_cast<int>(ms_idleFrames); }
    // The picture offset the display had at start-up, for the centring
    // screen to put back.
    static void SetDefaultDisplayOffset(int32_t x, int32_t y) { ms_defaultOffsetX = x, ms_defaultOffsetY = y; }
    static int32_t DefaultDisplayOffsetX() { return ms_defaultOffsetX; }
    static int32_t DefaultDisplayOffsetY() { return ms_defaultOffsetY; }

    // Per stream: the current (top) menu, or null.
    static Menu* CurrentMenu[kStreamCount];
    static int32_t mStackPtr[kStreamCount];
    static Menu* mStack[kStreamCount][kStackDepth];
    static int32_t mMenuState;
    static Menu* ms_pClearMenuStackEndsHere;
    static TextID m_ClearToMenuTextId;
    static int32_t m_bClearMenuStackNoReOpen;
    // The main menu pending state 1 goes back to (the set-up's menu).
    static Menu* ms_mainMenu;
    // The competitions menu pending state 4 re-opens from the main menu.
    static Menu* ms_competitionsMenu;
    // The flags every new menu takes: the front end's 9, the match's 17.
    static uint8_t ms_menuFlagsDefault;
    static constexpr uint8_t kFrontEndMenuFlags = 9;
    static constexpr uint8_t kInGameMenuFlags = 17;
    // The shared anims: queued opens and closes and menu sounds.
    static MenuAnimManager mStaticAnimManager;
    // The sliders' control: repeats from frame 30 of a hold, every frame.
    static SliderKeyControl mSliderControl;
    // Drawn behind every stream-0 menu: background, top bar, title square.
    static MenuInstanceList mGeneralSymbols;
    static MenuString mTitleFormatString;
    static MenuString mSectionTitleString;
    static bool mIsSectionTitleLocked;
    // The screen icon's picture, made by the front end.
    static BitMap* m_ScreenIconBitmap;
    // The symbol "screen_icon" of the general symbols, once read.
    static MenuGraphic* m_ScreenIcon;
    // The name of the screen icon's picture in "MENUS/Demo".
    static constexpr size_t kScreenIconLabelSize = 32;
    static char m_ScreenIconLabel[kScreenIconLabelSize];

    // ---- the look of a section: background and top bar ----
    // The screens set the section they belong to; opening a menu shows the
    // section's background when it differs from the one last shown (7, none,
    // at start-up and after ClearMenuTheme).
    static constexpr int32_t kNoMenuSection = 7;
    static int32_t ms_CurrentMenuSection;
    static int32_t ms_LastMenuSection;
    // Drawn first of the general symbols, stretched over the screen.
    static MenuBitmap* ms_pMenuBackground;
    static void UpdateMenuTheme();
    // "MENUS/outgame/BITMAPS/NAME.pim" as the texture "Menu_Background".
    static void SetMenuBackground(const char* name);
    // The same folder's picture as the texture "top_bar" of the picture
    // "top_barpim".
    static void SetMenuTopBar(const char* name);
    static void ClearMenuTheme();
    // "/MENUS/Demo/LABEL.pim" as the texture "screen_icon_bitmap", shown by
    // the screen icon.
    static void SetScreenIconLabel(const char* label);
    // The icon's texture and store go; the bitmap stays.
    static void ReleaseScreenIcon();
    // The background's word of a section: "Exhibition" … "Records", else
    // "Default".
    static const char* MenuSectionWord(int32_t section);
    // ---- the busy icon, while the main thread loads ----
    // A blank handler (the end of each blank) that keeps the sound serviced,
    // the fades moving and the display flipping; in real time the sound is
    // serviced by a thread of its own that the handler wakes. The position
    // and label are not used.
    static void ShowFlashingIcon(float x, float y, const char* label);
    static void RemoveFlashingIcon();
    static void StartBusyThread();
    static void BusyIconVBlankHandler(int);
    static bool IsBusyIconShown();
    // Times the sound was serviced for the busy icon (tests).
    static uint32_t BusySoundServices();
    // The menus' two picture-memory areas, given by the front end from what
    // the texture manager's colour-table and texel memory have left, and
    // where each started.
    static MenuVramArea m_VramAreas[2];
    static uint32_t m_VramBases[2];
    // Every area's current point back to its mark.
    static void ResetMenuVRAM();
    // True while the front end and the management screens run: squad,
    // formation and set-piece questions are then answered from the stored
    // team data; false during a match, when the squads' match copies answer.
    static bool m_IsOutGame;
    // The shared symbols of the menu resources, found by label by the
    // graphic instances.
    static PrivateReferences mMenuReferences;
    static constexpr const char* kMessagePopupDocument = "ConfirmPopupWithMixedCase";

    // ---- the menu's own fields ----
    MenuItem* m_firstItem = nullptr;
    MenuItem* m_selected = nullptr;
    MenuItem* m_firstDisplayed = nullptr;
    uint8_t m_menuFlags;
    Callback m_onOpen = nullptr;
    Callback m_onClose = nullptr;
    uint16_t m_windowSize = 0;
    uint16_t m_itemCount = 0;
    // The viewport the menu draws into (owned by a menu without parent).
    ViewPort* m_viewPort = nullptr;
    // Look and start position of the first item.
    MenuString m_itemFormat;
    float m_windowWidth = 1.0f, m_windowHeight = 1.0f;
    // A line of the main font and a half on a 512-line screen.
    static constexpr float kDefaultLineSpacing = 0.055f;
    float m_lineSpacing;
    float m_labelColumnWidth = 0.0f;
    float m_valueColumnWidth = 0.0f;
    // Between a selection item's two arrows (popups read SELECTIONWIDTH
    // into it; the time, date and currency choosers set their own).
    float m_selectionWidth = 0.01f;
    float m_rightEdge = 0.0f;
    float m_windowX = 0.0f, m_windowY = 0.0f;
    bool m_fitValues = false;
    // The pad that drives the menu (0 to 7) and the stream it lives in.
    uint8_t m_controllerId = 0;
    uint8_t m_stream = 0;
    // Frames before the menu takes input again.
    uint8_t m_processDelay = 1;
    // The menu the select key opens directly (owned).
    Menu* m_nextMenu = nullptr;
    MenuAnimManager m_AnimManager;
    const char* m_documentName = nullptr;
    // The displayed title (the item's own title strings are its line in the
    // parent).
    MenuString m_menuTitleString;
    TextID m_sectionTitleId = 0;
    MenuString m_infoString;
    MenuString m_confirmString;
    // The item strings and the info line, rebuilt every frame.
    MenuGraphicList m_graphicList;
    MenuInstanceList m_symbols;
    MenuInstanceList m_extraSymbols;
    MenuCursorControl m_cursor;
    const char* m_cursorName = "cursor";
    MenuGraphicLegend m_legend;
    int32_t m_state = kClosed;
    // Nonzero: the back key does nothing and the legend has no back entry.
    uint8_t m_backMode = 0;
    // Nonzero: items added show their editability.
    uint8_t m_editabilityLook = 0;
    // Nonzero: the legend shows the select entry when the menu has items.
    uint8_t m_selectLegend = 1;
    uint8_t m_modeField4 = 0;
    MenuAnimStream* m_inTransition = nullptr;
    MenuAnimStream* m_outTransition = nullptr;
    MenuAnimStream* m_legendTransition = nullptr;
    uint8_t m_transitionLength = 0;
    // The menu's message popup (owned until the next one, Exit or the end).
    NonconfirmBoxPopup* m_messagePopup = nullptr;

    // The --trace menus line of a menu opened or closed: stream, document
    // and title.
    static void TraceMenu(const char* what, Menu* menu);
    // The transition played on the symbols and the item strings.
    void PlayTransition(MenuAnimStream* transition, uint16_t flags);
    // Places the general title square beside the title and shows the title.
    void ShowTitleSquare(bool opening);

private:
    void Construct(MenuItemControl* control, const char* document);
    bool IsLaidOut(MenuItem* item);
    void MoveSelectionTo(MenuItem* from, MenuItem* to);
    static void SetTransition(MenuAnimStream*& slot, const char* name);
    static MenuItem* s_lastDisplayed;
    static uint32_t ms_idleFrames;
    static uint32_t ms_rootIdleFrames;
    static Menu* ms_rootMenu;
    static int32_t ms_defaultOffsetX, ms_defaultOffsetY;
};

// A plain line: a spacer or a caption; does nothing with the keys.
class DumbItem : public MenuItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::DumbItem;
    DumbItem(TextID title, MenuItemControl* control, Predicate predicate, int32_t userValue)
        : MenuBase(&m_Info), MenuItem(title, control, predicate) {
        m_userValue = userValue;
    }
    // Does nothing; select on one not available is refused.
    void Execute(Controller** controllers) override;
};
