#pragma once
// What the replay director and its event log ask of the match beyond the
// cameras' own view of it (camera/camera/CameraWorld.h): the tape frame
// playback stands at, whether a set piece is being taken, where the AI has
// the ball and a player, and a log line. The match sets its own (app/);
// without one the answers are quiet: the tape's frame, no set piece, nothing
// found.
#include <cstdint>

#include "core/Vector3.h"

class ReplayWorld {
public:
    virtual ~ReplayWorld() = default;
    // The frame the tape's playback stands at (the live end in live play).
    virtual uint32_t CurrentFrame() const;
    virtual bool IsSetPiece() const { return false; }
    // The AI's ball, metres.
    virtual Vector3 AiBallPosition() const { return Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    // The AI's player of that id in team `side`, metres; false when none.
    virtual bool PlayerPosition(int32_t /*side*/, int32_t /*playerId*/, Vector3* /*metres*/) const { return false; }
    virtual void Log(const char* /*line*/) {}

    // The world the replays read (never null) and the match's own (null: the
    // quiet one again).
    static ReplayWorld& Get();
    static void Set(ReplayWorld* world);
};
