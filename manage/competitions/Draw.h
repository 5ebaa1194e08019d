#pragma once
// The draw of a round of a played-out competition by its RANDOMISE method:
// 1 none, 2 a shuffle, 3 to 6 the constrained deal into ties or groups with
// the pair and country rules, 7 the fixed draw of 32, 8 a shuffle inside each
// group, 9 the slot order of the combined round.
#include <cstdint>

class CompHuman;

// The fixed draw of method 7 and the team whose country may have two teams
// in a group.
inline constexpr uint16_t kFixedDraw[32] = {574, 610, 624, 567, 614, 612, 599, 613, 557, 620, 562,
                                            564, 605, 601, 623, 602, 604, 559, 576, 608, 552, 596,
                                            571, 615, 565, 592, 586, 568, 589, 555, 607, 619};
inline constexpr uint16_t kDrawReferenceTeam = 571;

// Rearranges the round's slots (the fixtures are not touched).
void DrawRound(CompHuman& competition, unsigned round);
// How many times the last constrained deal started again.
unsigned LastDrawRestartCount();
