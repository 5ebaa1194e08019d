#pragma once
// What the ball physics needs from the match around it: the pitch's goals,
// the characters' bodies, the goal nets, the stadium's collision set, the AI
// ball's flags and notifications and the AI's random numbers. The match AI
// and the scene implement this; tests implement it with fixtures.
#include <cstdint>

#include "ball/BallVec.h"

class CollisionSet;

// Payload of the event (through EventManager) emitted when the ball hits a goal post, the crossbar
// or a static collision volume.
struct BallContactEvent {
    enum Kind : int32_t { kStaticVolume = 0, kGoalPost = 2, kCrossbar = 3 };
    int32_t kind = kStaticVolume;
    BallVec position;  // ball centre at the start of the step
    float speed = 0.0f;
};

// The goals as the pitch describes them: the line coordinate of the goal at
// positive x (the other is mirrored), the mouth's width and height.
struct BallGoalFrame {
    float goalLineX = 51.90185f;
    float width = 7.32f;
    float height = 2.34f;
};

// A player or official whose body can deflect the ball.
class BallCharacter {
public:
    static constexpr int kJointCount = 17;

    virtual ~BallCharacter() = default;
    virtual BallVec GetPosition() const = 0;
    virtual bool IsCollidable() const { return true; }
    // Positions of skeleton joints 1, 4, 6, 8, 10, 12, 14, 16 and 18 to 26,
    // in that order, in metres.
    virtual void GetBallJoints(BallVec joints[kJointCount]) const = 0;
    // Movement direction times speed.
    virtual BallVec GetMovementVelocity() const = 0;
    // Asked at once with afterTheFact 0 (false declines the contact), and
    // again with 1 after the frame's contact was resolved.
    virtual bool HandleBallContact(int firstJoint, int secondJoint, int afterTheFact) = 0;
    // May change the outgoing velocity of a deflection off this body.
    virtual void DeflectBall(const BallVec& incoming, const BallVec& contactPoint, BallVec& outgoing, int bodyPart) {
        (void)incoming, (void)contactPoint, (void)outgoing, (void)bodyPart;
    }
};

// A goal net of the scene.
class BallNet {
public:
    virtual ~BallNet() = default;
    // Whether the movement from start enters the net, and when, in frames.
    virtual bool TestBallEntry(const BallVec& start, const BallVec& movement, float* timeInFrames) = 0;
};

class BallEnvironment {
public:
    virtual ~BallEnvironment() = default;

    // Uniform in [0, 1): the AI's random source.
    virtual float Random01() = 0;

    // The stadium's static collision set (label "CollisionVolume"), or null.
    virtual const CollisionSet* ResolveCollisionVolume() { return nullptr; }

    // Players of both teams and the officials that take part.
    virtual int CharacterCount() const { return 0; }
    virtual BallCharacter* GetCharacter(int) const { return nullptr; }
    // The AI ball allows contacts and the holder allows touches, or the ball
    // is held.
    virtual bool BodyContactsAllowed() const { return true; }
    // The holder while the ball is held: its own body is not searched.
    virtual const BallCharacter* Holder() const { return nullptr; }
    // The AI ball's keep-deflection flag; reading clears it.
    virtual bool TakeKeepDeflection() { return false; }

    virtual int NetCount() const { return 0; }
    virtual BallNet* GetNet(int) const { return nullptr; }

    // The ball has gone over a goal line between the posts and under the
    // bar: goal 0 is the one at negative x.
    virtual void OnGoalLineCrossed(int goal) { (void)goal; }
    // After a contact frame with the goal frame: 1 post, 2 crossbar.
    virtual void OnGoalFrameContact(int subject) { (void)subject; }
};
