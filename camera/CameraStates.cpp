/*
 * Runs the camera side of each match situation: a state picks a camera from its ring of ids, aims
 * the shared camera target and hands the camera to CameraControl. Enter makes the choice, Update
 * repeats the work needed each frame, and Exit gives back the pad and the chooser's lists. Suspend
 * and Resume bracket an interruption and bring the earlier camera back in the first and random
 * modes. Set-piece states compute the target from the ball, while close-up states pick a subject
 * first and let CameraShotChooser find the shot. The target is set up before the camera is
 * selected.
 */
#include "camera/CameraStates.h"

#include <cmath>

#include "camera/CameraControl.h"
#include "camera/CameraShotChooser.h"
#include "camera/GameCamera.h"
#include "camera/camera/CameraAngles.h"
#include "camera/camera/CameraTarget.h"
#include "camera/camera/CameraWorld.h"
#include "camera/camera/ManualInput.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "platform/Trace.h"

namespace {

// Indexed by CameraStateIndex, so the order must match the enum. A missing entry would still
// compile and leave a null pointer at the end, which Name would return.
constexpr const char* kNames[kCameraStateCount] = {
    "CAM_STATE_OPEN_PLAY",
    "CAM_STATE_NEAR_CORNER",
    "CAM_STATE_FAR_CORNER",
    "CAM_STATE_FAR_CORNER_WIDE_SCREEN",
    "CAM_STATE_FREE_KICK",
    "CAM_STATE_THREATENING_FREE_KICK",
    "CAM_STATE_FREE_KICK_IN_AIR",
    "CAM_STATE_FREE_KICK_ZONAL",
    "CAM_STATE_KICK_OFF",
    "CAM_STATE_NEAR_THROW_IN",
    "CAM_STATE_FAR_THROW_IN",
    "CAM_STATE_GOAL_KICK",
    "CAM_STATE_PENALTY",
    "CAM_STATE_ESTABLISHING",
    "CAM_STATE_FOUL",
    "CAM_STATE_PLAYER_SWAP",
    "CAM_STATE_INJURED",
    "CAM_STATE_SP_TRANSITION_THROWIN",
    "CAM_STATE_SP_TRANSITION_CORNER",
    "CAM_STATE_SP_TRANSITION_GOAL_KICK",
    "CAM_STATE_SP_TRANSITION_FREE_KICK",
    "CAM_STATE_PENALTY_TAKEN_IN_SHOOTOUT",
    "CAM_STATE_CS_TRANSITION_FOUL",
    "CAM_STATE_CS_TRANSITION_GOAL",
    "CAM_STATE_CS_TRANSITION_SUBSTITUTION",
    "CAM_STATE_CS_TRANSITION_END_OF_PERIOD",
    "CAM_STATE_GOAL_KICK_CPU_CLOSE_UP",
    "CAM_STATE_GOAL_KICK_HUMAN_CLOSE_UP",
    "CAM_STATE_GOAL_KICK_CPU_CLOSE_UP_GOALIE",
    "CAM_STATE_THROW_IN_CLOSE_UP",
    "CAM_STATE_CUTSCENE",
};

CameraWorld& World() { return CameraWorld::Get(); }

void ResetCameras(bool resetTarget) {
    if (CameraControl* control = CameraControl::Get()) control->ResetCameras(resetTarget);
}

CameraTarget* Target() { return CameraTarget::GetInstance(); }

uint32_t StepGenerator() {
    MathUtil::gLastSeed = MathUtil::NextSeed(MathUtil::gLastSeed);
    return MathUtil::gLastSeed;
}

}  // namespace

const char* CameraState::Name(int32_t index) { return index >= 0 && index < kCameraStateCount ? kNames[index] : "?"; }

CameraState::CameraState(int32_t index, int32_t mode, int32_t category, bool setPieceInput, bool transition)
    : m_index(index), m_mode(mode), m_category(category), m_setPieceInput(setPieceInput), m_transition(transition) {}

// Both indices point into the ring and must go with it; a stale m_current would make
// GetCurrentCameraId read past the end.
void CameraState::ClearRing() {
    m_ring.clear();
    m_current = m_remembered = -1;
}

// Only moves the index and shows nothing by itself. An id not in the ring leaves the current
// camera as it was.
bool CameraState::SetCurrentCamera(int32_t id) {
    for (size_t i = 0; i < m_ring.size(); ++i)
        if (m_ring[i] == id) {
            m_current = int32_t(i);
            return true;
        }
    return false;
}

void CameraState::NoCamera() const {
    platform::Tracef(platform::kTraceCamera, "camera: state %s has no camera; the camera showing stays\n", Name(m_index));
}

void CameraState::HandTakerPad() {
    if (!m_setPieceInput) return;
    // The input is looked up again in case the mappings were read again.
    (void)ManualInput::Find(kSetPieceInput);
    const int32_t pad = World().SetPieceTakerPad();
    if (pad < 0) return;
    if (pad >= 8) SetCameraInputNone();
    else SetCameraInputPad(pad);
}

void CameraState::ReleasePad() {
    if (m_setPieceInput) SetCameraInputDefault();
}

// m_current is a position in the ring, while the control wants the camera id stored there. Corner
// and goal kick states override this to add a position variant, so Enter and Resume reach their
// version.
void CameraState::SelectCurrent() {
    if (m_current < 0) return NoCamera();
    if (CameraControl* control = CameraControl::Get()) control->SelectCamera(m_ring[size_t(m_current)]);
}

// Registers the ring's cameras on top of what the chooser already holds. Exit has to clear them,
// or this state's cameras would compete in the next scored choice.
void CameraState::ChooseScoredCamera(const CameraFrameRecord& record) {
    CameraShotChooser* chooser = CameraShotChooser::Get();
    CameraControl* control = CameraControl::Get();
    if (chooser == nullptr || control == nullptr) return;
    for (int32_t id : m_ring)
        if (GameCamera* camera = control->FindCamera(id))
            if (camera->GetDynamics()) chooser->Register(camera->GetDynamics());
    ShotCriteria criteria;
    // Repeats and angle are off, so distance and the random share decide. A shot 300 cm away has a
    // distance term of 0.5 and loses 0.1 of score; the random share can win back less than 0.1, so
    // it cannot beat a shot at full distance score.
    criteria.flags = ShotCriteria::kDistance | ShotCriteria::kTooClose | ShotCriteria::kTooFar;
    criteria.weight = 1.0f;
    CameraShotKey key;
    if (!chooser->Choose(criteria, record, &key)) return NoCamera();
    // Choose has already applied the shot; this only brings the ring index in line with it.
    SetCurrentCamera(int32_t(key.cameraId));
}

void CameraState::Enter() {
    ResetCameras(true);
    CameraTarget* target = Target();
    switch (m_mode) {
        case kFirst:
            CurrentFirst();
            SelectCurrent();
            break;
        case kRandom: {
            const unsigned r = MathUtil::IntFastRand(unsigned(m_ring.size()));
            m_current = m_ring.empty() ? -1 : int32_t(r);
            if (target) {
                target->Clear();
                target->Update();
            }
            SelectCurrent();
            break;
        }
        case kScored: {
            CameraFrameRecord record;
            record.lookPoint = World().BallPosition();
            if (target) {
                target->Clear();
                target->Update();
            }
            ChooseScoredCamera(record);
            break;
        }
        case kKeep: SelectCurrent(); break;
        default: break;
    }
    HandTakerPad();
    EventManager::ms_instance.Emit(CameraChangedEvent{m_mode == kCutscene ? 1 : 0});
}

void CameraState::Update() {
    // Set again each frame because the reader clears it; setting it once in Enter would mark a
    // single frame.
    if (m_transition) gCameraCut = true;
}

void CameraState::Exit() {
    ReleasePad();
    if (m_mode == kScored)
        if (CameraShotChooser* chooser = CameraShotChooser::Get()) {
            chooser->ForgetCameras();
            chooser->ForgetHistory();
        }
}

void CameraState::Suspend() {
    ReleasePad();
    if (m_mode == kFirst || m_mode == kRandom) m_remembered = m_current;
}

void CameraState::Resume() {
    HandTakerPad();
    // Depends on an earlier Suspend: without one m_remembered is -1 and no camera is selected.
    // Scored states skip this and show their last choice again without a new scoring.
    if (m_mode == kFirst || m_mode == kRandom) m_current = m_remembered;
    SelectCurrent();
}

// ---- open play ----

void OpenPlayCameraState::Enter() {
    CameraState::Enter();
    if (CameraTarget* target = Target()) {
        target->FollowPlay();
        target->Update();
    }
}

void OpenPlayCameraState::Resume() {
    // Enter aims the target at the play again, but in the first-camera mode it also moves to the
    // head of the ring. The base Resume must follow it to restore the remembered camera.
    Enter();
    CameraState::Resume();
}

// ---- set pieces ----

SetPieceCameraState::SetPieceCameraState(int32_t index, int32_t kind, float offset, bool setPieceInput)
    : CameraState(index, kFirst, kPlay, setPieceInput), m_offset(offset), m_kind(kind) {}

void SetPieceCameraState::Enter() {
    // Makes Place take the new yaw at once; otherwise the target would swing slowly over from the
    // previous set piece's angle.
    m_yawSet = false;
    ResetCameras(true);
    Place();
    CurrentFirst();
    SelectCurrent();
}

void SetPieceCameraState::Update() {
    CameraState::Update();
    Place();
}

void SetPieceCameraState::Exit() { SetCameraInputDefault(); }

void SetPieceCameraState::Resume() {
    Enter();
    CameraState::Resume();
}

void SetPieceCameraState::Place() {
    CameraTarget* target = Target();
    if (target == nullptr) return;
    const CameraWorld& world = World();
    Vector3 d = world.SetPieceDirection();
    d.w = 0.0f;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero direction is left as it is, which avoids a division by zero. Unit length also matters
    // to kind 1, which moves the anchor a fixed 10 units along d.
    if (length > 0.0f) d = d * (1.0f / length);
    const float a = std::atan2(d.z, d.x) * CameraAngles::kDegreesPerRadian;
    const Vector3 ball = world.BallPosition();
    Vector3 anchor(ball.x, ball.y, ball.z, 1.0f);
    float yaw = 0.0f;
    switch (m_kind) {
        // With a = 90, kind 0 gives -90 and kinds 3 and 4 give 270, the same heading opposite to
        // d; kind 1 gives -270, which is along d. A positive offset thus puts the point behind the
        // ball for the former and ahead of it for kind 1.
        case 0: yaw = a - 180.0f; break;
        case 1:
            anchor = anchor + d * 10.0f;
            yaw = a - 360.0f;
            break;
        case 3:
            HandTakerPad();
            yaw = a + 180.0f;
            break;
        case 4: yaw = a + 180.0f; break;
        case 5: HandTakerPad(); [[fallthrough]];
        case 2: {
            const Vector3 goal(world.GoalLineX(world.SetPieceAttackedEnd()), 0.0f, 0.0f, 1.0f);
            // Kind 5 looks at the goal itself, kind 2 a fifth of the way there: with the ball at x
            // = 2000 and the goal at x = 5000 it looks at x = 2600. Both return without the yaw
            // easing below.
            const Vector3 look = m_kind == 5 ? goal : anchor + (goal - anchor) * 0.2f;
            const float h = CameraAngles::HeadingBetween(look, anchor);
            target->SetExplicit(look, Vector3(0.0f, 90.0f - h + 180.0f, 0.0f, 0.0f), look);
            return;
        }
        default: return;
    }
    if (!m_yawSet) {
        m_yaw = yaw;
        m_yawSet = true;
    } else {
        // Each call closes a tenth of the gap: with 20 degrees to go it turns 2, then 1.8. Place
        // runs once per Update, so the speed follows the frame rate.
        m_yaw = CameraAngles::WrapAngle(m_yaw + 0.1f * CameraAngles::AngleDifference(m_yaw, yaw));
    }
    const float r = m_yaw / CameraAngles::kDegreesPerRadian;
    const Vector3 point = anchor + Vector3(std::cos(r), 0.0f, std::sin(r), 0.0f) * m_offset;
    target->SetExplicit(Vector3(point.x, point.y, point.z, 1.0f), Vector3(0.0f, m_yaw, 0.0f, 0.0f), anchor);
}

// ---- corners, goal kicks, penalties ----

void TakerPadCameraState::Update() {
    CameraState::Update();
    // Repeated each frame so that a change of the taker's pad after entry is picked up.
    HandTakerPad();
}

void TakerPadCameraState::SelectVariant(int32_t variant) {
    if (m_current < 0) return NoCamera();
    CameraShotKey key;
    // The variant travels in a shot key, which SelectCamera has no room for. The other key fields
    // keep their defaults.
    key.cameraId = uint32_t(m_ring[size_t(m_current)]);
    key.position = uint8_t(variant);
    if (CameraControl* control = CameraControl::Get()) control->ApplyShot(key);
}

void GoalKickCameraState::SelectCurrent() {
    const Vector3 ball = World().BallPosition();
    // Gives 0 to 3: a ball at x = -50, z = 20 gives 2, and x = 50, z = -20 gives 1. Zero counts as
    // the positive side.
    SelectVariant(2 * (ball.x < 0.0f ? 1 : 0) + (ball.z < 0.0f ? 1 : 0));
}

void CornerCameraState::SelectCurrent() { SelectVariant(World().BallPosition().x < 0.0f ? 1 : 0); }

void PenaltyCameraState::Enter() {
    CurrentFirst();
    ResetCameras(true);
    const CameraWorld& world = World();
    // In game state 29 the end comes from the side the ball lies on; otherwise the set piece's
    // attacked end is used.
    const int32_t end = world.GameStateId() == 29 ? (world.BallPosition().x > 0.0f ? 1 : 0) : world.SetPieceAttackedEnd();
    if (CameraTarget* target = Target()) {
        target->FixOnEnd(end);
        target->Update();
    }
    SelectCurrent();
}

// ---- close-ups ----

void CloseUpCameraState::Enter() {
    // These defaults come before ChooseSubject, whose overrides change only the lowest framing and
    // the subject.
    m_lowest = 3;
    m_bound = 10;
    m_subject = nullptr;
    ChooseSubject();
    ResetCameras(true);
    FrameSubject();
}

void CloseUpCameraState::FrameSubject() {
    CameraTarget* target = Target();
    if (target) {
        if (m_subject) {
            target->SetSubject(m_subject, CameraTarget::kSubject);
            uint32_t x = StepGenerator();
            // The first draw decides whether to change the framing, the second which one. The
            // bound is exclusive: 7 and 10 give 7 + x % 3, so 7 to 9. Requiring the bound to be
            // above the lowest keeps the modulo from dividing by zero.
            if ((x & 1u) != 0 && m_lowest != -1 && m_bound > m_lowest) {
                x = StepGenerator();
                target->SetFraming(m_lowest + int32_t(x % uint32_t(m_bound - m_lowest)));
            }
        } else {
            // Nobody to show: the target goes back to the ball.
            target->Clear();
        }
    }
    CameraFrameRecord record;
    if (target) {
        target->Update();
        target->Fill(&record);
    }
    ChooseScoredCamera(record);
    if (m_subject) World().SetCloseUpDetail(m_subject, 0);
}

void CloseUpCameraState::Exit() {
    // Undoes the detail set by FrameSubject, so it must run before the subject is dropped.
    if (m_subject) World().SetCloseUpDetail(m_subject, -1);
    m_subject = nullptr;
    CameraState::Exit();
    // FrameSubject uses the chooser whatever the mode, while the base Exit clears it only for
    // scored states.
    if (CameraShotChooser* chooser = CameraShotChooser::Get()) {
        chooser->ForgetCameras();
        chooser->ForgetHistory();
    }
}

// Must be called before the character is destroyed; otherwise Exit would hand a dangling pointer
// to the world.
void CloseUpCameraState::ForgetEntity(const AiAnimEntity* entity) {
    if (entity != nullptr && m_subject == entity) m_subject = nullptr;
}

void CloseUpCameraState::ChooseSubject() {
    m_subject = World().KeyPlayer();
    m_lowest = 7;
}

void TransitionCloseUpCameraState::ChooseSubject() {
    m_subject = World().KeyPlayer();
    // Officials are framed from 7 to 9, while players, and the case of no subject, start at 5.
    m_lowest = m_subject && World().IsOfficial(m_subject) ? 7 : 5;
}

void FreeKickTransitionCameraState::ChooseSubject() {
    m_subject = World().KeyPlayer();
    m_lowest = 5;
}

void GoalkeeperCloseUpCameraState::ChooseSubject() {
    // A team without a keeper gives no subject.
    m_subject = World().SetPieceKeeper();
    m_lowest = 4;
}

void ShootoutCloseUpCameraState::ChooseSubject() {
    m_subject = World().KeyPlayer();
    m_lowest = 3;
}

void EndOfPeriodCameraState::ChooseSubject() {
    m_subject = World().HighlightPlayer();
    m_lowest = 3;
}

void EndOfPeriodCameraState::Enter() {
    m_lowest = 3;
    m_bound = 10;
    m_subject = nullptr;
    ResetCameras(true);
    // An even draw skips the highlight player, and an odd one may still find none; both cases fall
    // to the referee on the next line.
    if ((StepGenerator() & 1u) != 0) ChooseSubject();
    if (m_subject == nullptr) m_subject = World().Referee();
    FrameSubject();
}
