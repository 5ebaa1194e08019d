#pragma once
// The plan values of ball play. Ball play numbers what it sets on a motion
// plan and what it reads back in its own way; the motion unit has its own
// parameter ids, queries and values it writes back. This table is the one
// place that ties the two: every number ball play uses maps to a parameter
// id, a query of the motion unit, or a value written back, with the reason.
// Later ball-play code adds its rows here rather than using ids directly.
#include <cstdint>

#include "core/Vector3.h"

namespace MotionUnit {
class CServerSidePlan;
}

namespace Ai {

class Character;

// Ball play's plan numbers. A number may mean one thing set and another
// read back (10 is the motion id set, the time to lock read).
enum PlanValue : int32_t {
    kPlanValueType = 0,
    kPlanValueSelection = 1,
    kPlanValueDetail = 2,          // set: the action's detail (12 for a trick at the feet)
    kPlanValueSetPieceDetail = 3,  // set: the set-piece motion's detail (3 the shot block's lunge)
    kPlanValueOneTime = 4,         // set: 1 for one-time actions; read: the facing point is carried
    kPlanValueApproach = 5,        // the facing mode of the approach (2 the ball)
    kPlanValueContactTime = 7,     // read: time to the contact
    kPlanValueLockDuration = 8,    // read: the length of the locked part
    kPlanValueMotionId = 10,       // set: the stance or detail
    kPlanValueTimeToLock = 10,     // read: seconds until the motion locks
    kPlanValueContactPoint = 11,   // read: contact point (its status as the word)
    kPlanValueSkill = 11,          // set: the rolled skill level 0 to 3
    kPlanValueHasExtra = 12,       // read: only whether it holds a value
    kPlanValueStrikeTransform = 18,
    kPlanValueStrikeDetail = 19,
    kPlanValueActionFacing = 20,
    kPlanValueGait = 22,           // set: the approach's gait class (2 for a tackle)
    kPlanValueContest = 23,        // set: 1 while two players who ran into each other contest
    kPlanValueFlag = 47,
    kPlanValueOutOfReach = 48,
    kPlanValueSide = 50,           // set: 1 when a trick turns to the player's one side
    kPlanValueRunUp = 51,
    kPlanValueSubclass52 = 52,
    kPlanValueComputerTackle = 53, // set: 1 for a computer player's tackle
    kPlanValueKeeperHold = 53,     // set: 1 for the computer keeper's special hold motion
    kPlanValueBlockedPush = 55,    // set: 1 for a first touch pushed into a blocked room
    kPlanValueNoContactTime = 56,  // set: 1 when a tackle's candidate came without a time
    kPlanValueSubclass57 = 57,
    // The goalkeeper's plans.
    kPlanValueKeeperCommit = 13,     // set: 1 once the keeper is committed to his motion
    kPlanValueKeeperBand = 14,       // set: the height band of a block or miss
    kPlanValueKeeperDiveSide = 15,   // set: the dive side (2 none)
    kPlanValueKeeperSide = 16,       // set: the side the ball passes
    kPlanValueKeeperRecovery = 18,   // set: the recovery after a save (0 or 2)
    kPlanValueKeeperCatchFlag = 54,  // set: 1 for a quick catch
};

// Plan types ball play asks for.
enum BallPlayPlanType : int32_t {
    kBallPlayPlanStrike = 1,
    kBallPlayPlanShotContact = 2,
    kBallPlayPlanRequestedPass = 3,
    kBallPlayPlanContact = 4,
    kBallPlayPlanMovement = 5,
    kBallPlayPlanKeeperContact = 6,
    kBallPlayPlanOneOff = 8,
    kBallPlayPlanTackledReaction = 10,
    kBallPlayPlanShotBlock = 13,        // a defender's lunge into a shot's path (the set-piece motion family)  // the tackled player's fall, stumble or ride
    kBallPlayPlanTackle = 11,           // a tackle at a given ball position
    kBallPlayPlanDive = 15,             // a deliberate dive along a direction
    kBallPlayPlanFreeTackle = 16,       // a tackle along an aim, not locked on the ball
    kBallPlayPlanShotProtect = 16,      // a defender turning away from a shot (the free tackle's family)
    kBallPlayPlanSpecialStanding = 18,  // a trick by the player with the ball at his feet
    kBallPlayPlanSpecialRequest = 19,   // a trick meeting the ball, or handed over by a first touch
};

// How a number is served by the motion unit.
enum class PlanValueRoute : uint8_t {
    kParameter,  // a parameter id of the plan
    kQuery,      // a query of the plan's motion
    kWriteBack,  // a value the motion unit writes back into the plan
};

struct PlanValueRow {
    int32_t number;      // ball play's number
    bool readBack;       // read back (else set by ball play)
    PlanValueRoute route;
    int32_t id;          // the motion unit's parameter id, or -1
    const char* query;   // the query's name, or null
    const char* why;
};

// The table, in number order, set rows before read rows.
const PlanValueRow* GetPlanValueRows(int32_t& count);
// The row for a number set (readBack false) or read, or null.
const PlanValueRow* FindPlanValueRow(int32_t number, bool readBack);

// Setting: through the row's parameter id. A number without a row stops
// the program (a ball-play fault, not data).
void SetPlanValue(MotionUnit::CServerSidePlan& plan, int32_t number, int32_t value);
// The speed factor, the target point, the facing point and the characters
// the plan is about.
void SetPlanSpeed(MotionUnit::CServerSidePlan& plan, float speed);
void SetPlanPoint(MotionUnit::CServerSidePlan& plan, const Vector3& point);
void SetPlanBallPoint(MotionUnit::CServerSidePlan& plan, const Vector3& point);
void SetPlanFacingPoint(MotionUnit::CServerSidePlan& plan, const Vector3& point);
void SetPlanTargetCharacter(MotionUnit::CServerSidePlan& plan, Character* character);
void SetPlanContactTime(MotionUnit::CServerSidePlan& plan, float seconds);
// Reading back: false when the motion unit has no answer.
bool GetPlanValue(const MotionUnit::CServerSidePlan& plan, int32_t number, float& out);
bool GetPlanPoint(const MotionUnit::CServerSidePlan& plan, int32_t number, Vector3& out);
bool HasPlanValue(const MotionUnit::CServerSidePlan& plan, int32_t number);
// The strike transform: where the plan's motion stands and which way it
// faces (a unit ground vector) at this frame; false without a motion.
bool GetPlanTransform(const MotionUnit::CServerSidePlan& plan, Vector3& position, Vector3& facing);
// The time to lock from the impact motion's contact window (-1 not running,
// 0 before, 1 inside, 2 past), its time to contact and the lock duration:
// 0 once the window is reached, -1 while the motion has not started.
float TimeToLockFromWindow(int32_t window, float toContact, float lockDuration);
// The plan's type as ball play set it, -1 without one.
int32_t GetPlanType(const MotionUnit::CServerSidePlan& plan);
// The plan's direction and target point when it carries them.
bool GetPlanDirection(const MotionUnit::CServerSidePlan& plan, Vector3& out);
bool GetPlanTarget(const MotionUnit::CServerSidePlan& plan, Vector3& out);

// What the character's motion answers for a first touch along a direction:
// how far the touched ball runs before the player meets it again, the
// heading it runs on and the time it takes. A limit of 0 or less is none.
// Until the motion unit answers it, the run is the player's own at the
// touch's pace (his top speed times 0.65, or his sprint) over 0.45 to 0.7 s
// by his Speed ability, half a metre ahead of him.
struct TouchQueryAnswer {
    float distance = 0.0f;
    Vector3 heading{1.0f, 0.0f, 0.0f, 0.0f};
    float time = 0.0f;
};
bool QueryTouch(const Character& character, const Vector3& direction, float limit, float speedAbility, bool sprint,
                TouchQueryAnswer& out);

// The plan's operations as ball play uses them.
MotionUnit::CServerSidePlan* CreatePlan(Character* character);
// Planning: false when the motion unit cannot play the plan.
bool ValidatePlan(MotionUnit::CServerSidePlan& plan);
bool PreparePlan(MotionUnit::CServerSidePlan& plan);
bool SubmitPlan(MotionUnit::CServerSidePlan& plan);
void NoteAttemptEnded(MotionUnit::CServerSidePlan& plan);
void NoteSetAside(MotionUnit::CServerSidePlan& plan);
bool IsPlanRunning(const MotionUnit::CServerSidePlan& plan);

// The contact-request record of the motion unit: cleared before every
// contact request; refusals counted with their reason (3 no trajectory,
// 4 empty range, 5 required speed).
enum ContactRefusal : int32_t { kRefusalNoTrajectory = 3, kRefusalEmptyRange = 4, kRefusalSpeed = 5 };
void ClearContactRequest();
void CountContactRefusal(int32_t reason);
int32_t GetContactRefusalCount();
int32_t GetLastContactRefusal();
// The record's state word (1 while a request is under way).
int32_t GetContactRequestState();

}  // namespace Ai
