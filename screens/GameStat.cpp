/*
 * Builds the texts of a match statistic and shows them in panels during play. The Set methods take
 * a pair of numbers from gMatchAdmin, with side 0 as home and side 1 as away, and the statistic
 * lines pass through SetValues, which fills the title, team names and values together.
 * SimpleStatPanel reads the placement from XML, makes it relative to the panel and adds the
 * strings to its alpha list in Setup, so the statistic has to be chosen before that.
 * SimpleNamePanel does the same for one player's shirt number and name.
 */
#include "screens/GameStat.h"

#include <cstdio>

#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchAdmin.h"

namespace {

// Text ids of the statistic lines' titles.
constexpr TextID kShotsTitle = 408;
constexpr TextID kShotsOffTargetTitle = 583;
constexpr TextID kCornersTitle = 407;
constexpr TextID kFoulsTitle = 413;
constexpr TextID kOffsidesTitle = 409;
constexpr TextID kPossessionTitle = 405;
constexpr TextID kTerritoryTitle = 415;

void SetTeamName(MenuString& string, int side) {
    string.m_text.BuildFromZelString(gMatchData.Team(side).fullName);
    // Applied after the name is built, since building replaces the text.
    if (string.HasFlag(MenuString::kCapitals)) string.m_text.UpperCase();
}

}  // namespace

const StaticPlayerData* FindMatchPlayer(int32_t side, int16_t playerId) {
    if (playerId < 0) return nullptr;
    const StaticTeamData& team = gMatchData.Team(side);
    for (const StaticPlayerData& player : team.players)
        if (player.playerId == playerId) return &player;
    return nullptr;
}

GameStat::GameStat() { ClearValues(); }

// The title may be empty here and is then skipped, while the other four are set up regardless;
// SetupLarge sets up all five and SetupSmall skips any empty one.
void GameStat::Setup() {
    if (m_title.m_text.Length() != 0) m_title.Setup();
    m_homeTeam.Setup();
    m_awayTeam.Setup();
    m_homeValue.Setup();
    m_awayValue.Setup();
}

void GameStat::SetupLarge() {
    for (MenuString* s : {&m_title, &m_homeTeam, &m_awayTeam, &m_homeValue, &m_awayValue}) s->Setup();
}

void GameStat::SetupSmall() {
    for (MenuString* s : {&m_title, &m_homeTeam, &m_awayTeam, &m_homeValue, &m_awayValue})
        if (s->m_text.Length() != 0) s->Setup();
}

// Turns positions into ones relative to point: x 0.5 with point.x 0.3 becomes 0.2. It changes the
// stored positions, so calling it twice without reading them again shifts twice.
void GameStat::Offset(const NDCPoint& point) {
    for (MenuString* s : {&m_title, &m_homeTeam, &m_awayTeam, &m_homeValue, &m_awayValue}) {
        s->SetPosition(s->m_position.x - point.x, s->m_position.y - point.y);
        s->SetFlag(MenuGraphic::kPlacementChanged);
    }
}

void GameStat::SetTeamNames() {
    SetTeamName(m_homeTeam, 0);
    SetTeamName(m_awayTeam, 1);
}

void GameStat::ClearValues() {
    m_homeText[0] = '\0';
    m_awayText[0] = '\0';
}

// The brackets stand on the outer sides. In a second leg that ends 2 - 1 with totals of 3 and 4,
// home gets "(3) 2" and away "1 (4)". The size applies to both buffers.
void GameStat::ScoreTexts(char* home, char* away, size_t size) {
    int32_t homeTotal = 0, awayTotal = 0, homeAway = 0, awayAway = 0;
    gMatchAdmin.GetAggregateScore(homeTotal, awayTotal, homeAway, awayAway);
    int32_t main[2] = {gMatchAdmin.GetGoals(0), gMatchAdmin.GetGoals(1)};
    bool bracketed = gMatchAdmin.m_twoLegged != 0 && gMatchAdmin.m_legNumber >= 2;
    int32_t bracket[2] = {homeTotal, awayTotal};
    // A shootout takes over the brackets and the totals become the main score: totals of 3 - 3 and
    // a shootout of 5 - 4 give "(5) 3" and "3 (4)".
    if (gMatchAdmin.HasShootoutGoals()) {
        main[0] = homeTotal, main[1] = awayTotal;
        bracket[0] = gMatchAdmin.m_shootoutGoals[0], bracket[1] = gMatchAdmin.m_shootoutGoals[1];
        bracketed = true;
    }
    if (bracketed) {
        std::snprintf(home, size, "(%d) %d", bracket[0], main[0]);
        std::snprintf(away, size, "%d (%d)", main[1], bracket[1]);
    } else {
        std::snprintf(home, size, "%d", main[0]);
        std::snprintf(away, size, "%d", main[1]);
    }
}

void GameStat::SetScores() {
    char home[24], away[24];
    ScoreTexts(home, away, sizeof home);
    m_homeValue.Append(home);
    m_awayValue.Append(away);
}

// The format goes to snprintf with one int32_t per side, so it must hold exactly one such
// conversion.
void GameStat::SetValues(TextID title, int32_t home, int32_t away, const char* format) {
    m_title.SetText(title);
    SetTeamNames();
    std::snprintf(m_homeText, sizeof m_homeText, format, home);
    std::snprintf(m_awayText, sizeof m_awayText, format, away);
    m_homeValue.Append(m_homeText);
    m_awayValue.Append(m_awayText);
}

void GameStat::SetShots(int32_t) {
    SetValues(kShotsTitle, gMatchAdmin.GetTeamShotsOnTarget(0), gMatchAdmin.GetTeamShotsOnTarget(1), "%d\n");
}

void GameStat::SetShotsOffTarget() {
    SetValues(kShotsOffTargetTitle, gMatchAdmin.GetTeamShotsOffTarget(0), gMatchAdmin.GetTeamShotsOffTarget(1),
              "%d\n");
}

void GameStat::SetCorners() {
    SetValues(kCornersTitle, gMatchAdmin.m_corners[0], gMatchAdmin.m_corners[1], "%d\n");
}

void GameStat::SetFouls() {
    SetValues(kFoulsTitle, gMatchAdmin.GetTeamFouls(0), gMatchAdmin.GetTeamFouls(1), "%d\n");
}

void GameStat::SetOffsides() {
    SetValues(kOffsidesTitle, gMatchAdmin.GetTeamOffsides(0), gMatchAdmin.GetTeamOffsides(1), "%d\n");
}

void GameStat::Possession(uint32_t home, uint32_t away, int32_t& homePct, int32_t& awayPct) {
    // Widened to 64 bits because the sum of two 32-bit counts can overflow, and so can home * 100
    // once home passes 42949672.
    const uint64_t total = uint64_t(home) + away;
    if (total == 0) {
        homePct = awayPct = 0;
        return;
    }
    homePct = int32_t(uint64_t(home) * 100 / total);
    // Taken as the remainder so that the pair adds up to 100: 2 and 1 frames give 66 and 34, where
    // rounding both down would give 66 and 33.
    awayPct = 100 - homePct;
}

void GameStat::Territory(uint32_t home, uint32_t away, uint32_t middle, int32_t& homePct, int32_t& awayPct) {
    // Middle frames count in the total but are not returned, so the two shares may stay below 100:
    // 50, 30 and 20 frames give 50 and 30.
    const uint64_t total = uint64_t(home) + away + middle;
    if (total == 0) {
        homePct = awayPct = 0;
        return;
    }
    homePct = int32_t(uint64_t(home) * 100 / total);
    awayPct = int32_t(uint64_t(away) * 100 / total);
    if (homePct + awayPct > 100) {
        if (homePct != 0)
            --homePct;
        else
            --awayPct;
    }
}

void GameStat::SetPossession() {
    int32_t home = 0, away = 0;
    Possession(gMatchAdmin.m_possessionFrames[0], gMatchAdmin.m_possessionFrames[1], home, away);
    SetValues(kPossessionTitle, home, away, "%2d%%");
}

void GameStat::SetTerritory() {
    int32_t home = 0, away = 0;
    const uint32_t* t = gMatchAdmin.m_territoryFrames;
    Territory(t[0], t[1], t[2], home, away);
    SetValues(kTerritoryTitle, home, away, "%d%%");
}

// ---- SimpleStatPanel ----

SimpleStatPanel::SimpleStatPanel(uint32_t duration) : InfoPanel(duration) {
    SetGraphicInfo(29);
    m_documentName = kDocument;
}

void SimpleStatPanel::ReadStatLine(XmlNode* node, const char* homeKey, const char* awayKey) {
    InfoPanel::ReadDefaultValues(node);
    m_stat.m_title.Read(node, "TITLE");
    m_stat.m_homeTeam.Read(node, "HOMETEAM");
    m_stat.m_awayTeam.Read(node, "AWAYTEAM");
    m_stat.m_homeValue.Read(node, homeKey);
    m_stat.m_awayValue.Read(node, awayKey);
    // Must follow the reads, because it changes the positions they load.
    m_stat.Offset(m_position);
}

void SimpleStatPanel::ReadDefaultValues(XmlNode* node) { ReadStatLine(node, "HOMESTAT", "AWAYSTAT"); }

void SimpleStatPanel::AddStatLine() {
    // Left out under the same test as in GameStat::Setup, so a title that was not set up is not
    // displayed.
    if (m_stat.m_title.m_text.Length() != 0) AddToAlphaList(&m_stat.m_title);
    for (MenuString* s : {&m_stat.m_homeTeam, &m_stat.m_awayTeam, &m_stat.m_homeValue, &m_stat.m_awayValue})
        AddToAlphaList(s);
}

void SimpleStatPanel::Setup() {
    InfoPanel::Setup();
    m_instances.SetSimpleInGameMenu(true);
    m_alphaList.SetSimpleInGameMenu(true);
    m_stat.SetTeamNames();
    m_stat.Setup();
    AddStatLine();
    ShowScoreBarLogo(true);
}

// ---- SimpleNamePanel ----

SimpleNamePanel::SimpleNamePanel(uint32_t duration) : InfoPanel(duration) {
    SetGraphicInfo(35);
    m_documentName = kDocument;
}

void SimpleNamePanel::ReadDefaultValues(XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    m_title.Read(node, "TITLE");
    m_name.Read(node, "PLAYER");
    m_shirt.Read(node, "SHIRTNUM");
    for (MenuString* s : {&m_title, &m_name, &m_shirt})
        s->SetPosition(s->m_position.x - m_position.x, s->m_position.y - m_position.y);
}

void SimpleNamePanel::Setup() {
    InfoPanel::Setup();
    m_instances.SetSimpleInGameMenu(true);
    m_alphaList.SetSimpleInGameMenu(true);
    m_title.SetText(m_titleId);
    m_title.Setup();
    AddToAlphaList(&m_title);
    // Without a player the shirt and name keep the text they had, and are still set up and added.
    if (m_player != nullptr) {
        m_shirt.m_text.BuildFromNumber(m_player->shirtNumber);
        uint16_t name[StaticPlayerData::kNameChars * 2 + 2] = {};
        m_player->GetFullName(name, sizeof name / sizeof name[0]);
        m_name.m_text.BuildFromZelString(name);
    }
    m_shirt.Setup();
    m_name.Setup();
    AddToAlphaList(&m_shirt);
    AddToAlphaList(&m_name);
    ShowScoreBarLogo(true);
}
