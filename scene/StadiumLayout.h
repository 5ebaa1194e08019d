#pragma once
// Where the stadium lets the players leave the pitch: its layout code (0
// and 1 behind the one or the other end line, 2 beside the near touch line,
// any other beside the far one). One code for the match, set from the
// picked stadium's tunnel when the match is built; 0 unless set.
#include <cstdint>

int32_t GetStadiumLayoutCode();
void SetStadiumLayoutCode(int32_t code);

// The code of a stadium's tunnel position (0 in a corner, 1 under the near
// stand, 2 under the far one, -1 unknown): the players leave where the
// tunnel is, a corner tunnel and an unknown one behind the positive-x end
// line (code 0).
int32_t StadiumLayoutCodeForTunnel(int32_t tunnelPosition);
