#pragma once
// The camera director: maps the AI's game state to one of 31 camera states,
// runs that state every frame and switches states when the match situation
// changes. The camera manager makes it with the match, feeds it the cameras
// the camera files list for each state, updates it in the play modes and
// suspends and resumes it around replays.
#include <cstdint>
#include <memory>

#include "camera/CameraStates.h"

class AiAnimEntity;

class CameraDirector {
public:
    // The one director (null before the camera manager makes it).
    static CameraDirector* Get() { return ms_instance; }
    static void Create();
    static void Destroy();

    CameraDirector();
    ~CameraDirector();
    CameraDirector(const CameraDirector&) = delete;
    CameraDirector& operator=(const CameraDirector&) = delete;

    void Update();
    void Suspend();
    void Resume();
    // No state is active; none is exited.
    void Reset();
    // The current state's camera is made current again (an instant replay
    // from play has shown its own cameras meanwhile).
    void ShowCurrent();
    // The user's camera in open play and at kick-offs.
    void SelectCamera(int32_t id);
    // Appends the camera to the ring of the state of that name (case
    // ignored); an unknown name is logged and ignored.
    void AddCameraToState(int32_t id, const char* stateName);
    void ForgetEntity(const AiAnimEntity* entity);
    // The state the match situation asks for (-1: none).
    int32_t ChooseState();
    // Leaves the current state for state n as an update would (tests and
    // tools reach the states no rule chooses this way).
    void EnterState(int32_t n) { ChangeTo(n); }

    // A state is active and shows play; without a director the picture is
    // play's.
    static bool IsPlayState();
    // A state is active and is no transition shot.
    static bool IsNonTransitionState();
    // The index of a state's name (case ignored), -1 for none.
    static int32_t GetStateIndex(const char* name);
    // The state of an index; outside 0-30 a plain state (first camera, play).
    static std::unique_ptr<CameraState> CreateState(int32_t index);

    int32_t GetCurrentIndex() const { return m_current; }
    CameraState* GetState(int32_t index) const;
    bool IsSuspended() const { return m_suspended; }
    int32_t GetLinger() const { return m_linger; }
    // The states entered since the director was made, one bit each.
    uint32_t GetVisitedStates() const { return m_visited; }
    // The frame the trace lines carry.
    void SetFrame(int32_t frame) { m_frame = frame; }

private:
    int32_t SetPieceRule();
    int32_t CutsceneRule();
    int32_t RemainingRule();
    // Exit the current, enter n, make it current.
    void ChangeTo(int32_t n);
    void Trace(const char* what, int32_t index) const;

    static inline CameraDirector* ms_instance = nullptr;
    std::unique_ptr<CameraState> m_states[kCameraStateCount];
    int32_t m_current = -1;
    int32_t m_remembered = -1;
    bool m_suspended = false;
    int16_t m_linger = 0;
    uint32_t m_visited = 0;
    int32_t m_frame = 0;
};
