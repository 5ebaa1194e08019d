#pragma once
// The players' breath in cold air ("BREATH" in a stadium's scene): one
// particle entity a player, made from the "BREATH_TEMPLATE" particle
// template when the breath entity is made (nothing else makes them), each
// puffing for 0.4 s once every 150 frames in turn (player k at frame 3k of
// the cycle), the puff at his mouth: 15 cm ahead of his head joint and 6 cm
// below it, drifting with his run. No puff starts while a replay plays, and
// the puffs under way stop. Without the template no particle entity exists
// and the breath shows nothing.
#include <array>
#include <cstdint>

#include "core/Vector3.h"
#include "scene/entity/ZelEntity.h"

class AiAnimEntity;
class ParticleEntity;
struct ParticleSysTemplate;

class BreathEntity : public ZelEntity {
public:
    static constexpr const char* kTemplate = "BREATH_TEMPLATE";
    static constexpr int32_t kPlayers = 22;  // two teams of 11
    static constexpr int32_t kCycleFrames = 150;
    static constexpr float kPuffSeconds = 0.4f;
    static constexpr int32_t kHeadJoint = 5;
    // Metres from the head joint to the mouth: ahead, and down.
    static constexpr float kAhead = 0.15f, kBelow = 0.06f;

    // Where the players come from (team 0 or 1, index 0-10; null: absent)
    // and whether a replay plays; the match installs both.
    using PlayerSource = AiAnimEntity* (*)(int32_t team, int32_t index);
    using ReplayTest = bool (*)();
    static void SetSources(PlayerSource players, ReplayTest replaying) {
        ms_players = players;
        ms_replaying = replaying;
    }

    // The 22 particle entities from the template (the loaded one named
    // kTemplate when none is given); in a scene graph they are its run-time
    // entities (it deletes them), otherwise the breath's own.
    explicit BreathEntity(const ParticleSysTemplate* recipe = nullptr);
    ~BreathEntity() override;

    // The players fetched, a puff started on its frame, every present
    // player's emitter placed at his mouth.
    void VisibleUpdate() override;
    int CullTest(ViewPort&, CameraGraphics&) override { return kVisibleNeedsUpdate; }
    void UpdateCachedValues() override {}

    ParticleEntity* GetParticleEntity(int32_t i) const { return m_breath[size_t(i)]; }
    int32_t GetFrame() const { return m_frame; }
    int32_t GetEmitting() const { return m_emitting; }
    int32_t GetPuffs() const { return m_puffs; }
    int32_t GetActive(int32_t i) const { return m_active[size_t(i)]; }

private:
    static inline PlayerSource ms_players = nullptr;
    static inline ReplayTest ms_replaying = nullptr;
    std::array<ParticleEntity*, kPlayers> m_breath{};
    std::array<AiAnimEntity*, kPlayers> m_players{};
    std::array<int32_t, kPlayers> m_active{};
    int32_t m_emitting = 0;
    int32_t m_frame = 0;
    int32_t m_puffs = 0;
    bool m_ownsBreath = false;
};
