/*
 * Builds the statistics screen from the match records: ReadDefaultValues takes the layout from the
 * XML document, Setup fills it and TriggerStart fades it in. Positions are read as screen
 * positions and then made relative to the panel, so reading has to come before Setup, which lays
 * the strings out from them. What fades with the panel goes into the alpha list, while the legend
 * has a list of its own. Close starts the fade-out and winds m_closeCounter to its limit, so that
 * the next Update asks for the front end if the match is over.
 */
#include "screens/GameStatsPanel.h"

#include <algorithm>
#include <cstdio>

#include "ai/framework/AiInterface.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchAdmin.h"
#include "menu/MenuItemControl.h"
#include "menu/graphics/MenuAnim.h"
#include "screens/OsdResources.h"

namespace {

constexpr TextID kContinueText = 34;
constexpr TextID kPenaltyText = 425;
constexpr TextID kOwnGoalText = 424;
// A scorer's line is broken before it reaches this many characters.
constexpr size_t kLineChars = 24;

// A goal record packs four fields: the scorer's id in bits 0-15, the minute in bits 16-23, an
// own-goal mark in bits 24-27 and a penalty mark in bits 28-31. So 0x102D0007 is a penalty by
// player 7 in minute 45 (0x2D).
bool IsOwnGoal(uint32_t word) { return ((word >> 24) & 0xF) != 0; }
bool IsPenalty(uint32_t word) { return ((word >> 28) & 0xF) != 0; }

// Leaves the point as it was when the node is null or the key is absent, so callers put the
// default in it first.
void ReadPoint(XmlNode* node, const char* key, NDCPoint& point) {
    if (XmlNode* child = node != nullptr ? node->SelectSingleNode(key) : nullptr) point.Read(child);
}

void PlaceRelative(MenuGraphic& graphic, const NDCPoint& origin) {
    graphic.SetPosition(graphic.m_position.x - origin.x, graphic.m_position.y - origin.y);
}

}  // namespace

// ---- ScrollTextList ----

ScrollTextList::ScrollTextList() {
    SetGraphicInfo(15);
    // The line vector owns the lines.
    RemoveFlag(kOwnsMembers);
}

ScrollTextList::~ScrollTextList() {
    // The list still points at the lines, so it is emptied before they are deleted.
    MenuGraphicList::Reset();
    for (ScrollTextLine* line : m_lines) delete line;
}

void ScrollTextList::Setup() {
    // The template stands where the first line goes, so its distance from the list's top is also
    // the line spacing. With the list at y 0.30 and the template at 0.34, the lines stand at 0.04,
    // 0.08, 0.12 and so on from the top.
    m_spacing = m_template.m_position.y - m_position.y;
    // Centred and right-aligned text hangs from the middle or the right edge of the window. The
    // shift is added to m_origin.x, which ReadDefaultValues has set to zero.
    if (m_template.m_alignment == MenuString::kCentre)
        m_origin.x += m_width * 0.5f;
    else if (m_template.m_alignment == MenuString::kRight)
        m_origin.x += m_width;
    MenuGraphicList::Reset();
    m_scrolling = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        ScrollTextLine& line = *m_lines[i];
        line.Format(m_template);
        line.m_alignment = m_template.m_alignment;
        line.m_text = line.m_ownText;
        line.SetPosition(m_origin.x, m_origin.y + m_spacing * float(i + 1));
        line.Setup();
        Add(&line);
        if (line.m_position.y - m_origin.y > m_height) m_scrolling = 1;
    }
}

void ScrollTextList::Update() {
    if (m_scrolling == 0) return;
    for (ScrollTextLine* line : m_lines) {
        float y = line->m_position.y - m_speed;
        if (y < 0.0f) y = m_origin.y + m_spacing * float(m_lines.size());
        line->SetPosition(line->m_position.x, y);
        const bool inside =
            line->m_position.x >= 0.0f && line->m_position.x <= m_width && y >= 0.0f && y < m_height;
        if (inside)
            line->RemoveFlag(kHidden);
        else
            line->SetFlag(kHidden);
    }
}

void ScrollTextList::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    Update();
    MenuGraphicList::Draw(viewPort, list, textures);
}

// ---- GameStatsPanel ----

GameStatsPanel::GameStatsPanel(uint32_t duration, bool legendOff) : InfoPanel(duration), m_legendOff(legendOff) {
    SetGraphicInfo(36);
    m_documentName = kDocument;
    m_header.ClearValues();
    for (GameStat& row : m_rows) row.ClearValues();
    m_legendList.RemoveFlag(kOwnsMembers);
}

// The anims refer to the lists and symbols, so they go first. The lists are emptied next because
// they point at members of this class, which are destroyed before the inherited lists.
GameStatsPanel::~GameStatsPanel() {
    m_anims.KillAll();
    m_legendList.Reset();
    MenuGraphicList::Reset();
    m_alphaList.Reset();
}

void GameStatsPanel::ReadDefaultValues(XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    m_header.m_title.Read(node, "TITLE");
    m_header.m_homeTeam.Read(node, "HOMETEAM");
    m_header.m_awayTeam.Read(node, "AWAYTEAM");
    m_header.m_homeValue.Read(node, "HOMESCORE");
    m_header.m_awayValue.Read(node, "AWAYSCORE");
    const char* listKeys[2][3] = {{"HOMESCORERS", "HOMESCORERSEND", "HOMESCORERSTXT"},
                                  {"AWAYSCORERS", "AWAYSCORERSEND", "AWAYSCORERSTXT"}};
    for (int side = 0; side < 2; ++side) {
        ScrollTextList& list = m_scorers[side];
        NDCPoint start = list.m_position, end = list.m_position;
        ReadPoint(node, listKeys[side][0], start);
        ReadPoint(node, listKeys[side][1], end);
        list.SetPosition(start);
        list.SetWH(end.x - start.x, end.y - start.y);
        list.m_origin.x = list.m_origin.y = 0.0f;
        list.m_template.Read(node, listKeys[side][2]);
    }
    GameStat& first = m_rows[0];
    first.m_homeValue.Read(node, "HOME");
    first.m_title.Read(node, "NAME");
    first.m_awayValue.Read(node, "AWAY");
    // SPACING gives the second row's height; without it the step is zero. With HOME at y 0.40 and
    // SPACING at 0.45, the offsides row (4) stands at 0.60. Title and away value keep their own x
    // but take y from the home value.
    NDCPoint spacing = first.m_homeValue.m_position;
    ReadPoint(node, "SPACING", spacing);
    const float step = spacing.y - first.m_homeValue.m_position.y;
    for (int row = 1; row <= kOffsides; ++row) {
        GameStat& stat = m_rows[row];
        stat.m_homeValue.Format(first.m_homeValue);
        stat.m_title.Format(first.m_title);
        stat.m_awayValue.Format(first.m_awayValue);
        MenuString* mine[3] = {&stat.m_homeValue, &stat.m_title, &stat.m_awayValue};
        const MenuString* theirs[3] = {&first.m_homeValue, &first.m_title, &first.m_awayValue};
        for (int i = 0; i < 3; ++i) {
            mine[i]->m_alignment = theirs[i]->m_alignment;
            mine[i]->SetPosition(theirs[i]->m_position.x, first.m_homeValue.m_position.y + float(row) * step);
            mine[i]->SetFlag(kPlacementChanged);
        }
    }
    m_rows[kPossession].m_homeValue.Read(node, "HOMEPOSSESSION");
    m_rows[kPossession].m_title.Read(node, "POSSESSION");
    m_rows[kPossession].m_awayValue.Read(node, "AWAYPOSSESSION");
    m_rows[kTerritory].m_homeValue.Read(node, "HOMETERRITORY");
    m_rows[kTerritory].m_title.Read(node, "TERRITORY");
    m_rows[kTerritory].m_awayValue.Read(node, "AWAYTERRITORY");
    m_middle.Read(node, "MIDTERRITORY");
    m_pitch.ReadPosition(node, "PITCH");
    m_territoryPitch.ReadPosition(node, "TERRITORYPITCH");
    const char* colourKeys[2][4] = {
        {"HOMETEAMCOLOUR1TOPLEFT", "HOMETEAMCOLOUR1BOTTOMRIGHT", "HOMETEAMCOLOUR2TOPLEFT", "HOMETEAMCOLOUR2BOTTOMRIGHT"},
        {"AWAYTEAMCOLOUR1TOPLEFT", "AWAYTEAMCOLOUR1BOTTOMRIGHT", "AWAYTEAMCOLOUR2TOPLEFT", "AWAYTEAMCOLOUR2BOTTOMRIGHT"}};
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < 4; ++i) ReadPoint(node, colourKeys[side][i], m_colourCorners[side][i]);
        // Box 0 uses corners 0 and 1, box 1 corners 2 and 3. The panel's position is taken off
        // here, so the boxes have no part in the shifts at the end.
        for (int box = 0; box < 2; ++box) {
            const NDCPoint& topLeft = m_colourCorners[side][2 * box];
            const NDCPoint& bottomRight = m_colourCorners[side][2 * box + 1];
            m_colourBoxes[side][box].SetPosition(topLeft.x - m_position.x, topLeft.y - m_position.y);
            m_colourBoxes[side][box].SetWH(bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
            m_colourBoxes[side][box].SetFlag(kPlacementChanged);
        }
    }
    if (node != nullptr && node->SelectSingleNode("CONTINUEPOS") != nullptr) m_legendFormat.Read(node, "CONTINUEPOS");
    // Everything stands relative to the panel, as its symbols do.
    m_header.Offset(m_position);
    for (GameStat& row : m_rows) row.Offset(m_position);
    for (ScrollTextList& list : m_scorers) {
        PlaceRelative(list, m_position);
        PlaceRelative(list.m_template, m_position);
    }
    PlaceRelative(m_middle, m_position);
    PlaceRelative(m_pitch, m_position);
    PlaceRelative(m_territoryPitch, m_position);
    PlaceRelative(m_legendFormat, m_position);
}

// Goals with ids 7, 9, 7 give two entries: 7 with the first and third goal, then 9. A scorer met
// again is skipped because the inner loop has already gathered the later goals.
std::vector<GameStatsPanel::Scorer> GameStatsPanel::GroupGoalsByScorer(const uint32_t* goals, int32_t count,
                                                                       int32_t side) {
    std::vector<Scorer> scorers;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t word = goals[i];
        const uint16_t id = uint16_t(word & 0xFFFF);
        // An own goal counts for this side but was scored by a player of the other squad.
        const int32_t team = IsOwnGoal(word) ? 1 - side : side;
        const StaticPlayerData* player = FindMatchPlayer(team, int16_t(id));
        const uint16_t key = player != nullptr ? uint16_t(player->playerId) : id;
        if (std::any_of(scorers.begin(), scorers.end(), [key](const Scorer& s) { return s.key == key; })) continue;
        Scorer scorer{key, player, {}};
        for (int32_t j = i; j < count; ++j)
            if (uint16_t(goals[j] & 0xFFFF) == key) scorer.goals.push_back(goals[j]);
        scorers.push_back(std::move(scorer));
    }
    return scorers;
}

// Lines are appended to those the list already holds. The layout at the end uses the template, so
// ReadDefaultValues has to run first.
void GameStatsPanel::CalcGoalScorers(int32_t side) {
    ScrollTextList& list = m_scorers[side];
    list.RemoveFlag(kOwnsMembers);
    // The cap keeps the loop inside the record array even when the score is above its size.
    const int32_t count = std::min<int32_t>(gMatchAdmin.GetGoals(side), MatchAdmin::kMaxGoalRecords);
    const uint32_t* words = side == 0 ? gMatchAdmin.m_homeGoalRecords : gMatchAdmin.m_awayGoalRecords;
    int32_t lines = 0;
    for (const Scorer& scorer : GroupGoalsByScorer(words, count, side)) {
        char name[64] = {};
        // The scorer of an own goal is in the other squad, so that one is tried when this side
        // doesn't know the id.
        if (!gMatchData.Team(side).GetPlayerNameById(int16_t(scorer.key), name, sizeof name))
            gMatchData.Team(1 - side).GetPlayerNameById(int16_t(scorer.key), name, sizeof name);
        UnicodeString line;
        line.BuildFromAsciiString(name);
        for (size_t g = 0; g < scorer.goals.size(); ++g) {
            const uint32_t word = scorer.goals[g];
            char minute[16];
            std::snprintf(minute, sizeof minute, " %d", int32_t(int8_t((word >> 16) & 0xFF)));
            UnicodeString piece;
            piece.BuildFromAsciiString(minute);
            if ((word >> 24) != 0) {
                piece.Append(" (");
                piece.Append(GetText(IsPenalty(word) ? kPenaltyText : kOwnGoalText));
                piece.Append(")");
            }
            if (g + 1 < scorer.goals.size()) piece.Append(",");
            // The break comes before the piece is added: a line of 20 characters and a piece of 4
            // make 24, so the line is stored and the piece opens the next one, while 19 and 4
            // still fit.
            if (line.Length() + piece.Length() >= kLineChars) {
                list.AddLine(new ScrollTextLine(line));
                line.Erase();
                ++lines;
            }
            line.Append(piece);
        }
        list.AddLine(new ScrollTextLine(line));
        ++lines;
    }
    // Two blank lines leave a gap between the last scorer and the first when the list scrolls
    // round. They are not in the line count, so the speed depends on the scorers' lines alone: 10
    // lines move 0.0008 a step.
    UnicodeString blank;
    blank.BuildFromAsciiString(" ");
    list.AddLine(new ScrollTextLine(blank));
    list.AddLine(new ScrollTextLine(blank));
    list.m_speed = float(lines) * 8e-5f;
    list.Setup();
}

// The middle takes what the two rounded-down shares leave, so the three add up to 100: counts of
// 1, 1 and 1 give 33, 33 and 34. The 64-bit sums keep the multiplication by 100 from overflowing.
int32_t GameStatsPanel::MiddleTerritory(uint32_t home, uint32_t away, uint32_t middle) {
    const uint64_t total = uint64_t(home) + away + middle;
    if (total == 0) return 100;
    return 100 - int32_t(uint64_t(home) * 100 / total) - int32_t(uint64_t(away) * 100 / total);
}

// Texts come before layout: the setters fill the strings first, because SetupSmall passes over a
// string that has no text.
void GameStatsPanel::Setup() {
    InfoPanel::Setup();
    m_header.SetTeamNames();
    m_header.SetScores();
    m_header.SetupLarge();
    if (m_header.m_title.m_text.Length() != 0) AddToAlphaList(&m_header.m_title);
    for (MenuString* s : {&m_header.m_homeTeam, &m_header.m_awayTeam, &m_header.m_homeValue, &m_header.m_awayValue})
        AddToAlphaList(s);
    CalcGoalScorers(0);
    CalcGoalScorers(1);
    AddToAlphaList(&m_scorers[0]);
    AddToAlphaList(&m_scorers[1]);
    m_pitch.Setup();
    m_territoryPitch.Setup();
    AddToAlphaList(&m_pitch);
    AddToAlphaList(&m_territoryPitch);
    m_rows[kShots].SetShots(-1);
    m_rows[kShotsOffTarget].SetShotsOffTarget();
    m_rows[kCorners].SetCorners();
    m_rows[kFouls].SetFouls();
    m_rows[kOffsides].SetOffsides();
    m_rows[kPossession].SetPossession();
    m_rows[kTerritory].SetTerritory();
    const uint32_t* t = gMatchAdmin.m_territoryFrames;
    std::snprintf(m_middleText, sizeof m_middleText, "%d%%", MiddleTerritory(t[0], t[1], t[2]));
    m_middle.Append(m_middleText);
    m_middle.Setup();
    AddToAlphaList(&m_middle);
    for (GameStat& row : m_rows) {
        row.SetupSmall();
        AddToAlphaList(&row.m_title);
        AddToAlphaList(&row.m_homeValue);
        AddToAlphaList(&row.m_awayValue);
    }
    m_closeCounter = 0;
    ShowScoreBarLogo(true);
    for (int side = 0; side < 2; ++side) {
        const StaticTeamData& team = gMatchData.Team(side);
        const uint8_t* colours[2] = {team.mainShirtColour, team.contrastColour};
        for (int box = 0; box < 2; ++box) {
            m_colourBoxes[side][box].m_colour = {colours[box][0], colours[box][1], colours[box][2], 255};
            AddToAlphaList(&m_colourBoxes[side][box]);
        }
    }
    // The legend goes through its own list and not the alpha list, so FadeOutLegend can fade it
    // while the rest stays.
    if (!m_legendOff) {
        m_legend.Set(kContinueText, MenuItemControl::MenuKeySelect, m_legendFormat, nullptr);
        m_legend.Setup();
        m_legend.SetPosition(m_legendFormat.m_position.x, m_legendFormat.m_position.y);
        m_legendList.Add(&m_legend);
        Add(&m_legendList);
    }
}

// With a duration of zero no anims are started. Otherwise a one-frame anim sets the alpha to 0 and
// a second fades it in over 8 frames once the intro has played: after an intro of 20 frames the
// fade starts at 20.
void GameStatsPanel::TriggerStart() {
    if (m_duration == 0) return;
    const unsigned intro = m_instances.AnimLen();
    m_anims.Add(new MenuAlphaAnim(&m_alphaList, 0, 1, 0, 0, MenuAnim::kPriorityLow));
    m_anims.Add(new MenuAlphaAnim(&m_alphaList, intro, 8, 0, 255, MenuAnim::kPriorityLow));
    if (m_legendOff) {
        // A legend that is switched off counts as already faded, so Close leaves it alone.
        m_legendFaded = 1;
    } else {
        m_anims.Add(new MenuAlphaAnim(&m_legendList, 0, 1, 0, 0, MenuAnim::kPriorityLow));
        m_anims.Add(new MenuAlphaAnim(&m_legendList, intro, 8, 0, 255, MenuAnim::kPriorityLow));
        m_legendFaded = 0;
    }
    if (intro > 0 && m_instances.GetAnimStream() != nullptr)
        m_anims.Add(new MenuTriggerAnim(&m_instances, 1, intro, m_instances.GetAnimStream()));
}

void GameStatsPanel::Close() {
    const unsigned intro = m_instances.AnimLen();
    m_anims.KillAll();
    // Long enough for the 8-frame fade, so the panel is updated once more
    // at least.
    ReleasePanelAnim(m_existAnim, intro > 8 ? intro : 8);
    if (intro > 0 && m_instances.GetAnimStream() != nullptr) {
        auto* back = new MenuTriggerAnim(&m_instances, 0, intro, m_instances.GetAnimStream());
        back->SetFlags(kMenuAnimReverse);
        m_anims.Add(back);
    }
    m_anims.Add(new MenuAlphaAnim(&m_alphaList, 0, 8, 255, 0, MenuAnim::kPriorityLow));
    if (m_legendFaded == 0) FadeOutLegend();
    if (MenuGraphic* box = m_instances.Get("display_box1", 1))
        m_anims.Add(new MenuAlphaAnim(box, 0, 8, 255, 0, MenuAnim::kPriorityLow));
    // Puts the counter on the limit itself, so the next Update steps past it: at 30 frames a
    // second it goes from 450 to 451.
    m_closeCounter = 15 * GetOsdProgramLink().framesPerSecond;
    m_closing = true;
}

// The flag makes a second call do nothing, so Close can follow an earlier fade without starting
// another from full alpha.
void GameStatsPanel::FadeOutLegend() {
    if (m_legendFaded != 0) return;
    m_anims.Add(new MenuAlphaAnim(&m_legendList, 0, 8, 255, 0, MenuAnim::kPriorityLow));
    m_legendFaded = 1;
}

// The counter starts again from zero when the limit is passed, so if the match isn't over yet, the
// check is repeated after another 15 seconds.
void GameStatsPanel::Update() {
    m_anims.Update();
    ++m_closeCounter;
    if (m_closeCounter <= 15 * GetOsdProgramLink().framesPerSecond) return;
    m_closeCounter = 0;
    // Only the end of the match leads back to the front end: the screens
    // between periods close when play starts again.
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    const OsdProgramLink& link = GetOsdProgramLink();
    if (ai != nullptr && ai->IsEndOfMatch() && link.requestFrontEnd != nullptr) link.requestFrontEnd();
}
