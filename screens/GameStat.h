#pragma once
// The statistic line most panels show (a title, the two team names and a
// value per side) and the two simplest panels built on it: one statistic,
// and a player's name and shirt number under a title.
#include <cstdint>

#include "menu/graphics/MenuString.h"
#include "screens/InfoPanel.h"

struct StaticPlayerData;

class GameStat {
public:
    GameStat();

    // Lays out the title only when it has text, the other four always.
    void Setup();
    void SetupLarge();
    // Lays out each string that has text.
    void SetupSmall();
    // Moves the five strings by minus the point (the panel adds it back).
    void Offset(const NDCPoint& point);
    void SetTeamNames();
    // The two scores, with the aggregate or the shoot-out goals in brackets.
    void SetScores();
    void ClearValues();

    void SetShots(int32_t unused = -1);
    void SetShotsOffTarget();
    void SetCorners();
    void SetFouls();
    void SetOffsides();
    void SetPossession();
    void SetTerritory();

    // The values as the setters and SetScores work them out, for the
    // statistics screen and for tests.
    static void Possession(uint32_t home, uint32_t away, int32_t& homePct, int32_t& awayPct);
    static void Territory(uint32_t home, uint32_t away, uint32_t middle, int32_t& homePct, int32_t& awayPct);
    static void ScoreTexts(char* home, char* away, size_t size);

    MenuString m_title, m_homeTeam, m_awayTeam, m_homeValue, m_awayValue;
    char m_homeText[10] = {};
    char m_awayText[10] = {};

private:
    void SetValues(TextID title, int32_t home, int32_t away, const char* format);
};

// One statistic, filled by its owner with a setter before Setup.
class SimpleStatPanel : public InfoPanel {
public:
    static constexpr const char* kDocument = "SimpleStatPanel";
    explicit SimpleStatPanel(uint32_t duration);
    // The anims go first: some of them act on the panel's own strings.
    ~SimpleStatPanel() override { m_anims.KillAll(); }

    void ReadDefaultValues(XmlNode* node) override;
    void Setup() override;

    GameStat& Stat() { return m_stat; }

protected:
    // The statistic line's five strings and the panel's position.
    void ReadStatLine(XmlNode* node, const char* homeKey, const char* awayKey);
    void AddStatLine();

    GameStat m_stat;
};

// A player's name and shirt number under a title.
class SimpleNamePanel : public InfoPanel {
public:
    static constexpr const char* kDocument = "SimpleNamePanel";
    explicit SimpleNamePanel(uint32_t duration);
    ~SimpleNamePanel() override { m_anims.KillAll(); }

    void ReadDefaultValues(XmlNode* node) override;
    void Setup() override;

    void SetTitle(TextID title) { m_titleId = title; }
    void SetPlayer(const StaticPlayerData* player) { m_player = player; }

    MenuString m_title, m_name, m_shirt;

private:
    TextID m_titleId = 0;
    const StaticPlayerData* m_player = nullptr;
};

// The player of a side's squad with that database id, or null.
const StaticPlayerData* FindMatchPlayer(int32_t side, int16_t playerId);
