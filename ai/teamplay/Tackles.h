#pragma once
// The tackles and the defenders' shot reactions: timed actions aimed at the
// ball or the man on it. The approach, the contact and its outcome come with
// team play; what is here is the class tree with each type's tuning records
// and the operations other code reads (is it a foul, has the contact failed).
#include <cstdint>

#include "ai/ballplay/PaOneTime.h"
#include "ai/framework/SkillVariance.h"

class XmlNode;

namespace Ai {

class Character;

// The cones in which a tackle may be tried, slow and fast (radians).
struct TackleCones {
    float slowMirroredAngle = 0.0f;
    float fastMirroredAngle = 0.0f;
};

// The distances from which a tackle may be tried, slow and fast (metres).
struct TackleDistances {
    float slowMin = 0.0f;
    float slowMax = 0.0f;
    float fastMin = 0.0f;
    float fastMax = 0.0f;
};

// One tackle type's tuning, read from its section at every match start.
struct TackleTuning {
    SkillVariance maxTimeAfterReceiver;
    TackleCones cones;
    TackleDistances distances;
};

// The six tackle types in their index order.
enum TackleType : int32_t {
    kTackleDeliberateFoul,
    kTackleBlock,
    kTackleHook,
    kTackleSlide,
    kTackleKeeperGrab,
    kTackleKeeperKnockAway,
    kTackleTypeCount
};

// The tuning section name of each type, and its record.
const char* GetTackleSectionName(int32_t type);
TackleTuning& GetTackleTuning(int32_t type);
// Reads "MaxTimeAfterReceiver" (when present), "TackleCones" and
// "TackleDistances"; an absent key leaves its value.
void ReadTackleSection(XmlNode* section, TackleTuning& tuning);

// A non-deliberate tackle is judged a foul this often, in percent.
constexpr float kChanceFoulPercent = 0.33f;

class PaTackle : public PaOneTime {
public:
    explicit PaTackle(Player* player, int32_t classId = CLASS_PATACKLE);

    // Before the contact frame: holds the player's timer and interrupts;
    // after it: nothing.
    void Interrupt(int32_t value) override;
    void MakeTrajectory() override {}
    void EmitBallKicked() override {}
    virtual const TackleCones* GetTackleCones() const { return nullptr; }
    virtual const TackleDistances* GetTackleDistances() const { return nullptr; }
    // Whether the tackle is judged a foul: a small chance, drawn each time.
    virtual int32_t IsFoul();
    virtual int32_t HasContactFailed() { return 0; }
    virtual float GetMaxTimeAfterReceiver() const { return 0.0f; }
    virtual void FillMotionRequest() {}

    // The contact-candidate test: a tackle never takes a candidate and
    // leaves the out value alone.
    int32_t TestContactCandidate(Character* candidate, float& out) const {
        (void)candidate, (void)out;
        return 0;
    }
};

class PaAimedTackle : public PaTackle {
public:
    explicit PaAimedTackle(Player* player, int32_t classId = CLASS_PAAIMEDTACKLE) : PaTackle(player, classId) {}
    // After the contact frame: 1 when the player's motion reports its
    // contact met the target.
    int32_t HasContactFailed() override;
};

// A tackle type with its tuning.
template <int32_t Type, typename Base>
class TunedTackle : public Base {
public:
    using Base::Base;
    const TackleCones* GetTackleCones() const override { return &GetTackleTuning(Type).cones; }
    const TackleDistances* GetTackleDistances() const override { return &GetTackleTuning(Type).distances; }
};

class PaOutfieldTackle : public PaAimedTackle {
public:
    explicit PaOutfieldTackle(Player* player, int32_t classId = CLASS_PAOUTFIELDTACKLE)
        : PaAimedTackle(player, classId) {}
    float GetMaxTimeAfterReceiver() const override;

protected:
    virtual int32_t GetTackleType() const = 0;
};

template <int32_t Type, int32_t Id>
class OutfieldTackle : public TunedTackle<Type, PaOutfieldTackle> {
public:
    explicit OutfieldTackle(Player* player) : TunedTackle<Type, PaOutfieldTackle>(player, Id) {}

protected:
    int32_t GetTackleType() const override { return Type; }
};

using PaBlockTackle = OutfieldTackle<kTackleBlock, CLASS_PABLOCKTACKLE>;
using PaHookTackle = OutfieldTackle<kTackleHook, CLASS_PAHOOKTACKLE>;
using PaSlideTackle = OutfieldTackle<kTackleSlide, CLASS_PASLIDETACKLE>;

class PaDeliberateFoul : public OutfieldTackle<kTackleDeliberateFoul, CLASS_PADELIBERATEFOUL> {
public:
    using OutfieldTackle::OutfieldTackle;
    void Strike() override {}
    int32_t IsFoul() override { return 1; }
};

class PaKeeperTackle : public PaAimedTackle {
public:
    explicit PaKeeperTackle(Player* player, int32_t classId = CLASS_PAKEEPERTACKLE)
        : PaAimedTackle(player, classId) {}
    // The keeper met the ball without taking hold of it.
    void OnContactFrameWithoutHold() override { SetPostContact(true); }
    void FillMotionRequest() override {}
};

template <int32_t Type, int32_t Id>
class KeeperTackle : public TunedTackle<Type, PaKeeperTackle> {
public:
    explicit KeeperTackle(Player* player) : TunedTackle<Type, PaKeeperTackle>(player, Id) {}
    float GetMaxTimeAfterReceiver() const override { return 0.0f; }
};

using PaKeeperGrab = KeeperTackle<kTackleKeeperGrab, CLASS_PAKEEPERGRAB>;
using PaKeeperKnockAway = KeeperTackle<kTackleKeeperKnockAway, CLASS_PAKEEPERKNOCKAWAY>;

// A defender throwing himself in the way of a shot, or shielding from it.
class PaShotReaction : public PaTackle {
public:
    explicit PaShotReaction(Player* player, int32_t classId = CLASS_PASHOTREACTION) : PaTackle(player, classId) {}
    void Strike() override {}
    // Done once the strike frame has passed.
    int32_t HasContactFailed() override { return IsPostContactFrame(); }
    float GetMaxTimeAfterReceiver() const override { return 0.0f; }
};

class PaShotBlock : public PaShotReaction {
public:
    explicit PaShotBlock(Player* player) : PaShotReaction(player, CLASS_PASHOTBLOCK) {}
};

class PaShotProtect : public PaShotReaction {
public:
    explicit PaShotProtect(Player* player) : PaShotReaction(player, CLASS_PASHOTPROTECT) {}
};

// The tackled player's reaction: the fall, ride, stumble or fouled motion
// chosen from the tackle, and the deliberate dive without a tackler.
class PaTackled : public PaOneTime {
public:
    explicit PaTackled(Player* player, int32_t classId = CLASS_PATACKLED) : PaOneTime(player) { UseClass(classId); }
    Player* GetTackler() const { return m_pTackler; }
    void SetTackler(Player* tackler) { m_pTackler = tackler; }
    // Read by the tests of who is tied up in a tackle.
    int32_t IsTiedUp() const { return m_tiedUp; }

private:
    Player* m_pTackler = nullptr;
    int32_t m_tiedUp = 1;
};

template <int32_t Id>
class TackledReaction : public PaTackled {
public:
    explicit TackledReaction(Player* player) : PaTackled(player, Id) {}
};

using PaReactTackled = TackledReaction<CLASS_PAREACTTACKLED>;
using PaRideTackled = TackledReaction<CLASS_PARIDETACKLED>;
using PaFouled = TackledReaction<CLASS_PAFOULED>;
using PaDeliberateDive = TackledReaction<CLASS_PADELIBERATEDIVE>;
using PaStumbleTackled = TackledReaction<CLASS_PASTUMBLETACKLED>;

}  // namespace Ai
