#pragma once
// The on-screen display of a match. It turns the match's events into short
// information panels over the picture (the score and title at kick-off and
// at the start of each period, goals and their scorers, bookings,
// substitutions, fouls, an abandonment, occasional statistics, the
// end-of-period statistics screen, the penalty meter and the power bars),
// queued one after another on its own animation manager and placed into its
// one graphic list each frame. It also asks the match AI for its markers each
// frame, by kind; the marker operations record what they are given (the
// frame's marks and running totals), which the match's scene draws.
#include <cstdint>

#include "core/Vector3.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/graphics/MenuGraphicList.h"

class BookingPanel;
class GameStatsPanel;
class InfoPanel;
class PassingPanel;
class PenaltyShotPanel;
class ShootingPanel;
class UnicodeString;
class ViewPort;
struct CutsceneEvent;
struct MatchPhaseEvent;
struct PowerBarEvent;
struct RefereeIncidentEvent;
struct SecondPowerBarEvent;
struct ShotEvent;
struct SquadChangeEvent;
struct SubstitutionEvent;
namespace Ai {
struct PenaltyShotEvent;
}

// The display's own arguments for one marker resource.
struct OsdDrawArgs {
    int32_t kind = 0;
    // The match's mode (2 while the instant replay shows).
    int32_t matchMode = 0;
};

class OSD {
public:
    // Marker resource kinds: controlled players and possession, set-piece
    // targets taken and free, the set-piece aim, an air pass's landing.
    enum MarkerKind : int32_t {
        kControlledPlayers = 1,
        kSetPieceTargetsTaken = 2,
        kSetPieceTargetsFree = 3,
        kAimIndicator = 4,
        kLandingIndicator = 5,
        kMarkerKindCount = 6
    };
    enum MarkType : int32_t {
        kPlayerMark,
        kPossessionMark,
        kGroupMark,
        kSmallMark,
        kTargetMark,
        kAimMark,
        kLandingMark,
        kMarkTypeCount
    };
    struct Mark {
        int32_t type = kPlayerMark;
        // The marker resource kind whose pass recorded it.
        int32_t kind = 0;
        Vector3 position;
        uint8_t red = 0, green = 0, blue = 0;
        // Highlighted (player), flag (small), group number, style (target),
        // state class id (aim), samples left (landing).
        int32_t value = 0;
        // Offside (player).
        int32_t flag = 0;
        float angle = 0.0f;
        float power = 0.0f;
    };
    static constexpr int32_t kMaxFrameMarks = 64;
    // The two-column power gauge the sixth marker holder draws: its columns
    // (pixels right of the screen's centre) and a full charge's height
    // (the column is 100 times the height in pixels).
    static constexpr float kGaugeColumns[2] = {268.0f, 290.0f};
    static constexpr float kGaugeFullHeight = 1.28f;

    // What asks the AI for one kind's markers.
    using MarkerSource = void (*)(const OsdDrawArgs& args);

    static OSD& Instance();

    // ---- The panels ----
    // The display of the running match: null outside one.
    static OSD* m_instance;
    static MenuGraphicList mGraphics;
    static MenuAnimManager mAnimManager;
    static GameStatsPanel* m_pStatsPanel;
    static PenaltyShotPanel* m_pPenaltyShotPanel;
    static ShootingPanel* m_pShootingPanels[2];
    static PassingPanel* m_pPassingPanels[2];

    // The gauge's height this frame: a full height times the largest charge
    // of the power bars that charge or have just been released (the AI's,
    // as the bars read it), 0 with none.
    static float GaugeHeight();

    // Replaces any display of an earlier match.
    static void CreateInstance();
    static void DeleteInstance();
    // The list stops owning its panels; the handlers are connected.
    void Setup();
    // Every panel let go, the handlers disconnected, the instance gone.
    void Exit();
    // The list emptied, then every live panel put back and updated.
    static void Update();
    // With the menus' trace on: each panel that came on screen this frame.
    static void TraceNewPanels();
    static void Draw(ViewPort* viewPort);

    void OnStatsEvent(const ShotEvent& event);
    void OnRefereeIncidentEvent(const RefereeIncidentEvent& event);
    void OnSubstitutionEvent(const SubstitutionEvent& event);
    void OnPeriodEvent(const MatchPhaseEvent& event);
    void OnInjuryEvent(const SquadChangeEvent& event);
    void OnShootingPowerEvent(const PowerBarEvent& event);
    void OnPassingPowerEvent(const SecondPowerBarEvent& event);
    void OnPenaltyShotEvent(const Ai::PenaltyShotEvent& event);
    void OnCutsceneEvent(const CutsceneEvent& event);

    void StartOfGameKickOff();
    void StartOfSecondHalf();
    void StartOfFirstPeriod();
    void StartOfSecondPeriod();
    void StartOfPenaltyShootout();
    void EndOfPenaltyShootout();
    void StartStatsScreen();
    void EndStatsScreen();
    void ShowGoalPanel(const RefereeIncidentEvent& event);
    void ShowGoalScorer(const ShotEvent& event);
    void ShowFoulPanel(const RefereeIncidentEvent& event);
    void PrepareBookingPanel(const RefereeIncidentEvent& event);
    void PlayBookingPanel();
    bool Fouls();
    bool Corners();
    bool PossessionPercentage();
    bool Shots();
    void RefAbandonsMatch();
    void AnnounceSubstitutions();
    void OpenShootingPanel(int32_t side);
    void ChargeShootingPanel(int32_t side);
    void ReleaseShootingPanel(int32_t side);
    void CloseShootingPanel(int32_t side);
    void OpenPassingPanel(int32_t side);
    void ChargePassingPanel(int32_t side);
    void ReleasePassingPanel(int32_t side);
    void ClosePassingPanel(int32_t side);

    // The match's title: the friendly's, the competition and round, the
    // challenge's.
    static void BuildMatchTitle(UnicodeString& title);
    // One step of the shared fast generator; true `percent` times in 100.
    static bool RandomChance(uint32_t percent);
    // The title text of a foul panel and the reason of a booking, by the
    // incident's cause.
    static int32_t GetBookingReasonText(int32_t cause);
    // Whether the user has the information panels on, and whether the
    // in-game menu is open (both gates of most panels).
    static bool InfoPanelsOn();
    static bool MenuOpen();

    BookingPanel* GetPendingBooking() const { return m_pendingBooking; }
    uint32_t GetFlags() const { return m_flags; }
    // Panels queued and shown so far, by document name, for tests and the log.
    int32_t GetPanelsShown() const { return m_panelsShown; }
    const char* GetLastPanelName() const { return m_lastPanelName; }
    static void SetMarkerSource(MarkerSource source) { ms_source = source; }

    // The frame's pass over the marker resources, kinds 1 to 5.
    void DrawMarkerResources(int32_t matchMode);

    // The drawing operations the AI calls.
    void DrawPlayerMarker(const Vector3& position, uint8_t red, uint8_t green, uint8_t blue, bool highlighted,
                          bool offside);
    // Places the possession marker; false when the display declines it.
    bool PreparePossessionMarker(const Vector3& position);
    void BeginMarkerGroup(int32_t group);
    void DrawSmallMarker(const Vector3& position, uint8_t red, uint8_t green, uint8_t blue, int32_t flag);
    void DrawSetPieceTargetMarker(const Vector3& position, int32_t style);
    void DrawAimIndicator(const Vector3& ball, float angle, float powerFraction, int32_t stateClassId);
    void DrawLandingIndicator(const Vector3& centimetres, int32_t samplesLeft);

    // The record: calls per kind, this frame's marks, totals per mark type.
    int32_t GetCallCount(int32_t kind) const { return kind > 0 && kind < kMarkerKindCount ? m_calls[kind] : 0; }
    int32_t GetFrameCount() const { return m_frames; }
    int32_t GetFrameMarkCount() const { return m_frameMarkCount; }
    const Mark& GetFrameMark(int32_t index) const { return m_frameMarks[index]; }
    int32_t GetMarkTotal(int32_t type) const { return m_totals[type]; }
    void SetDeclinesPossession(bool declines) { m_declinePossession = declines; }
    // The instant replay shows manual camera 4 (the replay panel's own
    // view); the camera manager keeps it.
    void SetCameraFourInUse(bool inUse) { m_cameraFour = inUse ? 1 : 0; }
    bool IsCameraFourInUse() const { return m_cameraFour != 0; }
    // Forgets everything recorded.
    void Reset();

private:
    void Record(const Mark& mark);
    // Queued after the panels before it (priority 1, abandonment 0), or at
    // once and held until the panel lets it go.
    MenuExistAnim* Queue(InfoPanel* panel, uint32_t delay, uint32_t length, MenuAnim::AnimPriority priority);
    MenuExistAnim* ShowNow(InfoPanel* panel, uint32_t length);
    void ConnectHandlers(bool connect);
    static uint32_t PanelTime();

    // The panels' state of the running match.
    BookingPanel* m_pendingBooking = nullptr;
    int32_t m_shotsShown = 0;
    int32_t m_foulsShown = 0;
    int32_t m_cornersShown = 0;
    uint32_t m_flags = 0;
    bool m_connected = false;
    int32_t m_panelsShown = 0;
    const char* m_lastPanelName = nullptr;
    // The panels on screen last frame, for the trace of those that came.
    static constexpr int32_t kTracedPanels = 8;
    const void* m_onScreen[kTracedPanels] = {};
    int32_t m_onScreenCount = 0;

    static MarkerSource ms_source;

    int32_t m_calls[kMarkerKindCount] = {};
    int32_t m_frames = 0;
    Mark m_frameMarks[kMaxFrameMarks];
    int32_t m_frameMarkCount = 0;
    int32_t m_totals[kMarkTypeCount] = {};
    bool m_declinePossession = false;
    int32_t m_passKind = 0;
    uint8_t m_cameraFour = 0;
};

// The in-game program's call once a frame.
void DrawOsdMarkers(int32_t matchMode);
