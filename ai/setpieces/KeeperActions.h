#pragma once
// The goalkeeper's one-off actions against the ball: the save (a dive or stop
// against a shot), the block (the body thrown into the ball's path), the miss
// (a ball he will not reach) and the punch and catch against a cross. How
// each plans and plays its motion comes with goalkeeping; what is here is the
// class tree with the records their makers fill and others read (the referee
// decisions and the dead ball tell a keeper's save, block and miss by class).
#include <cstdint>

#include "ai/ballplay/PaOneTime.h"

namespace Ai {

class PaKeeperSave : public PaOneTime {
public:
    // How the keeper meets the shot: kinds 0, 1 and 3 parry, 2 catches.
    enum SaveKind : int32_t { kParry = 0, kFailingSave = 1, kCatch = 2, kUncertainParry = 3 };

    explicit PaKeeperSave(Player* player);

    // Stores the kind and whether it parries.
    void SetSaveKind(int32_t kind);
    int32_t GetSaveKind() const { return m_saveKind; }
    bool IsParry() const { return m_parry != 0; }
    bool IsReverseHigh() const { return m_reverseHigh != 0; }
    void SetReverseHigh(bool on) { m_reverseHigh = on ? 1 : 0; }
    bool IsContactMade() const { return m_contactMade != 0; }
    bool IsFeasible() const { return m_feasible != 0; }

private:
    int32_t m_saveKind = kParry;
    int32_t m_reverseHigh = 0;
    int32_t m_parry = 1;
    int32_t m_contactMade = 0;
    int32_t m_feasible = 0;
};

class PaKeeperBlock : public PaOneTime {
public:
    // The block's kind: unset, on the ball's path, against a close shot, a
    // reflex block against a close reverse shot.
    enum BlockKind : int32_t { kUnset = -1, kBodyBlock = 0, kShotBlock = 1, kReflexBlock = 2 };

    // Remembers where the keeper stood when it was made.
    explicit PaKeeperBlock(Player* player);

    void SetBlockKind(int32_t kind, float shotSpeed) { m_blockKind = kind, m_shotSpeed = shotSpeed; }
    int32_t GetBlockKind() const { return m_blockKind; }
    float GetShotSpeed() const { return m_shotSpeed; }
    const Vector3& GetStartPosition() const { return m_startPosition; }
    int32_t GetBlockMotion() const { return m_blockMotion; }
    bool IsCommitted() const { return m_committed != 0; }

private:
    int32_t m_blockKind = kUnset;
    float m_shotSpeed = 0.0f;
    Vector3 m_startPosition{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_blockMotion = 0;
    int32_t m_committed = 0;
};

class PaKeeperMiss : public PaOneTime {
public:
    // -1 until the maker sets it; 0 to 5 the kinds of miss.
    explicit PaKeeperMiss(Player* player);

    // The maker's data: the kind, and for the dives the point, direction and
    // time to it.
    void SetMiss(int32_t kind, const Vector3& point, const Vector3& direction, float time);
    int32_t GetMissKind() const { return m_missKind; }
    float GetMissTime() const { return m_missTime; }
    const Vector3& GetMissPoint() const { return m_missPoint; }
    const Vector3& GetMissDirection() const { return m_missDirection; }
    float GetStamp() const { return m_stamp; }
    bool IsCommitted() const { return m_committed != 0; }

private:
    int32_t m_missKind = -1;
    float m_missTime = -1.0f;
    Vector3 m_missPoint{9e20f, 0.0f, 0.0f, 1.0f};
    Vector3 m_missDirection{0.0f, 0.0f, 0.0f, 0.0f};
    float m_stamp = 0.0f;
    int32_t m_committed = 0;
};

// The common base of the punch and the catch; never made by id.
class PaKeeperCross : public PaOneTime {
public:
    // At full speed the contact plan runs at its own pace, else slower.
    PaKeeperCross(Player* player, int32_t classId, bool fullSpeed);

    bool IsFeasible() const { return m_feasible != 0; }
    bool IsFullSpeed() const { return m_fullSpeed != 0; }

protected:
    int32_t m_feasible = 0;

private:
    int32_t m_fullSpeed;
};

class PaKeeperCrossPunch : public PaKeeperCross {
public:
    static constexpr int32_t kContactKind = 16;
    explicit PaKeeperCrossPunch(Player* player, bool fullSpeed = false);
    // Whether the punch aims away from goal; kept until the contact search
    // lands.
    void SetAimAway(bool on) { m_aimAway = on ? 1 : 0; }
    bool IsAimAway() const { return m_aimAway != 0; }

private:
    int32_t m_aimAway = 0;
};

class PaKeeperCrossCatch : public PaKeeperCross {
public:
    static constexpr int32_t kContactKind = 9;
    explicit PaKeeperCrossCatch(Player* player, bool fullSpeed = false);
};

}  // namespace Ai
