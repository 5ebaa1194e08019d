#pragma once
// The automatic replay's director as the match sets it up. Stand-in until
// the replays land: it keeps the replay kind word (0 goal, 1 booking or
// other, 2 dead ball).
#include <cstdint>

class ReplayDirector {
public:
    static ReplayDirector& Instance();
    int32_t GetReplayKind() const { return m_kind; }
    void SetReplayKind(int32_t kind) { m_kind = kind; }

private:
    int32_t m_kind = -1;
};
