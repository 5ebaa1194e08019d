/*
 * Keeps the in-match score strip current, with its clock, selected players, icons, notifications
 * and shoot-out marks, and builds the separate score panel. ReadDefaultValues makes positions
 * relative to the bar, and Setup takes the symbols it needs out of the instance list. Update then
 * empties m_frameList and refills it with what is due, so a graphic that is not added again
 * disappears. Calls such as ShowStrategy only change state and start anims, which the next Update
 * picks up. ShowPenaltyKick needs StartPenaltyShootout first, which places the ticks and zeroes
 * the counts.
 */
#include "screens/ScoreBar.h"

#include <algorithm>
#include <cstdio>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/AiInterface.h"
#include "core/FrameCount.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchAdmin.h"
#include "menu/graphics/MenuAnim.h"
#include "screens/OnScreenDisplay.h"
#include "manage/match/PlayerMatchStats.h"
#include "screens/OsdResources.h"

namespace {

// The clock once the period's time is up.
constexpr TextID kTimeUpText = 463;

// Any other outcome gets a cross in the shoot-out.
bool IsGoal(int32_t outcome) { return outcome == 1 || outcome == 2 || outcome == 8 || outcome == 9; }

// A point read under `key`, kept as it was when the key is missing.
void ReadPoint(XmlNode* node, const char* key, NDCPoint& point) {
    // A null node is treated like a missing key.
    if (XmlNode* child = node != nullptr ? node->SelectSingleNode(key) : nullptr) point.Read(child);
}

}  // namespace

// ---- ScoreIconBar ----

const char* const ScoreIconBar::kStrategyGlyphs[kStrategies] = {"ss5", "ss3", "ss6", "ss4", "ss1", "ss2"};

// The text flag settles for good whether a side shows its string or its glyph with the backdrop.
ScoreIconBar::ScoreIconBar(const char* backdropLabel, bool text) : m_backdropLabel(backdropLabel), m_isText(text) {}

void ScoreIconBar::Read(XmlNode* node, const char* homeKey, const char* awayKey, const char* offsetKey,
                        const char* textKey, const NDCPoint& origin) {
    NDCPoint offset;
    ReadPoint(node, offsetKey, offset);
    const char* keys[2] = {homeKey, awayKey};
    for (int side = 0; side < 2; ++side) {
        NDCPoint at;
        ReadPoint(node, keys[side], at);
        // The icon becomes relative to the origin, while the offset is already relative to the
        // icon. With an icon at 0.30, an origin of 0.10 and an offset of -0.02, the icon goes to
        // 0.20 and the backdrop to 0.18.
        at.x -= origin.x, at.y -= origin.y;
        if (m_isText) {
            // Both sides read the same text element, so each side's own position has to be set
            // after the read.
            if (textKey != nullptr) m_text[side].Read(node, textKey);
            m_text[side].SetPosition(at.x, at.y);
        } else {
            m_glyph[side].SetPosition(at.x, at.y);
        }
        m_backdrop[side].SetPosition(at.x + offset.x, at.y + offset.y);
    }
}

// The common end of the three Show calls. It indexes by side without a check, so callers must have
// ruled out anything but 0 and 1. A call while the side is still shown starts its time again.
void ScoreIconBar::Start(int32_t side, MenuAnimManager& anims, uint32_t frame) {
    MenuGraphicInstance& backdrop = m_backdrop[side];
    backdrop.SetLabel(m_backdropLabel);
    backdrop.Setup();
    backdrop.SetSimpleInGameMenu(true);
    m_shown[side] = true;
    m_start[side] = frame;
    // A backdrop without frames or without a stream is simply shown still.
    if (backdrop.AnimLen() > 0 && backdrop.GetAnimStream() != nullptr)
        anims.Add(new MenuTriggerAnim(&backdrop, 0, backdrop.AnimLen(), backdrop.GetAnimStream()));
}

void ScoreIconBar::ShowStrategy(int32_t side, int32_t strategy, MenuAnimManager& anims, uint32_t frame) {
    if (side != 0 && side != 1) return;
    // A strategy outside the table leaves the glyph as it was, but the bar is still started.
    if (strategy >= 0 && strategy < kStrategies) {
        m_glyph[side].SetLabel(kStrategyGlyphs[strategy]);
        m_glyph[side].Setup();
        m_glyph[side].SetSimpleInGameMenu(true);
    }
    Start(side, anims, frame);
}

void ScoreIconBar::ShowGlyph(int32_t side, const char* label, MenuAnimManager& anims, uint32_t frame) {
    // A null label is refused before anything changes, so a bar already on show keeps its glyph
    // and its time.
    if ((side != 0 && side != 1) || label == nullptr) return;
    m_glyph[side].SetLabel(label);
    m_glyph[side].Setup();
    m_glyph[side].SetSimpleInGameMenu(true);
    Start(side, anims, frame);
}

void ScoreIconBar::ShowFormation(int32_t side, int32_t defenders, int32_t midfielders, int32_t forwards,
                                 MenuAnimManager& anims, uint32_t frame) {
    if (side != 0 && side != 1) return;
    MenuString& text = m_text[side];
    text.ResetString();
    text.SetFlag(MenuString::kGlyphFlag);
    char lines[24];
    // Four defenders, four midfielders and two forwards give "4-4-2". snprintf cuts anything over
    // 23 characters, so the buffer can't overrun.
    std::snprintf(lines, sizeof lines, "%d-%d-%d", defenders, midfielders, forwards);
    text.Append(lines);
    text.Setup();
    Start(side, anims, frame);
}

void ScoreIconBar::AddLive(MenuGraphicList& list, uint32_t frame, int32_t framesPerSecond) {
    for (int side = 0; side < 2; ++side) {
        if (!m_shown[side]) continue;
        // Shown for two seconds, the last frame included: started at frame 100 with 50 frames a
        // second, it is still added at 200 and dropped at 201.
        if (m_start[side] + uint32_t(2 * framesPerSecond) < frame) {
            m_shown[side] = false;
            continue;
        }
        list.Add(&m_backdrop[side]);
        list.Add(m_isText ? static_cast<MenuGraphic*>(&m_text[side]) : static_cast<MenuGraphic*>(&m_glyph[side]));
    }
}

// ---- ScoreNotifications ----

namespace {
// What a queued notification's panel is tinted by.
constexpr RGBA32 kQueuedTint{64, 64, 64, 200};
}  // namespace

void ScoreNotifications::Read(XmlNode* node, const NDCPoint& origin) {
    constexpr const char* kPopup = "POPUP_NOTIFICATION_POSITION";
    if (XmlNode* at = node != nullptr ? node->SelectSingleNode(kPopup) : nullptr) {
        m_popup.ReadPosition(node, kPopup);
        char label[32];
        if (MenuGraphic::ReadValue(at, "LABEL", label, sizeof label)) m_popup.SetLabel(label);
    }
    m_lines[0].Read(node, "POPUP_NOTIFICATION_TEXT_LINE_ONE_FORMAT");
    m_lines[1].Read(node, "POPUP_NOTIFICATION_TEXT_LINE_TWO_FORMAT");
    // The panel and both lines go from screen positions to positions relative to the bar, as the
    // icon bars do in their own Read.
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&m_popup), static_cast<MenuGraphic*>(&m_lines[0]),
                           static_cast<MenuGraphic*>(&m_lines[1])})
        g->SetPosition(g->m_position.x - origin.x, g->m_position.y - origin.y);
}

void ScoreNotifications::Setup() {
    if (m_popup.GetLabel() != nullptr) m_popup.Setup();
    // Hidden until AddLive has something to show, which takes the flag off again.
    m_popup.SetFlag(MenuGraphic::kHidden);
    for (MenuString& line : m_lines) line.SetSimpleInGameMenu(true);
}

// Adds to the end of a ring that starts at m_head. A full ring returns false and overwrites
// nothing. The characters are copied, so the caller's strings need not outlive the call.
bool ScoreNotifications::Queue(const UnicodeString& line1, const UnicodeString& line2) {
    if (m_count >= kQueued) return false;
    // If the ring had 4 places, with the head at 3 and two entries waiting, the next would go to
    // (3 + 2) % 4 = 1.
    Entry& entry = m_queue[(m_head + m_count) % kQueued];
    const UnicodeString* lines[2] = {&line1, &line2};
    for (int i = 0; i < 2; ++i) {
        // Longer lines are cut to leave one place for the closing zero, which BuildFromZelString
        // relies on when the entry is shown.
        const size_t n = std::min<size_t>(lines[i]->Length(), kLineLength - 1);
        for (size_t c = 0; c < n; ++c) entry.line[i][c] = lines[i]->At(c);
        entry.line[i][n] = 0;
    }
    ++m_count;
    return true;
}

// Stores the texts and colour without showing them. AddLive shows them once Select has picked this
// index and no queued entry is up.
void ScoreNotifications::SetNotification(int32_t index, const RGBA32& colour, const UnicodeString& line1,
                                         const UnicodeString& line2) {
    if (index < 0 || index >= kStanding) return;
    Standing& record = m_standing[index];
    record.colour = colour;
    record.line[0] = line1;
    record.line[1] = line2;
    record.active = true;
    // Shown again from the new texts when it is the one selected.
    if (index == m_appliedIndex) m_applied = false;
}

// An index out of range becomes -1, meaning none, so AddLive can index m_standing after checking
// only the sign.
void ScoreNotifications::Select(int32_t index) { m_selected = index >= 0 && index < kStanding ? index : -1; }

// Queued and standing notifications share this one panel and pair of lines, so whichever is shown
// overwrites the other's texts and tint.
void ScoreNotifications::Show(const UnicodeString& line1, const UnicodeString& line2, const RGBA32& tint) {
    m_lines[0].m_text = line1;
    m_lines[1].m_text = line2;
    for (MenuString& line : m_lines) line.Setup();
    CXFORM cx;
    cx.aMul = tint.a, cx.rMul = tint.r, cx.gMul = tint.g, cx.bMul = tint.b;
    m_popup.SetColourCXF(&cx);
}

// Runs a two-phase timer: phase 1 shows the head of the queue, phase 0 is the gap between entries.
// While no queued entry is up, the selected standing notification takes the panel, in the gaps
// too.
void ScoreNotifications::AddLive(MenuGraphicList& list, uint32_t frame, int32_t framesPerSecond) {
    // A rate of zero or less counts as one frame a second, so the waits can't shrink to nothing.
    const uint32_t second = uint32_t(framesPerSecond > 0 ? framesPerSecond : 1);
    // At 50 frames a second an entry shown at frame 1000 goes at 1400, and the next one appears at
    // 1450. The unsigned subtraction stays right when the frame counter wraps.
    if (m_phase == 1 && frame - m_start >= 8 * second) {
        // The head has had its eight seconds: dropped, a second's gap next.
        m_queue[m_head] = Entry{};
        m_head = (m_head + 1) % kQueued;
        --m_count;
        m_phase = 0;
        m_start = frame;
        m_gapOver = false;
    }
    // m_gapOver, when set, lets the next entry start without waiting for the second to pass.
    if (m_phase == 0 && m_count > 0 && (m_gapOver || frame - m_start >= second)) {
        m_phase = 1;
        m_start = frame;
        m_gapOver = false;
        UnicodeString lines[2];
        for (int i = 0; i < 2; ++i) lines[i].BuildFromZelString(m_queue[m_head].line[i]);
        Show(lines[0], lines[1], kQueuedTint);
        // The standing one is copied back once the queue lets it show.
        m_applied = false;
    }
    m_shown = m_phase == 1;
    if (!m_shown && m_selected >= 0 && m_standing[m_selected].active) {
        const Standing& record = m_standing[m_selected];
        // Texts and tint are set up only when the standing notification is new, changed or was
        // overwritten by a queued one, not on every call.
        if (!m_applied || m_appliedIndex != m_selected) {
            Show(record.line[0], record.line[1], record.colour);
            m_applied = true;
            m_appliedIndex = m_selected;
        }
        m_shown = true;
    }
    m_popup.SetSimpleInGameMenu(m_selected < 0);
    if (!m_shown) return;
    m_popup.RemoveFlag(MenuGraphic::kHidden);
    list.Add(&m_popup);
    list.Add(&m_lines[0]);
    list.Add(&m_lines[1]);
}

// ---- ScoreBar ----

ScoreBar* ScoreBar::ms_current = nullptr;

ScoreBar::ScoreBar() : SimpleStatPanel(0) {
    SetGraphicInfo(31);
    m_documentName = kDocument;
    // Both lists hold pointers to the bar's own members and to symbols it deletes itself, so they
    // must not delete what is in them.
    m_frameList.RemoveFlag(kOwnsMembers);
    m_shootoutList.RemoveFlag(kOwnsMembers);
    // ReadDefaultValues picks the logo's position key by the same version test; the two choices
    // have to stay in step.
    m_logo.SetLabel(MenuGraphic::ms_gameVersion == 1 ? "morvel" : "varnok2000");
    m_logo.SetFlag(kHidden);
    m_logo.Setup();
    Add(&m_logo);
    ms_current = this;
}

ScoreBar::~ScoreBar() {
    // Setup lent m_logo to InfoPanel, so the pointer is taken back before the member is destroyed.
    InfoPanel::SetScoreBarLogo(nullptr);
    // The lists are emptied while the graphics they point at still exist.
    MenuGraphicList::Reset();
    m_frameList.Reset();
    m_shootoutList.Reset();
    // The symbols taken out of the instances are the bar's own now.
    for (MenuGraphic* symbol : {m_scoreBar, m_smallLogo, m_timeBar, m_playerSymbols[0], m_playerSymbols[1]})
        delete symbol;
    // A newer bar may have taken over ms_current; only the bar it still names clears it.
    if (ms_current == this) ms_current = nullptr;
}

void ScoreBar::ReadDefaultValues(XmlNode* node) {
    ReadStatLine(node, "HOMESCORE", "AWAYSCORE");
    m_clock.Read(node, "TIME");
    m_logo.ReadPosition(node, MenuGraphic::ms_gameVersion == 1 ? "MORVELLOGOPOS" : "VARNOKLOGOPOS");
    m_extraBox.ReadPosition(node, "PENALTYEXTRABOXPOS");
    ReadPoint(node, "PENALTYSTART", m_firstTick);
    ReadPoint(node, "PENALTYSPACE", m_secondTick);
    m_injuryIcons[0].ReadPosition(node, "HOMEINJURY");
    m_injuryIcons[1].ReadPosition(node, "AWAYINJURY");
    m_playerName[0].Read(node, "HOMEPLAYER");
    m_playerName[1].Read(node, "AWAYPLAYER");
    m_playerNumber[0].Read(node, "HOMEPLAYERNUM");
    m_playerNumber[1].Read(node, "AWAYPLAYERNUM");
    m_cardMarks[0].ReadPosition(node, "P1YELLOWCARD");
    m_cardMarks[1].ReadPosition(node, "P2YELLOWCARD");
    // The document gives screen positions; these are turned into positions relative to the bar.
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&m_clock), static_cast<MenuGraphic*>(&m_logo),
                           static_cast<MenuGraphic*>(&m_extraBox), static_cast<MenuGraphic*>(&m_injuryIcons[0]),
                           static_cast<MenuGraphic*>(&m_injuryIcons[1]), static_cast<MenuGraphic*>(&m_playerName[0]),
                           static_cast<MenuGraphic*>(&m_playerName[1]), static_cast<MenuGraphic*>(&m_playerNumber[0]),
                           static_cast<MenuGraphic*>(&m_playerNumber[1]), static_cast<MenuGraphic*>(&m_cardMarks[0]),
                           static_cast<MenuGraphic*>(&m_cardMarks[1])})
        g->SetPosition(g->m_position.x - m_position.x, g->m_position.y - m_position.y);
    const NDCPoint origin = m_position;
    // The icon bars and the notifications subtract the origin inside their own Read. Putting them
    // in the loop above as well would shift them twice.
    m_strategyIcons.Read(node, "STRATEGYHOMEICON", "STRATEGYAWAYICON", "STRATEGYOFFSET", nullptr, origin);
    m_timeoutIcons.Read(node, "TIMEOUTHOMEICON", "TIMEOUTAWAYICON", "TIMEOUTOFFSET", nullptr, origin);
    m_formationIcons.Read(node, "FORMATIONHOMEICON", "FORMATIONAWAYICON", "FORMATIONOFFSET", "FORMATIONTEXT", origin);
    m_notifications.Read(node, origin);
    // The two tick points are bare points rather than graphics, so they are shifted by hand.
    m_firstTick.x -= m_position.x, m_firstTick.y -= m_position.y;
    m_secondTick.x -= m_position.x, m_secondTick.y -= m_position.y;
}

void ScoreBar::Setup() {
    InfoPanel::Setup();
    m_instances.SetSimpleInGameMenu(true);
    m_alphaList.SetSimpleInGameMenu(true);
    MenuGraphic** kept[5] = {&m_scoreBar, &m_smallLogo, &m_timeBar, &m_playerSymbols[0], &m_playerSymbols[1]};
    const char* labels[5] = {"score_bar", "small_zel_logo", "time_bar", "player1", "player2"};
    // Each symbol leaves the instance list so that Update can decide when it is drawn; from here
    // the bar owns it and its destructor deletes it. A label that isn't found leaves its pointer
    // as it was, which is why later uses check for null.
    for (int i = 0; i < 5; ++i) {
        MenuGraphic* symbol = m_instances.Get(labels[i], 1);
        if (symbol == nullptr) continue;
        m_instances.Remove(symbol);
        symbol->SetSimpleInGameMenu(true);
        *kept[i] = symbol;
    }
    if (m_scoreBar != nullptr) m_scoreBar->RemoveFlag(kHidden);
    if (m_smallLogo != nullptr) m_smallLogo->RemoveFlag(kHidden);
    for (MenuGraphicInstance& mark : m_cardMarks) {
        mark.SetLabel("card_yellow");
        mark.Setup();
        mark.SetSimpleInGameMenu(true);
    }
    // The short names.
    for (int side = 0; side < 2; ++side) {
        MenuString& name = side == 0 ? m_stat.m_homeTeam : m_stat.m_awayTeam;
        name.m_text.BuildFromZelString(gMatchData.Team(side).shortName);
        // The name is put straight into m_text, so the capitals flag has to be applied by hand.
        if (name.HasFlag(MenuString::kCapitals)) name.m_text.UpperCase();
    }
    // Called while m_state is still 0 on a first setup: that gets past the unchanged-score test,
    // so the scores are written even if they equal the stored ones.
    UpdateScore();
    m_stat.Setup();
    std::snprintf(m_clockText, sizeof m_clockText, "00:00");
    m_clock.SetFlag(MenuString::kGlyphFlag);
    m_clock.Append(m_clockText);
    m_clock.RemoveFlag(MenuString::kCapitals);
    m_clock.SetFlag(MenuString::kSmallLetters);
    m_clock.Setup();
    // From here Update does its work, and UpdateScore may skip an unchanged score.
    m_state = 1;
    // Added once; later updates change only what this list contains.
    Add(&m_frameList);
    m_injured[0] = m_injured[1] = 0;
    for (MenuGraphicInstance& icon : m_injuryIcons) {
        icon.SetLabel("injuryicon");
        icon.Setup();
    }
    m_notifications.Setup();
    InfoPanel::SetScoreBarLogo(&m_logo);
    OsdPanelCount(true, true);
}

void ScoreBar::UpdateScore() {
    int32_t homeTotal = 0, awayTotal = 0, homeAway = 0, awayAway = 0;
    gMatchAdmin.GetAggregateScore(homeTotal, awayTotal, homeAway, awayAway);
    const int32_t goals[2] = {gMatchAdmin.GetGoals(0), gMatchAdmin.GetGoals(1)};
    const int32_t totals[2] = {homeTotal, awayTotal};
    // The strings are rebuilt only when a goal count has changed, or before Setup has finished.
    if (goals[0] == m_shownScore[0] && goals[1] == m_shownScore[1] && m_state != 0) return;
    // The total in brackets appears from the second leg of a two-legged tie, unless the end rule
    // is 3. With goals 1 and 0 and totals 3 and 2 the values read "1 (3)" and "0 (2)".
    const bool aggregate = gMatchAdmin.m_twoLegged != 0 && gMatchAdmin.m_legNumber >= 2 &&
                           gMatchAdmin.m_gameEndRule != 3;
    for (int side = 0; side < 2; ++side) {
        char text[24];
        if (aggregate)
            std::snprintf(text, sizeof text, "%d (%d)\n", goals[side], totals[side]);
        else
            std::snprintf(text, sizeof text, "%d\n", goals[side]);
        MenuString& score = side == 0 ? m_stat.m_homeValue : m_stat.m_awayValue;
        score.Append(text);
        score.Setup();
        m_shownScore[side] = goals[side];
    }
}

void ScoreBar::UpdateClock() {
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    // Once the period's time is up a fixed text replaces the running figures.
    if (ai != nullptr && ai->IsPeriodTimeUp()) {
        m_clock.SetText(kTimeUpText);
    } else {
        // Without an AI interface both stay zero and the clock reads 00:00. Seven minutes and five
        // seconds give "07:05".
        int32_t minutes = 0, seconds = 0;
        if (ai != nullptr) ai->GetMatchTime(minutes, seconds);
        std::snprintf(m_clockText, sizeof m_clockText, "%02d:%02d", minutes, seconds);
        m_clock.Append(m_clockText);
    }
    m_clock.Setup();
    m_frameList.Add(&m_clock);
    if (m_timeBar != nullptr) m_frameList.Add(m_timeBar);
}

void ScoreBar::Update() {
    if (m_state == 0) return;
    // Anims move on even while the bar is not shown.
    m_anims.Update();
    // Emptied before the m_shown test, so a bar switched off leaves nothing from the last update
    // on the screen.
    m_frameList.Reset();
    if (!m_shown) return;
    if (m_scoreOption) {
        const Ai::Interface* ai = Ai::Interface::m_pInstance;
        if (m_shootout || (ai != nullptr && ai->IsPenaltyShootOut())) {
            // The strip is hidden by its flag because the loop below still adds it to the list.
            if (m_scoreBar != nullptr) m_scoreBar->SetFlag(kHidden);
            m_frameList.Add(&m_shootoutList);
        }
        UpdateScore();
        // The two symbols may be null when the instances lacked them; the four strings are members
        // and always there.
        for (MenuGraphic* g : {m_scoreBar, m_smallLogo, static_cast<MenuGraphic*>(&m_stat.m_homeTeam),
                               static_cast<MenuGraphic*>(&m_stat.m_awayTeam),
                               static_cast<MenuGraphic*>(&m_stat.m_homeValue),
                               static_cast<MenuGraphic*>(&m_stat.m_awayValue)})
            if (g != nullptr) m_frameList.Add(g);
    }
    if (m_clockOption) UpdateClock();
    if (m_nameOption) UpdatePlayers();
    const int32_t fps = GetOsdProgramLink().framesPerSecond;
    m_strategyIcons.AddLive(m_frameList, gFrameNum, fps);
    m_timeoutIcons.AddLive(m_frameList, gFrameNum, fps);
    m_formationIcons.AddLive(m_frameList, gFrameNum, fps);
    // Injured players blink: 16 frames on, 16 off.
    for (int side = 0; side < 2; ++side) {
        // Bit 16 of the frame counter does the blinking: frames 16 to 31 show the icon, 32 to 47
        // don't, 48 to 63 do.
        if (m_injured[side] == 0 || (gFrameNum & 16) == 0) continue;
        m_injuryIcons[side].RemoveFlag(kHidden);
        m_frameList.Add(&m_injuryIcons[side]);
    }
    m_notifications.AddLive(m_frameList, gFrameNum, fps);
}

void ScoreBar::UpdatePlayers() {
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    for (int side = 0; side < 2; ++side) {
        const int16_t id = int16_t(ai != nullptr ? ai->GetSelectedPlayerId(side) : -1);
        // Name, number and card mark are worked out only when the side's selected player changes;
        // the rest of the loop adds the stored results to the list on each update.
        if (id != m_shownPlayer[side]) {
            m_shownPlayer[side] = id;
            // Cleared before the lookups, so that a player without data or without a record shows
            // nothing left over from the last one.
            m_booked[side] = false;
            m_nameShown[side] = false;
            int32_t shirt = 0;
            // All zeros to start with, so the name[0] test below fails when no player was found.
            // The 41 given to GetFullName must match this size.
            uint16_t name[41] = {};
            if (id >= 0) {
                if (const StaticPlayerData* player = FindMatchPlayer(side, id)) {
                    shirt = player->shirtNumber;
                    player->GetFullName(name, 41);
                }
                // The three counts are or-ed together, which is nonzero as soon as one of them is:
                // one yellow and no reds already shows the mark.
                if (const PlayerMatchStats* record = gMatchAdmin.FindPlayerMatchStats(id, side))
                    m_booked[side] = (record->GetStat(PlayerMatchStats::kYellows) |
                                      record->GetStat(PlayerMatchStats::kSecondYellowReds) |
                                      record->GetStat(PlayerMatchStats::kReds)) != 0;
            }
            char number[5];
            // Cut to four characters at most. Without a player the number is 0, but it isn't added
            // to the list when the id is negative.
            std::snprintf(number, sizeof number, "%d", shirt);
            m_playerNumber[side].Append(number);
            m_playerNumber[side].Setup();
            if (id >= 0 && name[0] != 0) {
                m_playerName[side].m_text.BuildFromZelString(name);
                if (m_playerName[side].HasFlag(MenuString::kCapitals)) m_playerName[side].m_text.UpperCase();
                m_playerName[side].Setup();
                m_nameShown[side] = true;
            }
        }
        // A side no pad controls shows nothing here.
        if (id < 0) continue;
        if (m_playerSymbols[side] != nullptr) m_frameList.Add(m_playerSymbols[side]);
        if (m_booked[side]) m_frameList.Add(&m_cardMarks[side]);
        m_frameList.Add(&m_playerNumber[side]);
        if (m_nameShown[side]) m_frameList.Add(&m_playerName[side]);
    }
}

void ScoreBar::ShowStrategy(int32_t side, int32_t strategy) {
    m_strategyIcons.ShowStrategy(side, strategy, m_anims, gFrameNum);
}

void ScoreBar::ShowTimeout(int32_t side, int32_t kind) {
    static constexpr const char* kGlyphs[4] = {"timeout", "auto_sub1", "auto_sub2", "auto_sub3"};
    // Checked here because kind indexes the table; ShowGlyph checks only the side and the label.
    if (kind < 0 || kind > 3) return;
    m_timeoutIcons.ShowGlyph(side, kGlyphs[kind], m_anims, gFrameNum);
}

void ScoreBar::ShowFormation(int32_t side, int32_t defenders, int32_t midfielders, int32_t forwards) {
    m_formationIcons.ShowFormation(side, defenders, midfielders, forwards, m_anims, gFrameNum);
}

void ScoreBar::ChangeInjuredCount(int32_t side, bool injured) {
    if (side != 0 && side != 1) return;
    // This is a count and not a flag: with two injured, one recovery leaves the icon blinking.
    m_injured[side] += injured ? 1 : -1;
    // Held at zero, so that one recovery too many doesn't cancel the next injury.
    if (m_injured[side] < 0) m_injured[side] = 0;
}

void ScoreBar::RestartMatchReset() {
    m_injured[0] = m_injured[1] = 0;
    // A match restarted from its shoot-out starts with the plain bar (the
    // shoot-out's flag would hide the strip again on the next update).
    m_shootoutList.Reset();
    m_shootout = false;
    if (m_scoreBar != nullptr) m_scoreBar->RemoveFlag(kHidden);
    OsdPanelCount(true, true);
    // These are the anims of the shared on-screen display, not the bar's own in m_anims.
    OSD::mAnimManager.KillAll();
}

void ScoreBar::StartPenaltyShootout() {
    // Emptied first, so that starting again doesn't list the bar and ticks twice.
    m_shootoutList.Reset();
    m_shootout = true;
    if (m_scoreBar != nullptr) {
        m_scoreBar->SetFlag(kHidden);
        // The shoot-out's bar takes the place of the ordinary strip, which is hidden meanwhile.
        m_shootoutBar.SetPosition(m_scoreBar->m_position);
    }
    m_shootoutBar.SetLabel("penalty_score_bar");
    m_shootoutBar.Setup();
    m_shootoutList.Add(&m_shootoutBar);
    if (m_shootoutBar.AnimLen() > 0 && m_shootoutBar.GetAnimStream() != nullptr)
        m_anims.Add(new MenuTriggerAnim(&m_shootoutBar, 0, m_shootoutBar.AnimLen(), m_shootoutBar.GetAnimStream()));
    m_extraBox.SetFlag(kHidden);
    m_shootoutList.Add(&m_extraBox);
    // The second point carries two measures: its x gives the column spacing and its y the away
    // row. With points (0.10, 0.80) and (0.13, 0.84) the spacing is 0.03, and the third home tick
    // sits at x 0.16.
    const float spacing = m_secondTick.x - m_firstTick.x;
    for (int side = 0; side < 2; ++side) {
        const float y = side == 0 ? m_firstTick.y : m_secondTick.y;
        for (int place = 0; place < kTicks; ++place) {
            // The sixth place stands a little further out than an even step would put it: with the
            // same points at 0.10 + 5.45 * 0.03 = 0.2635.
            const float step = place < 5 ? float(place) : 5.45f;
            MenuGraphicInstance& tick = m_ticks[side][place];
            tick.SetPosition(m_firstTick.x + step * spacing, y);
            // A tick stays hidden until its kick has been taken.
            tick.SetFlag(kHidden);
            m_shootoutList.Add(&tick);
        }
    }
    m_kicks[0] = m_kicks[1] = 0;
}

void ScoreBar::ShowPenaltyKick(const ShotEvent& kick) {
    // Any side other than 1 counts as the home side, which keeps the index within the two rows.
    const int side = kick.side == 1 ? 1 : 0;
    // The count of kicks so far is also the next free place. It stops at 5, so it stays inside the
    // row however long the shoot-out lasts.
    const int place = m_kicks[side];
    MenuGraphicInstance& tick = m_ticks[side][place];
    tick.SetLabel(IsGoal(kick.outcome) ? "penalty_tick" : "penalty_cross");
    tick.Setup();
    tick.RemoveFlag(kHidden);
    if (tick.AnimLen() > 0 && tick.GetAnimStream() != nullptr)
        m_anims.Add(new MenuTriggerAnim(&tick, 0, tick.AnimLen(), tick.GetAnimStream()));
    // Kicks one to five fill places 0 to 4 and end here; the sixth, seventh and later ones all use
    // place 5 and go on below.
    if (place < 5) {
        ++m_kicks[side];
        return;
    }
    // Sudden death reuses the sixth place; each round starts with an empty
    // pair.
    m_extraBox.SetLabel("penalty_extra_box");
    m_extraBox.Setup();
    m_extraBox.RemoveFlag(kHidden);
    // The side that kicks first opens the round, so its kick is the moment to hide the other
    // side's mark from the round before.
    if (side == gMatchAdmin.m_shootoutFirstSide) m_ticks[1 - side][5].SetFlag(kHidden);
}

void ScoreBar::EndPenaltyShootout() {
    // Only the list is emptied; the ticks keep their labels, and the next StartPenaltyShootout
    // hides and places them again.
    m_shootoutList.Reset();
    m_shootout = false;
    if (m_scoreBar != nullptr) m_scoreBar->RemoveFlag(kHidden);
}

// ---- ScorePanel ----

ScorePanel::ScorePanel(uint32_t duration, int32_t mode, int32_t scoringSide)
    : SimpleStatPanel(duration), m_mode(mode), m_scoringSide(scoringSide) {
    SetGraphicInfo(30);
    // Only a goal panel depends on the side: 0 takes the home document, any other side the away
    // one.
    m_documentName = mode != kGoal ? "ScorePanel" : scoringSide == 0 ? "GoalHome" : "GoalAway";
}

void ScorePanel::ReadDefaultValues(XmlNode* node) { ReadStatLine(node, "HOMESCORE", "AWAYSCORE"); }

void ScorePanel::SetTitle(const UnicodeString& title) {
    m_titleText = title;
    m_stat.m_title.m_text = title;
}

void ScorePanel::Setup() {
    InfoPanel::Setup();
    m_instances.SetSimpleInGameMenu(true);
    m_alphaList.SetSimpleInGameMenu(true);
    // Names and scores are filled in before m_stat.Setup, so that it works on the final texts.
    m_stat.SetTeamNames();
    m_stat.SetScores();
    m_stat.Setup();
    AddStatLine();
    if (m_mode == kGoal) {
        const unsigned intro = m_instances.AnimLen();
        // The pulse leaves one intro's length free at each end: a duration of 200 with an intro of
        // 25 pulses from 25 for 150. A duration of 40 gives 0, where the plain unsigned
        // subtraction would wrap to a huge length.
        const unsigned length = m_duration > 2 * intro ? m_duration - 2 * intro : 0;
        // Only the scoring side's figure pulses; any side but 0 means the away one.
        MenuString& score = m_scoringSide == 0 ? m_stat.m_homeValue : m_stat.m_awayValue;
        m_anims.Add(new MenuPulseAnim(&score, intro, length, 6, MenuAnim::kPriorityLow));
    }
    ShowScoreBarLogo(true);
}
