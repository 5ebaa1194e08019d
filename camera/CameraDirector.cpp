/*
 * Each update turns the match situation into a camera state index and runs that state. ChooseState
 * hands over to one of three rules, for set pieces, cutscenes and the rest; ChangeTo exits the old
 * state and enters the new one when the answer differs from m_current. The rules read m_current as
 * well as the world, so some answers depend on the state already showing. An index of -1 means no
 * state, and GetState turns it into null, which callers skip. Suspend parks the index in
 * m_remembered and Resume puts it back before choosing again.
 */
#include "camera/CameraDirector.h"

#include <strings.h>

#include "camera/CameraControl.h"
#include "camera/GameCamera.h"
#include "camera/camera/CameraWorld.h"
#include "core/MathUtil.h"
#include "platform/Trace.h"

namespace {

// Values are compared with what CameraWorld reports, so they must keep its numbering.
// kSetPieceState and kCutsceneState are asked about through GameStateIsA, as groups; the others
// are matched exactly.
enum GameStateId : int32_t {
    kNormalPlay = 12,
    kCutsceneState = 13,
    kStartOfMatch = 14,
    kStartOfPeriod = 15,
    kEndOfPeriod = 16,
    kEndOfMatch = 17,
    kGoalScored = 18,
    kSubstitution = 19,
    kBooking = 20,
    kSetPieceState = 22,
    kKickOff = 23,
    kPenalty = 24,
    kGoalKick = 25,
    kFreeKick = 26,
    kCorner = 27,
    kThrowIn = 28,
    kShootout = 29,
    kDeadBall = 30,
    kPlayerSwap = 31,
    kAutoReplay = 32,
};

}  // namespace

// A second call keeps the existing director and its state.
void CameraDirector::Create() {
    if (ms_instance == nullptr) ms_instance = new CameraDirector();
}

void CameraDirector::Destroy() {
    delete ms_instance;
    ms_instance = nullptr;
}

CameraDirector::CameraDirector() {
    // Fills each slot, which is why other methods can use a valid index without testing the
    // pointer.
    for (int32_t i = 0; i < kCameraStateCount; ++i) m_states[i] = CreateState(i);
}

CameraDirector::~CameraDirector() = default;

// Where a state takes two constants after the index, the first says how it picks its camera and
// the second is its category, which IsPlayState and IsNonTransitionState test. Indices without a
// case of their own get the plain state at the end.
std::unique_ptr<CameraState> CameraDirector::CreateState(int32_t index) {
    using S = CameraState;
    constexpr int32_t first = S::kFirst, scored = S::kScored, keep = S::kKeep;
    constexpr int32_t transition = S::kTransition, closeUp = S::kCloseUp, play = S::kPlay;
    switch (index) {
        case CAM_STATE_OPEN_PLAY: return std::make_unique<OpenPlayCameraState>(index, keep, play);
        case CAM_STATE_NEAR_CORNER:
        case CAM_STATE_FAR_CORNER:
        case CAM_STATE_FAR_CORNER_WIDE_SCREEN: return std::make_unique<CornerCameraState>(index, first, play, true);
        case CAM_STATE_FREE_KICK: return std::make_unique<SetPieceCameraState>(index, 3, -1500.0f, true);
        case CAM_STATE_THREATENING_FREE_KICK: return std::make_unique<SetPieceCameraState>(index, 4, -2500.0f, false);
        case CAM_STATE_FREE_KICK_IN_AIR: return std::make_unique<SetPieceCameraState>(index, 2, 0.0f, false);
        case CAM_STATE_FREE_KICK_ZONAL: return std::make_unique<SetPieceCameraState>(index, 5, 0.0f, true);
        case CAM_STATE_KICK_OFF: return std::make_unique<CameraState>(index, keep, closeUp);
        case CAM_STATE_NEAR_THROW_IN: return std::make_unique<SetPieceCameraState>(index, 0, -1000.0f, false);
        case CAM_STATE_FAR_THROW_IN: return std::make_unique<SetPieceCameraState>(index, 1, 1500.0f, false);
        case CAM_STATE_GOAL_KICK: return std::make_unique<GoalKickCameraState>(index, first, play, true);
        case CAM_STATE_PENALTY: return std::make_unique<PenaltyCameraState>(index, first, play, true);
        case CAM_STATE_ESTABLISHING: return std::make_unique<CameraState>(index, first, transition);
        case CAM_STATE_FOUL:
        case CAM_STATE_PLAYER_SWAP:
        case CAM_STATE_INJURED:
        case CAM_STATE_CS_TRANSITION_SUBSTITUTION: return std::make_unique<CameraState>(index, first, play);
        case CAM_STATE_SP_TRANSITION_THROWIN:
        case CAM_STATE_SP_TRANSITION_CORNER:
        case CAM_STATE_SP_TRANSITION_GOAL_KICK:
        case CAM_STATE_CS_TRANSITION_FOUL:
            return std::make_unique<TransitionCloseUpCameraState>(index, scored, transition, false, true);
        case CAM_STATE_SP_TRANSITION_FREE_KICK:
            return std::make_unique<FreeKickTransitionCameraState>(index, scored, transition, false, true);
        case CAM_STATE_PENALTY_TAKEN_IN_SHOOTOUT: return std::make_unique<ShootoutCloseUpCameraState>(index, scored, closeUp);
        case CAM_STATE_CS_TRANSITION_GOAL: return std::make_unique<CloseUpCameraState>(index, scored, transition, false, true);
        case CAM_STATE_CS_TRANSITION_END_OF_PERIOD:
            return std::make_unique<EndOfPeriodCameraState>(index, S::kRandom, transition);
        case CAM_STATE_GOAL_KICK_CPU_CLOSE_UP: return std::make_unique<GoalKickCameraState>(index, S::kRandom, closeUp, true);
        case CAM_STATE_GOAL_KICK_HUMAN_CLOSE_UP: return std::make_unique<SetPieceCameraState>(index, 2, 0.0f, false);
        case CAM_STATE_GOAL_KICK_CPU_CLOSE_UP_GOALIE:
            return std::make_unique<GoalkeeperCloseUpCameraState>(index, S::kRandom, closeUp);
        case CAM_STATE_THROW_IN_CLOSE_UP: return std::make_unique<CloseUpCameraState>(index, scored, closeUp);
        case CAM_STATE_CUTSCENE: return std::make_unique<CutsceneCameraState>(index, S::kCutscene, transition);
        default: return std::make_unique<CameraState>(index, first, play);
    }
}

int32_t CameraDirector::GetStateIndex(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < kCameraStateCount; ++i)
        if (strcasecmp(name, CameraState::Name(i)) == 0) return i;
    return -1;
}

// The range check lets callers pass m_current straight in, even when it is -1.
CameraState* CameraDirector::GetState(int32_t index) const {
    return index >= 0 && index < kCameraStateCount ? m_states[index].get() : nullptr;
}

// With a director but no current state, as while suspended, the answer is false; it is true with
// no director at all.
bool CameraDirector::IsPlayState() {
    const CameraDirector* d = ms_instance;
    if (d == nullptr) return true;
    const CameraState* s = d->GetState(d->m_current);
    return s != nullptr && s->GetCategory() == CameraState::kPlay;
}

bool CameraDirector::IsNonTransitionState() {
    const CameraDirector* d = ms_instance;
    if (d == nullptr) return true;
    const CameraState* s = d->GetState(d->m_current);
    return s != nullptr && s->GetCategory() != CameraState::kTransition;
}

// Cameras join the state's ring in the order of the calls.
void CameraDirector::AddCameraToState(int32_t id, const char* stateName) {
    const int32_t index = GetStateIndex(stateName);
    if (index < 0) {
        platform::Tracef(platform::kTraceCamera, "camera: camera %d names no camera state \"%s\"; ignored\n", id,
                         stateName ? stateName : "");
        return;
    }
    m_states[index]->AddCamera(id);
}

// Goes to all the states, not just the current one.
void CameraDirector::ForgetEntity(const AiAnimEntity* entity) {
    for (auto& s : m_states) s->ForgetEntity(entity);
}

// These are the two states created with the keep rule. The choice is stored in both, whichever
// state is current.
void CameraDirector::SelectCamera(int32_t id) {
    m_states[CAM_STATE_OPEN_PLAY]->SetCurrentCamera(id);
    m_states[CAM_STATE_KICK_OFF]->SetCurrentCamera(id);
}

void CameraDirector::ShowCurrent() {
    if (CameraState* s = GetState(m_current)) s->SelectCurrent();
}

// Leaves the suspended flag, the linger count and the visited bits as they are. The next update
// that chooses a state enters it with nothing to exit.
void CameraDirector::Reset() { m_current = m_remembered = -1; }

// The set-piece test comes first and wins if both groups match. This is more than a query:
// RemainingRule may start or count down m_linger, so an extra call in a frame shortens the linger.
int32_t CameraDirector::ChooseState() {
    const CameraWorld& world = CameraWorld::Get();
    if (world.GameStateIsA(kSetPieceState)) return SetPieceRule();
    if (world.GameStateIsA(kCutsceneState)) return CutsceneRule();
    return RemainingRule();
}

int32_t CameraDirector::SetPieceRule() {
    const CameraWorld& world = CameraWorld::Get();
    switch (world.GameStateId()) {
        case kKickOff: return CAM_STATE_KICK_OFF;
        case kPenalty:
        case kShootout: return CAM_STATE_PENALTY;
        case kGoalKick:
            // The goal kick's own view holds until the taker is ready; the choice of a close-up
            // follows after that.
            if (!world.IsSetPieceTakerReady()) return CAM_STATE_GOAL_KICK;
            // The close-ups only follow the goal kick's own view.
            if (m_current != CAM_STATE_GOAL_KICK) return m_current;
            if (world.IsSetPieceTakerHuman()) return CAM_STATE_GOAL_KICK_HUMAN_CLOSE_UP;
            // Drawn once per goal kick: on the next update m_current is the chosen close-up and is
            // returned above, so the picture does not flip between the two.
            return MathUtil::IntFastRand(3) == 0 ? CAM_STATE_GOAL_KICK_CPU_CLOSE_UP : CAM_STATE_GOAL_KICK_CPU_CLOSE_UP_GOALIE;
        case kFreeKick:
            // Order matters: once the taker is kicking or acting, open play wins over the framing
            // of the free kick, and a threatening kick wins over zip mode.
            if (world.IsSetPieceTakerKicking() || world.IsSetPieceTakerActing()) return CAM_STATE_OPEN_PLAY;
            if (world.IsThreateningFreeKick()) return CAM_STATE_THREATENING_FREE_KICK;
            if (world.IsInZipMode()) return CAM_STATE_FREE_KICK_ZONAL;
            return CAM_STATE_FREE_KICK;
        case kCorner:
            // Negative z is the far side; a ball at exactly z = 0 counts as near.
            if (world.BallPosition().z < 0.0f)
                return world.IsWideScreen() ? CAM_STATE_FAR_CORNER_WIDE_SCREEN : CAM_STATE_FAR_CORNER;
            return CAM_STATE_NEAR_CORNER;
        case kThrowIn: return world.BallPosition().z < 0.0f ? CAM_STATE_FAR_THROW_IN : CAM_STATE_NEAR_THROW_IN;
        default: return CAM_STATE_OPEN_PLAY;
    }
}

// The same cutscene number can lead to different states: 3 gives the establishing shot in a
// substitution but open play at a booking. 5 selects the cutscene state in each case that looks at
// the number.
int32_t CameraDirector::CutsceneRule() {
    const CameraWorld& world = CameraWorld::Get();
    const int32_t cutscene = world.CutsceneState();
    switch (world.GameStateId()) {
        case kStartOfMatch: return cutscene == 5 || cutscene == 6 ? CAM_STATE_CUTSCENE : CAM_STATE_OPEN_PLAY;
        case kStartOfPeriod: return CAM_STATE_ESTABLISHING;
        case kEndOfPeriod:
        case kEndOfMatch:
            return cutscene == 0 ? CAM_STATE_ESTABLISHING : cutscene == 5 ? CAM_STATE_CUTSCENE : CAM_STATE_OPEN_PLAY;
        case kGoalScored:
        case kBooking: return cutscene == 5 ? CAM_STATE_CUTSCENE : CAM_STATE_OPEN_PLAY;
        case kSubstitution:
            return cutscene >= 0 && cutscene <= 4 ? CAM_STATE_ESTABLISHING
                   : cutscene == 5                ? CAM_STATE_CUTSCENE
                                                  : CAM_STATE_OPEN_PLAY;
        default: return CAM_STATE_OPEN_PLAY;
    }
}

int32_t CameraDirector::RemainingRule() {
    const CameraWorld& world = CameraWorld::Get();
    switch (world.GameStateId()) {
        case kNormalPlay:
            // Holds the in-air view after the kick. While m_linger is 0 the ball is watched: once
            // it is down, the count becomes 1 and open play follows in the same call. If it is
            // still up but the kick is no longer live, a third of a second is counted instead. At
            // 60 frames a second that starts at 20, so 19 calls keep the view and the twentieth
            // returns open play. Once the count runs, the ball is not looked at again.
            if (m_current == CAM_STATE_FREE_KICK_IN_AIR) {
                if (m_linger == 0) {
                    if (!world.IsBallInAir()) m_linger = 1;
                    else if (!world.IsSetPieceKickLive()) m_linger = int16_t(world.FramesPerSecond() / 3);
                }
                if (m_linger <= 0) return CAM_STATE_FREE_KICK_IN_AIR;
                if (m_linger == 1) return CAM_STATE_OPEN_PLAY;
                --m_linger;
                return CAM_STATE_FREE_KICK_IN_AIR;
            }
            // Normal play may begin while the penalty is still live, so the view stays until it is
            // not.
            if (m_current == CAM_STATE_PENALTY)
                return world.IsSetPieceKickLive() ? CAM_STATE_PENALTY : CAM_STATE_OPEN_PLAY;
            return CAM_STATE_OPEN_PLAY;
        case kDeadBall: return world.NextGameStateId() == kShootout ? CAM_STATE_PENALTY_TAKEN_IN_SHOOTOUT : CAM_STATE_OPEN_PLAY;
        case kPlayerSwap: return CAM_STATE_ESTABLISHING;
        // No camera state during the automatic replay: the update exits the current one and enters
        // none.
        case kAutoReplay: return -1;
        default: return CAM_STATE_OPEN_PLAY;
    }
}

// The old state exits before the new one enters, and m_current changes after both, so code run
// from Exit or Enter still sees the old index. Clearing m_linger gives the next in-air view a
// fresh count. The 31 states fit the 32 visited bits, and the shift is reached just for a valid n.
void CameraDirector::ChangeTo(int32_t n) {
    if (CameraState* s = GetState(m_current)) s->Exit();
    if (CameraState* s = GetState(n)) {
        s->Enter();
        m_visited |= 1u << n;
    }
    m_current = n;
    m_linger = 0;
    Trace("state", m_current);
}

// A newly entered state gets its first update in the same frame.
void CameraDirector::Update() {
    if (m_suspended) return;
    const int32_t n = ChooseState();
    if (n != m_current) ChangeTo(n);
    if (CameraState* s = GetState(m_current)) s->Update();
}

// The index is remembered before it is cleared. Until Resume, Update returns at once and both
// static queries answer false.
void CameraDirector::Suspend() {
    m_suspended = true;
    if (CameraState* s = GetState(m_current)) s->Suspend();
    m_remembered = m_current;
    m_current = -1;
    Trace("suspended in", m_remembered);
}

void CameraDirector::Resume() {
    m_suspended = false;
    // Put back before choosing, because the goal kick, in-air and penalty rules depend on it. If
    // the situation has moved on, ChangeTo exits the remembered state and enters the new one
    // without resuming the old.
    m_current = m_remembered;
    const int32_t n = ChooseState();
    if (n == m_current) {
        if (CameraState* s = GetState(m_current)) s->Resume();
        Trace("resumed in", m_current);
        return;
    }
    ChangeTo(n);
}

// Returns before any look-up when tracing is off. A missing manager or camera prints as -1.
void CameraDirector::Trace(const char* what, int32_t index) const {
    if (!platform::IsTracing(platform::kTraceCamera)) return;
    const CameraControl* control = CameraControl::Get();
    const GameCamera* camera = control ? control->GetCurrentCamera() : nullptr;
    platform::Tracef(platform::kTraceCamera, "camera: frame %d %s %s camera %d\n", m_frame, what,
                     index >= 0 ? CameraState::Name(index) : "none", camera ? camera->GetId() : -1);
}
