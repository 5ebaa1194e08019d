#pragma once
// The end-of-period statistics screen: the title and score, the goal scorers
// of each side in a list that scrolls when it is long, seven statistic rows,
// the middle third's share of play, the team colours and a continue hint.
// It has no timed end: the display holds it until the period starts (or the
// match ends) and then closes it.
#include <cstdint>
#include <vector>

#include "menu/graphics/MenuGraphicLegend.h"
#include "menu/graphics/MenuShapes.h"
#include "screens/GameStat.h"

class MenuExistAnim;

// One line of a scrolling list: a string that keeps its own text so that it
// can be laid out again.
class ScrollTextLine : public MenuString {
public:
    explicit ScrollTextLine(const UnicodeString& text) : m_ownText(text) {}
    UnicodeString m_ownText;
};

// Lines of text inside the list's window (its position, width and height);
// when they do not fit they scroll upwards without end.
class ScrollTextList : public MenuGraphicList {
public:
    ScrollTextList();
    ~ScrollTextList() override;

    void Update() override;
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    void Setup() override;
    // Appends a line; the list owns it.
    void AddLine(ScrollTextLine* line) { m_lines.push_back(line); }
    void SetWH(float width, float height) { m_width = width, m_height = height; }

    int LineCount() const { return static_cast<int>(m_lines.size()); }
    const ScrollTextLine& Line(int i) const { return *m_lines[size_t(i)]; }
    bool IsScrolling() const { return m_scrolling != 0; }

    MenuString m_template;
    NDCPoint m_origin{0.0f, 0.0f, 0.5f, 1.0f};
    float m_spacing = 0.0f;
    float m_speed = 0.0f;

private:
    std::vector<ScrollTextLine*> m_lines;
    int32_t m_scrolling = 0;
};

class GameStatsPanel : public InfoPanel {
public:
    static constexpr const char* kDocument = "GameStatsPanel";
    static constexpr int32_t kRows = 7;
    // The statistics are in their order: shots, shots off target, corners,
    // fouls, offsides, possession, territory.
    enum Row : int32_t { kShots, kShotsOffTarget, kCorners, kFouls, kOffsides, kPossession, kTerritory };

    struct Scorer {
        uint16_t key;
        const StaticPlayerData* player;
        std::vector<uint32_t> goals;
    };

    GameStatsPanel(uint32_t duration, bool legendOff);
    ~GameStatsPanel() override;

    void ReadDefaultValues(XmlNode* node) override;
    void Setup() override;
    void TriggerStart() override;
    // Counts the frames; once the match is over, asks for the front end 15
    // seconds after set-up or on the first update after Close.
    void Update() override;

    void SetTitle(const UnicodeString& title) { m_header.m_title.m_text = title; }
    void SetExistAnim(MenuExistAnim* anim) { m_existAnim = anim; }
    // Lets the panel go: it plays its intro backwards and fades out.
    void Close();
    void FadeOutLegend();

    void CalcGoalScorers(int32_t side);
    // The side's goals grouped by scorer, in the order of their first goal.
    static std::vector<Scorer> GroupGoalsByScorer(const uint32_t* goals, int32_t count, int32_t side);
    // The middle third's share: 100 when nothing was counted.
    static int32_t MiddleTerritory(uint32_t home, uint32_t away, uint32_t middle);

    const ScrollTextList& Scorers(int side) const { return m_scorers[side ? 1 : 0]; }
    const GameStat& Header() const { return m_header; }
    const GameStat& StatRow(int row) const { return m_rows[row]; }
    const MenuString& MiddleTerritoryString() const { return m_middle; }
    int32_t GetCloseCounter() const { return m_closeCounter; }
    bool IsClosing() const { return m_closing; }

private:
    ScrollTextList m_scorers[2];
    GameStat m_header;
    GameStat m_rows[kRows];
    MenuString m_middle;
    char m_middleText[12] = {};
    MenuPitch m_pitch, m_territoryPitch;
    MenuExistAnim* m_existAnim = nullptr;
    int32_t m_closeCounter = 0;
    NDCPoint m_colourCorners[2][4];
    MenuRect m_colourBoxes[2][2];
    MenuGraphicLegendItem m_legend;
    MenuString m_legendFormat;
    MenuGraphicList m_legendList;
    int32_t m_legendFaded = 0;
    bool m_legendOff;
    bool m_closing = false;
};
