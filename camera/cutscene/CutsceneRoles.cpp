/*
 * Maps role names to numbers and role numbers to the cut-scene person who plays them. Casting
 * first turns a name into an index of the name table, and the numeric lists in the other functions
 * are indices into that same table. The person's type then depends on the role, the scene group's
 * team choice and what the world says about the AI's state. Crowd and paramedic types also depend
 * on the counters passed in, so for them the order in which a part's actors are cast matters.
 */
#include "camera/cutscene/CutsceneRoles.h"

#include <strings.h>

#include <initializer_list>

#include "camera/cutscene/CutsceneWorld.h"

namespace CutsceneRoles {

namespace {

// The position is the role number, which the header's constants and the literal lists below rely
// on: "REFEREE" is 59 and "PARAMEDIC" 65. Inserting or moving a name would shift the roles after
// it.
constexpr const char* kNames[kRoleCount] = {
    "CAPTAIN A", "OUTFIELD PLAYER A", "GOALIE A", "MANAGER A", "ASSISTANT COACH A", "PHYSIO A", "SUB A",
    "CAPTAIN B", "OUTFIELD PLAYER B", "GOALIE B", "MANAGER B", "ASSISTANT COACH B", "PHYSIO B", "SUB B",
    "GOAL SCORER", "TEAM SCORED OUTFIELD PLAYER", "TEAM SCORED GOALIE", "TEAM SCORED ASSIST",
    "TEAM SCORED MANAGER", "TEAM SCORED ASSISTANT COACH", "TEAM SCORED PHYSIO", "TEAM SCORED SUB",
    "TEAM SCORED CROWD", "TEAM CONCEDED OUTFIELD PLAYER", "TEAM CONCEDED GOALIE", "TEAM CONCEDED MANAGER",
    "TEAM CONCEDED ASSISTANT COACH", "TEAM CONCEDED PHYSIO", "TEAM CONCEDED SUB", "TEAM CONCEDED CROWD",
    "TEAM LOSING OUTFIELD PLAYER", "TEAM LOSING GOALIE", "TEAM LOSING MANAGER", "TEAM LOSING ASSISTANT COACH",
    "TEAM LOSING PHYSIO", "TEAM LOSING SUB", "TEAM LOSING CROWD", "TEAM WON OUTFIELD PLAYER", "TEAM WON GOALIE",
    "TEAM WON MANAGER", "TEAM WON ASSISTANT COACH", "TEAM WON PHYSIO", "TEAM WON SUB", "TEAM WON CROWD",
    "TEAM LOST OUTFIELD PLAYER", "TEAM LOST GOALIE", "TEAM LOST MANAGER", "TEAM LOST ASSISTANT COACH",
    "TEAM LOST PHYSIO", "TEAM LOST SUB", "TEAM LOST CROWD", "PENALTY TAKER", "PENALTY GOALIE",
    "PENALTY TAKER CROWD", "PENALTY GOALIE CROWD", "VIOLATOR", "VIOLATORS MATES", "VICTIM", "VICTIM MATES",
    "REFEREE", "LINESMAN 1", "LINESMAN 2", "STEWARD 1", "STEWARD 2", "CAMERAMAN", "PARAMEDIC", "CROWD A",
    "CROWD B", "SUB 1 ON TEAM A", "SUB 1 OFF TEAM A", "SUB 2 ON TEAM A", "SUB 2 OFF TEAM A", "SUB 3 ON TEAM A",
    "SUB 3 OFF TEAM A", "SUB 1 ON TEAM B", "SUB 1 OFF TEAM B", "SUB 2 ON TEAM B", "SUB 2 OFF TEAM B",
    "SUB 3 ON TEAM B", "SUB 3 OFF TEAM B", "UNIMPORTANT OUTFIELD A", "UNIMPORTANT OUTFIELD B",
    "UNIMPORTANT OUTFIELD WON", "UNIMPORTANT OUTFIELD LOST", "SUB OFF INJURED", "SUB OFF GOALIE",
    "SUB ON FOR INJURED", "FOURTH OFFICIAL", "TROPHY PRESENTER", "PHOTO TEAM A", "PHOTO TEAM B", "IMPORTANT A",
    "IMPORTANT B", "TEAM WON CAPTAIN", "TEAM TROPHY CAPTAIN", "TEAM TROPHY GOALIE", "TEAM TROPHY OUTFIELD",
    "TEAM TROPHY MANAGER", "TEAM TROPHY ASSISTANT COACH", "TEAM TROPHY PHYSIO"};

bool In(int32_t role, std::initializer_list<int32_t> roles) {
    for (int32_t r : roles)
        if (r == role) return true;
    return false;
}

}  // namespace

const char* Name(int32_t role) { return role >= 0 && role < kRoleCount ? kNames[role] : nullptr; }

// An unknown or null name gives the same answer as "CAPTAIN A", so a caller cannot tell the two
// apart from the result.
int32_t Find(const char* name) {
    if (name == nullptr) return 0;
    for (int32_t i = 0; i < kRoleCount; ++i)
        if (strcasecmp(kNames[i], name) == 0) return i;
    return 0;
}

bool IsMatchCharacterRole(int32_t role) {
    return In(role, {0, 1, 2, 7, 8, 9, 14, 15, 16, 17, 23, 24, 30, 31, 37, 38, 44, 45, 51, 52, 55, 56, 57, 58, 80, 81,
                     82, 83, 84, 91, 92, 94, 95, 96});
}

// Tries the role families in turn and returns at the first match. `teamOut` is always written,
// even when the answer is -1; only the crowd roles replace its first value.
int32_t GetCutsceneEntityType(const CutsceneWorld& world, int32_t role, int32_t choice, CastCounters& counters,
                              int32_t& teamOut) {
    const int32_t featured = world.HasAi() ? world.FeaturedTeamId() : 0;
    teamOut = featured == 2 ? 2 : 0;
    const int32_t trophyB = world.AiStateId() == 17 && world.IsTrophyTeamB() ? 1 : 0;
    // Managers and assistants of an unchosen team: the "B" roles and the
    // conceded and losing ones stand on the other side of the featured team.
    int32_t x = choice;
    // A choice of 0 or 1 is used as it stands. With -1 and featured team 0, role 3 gets x = 0 and
    // type 0, while role 10 gets x = 1 and type 1.
    if (choice != 0 && choice != 1) {
        const bool otherSide = In(role, {10, 25, 32, 11, 33});
        x = otherSide ? (featured != 0 ? 0 : 1) : (featured != 0 ? 1 : 0);
    }
    if (In(role, {3, 10, 18, 25, 32, 39})) return 0 + x;
    if (In(role, {4, 11, 19, 33, 40})) return 2 + x;
    // Physios ignore the featured team: without a choice of 0 or 1 both roles give type 5.
    if (role == 5 || role == 12) return 4 + (choice == 0 || choice == 1 ? choice : 1);
    if (role == 97) return 0 + trophyB;
    if (role == 98) return 2 + trophyB;
    if (role == 99) return 4 + trophyB;
    // The first paramedic of a part gets type 6, the next 7. The counter is not bounded here, so
    // keeping to kMaxParamedics is the caller's part.
    if (role == kParamedic) return 6 + counters.paramedics++;
    if (In(role, {22, 29, 36, 43, 50, 53, 54, 66, 67})) {
        int32_t r = role;
        // With the state's flag set, both general crowd roles are treated as the conceding side's
        // crowd.
        if ((role == 66 || role == 67) && world.StateTeamFlag() != 0) r = 29;
        const int32_t scoring = world.GoalScoringTeamIndex();
        const int32_t won = world.CutsceneFeaturedTeam();
        switch (r) {
            case 22: teamOut = scoring; break;
            // The exclusive or swaps teams 0 and 1: when team 1 scored, role 22 means team 1 and
            // role 29 team 0.
            case 29: teamOut = scoring ^ 1; break;
            case 36:
            case 50: teamOut = won ^ 1; break;
            case 43: teamOut = won; break;
            case 53:
            case 66: teamOut = featured; break;
            default: teamOut = featured ^ 1; break;
        }
        // The crowd roles share one run of types whatever their team, so the third crowd person
        // cast gets type 12.
        return 10 + counters.crowd++;
    }
    return -1;
}

}  // namespace CutsceneRoles
