#pragma once
// The stadium's big screen. It draws one of four contents into the
// stadium's rendered texture "scoreboard" (W x H): a frame picture, the
// match information (clock, team names and scores on a background), the
// last displayed TV picture, or the goal picture, which flashes after a
// goal. Every change of content is a cross-fade: the pending content is
// drawn over the current one with the fade's progress as its alpha, and
// takes its place once the progress passes 128. The screen listens to the
// match's events (cut-scenes, kicks, the referee's decisions, kick-offs,
// the match phases and replays); its eight-word record makes a replay show
// what the screen showed live, and the live state saved at a replay's start
// comes back at the first update after it.
//
// The text panels are redrawn only when their text changes: the scores when
// a score changes, the clock when the time changes outside open play, the
// names once.
#include <cstdint>
#include <memory>
#include <string>

#include "camera/replay/ReplayRecordable.h"
#include "scene/entity/ZelEntity.h"

class BitMap;
class DrawList;
class RenderedTexture;
class Texture;
struct BallKickedEvent;
struct CutsceneEvent;
struct KickOffEvent;
struct MatchPhaseEvent;
struct RefereeIncidentEvent;
struct ReplayEvent;

// A panel of text on the screen: a text layer and a shadow layer 2 pixels
// right and below, each a bitmap of its own stretched over the panel's
// rectangle of the screen. The bitmaps' colour tables are alpha ramps of
// the layer's colour (the text's, black for the shadow) over a transparent
// background.
class ScreenTextPanel {
public:
    enum Justify { kLeft = 0, kCentre = 1, kRight = 2 };
    static constexpr int kShadowOffset = 2;

    ScreenTextPanel(const char* name, int bitmapWidth, int bitmapHeight, float x, float y, float width, float height,
                    uint32_t colour);
    ~ScreenTextPanel();
    ScreenTextPanel(const ScreenTextPanel&) = delete;
    ScreenTextPanel& operator=(const ScreenTextPanel&) = delete;

    // Draws the text (font slot, justification) into both layers; the same
    // text again draws nothing.
    void SetText(const std::u16string& text, unsigned font, int justify);
    // The clock's placement: "MM:" ends at the bitmap's centre.
    void SetClockText(const std::u16string& text, unsigned font, int minutesWidth16);
    // Shadow, then text, at the alpha (0-128); `toGs` moves a screen pixel
    // to the rendered texture's primitive coordinates.
    void Draw(DrawList& list, uint8_t alpha, int screenWidth, int screenHeight) const;

    const std::u16string& Text() const { return m_text; }
    int Redraws() const { return m_redraws; }
    const char* Name() const { return m_name.c_str(); }

private:
    void Render(const std::u16string& text, unsigned font, int x, int baseline);

    std::string m_name;
    int m_bitmapWidth, m_bitmapHeight;
    float m_x, m_y, m_width, m_height;
    uint32_t m_colour;
    std::u16string m_text;
    bool m_drawn = false;
    int m_redraws = 0;
    int m_textureIds[2] = {-1, -1};  // text, shadow
};

class StadiumScreenEntity : public ZelEntity, public ReplayRecordable {
public:
    enum ScreenContentId : uint32_t {
        SCREEN_CONTENT_NONE = 0,
        SCREEN_CONTENT_FRAME = 1,
        SCREEN_CONTENT_MATCH = 2,
        SCREEN_CONTENT_LIVE = 3,
        SCREEN_CONTENT_GOAL = 4,
    };
    static constexpr uint32_t kPriority = 35;
    static constexpr int kRecordWords = 8;
    static constexpr uint32_t kFadeDone = 128;
    static constexpr uint8_t kGoalFlashes = 255, kKickOffFlashes = 10;
    static constexpr unsigned kFont = 2;
    static constexpr int kTeamNameWidth = 128;
    static constexpr int kStoppageTextId = 463;
    // The rendered texture's label and the pictures' names and files.
    static constexpr const char* kLabel = "scoreboard.pim";
    static constexpr const char* kFramePicture = "/Resources/General_Textures/scoreboard_frame.pim";
    static constexpr const char* kBackgroundPicture = "/Resources/General_Textures/scoreboard_zel3.pim";
    static constexpr const char* kGoalPicture = "/Resources/General_Textures/scoreboard_goal.pim";

    // What the screen reads of the match, set by the program that makes it.
    struct Sources {
        // The match clock; false (minutes and seconds -1) before it answers.
        bool (*matchTime)(int32_t* minutes, int32_t* seconds) = nullptr;
        // The camera director's current state is open play.
        bool (*openPlay)() = nullptr;
        // The match's goals of a side (0 home, 1 away).
        int32_t (*goals)(int side) = nullptr;
        // A text of the game's text table, empty when none.
        std::u16string (*text)(int id) = nullptr;
    };
    static void SetSources(const Sources& sources);

    // The screen, drawing into `target` (null: logic only) with the teams'
    // names in capitals fitted to the panels.
    StadiumScreenEntity(RenderedTexture* target, const std::u16string& homeName, const std::u16string& awayName);
    ~StadiumScreenEntity() override;

    // The stream's factory: the single screen of a match (a second one is
    // refused and logged); none without the "scoreboard.pim" label, logged.
    static StadiumScreenEntity* Create(const std::u16string& homeName, const std::u16string& awayName);
    static StadiumScreenEntity* Instance() { return ms_pInstance; }

    // Starts a cross-fade to `id` unless `id` is already pending; the
    // previously pending content.
    ScreenContentId SetNewScreenContent(ScreenContentId id, uint32_t step);
    void Update() override;
    int CullTest(ViewPort&, CameraGraphics&) override { return kVisibleNeedsUpdate; }
    void UpdateCachedValues() override {}

    void RecordState(uint32_t* record) override;
    void PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float seconds) override;

    void OnCutscene(const CutsceneEvent& event);
    void OnBallKicked(const BallKickedEvent& event);
    void OnRefereeIncident(const RefereeIncidentEvent& event);
    void OnKickOff(const KickOffEvent& event);
    void OnMatchPhase(const MatchPhaseEvent& event);
    void OnReplay(const ReplayEvent& event);

    // The rendered texture's draw callback.
    static void DrawContents(void* user, RenderedTexture& texture, DrawList& list, int path);

    // Shortens a name to `width` pixels in the font: word by word from the
    // end (a later word kept as its initial), or, when that leaves fewer
    // than five characters, letter by letter. `measure` gives widths in
    // sixteenths of a pixel.
    static std::u16string FitTextToWidth(const std::u16string& text, unsigned font, int width,
                                         int (*measure)(const std::u16string& text, unsigned font));
    static int FontWidth16(const std::u16string& text, unsigned font);
    // The screen's pictures and panels stream through the second ring, so
    // that placing one while the screen draws never moves the screen's own
    // texture out of the first.
    static void UseScreenRing(int textureId);

    ScreenContentId Current() const { return m_current; }
    ScreenContentId Pending() const { return m_pending; }
    uint8_t FlashCount() const { return m_flashes; }
    uint32_t Progress() const { return m_progress; }
    uint32_t Step() const { return m_step; }
    bool GoalFlag() const { return m_goal; }
    bool Stoppage() const { return m_stoppage; }
    bool ClockPending() const { return m_clockPending; }
    int32_t ShownMinutes() const { return m_minutes; }
    int32_t ShownSeconds() const { return m_seconds; }
    int32_t ShownHome() const { return m_home; }
    int32_t ShownAway() const { return m_away; }
    const ScreenTextPanel& Panel(int i) const { return *m_panels[i]; }
    // Content changes (a pending content becoming current), for the log.
    int32_t ContentChanges() const { return m_changes; }
    // How often the television's last picture was drawn into the screen.
    int32_t LastPictureDraws() const { return m_lastPictureDraws; }
    RenderedTexture* Target() const { return m_target; }

    enum PanelIndex { kClock, kInjury, kHomeName, kAwayName, kHomeScore, kAwayScore, kPanels };

private:
    void UpdateContent();
    void UpdateClock(int32_t minutes, int32_t seconds, bool redraw);
    void UpdateScores(int32_t home, int32_t away);
    void DrawContent(DrawList& list, ScreenContentId id, uint8_t alpha) const;
    void DrawPicture(DrawList& list, Texture* picture, uint8_t alpha) const;
    // The picture the television showed last (the view's displayed buffer)
    // inside the screen's border.
    void DrawLastPicture(DrawList& list, uint8_t alpha) const;

    static StadiumScreenEntity* ms_pInstance;

    ScreenContentId m_current = SCREEN_CONTENT_MATCH;
    ScreenContentId m_pending = SCREEN_CONTENT_NONE;
    bool m_goal = false;
    uint8_t m_flashes = kKickOffFlashes;
    uint32_t m_progress = 0;
    uint32_t m_step = 4;
    int32_t m_home = 9999, m_away = 9999;
    bool m_stoppage = false;
    bool m_clockPending = false;
    int32_t m_minutes = -1, m_seconds = -1;
    std::unique_ptr<ScreenTextPanel> m_panels[kPanels];
    bool m_savePending = false;
    uint32_t m_saved[kRecordWords] = {};
    RenderedTexture* m_target = nullptr;
    int m_width = 128, m_height = 64;
    int32_t m_changes = 0;
    mutable int32_t m_lastPictureDraws = 0;
};
