#pragma once
// The crowd people's animation rules ("resources/entity/crowd/CrowdAnimAi.xml"):
// one row per state, each state of a category (general, celebration, chant,
// sudden anger, near miss, light clapping) at an excitement level and
// optionally a happiness level, with the animations it may play; each
// animation lists, per category, the states that may follow it. The manager
// chooses the people's states from it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"

class XmlNode;

// One animation of a state: the clip of the crowd pack, how many times it
// repeats, whether it plays mirrored, and the states that may follow it.
struct CrowdAnim {
    static constexpr uint8_t kNoLoop = 255;
    std::vector<uint8_t> links[6];  // 1-based state ids, by the linked state's category
    uint8_t frequency = 0;
    uint8_t mirrored = 0;
    uint8_t loopCount = kNoLoop;
    IAL0_Animation* animation = nullptr;  // null when the pack lacks the clip
    std::string name;
    uint16_t index = 0;  // the table's own numbering, what replay records hold
};

struct CrowdAnimState {
    std::vector<CrowdAnim*> animations;
    int32_t category = 0;
    int16_t happinessLevel = -1;  // -1: any
    int16_t excitementLevel = 1;
};

class CrowdAnimTable {
public:
    enum Category : int32_t { kGeneral, kCelebration, kChant, kSuddenAnger, kNearMiss, kLightClapping };
    static constexpr int kCategories = 6;
    static constexpr const char* kCategoryNames[kCategories] = {"GENERAL",  "CELEBRATION", "CHANT",
                                                               "SUDDEN_ANGER", "NEAR_MISS", "LIGHT_CLAPPING"};
    static constexpr int kMaxStates = 255;

    CrowdAnimTable() = default;
    CrowdAnimTable(const CrowdAnimTable&) = delete;
    CrowdAnimTable& operator=(const CrowdAnimTable&) = delete;

    // Reads the rules; clips are found by name in the pack (none without a
    // pack). A state whose ID is not a row of the table (1 to the number of
    // states), or two states with one ID, stop the program naming the file.
    void Read(const XmlNode* root, const char* fileName, const AnimPack* pack);

    int32_t Rows() const { return int32_t(m_states.size()); }
    // Row r (0-based), i.e. state id r + 1.
    const CrowdAnimState& State(int32_t row) const { return m_states[size_t(row)]; }
    int32_t AnimCount() const { return int32_t(m_anims.size()); }
    CrowdAnim* Anim(int32_t index) const {
        return index >= 0 && index < AnimCount() ? m_anims[size_t(index)].get() : nullptr;
    }
    // The number of excitement levels of a category and its greatest
    // happiness level.
    int32_t ExcitementLevels(int32_t category) const { return m_exciteLevels[Clamp(category)]; }
    int32_t HappinessLevels(int32_t category) const { return m_happyLevels[Clamp(category)]; }

    // The state a person playing `current` (null: none yet) takes for the
    // category and levels: the general states without a current animation,
    // else the states its animation lists for the category; those at
    // excitement -1 always, of the rest the ones nearest level 1, then (when
    // several remain and level 2 is not -1) nearest level 2 in happiness; one
    // drawn at random. The row, or -1 when there is no candidate.
    int32_t ChooseState(const CrowdAnim* current, int32_t category, int32_t level1, int32_t level2) const;

private:
    static int32_t Clamp(int32_t category) { return category < 0 || category >= kCategories ? 0 : category; }

    std::vector<CrowdAnimState> m_states;
    std::vector<std::unique_ptr<CrowdAnim>> m_anims;
    std::vector<IAL0_Animation> m_clips;
    int32_t m_exciteLevels[kCategories] = {};
    int32_t m_happyLevels[kCategories] = {};
};
