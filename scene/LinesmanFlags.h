#pragma once
// The linesmen's flags, as the match's event props make them: a held model
// (scene/HeldModelEntity.h) in each linesman's hand, made when the linesman's
// entity first exists and made again on a new one, on a flag picture drawn
// from the six, added to the scene graph at the held models' priority (22)
// with its hand-swap handler on the linesman's skeleton. A missing or hidden
// linesman shows no flag.
#include <cstdint>

class AiAnimEntity;
class HeldModelEntity;

class LinesmanFlags {
public:
    static constexpr int kFlags = 2;

    // Prepares the flag pictures' shaders (while the match's shaders load).
    LinesmanFlags();
    ~LinesmanFlags();
    LinesmanFlags(const LinesmanFlags&) = delete;
    LinesmanFlags& operator=(const LinesmanFlags&) = delete;

    // Flag i in linesman i's hand (null: none). The scene graph updates the
    // flags; without a graph this call does.
    void Follow(int i, const AiAnimEntity* linesman);
    HeldModelEntity* Flag(int i) const { return i >= 0 && i < kFlags ? m_flags[i] : nullptr; }
    bool IsShown(int i) const;

private:
    void Release(int i);

    HeldModelEntity* m_flags[kFlags] = {};
    bool m_inGraph[kFlags] = {};
};
