#pragma once
// The permanent strip of a match (team names, the score, the clock, the
// logo that shows while an information panel is up, injury icons and the
// shoot-out's ticks) and the three-second score panel the display shows at
// kick-off, at the start of periods and after goals.
#include <cstdint>

#include "menu/graphics/MenuGraphicInstance.h"
#include "screens/GameStat.h"

struct ShotEvent;
class MenuAnimManager;

// Short-lived icons on the score bar, one a side: a backdrop (the bar's
// label) with a glyph (a team's strategy) or a text (its formation), shown
// for two seconds from the change.
class ScoreIconBar {
public:
    static constexpr int32_t kStrategies = 6;
    // The glyphs of strategies 0 to 5.
    static const char* const kStrategyGlyphs[kStrategies];

    ScoreIconBar(const char* backdropLabel, bool text);
    // The sides' places (the glyph or text there, the backdrop the offset
    // from it) and the formation's text look, relative to `origin`.
    void Read(XmlNode* node, const char* homeKey, const char* awayKey, const char* offsetKey, const char* textKey,
              const NDCPoint& origin);
    void ShowStrategy(int32_t side, int32_t strategy, MenuAnimManager& anims, uint32_t frame);
    // Any glyph by its label (the time-out bar's).
    void ShowGlyph(int32_t side, const char* label, MenuAnimManager& anims, uint32_t frame);
    void ShowFormation(int32_t side, int32_t defenders, int32_t midfielders, int32_t forwards,
                       MenuAnimManager& anims, uint32_t frame);
    // Each side still within its two seconds: backdrop and glyph or text.
    void AddLive(MenuGraphicList& list, uint32_t frame, int32_t framesPerSecond);
    bool IsShown(int32_t side) const { return m_shown[side ? 1 : 0]; }
    const MenuString& Text(int32_t side) const { return m_text[side ? 1 : 0]; }
    const MenuGraphicInstance& Glyph(int32_t side) const { return m_glyph[side ? 1 : 0]; }

private:
    void Start(int32_t side, MenuAnimManager& anims, uint32_t frame);

    const char* m_backdropLabel;
    bool m_isText;
    MenuGraphicInstance m_backdrop[2];
    MenuGraphicInstance m_glyph[2];
    MenuString m_text[2];
    bool m_shown[2] = {false, false};
    uint32_t m_start[2] = {0, 0};
};

// The score bar's notification popup: two lines of text over a tinted
// panel. Queued notifications (seven at most) show one after another for
// eight seconds each, a second apart; while none shows, the selected
// standing notification (of ten) does, in its own colour.
class ScoreNotifications {
public:
    static constexpr int32_t kQueued = 7;
    static constexpr int32_t kStanding = 10;
    // Characters of a queued line, the terminator included.
    static constexpr int32_t kLineLength = 65;

    // The popup's place and symbol (POPUP_NOTIFICATION_POSITION and its
    // LABEL) and the lines' looks, relative to `origin`.
    void Read(XmlNode* node, const NDCPoint& origin);
    void Setup();
    // False (nothing queued) when the queue is full. Lines are cut to 64
    // characters.
    bool Queue(const UnicodeString& line1, const UnicodeString& line2);
    // Fills a standing record and marks it active; other indices are
    // ignored.
    void SetNotification(int32_t index, const RGBA32& colour, const UnicodeString& line1,
                         const UnicodeString& line2);
    // -1 shows none.
    void Select(int32_t index);
    int32_t Selected() const { return m_selected; }
    // Advances the queue and adds the popup and its lines when it shows.
    void AddLive(MenuGraphicList& list, uint32_t frame, int32_t framesPerSecond);

    bool IsShown() const { return m_shown; }
    int32_t QueuedCount() const { return m_count; }
    const MenuString& Line(int32_t i) const { return m_lines[i ? 1 : 0]; }
    const MenuGraphicInstance& Popup() const { return m_popup; }

private:
    struct Entry {
        uint16_t line[2][kLineLength];
    };
    struct Standing {
        RGBA32 colour;
        UnicodeString line[2];
        bool active = false;
    };
    void Show(const UnicodeString& line1, const UnicodeString& line2, const RGBA32& tint);

    MenuGraphicInstance m_popup;
    MenuString m_lines[2];
    Entry m_queue[kQueued] = {};
    int32_t m_head = 0;
    int32_t m_count = 0;
    uint32_t m_start = 0;
    // 0 between entries (or none shown yet), 1 showing the head.
    int32_t m_phase = 0;
    bool m_gapOver = true;
    Standing m_standing[kStanding];
    int32_t m_selected = -1;
    bool m_applied = false;
    int32_t m_appliedIndex = -1;
    bool m_shown = false;
};

class ScoreBar : public SimpleStatPanel {
public:
    static constexpr const char* kDocument = "ScoreBarPanel";
    static constexpr int32_t kTicks = 6;

    ScoreBar();
    ~ScoreBar() override;

    // The bar the match shows, or null.
    static ScoreBar* Current() { return ms_current; }

    void ReadDefaultValues(XmlNode* node) override;
    void Setup() override;
    // Nothing before Setup; otherwise rebuilds the frame's graphics.
    void Update() override;

    // Whether the bar may show this frame: not in an instant replay, a
    // camera transition or with the in-game menu open (its owner says).
    void SetShown(bool shown) { m_shown = shown; }
    // The user's options for the score, the clock and the players' names.
    void SetOptions(bool score, bool clock, bool names = true) {
        m_scoreOption = score, m_clockOption = clock, m_nameOption = names;
    }
    // A side changed its strategy (0 to 5) or its formation: its icon shows
    // for two seconds.
    void ShowStrategy(int32_t side, int32_t strategy);
    void ShowFormation(int32_t side, int32_t defenders, int32_t midfielders, int32_t forwards);
    // A side's time-out (kind 0) or automatic substitution (1 to 3): its
    // icon for two seconds. No match event asks for one yet.
    void ShowTimeout(int32_t side, int32_t kind);
    ScoreNotifications& Notifications() { return m_notifications; }
    // Fills a standing notification (index 0 to 9).
    void SetNotification(int32_t index, const RGBA32& colour, const UnicodeString& line1, const UnicodeString& line2) {
        m_notifications.SetNotification(index, colour, line1, line2);
    }
    const ScoreIconBar& StrategyIcons() const { return m_strategyIcons; }
    const ScoreIconBar& TimeoutIcons() const { return m_timeoutIcons; }
    const ScoreIconBar& FormationIcons() const { return m_formationIcons; }
    // The controlled player's name and number strings and card mark.
    const MenuString& PlayerName(int side) const { return m_playerName[side ? 1 : 0]; }
    const MenuString& PlayerNumber(int side) const { return m_playerNumber[side ? 1 : 0]; }
    bool IsPlayerNameShown(int side) const { return m_nameShown[side ? 1 : 0]; }
    bool IsPlayerBooked(int side) const { return m_booked[side ? 1 : 0]; }

    // The match restarted: no injuries, no shoot-out, the bar shown, no
    // panels counted or queued.
    void RestartMatchReset();
    void StartPenaltyShootout();
    void ShowPenaltyKick(const ShotEvent& kick);
    void EndPenaltyShootout();
    // A side's injured players (0 home, 1 away; others ignored).
    void ChangeInjuredCount(int32_t side, bool injured);

    int32_t GetState() const { return m_state; }
    const char* GetClockText() const { return m_clockText; }
    const MenuString& ScoreString(int side) const { return side == 0 ? m_stat.m_homeValue : m_stat.m_awayValue; }
    const MenuString& TeamString(int side) const { return side == 0 ? m_stat.m_homeTeam : m_stat.m_awayTeam; }
    const MenuGraphicList& FrameList() const { return m_frameList; }
    MenuGraphicInstance& Logo() { return m_logo; }
    int32_t GetInjuredCount(int side) const { return m_injured[side ? 1 : 0]; }
    int32_t GetKicks(int side) const { return m_kicks[side ? 1 : 0]; }
    const MenuGraphicInstance& Tick(int side, int place) const { return m_ticks[side ? 1 : 0][place]; }
    bool IsInShootout() const { return m_shootout; }

private:
    void UpdateScore();
    void UpdateClock();
    void UpdatePlayers();

    static ScoreBar* ms_current;

    int32_t m_state = 0;
    char m_clockText[28] = {};
    MenuString m_clock;
    MenuGraphicList m_frameList;
    MenuGraphic* m_scoreBar = nullptr;
    MenuGraphic* m_smallLogo = nullptr;
    MenuGraphic* m_timeBar = nullptr;
    MenuGraphic* m_playerSymbols[2] = {nullptr, nullptr};
    // The controlled players: name, number, card mark, the id shown.
    MenuString m_playerName[2];
    MenuString m_playerNumber[2];
    MenuGraphicInstance m_cardMarks[2];
    int16_t m_shownPlayer[2] = {-1, -1};
    bool m_nameShown[2] = {false, false};
    bool m_booked[2] = {false, false};
    ScoreIconBar m_strategyIcons{"special_strategy", false};
    ScoreIconBar m_timeoutIcons{"special_strategy", false};
    ScoreIconBar m_formationIcons{"formation_bar", true};
    ScoreNotifications m_notifications;
    int32_t m_shownScore[2] = {-1, -1};
    MenuGraphicInstance m_logo;
    MenuGraphicInstance m_shootoutBar;
    MenuGraphicInstance m_extraBox;
    MenuGraphicInstance m_injuryIcons[2];
    int32_t m_injured[2] = {0, 0};
    MenuGraphicInstance m_ticks[2][kTicks];
    MenuGraphicList m_shootoutList;
    NDCPoint m_firstTick{0.0f, 0.0f, 0.5f, 1.0f};
    NDCPoint m_secondTick{0.0f, 0.0f, 0.5f, 1.0f};
    int32_t m_kicks[2] = {0, 0};
    bool m_shootout = false;
    bool m_shown = true;
    bool m_scoreOption = true;
    bool m_clockOption = true;
    bool m_nameOption = true;
};

class ScorePanel : public SimpleStatPanel {
public:
    enum Mode : int32_t { kKickOff = 1, kPeriodStart = 2, kGoal = 3 };

    ScorePanel(uint32_t duration, int32_t mode, int32_t scoringSide = 0);

    void ReadDefaultValues(XmlNode* node) override;
    void Setup() override;
    void SetTitle(const UnicodeString& title);

    int32_t GetMode() const { return m_mode; }
    int32_t GetScoringSide() const { return m_scoringSide; }
    const GameStat& Stat() const { return m_stat; }

private:
    UnicodeString m_titleText;
    int32_t m_mode;
    int32_t m_scoringSide;
};
