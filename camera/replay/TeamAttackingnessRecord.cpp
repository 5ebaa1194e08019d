/*
 * Stores each team's value as the bits of a float scaled by 100, and on playback unscales and
 * blends two records into the same m_values the getters read.
 */
#include "camera/replay/TeamAttackingnessRecord.h"

#include <bit>

void TeamAttackingnessRecord::RecordState(uint32_t* record) {
    for (int team = 0; team < 2; ++team) {
        m_values[team] = m_source ? m_source(team) : 0.0f;
        record[team] = std::bit_cast<uint32_t>(m_values[team] * 100.0f);
    }
}

void TeamAttackingnessRecord::PlaybackState(const uint32_t* previous, const uint32_t* next, float weight,
                                            float /*seconds*/) {
    for (int team = 0; team < 2; ++team) {
        const float a = std::bit_cast<float>(previous[team]) / 100.0f;
        const float b = std::bit_cast<float>(next[team]) / 100.0f;
        // Weight 0 gives the previous record and 1 the next; 40 and 60 at weight 0.25 give 45.
        m_values[team] = a * (1.0f - weight) + b * weight;
    }
}
