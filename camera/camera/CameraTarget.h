#pragma once
// What every game camera looks at: the ball, one character, several, the
// play as the AI sees it, a goal or a fixed point (the mode), how tightly
// (the framing value, -1 to 10), turned each frame into a smoothed focus
// point; and the frame record each camera computation reads, filled from it.
#include <cstdint>

#include "camera/camera/CameraFrameRecord.h"
#include "core/Vector3.h"

class AiAnimEntity;

class CameraTarget {
public:
    enum Mode {
        kBall = 0,
        kSubject = 1,
        kSubjectHead = 2,
        kSubjectHips = 3,
        kPlay = 4,
        kFixed = 5,
        kGoal = 6,
        kSubjects = 7,
        kSubjectsAndBall = 8,
    };
    static constexpr int kMaxSubjects = 4;
    // Where a fixed target starts: the centre spot at head height.
    static constexpr Vector3 kStartPoint{0.0f, 100.0f, 0.0f, 1.0f};

    CameraTarget();

    // The one target the camera manager makes (null when none).
    static CameraTarget* GetInstance();
    static void SetInstance(CameraTarget* target);

    // The focus by mode, then (outside instant replays) smoothed.
    void Update();
    // Update, and during an automatic replay the focus held over the pitch.
    void FrameUpdate();
    void Reset();
    void Clear();
    void FollowPlay();
    void SetSubject(const AiAnimEntity* entity, int mode);
    void AddSubject(const AiAnimEntity* entity);
    void SetSubjectsAndBall();
    void SetFraming(int framing) { m_s.framing = framing; }
    void FixOnEnd(int end);
    void SetExplicit(const Vector3& point, const Vector3& rotation, const Vector3& anchor);
    bool HasSubject(const AiAnimEntity* entity, bool allFour) const;
    // A character leaving the match is followed no more; with nobody left
    // the target follows the ball.
    void ForgetEntity(const AiAnimEntity* entity);
    void Save();
    void Restore();
    void Fill(CameraFrameRecord* record) const;
    // The smoothing starts again at rest on the next focus.
    void ResetFilter();

    // Framing f's point of a subject standing at `position` whose joint 6 is
    // at `chest`; and the box added for him (bounds about his point).
    static Vector3 SubjectPoint(int framing, const Vector3& position, const Vector3& chest);
    static void SubjectBox(int framing, const Vector3& boundsLow, const Vector3& boundsHigh, Vector3* low,
                           Vector3* high);
    // The half-size of the ball's box (0 for framing -1: no box).
    static float BallBoxHalfSize(int framing);

    const Vector3& GetFocus() const { return m_s.focus; }
    void SetFocus(const Vector3& focus) { m_s.focus = focus; }
    int GetMode() const { return m_s.mode; }
    int GetFraming() const { return m_s.framing; }
    int GetSubjectCount() const { return m_s.count; }
    const AiAnimEntity* GetSubjectEntity(int i) const { return i >= 0 && i < kMaxSubjects ? m_s.subjects[i] : nullptr; }

private:
    struct State {
        Vector3 focus = kStartPoint;
        int mode = kFixed;
        int count = 0;
        const AiAnimEntity* subjects[kMaxSubjects] = {};
        Vector3 points[kMaxSubjects];
        int end = 0;
        bool explicitCamera = false;
        Vector3 explicitRotation, anchor;
        int framing = -1;
        Vector3 state0, state1;
        Vector3 cutoff{10.0f, 10.0f, 10.0f, 0.0f};
        int32_t rate = 50;
        bool justReset = true;
    };
    void ComputeFocus();
    void Smooth();
    void ClampToPitch();
    void AddSubjectBox(CameraFrameRecord* record, int i) const;
    void AddBallBox(CameraFrameRecord* record) const;

    State m_s;
    State m_saved;
};
