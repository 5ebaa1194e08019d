#pragma once
// The small pitch beside the team editors: one marker per player on the
// pitch at his place in the team's formation, a captain marker on the
// player being moved and a highlight following the row under the cursor.
#include <cstdint>

#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuString.h"

class Menu;
class TeamManager;
struct StaticPlayerData;

class PitchPlayerMarker : public MenuGraphicList {
public:
    static constexpr const char* kSymbols[5] = {nullptr, "pitch_marker_default", "pitch_marker_defense",
                                                "pitch_marker_mid", "pitch_marker_attack"};
    PitchPlayerMarker();
    ~PitchPlayerMarker() override;

    // Rebuilds the marker from its player: the type from his position, the
    // symbol and the texts of the display mode.
    void Setup() override;
    void SetPlayer(const StaticPlayerData* player);
    const StaticPlayerData* GetPlayer() const { return m_player; }
    // 0 none, 1 default, 2 defence, 3 midfield, 4 attack.
    int32_t m_type = 0;
    int32_t m_displayMode = 1;
    // The type a position code gives (others keep `current`).
    static int32_t TypeForPosition(int position, int32_t current);

    MenuGraphicInstance* m_symbol = nullptr;
    MenuString m_number;
    MenuString m_name;

private:
    const StaticPlayerData* m_player = nullptr;
};

class FormationDisplayMarkers : public MenuGraphicList {
public:
    static constexpr int kMarkers = 11;
    static constexpr unsigned kMoveFrames = 8;
    static constexpr unsigned kSwapFrames = 16;

    explicit FormationDisplayMarkers(Menu* menu);
    ~FormationDisplayMarkers() override;

    void SetTeamManager(TeamManager* team) { m_team = team; }
    TeamManager* GetTeamManager() const { return m_team; }
    void SetPosition(NDCPoint p);
    using MenuGraphicList::SetPosition;
    void SetMirrored(bool mirrored) { m_mirrored = mirrored ? 1 : 0; }
    void SetScale(float s) { m_scale = s; }
    // Creates the eleven markers on squad entries 0 to 10.
    void SetupMarkers();
    // Lays the places out again and moves the markers there.
    void Refresh(unsigned moveFrames);
    // The markers of two squad indices exchange players (and fly).
    void SwapMarkers(int a, int b);
    void SetCaptainIndex(int index);
    void SetHighlightIndex(int index);
    void SetCaptainPlayer(int64_t id);
    void SetHighlightPlayer(int64_t id);
    // Every marker sets itself up again.
    void SetupAll();

    NDCPoint Place(int index) const { return m_places[index]; }
    PitchPlayerMarker& Marker(int index) { return m_markers[index]; }
    int CaptainIndex() const { return m_captainIndex; }
    bool IsMoving(int index) const;

    // The places of a formation (keeper, then thirds 0 to 2 in squad order)
    // at p with scale s; `flags` per player (1 on the line, 0 forward, 2
    // back); stacked players of a third stand in its middle.
    struct Third {
        int count = 0;
        int8_t flags[5] = {1, 1, 1, 1, 1};
        int stackStart = -1, stackEnd = -1;
    };
    static void Layout(NDCPoint p, float s, bool mirrored, const Third thirds[3], NDCPoint out[kMarkers]);

private:
    void Mark(MenuGraphicInstance*& marker, int& index, int newIndex, const char* symbol);
    int FindIndex(int64_t id) const;

    Menu* m_menu;
    TeamManager* m_team = nullptr;
    PitchPlayerMarker m_markers[kMarkers];
    NDCPoint m_places[kMarkers];
    MenuGraphicInstance* m_captain = nullptr;
    MenuGraphicInstance* m_highlight = nullptr;
    NDCPoint m_p{0.425f, 0.425f, 0.5f, 1.0f};
    int32_t m_mirrored = 1;
    float m_scale = 1.0f;
    int32_t m_displayMode = 1;
    int32_t m_captainIndex = -1, m_highlightIndex = -1;
    bool m_markersMade = false;
};
