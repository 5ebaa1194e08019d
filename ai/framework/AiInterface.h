#pragma once
// The one door through which the rest of the game reads the match AI: the
// camera and cut-scenes, replays, sound, the crowd, the on-screen display,
// pad vibration and the scene's entities. Almost everything is a read-only
// query of the AI game, its state, teams and players, the clock and the
// pitch; a few operations act (refreshing a team, rebuilding controllers,
// loading the set-piece zone files, skipping a cut-scene). The one piece of
// state of its own is the weighted point of interest the camera follows.
//
// One instance, made by the AI's start-up and destroyed by its shut-down;
// the queries are asked only while a match runs, on the main thread.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

class PlayerEntity;

namespace Ai {

class ClassRecord;
class Player;
class Team;

class Interface {
public:
    static Interface* m_pInstance;

    static void Create();
    static void Destroy();

    // On the main heap.
    Interface();

    // ---- State and flow ----
    int32_t GetStateId() const;
    const ClassRecord& GetStateInfo() const;
    int32_t GetNextStateId() const;
    int32_t IsSetPiece() const;
    int32_t IsPenaltyShootOut() const;
    // 0 or 1 for the team whose possession state is "in possession", else -1.
    int32_t GetTeamInPossession() const;
    int32_t GetPossessingTeam() const { return GetTeamInPossession(); }
    int32_t GetLastControllingTeamId() const;
    int32_t IsBallUseBlocked() const;
    // The pad menu changed the pad assignment: the controllers are rebuilt.
    static void RebuildControllers();
    // Asked by every controller update while CROSS is held: skips the
    // current cut-scene when neither team has a human controller.
    static void SkipCutsceneWithoutHumans();
    // How many cut-scenes have been skipped that way.
    static int32_t GetCutsceneSkipCount();
    int32_t CanSkipAutoReplay(int32_t pad) const;
    int32_t IsReplayRecordable() const;

    // ---- Cut-scenes (the defaults until the cut-scene states answer) ----
    void GetKeyPlayerEntity(PlayerEntity*& entity) const;
    int32_t GetCutsceneFeaturedTeam() const;
    int32_t GetGoalScoringTeamIndex() const;
    int32_t GetGoalCelebrationVariant() const;
    int32_t GetGoalScoredInfo() const;
    Vector3 GetBookingPosition() const;
    int32_t IsStateTeamAway() const;
    // A team flag carried by the states of one family (the away team's
    // states), else 0.
    int32_t GetStateTeamFlag() const { return IsStateTeamAway(); }
    // The entity of the character the current cut-scene state casts for an
    // actor role; null outside the cut-scene states. ClearCutsceneActors
    // forgets the characters chosen so far.
    PlayerEntity* SelectCutsceneActorEntity(int32_t role) const;
    void ClearCutsceneActors() const;
    // An official's entity by index (0 the referee, 1 and 2 the assistants);
    // null without officials.
    PlayerEntity* GetOfficialEntity(int32_t index) const;

    // ---- Set pieces ----
    Vector3 GetSetPieceDirection() const;
    int32_t GetSetPieceTeamId() const;
    int32_t GetKickOffTeamId() const;
    int32_t GetSetPieceTeamSide() const;
    // Remembers the side after the set piece has ended.
    int32_t GetSetPieceDefendingSide();
    // The pad of the taker's controller, 8 for a computer taker, -1 outside
    // set pieces.
    int32_t GetSetPieceTakerPad() const;
    // The taker's entity, remembered after the set piece has ended.
    void GetSetPieceTakerEntity(PlayerEntity*& entity);
    int32_t IsSetPieceInFirstPhase() const;
    int32_t IsSetPieceUnderway() const;
    // The last goal kick's taker has passed his wait (until the next one).
    int32_t IsGoalKickTaken() const;
    int32_t GetSetPieceShotState(int32_t& shooting) const;
    int32_t IsSetPieceTakerShooting() const;
    int32_t IsSetPieceShotInFlight() const;
    int32_t HasSetPieceTakerJustActed() const;
    float GetSetPieceTakerPowerFraction() const;
    float GetPenaltyMeterValue() const;
    int32_t IsInZipMode() const;
    // The set piece's taker is in its first phase (he has not started his
    // run); `striking` tells whether his activity already strikes the ball.
    int32_t IsSetPieceTakerReady(int32_t& striking) const;
    int32_t IsSetPieceTakerReady() const {
        int32_t striking = 0;
        return IsSetPieceTakerReady(striking);
    }
    // The taker's activity strikes the ball (a pass or a shot).
    int32_t IsSetPieceTakerKicking() const;
    // The taker's set piece is under way (phase 1 or 2).
    int32_t IsSetPieceTakerActing() const;
    // The ball still carries the striking action of the last kick.
    int32_t IsSetPieceKickLive() const;
    // The ball is off the ground (its centre above its radius).
    int32_t IsBallInAir() const;
    // The ball lies less than 35 m from the centre of the goal line the
    // set-piece team attacks.
    int32_t IsThreateningFreeKick() const;
    // Hands the corner, free-kick and goal-kick zone documents to their
    // readers; called when the in-game program is built.
    static void LoadZoneFiles();

    // ---- Teams and players ----
    void RefreshTeamFormation(int32_t team);
    void RefreshTeamLineUp(int32_t team);
    int32_t GetTeamSide(int32_t team) const;
    int32_t GetPlayerCount(int32_t team) const;
    Player* FindTeamPlayer(int16_t playerId, int32_t team) const;
    PlayerEntity* GetPlayerEntity(int16_t playerId, int32_t team) const;
    Vector3 GetPlayerPosition(int32_t team, int16_t playerId) const;
    // Metres from the player of that id in `team` to the nearest player of
    // the other team; kNoOpponentDistance when either is missing.
    static constexpr float kNoOpponentDistance = 9.0e20f;
    float GetNearestOpponentDistance(int16_t playerId, int32_t team) const;
    // Group 0 and 1 the teams' players, 2 the officials; 0 beyond them.
    PlayerEntity* GetCharacterEntity(int32_t group, int32_t index) const;
    // The pad of the controller driving the player, -1 when none or when no
    // match runs. Static: the pads' vibration (in the engine core, below the
    // AI) holds it as a function, so it answers through a hook that the
    // instance sets while it lives.
    static int GetControllingPad(int16_t playerId, int team) {
        return ms_padQuery ? ms_padQuery(playerId, team) : -1;
    }
    int32_t GetPlayerControllingPad(int16_t playerId, int32_t team) const;
    // The id of the player the team's first pad (in pad order) controls,
    // -1 when no pad controls one of its players.
    int32_t GetSelectedPlayerId(int32_t team) const;
    int32_t TeamHasHumanController(int32_t team) const;
    int32_t HasFewerControllerSlotsThanPlayers() const;
    int32_t HasFewerAwayControllersThanPlayers() const;
    float GetPlayerCondition(int32_t team, int16_t playerId) const;
    int32_t IsPlayerHurt(int32_t team, int16_t playerId) const;
    int32_t IsPlayerInjuryShown(int32_t team, int16_t playerId) const;
    int32_t GetPlayerDefaultThird(int32_t team, int16_t playerId) const;
    int32_t GetTeamFocusPlayerId(int32_t team) const;
    int32_t GetBallHolderId() const;
    PlayerEntity* GetLastHolderEntity() const;
    // The referee's entity when the match has officials, else 0.
    PlayerEntity* GetRefereeEntity() const;
    float GetFirstTeamActivityProgress(int32_t team) const;
    float GetSecondTeamActivityProgress(int32_t team) const;
    int32_t GetMatchPerformancePoints() const;

    // ---- Ball, pitch and clock ----
    Vector3 GetBallPosition() const;
    int32_t IsBallInPenaltyArea(int32_t team) const;
    int32_t IsPredictedPointWithinEndWidth() const;
    void GetPitchDimensions(float& width, float& length) const;
    float GetGoalLineX(int32_t end) const;
    int32_t GetPitchThird(const Vector3& position, int32_t team) const;
    float GetTeamOwnPenaltyArea(int32_t team, float& edge, float& halfWidth, float& goalLine,
                                float& minusHalfWidth) const;
    float GetPlayerOwnPenaltyArea(const Player* player, float& edge, float& halfWidth, float& goalLine,
                                  float& minusHalfWidth) const;
    void GetDistanceBand(float& a, float& b) const;
    void GetMatchTime(int32_t& minutes, int32_t& seconds) const;
    float GetAiTime() const;
    int32_t IsPeriodTimeUp() const;
    // The camera's point of interest for the camera target's kind.
    Vector3 GetFocusPoint(int32_t mode);
    // Frees every tracked slot; the ball alone counts again.
    void ResetState();
    static const Vector3& GetLastFocusPoint() { return ms_lastFocus; }

    // ---- End of match ----
    int32_t IsEndOfMatch() const { return m_endOfMatch; }
    void SetEndOfMatch(int32_t flag) { m_endOfMatch = flag; }

    // A match-minute mark chosen by the code of the coming period: 90 for the
    // halves, 45 for a single extra-time period, the second extra-time half,
    // the final leg's second half, the end and the shoot-out; 45 plus the
    // first extra-time length for code 4, 135 plus the second for code 6.
    static int32_t GetPeriodMinuteMark(int32_t periodCode, int32_t firstExtraTime, int32_t secondExtraTime);
    // The same for the match administration's coming period.
    static int32_t GetPeriodMinuteMark();

    // The point of interest's weights, for tests.
    float GetBallWeight() const { return m_ballWeight; }
    float GetTrackedPlayerWeight(int32_t slot) const { return m_playerWeights[slot]; }
    float GetTrackedPositionWeight(int32_t slot) const { return m_positionWeights[slot]; }

private:
    Team* TeamAt(int32_t team) const;
    Player* FindPlayer(int32_t team, int16_t playerId) const;
    // The set-piece team's current team role when it is a set-piece role.
    Team* SetPieceTeam() const;
    Player* SetPieceTaker() const;
    int32_t SetPiecePhase() const;
    void AddTrackedPosition(int32_t key, const Vector3& position);

    static constexpr int32_t kTrackedPlayers = 3;
    static constexpr int32_t kTrackedPositions = 4;

    int32_t m_playerTeams[kTrackedPlayers];
    int16_t m_playerIds[kTrackedPlayers];
    float m_playerWeights[kTrackedPlayers];
    float m_positionWeights[kTrackedPositions];
    Vector3 m_positions[kTrackedPositions];
    int32_t m_positionKeys[kTrackedPositions];
    float m_ballWeight = 0.0f;
    Vector3 m_cachedPosition{-1.0f, -1.0f, -1.0f, 1.0f};
    int32_t m_cachedDefendingSide = -1;
    PlayerEntity* m_pCachedTakerEntity = nullptr;
    int32_t m_endOfMatch = 0;

    static Vector3 ms_lastFocus;
    static inline int (*ms_padQuery)(int16_t, int) = nullptr;
};

}  // namespace Ai
