/*
 * Gathers a match's figures and prints them as the closing log lines. Restarts are counted while
 * the match runs, from the state change events the constructor connects to. The ball tallies and
 * the heap figures are copied in by NotePlay and NoteHeap, which MatchProgram::EndAi calls before
 * Ai::ShutDown, so Print can still run afterwards. Print reads each side from the administration,
 * lays the noted tallies over it and leaves the stored figures unchanged.
 */
#include "app/MatchReport.h"

#include "ai/framework/ClassRegistry.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/PassTally.h"
#include "ai/framework/ShotTally.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/EventManager.h"
#include "manage/match/MatchAdmin.h"

namespace {

// The restart kind of a set-piece state's class, -1 for any other state.
int32_t RestartOf(int32_t classId) {
    // The result indexes m_restarts and the names in RestartName, so a new kind needs a case here,
    // an enum value before kRestartKinds and a name.
    switch (classId) {
        case Ai::CLASS_GSKICKOFF: return MatchReport::kKickOff;
        case Ai::CLASS_GSTHROWIN: return MatchReport::kThrowIn;
        case Ai::CLASS_GSGOALKICK: return MatchReport::kGoalKick;
        case Ai::CLASS_GSCORNER: return MatchReport::kCorner;
        case Ai::CLASS_GSFREEKICK: return MatchReport::kFreeKick;
        case Ai::CLASS_GSPENALTY: return MatchReport::kPenalty;
        default: return -1;
    }
}

}  // namespace

// The connection is made for this object's address, so the destructor has to undo it with the same
// object and method.
MatchReport::MatchReport() { EventManager::ms_instance.Connect(this, &MatchReport::OnStateChanged); }

MatchReport::~MatchReport() { EventManager::ms_instance.Disconnect(this, &MatchReport::OnStateChanged); }

// The event connection stays in place, so the restarted match's kick-off is counted from zero.
// Clearing the two noted flags keeps Print from using the figures of the abandoned match.
void MatchReport::Reset() {
    for (int32_t& count : m_restarts) count = 0;
    m_heap = Heap();
    m_heapNoted = false;
    for (Play& play : m_play) play = Play();
    m_playNoted = false;
}

void MatchReport::OnStateChanged(const GameStateChangedEvent& e) {
    // Taken: the set piece hands over to normal play. One given again
    // (a new taker behind a dead ball) or cut short by the end of a
    // period is not counted twice or at all.
    if (e.newId != Ai::CLASS_GSNORMALPLAY) return;
    // The kind comes from the state being left: a corner state followed by normal play adds one to
    // m_restarts[3], while open play states give -1 and add nothing.
    const int32_t kind = RestartOf(e.previousId);
    if (kind >= 0) ++m_restarts[kind];
}

int32_t MatchReport::GetRestarts(int32_t kind) const {
    return kind >= 0 && kind < kRestartKinds ? m_restarts[kind] : 0;
}

const char* MatchReport::RestartName(int32_t kind) {
    // The order must follow the Restart enum. A kind without a name here would leave a null
    // pointer, which Print would hand to %s.
    static const char* const kNames[kRestartKinds] = {"kick-offs", "throw-ins", "goal kicks",
                                                      "corners",   "free kicks", "penalties"};
    return kind >= 0 && kind < kRestartKinds ? kNames[kind] : "";
}

MatchReport::Side MatchReport::ReadSide(const MatchAdmin& admin, int32_t side) {
    // Any value but 1 is read as the home side, which keeps the indexes below, 1 - side among
    // them, at 0 or 1.
    side = side == 1 ? 1 : 0;
    Side s;
    s.goals = side == 0 ? admin.m_homeGoals : admin.m_awayGoals;
    const uint32_t* goals = side == 0 ? admin.m_homeGoalRecords : admin.m_awayGoalRecords;
    // The score can run past the records kept, so both limits are needed. Goals beyond
    // kMaxGoalRecords still count in the score but not as own goals or penalties.
    for (int32_t i = 0; i < s.goals && i < MatchAdmin::kMaxGoalRecords; ++i) {
        if (MatchAdmin::IsOwnGoal(goals[i])) ++s.ownGoals;
        if (MatchAdmin::IsPenaltyGoal(goals[i])) ++s.penaltiesScored;
    }
    // Only scored penalties are known from the records, so taken equals scored until ApplyPlay
    // replaces both.
    s.penalties = s.penaltiesScored;
    s.shotsOnTarget = admin.GetTeamShotsOnTarget(side);
    s.shots = s.shotsOnTarget + admin.GetTeamShotsOffTarget(side);
    // Passes and crosses alike: completed reached a team-mate, the rest an
    // opponent.
    s.passesCompleted = admin.GetTeamStatTotal(side, PlayerMatchStats::kGoodPasses) +
                        admin.GetTeamStatTotal(side, PlayerMatchStats::kGoodCrosses);
    // With 300 good passes, 10 good crosses, 60 bad passes and 20 bad crosses, 310 of 390 are
    // completed and the crosses are 30.
    s.passesTried = s.passesCompleted + admin.GetTeamStatTotal(side, PlayerMatchStats::kBadPasses) +
                    admin.GetTeamStatTotal(side, PlayerMatchStats::kBadCrosses);
    s.crosses = admin.GetTeamStatTotal(side, PlayerMatchStats::kGoodCrosses) +
                admin.GetTeamStatTotal(side, PlayerMatchStats::kBadCrosses);
    s.fouls = admin.GetTeamFouls(side);
    s.yellowCards = admin.GetTeamYellowCards(side);
    s.redCards = admin.GetTeamRedCards(side);
    // A side's corner counter holds the corners it conceded.
    s.corners = admin.m_corners[1 - side];
    s.offsides = admin.GetTeamOffsides(side);
    s.saves = admin.GetTeamStatTotal(side, PlayerMatchStats::kSaves);
    // Summed as doubles, so the division keeps its fraction: 30000 and 20000 frames give 60 per
    // cent. With no frames counted both sides show 0.
    const double total = double(admin.m_possessionFrames[0]) + double(admin.m_possessionFrames[1]);
    s.possession = total > 0 ? 100.0 * admin.m_possessionFrames[side] / total : 0.0;
    return s;
}

MatchReport::Play MatchReport::ReadPlay(const Ai::ShotTally& shots, const Ai::PassTally& passes, int32_t side) {
    using T = Ai::ShotTally;
    side = side == 1 ? 1 : 0;
    Play p;
    p.shots = shots.Get(side, T::kTaken);
    p.goals = shots.Get(side, T::kGoal);
    // Blocked shots are left out here and kept in their own figure.
    p.shotsOnTarget = shots.Get(side, T::kGoal) + shots.Get(side, T::kSaved);
    p.shotsBlocked = shots.Get(side, T::kBlocked);
    p.shotsFromOutside = shots.GetFromOutside(side, T::kTaken);
    // Every cross struck, wherever it ended (a corner is a set piece).
    p.crosses = passes.Get(side, Ai::PassTally::RowFor(Ai::CLASS_PACROSS), Ai::PassTally::kTried);
    p.saves = shots.Get(1 - side, T::kSaved);
    p.penalties = shots.GetPenalties(side, T::kTaken);
    p.penaltiesScored = shots.GetPenalties(side, T::kGoal);
    p.penaltiesSaved = shots.GetPenalties(side, T::kSaved);
    return p;
}

void MatchReport::ApplyPlay(const Play& play, Side& side) {
    // Needs the goals and own goals ReadSide filled in. With 3 goals, 1 own goal and 1 tallied
    // goal, one is untallied, so 8 tallied shots become 9. A negative difference adds nothing.
    const int32_t untallied = side.goals - side.ownGoals - play.goals;
    side.shots = play.shots + (untallied > 0 ? untallied : 0);
    side.shotsOnTarget = play.shotsOnTarget + (untallied > 0 ? untallied : 0);
    side.shotsBlocked = play.shotsBlocked;
    side.shotsFromOutside = play.shotsFromOutside;
    side.crosses = play.crosses;
    side.saves = play.saves;
    side.penalties = play.penalties;
    side.penaltiesScored = play.penaltiesScored;
    side.penaltiesSaved = play.penaltiesSaved;
}

// Takes copies, because the tallies belong to the AI's ball and Print runs after the AI has shut
// down.
void MatchReport::NotePlay(const Ai::ShotTally& shots, const Ai::PassTally& passes) {
    for (int32_t side = 0; side < 2; ++side) m_play[side] = ReadPlay(shots, passes, side);
    m_playNoted = true;
}

void MatchReport::NoteHeap(const Ai::MemMngr& heap) {
    m_heap.highWaterBytes = heap.GetHighWaterBytes();
    m_heap.sizeBytes = heap.GetSize();
    m_heap.highWaterBlocks = heap.GetHighWaterBlocks();
    m_heap.maxBlocks = Ai::MemMngr::kHeaderCount - 1;
    // EndAi notes this before Ai::ShutDown, so blocks released by the shutdown still count as
    // live.
    m_heap.liveBlocks = heap.GetLiveBlockCount();
    m_heapNoted = true;
}

void MatchReport::Print(const MatchAdmin& admin, const std::string& digest) const {
    LogPrintf(kLogInfo, "Match stats: score %d-%d\n", int(admin.m_homeGoals), int(admin.m_awayGoals));
    for (int32_t side = 0; side < 2; ++side) {
        Side s = ReadSide(admin, side);
        // Without noted tallies the administration's figures stand, and blocked shots, shots from
        // outside and saved penalties print as 0.
        if (m_playNoted) ApplyPlay(m_play[side], s);
        LogPrintf(kLogInfo,
                  "Match stats side %d: goals %d (own goals %d); shots %d (on target %d, blocked %d, from outside "
                  "the area %d); passes %d of %d; crosses %d; fouls %d; yellow cards %d; red cards %d; corners %d; "
                  "offsides %d; possession %.1f %%; saves %d; penalties %d (scored %d, saved %d)\n",
                  int(side), s.goals, s.ownGoals, s.shots, s.shotsOnTarget, s.shotsBlocked, s.shotsFromOutside,
                  s.passesCompleted, s.passesTried, s.crosses, s.fouls, s.yellowCards, s.redCards, s.corners,
                  s.offsides, s.possession, s.saves, s.penalties, s.penaltiesScored, s.penaltiesSaved);
    }
    LogPrintf(kLogInfo, "Match stats restarts: %s %d; %s %d; %s %d; %s %d; %s %d; %s %d\n", RestartName(0),
              m_restarts[0], RestartName(1), m_restarts[1], RestartName(2), m_restarts[2], RestartName(3),
              m_restarts[3], RestartName(4), m_restarts[4], RestartName(5), m_restarts[5]);
    // The heap is noted only if it existed when the match ended; otherwise the line carries the
    // digest alone.
    if (m_heapNoted)
        LogPrintf(kLogInfo,
                  "Match stats end: digest %s; AI heap high-water %u of %u bytes; blocks at most %d of %d, "
                  "%d live at the end\n",
                  digest.c_str(), m_heap.highWaterBytes, m_heap.sizeBytes, m_heap.highWaterBlocks,
                  m_heap.maxBlocks, m_heap.liveBlocks);
    else
        LogPrintf(kLogInfo, "Match stats end: digest %s\n", digest.c_str());
}
