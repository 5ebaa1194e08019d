/*
 * Sets up a throw-in: one class puts the ball beside the touchline, and a role for each team
 * decides who takes it, who offers for a short throw, who marks and where they stand. Entering the
 * role chooses the options or their markers first, then deals out the remaining spots to players
 * not already used. The defending role reads its targets from the other team's role, so the taking
 * team's options must be chosen and placed before the defenders enter. While the throw is aimed,
 * position queries also move the highlighted option with the arrow. Once a target is recorded, the
 * nearest team-mate becomes the receiver and is given a controller.
 */
#include "ai/setpieces/ThrowIn.h"

#include <algorithm>
#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/RestartGeometry.h"
#include "ai/teamplay/TeamFormation.h"

namespace Ai {

namespace {

// Used as the height of the ball's centre, so that it rests on the ground at y = 0.
constexpr float kBallRadius = 0.108f;
// A team needs this many players for short options and their markers.
constexpr int32_t kOptionsFrom = 6;
// Marks a record without a spot: an x at or above this value is read as unset, far outside any
// pitch coordinate.
constexpr float kUnsetSpot = 1e20f;

// The fixed sizes stand in while there is no pitch instance, so the geometry below never divides
// up a zero length.
float PitchLength() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() : 103.8037f; }
float PitchWidth() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetWidth() : 72.2712f; }

// Passing a null taker leaves just the injury test, which is how the markers use it. The player
// himself must not be null.
bool Unsuitable(const Player* player, const Player* taker) { return player == taker || player->IsHurt(); }

}  // namespace

// ---- The state ----

GsThrowIn::GsThrowIn(Game* owner) : GsSetPiece(owner) { SetStateClass(*Ai::GetClassRecord(CLASS_GSTHROWIN)); }

// The ball goes 1 m outside the touchline and at least 2 m short of either goal line, so a throw
// near a corner moves towards halfway. On a 103.8 by 72.27 m pitch, an incident at (51, -36) gives
// x = 49.9 and z = -37.14. A z of exactly 0 counts as the positive side.
Vector3 GsThrowIn::ThrowInSpot(const Vector3& spot, float length, float width) {
    const float x = 0.5f * length - 2.0f, z = 0.5f * width + 1.0f;
    return Vector3(std::clamp(spot.x, -x, x), kBallRadius, spot.z >= 0.0f ? z : -z, 1.0f);
}

void GsThrowIn::PlaceBallAtSpot() { SetPlacedSpot(ThrowInSpot(IncidentPoint(), PitchLength(), PitchWidth())); }

// ---- The team role: who stands where ----

TrThrowIn* TrThrowIn::TakingRole() const {
    // Looks at the opponents' front role, so it is meant for the defending side; null when they
    // have no role or are running something other than a throw-in.
    const Team* team = GetTeam();
    const Team* other = team ? team->GetOpponent() : nullptr;
    TeamRole* front = other ? other->GetFrontRole() : nullptr;
    return front && front->IsA(CLASS_TRTHROWIN) ? static_cast<TrThrowIn*>(front) : nullptr;
}

// Lines count from the back: 0 is the back line, 1 the middle, 2 the front. The side is that of
// the throw, and the result can be null, which callers must handle.
Player* TrThrowIn::Outermost(int32_t line) const {
    const Team* team = GetTeam();
    const TeamFormation* formation = team ? team->GetFormation() : nullptr;
    return formation ? formation->GetOutermostPlayerOnSide(line, GetSpot().z) : nullptr;
}

// Steps from a player away from the touchline of the throw. The step's sign flips with the pitch
// end because left and right in the formation swap when a team faces the other way. Null in gives
// null out, which is what ends the search loops below.
Player* TrThrowIn::Next(const Player* player) const {
    const Team* team = GetTeam();
    const TeamFormation* formation = team ? team->GetFormation() : nullptr;
    if (!player || !formation) return nullptr;
    int32_t d = GetSpot().z > 0.0f ? -1 : 1;
    if (team->GetPitchEnd() == 1) d = -d;
    return formation->GetNeighbourPlayer(player, d);
}

// Measures from the team's own goal line, so it holds for either pitch end. Without a goal the
// distance is taken from the centre.
bool TrThrowIn::IsBallInOwnHalf() const {
    const Team* team = GetTeam();
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    const float goalX = goal ? goal->GetGoalLineX() : 0.0f;
    return std::fabs(GetSpot().x - goalX) < 0.5f * PitchLength();
}

// In the team's own third the back line supplies the taker, elsewhere the middle line, and each
// falls back on the other. On a 103.8 m pitch a third is 34.6 m, so a team at end 1 uses its back
// line beyond x = 34.6, and the other team below x = -34.6.
Player* TrThrowIn::ChooseTaker() const {
    const Team* team = GetTeam();
    if (!team) return nullptr;
    const float third = PitchLength() / 3.0f, x = GetSpot().x;
    const bool ownThird = team->GetPitchEnd() == 1 ? x > third : x < -third;
    const int32_t line = ownThird ? 0 : 1;
    if (Player* taker = Outermost(line)) return taker;
    if (Player* taker = Outermost(1 - line)) return taker;
    // Nobody seated in the back or middle line (a side without a shape, or
    // one that lost them): a throw-in without a taker would never be taken.
    return TrSetPiece::ChooseTaker();
}

// Fills empty slots from the neighbours of the two others, taken cyclically. With slots {A, empty,
// C}, slot 1 first walks inwards from C, skipping A, and if that runs out walks from A, skipping
// C. An empty slot 0 goes straight to the second walk. A slot stays null when both walks fail.
void TrThrowIn::FillMiddleThird(Player** options, bool markers) const {
    const Player* taker = markers ? nullptr : GetSetPieceTaker();
    for (int32_t i = 0; i < kMaxOptions; ++i) {
        if (options[i]) continue;
        Player*& option = options[i];
        const Player* after = options[(i + 1) % kMaxOptions];
        const Player* before = options[(i + 2) % kMaxOptions];
        if (options[0]) {
            option = Next(after);
            while (option && (Unsuitable(option, taker) || option == before)) option = Next(option);
        }
        if (!option) {
            option = Next(before);
            while (option && (Unsuitable(option, taker) || option == after)) option = Next(option);
        }
    }
}

// Near either goal line there are two options, from the back and middle lines; in the middle third
// there are three, one per line. Candidates who are hurt or taking the throw are passed over by
// stepping inwards.
void TrThrowIn::ChooseShortOptions() {
    const Player* taker = GetSetPieceTaker();
    Player** o = m_options;
    if (std::fabs(GetSpot().x) > PitchLength() / 3.0f) {
        m_shortOptionCount = 2;
        o[0] = Outermost(0);
        o[1] = Outermost(1);
        o[2] = nullptr;
        // Slot 0 is settled against a provisional slot 1, then slot 1 against the final slot 0, so
        // the two cannot end up the same player.
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t j = 1 - i;
            if (!o[i])
                o[i] = Next(o[j]);
            else if (Unsuitable(o[i], taker))
                o[i] = Next(o[i]);
            while (o[i] && Unsuitable(o[i], taker)) o[i] = Next(o[i]);
            // The front line is the last resort when both the slot's own line and the other
            // option's neighbours give nobody.
            if (!o[i]) {
                o[i] = Outermost(2);
                if (!o[i]) continue;
            }
            while (o[i] && (o[i] == taker || o[i] == o[j] || o[i]->IsHurt())) o[i] = Next(o[i]);
        }
    } else {
        m_shortOptionCount = 3;
        for (int32_t i = 0; i < kMaxOptions; ++i) {
            o[i] = Outermost(i);
            while (o[i] && Unsuitable(o[i], taker)) o[i] = Next(o[i]);
        }
        FillMiddleThird(o, false);
    }
    for (int32_t i = 0; i < m_shortOptionCount && o[i]; ++i) {
        SpotRecord& record = GetSpotRecord(o[i]->GetIndex());
        record.roleClassId = CLASS_PRSETPEICEINVOLVED;
        record.kind = 0;
        record.priority = 0;
    }
}

// Needs the options and their count already chosen. Every spot is the same distance from the ball:
// one straight in from the touchline, the others turned by 60 degrees plus a random part, drawn
// afresh for each so that the pattern varies.
void TrThrowIn::PlaceShortOptions() {
    const Team* team = GetTeam();
    if (!team) return;
    const Vector3& ball = GetSpot();
    const Vector3 offset(0.0f, 0.0f, ball.z > 0.0f ? -kOptionDistance : kOptionDistance, 0.0f);
    const float side = team->GetPitchEnd() == 1 ? -1.0f : 1.0f;
    Random& random = Random::FloatGenerator();
    auto angle = [&random]() { return (60.0f + random.GetFloat(10.0f)) * kDegreesToRadians; };
    auto place = [&](int32_t i, float turn) {
        if (!m_options[i]) return;
        const Vector3 v = Restart::TurnAboutVertical(offset, turn);
        GetSpotRecord(m_options[i]->GetIndex()).position = Vector3(ball.x + v.x, 0.0f, ball.z + v.z, 1.0f);
    };
    if (m_shortOptionCount == 2) {
        const bool own = IsBallInOwnHalf();
        // The straight-in option, and the other towards the opponents' goal
        // line (own half) or the team's own (the other half).
        const float sign = (own ? (ball.z < 0.0f ? -1.0f : 1.0f) : (ball.z > 0.0f ? -1.0f : 1.0f)) * side;
        place(own ? 0 : 1, 0.0f);
        place(own ? 1 : 0, sign * angle());
    } else {
        // Slot 1, from the middle line, comes straight in while slots 0 and 2 open to opposite
        // sides. The sign follows both touchline and pitch end, so the back-line option stays on
        // the same side relative to his team's attack.
        const float sign = (ball.z < 0.0f ? -1.0f : 1.0f) * side;
        place(1, 0.0f);
        place(0, -sign * angle());
        place(2, sign * angle());
    }
}

// Slots are paired by index with the taking team's options, so the lines run in reverse: in the
// middle third their back-line option in slot 0 meets this team's front line, and their front-line
// option in slot 2 its back line.
void TrThrowIn::ChooseOptionMarkers() {
    Player** m = m_options;
    if (std::fabs(GetSpot().x) > PitchLength() / 3.0f) {
        m_shortOptionCount = 2;
        int32_t fallback;
        // With the ball in this team's half its back line takes slot 1 and its middle line slot 0;
        // in the other half both move one line forward. The fallback is the line left over.
        if (IsBallInOwnHalf()) {
            m[1] = Outermost(0);
            m[0] = Outermost(1);
            fallback = 2;
        } else {
            m[1] = Outermost(1);
            m[0] = Outermost(2);
            fallback = 0;
        }
        m[2] = nullptr;
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t j = 1 - i;
            while (m[i] && m[i]->IsHurt()) m[i] = Next(m[i]);
            if (!m[i]) {
                m[i] = Next(m[j]);
                while (m[i] && m[i]->IsHurt()) m[i] = Next(m[i]);
            }
            if (!m[i]) m[i] = Outermost(fallback);
            while (m[i] && (m[i] == m[j] || m[i]->IsHurt())) m[i] = Next(m[i]);
        }
    } else {
        m_shortOptionCount = 3;
        for (int32_t i = 0; i < kMaxOptions; ++i) {
            m[i] = Outermost(2 - i);
            while (m[i] && m[i]->IsHurt()) m[i] = Next(m[i]);
        }
        FillMiddleThird(m, true);
    }
    // A starting role for the markers; MarkShortOptions replaces it for each pair where the other
    // team has an option in the same slot.
    for (int32_t i = 0; i < m_shortOptionCount && m[i]; ++i) {
        SpotRecord& record = GetSpotRecord(m[i]->GetIndex());
        record.roleClassId = CLASS_PRSETPEICEINVOLVED;
        record.kind = 4;
    }
}

// Each marker takes the spot of the option in his slot. The taking role is asked for it rather
// than its record being read, so the answer goes through the same path as the option's own
// position. If it gives none, the marker keeps the position he had.
void TrThrowIn::MarkShortOptions() {
    TrThrowIn* taking = TakingRole();
    if (!taking) return;
    for (int32_t i = 0; i < m_shortOptionCount && taking->GetShortOption(i) && m_options[i]; ++i) {
        Player* option = taking->GetShortOption(i);
        SpotRecord& record = GetSpotRecord(m_options[i]->GetIndex());
        Vector3 spot = record.position;
        if (taking->GetSpotPosition(option, spot)) record.position = spot;
        record.roleClassId = CLASS_PRSETPEICEMARKER;
        record.marked = option;
        record.kind = 5;
        record.priority = 2;
    }
}

// Hands up to two spots from the list to attackers outside the short options, and has defenders
// mark them. The side sign s picks the player nearest the throw's touchline, and -s steps inwards
// past the taker and options.
void TrThrowIn::AssignThrowInSpots(SpotRecord* list, int32_t count) {
    Team* team = GetTeam();
    const TeamFormation* formation = team ? team->GetFormation() : nullptr;
    if (team && formation) {
        int32_t s = GetSpot().z < 0.0f ? -1 : 1;
        if (team->GetPitchEnd() == 1) s = -s;
        const Player* taker = GetSetPieceTaker();
        auto isOption = [this](const Player* p) {
            return p == m_options[0] || p == m_options[1] || p == m_options[2];
        };
        if (!IsDefending()) {
            int32_t next = 0;
            static constexpr int32_t kLines[2] = {2, 1};
            // The front line is served before the middle. When a line has nobody free, next does
            // not advance, so the spot passes to the following line, while m_playFilePlayers stays
            // indexed by line.
            for (int32_t k = 0; k < 2 && k < m_spotCount && next < count; ++k) {
                Player* p = formation->GetLine(kLines[k]).GetOutermostPlayer(s);
                while (p && (p == taker || isOption(p))) p = formation->GetNeighbourPlayer(p, -s);
                if (!p) continue;
                SpotRecord& record = GetSpotRecord(p->GetIndex());
                record.Reset();
                record = list[next];
                // The entry is blanked once copied, so the Reset loop at the end works on an empty
                // record and not on one whose contents a player's record has taken over.
                list[next++] = SpotRecord();
                m_playFilePlayers[k] = p;
            }
        } else if (TrThrowIn* taking = TakingRole()) {
            // Indexed like the attackers' table, so the middle line marks their front-line player
            // and the back line their middle-line player.
            static constexpr int32_t kLines[2] = {1, 0};
            for (int32_t k = 0; k < 2; ++k) {
                Player* seated = taking->GetPlayFilePlayer(k);
                if (!seated) continue;
                Player* q = formation->GetLine(kLines[k]).GetOutermostPlayer(s);
                while (q && (isOption(q) || q == taker)) q = formation->GetNeighbourPlayer(q, -s);
                if (!q) continue;
                Vector3 spot(kUnsetSpot, 0.0f, 0.0f, 1.0f);
                if (!taking->GetSpotPosition(seated, spot)) continue;
                SpotRecord& record = GetSpotRecord(q->GetIndex());
                record.Reset();
                record.position = spot;
                record.roleClassId = CLASS_PRSETPEICEMARKER;
                record.marked = seated;
                record.kind = 5;
                record.priority = 2;
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) list[i].Reset();
}

// Clears what the last throw-in left, then chooses options before handing out spots, because the
// spots skip players who are already options. Defenders need six players on both teams, since with
// fewer opponents there are no short options to mark.
void TrThrowIn::Enter() {
    TrSetPiece::Enter();
    for (Player*& option : m_options) option = nullptr;
    m_playFilePlayers[0] = m_playFilePlayers[1] = nullptr;
    m_pReceiver = nullptr;
    m_highlight = 0;
    m_shortOptionCount = 0;
    const Team* team = GetTeam();
    const Team* other = team ? team->GetOpponent() : nullptr;
    if (team && !IsDefending()) {
        if (team->GetPlayerCount() >= kOptionsFrom) {
            ChooseShortOptions();
            PlaceShortOptions();
        }
    } else if (team && other && team->GetPlayerCount() >= kOptionsFrom && other->GetPlayerCount() >= kOptionsFrom) {
        ChooseOptionMarkers();
        MarkShortOptions();
    }
    SpotRecord list[kSpotRecords];
    const int32_t count = ReadSpotRecords(list, kSpotRecords);
    m_spotCount = int16_t(std::min(2, count));
    AssignThrowInSpots(list, count);
}

// The taker is tested before the keeper, so a keeper who takes the throw gets the taker's role. In
// phase 2 the general team role decides, and the set-piece records no longer count.
int32_t TrThrowIn::SelectPlayerRole(Player* player) {
    if (!player) return 0;
    if (GetPhase() == 2) return TeamRole::SelectPlayerRole(player);
    if (player == GetSetPieceTaker()) return CLASS_PRTHROWINTAKER;
    if (player->IsKeeper()) return CLASS_PRSETPEICEKEEPER;
    const int32_t index = player->GetIndex();
    return index >= 0 && index < kSpotRecords ? GetSpotRecord(index).roleClassId : CLASS_PRTHROWIN;
}

// ---- Spots and the highlight ----

bool TrThrowIn::GetSpotPosition(Player* player, Vector3& position) {
    const int32_t index = player ? player->GetIndex() : -1;
    if (index < 0 || index >= kSpotRecords || player->GetTeam() != GetTeam()) return false;
    const SpotRecord& record = GetSpotRecord(index);
    // A player without a spot keeps his formation place.
    if (record.position.x >= kUnsetSpot) return false;
    position = record.position;
    if (!GetSetPieceTaker()) return true;
    return GetOptionSpot(player, position);
}

// Gives the highlighted option a spot that follows the arrow and leaves other players' spots
// alone. It also changes m_highlight, so asking for any placed player's position can move the
// highlight.
bool TrThrowIn::GetOptionSpot(Player* player, Vector3& position) {
    const GsSetPiece* setPiece = GetSetPiece();
    const Team* team = GetTeam();
    const Player* taker = GetSetPieceTaker();
    if (!team || !taker) return true;
    const Vector3 aim = setPiece ? setPiece->GetDirection() : GetSetPieceDirection();
    if (GetPhase() != 0 || !team->HasHumanControllers()) {
        // Phase -1 starts the highlight on the straight-in option, so these slots must agree with
        // PlaceShortOptions: 1 of three, or of two, 0 in the own half and 1 in the other.
        if (GetPhase() == -1) m_highlight = m_shortOptionCount == 3 ? 1 : (IsBallInOwnHalf() ? 0 : 1);
        return true;
    }
    const int32_t highlighted = std::clamp(m_highlight, 0, kMaxOptions - 1);
    const Player* option = m_options[highlighted];
    if (!option) return true;
    const Vector3 spot = GetSpotRecord(option->GetIndex()).position;
    const Vector3 from = taker->GetPosition();
    const float r = std::sqrt(Restart::GroundDistanceSquared(from, spot));
    const Vector3 u = Restart::GroundDirection(from, spot);
    const float a = ArcCos(aim.x * u.x + aim.z * u.z);
    const Vector3& ball = GetSpot();
    const bool sideSet = team->GetPitchEnd() == 1;
    // c is the vertical part of aim x u taken as aim.x u.z - aim.z u.x: the
    // sign with which the highlight moves to the option the arrow turns to.
    if (m_shortOptionCount == 3) {
        // With the ball at positive z, a team not at end 1 and the straight-in option lit, u is
        // (0, -1). An aim of (0.5, -0.87) gives c = -0.5, so the highlight goes from 1 to 2. It
        // moves one slot per call and stops at the ends.
        if (a > kHighlightTurn) {
            const float c = aim.x * u.z - aim.z * u.x;
            const bool t = (ball.z > 0.0f && !sideSet) || (ball.z < 0.0f && sideSet);
            const bool up = (t && c < 0.0f) || (!t && c >= 0.0f);
            m_highlight = std::clamp(highlighted + (up ? 1 : -1), 0, 2);
        }
    } else if (m_shortOptionCount == 2) {
        // Swaps the pair only while the aim leans towards the halfway line, where the turned
        // option stands. With the ball at (-40, 37), t is false, so c must be negative, which
        // means aim.x above 0.
        const float c = -aim.x * ball.z;
        const bool t = (ball.x < 0.0f) == (ball.z < 0.0f);
        if (a > kHighlightTurn && ((t && c > 0.0f) || (!t && c < 0.0f))) m_highlight = 1 - highlighted;
    }
    const Player* now = m_options[std::clamp(m_highlight, 0, kMaxOptions - 1)];
    // The option keeps the distance r, measured to the spot of the option highlighted before this
    // call, but along the aim. With the ball at (20, 37), aim (0.6, -0.8) and r = 10, he goes to
    // (26, 29).
    if (player == now) {
        const Vector3 ballGround(ball.x, 0.0f, ball.z, 1.0f);
        position = Vector3(ballGround.x + aim.x * r, 0.0f, ballGround.z + aim.z * r, 1.0f);
    }
    return true;
}

// With clamp set, a position too near the ball keeps its x and moves in z onto a circle around the
// touchline point level with the ball. As the ball lies 1 m further out, the result clears it. The
// distance is measured before the move, so the call that moves a position still returns false.
bool TrThrowIn::KeepOnPitch(Vector3& position, bool clamp) const {
    const bool on = TrSetPiece::KeepOnPitch(position, clamp);
    const Vector3& ball = GetSpot();
    const float d2 = Restart::GroundDistanceSquared(position, ball);
    if (clamp && d2 < kClearance * kClearance) {
        const float dx = ball.x - position.x;
        const float z = 0.5f * PitchWidth() - std::sqrt(std::max(0.0f, kClearance * kClearance - dx * dx));
        position.z = position.z < 0.0f ? -z : z;
    }
    return on && d2 > kClearance * kClearance;
}

// Straight in from the touchline; it also serves as the aim when there is no set-piece state to
// ask.
Vector3 TrThrowIn::GetSetPieceDirection() const {
    return Vector3(0.0f, 0.0f, GetSpot().z > 0.0f ? -1.0f : 1.0f, 1.0f);
}

// Null unless the player's team is in a throw-in role that has a taker, which tells the taking
// side from the defending one.
TrThrowIn* TrThrowIn::OfTakingTeam(const Player* player) {
    const Team* team = player ? player->GetTeam() : nullptr;
    TeamRole* front = team ? team->GetFrontRole() : nullptr;
    if (!front || !front->IsA(CLASS_TRTHROWIN)) return nullptr;
    auto* role = static_cast<TrThrowIn*>(front);
    return role->GetSetPieceTaker() ? role : nullptr;
}

// The receiver is the team-mate nearest the target at the time of the call, not necessarily a
// short option. On equal distances the earlier player in the team's list stays, and with no
// team-mate the receiver is null.
void TrThrowIn::RecordThrowTarget(const Vector3& target) {
    const Team* team = GetTeam();
    const Player* thrower = GetSetPieceTaker();
    Player* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; team && i < team->GetPlayerCount(); ++i) {
        Player* mate = team->GetPlayer(i);
        if (!mate || mate == thrower) continue;
        const float d = Restart::GroundDistanceSquared(mate->GetPosition(), target);
        if (!nearest || d < best) nearest = mate, best = d;
    }
    m_pReceiver = nearest;
}

// Tries on every update until the receiver has a controller. If the team can offer none, he takes
// over the thrower's, so the user follows the ball to him.
void TrThrowIn::UpdateRunningPhase() {
    Player* receiver = m_pReceiver;
    Team* team = GetTeam();
    if (receiver && team && !receiver->GetController()) {
        Controller* controller = team->PickControllerFor(receiver, 0, nullptr, 0);
        const Player* taker = GetSetPieceTaker();
        if (!controller && taker) controller = taker->GetController();
        if (controller) receiver->AttachController(controller);
    }
    TrSetPiece::UpdateRunningPhase();
}

// Lifts the ball exclusion from the role's players once the throw starts, but leaves the taker's
// as it is.
void TrThrowIn::OnKickStarted() {
    const Player* taker = GetSetPieceTaker();
    for (int32_t i = 0; i < GetPlayerCount(); ++i)
        if (Player* player = GetPlayer(i); player && player != taker) player->ClearBallExclusion();
}

namespace {

// The void pointer must have been made from exactly an Owner pointer, because the cast back
// neither checks nor adjusts it.
template <typename T, typename Owner>
Object* Make(void* owner) {
    return new T(static_cast<Owner*>(owner));
}

// Each record ties a class id to the factory that builds it; the Owner named in the factory must
// match what the creator passes: a Team for the role, a Player for the player role.
ClassRecord gThrowInRecord(CLASS_GSTHROWIN, &MakeGameState<GsThrowIn>);
ClassRecord gTrThrowInRecord(CLASS_TRTHROWIN, &Make<TrThrowIn, Team>);
ClassRecord gThrowInPlayerRecord(CLASS_PRTHROWIN, &Make<PrThrowIn, Player>);

}  // namespace

}  // namespace Ai
