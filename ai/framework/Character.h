#pragma once
// The match's characters: players and officials. Stand-in until characters
// and players land: a class record, a side, the collision bookkeeping the
// game states use and a place to answer collisions.
#include <cstdint>

#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Object.h"

namespace Ai {

class Character {
public:
    Character() { Object::ResetClassRecord(m_pClassRecord); }
    virtual ~Character() = default;
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    const ClassRecord& GetClassRecord() const { return *m_pClassRecord; }
    bool IsA(int32_t id) const { return m_pClassRecord->IsA(id); }
    bool IsOfficial() const { return IsA(CLASS_OFFICIAL); }

    // 0 home, 1 away; -1 for an official.
    int32_t GetTeamIndex() const { return m_teamIndex; }
    int16_t GetPlayerId() const { return m_playerId; }

    bool HasCollidedThisFrame() const { return m_collided; }
    void SetCollidedThisFrame(bool collided) { m_collided = collided; }
    Character* GetNearestContact() const { return m_pNearestContact; }
    void SetNearestContact(Character* other) { m_pNearestContact = other; }

    // Higher values keep their path in a collision.
    virtual int32_t GetCollisionPriority() const { return 0; }
    // The current activity (action or role) is told of a collision with the
    // other character: 1 handled, 2 it gives way, anything else the other
    // gives way.
    virtual int32_t TellActivityOfCollision(Character* other) {
        (void)other;
        return 0;
    }

protected:
    void SetClassRecord(const ClassRecord& record) { m_pClassRecord = &record; }
    void SetTeamIndex(int32_t index) { m_teamIndex = index; }
    void SetPlayerId(int16_t id) { m_playerId = id; }

private:
    const ClassRecord* m_pClassRecord;
    int32_t m_teamIndex = -1;
    int16_t m_playerId = -1;
    bool m_collided = false;
    Character* m_pNearestContact = nullptr;
};

class Player : public Character {};

}  // namespace Ai
