#pragma once
// The camera states the director runs: each owns a ring of camera ids (from
// the camera files' InGame lists), picks one when it is entered (the first,
// a random one, a scored choice, or the camera already showing) and may
// place the camera target for set pieces and close-ups.
#include <cstdint>
#include <vector>

#include "camera/camera/CameraFrameRecord.h"

class AiAnimEntity;

enum CameraStateIndex : int32_t {
    CAM_STATE_OPEN_PLAY = 0,
    CAM_STATE_NEAR_CORNER,
    CAM_STATE_FAR_CORNER,
    CAM_STATE_FAR_CORNER_WIDE_SCREEN,
    CAM_STATE_FREE_KICK,
    CAM_STATE_THREATENING_FREE_KICK,
    CAM_STATE_FREE_KICK_IN_AIR,
    CAM_STATE_FREE_KICK_ZONAL,
    CAM_STATE_KICK_OFF,
    CAM_STATE_NEAR_THROW_IN,
    CAM_STATE_FAR_THROW_IN,
    CAM_STATE_GOAL_KICK,
    CAM_STATE_PENALTY,
    CAM_STATE_ESTABLISHING,
    CAM_STATE_FOUL,
    CAM_STATE_PLAYER_SWAP,
    CAM_STATE_INJURED,
    CAM_STATE_SP_TRANSITION_THROWIN,
    CAM_STATE_SP_TRANSITION_CORNER,
    CAM_STATE_SP_TRANSITION_GOAL_KICK,
    CAM_STATE_SP_TRANSITION_FREE_KICK,
    CAM_STATE_PENALTY_TAKEN_IN_SHOOTOUT,
    CAM_STATE_CS_TRANSITION_FOUL,
    CAM_STATE_CS_TRANSITION_GOAL,
    CAM_STATE_CS_TRANSITION_SUBSTITUTION,
    CAM_STATE_CS_TRANSITION_END_OF_PERIOD,
    CAM_STATE_GOAL_KICK_CPU_CLOSE_UP,
    CAM_STATE_GOAL_KICK_HUMAN_CLOSE_UP,
    CAM_STATE_GOAL_KICK_CPU_CLOSE_UP_GOALIE,
    CAM_STATE_THROW_IN_CLOSE_UP,
    CAM_STATE_CUTSCENE,
    kCameraStateCount
};

// Sent each time a camera state is entered; `cutscene` when the state shows
// a cut-scene's camera.
struct CameraChangedEvent {
    int32_t cutscene;
};

// Set by a transition shot's every frame (and the automatic replay); the
// texture detail pass reads and clears it.
inline bool gCameraCut = false;

class CameraState {
public:
    enum Mode { kFirst = 0, kRandom = 1, kScored = 2, kKeep = 3, kCutscene = 4 };
    enum Category { kTransition = 0, kCloseUp = 1, kPlay = 2 };
    // The manual input mapping a set piece's human taker turns the camera by.
    static constexpr int32_t kSetPieceInput = 8;

    CameraState(int32_t index, int32_t mode, int32_t category, bool setPieceInput = false, bool transition = false);
    virtual ~CameraState() = default;

    virtual void AddCamera(int32_t id) { m_ring.push_back(id); }
    virtual void Enter();
    virtual void Update();
    virtual void Exit();
    virtual void Suspend();
    virtual void Resume();
    void ClearRing();
    virtual void ForgetEntity(const AiAnimEntity*) {}
    // Makes the state's current camera the manager's current camera; with
    // an empty ring the camera showing stays.
    virtual void SelectCurrent();
    void ChooseScoredCamera(const CameraFrameRecord& record);
    // Makes the camera current when the ring has it (the user's choice).
    bool SetCurrentCamera(int32_t id);

    int32_t GetIndex() const { return m_index; }
    int32_t GetMode() const { return m_mode; }
    int32_t GetCategory() const { return m_category; }
    bool HasSetPieceInput() const { return m_setPieceInput; }
    bool IsTransition() const { return m_transition; }
    int32_t GetCameraCount() const { return int32_t(m_ring.size()); }
    const std::vector<int32_t>& GetRing() const { return m_ring; }
    // The current camera's id, -1 at the ring's head (none).
    int32_t GetCurrentCameraId() const { return m_current >= 0 ? m_ring[size_t(m_current)] : -1; }
    // The name of a state index, or "?".
    static const char* Name(int32_t index);

protected:
    // The set-piece input is looked up again and handed the taker's pad
    // (0-7 a human's pad, 8 none; a negative pad changes nothing).
    void HandTakerPad();
    void ReleasePad();
    void CurrentFirst() { m_current = m_ring.empty() ? -1 : 0; }
    // The camera showing stays: logged, nothing selected.
    void NoCamera() const;

    std::vector<int32_t> m_ring;
    int32_t m_current = -1;
    int32_t m_remembered = -1;
    int32_t m_index;
    int32_t m_mode;
    int32_t m_category;
    bool m_setPieceInput;
    bool m_transition;
};

// Open play: the user's camera stays and the target follows the play.
class OpenPlayCameraState : public CameraState {
public:
    using CameraState::CameraState;
    void Enter() override;
    void Resume() override;
};

// Throw-ins, free kicks and the goal kick's human close-up: the target is
// placed from the ball and the set piece's direction every frame.
class SetPieceCameraState : public CameraState {
public:
    SetPieceCameraState(int32_t index, int32_t kind, float offset, bool setPieceInput);
    void Enter() override;
    void Update() override;
    void Exit() override;
    void Resume() override;
    void Place();
    int32_t GetKind() const { return m_kind; }
    float GetYaw() const { return m_yaw; }

private:
    float m_offset;
    int32_t m_kind;
    float m_yaw = 0.0f;
    bool m_yawSet = false;
};

// Corners, goal kicks and penalties: the human taker turns the camera.
class TakerPadCameraState : public CameraState {
public:
    using CameraState::CameraState;
    void Update() override;

protected:
    // The current camera with the position variant given.
    void SelectVariant(int32_t variant);
};

// The variant by the ball's quarter of the pitch.
class GoalKickCameraState : public TakerPadCameraState {
public:
    using TakerPadCameraState::TakerPadCameraState;
    void SelectCurrent() override;
};

// The variant by the ball's end.
class CornerCameraState : public TakerPadCameraState {
public:
    using TakerPadCameraState::TakerPadCameraState;
    void SelectCurrent() override;
};

// The target fixed on the attacked goal.
class PenaltyCameraState : public CornerCameraState {
public:
    using CornerCameraState::CornerCameraState;
    void Enter() override;
    void Resume() override { Enter(); }
};

// A cut-scene's own camera shows.
class CutsceneCameraState : public CameraState {
public:
    using CameraState::CameraState;
    void Suspend() override {}
    void Resume() override {}
};

// A close-up of one character, framed at random, from a scored shot.
class CloseUpCameraState : public CameraState {
public:
    using CameraState::CameraState;
    void Enter() override;
    void Exit() override;
    void Suspend() override {}
    void Resume() override {}
    void ForgetEntity(const AiAnimEntity* entity) override;
    virtual void ChooseSubject();
    AiAnimEntity* GetSubject() const { return m_subject; }

protected:
    // Steps 3 on of Enter: the subject into the target (cleared without
    // one), the random framing, the scored shot and the subject's detail.
    void FrameSubject();

    AiAnimEntity* m_subject = nullptr;
    int32_t m_lowest = 3;
    int32_t m_bound = 10;
};

class TransitionCloseUpCameraState : public CloseUpCameraState {
public:
    using CloseUpCameraState::CloseUpCameraState;
    void ChooseSubject() override;
};

class FreeKickTransitionCameraState : public CloseUpCameraState {
public:
    using CloseUpCameraState::CloseUpCameraState;
    void ChooseSubject() override;
};

class GoalkeeperCloseUpCameraState : public CloseUpCameraState {
public:
    using CloseUpCameraState::CloseUpCameraState;
    void ChooseSubject() override;
};

class ShootoutCloseUpCameraState : public CloseUpCameraState {
public:
    using CloseUpCameraState::CloseUpCameraState;
    void ChooseSubject() override;
};

// The end of a period: the highlight player half the time, else the referee.
class EndOfPeriodCameraState : public CloseUpCameraState {
public:
    using CloseUpCameraState::CloseUpCameraState;
    void Enter() override;
    void ChooseSubject() override;
};
