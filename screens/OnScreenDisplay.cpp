/*
 * Keeps the match display: marks recorded for each frame, and panels raised by match events. For
 * marks, DrawMarkerResources runs the source once per kind and the Draw calls it makes end in
 * Record. For panels, the handlers connected by Setup build a panel, set its contents, call its
 * Setup and pass it to Queue, which plays panels in sequence, or to ShowNow, which holds one at
 * once. Update must run before Draw, since it refills the list of panels that Draw reads. Most
 * panels are skipped while a menu is open.
 */
#include "screens/OnScreenDisplay.h"

#include <algorithm>
#include <cstdint>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchEvents.h"
#include "ai/setpieces/PenaltyTaker.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"
#include "core/FrameCount.h"
#include "core/MathUtil.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "data/UserProfile.h"
#include "manage/match/MatchAdmin.h"
#include "menu/text/TextTable.h"
#include "screens/AnnouncePanels.h"
#include "screens/GameStatsPanel.h"
#include "screens/GaugePanels.h"
#include "screens/OsdResources.h"
#include "screens/ScoreBar.h"
#include "platform/Trace.h"

OSD::MarkerSource OSD::ms_source = nullptr;
OSD* OSD::m_instance = nullptr;
// Holds only the current frame's panels: Update empties it and the exist anims put back those that
// are showing.
MenuGraphicList OSD::mGraphics;
MenuAnimManager OSD::mAnimManager;
// These pointers are for panels that later events must reach again, to close them or change their
// state; other panels are queued and need no more calls.
GameStatsPanel* OSD::m_pStatsPanel = nullptr;
PenaltyShotPanel* OSD::m_pPenaltyShotPanel = nullptr;
ShootingPanel* OSD::m_pShootingPanels[2] = {nullptr, nullptr};
PassingPanel* OSD::m_pPassingPanels[2] = {nullptr, nullptr};

namespace {

// Text ids of the titles.
constexpr TextID kFriendlyTitle = 4;
constexpr TextID kChallengeTitle = 642;
// The round name id that means there is none to show; BuildMatchTitle leaves the round off when it
// meets it.
constexpr TextID kNoRoundName = 892;
constexpr TextID kSecondHalfTitle = 879;
// The penalty shoot-out's game state.
constexpr int32_t kShootoutState = 29;

// Flag bits of the display.
constexpr uint32_t kBookingPending = 0x1;
// The shots, possession and fouls bits each stop a second panel of their kind until DeleteInstance
// clears m_flags.
constexpr uint32_t kShotsShown = 0x2;
constexpr uint32_t kPossessionShown = 0x4;
constexpr uint32_t kFoulsShown = 0x8;
constexpr uint32_t kCornersShown = 0x10;

bool IsShootout() {
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    return ai != nullptr && ai->IsPenaltyShootOut() != 0;
}

// The order of the tests matters. The first extra-time half of a tie gives 877 under end rule 3,
// but under another rule it falls through to the golden goal title, then the silver goal one, then
// the plain 418. `second` picks between the titles of the two halves.
int32_t PeriodTitle(int32_t code, bool second) {
    if (code == kPeriodSingleExtraTime) return 55;
    if (!second && code == kPeriodTieExtraTimeFirstHalf && gMatchAdmin.m_gameEndRule == 3) return 877;
    if (second && code == kPeriodTieExtraTimeSecondHalf && gMatchAdmin.m_gameEndRule == 3) return 878;
    if (gMatchAdmin.IsGoldenGoalPeriod()) return 421;
    if (gMatchAdmin.IsSilverGoalPeriod()) return 1553;
    return second ? 419 : 418;
}

}  // namespace

// Built on first use and never deleted. m_instance is null or points at this same object, so
// creating and deleting the instance only sets and clears its state.
OSD& OSD::Instance() {
    static OSD instance;
    return instance;
}

// The frame's marks start again from none, then each kind gets one pass. Passes are counted even
// when no source is set.
void OSD::DrawMarkerResources(int32_t matchMode) {
    ++m_frames;
    m_frameMarkCount = 0;
    for (int32_t kind = kControlledPlayers; kind < kMarkerKindCount; ++kind) {
        ++m_calls[kind];
        OsdDrawArgs args;
        args.kind = kind;
        args.matchMode = matchMode;
        // Set before the source runs, since Record stamps it on every mark made during the pass.
        m_passKind = kind;
        if (ms_source) ms_source(args);
    }
    m_passKind = 0;
}

// The totals include marks that find the frame's buffer full; those are counted but not kept. The
// mark's type is used as an index into m_totals, so it must be a valid one.
void OSD::Record(const Mark& mark) {
    ++m_totals[mark.type];
    if (m_frameMarkCount < kMaxFrameMarks) {
        m_frameMarks[m_frameMarkCount] = mark;
        m_frameMarks[m_frameMarkCount++].kind = m_passKind;
    }
}

void OSD::DrawPlayerMarker(const Vector3& position, uint8_t red, uint8_t green, uint8_t blue, bool highlighted,
                           bool offside) {
    Mark mark;
    mark.type = kPlayerMark;
    mark.position = position;
    mark.red = red, mark.green = green, mark.blue = blue;
    // What value and flag hold depends on the mark's type: highlight and offside here, but value
    // is the group for a group mark and the style for a target mark.
    mark.value = highlighted ? 1 : 0;
    mark.flag = offside ? 1 : 0;
    Record(mark);
}

// Returns false, with nothing recorded, when possession marks are being declined.
bool OSD::PreparePossessionMarker(const Vector3& position) {
    if (m_declinePossession) return false;
    Mark mark;
    mark.type = kPossessionMark;
    mark.position = position;
    Record(mark);
    return true;
}

void OSD::BeginMarkerGroup(int32_t group) {
    Mark mark;
    mark.type = kGroupMark;
    mark.value = group;
    Record(mark);
}

void OSD::DrawSmallMarker(const Vector3& position, uint8_t red, uint8_t green, uint8_t blue, int32_t flag) {
    Mark mark;
    mark.type = kSmallMark;
    mark.position = position;
    mark.red = red, mark.green = green, mark.blue = blue;
    mark.value = flag;
    Record(mark);
}

void OSD::DrawSetPieceTargetMarker(const Vector3& position, int32_t style) {
    Mark mark;
    mark.type = kTargetMark;
    mark.position = position;
    mark.value = style;
    Record(mark);
}

void OSD::DrawAimIndicator(const Vector3& ball, float angle, float powerFraction, int32_t stateClassId) {
    Mark mark;
    mark.type = kAimMark;
    mark.position = ball;
    mark.angle = angle;
    mark.power = powerFraction;
    mark.value = stateClassId;
    Record(mark);
}

void OSD::DrawLandingIndicator(const Vector3& centimetres, int32_t samplesLeft) {
    Mark mark;
    mark.type = kLandingMark;
    mark.position = centimetres;
    mark.value = samplesLeft;
    Record(mark);
}

// Clears the marker side only; the panels' flags and totals are cleared by DeleteInstance. Old
// marks stay in the buffer, but a count of 0 puts them out of use.
void OSD::Reset() {
    for (int32_t& calls : m_calls) calls = 0;
    m_frames = 0;
    m_frameMarkCount = 0;
    for (int32_t& total : m_totals) total = 0;
    m_cameraFour = 0;
}

// ---- The panels ----

uint32_t OSD::PanelTime() { return uint32_t(3 * GetOsdProgramLink().framesPerSecond); }

bool OSD::InfoPanelsOn() { return gUserProfile.announcements != 0; }

// With no hook set, the menu counts as closed.
bool OSD::MenuOpen() {
    const OsdProgramLink& link = GetOsdProgramLink();
    return link.menuOpen != nullptr && link.menuOpen();
}

void OSD::CreateInstance() {
    // Clearing first means that creating twice in a row also drops the pending booking and the
    // shown flags of the time before.
    DeleteInstance();
    m_instance = &Instance();
}

void OSD::DeleteInstance() {
    if (m_instance == nullptr) return;
    // A prepared booking panel belongs to the display until PlayBookingPanel hands it on, so one
    // that was never played is deleted here.
    delete m_instance->m_pendingBooking;
    m_instance->m_pendingBooking = nullptr;
    m_instance->m_shotsShown = m_instance->m_foulsShown = m_instance->m_cornersShown = 0;
    m_instance->m_flags = 0;
    m_instance->m_panelsShown = 0;
    m_instance->m_lastPanelName = nullptr;
    m_instance = nullptr;
}

void OSD::Setup() {
    // The list is emptied every frame while its panels stay up for many, so it must not own them.
    mGraphics.RemoveFlag(MenuGraphic::kOwnsMembers);
    ConnectHandlers(true);
}

void OSD::Exit() {
    // Emptied before the anims are killed, so the list is not left pointing at panels whose anims
    // are gone.
    mGraphics.Reset();
    mAnimManager.KillAll();
    m_pStatsPanel = nullptr;
    ConnectHandlers(false);
    DeleteInstance();
}

// m_connected makes repeated calls harmless: a second Setup can't connect a handler twice. The two
// branches must name the same handlers, or one would stay connected after Exit.
void OSD::ConnectHandlers(bool connect) {
    if (connect == m_connected) return;
    EventManager& events = EventManager::ms_instance;
    if (connect) {
        events.Connect(this, &OSD::OnStatsEvent);
        events.Connect(this, &OSD::OnRefereeIncidentEvent);
        events.Connect(this, &OSD::OnSubstitutionEvent);
        events.Connect(this, &OSD::OnPeriodEvent);
        events.Connect(this, &OSD::OnInjuryEvent);
        events.Connect(this, &OSD::OnShootingPowerEvent);
        events.Connect(this, &OSD::OnPassingPowerEvent);
        events.Connect(this, &OSD::OnPenaltyShotEvent);
        events.Connect(this, &OSD::OnCutsceneEvent);
    } else {
        events.Disconnect(this, &OSD::OnStatsEvent);
        events.Disconnect(this, &OSD::OnRefereeIncidentEvent);
        events.Disconnect(this, &OSD::OnSubstitutionEvent);
        events.Disconnect(this, &OSD::OnPeriodEvent);
        events.Disconnect(this, &OSD::OnInjuryEvent);
        events.Disconnect(this, &OSD::OnShootingPowerEvent);
        events.Disconnect(this, &OSD::OnPassingPowerEvent);
        events.Disconnect(this, &OSD::OnPenaltyShotEvent);
        events.Disconnect(this, &OSD::OnCutsceneEvent);
    }
    m_connected = connect;
}

// The order is fixed: the list is emptied, the anims refill it, and only then can the trace
// compare it with the frame before.
void OSD::Update() {
    mGraphics.Reset();
    mAnimManager.Update();
    TraceNewPanels();
}

// Logs a panel on the frame it first appears, by comparing addresses with those noted at the
// previous traced frame. Panels beyond kTracedPanels are not followed.
void OSD::TraceNewPanels() {
    if (!platform::IsTracing(platform::kTraceMenus)) return;
    OSD& osd = Instance();
    const void* now[kTracedPanels] = {};
    int32_t count = 0;
    for (MenuGraphic* graphic : mGraphics.GetMembers()) {
        if (count == kTracedPanels) break;
        now[count++] = graphic;
        bool before = false;
        for (int32_t i = 0; i < osd.m_onScreenCount; ++i) before = before || osd.m_onScreen[i] == graphic;
        if (before) continue;
        // The cast relies on mGraphics holding nothing but InfoPanels, which holds as Queue and
        // ShowNow, the makers of its exist anims, accept only those.
        const char* name = static_cast<InfoPanel*>(graphic)->GetDocumentName();
        platform::Tracef(platform::kTraceMenus, "menus: display panel \"%s\" on screen at display frame %u\n",
                         name != nullptr ? name : "", gFrameNum);
    }
    for (int32_t i = 0; i < count; ++i) osd.m_onScreen[i] = now[i];
    osd.m_onScreenCount = count;
}

void OSD::Draw(ViewPort* viewPort) {
    if (viewPort != nullptr && mGraphics.Count() != 0) mGraphics.DrawGraphics(viewPort);
}

// Takes the strongest bar of both sides, counting only those charging or released and capping each
// at 1. Charges of 0.4 and 1.2 give the full height; with no such bar the result is 0.
float OSD::GaugeHeight() {
    float charge = 0.0f;
    for (int32_t side = 0; side < 2; ++side)
        for (const PowerPanel* bar : {static_cast<const PowerPanel*>(m_pShootingPanels[side]),
                                      static_cast<const PowerPanel*>(m_pPassingPanels[side])})
            if (bar != nullptr &&
                (bar->GetState() == PowerPanel::kCharging || bar->GetState() == PowerPanel::kReleased))
                charge = std::max(charge, std::min(bar->GetCharge(), 1.0f));
    return charge * kGaugeFullHeight;
}

// Counts the panel and notes its name as it is queued, which may be well before it is on screen.
// The anim is returned so that a caller can hold it or give it to the panel.
MenuExistAnim* OSD::Queue(InfoPanel* panel, uint32_t delay, uint32_t length, MenuAnim::AnimPriority priority) {
    auto* anim = new MenuExistAnim(panel, delay, length, &mGraphics, priority);
    mAnimManager.AddSequenced(anim);
    ++m_panelsShown;
    m_lastPanelName = panel->GetDocumentName();
    return anim;
}

// Does not wait behind queued panels, nor add to their count. The hold makes the anim loop, so
// `length` doesn't take the panel away; it stays until its anim is released.
MenuExistAnim* OSD::ShowNow(InfoPanel* panel, uint32_t length) {
    auto* anim = new MenuExistAnim(panel, 0, length, &mGraphics, MenuAnim::kPriorityLow);
    HoldPanelAnim(anim);
    mAnimManager.Add(anim);
    return anim;
}

bool OSD::RandomChance(uint32_t percent) {
    // Advances the seed shared through MathUtil, wrapping at 32 bits, so each call changes the
    // numbers that later users of it get.
    MathUtil::gLastSeed = MathUtil::gLastSeed * 1664525u + 1013904223u;
    // Scales the seed to 0 to 99 using its high bits. A seed of 0x80000000 gives 50, which fails a
    // chance of 30; a percent of 0 never passes and 100 always does.
    return uint32_t((uint64_t(MathUtil::gLastSeed) * 100) >> 32) < percent;
}

// Causes 2 and 4 share a text, and a cause without one of its own gives text 0.
int32_t OSD::GetBookingReasonText(int32_t cause) {
    switch (cause) {
        case 1: return 409;
        case 2: return 397;
        case 3: return 396;
        case 4: return 397;
        case 5: return 547;
        case 6: return 395;
        case 8: return 1936;
        default: return 0;
    }
}

void OSD::BuildMatchTitle(UnicodeString& title) {
    switch (gMatchData.matchType) {
        case 1: title = GetText(kFriendlyTitle); break;
        case 2:
        case 3:
            title = GetText(gMatchAdmin.m_compNameText);
            // Competition matches read as "competition - round", or the competition alone when
            // there is no round name.
            if (gMatchAdmin.m_roundShortNameText != kNoRoundName) {
                title.Append(" - ");
                title.Append(GetText(gMatchAdmin.m_roundShortNameText));
            }
            break;
        case 4: title = GetText(kChallengeTitle); break;
        default: title = GetText(0); break;
    }
}

// ---- Handlers ----

void OSD::OnPeriodEvent(const MatchPhaseEvent& event) {
    // The stats panel opened by kind 10 is held, so it needs an event to take it down: kind 11, or
    // the start of the next stage by kind 2, 4, 6 or 8.
    switch (event.kind) {
        case 0: StartOfGameKickOff(); break;
        case 2: StartOfSecondHalf(); break;
        case 4: StartOfFirstPeriod(); break;
        case 6: StartOfSecondPeriod(); break;
        case 8: StartOfPenaltyShootout(); break;
        case 9: EndOfPenaltyShootout(); break;
        case 10: StartStatsScreen(); break;
        case 11: EndStatsScreen(); break;
        default: break;
    }
}

void OSD::OnStatsEvent(const ShotEvent& event) {
    // During a shoot-out a flagged shot goes to the score bar and nowhere else. An unflagged one
    // goes on to the switch, but the scorer, possession and shots panels all refuse during a
    // shoot-out.
    if (IsShootout() && event.flag != 0) {
        if (ScoreBar* bar = ScoreBar::Current()) bar->ShowPenaltyKick(event);
        return;
    }
    switch (event.outcome) {
        case 1:
        case 2:
        case 8:
        case 9: ShowGoalScorer(event); break;
        case 3:
            PossessionPercentage();
            Shots();
            break;
        case 4: Shots(); break;
        default: break;
    }
}

void OSD::OnRefereeIncidentEvent(const RefereeIncidentEvent& event) {
    switch (event.outcome) {
        case 2:
            // Cause 1 shows the foul panel but doesn't offer the fouls tally; causes 2 to 6 and 8
            // do both. Other causes show nothing.
            if (event.cause == 1) {
                ShowFoulPanel(event);
            } else if ((event.cause >= 2 && event.cause <= 6) || event.cause == 8) {
                ShowFoulPanel(event);
                Fouls();
            }
            break;
        case 3:
        case 4:
        // The card's panel is only built here. OnCutsceneEvent plays it later, when the cutscene
        // reaches its moment.
        case 5: PrepareBookingPanel(event); break;
        case 6: {
            const Ai::Interface* ai = Ai::Interface::m_pInstance;
            // With the ball at zero or positive z, or without an Ai interface, neither statistic
            // is offered.
            if (ai != nullptr && ai->GetBallPosition().z < 0.0f) {
                PossessionPercentage();
                Corners();
            }
            break;
        }
        case 9: RefAbandonsMatch(); break;
        case 10: ShowGoalPanel(event); break;
        default: break;
    }
}

void OSD::OnSubstitutionEvent(const SubstitutionEvent&) { AnnounceSubstitutions(); }

void OSD::OnInjuryEvent(const SquadChangeEvent& event) {
    if (ScoreBar* bar = ScoreBar::Current()) bar->ChangeInjuredCount(event.side, event.flag != 0);
}

void OSD::OnShootingPowerEvent(const PowerBarEvent& event) {
    // The kinds are not numbered in order of use: a bar opens with 0, charges with 2, is released
    // with 3 and closes with 1. Passing bars use the same numbers.
    switch (event.kind) {
        case 0: OpenShootingPanel(event.side); break;
        case 1: CloseShootingPanel(event.side); break;
        case 2: ChargeShootingPanel(event.side); break;
        case 3: ReleaseShootingPanel(event.side); break;
        default: break;
    }
}

void OSD::OnPassingPowerEvent(const SecondPowerBarEvent& event) {
    switch (event.kind) {
        case 0: OpenPassingPanel(event.side); break;
        case 1: ClosePassingPanel(event.side); break;
        case 2: ChargePassingPanel(event.side); break;
        case 3: ReleasePassingPanel(event.side); break;
        default: break;
    }
}

void OSD::OnPenaltyShotEvent(const Ai::PenaltyShotEvent& event) {
    if (event.code == 0) {
        // A new kick's meter replaces the one before.
        if (m_pPenaltyShotPanel != nullptr) m_pPenaltyShotPanel->Close();
        auto* panel = new PenaltyShotPanel(PanelTime());
        m_pPenaltyShotPanel = panel;
        // The event carries hundredths: a zone width of 35 becomes 0.35. Both values are set
        // before Setup.
        panel->SetAccurateZone(event.zoneWidth / 100.0f);
        panel->SetCursorSpeed(event.meterRate / 100.0f);
        panel->Setup();
        // The panel is given its own exist anim, as it is held on screen and has to be let go by
        // way of that anim.
        panel->SetExistAnim(ShowNow(panel, PanelTime()));
    } else if (event.code == 1) {
        if (m_pPenaltyShotPanel != nullptr) m_pPenaltyShotPanel->SetPenaltyFinished();
    }
}

void OSD::OnCutsceneEvent(const CutsceneEvent& event) {
    // Whichever of the two comes first plays the booking; the other then finds nothing pending and
    // changes nothing.
    if (event.kind == CutsceneEvent::kCommentaryCard || event.kind == CutsceneEvent::kSetPiecePrepared)
        PlayBookingPanel();
}

// ---- Actions ----

void OSD::StartOfGameKickOff() {
    // The player's announcement setting and an open menu are both checked before the panel is
    // made, so a refused panel costs no allocation.
    if (!InfoPanelsOn() || MenuOpen()) return;
    auto* panel = new ScorePanel(PanelTime(), ScorePanel::kKickOff);
    UnicodeString title;
    BuildMatchTitle(title);
    panel->SetTitle(title);
    panel->Setup();
    // Shown for three seconds' worth of frames: at 25 frames a second PanelTime gives 3 * 25 = 75.
    Queue(panel, 0, PanelTime(), MenuAnim::kPriorityLow);
}

void OSD::StartOfSecondHalf() {
    // The stats panel is closed before the checks below, so it goes even when announcements are
    // off or a menu is open.
    EndStatsScreen();
    if (!InfoPanelsOn() || MenuOpen()) return;
    auto* panel = new ScorePanel(PanelTime(), ScorePanel::kPeriodStart);
    panel->SetTitle(GetText(kSecondHalfTitle));
    panel->Setup();
    Queue(panel, 0, PanelTime(), MenuAnim::kPriorityLow);
}

void OSD::StartOfFirstPeriod() {
    EndStatsScreen();
    if (!InfoPanelsOn() || MenuOpen()) return;
    auto* panel = new ScorePanel(PanelTime(), ScorePanel::kPeriodStart);
    panel->SetTitle(GetText(PeriodTitle(gMatchAdmin.m_periodCode, false)));
    panel->Setup();
    Queue(panel, 0, PanelTime(), MenuAnim::kPriorityLow);
}

void OSD::StartOfSecondPeriod() {
    EndStatsScreen();
    if (!InfoPanelsOn() || MenuOpen()) return;
    auto* panel = new ScorePanel(PanelTime(), ScorePanel::kPeriodStart);
    panel->SetTitle(GetText(PeriodTitle(gMatchAdmin.m_periodCode, true)));
    panel->Setup();
    Queue(panel, 0, PanelTime(), MenuAnim::kPriorityLow);
}

void OSD::StartOfPenaltyShootout() {
    EndStatsScreen();
    if (ScoreBar* bar = ScoreBar::Current()) bar->StartPenaltyShootout();
}

void OSD::EndOfPenaltyShootout() {
    if (ScoreBar* bar = ScoreBar::Current()) bar->EndPenaltyShootout();
}

// Closes any earlier stats panel first, even if an open menu then keeps the new one from being
// made. The announcement setting isn't consulted for this panel.
void OSD::StartStatsScreen() {
    EndStatsScreen();
    TextID title = 410;
    // An abandoned match keeps title 410, whatever period was last played.
    if (gMatchAdmin.m_abandoned == 0) {
        switch (gMatchAdmin.m_lastPeriodCode) {
            case 1: title = 416; break;
            case 2: title = 417; break;
            case 3: title = 55; break;
            case 4: title = 418; break;
            case 5: title = 419; break;
            // Codes 6 and 7 have titles of their own only under end rule 3; otherwise they share
            // those of codes 4 and 5. Code 9 gives 417 when either end rule is 2, else 1585.
            case 6: title = gMatchAdmin.m_gameEndRule == 3 ? 877 : 418; break;
            case 7: title = gMatchAdmin.m_gameEndRule == 3 ? 878 : 419; break;
            case 9:
                title = gMatchAdmin.m_gameEndRule == 2 || gMatchAdmin.m_replayGameEndRule == 2 ? 417 : 1585;
                break;
            default: title = 410; break;
        }
    }
    if (MenuOpen()) return;
    auto* panel = new GameStatsPanel(PanelTime(), false);
    m_pStatsPanel = panel;
    panel->SetTitle(GetText(title));
    panel->Setup();
    // At least a frame long: a held anim of no length would end at once.
    const unsigned length = panel->AnimLen() > 0 ? panel->AnimLen() : 1;
    MenuExistAnim* anim = Queue(panel, 0, length, MenuAnim::kPriorityLow);
    // Queued like the others, so it takes its turn, but held, so that it stays until the panel is
    // closed.
    HoldPanelAnim(anim);
    panel->SetExistAnim(anim);
}

void OSD::EndStatsScreen() {
    if (m_pStatsPanel == nullptr) return;
    m_pStatsPanel->Close();
    // Forgotten after closing, which makes a second call do nothing; several paths call this
    // without knowing whether a panel is up.
    m_pStatsPanel = nullptr;
}

void OSD::ShowGoalPanel(const RefereeIncidentEvent& event) {
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    // Unlike the scorer's panel, this one does not depend on the announcement setting. The
    // shoot-out is recognised by its state id here.
    if ((ai != nullptr && ai->GetStateId() == kShootoutState) || MenuOpen()) return;
    auto* panel = new ScorePanel(PanelTime(), ScorePanel::kGoal, event.side == 0 ? 0 : 1);
    UnicodeString title;
    BuildMatchTitle(title);
    panel->SetTitle(title);
    panel->Setup();
    Queue(panel, 0, PanelTime(), MenuAnim::kPriorityLow);
}

void OSD::ShowGoalScorer(const ShotEvent& event) {
    if (!InfoPanelsOn() || IsShootout() || MenuOpen()) return;
    auto* panel = new SimpleNamePanel(PanelTime());
    panel->SetPlayer(FindMatchPlayer(event.side == 0 ? 0 : 1, event.playerId));
    // Outcome 1 gives text 422, 2 gives 421 and 8 gives 1553; OnStatsEvent sends only one other,
    // 9, which gets 420.
    panel->SetTitle(event.outcome == 1 ? 422 : event.outcome == 2 ? 421 : event.outcome == 8 ? 1553 : 420);
    panel->Setup();
    Queue(panel, 0, PanelTime(), MenuAnim::kPriorityLow);
}

void OSD::ShowFoulPanel(const RefereeIncidentEvent& event) {
    if (!InfoPanelsOn() || MenuOpen()) return;
    const StaticPlayerData* player = FindMatchPlayer(event.side == 0 ? 0 : 1, event.mainPlayer);
    // A player the squad lacks makes no panel.
    if (player == nullptr) return;
    auto* panel = new SimpleNamePanel(PanelTime());
    panel->SetPlayer(player);
    panel->SetTitle(GetBookingReasonText(event.cause));
    panel->Setup();
    Queue(panel, 0, PanelTime(), MenuAnim::kPriorityLow);
}

void OSD::PrepareBookingPanel(const RefereeIncidentEvent& event) {
    // Only one booking can be pending, so an unplayed one is dropped. Pointer and flag are cleared
    // together before the early return below, which then leaves nothing to play.
    delete m_pendingBooking;
    m_pendingBooking = nullptr;
    m_flags &= ~kBookingPending;
    const int32_t side = event.side == 0 ? 0 : 1;
    // A player the squad lacks makes no panel.
    if (event.mainPlayer != 0 && FindMatchPlayer(side, event.mainPlayer) == nullptr) return;
    auto* panel = new BookingPanel(PanelTime());
    // Outcomes 3, 4 and 5 become booking kinds 1, 2 and 3.
    panel->SetBooking(event.outcome == 3 ? 1 : event.outcome == 4 ? 2 : 3, GetBookingReasonText(event.cause), side,
                      event.mainPlayer);
    panel->Setup();
    m_pendingBooking = panel;
    m_flags |= kBookingPending;
}

// Needs both the panel and its flag. Afterwards the pointer is null either way: the panel has been
// queued, or deleted because a menu was open.
void OSD::PlayBookingPanel() {
    if (m_pendingBooking == nullptr) {
        m_flags &= ~kBookingPending;
        return;
    }
    if ((m_flags & kBookingPending) == 0) return;
    if (MenuOpen())
        delete m_pendingBooking;
    else
        Queue(m_pendingBooking, 0, PanelTime(), MenuAnim::kPriorityLow);
    m_pendingBooking = nullptr;
    m_flags &= ~kBookingPending;
}

// The result says that the panel was wanted, not that it was shown: with announcements off or a
// menu open it is still true, but the total and flag stay unset, so a later foul can try again.
bool OSD::Fouls() {
    const int32_t total = gMatchAdmin.GetSquadFouls(0) + gMatchAdmin.GetSquadFouls(1);
    // The draw comes before the tests of the total, so outside a shoot-out each call uses up a
    // random number even when too few fouls have been given. Fouls of 3 and 1 reach the limit of
    // 4; 2 and 1 do not.
    const bool wanted = !IsShootout() && RandomChance(30) && total >= 4 && total != m_foulsShown &&
                        (m_flags & kFoulsShown) == 0;
    if (wanted && InfoPanelsOn() && !MenuOpen()) {
        m_foulsShown = total;
        m_flags |= kFoulsShown;
        auto* panel = new SimpleStatPanel(PanelTime());
        panel->Stat().SetFouls();
        panel->Setup();
        // The first PanelTime is a delay and the second the length: at 25 frames a second, 75
        // frames of waiting and 75 on screen.
        Queue(panel, PanelTime(), PanelTime(), MenuAnim::kPriorityLow);
    }
    return wanted;
}

bool OSD::Corners() {
    const int32_t total = gMatchAdmin.m_corners[0] + gMatchAdmin.m_corners[1];
    // Needs two corners between the teams, for instance one each, and a 30 in 100 draw.
    const bool wanted = !IsShootout() && RandomChance(30) && total >= 2 && total != m_cornersShown;
    if (wanted && InfoPanelsOn() && !MenuOpen()) {
        m_flags |= kCornersShown;
        m_cornersShown = 0;
        auto* panel = new SimpleStatPanel(PanelTime());
        panel->Stat().SetCorners();
        panel->Setup();
        Queue(panel, PanelTime(), PanelTime(), MenuAnim::kPriorityLow);
    }
    return wanted;
}

bool OSD::PossessionPercentage() {
    // Without an Ai interface the time stays at 0, short of the ten minutes needed, so no panel is
    // wanted.
    int32_t minutes = 0, seconds = 0;
    if (const Ai::Interface* ai = Ai::Interface::m_pInstance) ai->GetMatchTime(minutes, seconds);
    const bool wanted = !IsShootout() && RandomChance(30) && (m_flags & kPossessionShown) == 0 && minutes >= 10;
    if (wanted && InfoPanelsOn() && !MenuOpen()) {
        m_flags |= kPossessionShown;
        auto* panel = new PossessionPanel(PanelTime());
        panel->Setup();
        Queue(panel, 0, PanelTime(), MenuAnim::kPriorityLow);
    }
    return wanted;
}

bool OSD::Shots() {
    // Counts the shots of both teams, on and off target together: one on target and one wide are
    // enough for the limit of 2.
    const int32_t total = gMatchAdmin.GetTeamShotsOffTarget(0) + gMatchAdmin.GetTeamShotsOffTarget(1) +
                          gMatchAdmin.GetTeamShotsOnTarget(0) + gMatchAdmin.GetTeamShotsOnTarget(1);
    const bool wanted = !IsShootout() && RandomChance(30) && total >= 2 && total != m_shotsShown &&
                        (m_flags & kShotsShown) == 0;
    if (wanted && InfoPanelsOn() && !MenuOpen()) {
        m_shotsShown = total;
        m_flags |= kShotsShown;
        auto* panel = new SimpleStatPanel(PanelTime());
        panel->Stat().SetShots(-1);
        panel->Setup();
        Queue(panel, PanelTime(), PanelTime(), MenuAnim::kPriorityLow);
    }
    return wanted;
}

void OSD::RefAbandonsMatch() {
    if (!InfoPanelsOn() || MenuOpen()) return;
    auto* panel = new AbandonPanel(PanelTime());
    panel->Setup();
    // Queued with kPriorityNone, where the other queued panels take kPriorityLow.
    Queue(panel, 0, PanelTime(), MenuAnim::kPriorityNone);
}

void OSD::AnnounceSubstitutions() {
    // Only an open menu stops these panels; the announcement setting doesn't.
    if (MenuOpen()) return;
    for (int32_t side = 0; side < 2; ++side) {
        Ai::SubstitutionSlot slots[Ai::ManagementServices::kMaxSubstitutionSlots];
        const int32_t count = Ai::GameServices::Management().GetReadySubstitutions(side, slots);
        UnicodeString name;
        name.BuildFromZelString(gMatchData.Team(side).fullName);
        // Splits a side's ready changes into panels of kPairs. Were kPairs 2, three changes would
        // make one panel of two pairs and one of a single pair.
        for (int32_t first = 0; first < count; first += SubstitutionPanel::kPairs) {
            // Starts as all null, so places past the last change stay empty in a part-filled
            // panel.
            const StaticPlayerData* off[SubstitutionPanel::kPairs] = {};
            const StaticPlayerData* on[SubstitutionPanel::kPairs] = {};
            for (int32_t i = 0; i < SubstitutionPanel::kPairs && first + i < count; ++i) {
                off[i] = FindMatchPlayer(side, slots[first + i].playerOff);
                on[i] = FindMatchPlayer(side, slots[first + i].playerOn);
            }
            auto* panel = new SubstitutionPanel(PanelTime());
            panel->SetPlayers(off, on);
            // Without a complete pair there is nothing to show (and no look).
            if (panel->GetPairCount() == 0) {
                // No anim has the panel yet, so it must be deleted here.
                delete panel;
                continue;
            }
            panel->SetTeamName(name);
            panel->Setup();
            Queue(panel, 0, PanelTime(), MenuAnim::kPriorityLow);
        }
    }
}

void OSD::OpenShootingPanel(int32_t side) {
    // The side indexes a two-element array, so any other value has to be turned away first.
    if (side != 0 && side != 1) return;
    // A bar that a new one replaces closes.
    CloseShootingPanel(side);
    auto* panel = new ShootingPanel(PanelTime(), side);
    m_pShootingPanels[side] = panel;
    panel->Setup();
    panel->SetExistAnim(ShowNow(panel, PanelTime()));
}

void OSD::ChargeShootingPanel(int32_t side) {
    if (side != 0 && side != 1) return;
    // Opens a bar if the side has none, so a charge that arrives without an open event still has a
    // panel to act on.
    if (m_pShootingPanels[side] == nullptr) OpenShootingPanel(side);
    m_pShootingPanels[side]->SetState(PowerPanel::kCharging);
}

void OSD::ReleaseShootingPanel(int32_t side) {
    if (side != 0 && side != 1) return;
    ShootingPanel* panel = m_pShootingPanels[side];
    // Only a charging bar can be released; in any other state the event changes nothing.
    if (panel != nullptr && panel->GetState() == PowerPanel::kCharging) panel->SetState(PowerPanel::kReleased);
}

void OSD::CloseShootingPanel(int32_t side) {
    if (side != 0 && side != 1) return;
    ShootingPanel* panel = m_pShootingPanels[side];
    if (panel == nullptr) return;
    // The state is set only once, even if a bar that is already closing is closed again, as when
    // OpenShootingPanel replaces it.
    if (panel->GetState() != PowerPanel::kClosing) panel->SetState(PowerPanel::kClosing);
    panel->Close();
}

// The passing bars mirror the shooting ones step for step in their own array, so a side can have
// one of each; changes to one set usually belong in the other.
void OSD::OpenPassingPanel(int32_t side) {
    if (side != 0 && side != 1) return;
    ClosePassingPanel(side);
    auto* panel = new PassingPanel(PanelTime(), side);
    m_pPassingPanels[side] = panel;
    panel->Setup();
    panel->SetExistAnim(ShowNow(panel, PanelTime()));
}

void OSD::ChargePassingPanel(int32_t side) {
    if (side != 0 && side != 1) return;
    // As with shooting, a missing bar is opened on the spot, so the pointer used on the next line
    // is set.
    if (m_pPassingPanels[side] == nullptr) OpenPassingPanel(side);
    m_pPassingPanels[side]->SetState(PowerPanel::kCharging);
}

void OSD::ReleasePassingPanel(int32_t side) {
    if (side != 0 && side != 1) return;
    PassingPanel* panel = m_pPassingPanels[side];
    if (panel != nullptr && panel->GetState() == PowerPanel::kCharging) panel->SetState(PowerPanel::kReleased);
}

void OSD::ClosePassingPanel(int32_t side) {
    if (side != 0 && side != 1) return;
    PassingPanel* panel = m_pPassingPanels[side];
    if (panel == nullptr) return;
    if (panel->GetState() != PowerPanel::kClosing) panel->SetState(PowerPanel::kClosing);
    panel->Close();
}

// Uses Instance() rather than m_instance, so markers are recorded even before CreateInstance or
// after DeleteInstance.
void DrawOsdMarkers(int32_t matchMode) { OSD::Instance().DrawMarkerResources(matchMode); }
