#pragma once
// The controller screen: which of the eight pads play the next match (or the
// running one) and for which team. Each pad is a row whose icon stands in one
// of three columns: the team listed first, not playing, the team listed
// second. A pad on a side is linked to one of the eight user records, whose
// control configuration, player-switch option and vibration it then uses.
// The result goes into gMatchData's controller block.
#include <cstdint>

#include "menu/Menu.h"
#include "menu/MenuVariable.h"
#include "menu/SelectionItem.h"
#include "menu/graphics/MenuShapes.h"

class PadMenu;

// Pad 0 to 7: red, green, blue and an unused alpha byte.
extern const uint8_t gControllerColourTable[kControllerCount][4];

// One of a row's four highlight boxes: between state A (no width, bright)
// and state B (its own width, faint), anchored at its left or right edge.
class PadHighlightBox : public MenuRect {
public:
    static constexpr int kFrames = 16;
    PadHighlightBox(float width, bool anchoredRight);

    // true: B to A over 16 frames; false: A to B.
    void SetAnimating(bool towardsA);
    // One drawn frame of the blend.
    void Step();
    void SetAnchor(float x, float y, float height);
    void Restart() { m_counter = 0, m_towardsA = true; }

    float CurrentWidth() const;
    RGBA32 CurrentColour() const;
    int Counter() const { return m_counter; }

private:
    float m_fullWidth;
    bool m_anchoredRight;
    float m_anchorX = 0.0f;
    int m_counter = 0;
    bool m_towardsA = true;
};

// The pad's coloured marker in a team column: it turns and grows into place
// as the pad arrives and fades away as it leaves.
class PadControllerMarker : public MenuGraphicList {
public:
    static constexpr int kFrames = 16;
    static constexpr float kWidth = 0.055f, kHeight = 0.07f;
    PadControllerMarker();
    ~PadControllerMarker() override;
    PadControllerMarker(const PadControllerMarker&) = delete;
    PadControllerMarker& operator=(const PadControllerMarker&) = delete;

    void SetColour(RGBA32 colour) { m_setColour = colour; }
    // true: set to rest (counter 16 down to 0); false: rest to set.
    void SetAnimating(bool toRest);
    void Step();
    void SetAnchor(float x, float y) { m_anchorX = x, m_anchorY = y; }
    void Restart() { m_counter = 0, m_toRest = true; }

    // The blend 0 (rest) to 1 (set) and what it gives.
    float Blend() const;
    float CurrentScale() const;
    float CurrentRotation() const;
    RGBA32 CurrentColour() const;
    // Where the bitmap's corner goes so that it turns about its middle.
    NDCPoint Corner() const;
    int Counter() const { return m_counter; }

private:
    MenuGraphicInstance* m_bitmap = nullptr;
    RGBA32 m_setColour{0, 0, 0, 128};
    float m_anchorX = 0.0f, m_anchorY = 0.0f;
    int m_counter = 0;
    bool m_toRest = true;
};

// The row's side, made before the row's chooser binds its variable to it.
struct PadSideStore {
    int32_t m_side = 1;
};

class PadSelectionItem : private PadSideStore, public SelectionItem {
public:
    static const MenuInfo m_Info;
    static constexpr int kReadyFrames = 40;
    static constexpr int kMoveFrames = 20;
    static constexpr int kShakeFrames = 13;
    static constexpr TextID kWaiting = 806;

    // The row's value is a cyclic variable over its side, 0 to 2.
    PadSelectionItem(int pad, MenuItemControl* control, Predicate predicate, PadMenu* menu);
    ~PadSelectionItem() override;

    // The front end's handler, once a frame with the row's own pad's presses.
    void Execute(Controller** controllers) override;
    // The match's handler: no ready state, joins limited by the players on
    // the pitch.
    void ExecuteInGame(Controller** controllers);
    void Display(MenuGraphicList&) override {}
    float RightWidth() override { return 0.0f; }
    virtual RGBA32 GetControllerColour() const;
    void SetControllerColour();

    int Pad() const { return m_pad; }
    int Side() const { return m_side; }
    bool IsReady() const { return m_ready; }
    void SetReady(bool ready) { m_ready = ready; }
    int ReadyCounter() const { return m_readyCounter; }
    int UserRecord() const { return m_userRecord; }
    int ControlConfig() const { return m_controlConfig; }
    bool IsShaking() const { return m_shakeFrames != 0; }

    // Links the row (and the pad in gMatchData) to record n, 0 for none.
    void Link(int record);
    void RefreshTexts();
    // The pad's label ("1", "1-A" ...), shown beside the row's texts.
    void SetPadLabel(const char* label);
    const char* PadLabelText() const { return m_label; }
    // The icon's flight and the boxes, markers and panels of the column.
    void MoveToColumn(int from, int to, bool animate);
    void ShowPanelOnly();
    void Place(float y);
    void ResetGraphics();
    void StepGraphics();
    void Draw(MenuGraphicList& list, bool outGame);

    // The side as a column x ("LEFT", "MIDDLE", "RIGHT").
    float ColumnX(int side) const;

private:
    friend class PadMenu;
    // A LEFT or RIGHT step from the current side, by the move table.
    void TryMove(uint32_t keys, bool inGame);
    void ToggleSwitch();
    void ToggleVibration();
    void StartShake();
    void StopShake();
    void SetSide(int side);

    int m_pad;
    bool m_ready = false;
    int m_userRecord = 0;
    int m_controlConfig = 0;
    int m_lastConnection = 0;
    int m_lastSide = 1;
    int m_readyCounter = 0;
    PadMenu* m_menu;
    MenuGraphicInstance* m_icon = nullptr;
    MenuGraphicInstance* m_vibrationIcon = nullptr;
    PadHighlightBox m_boxes[4];
    PadControllerMarker m_markers[2];
    MenuString m_switchText[2];
    MenuString m_numText[2];
    char m_label[8] = {};
    MenuString m_recordText;
    MenuString m_configText;
    MenuString m_waitingText[2];
    uint8_t m_panelAlpha[3] = {0, 0, 0};  // left, right, info
    bool m_waiting[2] = {false, false};
    uint16_t m_shakeFrames = 0;
    int m_shakeStep = 0;
    float m_restX = 0.0f;
    float m_iconX = 0.0f, m_iconTargetX = 0.0f, m_iconStartX = 0.0f;
    int m_moveFrame = kMoveFrames;
    float m_y = 0.0f;
};

class PadMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::PadMenu;
    static constexpr const char* kDocument = "PadMenu";
    static constexpr int kMaxPadsOnSides = 8;
    static constexpr int kSlots = 9;

    PadMenu(TextID title, MenuItemControl* control, Predicate predicate);
    ~PadMenu() override;

    void DisplayMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(XmlNode* node) override;
    void TriggerOpenTransition(bool useIn) override;
    void ReOpen() override;
    void CreateLegend() override;
    virtual PadSelectionItem* CreatePadSelectionItem(int pad);

    static void SetHomeAwayCpuAvail(bool home, bool away, bool cpu);
    // Clears the modified flag and takes every pad's side and link as the
    // configuration later changes are measured against.
    static void StoreInitialConfig();
    static int GetNumGameSlotsUsed();
    // Whether the pads' sides may leave the screen: every team a person
    // plays needs a pad.
    static bool IsAssignmentValid();
    // The pad's label: "1", "1-A" with a multi-tap on port 1, "1-B" ...
    static void PadLabel(int pad, bool multitap1, bool multitap2, char* out, int size);
    // The control configuration's label for the game version and language.
    static void ConfigLabel(int config, int version, int language, char* out, int size);

    static bool m_ConfigModified;
    static bool ms_homeAvailable, ms_awayAvailable, ms_cpuAvailable;
    static int32_t ms_initialSides[kControllerCount];
    static uint16_t ms_initialLinks[kControllerCount];
    // Called as the screen leaves in a match so that the AI takes the new
    // assignment (the program sets it).
    static void (*ms_applyAssignment)();
    // The in-game program's seam when the screen was opened without a menu
    // stack: it closes the menu and returns to play.
    static void (*ms_closeDirect)();

    int PadCount() const;
    PadSelectionItem* Row(int pad) const { return pad >= 0 && pad < kControllerCount ? m_rows[pad] : nullptr; }
    bool IsLastPadCase(int pad) const;
    bool IsMoveAllowed(int pad, int from, int to, bool inGame) const;
    int PadsOnSides() const;
    int PadsOnSide(int side) const;
    // The next record after r that is in use and not held by another pad;
    // 0 when none.
    int NextRecord(int pad, int r);
    void HoldSlot(int record, int pad);
    void ReleaseSlot(int record);
    void WriteLinks();
    void UpdateConfigModified();
    bool IsSomePadOnSide() const { return m_somePadOnSide != 0; }
    bool IsHomeFirst() const;
    // The column x of a side for the home team's place.
    float SideX(int side) const;
    void ResetRowsReady();
    const char* TemplateText(int which) const;

    struct Slot {
        int32_t held = 0;
        int32_t pad = -1;
    };
    Slot m_slots[kSlots];
    uint16_t m_recordsInUse = 0;
    int32_t m_readyDelay = PadSelectionItem::kReadyFrames;
    PadSelectionItem* m_rows[kControllerCount] = {};
    int32_t m_somePadOnSide = 1;
    int32_t m_maxPadsOnSides = kMaxPadsOnSides;

    NDCPoint m_left{0.25f, 0.3f, 0.5f, 1.0f}, m_middle{0.5f, 0.3f, 0.5f, 1.0f}, m_right{0.75f, 0.3f, 0.5f, 1.0f};
    NDCPoint m_leftBar{0.1f, 0.3f, 0.5f, 1.0f}, m_rightBar{0.9f, 0.3f, 0.5f, 1.0f};
    NDCPoint m_leftTab{0.1f, 0.3f, 0.5f, 1.0f}, m_rightTab{0.9f, 0.3f, 0.5f, 1.0f};
    NDCPoint m_leftCont{0.25f, 0.3f, 0.5f, 1.0f}, m_rightCont{0.75f, 0.3f, 0.5f, 1.0f};
    MenuString m_leftText, m_rightText, m_leftNum, m_rightNum, m_leftTeam, m_rightTeam, m_vs;
    MenuString m_leftWaiting, m_rightWaiting, m_userRecordText, m_configText;
    MultiLineString m_userRecordTitle, m_configTitle;
    MenuString m_captions[4];
    MenuGraphicInstance* m_arrows[4] = {};
    NDCPoint m_arrowPos[4];
    MenuRect m_teamColours[4];

private:
    void SetupRows();
    void Leave(Controller** controllers);
    void ApplyVibrations();
    void FadeTitles(bool in);
    void UpdateLegendState();
    void InGameBackCheck(Controller** controllers);
    bool AllPadsInMiddle() const;
    bool AnyPadConnected() const;
};
