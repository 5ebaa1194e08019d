#pragma once
// The set pieces: kick-off, penalty, goal kick, free kick, corner, throw-in
// and the penalty shoot-out, each made by its class id with the team that
// takes it. A set piece puts the ball on its spot, loads its play file while
// the presentation or dead ball before it runs, gives each team its
// set-piece team role, and ends when the ball is touched: normal play
// follows. Its restart check makes it again behind a substitution or a dead
// ball when substitutions wait or a better taker comes up.
#include <cstdint>

#include "ai/framework/GameState.h"
#include "ai/framework/TeamRole.h"
#include "core/Vector3.h"

class XmlNode;

namespace Ai {

class AsyncDocument;

class GsSetPiece : public GameState {
public:
    // A set piece whose taker never kicks is taken by this timer (logged),
    // so that a match never stands still.
    static constexpr float kNoKickAfter = 15.0f;
    // The ready test's argument that the cut-scene states pass.
    static constexpr uint32_t kCutsceneReady = 0x80000;

    explicit GsSetPiece(Game* owner);
    ~GsSetPiece() override;

    void SetTakingTeam(Team* team) { m_pTakingTeam = team; }
    Team* GetTakingTeam() const { return m_pTakingTeam; }
    // The match flow's names for the same.
    void SetIncident(Team* team) { SetTakingTeam(team); }
    Team* GetIncident() const { return m_pTakingTeam; }

    void Enter() override;
    void Exit() override;
    // The restart check (substitutions waiting; a changed taker through a
    // dead ball), the play file's load, and the fall-back timer.
    void Update() override;
    TeamRole* CreateTeamRole(Team* team) override;
    // The ball is touched: the set piece is over.
    void OnBallTouched(const BallTouch& touch) override;
    // The taker of the taking team's role.
    Player* GetKeyPlayer() override;

    // One step of the play file's asynchronous load: called until
    // IsSetPieceDataLoaded holds.
    virtual void LoadSetPieceData();
    bool IsSetPieceDataLoaded() const { return m_loadState == 2; }
    // The taker's zone file, or null when the set piece has none.
    virtual const char* GetZoneFileName() const { return nullptr; }
    // Puts the ball spot where this kind of restart is taken.
    virtual void PlaceBallAtSpot();

    // Taken by the timer, without a kick: normal play follows.
    void TakeNow();

    const Vector3& GetRestartPoint() const { return m_ballSpot; }
    void SetBallSpot(const Vector3& spot) { m_ballSpot = spot; }
    const Vector3& GetDirection() const { return m_direction; }
    void SetDirection(const Vector3& direction) { m_direction = direction; }
    int16_t GetPlayFileIndex() const { return m_playFileIndex; }
    void SetPlayFileIndex(int16_t index) { m_playFileIndex = index; }
    // The play file's name once chosen (empty: none), its root once loaded.
    const char* GetPlayFileName() const { return m_playFileName; }
    XmlNode* GetPlayDocument() const;
    bool IsKicked() const { return m_kicked != 0; }
    void SetKeepBallPosition(bool keep) { m_keepBallPosition = keep ? 1 : 0; }
    // The choosing byte a human taker sets while his first press selects.
    void SetChoosing(bool choosing) { m_choosing = choosing ? 1 : 0; }
    bool IsTaken() const { return m_kicked != 0; }

protected:
    // The team role class of each side.
    virtual int32_t GetTeamRoleId() const;
    // A new set piece of this class with the same taking team and play file,
    // to run after the given state.
    GsSetPiece* MakeRestart() const;
    // The concrete restarts' PlaceBallAtSpot: the spot placed.
    void SetPlacedSpot(const Vector3& spot) {
        m_ballSpot = spot;
        m_spotPlaced = 1;
    }
    // The entry's steps that every restart shares: the game records this
    // set piece, the possession states follow the taking team, and the ball
    // lies at rest on its spot.
    void TakeUpSpot();
    // Where the ball was when the set piece was given: the position of the
    // decision that led to it.
    Vector3 IncidentPoint() const;
    void LogSetPiece();
    // A set piece without a play file has nothing to load.
    void MarkSetPieceDataLoaded() { m_loadState = 2; }
    // The kick is under way, normal play not yet: the restarts that hand
    // over a few frames after the kick.
    void MarkKicked() { m_kicked = 1; }

private:
    // The restart check of the waiting phase.
    void CheckRestart();

    Team* m_pTakingTeam = nullptr;
    Vector3 m_ballSpot{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_direction{0.0f, 0.0f, 0.0f, 1.0f};
    int16_t m_playFileIndex = -1;
    AsyncDocument* m_pPlay = nullptr;
    int32_t m_loadState = 0;
    int32_t m_kicked = 0;
    int32_t m_keepBallPosition = 0;
    int32_t m_logged = 0;
    int32_t m_spotPlaced = 0;
    uint8_t m_choosing = 0;
    char m_playFileName[64] = {};
};

// A play file's spot's "pri" as a record's priority (one less); one that is
// no priority stops naming the file.
int32_t ReadSpotPriority(const XmlNode* spot, const char* file);

// One player's place at a set piece, from the play file.
struct SpotRecord {
    Vector3 position{9e20f, 0.0f, 0.0f, 1.0f};
    int32_t roleClassId = CLASS_PRSETPIECE;
    Player* marked = nullptr;
    Vector3* route = nullptr;
    int16_t routeLength = 0;
    int16_t routeIndex = -1;
    // The play file's role word: 0 StandAndAttack, 1 FarPost, 2 NearPost,
    // 3 ShortMan, 4 Stand, 7 Keeper, 8 any other; 5 a marker's spot.
    int32_t kind = -1;
    int32_t priority = 5;

    void Reset();
};

// The team role of a set piece: its phase (-1 made, 0 waiting for the kick,
// 1 under way, 2 kicked; both teams' roles move together), the taker, the
// lines and the players' spot records from the play file.
class TrSetPiece : public TeamRole {
public:
    static constexpr int32_t kSpotRecords = 11;
    static constexpr int32_t kMaxRoute = 30;
    // Slower than this (m/s) a player stands still.
    static constexpr float kStillSpeed = 0.1f;
    // A taking-team player stands this long at his route's end before going
    // back to its first point.
    static constexpr float kRouteEndWait = 1.0f;

    TrSetPiece(Team* team, int32_t classId);
    ~TrSetPiece() override;
    // A team role of the set-piece class id: made by the registry, or
    // directly for an id without a factory.
    static TrSetPiece* Make(Team* team, int32_t classId);

    void Enter() override;
    void Update() override;
    // The taker plays the set piece's taker role; the others their spot
    // record's role (the keeper his own).
    int32_t SelectPlayerRole(Player* player) override;
    int32_t GetDefaultPlayerRoleId() override { return CLASS_PRSETPIECE; }
    Player* SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                  float directionZ) override;
    // The older roles go at once: every player is placed for the restart,
    // and controllers are dealt afresh (the taker gets the side's set-piece
    // controller).
    int32_t ReplacesImmediately() override { return 1; }
    bool GetSetPieceLineDepths(float depths[3]) const override;

    virtual void OnKickStarted() {}
    // The player's spot: true with the position filled; false (untouched)
    // when the role keeps none.
    virtual bool GetSpotPosition(Player* player, Vector3& position) {
        (void)player, (void)position;
        return false;
    }
    virtual void SetSpotPosition(Player* player, const Vector3& position) { (void)player, (void)position; }
    // Whether the position is on the pitch; clamped inside when asked.
    virtual bool KeepOnPitch(Vector3& position, bool clamp) const;
    virtual Vector3 GetSetPieceDirection() const { return Vector3(1.0f, 0.0f, 0.0f, 1.0f); }
    virtual bool CanTakePart(const Player* player) const;
    virtual float GetTakerSuitability(const Player* player) const;
    virtual Player* ChooseTaker() const;
    virtual void UpdateWaitingPhase() {}
    virtual void UpdateRunningPhase() {}
    virtual void UpdateKickedPhase() {}
    // The player role of the players on the play file's spots.
    virtual int32_t GetInvolvedRoleId() const { return CLASS_PRSETPEICEINVOLVED; }
    // The class of the taker's role, 0 for none.
    virtual int32_t GetTakerRoleId() const { return 0; }

    int32_t GetPhase() const { return m_phase; }
    // Both teams' phases move together through the taker's SetPhase.
    void SetPhase(int32_t phase);
    float GetPhaseStartTime() const { return m_phaseStart; }
    // Out of line: the modules resolve it by name.
    Player* GetSetPieceTaker() const;
    // A new taker of the team's current role marks the players again.
    void SetSetPieceTaker(Player* taker);
    // The player ChooseTaker would choose now, the taker unchanged.
    Player* WhoWouldTake() const { return ChooseTaker(); }
    bool IsDefending() const { return m_defending != 0; }
    const Vector3& GetSpot() const { return m_spot; }
    const float* GetLines() const { return m_lines; }

    // The lines from the play file, else the fall-back lines.
    void ReadLines();
    // The play file's player list of this team into new spot records
    // (appended to list, at most eleven); the keeper's into record 0.
    int32_t ReadSpotRecords(SpotRecord* list, int32_t room);
    // Keeps the free players' number of records, the lowest priority
    // numbers first.
    int32_t TrimSpotRecords(SpotRecord* list, int32_t count, int32_t freePlayers);
    // Moves the records onto the players' indices along the line.
    void AssignSpots(SpotRecord* list, int32_t count, Player* const* line, int32_t lineCount);
    // Moves the involved players' spots along their routes: a player sets
    // off once his positioning lets him after the phase began, takes the next
    // point within 1 m of his spot, and a taking-team player who has stood
    // at the route's end for more than 1 s goes back to its first point.
    void AdvanceRoutes();
    // Every player's set-piece marks: the taker 2 with the taker byte, the
    // others 1 in the defending team and 0 in the taking team.
    void MarkPlayers();
    // Players who kept a set-piece role of an earlier restart take this
    // role's choice.
    void ReplaceOlderSetPieceRoles();
    bool AvoidOtherSpots(const Player* player, Vector3& position, bool move) const;
    Player* GetMarkedOpponent(const Player* player) const;
    // 2 for kind 0; 4 for kinds 1 to 3; 3 for kinds 4 and 5; else -1.
    int32_t GetSpotKindClass(const Player* player) const;
    static int32_t SpotKindClass(int32_t kind);
    SpotRecord& GetSpotRecord(int32_t index) { return m_records[index]; }
    // The set piece this role belongs to (the game's current state when it
    // is one).
    GsSetPiece* GetSetPiece() const;

protected:
    int16_t m_spotCount = 0;
    int16_t m_shortOptionCount = 0;

private:
    int32_t m_phase = -1;
    Player* m_pTaker = nullptr;
    Vector3 m_spot{0.0f, 0.0f, 0.0f, 1.0f};
    SpotRecord m_records[kSpotRecords];
    float m_lines[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_defending = 0;
    float m_phaseStart = 0.0f;
    int32_t m_hasLines = 0;
    // Since when each player (by index) has stood still, -1 while he moves.
    float m_stillSince[kSpotRecords];
    int32_t m_rolesChecked = 0;
};

// The concrete set-piece team roles: their involved players' role and taker.
template <int32_t Id, int32_t TakerId, int32_t InvolvedRoleId = CLASS_PRSETPEICEINVOLVED>
class TrSetPieceOf : public TrSetPiece {
public:
    explicit TrSetPieceOf(Team* team) : TrSetPiece(team, Id) {}
    int32_t GetInvolvedRoleId() const override { return InvolvedRoleId; }
    int32_t GetTakerRoleId() const override { return TakerId; }
};

// The set pieces' groups of players.
class SetPieceGroup {
public:
    virtual ~SetPieceGroup() = default;
    virtual void Refresh() {}
};

}  // namespace Ai
