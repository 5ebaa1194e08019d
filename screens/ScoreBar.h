#pragma once
// The permanent strip of a match (team names, the score, the clock, the
// logo that shows while an information panel is up, injury icons and the
// shoot-out's ticks) and the three-second score panel the display shows at
// kick-off, at the start of periods and after goals.
#include <cstdint>

#include "menu/graphics/MenuGraphicInstance.h"
#include "screens/GameStat.h"

struct ShotEvent;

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
    void SetOptions(bool score, bool clock) { m_scoreOption = score, m_clockOption = clock; }

    // The match restarted: no injuries, the bar shown, no panels counted.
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

    static ScoreBar* ms_current;

    int32_t m_state = 0;
    char m_clockText[28] = {};
    MenuString m_clock;
    MenuGraphicList m_frameList;
    MenuGraphic* m_scoreBar = nullptr;
    MenuGraphic* m_smallLogo = nullptr;
    MenuGraphic* m_timeBar = nullptr;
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
