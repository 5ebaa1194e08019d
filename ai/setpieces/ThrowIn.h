#pragma once
// The throw-in: the ball 1 m outside the touch line; the taking team stands
// two or three short options 10.22 m from the ball, one straight in and the
// others fanned 60 to 70 degrees to either side, and seats up to two more
// players on the play file's spots; the defending team marks every one of
// them. For a human thrower one short option is highlighted and walks into
// the line of the arrow. The thrower's own role is in ThrowInTaker.h.
#include <cstdint>

#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/SetPieceRoles.h"

namespace Ai {

class FormationLine;
class TeamFormation;

class GsThrowIn : public GsSetPiece {
public:
    explicit GsThrowIn(Game* owner);
    void PlaceBallAtSpot() override;
    // 1 m outside the touch line on the spot's side, at least 2 m from
    // either goal line.
    static Vector3 ThrowInSpot(const Vector3& spot, float length, float width);

protected:
    int32_t GetTeamRoleId() const override { return CLASS_TRTHROWIN; }
};

class TrThrowIn : public TrSetPiece {
public:
    static constexpr float kOptionDistance = 10.22f;
    // The arrow must turn this far off the highlighted option to move on.
    static constexpr float kHighlightTurn = 0.629f;
    // Nobody stands nearer the ball than this.
    static constexpr float kClearance = 5.0f;
    static constexpr int32_t kMaxOptions = 3;

    explicit TrThrowIn(Team* team) : TrSetPiece(team, CLASS_TRTHROWIN) {}

    void Enter() override;
    // The thrower his role and keepers theirs until the throw; the others
    // their spot record's role; after the throw the default.
    int32_t SelectPlayerRole(Player* player) override;
    int32_t GetDefaultPlayerRoleId() override { return CLASS_PRTHROWIN; }
    int32_t GetTakerRoleId() const override { return CLASS_PRTHROWINTAKER; }
    void OnKickStarted() override;
    bool GetSpotPosition(Player* player, Vector3& position) override;
    // On the pitch and more than 5 m from the ball; a position within 5 m
    // is moved along the touch line's normal out to 5 m when asked.
    bool KeepOnPitch(Vector3& position, bool clamp) const override;
    // Straight into the pitch.
    Vector3 GetSetPieceDirection() const override;
    // The outermost player on the ball's side of the defence line in the
    // team's own third, else of the midfield line (the other of the two
    // when the line has nobody there). Injured players are not skipped.
    Player* ChooseTaker() const override;
    // A human side's throw receiver takes a controller.
    void UpdateRunningPhase() override;

    // Taking team: the short options and where they stand.
    void ChooseShortOptions();
    void PlaceShortOptions();
    // Defending team: one marker per short option of the taking team.
    void ChooseOptionMarkers();
    void MarkShortOptions();
    // The play file's spots to the attack and midfield lines' outermost
    // free players (taking team), or markers on them (defending team).
    void AssignThrowInSpots(SpotRecord* list, int32_t count);
    bool GetOptionSpot(Player* player, Vector3& position);

    Player* GetShortOption(int32_t i) const { return i >= 0 && i < kMaxOptions ? m_options[i] : nullptr; }
    int32_t GetShortOptionCount() const { return m_shortOptionCount; }
    Player* GetPlayFilePlayer(int32_t i) const { return i == 0 || i == 1 ? m_playFilePlayers[i] : nullptr; }
    int32_t GetHighlightedOption() const { return m_highlight; }
    void SetThrowReceiver(Player* player) { m_pReceiver = player; }
    Player* GetThrowReceiver() const { return m_pReceiver; }
    // The thrower's team-mate nearest the throw's target becomes its
    // receiver.
    void RecordThrowTarget(const Vector3& target);
    // The throw-in role of the player's team while it takes a throw-in, or
    // null.
    static TrThrowIn* OfTakingTeam(const Player* player);
    int32_t GetSpotCount() const { return m_spotCount; }

    // Whether the ball lies less than half the pitch from the team's own
    // goal line.
    bool IsBallInOwnHalf() const;

private:
    // The outermost player of the line on the ball's side; the neighbour of
    // a player in the stepping direction (none for none).
    Player* Outermost(int32_t line) const;
    Player* Next(const Player* player) const;
    TrThrowIn* TakingRole() const;
    void FillMiddleThird(Player** options, bool markers) const;

    Player* m_options[kMaxOptions] = {};
    Player* m_playFilePlayers[2] = {};
    Player* m_pReceiver = nullptr;
    int32_t m_highlight = 0;
};

class PrThrowIn : public PrSetPiece {
public:
    explicit PrThrowIn(Player* player) : PrSetPiece(player, CLASS_PRTHROWIN) {}
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override {
        (void)classId, (void)handOverTime;
        return 1;
    }
};

}  // namespace Ai
