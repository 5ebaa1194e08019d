#pragma once
// Stand-in for the controller screens until they land: only the flag the
// end-of-match token award reads. The front end clears it when it takes its
// snapshot of the pads' sides and users for a match; the in-game pad screen
// will set it when a pad's side or user differs from that snapshot.
class PadMenu {
public:
    static bool m_ConfigModified;
};
