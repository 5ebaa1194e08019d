#pragma once
// What the match AI's core asks of the code around it: ball play, team play,
// set pieces, the match administration and the program that runs the match.
// Those libraries sit above the core and link to it, so the core reaches them
// through these interfaces: each library registers its implementation in a
// static initialiser, and until one has registered the default answers stand
// (nothing happens, no receiver, first half, the match is over).
#include <cstdint>

#include "core/Vector3.h"

class XmlNode;

namespace Ai {

class Ball;
class BallTrajectory;
class BallUserContext;
class Character;
class FormationPosition;
class Game;
class GameState;
class Player;
class PlayerAction;
class PlayerRole;
class Team;
class TeamFormation;
class TeamRole;

// Ball play: the reception arbitration, the trajectory cache and the ball
// user's shared tactics.
class BallPlayServices {
public:
    virtual ~BallPlayServices() = default;
    // The player's ball-use context (none without ball play); a remade one
    // carries the old one's picture and references over.
    virtual BallUserContext* CreateBallUserContext(Player* player) {
        (void)player;
        return nullptr;
    }
    virtual BallUserContext* RemakeBallUserContext(Player* player, BallUserContext& old) {
        (void)player, (void)old;
        return nullptr;
    }
    virtual void StartUpTactics() {}
    virtual void ShutDownTactics() {}
    virtual void CreateTrajectoryCache() {}
    virtual void DestroyTrajectoryCache() {}
    virtual void InvalidateTrajectories() {}
    virtual void CreateReceiverCore() {}
    virtual void DestroyReceiverCore() {}
    virtual void ResetReceiverCore() {}
    // The per-frame update; the receiver core runs it only while active.
    virtual void UpdateReceiverCore() {}
    // The shot-outcome report: 1 own goal, 2 golden goal, 8 silver goal with
    // the score level, 9 goal, 3 wide (without a player).
    virtual void ReportShotOutcome(int32_t outcome, Player* player, bool ownGoal, const Vector3& position,
                                   float speed) {
        (void)outcome, (void)player, (void)ownGoal, (void)position, (void)speed;
    }
    // The character winning the race to the ball, or null.
    virtual Character* GetReceptionWinner() { return nullptr; }
    // The side's receiver, or null.
    virtual Character* GetReceiver(int32_t side) {
        (void)side;
        return nullptr;
    }
    // The race winner's predicted interception point: 1 and the point when
    // the arbitration has a fresh prediction, else 0 and nothing written.
    virtual int32_t GetPredictedInterceptPos(Vector3& position) {
        (void)position;
        return 0;
    }
    virtual int32_t IsReceiver(const Character* character) {
        (void)character;
        return 0;
    }
    // Takes the character out of the arbitration's receiver entries.
    virtual void ReleaseReceiver(Character* character, int32_t flag) { (void)character, (void)flag; }
    // Non-zero when the pair must not collide.
    virtual int32_t TestReceiverPair(const Character* mover, const Character* other) {
        (void)mover, (void)other;
        return 0;
    }
    // A pass action's receiver (or null) and the target it keeps; false for
    // an action that is not a pass.
    virtual bool GetPassTarget(const PlayerAction* pass, Player*& receiver, Vector3& target) {
        (void)pass, (void)receiver, (void)target;
        return false;
    }

    // The AI ball's reception: start, stop, whether one runs, the time until
    // which a start waits (9e20 none), and the notice that the ball was
    // played.
    virtual void StartReception() {}
    virtual void StopReception() {}
    virtual bool IsReceptionActive() { return false; }
    virtual float GetReceptionSuspension() { return 9e20f; }
    virtual void SetReceptionSuspension(float until) { (void)until; }
    virtual void OnBallPlayed(Character* character, bool flag) { (void)character, (void)flag; }
    // A player plays the loose ball while a reception runs (its counts).
    virtual void NoteReceptionTouch(Character* character) { (void)character; }
    // The AI ball's own trajectory, made on the AI heap with a reference
    // held by the ball; null without ball play.
    virtual BallTrajectory* MakeBallTrajectory(Ball& ball) {
        (void)ball;
        return nullptr;
    }
    // Resets the trajectory and computes it for the ball's flight from its
    // start over the horizon.
    virtual void RefreshBallTrajectory(BallTrajectory* trajectory, float horizon) { (void)trajectory, (void)horizon; }
    virtual void ReleaseBallTrajectory(BallTrajectory* trajectory) { (void)trajectory; }
    // The ball's velocity a ball-collision action kept when it was made;
    // false for another action.
    virtual bool GetCollisionBallVelocity(const PlayerAction* action, Vector3& velocity) {
        (void)action, (void)velocity;
        return false;
    }
    // A ball control made by the loser of an air duel, who contests the
    // winner's ball; false for any other action.
    virtual bool IsContestedControl(const PlayerAction* action) {
        (void)action;
        return false;
    }
    // A control action's touch: its kind, requested, forced and hurried
    // flags; false for another action.
    virtual bool GetControlTouch(const PlayerAction* action, int32_t& touchKind, bool& requested, bool& forced,
                                 bool& hurried) {
        (void)action, (void)touchKind, (void)requested, (void)forced, (void)hurried;
        return false;
    }
};

// Team play: the tackle support, the opponent distance table and the
// tackling anger.
class TeamPlayServices {
public:
    virtual ~TeamPlayServices() = default;
    virtual void InitTackleSupportTables() {}
    virtual void CreateTackleSupport() {}
    virtual void FreeTackleSupport() {}
    // The pending challenge's per-frame check.
    virtual void CheckPendingChallenge() {}
    // The tackle contact waits for a tackle's winner to take the ball: no
    // reception starts meanwhile.
    virtual bool IsTackleWinnerPending() { return false; }
    // The tackle contact hears of every touch of the ball.
    virtual void OnBallTouched(Character* character) { (void)character; }
    // The player's nearest opponent (team play asks its opponent distance
    // table; this plain search serves without it); null without one.
    virtual Player* FindNearestOpponent(const Player* player);
    // Tied up by a tackle or blocking a shot; nobody is, until tackling.
    virtual bool IsTackledOrBlockingShot(const Player* player) {
        (void)player;
        return false;
    }
    // The receiver core's hook tackle that keeps a ball in play: set up
    // strictly (it must pass its approach) or along its aim; false when it
    // cannot be played.
    virtual bool SetUpKeepInTackle(PlayerAction* tackle, bool strict) {
        (void)tackle, (void)strict;
        return false;
    }
    // The team's formation and each player's formation position are made,
    // set up and driven through team play; null without it.
    virtual TeamFormation* CreateFormation(Team* team) {
        (void)team;
        return nullptr;
    }
    virtual void DeleteFormation(TeamFormation* formation) { (void)formation; }
    // Match start, after the players are made.
    virtual void InitFormation(TeamFormation* formation) { (void)formation; }
    // The line-up or the management formation changed.
    virtual void ReloadFormation(TeamFormation* formation) { (void)formation; }
    // A routine team role's entry and update.
    virtual void SetUpFormationForTeamRole(TeamFormation* formation, TeamRole* role) { (void)formation, (void)role; }
    virtual void UpdateFormation(TeamFormation* formation) { (void)formation; }
    virtual FormationPosition* CreateFormationPosition(Player* player) {
        (void)player;
        return nullptr;
    }
    virtual void CreateOpponentDistances() {}
    virtual void DeleteOpponentDistances() {}
    virtual void ResetOpponentDistances() {}
    virtual void MarkOpponentDistancesStale() {}
    // Every game-state entry: the shared tackle record's pending word and the
    // tackling anger are cleared.
    virtual void OnStateEntered() {}
    // The end of the AI update: the contest pair runs.
    virtual void UpdateTacklingAnger() {}
    // A pass or a shot was struck: the other side's defenders may react.
    virtual void NotifyShot(Player* striker) { (void)striker; }
    // The run-in test: 1 when the two are (or now become) the contest pair,
    // which leaves them out of further run-in handling.
    virtual int32_t TryStartContest(Player* mover, Player* other) {
        (void)mover, (void)other;
        return 0;
    }
};

// What the markers show of a set piece: the taker of the awarded team's
// front team role, his aim (only for a taker role with an aim record) and
// the targets.
struct SetPieceAimView {
    Player* taker = nullptr;
    bool takerRole = false;  // the taker is in a set-piece taker's role
    bool hasAim = false;
    int32_t aimFlag = 0;
    Vector3 aimDirection;
    float powerFraction = 0.0f;
    bool zoneSelection = false;  // the taker chooses by icons
};

// Set pieces: a match that starts in a set piece is entered through a dead
// ball. Answers the state to enter; the default enters the set piece as it is.
class SetPieceServices {
public:
    static constexpr int32_t kTargetSlots = 4;

    virtual ~SetPieceServices() = default;
    virtual GameState* WrapStartingSetPiece(Game& game, GameState* setPiece, int32_t awardedSide);
    // The goalkeeper's receiving role, reached by ball play's reception:
    // whether the keeper may take the ball in his hands (without set pieces
    // never), whether his role gives up the ball to play it as a field
    // player, the role's per-frame decision (a one-shot action, or null)
    // and whether it claimed the ball (the reception then lets his entry go).
    virtual bool KeeperMayHandleBall(const Player* keeper) {
        (void)keeper;
        return false;
    }
    virtual bool KeeperShouldClaimLooseBall(PlayerRole* role) {
        (void)role;
        return true;
    }
    virtual PlayerAction* KeeperDecide(PlayerRole* role) {
        (void)role;
        return nullptr;
    }
    virtual bool KeeperCheckClaim(PlayerRole* role) {
        (void)role;
        return false;
    }
    // Whether the keeper's claim of this flight of the ball still holds (a
    // block or miss waiting, or a ball he let go running out): he is then no
    // candidate of its reception.
    virtual bool KeeperHasClaimedBall(const Player* keeper) {
        (void)keeper;
        return false;
    }
    // At AI start-up: what the keepers share across a match starts afresh.
    virtual void StartUpKeepers() {}
    // False when the state is no set piece.
    virtual bool GetAimView(GameState* state, SetPieceAimView& view) {
        (void)state, (void)view;
        return false;
    }
    // The target markers of the style (0 targets a player has taken, 1 free
    // ones the taker's zone reaches): how many positions were written.
    virtual int32_t GetTargetMarkers(GameState* state, int32_t style, Vector3 positions[kTargetSlots]) {
        (void)state, (void)style, (void)positions;
        return 0;
    }
    // The team a set-piece state names, null for any other state.
    virtual Team* GetSetPieceTeam(const GameState& state) {
        (void)state;
        return nullptr;
    }
    // The direction a set-piece state gives the kick.
    virtual Vector3 GetSetPieceDirection(const GameState& state) {
        (void)state;
        return Vector3(-1.0f, -1.0f, -1.0f, 1.0f);
    }
    // A set-piece team role's phase (0 before the kick, 1 and 2 while it is
    // taken) and taker; -1 and null for any other role.
    virtual int32_t GetTeamRolePhase(const TeamRole& role) {
        (void)role;
        return -1;
    }
    virtual Player* GetSetPieceTaker(const TeamRole& role) {
        (void)role;
        return nullptr;
    }
    // A free-kick team role's wall as the ball bounces off it: the places of
    // its first and last members and the role's reference point (where the
    // kick is taken); false when the role has no wall.
    virtual bool GetWallLine(const TeamRole& role, Vector3& first, Vector3& last, Vector3& reference) {
        (void)role, (void)first, (void)last, (void)reference;
        return false;
    }
    // The zone readers: kind 0 corners, 1 free kicks, 2 goal kicks, each
    // given its parsed document's root.
    virtual void ReadZones(int32_t kind, XmlNode* root) { (void)kind, (void)root; }
    // The penalty taker's power meter (0 to 100), 0 without one.
    virtual float GetPenaltyMeterValue() { return 0.0f; }
};

// The period the AI clock times: its starting match minute, its code and the
// extra-time half lengths in minutes.
struct MatchPeriodFacts {
    int32_t startMinute = 0;
    int32_t periodCode = 1;
    int32_t extraTimeHalfMinutes = 15;
    int32_t finalLegExtraTimeHalfMinutes = 15;
};

// What the match outcome is decided from.
struct MatchResultFacts {
    bool presetDecided = false;
    int32_t presetWinnerTeamId = -1;
    int32_t homeTeamId = -1;
    int32_t lastPeriodCode = 1;  // the period just played (9: the shoot-out)
    int32_t shootoutWinner = -1;  // -1 open, 0 home, 1 away
    int32_t homeGoals = 0;
    int32_t awayGoals = 0;
};

// One substitution slot of a side: who goes off, who comes on, and whether
// it has been carried out.
struct SubstitutionSlot {
    int16_t playerOff = -1;
    int16_t playerOn = -1;
    bool carriedOut = false;
};

// A sending-off as the match manager is told of it.
struct SendingOff {
    int16_t playerId = 0;
    int32_t side = 0;
    int32_t outcome = 0;
};

class ManagementServices {
public:
    static constexpr int32_t kMaxSubstitutionSlots = 5;

    virtual ~ManagementServices() = default;
    virtual MatchPeriodFacts GetPeriodFacts() { return {}; }
    virtual int32_t GetPreviousPeriodCode() { return 1; }
    virtual bool IsGoldenGoalPeriod() { return false; }
    virtual bool IsSilverGoalPeriod() { return false; }
    // A goal in the match record: home or away, scorer, match minute and the
    // own-goal and penalty bits.
    virtual void RecordGoal(bool home, int16_t playerId, int32_t minute, bool ownGoal, bool penalty) {
        (void)home, (void)playerId, (void)minute, (void)ownGoal, (void)penalty;
    }
    virtual void AddShootoutGoal(int32_t side) { (void)side; }
    virtual bool CanMakeSubstitution(int32_t side) {
        (void)side;
        return true;
    }
    virtual void ClearCompletedSubstitutions(int32_t side) { (void)side; }
    // Fills up to kMaxSubstitutionSlots slots; answers how many.
    virtual int32_t GetRequestedSubstitutions(int32_t side, SubstitutionSlot* slots) {
        (void)side, (void)slots;
        return 0;
    }
    virtual void OnSendingOff(const SendingOff& sendingOff) { (void)sendingOff; }
    // The per-player match statistics by stat type; -1 when the player has
    // no record. Adding stays within the field's width.
    virtual int32_t GetPlayerStat(int32_t side, int16_t playerId, int32_t type) {
        (void)side, (void)playerId, (void)type;
        return -1;
    }
    virtual void SetPlayerStat(int32_t side, int16_t playerId, int32_t type, int32_t value) {
        (void)side, (void)playerId, (void)type, (void)value;
    }
    virtual void SetMinutesPlayed(int32_t side, int16_t playerId, int32_t minute) {
        (void)side, (void)playerId, (void)minute;
    }
    // Team counters kept by the match administration.
    virtual void AddPossessionFrame(int32_t side) { (void)side; }
    // 0: the ball in the third the home side attacks, 1: the away side's,
    // 2: the middle third.
    virtual void AddTerritoryFrame(int32_t third) { (void)third; }
    virtual void AddCorner(int32_t side) { (void)side; }
    virtual void AddBallTouchOffence(int32_t side) { (void)side; }
    virtual int32_t GetPossessionFrames(int32_t side) {
        (void)side;
        return 0;
    }
    virtual int32_t GetCornerCount(int32_t side) {
        (void)side;
        return 0;
    }
    // A side's total of one statistic over its players (6 shots on target,
    // 10 crosses completed, 17 offsides).
    virtual int32_t GetTeamStatTotal(int32_t side, int32_t type) {
        (void)side, (void)type;
        return 0;
    }
    virtual int32_t GetGoals(int32_t side) {
        (void)side;
        return 0;
    }
    // The match administration's match-kind index (the receivers' reaction
    // table) and the game's reaction option (1 to 4; 0 none).
    virtual int32_t GetMatchKindIndex() { return 0; }
    virtual int32_t GetReactionOption() { return 0; }
    virtual void UpdateFullTimeStats() {}
    // The next period's code; 8 when the match is over.
    virtual int32_t AdvanceMatchPeriod() { return 8; }
    virtual MatchResultFacts GetResultFacts() { return {}; }
    // The match manager's squad-change handler (disconnect: true).
    virtual void ConnectSquadChanges(bool disconnect) { (void)disconnect; }
    // The side's team manager: its strategy (0 to 5), captain, score and
    // formation (three line counts).
    virtual int32_t GetStrategy(int32_t side) {
        (void)side;
        return 0;
    }
    virtual void SetStrategy(int32_t side, int32_t strategy) { (void)side, (void)strategy; }
    virtual int16_t GetCaptain(int32_t side) {
        (void)side;
        return -1;
    }
    virtual int32_t GetScore(int32_t side) {
        (void)side;
        return 0;
    }
    virtual void GetFormation(int32_t side, int32_t lines[3]) {
        (void)side;
        lines[0] = 4, lines[1] = 4, lines[2] = 2;
    }
    // The side's formation settings by third (0 defence, 1 midfield, 2
    // attack): the next player id after the iterator (start at -1; it moves
    // over the third's positions 0 to 4; -1 at the end), the sub-formation
    // flag of a position (-1 none) and the sub-formation's stack start (-1
    // none).
    virtual int32_t GetNextPlayerIdInThird(int32_t side, int32_t third, int32_t& iterator) {
        (void)side, (void)third;
        iterator = 5;
        return -1;
    }
    virtual int32_t GetPlayerFlagInThird(int32_t side, int32_t third, int32_t position) {
        (void)side, (void)third, (void)position;
        return -1;
    }
    virtual int32_t GetThirdStackStart(int32_t side, int32_t third) {
        (void)side, (void)third;
        return -1;
    }
    // Steps to the next (or previous) formation of the catalogue; false when
    // the current one is not listed.
    virtual bool StepFormation(int32_t side, bool forward, int32_t lines[3]) {
        (void)side, (void)forward, (void)lines;
        return false;
    }
    // The database id of the player on the pitch at the index, -1 for none.
    virtual int16_t GetOnPitchPlayerId(int32_t side, int32_t index) {
        (void)side, (void)index;
        return -1;
    }

    // ---- Substitutions and line-up changes ----
    // Substitutions waiting for the next restart.
    virtual bool HasPendingSubstitutions() { return false; }
    // A computer side's pending substitution that the match manager holds
    // back past a goal.
    virtual bool IsSubstitutionHeldBack(int32_t side) {
        (void)side;
        return false;
    }
    // The substitutions of the side that are ready to be carried out; fills
    // up to kMaxSubstitutionSlots slots and answers how many.
    virtual int32_t GetReadySubstitutions(int32_t side, SubstitutionSlot* slots) {
        (void)side, (void)slots;
        return 0;
    }
    // Carries the side's ready substitutions out on the pitch, then (once
    // the presentation is over) in the squad lists.
    virtual void PerformSubstitutions(int32_t side) { (void)side; }
    virtual void CompleteSubstitutions(int32_t side) { (void)side; }
    // Whether the line-up changed since the AI last read it; asking clears it.
    virtual bool HasLineupChange() { return false; }
    // The on-pitch index the match manager names on the side for a booking
    // presentation's opponent, -1 for none.
    virtual int32_t GetBookingWitnessIndex(int32_t side) {
        (void)side;
        return -1;
    }
    // The database id the team manager names for a set-piece role: 0 free
    // kicks, 1 penalties, 2 and 3 corners on either side, 4 captain.
    virtual int16_t GetSetPieceTaker(int32_t side, int32_t role) {
        (void)side, (void)role;
        return -1;
    }

    // ---- Competition and season tests at the end of a match ----
    // The match's game type (1 exhibition ... 4 a challenge match).
    virtual int32_t GetGameType() { return 1; }
    // The match administration's competition flag.
    virtual bool IsCompetitionMatch() { return false; }
    // Whether the result decides a competition that a human team takes part
    // in and the win has not been handled yet.
    virtual bool DoesResultDecideCompetition() { return false; }
    virtual void SetCompetitionWinHandled() {}
    // 1 league, 2 cup; 0 none.
    virtual int32_t GetCompetitionKind() { return 0; }
    virtual int32_t GetWinningTeamId() { return -1; }
    virtual int32_t GetLeagueLeaderTeamId() { return -1; }
    virtual bool IsHumanTeam(int32_t teamId) {
        (void)teamId;
        return false;
    }
    // The season's flag for the current match (its end goes to the season's
    // in-game menus).
    virtual bool IsSeasonMatch() { return false; }
    // The side that fell below the minimum of players loses the match.
    virtual void RecordAbandonment(int32_t side) { (void)side; }
    // Goals the scoring side still needs (aggregate-aware); 0 when level.
    virtual int32_t GetRemainingDeficit(int32_t side) {
        (void)side;
        return 0;
    }
    // The tie's aggregate goals of the side minus the other's (this match
    // and earlier legs).
    virtual int32_t GetAggregateGoalDifference(int32_t side) {
        (void)side;
        return 0;
    }
    // The side that takes the next shoot-out kick, without taking it.
    virtual int32_t PeekNextShootoutKick() { return 0; }
    // The next shoot-out kick's side and round (rounds count from 0); the
    // turn is taken unless peeking.
    virtual void NextShootoutKick(int32_t& side, int32_t& round, bool peekOnly) {
        (void)peekOnly;
        side = 0;
        round = 0;
    }
    // The shoot-out's winner (0 home, 1 away) once the kicks taken decide
    // it, -1 while it is open.
    virtual int32_t GetShootoutWinner() { return -1; }
    // The round of the next shoot-out kick (0 the first), without taking it.
    virtual int32_t PeekShootoutRound() { return 0; }
};

// The program running the match: its frame length and its requests.
class ProgramServices {
public:
    virtual ~ProgramServices() = default;
    virtual float GetSecondsPerFrame() { return 1.0f / 60.0f; }
    // The run logs every step ("--log steps"): the AI's decisions are
    // printed as they are made.
    virtual bool IsLoggingSteps() { return false; }
    virtual void RequestMenus() {}
    virtual void RequestMode(int32_t mode) { (void)mode; }
    // The end of a match that stays in the match program: the in-game menus
    // of the set (10 a season's, 12 a challenge's) are made and opened; the
    // controller is the one the menus answer to, -1 for any.
    virtual void OpenInGameMenus(int32_t set, int32_t controller) { (void)set, (void)controller; }
};

struct GameServices {
    // Null entries fall back to the defaults.
    static void Register(BallPlayServices* services);
    static void Register(TeamPlayServices* services);
    static void Register(SetPieceServices* services);
    static void Register(ManagementServices* services);
    static void Register(ProgramServices* services);

    static BallPlayServices& BallPlay();
    static TeamPlayServices& TeamPlay();
    static SetPieceServices& SetPieces();
    static ManagementServices& Management();
    static ProgramServices& Program();
};

}  // namespace Ai

namespace Ai {

// The action chooser's steps in the match's life. The chooser plugs its
// functions in here; null entries are skipped.
struct ActionChooserHooks {
    // Start-up: read the knowledge map and start loading both sides' files.
    void (*loadKnowledge)(Game& game) = nullptr;
    // Match start: hand over the knowledge names, wait for the reads, start
    // the chooser and free the buffers.
    void (*startChooser)(Game& game) = nullptr;
    // Match end, unless the match restarts.
    void (*stopChooser)() = nullptr;
    // Every AI update: the chosen actions of computer sides.
    void (*applyChosenActions)(Game& game) = nullptr;
    // The AI's pause (true) and resume (false) hold the chooser's frame calls.
    void (*holdFrames)(bool hold) = nullptr;
};

extern ActionChooserHooks gActionChooserHooks;

}  // namespace Ai
