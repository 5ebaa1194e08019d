#pragma once
// Where the stadium lets the players leave the pitch: its layout code (0
// and 1 behind the one or the other end line, 2 beside the near touch line,
// any other beside the far one). Stand-in until the stadiums' scenes land:
// one code for the match, 0 unless set.
#include <cstdint>

int32_t GetStadiumLayoutCode();
void SetStadiumLayoutCode(int32_t code);
