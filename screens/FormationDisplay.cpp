/*
 * Places eleven player markers on a small pitch according to a team's formation and animates them
 * when the layout moves or players swap. Refresh reads the line counts and flags from the team,
 * Layout turns them into m_places, and the markers are then set there directly or sent there
 * through the menu's m_AnimManager. m_places holds the targets, while a marker's m_position is
 * where it stands now. The markers and their strings are members of their owners, so both list
 * classes drop kOwnsMembers and empty their lists before they go. The team has to be set before
 * SetupMarkers for the markers to get players.
 */
#include "screens/FormationDisplay.h"

#include <cstdio>

#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuAnim.h"

namespace {

// The spread of n players over a third's width from `from` to `to`: n - 1
// gaps for four or more, n gaps starting half a gap in for fewer.
float Spread(int n, int i, float from, float to) {
    // One player, or none, gets the middle; this also keeps n = 0 and n = 1 away from the
    // divisions below. From 0 to 0.2, four players stand at 0, 0.067, 0.133 and 0.2, while two
    // have a gap of 0.1 and stand at 0.05 and 0.15.
    if (n <= 1) return (from + to) / 2;
    if (n >= 4) return from + (to - from) * float(i) / float(n - 1);
    const float gap = (to - from) / float(n);
    return from + gap / 2 + gap * float(i);
}

}  // namespace

// ---- PitchPlayerMarker ----

PitchPlayerMarker::PitchPlayerMarker() {
    // Its members are its own fields.
    m_flags &= ~kOwnsMembers;
    for (MenuString* s : {&m_number, &m_name}) {
        s->m_colour = {230, 230, 230, 128};
        s->m_textScale = 0.8f;
    }
}

// The member strings are destroyed before the base class is, so the list is emptied while its
// pointers are still good. The symbol is held by pointer and needs its own delete.
PitchPlayerMarker::~PitchPlayerMarker() {
    m_members.clear();
    delete m_symbol;
}

int32_t PitchPlayerMarker::TypeForPosition(int position, int32_t current) {
    switch (position) {
        case 0: return 1;
        case 1: case 2: return 2;
        case 3: case 4: return 3;
        case 5: return 4;
        default: return current;
    }
}

void PitchPlayerMarker::SetPlayer(const StaticPlayerData* player) {
    m_player = player;
    Setup();
}

void PitchPlayerMarker::Setup() {
    // Type 0 means no symbol and is kept whatever the player's position; Refresh relies on this to
    // drop the symbols when names are shown.
    if (m_type != 0 && m_player != nullptr) m_type = TypeForPosition(m_player->ability.position, m_type);
    m_members.clear();
    delete m_symbol;
    m_symbol = nullptr;
    if (m_type > 0 && m_type < 5) m_symbol = MenuItem::CreateIcon(kSymbols[m_type], 1.0f, nullptr);
    if (m_symbol != nullptr) {
        m_symbol->SetPosition(0.0f, 0.0f);
        Add(m_symbol);
    }
    char text[48];
    if (m_player != nullptr)
        std::snprintf(text, sizeof text, "%d", m_player->shirtNumber);
    else
        std::snprintf(text, sizeof text, "no data");
    m_number.Append(text);
    m_number.SetPosition(0.001f, -0.007f);
    if (m_player != nullptr) {
        uint16_t name[StaticPlayerData::kNameChars * 2 + 2] = {};
        m_player->GetFullName(name, sizeof name / sizeof name[0]);
        m_name.m_text.BuildFromZelString(name);
        m_name.m_text.UpperCase();
    } else {
        m_name.Append("no data");
    }
    m_name.SetPosition(0.001f, 0.025f);
    // Mode 1 the number, 2 the name, 3 both.
    if (m_displayMode & 1) Add(&m_number);
    if (m_displayMode & 2) Add(&m_name);
}

// ---- FormationDisplayMarkers ----

FormationDisplayMarkers::FormationDisplayMarkers(Menu* menu) : m_menu(menu) { m_flags &= ~kOwnsMembers; }

FormationDisplayMarkers::~FormationDisplayMarkers() {
    if (m_menu != nullptr) {
        // The animations refer to these graphics, so they are removed while the graphics still
        // exist. The menu must therefore outlive this object.
        for (PitchPlayerMarker& marker : m_markers) m_menu->m_AnimManager.Remove(&marker, nullptr);
        if (m_captain) m_menu->m_AnimManager.Remove(m_captain, nullptr);
        if (m_highlight) m_menu->m_AnimManager.Remove(m_highlight, nullptr);
    }
    m_members.clear();
    delete m_captain;
    delete m_highlight;
}

void FormationDisplayMarkers::SetPosition(NDCPoint p) {
    m_p = p;
    Refresh(kMoveFrames);
}

void FormationDisplayMarkers::Layout(NDCPoint p, float s, bool mirrored, const Third thirds[3], NDCPoint out[kMarkers]) {
    const float dir = mirrored ? -1.0f : 1.0f;
    // The keeper stands 0.08 behind the first line, halfway up the 0.2 high band. For p at (0.4,
    // 0.4) and scale 1 that is (0.32, 0.5), or (0.48, 0.5) when mirrored.
    out[0] = NDCPoint{p.x - dir * 0.08f * s, p.y + 0.1f * s, p.z, 1.0f};
    const float lineX[3] = {0.0f, 0.08f, 0.2f};
    int index = 1;
    for (int t = 0; t < 3; ++t) {
        const Third& third = thirds[t];
        for (int i = 0; i < third.count && index < kMarkers; ++i, ++index) {
            // Mirrored, the spread runs the other way.
            float y = mirrored ? Spread(third.count, i, p.y, p.y + 0.2f * s)
                               : Spread(third.count, i, p.y + 0.2f * s, p.y);
            if (third.stackStart >= 0 && i >= third.stackStart && i <= third.stackEnd) y = p.y + 0.1f * s;
            // Flags are held for five players; later ones in a third stand on the line.
            const int flag = i < 5 ? third.flags[i] : 1;
            const float offset = flag == 0 ? 0.04f : (flag == 2 ? -0.04f : 0.0f);
            // Unmirrored, with p.x at 0.4 and scale 1, a player of third 1 with flag 0 stands at
            // 0.4 + 0.08 + 0.04 = 0.52; flag 2 gives 0.44.
            out[index] = NDCPoint{p.x + dir * (lineX[t] + offset) * s, y, p.z, 1.0f};
        }
    }
    // Places without a player fall on the keeper's, so without a team all eleven coincide.
    for (; index < kMarkers; ++index) out[index] = out[0];
}

void FormationDisplayMarkers::SetupMarkers() {
    if (m_captain == nullptr) m_captain = MenuItem::CreateIcon("pitch_marker_captain", 1.0f, nullptr);
    if (m_highlight == nullptr) m_highlight = MenuItem::CreateIcon("pitch_marker_highlight", 1.0f, nullptr);
    m_members.clear();
    for (int i = 0; i < kMarkers; ++i) {
        PitchPlayerMarker& marker = m_markers[i];
        marker.m_type = 1;
        marker.m_displayMode = m_displayMode;
        marker.SetPlayer(m_team != nullptr ? m_team->GetPlayer(i, false) : nullptr);
        Add(&marker);
    }
    m_markersMade = true;
    // Clearing the list also took out the captain and highlight marks, so their indices go back to
    // -1; otherwise Mark would take them for shown and not add them again.
    m_captainIndex = m_highlightIndex = -1;
    Refresh(kMoveFrames);
    for (PitchPlayerMarker& marker : m_markers) marker.SetPosition(marker.m_position.x, marker.m_position.y);
}

void FormationDisplayMarkers::Refresh(unsigned moveFrames) {
    Third thirds[3];
    if (m_team != nullptr) {
        const FormationSettings& f = m_team->GetFormationSettings();
        for (int t = 0; t < 3; ++t) {
            thirds[t].count = f.GetLineCount(t);
            if (const LineLayout* layout = f.GetLineLayout(t)) {
                for (int i = 0; i < 5; ++i) thirds[t].flags[i] = layout->flags.flags[i] < 0 ? 1 : layout->flags.flags[i];
                thirds[t].stackStart = layout->stackStart;
                thirds[t].stackEnd = layout->stackEnd;
            }
        }
    }
    Layout(m_p, m_scale, m_mirrored != 0, thirds, m_places);
    if (!m_markersMade) return;
    const bool atOnce = m_menu == nullptr || m_menu->m_processDelay != 0 || (m_menu->m_state & Menu::kClosing) != 0 ||
                        moveFrames == 0;
    for (int i = 0; i < kMarkers; ++i) {
        PitchPlayerMarker& marker = m_markers[i];
        if (atOnce) {
            marker.SetPosition(m_places[i].x, m_places[i].y);
        } else {
            // The old animation goes first so that two do not drive one marker; the new one starts
            // from the current position, so a change in mid-flight causes no jump.
            m_menu->m_AnimManager.Remove(&marker, nullptr);
            m_menu->m_AnimManager.Add(new MenuMoveAnim(&marker, 0, moveFrames, marker.m_position, m_places[i]));
        }
        marker.m_displayMode = m_displayMode;
        // Modes 2 and 3 show names instead of kinds.
        if (m_displayMode == 2 || m_displayMode == 3) marker.m_type = 0;
        marker.Setup();
    }
}

bool FormationDisplayMarkers::IsMoving(int index) const {
    if (index < 0 || index >= kMarkers) return false;
    const NDCPoint& at = m_markers[index].m_position;
    return at.x != m_places[index].x || at.y != m_places[index].y;
}

void FormationDisplayMarkers::SwapMarkers(int a, int b) {
    if (m_team == nullptr) return;
    const bool aOn = a >= 0 && a < kMarkers, bOn = b >= 0 && b < kMarkers;
    if (aOn && bOn) {
        // A swap asked for during a flight is ignored, with no sign to the caller.
        if (IsMoving(a) || IsMoving(b)) return;
        PitchPlayerMarker& ma = m_markers[a];
        PitchPlayerMarker& mb = m_markers[b];
        const StaticPlayerData* pa = ma.GetPlayer();
        ma.SetPlayer(mb.GetPlayer());
        mb.SetPlayer(pa);
        // Each flies to the other's place along one curve: its control point
        // is the midpoint plus half the way turned a quarter.
        const NDCPoint from = m_places[a], to = m_places[b];
        const float dx = to.x - from.x, dy = to.y - from.y;
        // From (0, 0) to (0.2, 0) the control point is (0.1, 0.1).
        const NDCPoint control{(from.x + to.x) / 2 - dy / 2, (from.y + to.y) / 2 + dx / 2, from.z, 1.0f};
        if (m_menu != nullptr) {
            m_menu->m_AnimManager.Remove(&ma, nullptr);
            m_menu->m_AnimManager.Remove(&mb, nullptr);
            // The markers trade places: the one now at a comes from b.
            m_menu->m_AnimManager.Add(new MenuQBMoveAnim(&ma, 0, kSwapFrames, to, control, from));
            m_menu->m_AnimManager.Add(new MenuQBMoveAnim(&mb, 0, kSwapFrames, from, control, to));
        }
        ma.SetPosition(to.x, to.y);
        mb.SetPosition(from.x, from.y);
    } else if (aOn != bOn && Menu::m_IsOutGame) {
        const int on = aOn ? a : b;
        PitchPlayerMarker& marker = m_markers[on];
        // The player is read from the team, so the squad change must be made before this call,
        // unlike above, where the two markers exchange the players they hold.
        marker.SetPlayer(m_team->GetPlayer(on, false));
        if (m_menu != nullptr) m_menu->m_AnimManager.Add(new MenuWobbleAnim(&marker, 0, kSwapFrames, 0.02f, 1.0f));
    } else {
        return;
    }
    SetupAll();
}

void FormationDisplayMarkers::SetupAll() {
    for (PitchPlayerMarker& marker : m_markers) marker.Setup();
}

void FormationDisplayMarkers::Mark(MenuGraphicInstance*& marker, int& index, int newIndex, const char* symbol) {
    if (marker == nullptr) marker = MenuItem::CreateIcon(symbol, 1.0f, nullptr);
    // Read from the old index before it is replaced, so a mark already in the list is moved and
    // not added twice.
    const bool shown = index >= 0 && index < kMarkers;
    index = newIndex >= 0 && newIndex < kMarkers ? newIndex : -1;
    if (marker == nullptr) return;
    if (index < 0) {
        if (shown) Remove(marker);
        return;
    }
    marker->SetPosition(m_places[index].x, m_places[index].y);
    if (!shown) {
        Add(marker);
        if (m_menu != nullptr) marker->Trigger(m_menu, 0);
    }
}

void FormationDisplayMarkers::SetCaptainIndex(int index) { Mark(m_captain, m_captainIndex, index, "pitch_marker_captain"); }

void FormationDisplayMarkers::SetHighlightIndex(int index) {
    Mark(m_highlight, m_highlightIndex, index, "pitch_marker_highlight");
}

int FormationDisplayMarkers::FindIndex(int64_t id) const {
    // -2 stands for not found, since -1 is an index that Mark would take as a request to hide.
    if (m_team == nullptr || id < 0) return -2;
    for (int i = 0; i < TeamManager::kMaxSlots; ++i)
        if (const StaticPlayerData* p = m_team->GetPlayer(i, false); p != nullptr && p->playerId == id) return i;
    return -2;
}

void FormationDisplayMarkers::SetCaptainPlayer(int64_t id) {
    // An id that is not in the squad leaves the mark as it was.
    if (const int i = FindIndex(id); i != -2) SetCaptainIndex(i);
}

void FormationDisplayMarkers::SetHighlightPlayer(int64_t id) {
    // A player found beyond the eleven places gives an index that Mark turns into -1, so the
    // highlight disappears.
    if (const int i = FindIndex(id); i != -2) SetHighlightIndex(i);
}
