#pragma once
// The base of the AI's game states, team roles, player behaviours and the
// officials' behaviours. Every one lives on the AI heap and carries its class
// record, which kind tests read.
#include <cstddef>

#include "ai/framework/ClassRegistry.h"

namespace Ai {

class Object {
public:
    Object() { ResetClassRecord(m_pClassRecord); }
    virtual ~Object() = default;
    virtual void Enter() = 0;
    virtual void Exit() = 0;

    // AI objects are made and released on the AI heap only.
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // The first step of every AI constructor, also of the classes that are
    // not Objects (the game, groups, teams, characters): the NULL_ID record,
    // which no kind test accepts, until the class's own constructor stores
    // its record.
    static void ResetClassRecord(const ClassRecord*& record) { record = &GetNullClassRecord(); }

    const ClassRecord& GetClassRecord() const { return *m_pClassRecord; }
    // True when the object is of class id or derives from it.
    bool IsA(int32_t id) const { return m_pClassRecord->IsA(id); }

    float GetStartTime() const { return m_startTime; }
    float GetEndTime() const { return m_endTime; }
    void SetStartTime(float aiTime) { m_startTime = aiTime; }
    void SetEndTime(float aiTime) { m_endTime = aiTime; }
    // AI time since the object became active, or -1 while it has not.
    float GetElapsedTime(float aiTime) const { return m_startTime >= 0.0f ? aiTime - m_startTime : -1.0f; }

protected:
    // Called by each registered class's constructor with its own record.
    void SetClassRecord(const ClassRecord& record) { m_pClassRecord = &record; }

private:
    const ClassRecord* m_pClassRecord;
    float m_startTime = -1.0f;
    float m_endTime = 0.0f;
};

}  // namespace Ai
