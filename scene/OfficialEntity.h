#pragma once
// The scene entity of an official: a person entity that can wear the
// referee's watch prop, attached for the length of every referee signal
// (mirrored for a signal given with the other arm). Stand-in until the scene
// lands: no model, no animation; the prop is a flag.
#include <cstdint>

#include "scene/PlayerEntity.h"

class OfficialEntity : public PlayerEntity {
public:
    explicit OfficialEntity(int32_t index) : PlayerEntity(-1, index) {}

    void AttachWatch(bool mirror) {
        m_watchAttached = true;
        m_watchMirrored = mirror;
        ++m_watchAttaches;
    }
    void DetachWatch() { m_watchAttached = false; }
    bool IsWatchAttached() const { return m_watchAttached; }
    bool IsWatchMirrored() const { return m_watchMirrored; }
    int32_t GetWatchAttachCount() const { return m_watchAttaches; }

private:
    bool m_watchAttached = false;
    bool m_watchMirrored = false;
    int32_t m_watchAttaches = 0;
};
