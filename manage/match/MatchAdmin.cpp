/*
 * Keeps the state of the current match from set-up to stored result: its rules, score, periods,
 * shoot-out and player records. Initialise copies the rules from the fixture's round or the
 * friendly's options and adds up earlier legs. AdvanceMatchPeriod is then a state machine, stepped
 * at the end of each period, that uses those rules and the score to choose what is played next.
 * StoreResultInFixture writes the outcome into gAllMatches, and CreateReplay and CreateNextLeg
 * make the fixtures that m_replayNeeded and m_anotherLegNeeded ask for.
 */
#include "manage/match/MatchAdmin.h"

#include <initializer_list>

#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "data/MatchData.h"
#include "data/PlayerLogName.h"
#include "data/StaticTeamData.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/FixtureScheduler.h"
#include "manage/competitions/Match.h"
#include "manage/match/MatchManager.h"
#include "manage/season/SeasonStatistics.h"
#include "platform/Print.h"

MatchAdmin gMatchAdmin;
// While this is null, UpdateFullTimeStats counts its calls but credits no minutes or clean sheets.
MatchAdmin::FullTimeLineupReader MatchAdmin::ms_lineupReader = nullptr;

namespace {

bool RuleIn(int32_t rule, std::initializer_list<int32_t> rules) {
    for (int32_t r : rules)
        if (r == rule) return true;
    return false;
}

}  // namespace

MatchAdmin::MatchAdmin() {
    // Later matches reset the goal counts but not these records, so a reader must stop at the
    // count.
    for (int32_t i = 0; i < kMaxGoalRecords; ++i) m_homeGoalRecords[i] = m_awayGoalRecords[i] = kNoScorer;
}

// Rules run from 1 to 11, and anything else becomes 1, under which a level match ends without
// extra time or a shoot-out. Competition rounds go through here as well as friendlies.
int32_t MatchAdmin::FriendlyGameEndRule(int32_t option) { return option >= 1 && option <= 11 ? option : 1; }

// ---- Set-up ----

int32_t MatchAdmin::Initialise(unsigned fixture) {
    m_fixture = fixture;
    // These defaults come first because each path below fills in only what applies to it; a
    // friendly would otherwise keep the tie and replay settings of the match before.
    m_multiLegDraw = 0;
    m_gameEndRule = 1;
    m_replayGameEndRule = 1;
    m_competitionWinHandled = 0;
    m_multiLegWinner = 0;
    m_numLegs = 1;
    m_pointsToWin = 0;
    m_finalLegExtraTimeHalfLength = 15;
    m_normalTimeWinPoints = m_extraTimeWinPoints = m_penaltiesWinPoints = 3;
    if (fixture == kFriendlyFixture) InitialiseFriendly();
    else InitialiseFixture(fixture);
    // The squads' own match counts start again too.
    for (int32_t side = 0; side < 2; ++side) gMatchManager.GetTeamManager(side).ResetMatchStats();
    m_fullTimeUpdates = 0;
    // The order matters: ResetMatchState zeroes the totals of earlier legs, which
    // AccumulateEarlierLegs then fills using the teams and leg number set above.
    ResetMatchState();
    AccumulateEarlierLegs();
    // The result is stored as simulated unless this is cleared before StoreResultInFixture.
    m_simulated = 1;
    return 1;
}

void MatchAdmin::InitialiseFriendly() {
    m_compNameText = m_roundShortNameText = 0;
    m_homeTeamId = uint16_t(gMatchData.HomeTeam().teamId);
    m_awayTeamId = uint16_t(gMatchData.AwayTeam().teamId);
    m_gameEndRule = FriendlyGameEndRule(gMatchData.matchOption);
    m_compId = 255;
    m_group = 31;
    m_round = 31;
    m_extraTimeHalfLength = 15;
    m_roundType = 1;
    m_roundPhase = 13;
    m_groupNaming = 0;
    // A leg number or tie flag left by the previous match would send the friendly down the
    // two-legged paths.
    m_twoLegged = m_legNumber = m_isReplay = m_isLaterLeg = 0;
}

void MatchAdmin::InitialiseFixture(unsigned fixture) {
    // Reading past the fixture pool would give a match of nobody's.
    if (fixture >= unsigned(AllMatches::kCapacity))
        FatalErrorf("Match administration: fixture %u is outside the fixture table", fixture);
    const Match& f = gAllMatches[fixture];
    Competition* competition = gpSeason->GetCompetition(f.GetCompId());
    // The competition found is accepted only when it carries the fixture's own id; otherwise its
    // description would belong to another competition.
    const CompDesc* desc = competition != nullptr && competition->GetCompId() == f.GetCompId()
                               ? competition->GetDescription()
                               : nullptr;
    // The round number indexes the description further down, so it is checked against the number
    // of rounds here.
    if (desc == nullptr || f.GetRound() >= desc->GetNumRounds())
        FatalErrorf("Match administration: fixture %u belongs to competition %u round %u, which the season lacks",
                    fixture, f.GetCompId(), f.GetRound());
    m_compId = f.GetCompId();
    m_round = f.GetRound();
    m_group = f.GetGroup();
    m_isReplay = f.IsReplay() ? 1 : 0;
    m_legNumber = f.GetLeg();
    // A leg number of 0 marks a single match. Any other sets this flag, so it is also on in ties
    // of three or four legs.
    m_twoLegged = m_legNumber != 0 ? 1 : 0;
    m_homeTeamId = f.GetHomeTeam();
    m_awayTeamId = f.GetAwayTeam();
    m_isLaterLeg = m_twoLegged && f.IsLaterLeg() ? 1 : 0;

    const RoundDesc* round = desc->GetRound(m_round);
    m_compNameText = desc->name + 89;
    m_roundShortNameText = round->GetShortNameTextId();
    m_extraTimeHalfLength = round->etHalfLength;
    m_roundType = round->roundType;
    // A rule outside the table (a custom cup's unset setting) would leave a
    // draw unended: it counts as the draw standing.
    m_gameEndRule = FriendlyGameEndRule(round->gameEndRule);
    m_normalTimeWinPoints = desc->ntWinPoints;
    m_extraTimeWinPoints = desc->etOrGgWinPoints;
    m_penaltiesWinPoints = desc->penaltiesWinPoints;
    m_roundPhase = round->roundPhase;
    gMatchData.flares = desc->flares;
    gMatchData.tickerTape = desc->tickerTape;
    // The round type tells which derived description the cast may assume, so it is tested before
    // either cast.
    if (m_roundType == RoundDesc::kKnockout || m_roundType == RoundDesc::kKnockoutReplays) {
        const auto* knockout = static_cast<const KnockoutRoundDesc*>(round);
        m_groupNaming = 0;
        m_numLegs = knockout->numLegs;
        if (m_numLegs == 1) {
            // Rules 1, 3 and 5 can leave a single knockout match level and ask for a replay, so
            // only they need the replay's own rule. Otherwise it stays 1, for which
            // DecideDrawnReplay does nothing.
            if (RuleIn(m_gameEndRule, {1, 3, 5})) m_replayGameEndRule = knockout->replayGameEndRule;
        } else {
            m_multiLegWinner = knockout->multiLegWinner;
            m_multiLegDraw = knockout->multiLegDraw;
            // A points target has meaning only when the tie is won on points (setting 3).
            if (m_multiLegWinner == 3) m_pointsToWin = knockout->pointsToWin;
        }
        m_finalLegExtraTimeHalfLength = knockout->finalLegEtHalfLength;
    } else {
        m_groupNaming = static_cast<const LeagueRoundDesc*>(round)->groupNaming;
    }
    m_seasonStage = 0;
    m_tableBand = 0;
}

void MatchAdmin::ResetMatchState() {
    m_earlierGoals[0] = m_earlierGoals[1] = 0;
    m_earlierAwayGoals[0] = m_earlierAwayGoals[1] = 0;
    m_earlierPoints[0] = m_earlierPoints[1] = 0;
    const unsigned r = MathUtil::IntFastRand(100);
    // The kicking side starts as the one that does not kick first, because NextShootoutKick
    // changes sides before it answers.
    if (r > 49) {
        m_shootoutFirstSide = 1;
        m_kickingSide = 0;
    } else {
        m_shootoutFirstSide = 0;
        m_kickingSide = 1;
    }
    // The first kick raises this to 0, so shoot-out rounds count from zero.
    m_shootoutRound = -1;
    m_leagueLeader = 0xFFFF;
    m_leagueSize = 0;
    for (int32_t side = 0; side < 2; ++side) {
        m_winningRun[side] = m_losingRun[side] = 0;
        m_perfectRecord[side] = m_winlessRecord[side] = 0;
    }
    m_finalMatch = 0;
    m_competitionWinHandled = 0;
    m_leagueCompetition = 0;
    for (auto& side : m_outcomeFlags)
        for (auto& result : side)
            for (int32_t& flag : result) flag = 0;
    ResetPeriodState();
}

void MatchAdmin::ResetPeriodState() {
    m_anotherLegNeeded = 0;
    m_replayNeeded = 0;
    for (int32_t side = 0; side < 2; ++side) {
        // Records are reset before the count drops to zero. GetSquadFouls adds up the whole array
        // and relies on unused records having been reset.
        for (int32_t i = 0; i < m_numPlayers[side]; ++i) m_players[side][i].Reset();
        m_numPlayers[side] = 0;
    }
    m_winner = kNoWinner;
    m_periodState = 1;
    m_periodCode = kPeriodFirstHalf;
    m_lastPeriodCode = kPeriodFirstHalf;
    m_shootoutGoals[0] = m_shootoutGoals[1] = 0;
    m_minutesPlayed = 0;
    m_extraTimePlayed = 0;
    m_goldenGoalScored = 0;
    m_tieDecided = 0;
    m_homeGoals = m_awayGoals = 0;
    m_abandoned = 0;
    for (uint16_t& counter : m_counters) counter = 0;
    for (int32_t side = 0; side < 2; ++side)
        m_possessionFrames[side] = m_corners[side] = m_ballTouchOffences[side] = 0;
    for (uint32_t& frames : m_territoryFrames) frames = 0;
}

void MatchAdmin::AccumulateEarlierLegs() {
    if (m_fixture >= unsigned(AllMatches::kCapacity) || !m_twoLegged) return;
    // The legs form a ring in leg order; the walk stops at this leg (a ring
    // holds at most four).
    uint16_t link = gAllMatches[m_fixture].GetLink();
    for (int32_t step = 0; step < 4 && link != kNoFixture && link != m_fixture; ++step) {
        const Match& leg = gAllMatches[link];
        // Legs come round in rising order, so one with the same or a higher number means the
        // earlier legs are all counted. In a first leg the walk ends here at once.
        if (leg.GetLeg() >= m_legNumber) break;
        if (m_multiLegWinner == 3) {
            // IsDrawn is false after a shoot-out, so a level leg decided on penalties gives its
            // winner m_penaltiesWinPoints instead of a point to each side.
            if (leg.IsDrawn()) {
                ++m_earlierPoints[0];
                ++m_earlierPoints[1];
            } else {
                const uint8_t points = leg.IsShootout()    ? m_penaltiesWinPoints
                                       : leg.IsExtraTime() ? m_extraTimeWinPoints
                                                           : m_normalTimeWinPoints;
                // Compared by team id, because the sides may have swapped grounds between legs.
                m_earlierPoints[leg.GetIndividualLegWinner() == m_homeTeamId ? 0 : 1] += points;
            }
        } else if (leg.GetHomeTeam() == m_homeTeamId && gMatchData.matchMode != 1) {
            m_earlierGoals[0] += leg.GetHomeGoals();
            m_earlierGoals[1] += leg.GetAwayGoals();
            m_earlierAwayGoals[1] += leg.GetAwayGoals();
        } else {
            // With grounds swapped, today's home team was the visitor, so its goals there also
            // count as away goals. An earlier leg that ended 2-1 for its hosts gives
            // m_earlierGoals {1, 2} and m_earlierAwayGoals {1, 0}.
            m_earlierGoals[1] += leg.GetHomeGoals();
            m_earlierGoals[0] += leg.GetAwayGoals();
            m_earlierAwayGoals[0] += leg.GetAwayGoals();
        }
        link = leg.GetLink();
    }
}

// ---- Periods ----

void MatchAdmin::DecideDrawAfterNormalTime() {
    // Reached only with the score level after 90 minutes. State 6 is a single period of extra
    // time, state 7 the first of two halves; how those end depends on the same rule again in
    // AdvanceMatchPeriod.
    switch (m_gameEndRule) {
        case 1:
            // This only asks for the replay. A replay that is itself level asks for no other; it
            // goes on to DecideDrawnReplay.
            if (IsSingleKnockoutMatch() && !m_isReplay) m_replayNeeded = 1;
            m_periodState = 3;
            m_periodCode = kPeriodMatchOver;
            break;
        case 2:
            m_periodState = 14;
            m_periodCode = kPeriodShootout;
            break;
        case 9:
            m_extraTimePlayed = 1;
            m_periodCode = kPeriodSingleExtraTime;
            m_periodState = 6;
            break;
        case 3: case 4: case 5: case 6: case 7: case 8: case 10: case 11:
            m_extraTimePlayed = 1;
            m_periodCode = kPeriodExtraTimeFirstHalf;
            m_periodState = 7;
            break;
        default: break;
    }
}

void MatchAdmin::DecideDrawnReplay() {
    switch (m_replayGameEndRule) {
        case 2:
            m_periodState = 14;
            m_periodCode = kPeriodShootout;
            break;
        case 4: case 6: case 8: case 11:
            // If the round's own rule has already brought extra time, the replay goes straight to
            // the shoot-out instead of playing it twice. The flag is raised after the test, which
            // needs its old value.
            if (m_extraTimePlayed) {
                m_periodCode = kPeriodShootout;
                m_periodState = 14;
            } else {
                m_periodCode = kPeriodExtraTimeFirstHalf;
                m_periodState = 10;
            }
            m_extraTimePlayed = 1;
            break;
        // Any other rule leaves the replay over and level.
        default: break;
    }
}

void MatchAdmin::DecideTieAfterFinalLeg() {
    switch (m_multiLegWinner) {
        case 1:
        case 2:
            // Raised even when extra time follows, since no leg comes after this one;
            // StoreResultInFixture then records which side took the tie. Settings 1 and 2 differ
            // in IsTieDecided, where only 1 counts away goals.
            m_tieDecided = 1;
            if (IsTieDecided()) {
                SetTieWinner();
                m_periodCode = kPeriodMatchOver;
            } else {
                StartTieExtraTime();
            }
            break;
        case 3: DecidePointsTie(); break;
        default: break;
    }
}

void MatchAdmin::StartTieExtraTime() {
    // State 5 is a shoot-out for the tie and sets m_winner when it ends, unlike state 14. Setting
    // 6 stops here with nothing more played.
    switch (m_multiLegDraw) {
        case 1:
            m_periodState = 5;
            m_periodCode = kPeriodShootout;
            break;
        case 6: m_periodCode = kPeriodMatchOver; break;
        case 2: case 3: case 4: case 5: case 7: case 8: case 9:
            m_extraTimePlayed = 1;
            m_periodCode = kPeriodTieExtraTimeFirstHalf;
            m_periodState = 12;
            break;
        default: break;
    }
}

// Counts the points as if the match ended with the present score: 3-1 from earlier legs becomes
// 4-2 when it is level. Shoot-out points are not included; DecidePointsTie adds those itself.
void MatchAdmin::CountTiePoints(int32_t& home, int32_t& away) const {
    home = m_earlierPoints[0];
    away = m_earlierPoints[1];
    if (m_homeGoals == m_awayGoals) {
        ++home;
        ++away;
        return;
    }
    const int32_t points = m_extraTimePlayed ? m_extraTimeWinPoints : m_normalTimeWinPoints;
    (m_homeGoals > m_awayGoals ? home : away) += points;
}

void MatchAdmin::DecidePointsTie() {
    int32_t home, away;
    if (HasShootoutGoals()) {
        home = m_earlierPoints[0];
        away = m_earlierPoints[1];
        (m_shootoutGoals[1] < m_shootoutGoals[0] ? home : away) += m_penaltiesWinPoints;
    } else {
        CountTiePoints(home, away);
    }
    // With a target of 4 and three points for a win, a win and a draw make 4-1 and end the tie. A
    // win each makes 3-3, which asks for another leg while legs remain, and for extra time or a
    // shoot-out after the last.
    if (home >= m_pointsToWin || away >= m_pointsToWin) {
        m_tieDecided = 1;
        m_winner = away < home ? m_homeTeamId : m_awayTeamId;
        m_periodCode = kPeriodMatchOver;
    } else if (m_legNumber < m_numLegs) {
        m_anotherLegNeeded = 1;
        m_periodCode = kPeriodMatchOver;
    } else {
        m_tieDecided = 1;
        StartTieExtraTime();
    }
}

// m_periodState says which rules apply at the end of the period, while m_periodCode is what
// callers are told. Several states share a code: 7 and 10 are both a first half of extra time, the
// latter in a replay. Cases that break reach the check at the bottom, and those that return skip
// it.
int32_t MatchAdmin::AdvanceMatchPeriod() {
    // The last code keeps naming the final period actually played after the match is over.
    if (m_periodCode != kPeriodMatchOver) m_lastPeriodCode = m_periodCode;
    const bool goalsEqual = m_homeGoals == m_awayGoals;
    switch (m_periodState) {
        case 1:
            m_minutesPlayed = 45;
            m_periodState = 2;
            m_periodCode = kPeriodSecondHalf;
            return m_periodCode;
        case 2:
            m_minutesPlayed += 45;
            if (goalsEqual) {
                DecideDrawAfterNormalTime();
            } else {
                m_periodCode = kPeriodMatchOver;
                m_periodState = 3;
            }
            break;
        case 3: m_periodCode = kPeriodMatchOver; break;
        case 5:
            m_tieDecided = 1;
            // A shoot-out for a tie gives the tie's winner directly, as the aggregate is level.
            m_winner = m_shootoutGoals[1] < m_shootoutGoals[0] ? m_homeTeamId : m_awayTeamId;
            m_periodCode = kPeriodMatchOver;
            return m_periodCode;
        case 6:
            m_minutesPlayed += m_extraTimeHalfLength;
            if (IsSingleKnockoutMatch() && goalsEqual && !m_isReplay) m_replayNeeded = 1;
            m_periodCode = kPeriodMatchOver;
            m_periodState = 3;
            break;
        case 7:
            m_minutesPlayed += m_extraTimeHalfLength;
            // Under these rules a lead at half-time of extra time ends the match: rule 4 with
            // 15-minute halves stops at 105 minutes. Rules 5 and 6 always play the second half.
            if (!goalsEqual && RuleIn(m_gameEndRule, {3, 4, 7, 8, 10, 11})) {
                m_periodCode = kPeriodMatchOver;
                m_periodState = 3;
            } else {
                m_periodCode = kPeriodExtraTimeSecondHalf;
                m_periodState = 8;
            }
            break;
        case 8:
            m_minutesPlayed += m_extraTimeHalfLength;
            // Of the rules that come here, 4, 6, 8 and 11 settle a level score by shoot-out; 3, 5,
            // 7 and 10 leave it level, with a replay for a first meeting in a single knockout
            // match.
            if (goalsEqual && RuleIn(m_gameEndRule, {4, 6, 8, 11})) {
                m_periodCode = kPeriodShootout;
                m_periodState = 14;
            } else {
                if (IsSingleKnockoutMatch() && goalsEqual && !m_isReplay) m_replayNeeded = 1;
                m_periodCode = kPeriodMatchOver;
                m_periodState = 3;
            }
            break;
        case 10:
            m_minutesPlayed += m_extraTimeHalfLength;
            if (!goalsEqual && RuleIn(m_gameEndRule, {3, 4, 7, 8, 10, 11})) {
                m_periodCode = kPeriodMatchOver;
            } else {
                m_periodCode = kPeriodExtraTimeSecondHalf;
                m_periodState = 11;
            }
            return m_periodCode;
        case 11:
            m_minutesPlayed += m_extraTimeHalfLength;
            // A replay still level after extra time always goes to the shoot-out, whatever the
            // rule.
            if (!goalsEqual) {
                m_periodCode = kPeriodMatchOver;
            } else {
                m_periodCode = kPeriodShootout;
                m_periodState = 14;
            }
            return m_periodCode;
        case 12:
            // Ties have their own length of extra time, separate from the one for single matches.
            m_minutesPlayed += m_finalLegExtraTimeHalfLength;
            // AddHomeGoal or AddAwayGoal has already set the winner in this case.
            if (m_goldenGoalScored) {
                m_periodCode = kPeriodMatchOver;
            } else if (m_multiLegDraw == 4 && IsTieDecided()) {
                SetTieWinner();
                m_periodCode = kPeriodMatchOver;
            } else {
                m_periodCode = kPeriodTieExtraTimeSecondHalf;
                m_periodState = 13;
            }
            return m_periodCode;
        case 13:
            m_minutesPlayed += m_finalLegExtraTimeHalfLength;
            // When both halves leave the tie undecided, settings 6 to 9 end it here and the rest
            // go to the shoot-out in state 5.
            if (IsTieDecided()) {
                SetTieWinner();
                m_periodCode = kPeriodMatchOver;
            } else if (RuleIn(m_multiLegDraw, {6, 7, 8, 9})) {
                m_periodCode = kPeriodMatchOver;
            } else {
                m_periodCode = kPeriodShootout;
                m_periodState = 5;
            }
            return m_periodCode;
        case 14:
            // m_winner is not set here: GetWinningTeamId reads the shoot-out goals instead.
            m_periodCode = kPeriodMatchOver;
            return m_periodCode;
        default:
            // A state outside the table stays as it is.
            return m_periodCode;
    }
    // A match that ends in state 3 is looked at once more: the tie it
    // closes, or a drawn replay, may still go on.
    if (m_periodState == 3 && m_periodCode == kPeriodMatchOver) {
        if (m_roundType == RoundDesc::kKnockout) {
            if (m_twoLegged && m_isLaterLeg)
                DecideTieAfterFinalLeg();
            else if (!m_twoLegged && m_homeGoals == m_awayGoals && m_isReplay && !HasShootoutGoals())
                DecideDrawnReplay();
        } else if (m_roundPhase == 20 && m_twoLegged && m_isLaterLeg) {
            // These replace whatever set-up read for the tie: away goals separate a level
            // aggregate (1), and failing that both halves of extra time are played, then a
            // shoot-out (3).
            m_multiLegWinner = 1;
            m_multiLegDraw = 3;
            DecideTieAfterFinalLeg();
        }
    }
    return m_periodCode;
}

bool MatchAdmin::IsGoldenGoalPeriod() const {
    // Limited to the states of extra time.
    if (!RuleIn(m_periodState, {6, 7, 8, 10, 11, 12, 13})) return false;
    // Three settings may ask for it: the replay's, the tie's and the match's own. Those that do
    // not apply keep their defaults of 1 and 0, which are in none of these tests.
    return RuleIn(m_replayGameEndRule, {3, 4, 9}) || m_multiLegDraw == 2 || RuleIn(m_gameEndRule, {3, 4, 9});
}

bool MatchAdmin::IsSilverGoalPeriod() const {
    if (!RuleIn(m_periodState, {6, 7, 8, 10, 11, 12, 13})) return false;
    return RuleIn(m_replayGameEndRule, {10, 11}) || m_multiLegDraw == 5 || RuleIn(m_gameEndRule, {10, 11});
}

bool MatchAdmin::HasExtraTimeRule() const {
    return RuleIn(m_replayGameEndRule, {3, 4, 9, 10, 11}) || RuleIn(m_multiLegDraw, {2, 3, 4, 5}) ||
           RuleIn(m_gameEndRule, {3, 4, 5, 6, 9, 10, 11});
}

// ---- Score ----

int32_t MatchAdmin::ClampGoalMinute(int32_t minute) const {
    // Keeps a goal within its period, so that added time does not read as the next one: minute 47
    // of the first half is stored as 45 and minute 93 of the second as 90. Minute 0 becomes 1, and
    // a period code without a cap leaves the minute alone.
    if (minute == 0) return 1;
    int32_t cap = -1;
    switch (m_periodCode) {
        case 1: cap = 45; break;
        case 2: cap = 90; break;
        case 3: case 4: case 6: cap = 105; break;
        case 5: case 7: cap = 120; break;
        default: break;
    }
    return cap >= 0 && minute > cap ? cap : minute;
}

void MatchAdmin::AddGoal(uint8_t& count, uint32_t* records, int16_t scorer, int32_t minute, bool ownGoal,
                         bool penalty) {
    // The counts are bytes: past 250 the last record is overwritten and the
    // count stays at 250.
    if (count >= kMaxGoalRecords) count = kMaxGoalRecords - 1;
    const uint32_t clamped = uint32_t(ClampGoalMinute(minute)) & 0xFFu;
    // Bits 0-15 hold the scorer, 16-23 the minute, bit 24 an own goal and bit 28 a penalty: player
    // 300 with a penalty in minute 90 gives 0x105A012C. The cast through uint16_t keeps a negative
    // id from spilling into the minute.
    records[count] = uint32_t(uint16_t(scorer)) | (clamped << 16) | (ownGoal ? 1u << 24 : 0u) | (penalty ? 1u << 28 : 0u);
    ++count;
}

// The goal counts for the home side whoever scored it; for an own goal the scorer is an away
// player.
void MatchAdmin::AddHomeGoal(int16_t scorer, int32_t minute, bool ownGoal, bool penalty) {
    AddGoal(m_homeGoals, m_homeGoalRecords, scorer, minute, ownGoal, penalty);
    // Under draw setting 2, a goal in these periods settles the tie at once, and IsTieDecided is
    // true from then on whatever the aggregate.
    if ((m_periodCode == 6 || m_periodCode == 7) && m_multiLegDraw == 2) {
        m_goldenGoalScored = 1;
        m_winner = m_homeTeamId;
    }
}

void MatchAdmin::AddAwayGoal(int16_t scorer, int32_t minute, bool ownGoal, bool penalty) {
    AddGoal(m_awayGoals, m_awayGoalRecords, scorer, minute, ownGoal, penalty);
    if ((m_periodCode == 6 || m_periodCode == 7) && m_multiLegDraw == 2) {
        m_goldenGoalScored = 1;
        m_winner = m_awayTeamId;
    }
}

void MatchAdmin::GetAggregateScore(int32_t& homeTotal, int32_t& awayTotal, int32_t& homeAwayGoals,
                                   int32_t& awayAwayGoals) const {
    homeTotal = m_homeGoals + m_earlierGoals[0];
    awayTotal = m_awayGoals + m_earlierGoals[1];
    // Today's goals are away goals for the visitors only. After an earlier 2-1 defeat away, a 1-0
    // home win makes the totals 2-2 and the away goals 1-0, which puts the home team through under
    // setting 1.
    homeAwayGoals = m_earlierAwayGoals[0];
    awayAwayGoals = m_earlierAwayGoals[1] + m_awayGoals;
}

// Tells how many goals the side needs to stop being behind, 0 when it is not behind; in a tie this
// looks past the present score.
int32_t MatchAdmin::GetGoalDeficit(int32_t side) const {
    side = Side(side);
    if (!m_twoLegged) {
        const int32_t d = side == 0 ? m_awayGoals - m_homeGoals : m_homeGoals - m_awayGoals;
        return d > 0 ? d : 0;
    }
    if (m_multiLegWinner == 3) {
        const int32_t own = side == 0 ? m_homeGoals : m_awayGoals;
        const int32_t other = side == 0 ? m_awayGoals : m_homeGoals;
        const int32_t ownPoints = m_earlierPoints[side], otherPoints = m_earlierPoints[1 - side];
        if (other < own) return 0;
        int32_t d = other - own;
        // The other side is one point short of the target, so even a draw would give it the tie
        // and drawing level is not enough. With a target of 4 and points of 0-3, a level score
        // gives a deficit of 1.
        if (ownPoints < otherPoints && otherPoints == m_pointsToWin - 1) ++d;
        return d;
    }
    int32_t home, away, homeAway, awayAway;
    GetAggregateScore(home, away, homeAway, awayAway);
    if (side == 1) {
        if (home < away) return 0;
        int32_t d = home - away;
        // The goals the visitors need are away goals too, so they are added before comparing.
        // After 2-2 in the first leg and 1-0 to the home side today, one goal makes 3-3 but leaves
        // away goals at 2-1, so the answer is 2.
        if (m_multiLegWinner == 1 && d + awayAway < homeAway) ++d;
        return d;
    }
    if (away < home) return 0;
    int32_t d = away - home;
    // The home side's goals today are no away goals, so the two counts are compared as they stand.
    if (m_multiLegWinner == 1 && homeAway < awayAway) ++d;
    return d;
}

bool MatchAdmin::IsTieDecided() const {
    // These come before any counting, as a shoot-out leaves the aggregate level.
    if (HasShootoutGoals() || m_goldenGoalScored) return true;
    if (m_multiLegWinner == 3) {
        int32_t home, away;
        CountTiePoints(home, away);
        return home >= m_pointsToWin || away >= m_pointsToWin;
    }
    int32_t home, away, homeAway, awayAway;
    GetAggregateScore(home, away, homeAway, awayAway);
    if (home != away) return true;
    return m_multiLegWinner == 1 && homeAway != awayAway;
}

void MatchAdmin::SetTieWinner() {
    // A points tie is won on points: its aggregate holds this match alone,
    // which a draw that completes the points would leave without a winner.
    if (m_multiLegWinner == 3) {
        int32_t home, away;
        CountTiePoints(home, away);
        if (home != away) m_winner = home > away ? m_homeTeamId : m_awayTeamId;
        return;
    }
    int32_t home, away, homeAway, awayAway;
    // If neither the aggregate nor the away goals separate the teams, m_winner keeps the value it
    // had.
    GetAggregateScore(home, away, homeAway, awayAway);
    if (home > away) m_winner = m_homeTeamId;
    else if (away > home) m_winner = m_awayTeamId;
    else if (m_multiLegWinner == 1 && homeAway > awayAway) m_winner = m_homeTeamId;
    else if (m_multiLegWinner == 1 && awayAway > homeAway) m_winner = m_awayTeamId;
}

int32_t MatchAdmin::GetWinningTeamId() const {
    // The shoot-out is asked first because the goals are level whenever there was one.
    if (HasShootoutGoals()) return m_shootoutGoals[1] < m_shootoutGoals[0] ? m_homeTeamId : m_awayTeamId;
    // In a tie this is the winner of the tie, which may be the team that lost this match.
    if (m_twoLegged) return m_winner;
    // A level score without a shoot-out gives the away team, so a draw must be ruled out
    // beforehand.
    return m_awayGoals < m_homeGoals ? m_homeTeamId : m_awayTeamId;
}

// ---- Shoot-out ----

void MatchAdmin::NextShootoutKick(int32_t& side, int32_t& round, bool peekOnly) {
    // The side changes first, and the round goes up when the turn is back with the side that kicks
    // first. If that is side 0, successive calls give side 0 round 0, side 1 round 0, side 0 round
    // 1.
    const uint16_t oldSide = m_kickingSide;
    const int16_t oldRound = m_shootoutRound;
    m_kickingSide = uint16_t(m_kickingSide + 1 >= 2 ? 0 : m_kickingSide + 1);
    if (m_kickingSide == m_shootoutFirstSide) ++m_shootoutRound;
    side = m_kickingSide;
    round = m_shootoutRound;
    // A peek reports the next kick and then puts both values back, so the following real call
    // gives the same answer.
    if (peekOnly) {
        m_kickingSide = oldSide;
        m_shootoutRound = oldRound;
    }
}

bool MatchAdmin::IsShootoutDecided(int32_t h, int32_t a) const {
    // m_kickingSide is the side that kicked last, so this is to be asked after a kick and before
    // the next NextShootoutKick. `left` is the number of kicks the trailing side still has.
    const int32_t k = m_kickingSide, r = m_shootoutRound, f = m_shootoutFirstSide;
    if (h == a) return false;
    int32_t left;
    if (h > a) {
        // The home side kicked first and has just kicked, so the away side still has this round's
        // kick. At 4-1 in round index 3 it has 5 - 3 = 2 kicks for three goals, which decides it;
        // at 3-1 it goes on. From round index 5 each round stands alone, with one kick left to
        // answer or none.
        if (f == 0 && k == 0)
            left = r < 5 ? 5 - r : 1;
        else
            left = r <= 4 ? 4 - r : 0;
        return left < h - a;
    }
    if (f == 1 && k == 1)
        left = r < 5 ? 5 - r : 1;
    else
        left = r <= 4 ? 4 - r : 0;
    return left < a - h;
}

int32_t MatchAdmin::GetShootoutWinner() const {
    // Gives -1 while the trailing side can still catch up.
    if (!IsShootoutDecided(m_shootoutGoals[0], m_shootoutGoals[1])) return -1;
    return m_shootoutGoals[1] >= m_shootoutGoals[0] ? 1 : 0;
}

// ---- Players and totals ----

PlayerMatchStats* MatchAdmin::AddPlayerMatchStats(int16_t playerId, int32_t side) {
    if (side != 0 && side != 1) return nullptr;
    // A wrong side or a full list gives null, so the result must be tested. An existing record is
    // not looked for: adding a player twice makes two records, and FindPlayerMatchStats returns
    // the first.
    if (m_numPlayers[side] >= kMaxPlayerRecords) return nullptr;
    PlayerMatchStats& record = m_players[side][m_numPlayers[side]++];
    record.SetPlayerId(playerId);
    record.SetTeamId(side == 0 ? m_homeTeamId : m_awayTeamId);
    return &record;
}

PlayerMatchStats* MatchAdmin::FindPlayerMatchStats(int16_t playerId, int32_t side) {
    if (side != 0 && side != 1) return nullptr;
    // Only the low 15 bits of the id are compared, so -1 is looked up as 0x7FFF.
    for (int32_t i = 0; i < m_numPlayers[side]; ++i)
        if (m_players[side][i].GetPlayerId() == (playerId & 0x7FFF)) return &m_players[side][i];
    return nullptr;
}

uint16_t MatchAdmin::GetTeamStatTotal(int32_t side, int32_t type) const {
    side = Side(side);
    uint32_t total = 0;
    for (int32_t i = 0; i < m_numPlayers[side]; ++i) total += m_players[side][i].GetStat(type);
    return uint16_t(total);
}

uint16_t MatchAdmin::GetTeamRedCards(int32_t side) const {
    // Reds for a second yellow and straight reds are separate statistics, and a team's total needs
    // both.
    return uint16_t(GetTeamStatTotal(side, PlayerMatchStats::kSecondYellowReds) +
                    GetTeamStatTotal(side, PlayerMatchStats::kReds));
}

uint16_t MatchAdmin::GetSquadFouls(int32_t side) const {
    side = Side(side);
    uint32_t total = 0;
    for (const PlayerMatchStats& record : m_players[side]) total += record.GetStat(PlayerMatchStats::kFouls);
    return uint16_t(total);
}

// ---- The end of the match and the result ----

void MatchAdmin::UpdateFullTimeStats() {
    ++m_fullTimeUpdates;
    // Every player on the pitch plays to the match's last minute (90, more
    // after extra time); those who went off had theirs set then.
    const int32_t finalMinute = m_minutesPlayed > 0 ? m_minutesPlayed : 2 * GetMinutesPerHalf();
    if (ms_lineupReader == nullptr) return;
    for (int32_t side = 0; side < 2; ++side) {
        FullTimeLineup lineup;
        // A side without a line-up is skipped, and the other is still updated.
        if (!ms_lineupReader(side, lineup)) continue;
        const bool cleanSheet = (side == 0 ? m_awayGoals : m_homeGoals) == 0;
        TeamManager& manager = gMatchManager.GetTeamManager(side);
        for (int32_t i = 0; i < lineup.count && i < FullTimeLineup::kMaxPlayers; ++i) {
            PlayerMatchStats* record = manager.GetPlayerMatchStats(lineup.playerIds[i]);
            if (record == nullptr) continue;
            // Only a keeper in the full-time line-up gets the clean sheet, not one who went off
            // earlier.
            if (lineup.keeper[i] && cleanSheet) record->IncrementStat(PlayerMatchStats::kCleanSheets);
            record->SetMinutesPlayed(finalMinute);
        }
    }
}

void MatchAdmin::AbandonMatch(int32_t losingSide) {
    m_abandoned = 1;
    if (m_legNumber == m_numLegs) SetTieWinner();
    AwardForfeitResult(losingSide);
    // Comes after the forfeit goals, so that clean sheets follow the awarded score.
    UpdateFullTimeStats();
}

void MatchAdmin::AwardForfeitGoal(int32_t side) {
    // The awarded goals go to whoever holds place 10. The minute of 90 is still clamped to the
    // current period, so it is stored as 45 in a first half.
    const int16_t scorer = gMatchManager.GetTeamManager(side).GetPlayer(10);
    if (side == 1)
        AddAwayGoal(scorer, 90, false, false);
    else
        AddHomeGoal(scorer, 90, false, false);
    // The other side's keeper is charged with the goal, if he has a record.
    if (PlayerMatchStats* keeper = gMatchManager.GetTeamManager(1 - side).GetKeeperMatchStats())
        keeper->IncrementStat(PlayerMatchStats::kGoalsConceded);
}

void MatchAdmin::AwardForfeitResult(int32_t losingSide) {
    const int32_t s = Side(losingSide);
    const int32_t w = 1 - s;
    auto goals = [&](int32_t side) { return int32_t(side == 0 ? m_homeGoals : m_awayGoals); };
    // A side at the 250-goal limit cannot be passed: the loop stops there.
    auto full = [&] { return goals(w) >= kMaxGoalRecords; };
    if (!m_twoLegged || m_multiLegWinner == 3) {
        // One goal ends a golden goal period. Otherwise goals are added until the winner leads
        // this match: from 0-2 down it takes three, for 3-2.
        if (IsGoldenGoalPeriod()) {
            AwardForfeitGoal(w);
        } else {
            while (goals(w) <= goals(s) && !full()) AwardForfeitGoal(w);
        }
        if (m_multiLegWinner == 3) {
            // Stepping through the remaining periods lets DecidePointsTie count the points and
            // settle the tie. The limit of 16 steps ends the loop should the match-over code not
            // come up.
            for (int32_t step = 0; step < 16; ++step) {
                const int32_t code = AdvanceMatchPeriod();
                if (code == kPeriodMatchOver) break;
                if (code == kPeriodTieExtraTimeFirstHalf) AwardForfeitGoal(w);
            }
        }
    } else if (m_legNumber == m_numLegs) {
        int32_t total[2], away[2];
        GetAggregateScore(total[0], total[1], away[0], away[1]);
        // In the last leg the aggregate has to be won: a side 1-3 behind over the tie gets three
        // goals, for 4-3. The totals are read again after each goal because the loop tests them.
        while (total[w] <= total[s] && !full()) {
            AwardForfeitGoal(w);
            GetAggregateScore(total[0], total[1], away[0], away[1]);
        }
    } else {
        const bool bothHuman = gpSeason->IsHumanTeam(gMatchData.HomeTeam().teamId) &&
                               gpSeason->IsHumanTeam(gMatchData.AwayTeam().teamId);
        // In an earlier leg the award is a fixed number of goals on top of the score, 3 between
        // two human teams and 10 otherwise.
        for (int32_t i = bothHuman ? 3 : 10; i > 0 && !full(); --i) AwardForfeitGoal(w);
    }
}

void MatchAdmin::StoreResultInFixture() {
    // A match outside the fixture pool has no record to write to.
    if (m_fixture >= unsigned(AllMatches::kCapacity)) return;
    Match& f = gAllMatches[m_fixture];
    f.SetPlayed(true);
    f.SetHomeGoals(m_homeGoals);
    f.SetAwayGoals(m_awayGoals);
    if (HasShootoutGoals()) f.SetShootoutScore(m_shootoutGoals[0], m_shootoutGoals[1]);
    // The side is worked out from the fixture's home team, so m_winner must be settled before the
    // result is stored.
    if (m_tieDecided) f.SetTieToAwaySide(m_winner != f.GetHomeTeam());
    if (m_extraTimePlayed) f.SetExtraTime(true);
    f.SetSimulated(m_simulated != 0);
}

void MatchAdmin::RecordHumanTeamStatistics() {
    for (int32_t side = 0; side < 2; ++side) {
        const uint16_t team = side == 0 ? m_homeTeamId : m_awayTeamId;
        // Only teams run by a human have these statistics kept; with two of them in the match,
        // each is recorded from its own side.
        if (!gpSeason->IsHumanTeam(team)) continue;
        gSeasonStatistics.StoreLastMatchStats(team, m_players[side]);
        const int32_t goalsFor = side == 0 ? m_homeGoals : m_awayGoals;
        const int32_t goalsAgainst = side == 0 ? m_awayGoals : m_homeGoals;
        // The result is 0 for a win, 1 for a defeat and 2 for a draw. A shoot-out turns a draw
        // into one of the others: 1-1 with 4-3 on penalties records 0 for the home team and 1 for
        // the away team.
        int result = 2;
        if (goalsFor != goalsAgainst) {
            result = goalsFor > goalsAgainst ? 0 : 1;
        } else if (HasShootoutGoals()) {
            const bool homeWon = m_shootoutGoals[1] < m_shootoutGoals[0];
            result = homeWon == (side == 0) ? 0 : 1;
        }
        gSeasonStatistics.RecordResult(team, unsigned(goalsFor), unsigned(goalsAgainst), result,
                                       GetTeamYellowCards(side), GetTeamRedCards(side));
    }
}

uint16_t MatchAdmin::CreateFollowingFixture() {
    if (m_fixture >= unsigned(AllMatches::kCapacity)) return kNoFixture;
    // This reference stays good across CreateMatch because the pool is a fixed array that does not
    // move.
    const Match& f = gAllMatches[m_fixture];
    Competition* competition = gpSeason->GetCompetition(f.GetCompId());
    // The teams swap grounds. The new fixture starts out on this match's day, and is handed to the
    // scheduler only when its competition is found.
    Match* next = CreateMatch(f.GetDay(), f.GetAwayTeam(), f.GetHomeTeam(), f.GetCompId(), f.GetRound(), kNoGroup);
    if (competition != nullptr && competition->GetCompId() == f.GetCompId())
        FixtureScheduler::AddAndScheduleMatch(next->Index(), *competition);
    return next->Index();
}

void MatchAdmin::CreateNextLeg() {
    const uint16_t next = CreateFollowingFixture();
    if (next == kNoFixture) return;
    Match& f = gAllMatches[m_fixture];
    // The new leg must take over this leg's link before that link is overwritten. With leg 2
    // pointing to leg 1, the ring becomes 2, 3, 1; in the other order leg 3 would point to itself.
    gAllMatches[next].SetLegLink(f.GetLink(), uint8_t(f.GetLeg() + 1));
    f.SetLegLink(next, f.GetLeg());
}

void MatchAdmin::CreateReplay() {
    const uint16_t replay = CreateFollowingFixture();
    if (replay == kNoFixture) return;
    // Both fixtures are linked, so the replay can be found from the first match and the first
    // match from the replay.
    gAllMatches[replay].SetReplayOf(uint16_t(m_fixture));
    gAllMatches[m_fixture].SetReplayedBy(replay);
}

void MatchAdmin::LogResult() const {
    const StaticTeamData* teams[2] = {gMatchManager.GetTeamManager(0).GetTeamData(),
                                      gMatchManager.GetTeamManager(1).GetTeamData()};
    platform::Printf("Match: final score %u-%u (%s v %s), %u minutes", m_homeGoals, m_awayGoals,
                     TeamLogName(teams[0], int16_t(m_homeTeamId)).c_str(),
                     TeamLogName(teams[1], int16_t(m_awayTeamId)).c_str(), m_minutesPlayed);
    if (HasShootoutGoals()) platform::Printf(", shoot-out %u-%u", m_shootoutGoals[0], m_shootoutGoals[1]);
    platform::Printf("\n");
    for (int32_t side = 0; side < 2; ++side) {
        const uint32_t* records = side == 0 ? m_homeGoalRecords : m_awayGoalRecords;
        const int32_t count = side == 0 ? m_homeGoals : m_awayGoals;
        // Stops at the count, since records beyond it may be left from an earlier match.
        for (int32_t i = 0; i < count; ++i) {
            // An own goal's scorer plays for the other side.
            const int32_t club = IsOwnGoal(records[i]) ? 1 - side : side;
            platform::Printf("Match: %s goal %d: %s, minute %d%s%s\n", side == 0 ? "home" : "away", i + 1,
                             PlayerLogName(teams[club], int16_t(GoalScorer(records[i]))).c_str(),
                             GoalMinute(records[i]), IsOwnGoal(records[i]) ? ", own goal" : "",
                             IsPenaltyGoal(records[i]) ? ", penalty" : "");
        }
    }
}
