#pragma once
// The hundred roles a cut-scene's characters play ("TYPE" of an actor, the
// "role" of a clip's children) and which cut-scene person, if any, plays
// each: managers, assistants, physios, paramedics, the crowd and the trophy's
// presenter come from the cut-scene people; players and officials from the
// match.
#include <cstdint>

class CutsceneWorld;

namespace CutsceneRoles {

constexpr int32_t kRoleCount = 100;
constexpr int32_t kParamedic = 65;
constexpr int32_t kReferee = 59;
constexpr int32_t kSubOffGoalie = 85;
constexpr int32_t kSubOnForInjured = 86;
constexpr int32_t kFourthOfficial = 87;
constexpr int32_t kTrophyPresenter = 88;
// A part casts at most this many crowd people (types 10 to 21) and
// paramedics (types 6 to 9).
constexpr int32_t kMaxCrowdActors = 12;
constexpr int32_t kMaxParamedics = 4;

// The role's name, or null outside 0-99.
const char* Name(int32_t role);
// The role named (without regard to case); 0 for a name outside the table.
int32_t Find(const char* name);
// Whether the match's characters play the role (the AI's choice).
bool IsMatchCharacterRole(int32_t role);

// The counters one part's casting keeps.
struct CastCounters {
    int32_t crowd = 0;
    int32_t paramedics = 0;
};

// The cut-scene person's type for the role with the scene group's
// featured-team choice (-1, 0 or 1), or -1 when the match's characters or
// nobody plays it. Crowd and paramedic roles take the next type of their
// run and move the counter on; `teamOut` is the team whose person is meant.
int32_t GetCutsceneEntityType(const CutsceneWorld& world, int32_t role, int32_t choice, CastCounters& counters,
                              int32_t& teamOut);

}  // namespace CutsceneRoles
