#pragma once
// The host setting FOOTBALL_SUBSTITUTE=SIDE:MINUTE (SIDE 0 home, 1 away;
// MINUTE 0 to 120): at the first live match frame at or after that match
// minute the side asks to bring on its first substitute for its last
// outfield starter, as a manager choosing the swap on the substitutions
// screen would. The match then carries it out at its next stoppage. It
// forces no outcome of play; tests use it to see a substitution's whole
// flow in a short match.
#include <cstdint>

class ForcedSubstitution {
public:
    // Unset: none. A malformed value stops the program with status 64
    // (handled by the caller: false and the message).
    static bool Parse(const char* value, int32_t* side, int32_t* minute);
    // Reads the setting once.
    ForcedSubstitution();
    ForcedSubstitution(int32_t side, int32_t minute) : m_side(side), m_minute(minute) {}
    // Once a live frame: true on the frame the request is made.
    bool Update(int32_t matchMinute);
    bool Armed() const { return m_side >= 0 && !m_done; }

private:
    int32_t m_side = -1;
    int32_t m_minute = 0;
    bool m_done = false;
};
