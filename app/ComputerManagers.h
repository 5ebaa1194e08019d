#pragma once
// The computer sides' managers during a match. Once each shown minute of
// live play every computer side weighs its late tactical change (from
// minute 70: a step of its formation towards attack when it is level or
// behind, towards defence when it leads, and the substitute the new shape
// calls for; a second change later). The match carries a substitution out
// at its next stoppage. Injured men are replaced as they are hurt, through
// the squad's own injury handling, not here.
#include <cstdint>

class ComputerManagers {
public:
    // Once a live frame with the shown match minute; true on the frames a
    // side asks for a substitution (logged).
    bool Update(int32_t matchMinute);

private:
    int32_t m_minute = -1;
};
