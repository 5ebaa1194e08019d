#pragma once
// What the cameras read of the match, in centimetres: the ball, the
// characters they follow, the pitch, the AI's point of interest and the
// replay's speed. The match sets its own (app/); without one the cameras see
// an empty sample pitch with the ball on the centre spot.
#include <cstdint>

#include "core/Vector3.h"

class AiAnimEntity;

class CameraWorld {
public:
    // A followed character's points.
    struct Subject {
        Vector3 position;  // where he stands
        Vector3 joints[3];  // joints 6, 18 and 12 (chest, head, hips)
        Vector3 boundsLow, boundsHigh;  // his bounding box about his position
        Vector3 direction;  // his facing
        float speed = 0.0f;  // centimetres a frame
    };
    static constexpr float kNoFocus = 9e20f;

    virtual ~CameraWorld() = default;
    virtual Vector3 BallPosition() const { return Vector3(0.0f, 11.0f, 0.0f, 1.0f); }
    // Centimetres a frame.
    virtual Vector3 BallVelocity() const { return Vector3(); }
    virtual float BallRadius() const { return 11.0f; }
    // False for a character the world does not know.
    virtual bool GetSubject(const AiAnimEntity*, Subject*) const { return false; }
    // The AI's point of interest in metres, kNoFocus when there is none, and
    // the reset of what it tracks.
    virtual Vector3 FocusPoint(int32_t /*mode*/) { return Vector3(kNoFocus, 0.0f, 0.0f, 1.0f); }
    virtual void ResetFocusState() {}
    // The pitch's length (along x) and width (along z).
    virtual void PitchDimensions(float* length, float* width) const {
        *length = 10500.0f;
        *width = 6800.0f;
    }
    virtual float GoalLineX(int32_t end) const { return end ? 5250.0f : -5250.0f; }
    // The replay's playback speed: 1 outside replays, 0 paused.
    virtual float ReplayTimeScale() const { return 1.0f; }
    virtual bool IsInstantReplay() const { return false; }
    virtual bool IsAutoReplayPlaying() const { return false; }
    // The cut-scene manager's state (6: the clips hold their frame).
    virtual int32_t CutsceneState() const { return 0; }
    virtual bool IsSetPieceTakerWaiting() const { return false; }
    virtual int32_t FramesPerSecond() const { return 50; }
    // The characters a manual target steps through: group 0 and 1 the teams'
    // players by slot, 2 the officials (referee, linesmen); null past the end
    // or for one missing.
    virtual int32_t GroupSize(int32_t /*group*/) const { return 0; }
    virtual const AiAnimEntity* Character(int32_t /*group*/, int32_t /*index*/) const { return nullptr; }

    // The world the cameras read (never null) and the match's own (null: the
    // empty pitch again).
    static CameraWorld& Get();
    static void Set(CameraWorld* world);
};
