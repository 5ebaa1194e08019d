#pragma once
// The match's characters: players and officials. Stand-in until characters
// and players land: a class record, a side, the collision bookkeeping the
// game states use and a place to answer collisions.
#include <cstdint>

#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Object.h"
#include "core/Vector3.h"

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

    Vector3 GetPosition() const { return m_position; }
    void SetPosition(const Vector3& position) { m_position = position; }
    // The facing direction in the ground plane.
    Vector3 GetDirection() const { return m_direction; }
    void SetDirection(const Vector3& direction) { m_direction = direction; }

    // Higher values keep their path in a collision.
    virtual int32_t GetCollisionPriority() const { return 0; }
    // The current activity (action or role) is told of a collision with the
    // other character: 1 handled, 2 it gives way, anything else the other
    // gives way.
    virtual int32_t TellActivityOfCollision(Character* other) {
        (void)other;
        return 0;
    }

    void SetTeamIndex(int32_t index) { m_teamIndex = index; }
    void SetPlayerId(int16_t id) { m_playerId = id; }

protected:
    void SetClassRecord(const ClassRecord& record) { m_pClassRecord = &record; }
private:
    const ClassRecord* m_pClassRecord;
    int32_t m_teamIndex = -1;
    int16_t m_playerId = -1;
    bool m_collided = false;
    Character* m_pNearestContact = nullptr;
    Vector3 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_direction{1.0f, 0.0f, 0.0f, 0.0f};
};

class Team;
class PlayerAction;

// A player: his team, his discipline and whether he is hurt; what his
// actions and roles are comes with the players.
class Player : public Character {
public:
    Player() {
        if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PLAYER)) SetClassRecord(*record);
    }
    Team* GetTeam() const { return m_pTeam; }
    void SetTeam(Team* team, int32_t index) {
        m_pTeam = team;
        SetTeamIndex(index);
    }
    // -1 clean, 0 warned, 1 booked, 2 and 3 sent off.
    int32_t GetDisciplineStatus() const { return m_discipline; }
    void SetDisciplineStatus(int32_t status) { m_discipline = status; }
    bool IsHurt() const { return m_hurt; }
    void SetHurt(bool hurt) { m_hurt = hurt; }
    bool IsKeeper() const { return m_keeper; }
    void SetKeeper(bool keeper) { m_keeper = keeper; }
    // Whether he stands offside, and by how far beyond the line (the
    // stand-in answers what it was told).
    bool IsInOffsidePosition(float* distance = nullptr) {
        if (distance) *distance = m_offsideDistance;
        return m_offside;
    }
    void SetOffsidePosition(bool offside, float distance) {
        m_offside = offside;
        m_offsideDistance = distance;
    }
    int32_t GetCurrentRoleId() const { return m_roleId; }
    void SetCurrentRoleId(int32_t id) { m_roleId = id; }
    PlayerAction* GetCurrentAction() const { return m_pAction; }
    void SetCurrentAction(PlayerAction* action) { m_pAction = action; }

private:
    Team* m_pTeam = nullptr;
    int32_t m_discipline = -1;
    bool m_hurt = false;
    bool m_keeper = false;
    int32_t m_roleId = 0;
    bool m_offside = false;
    float m_offsideDistance = 0.0f;
    PlayerAction* m_pAction = nullptr;
};

}  // namespace Ai
