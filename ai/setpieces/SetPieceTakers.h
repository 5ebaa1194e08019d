#pragma once
// The set-piece takers' roles. How a taker lines up, aims and kicks comes
// with the set pieces; what is here is the class tree, the aim record the
// aim indicator reads and the operations other code reads.
#include <cstdint>

#include "ai/framework/PlayerRole.h"
#include "core/Vector3.h"

namespace Ai {

// Where a human taker aims and how much power he has built up. The aim
// indicator is shown only while the flag is 0.
struct AimRecord {
    int32_t flag = 0;
    Vector3 direction{1.0f, 0.0f, 0.0f, 0.0f};
    float value = 0.0f;
    float maximum = 1.0f;
};

class PrSetPieceTaker : public PlayerRole {
public:
    explicit PrSetPieceTaker(Player* player, int32_t classId = CLASS_PRSETPIECETAKER);

    int32_t OnTeamRoleChange(TeamRole* teamRole) override {
        (void)teamRole;
        return 0;
    }
    virtual int32_t IsReadyToKick() const { return 0; }
    virtual void OnAimChanged() {}
    virtual float GetKickDelay() const { return 0.0f; }
    virtual void OnKickTaken() {}
    // The targets a taker marks on the pitch (none for the plain takers).
    virtual int32_t MarksTargets() const { return 0; }

    // The aim record, null when the taker has none.
    AimRecord* GetAimRecord() { return m_hasAim ? &m_aim : nullptr; }
    void SetHasAimRecord(bool has) { m_hasAim = has ? 1 : 0; }
    bool IsZoneSelectionMode() const { return m_zoneSelection != 0; }
    void SetZoneSelectionMode(bool on) { m_zoneSelection = on ? 1 : 0; }

private:
    AimRecord m_aim;
    int32_t m_hasAim = 0;
    int32_t m_zoneSelection = 0;
};

class PrKickOffTaker : public PrSetPieceTaker {
public:
    explicit PrKickOffTaker(Player* player) : PrSetPieceTaker(player, CLASS_PRKICKOFFTAKER) {}
};

// A human-aimed kick from a dead ball: carries an aim record.
class PrAimedTaker : public PrSetPieceTaker {
public:
    PrAimedTaker(Player* player, int32_t classId) : PrSetPieceTaker(player, classId) { SetHasAimRecord(true); }
};

class PrFreeKickTaker : public PrAimedTaker {
public:
    explicit PrFreeKickTaker(Player* player) : PrAimedTaker(player, CLASS_PRFREEKICKTAKER) {}
};
class PrThrowInTaker : public PrAimedTaker {
public:
    explicit PrThrowInTaker(Player* player) : PrAimedTaker(player, CLASS_PRTHROWINTAKER) {}
};
class PrCornerTaker : public PrAimedTaker {
public:
    explicit PrCornerTaker(Player* player) : PrAimedTaker(player, CLASS_PRCORNERTAKER) {}
};
class PrGoalKickTaker : public PrAimedTaker {
public:
    explicit PrGoalKickTaker(Player* player) : PrAimedTaker(player, CLASS_PRGOALKICKTAKER) {}
};

}  // namespace Ai
