#pragma once
// Frame events: numbered marks at frames of an animation, each with a small
// payload. Animation cards fire them into pending vectors as their time
// passes them (event tracks), blend cards merge what their children fire,
// and after a skeleton's evaluation the events reaching the root go to the
// handlers registered on the skeleton for their id.
//
// Records here keep host pointers: nothing outside this code reads them.
#include <cstdint>
#include <vector>

#include "anim/layer/ObjectPool.h"

class IAL0_AnimatedSkeleton;
class IAL0_FrameCard;

class IAL0_EventStruct : public AL0_Pooled<IAL0_EventStruct> {
public:
    static constexpr const char* kPoolName = "IAL0_EventStruct";
    static constexpr uint32_t kPoolRequest = 20;

    IAL0_EventStruct() = default;
    // Frees the payload and the events chained after this one.
    ~IAL0_EventStruct();
    IAL0_EventStruct(const IAL0_EventStruct&) = delete;
    IAL0_EventStruct& operator=(const IAL0_EventStruct&) = delete;

    // A deep copy: payload and chain.
    IAL0_EventStruct* Clone() const;
    void SetPayload(const uint8_t* bytes, int32_t size);

    int32_t state = 0;  // 0 final dispatch; 1, 2, 3 first, middle, last of a merge chain
    uint8_t* payload = nullptr;
    int32_t payloadSize = 0;
    float weight = 0.0f;
    float time = 0.0f;  // ms
    int32_t eventId = 0;
    IAL0_EventStruct* next = nullptr;
};

using IAL0_EventVector = std::vector<IAL0_EventStruct*>;

void FireEvent(IAL0_EventVector& events, const uint8_t* payload, int32_t size, int32_t eventId, float time);
// Empties `to` (destroying what it held) and appends deep copies of `from`.
void CopyEvents(IAL0_EventVector& to, const IAL0_EventVector& from);
void SetEventWeights(IAL0_EventVector& events, float weight);
void FreeEvents(IAL0_EventVector& events);
// Keeps in `out` only the events whose id `other` also holds, chaining the
// first partner of each after it; everything else in both is destroyed and
// `other` is left empty.
void MergeEvents(IAL0_EventVector& out, IAL0_EventVector& other);

// One event id's events in an animation card: the chunk of the animation's
// header that holds them, and two scan positions.
struct AL0_EventTrack {
    const uint8_t* chunk = nullptr;  // count elements: uint32 frame + payload
    float framesPerMs = 0.0f;
    float duration = 0.0f;           // ms
    int32_t looping = 0;
    float time = 0.0f;               // ms
    int32_t eventId = 0;
    int32_t previous = 0;            // backward scans fire from here down; -1: none left
    int32_t nextIndex = 0;           // forward scans fire from here up; -1: none left

    int32_t Count() const;
    float EventTime(int32_t i) const;
};

// Brings the track to t (wrapped or clamped), firing an event that lies
// exactly there.
void PositionTrack(AL0_EventTrack& track, IAL0_EventVector& pending, float t);
// Moves the track by dt, firing every event passed on the way, in order;
// returns how many fired.
int AdvanceTrack(AL0_EventTrack& track, IAL0_EventVector& pending, float dt);

using AL0_EventHandler = void (*)(IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard* card, IAL0_EventStruct& event,
                                  void* user);

struct AL0_HandlerRecord {
    void* user;
    AL0_EventHandler handler;
};

// The handlers of one event id, in registration order.
class AL0_EventElem : public AL0_Pooled<AL0_EventElem> {
public:
    static constexpr const char* kPoolName = "AL0_EventElem";
    static constexpr uint32_t kPoolRequest = 100;

    std::vector<AL0_HandlerRecord> handlers;
    int32_t eventId = 0;
};

class IAL0_EventManager : public AL0_Pooled<IAL0_EventManager> {
public:
    static constexpr const char* kPoolName = "IAL0_EventManager";
    static constexpr uint32_t kPoolRequest = 10;

    IAL0_EventManager() = default;
    ~IAL0_EventManager() { ReleaseAll(); }
    IAL0_EventManager(const IAL0_EventManager&) = delete;
    IAL0_EventManager& operator=(const IAL0_EventManager&) = delete;

    void AddHandler(int32_t eventId, AL0_EventHandler handler, void* user);
    // Removes every registration of the function for the id.
    void RemoveHandler(int32_t eventId, AL0_EventHandler handler);
    void ReleaseAll();
    // The slot holding the id's element, or a slot holding null.
    AL0_EventElem** Find(int32_t eventId);
    static void Notify(AL0_EventElem* element, IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard* card,
                       IAL0_EventStruct& event);
    const std::vector<AL0_EventElem*>& Elements() const { return m_elements; }

private:
    std::vector<AL0_EventElem*> m_elements;
};
