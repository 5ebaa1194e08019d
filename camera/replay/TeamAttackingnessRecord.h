#pragma once
// The two teams' attackingness as the match overlay shows it, recorded so a
// replay shows the values of its moment.
#include <functional>
#include <utility>

#include "camera/replay/ReplayRecordable.h"

class TeamAttackingnessRecord : public ReplayRecordable {
public:
    // The live value of a team (0 home, 1 away).
    using Source = std::function<float(int team)>;

    explicit TeamAttackingnessRecord(Source source) : ReplayRecordable(16), m_source(std::move(source)) {}

    void RecordState(uint32_t* record) override;
    void PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float seconds) override;

    float GetHome() const { return m_values[0]; }
    float GetAway() const { return m_values[1]; }

private:
    Source m_source;
    float m_values[2] = {0.0f, 0.0f};
};
