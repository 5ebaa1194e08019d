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
    // The goal nets' knots for the goal-net camera: in the nets' order, the
    // first net with a knot whose rest place lies nearest p and closer than
    // radius gives it (a knot held to the frame traded for the last of its
    // neighbours that is not); false without one. Then a knot's place now
    // and its net's reference point.
    virtual bool FindGoalNetKnot(const Vector3& /*p*/, float /*radius*/, int32_t* /*net*/, int32_t* /*knot*/,
                                 Vector3* /*rest*/) const {
        return false;
    }
    virtual Vector3 GoalNetKnot(int32_t /*net*/, int32_t /*knot*/) const { return Vector3(); }
    virtual Vector3 GoalNetReference(int32_t /*net*/) const { return Vector3(); }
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

    // ---- What the camera director reads (the AI's facade in the match) ----
    // The AI's game state (12 normal play ... 32 automatic replay) and
    // whether it is or descends from another: 22 the set-piece state
    // (23-29), 13 the cut-scene state (14-21).
    virtual int32_t GameStateId() const { return 12; }
    virtual bool GameStateIsA(int32_t id) const;
    virtual int32_t NextGameStateId() const { return 0; }
    virtual bool IsSetPieceTakerReady() const { return false; }
    virtual bool IsSetPieceTakerKicking() const { return false; }
    virtual bool IsSetPieceTakerActing() const { return false; }
    virtual bool IsSetPieceKickLive() const { return false; }
    virtual bool IsBallInAir() const { return false; }
    virtual bool IsThreateningFreeKick() const { return false; }
    virtual bool IsInZipMode() const { return false; }
    // A human controls the set piece's taker.
    virtual bool IsSetPieceTakerHuman() const { return false; }
    virtual bool IsWideScreen() const { return false; }
    virtual Vector3 SetPieceDirection() const { return Vector3(1.0f, 0.0f, 0.0f, 0.0f); }
    // 0-7 a human taker's pad, 8 a computer taker, -1 outside set pieces.
    virtual int32_t SetPieceTakerPad() const { return -1; }
    // The end (0 or 1) whose goal the set-piece team attacks.
    virtual int32_t SetPieceAttackedEnd() const { return 0; }
    // The characters close-ups show: the state's key player, the set-piece
    // team's keeper, the highlight player and the referee (null for none).
    virtual AiAnimEntity* KeyPlayer() const { return nullptr; }
    virtual AiAnimEntity* SetPieceKeeper() const { return nullptr; }
    virtual AiAnimEntity* HighlightPlayer() const { return nullptr; }
    virtual AiAnimEntity* Referee() const { return nullptr; }
    virtual bool IsOfficial(const AiAnimEntity*) const { return false; }
    // The entity of the player of that id in team `side` (null for none).
    virtual AiAnimEntity* PlayerEntityOf(int32_t /*side*/, int32_t /*playerId*/) const { return nullptr; }
    // A close-up's detail on its subject: 0 while shown, -1 after.
    virtual void SetCloseUpDetail(AiAnimEntity*, int32_t) {}

    // The world the cameras read (never null) and the match's own (null: the
    // empty pitch again).
    static CameraWorld& Get();
    static void Set(CameraWorld* world);
};
