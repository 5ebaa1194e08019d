#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/DeadBallState.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/IncidentalActions.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerSwitcher.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamMarking.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/MatchStartOptions.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/setpieces/RestartGeometry.h"
#include "ai/setpieces/SetPieceRoles.h"
#include "camera/CutsceneManager.h"
#include "core/CrashScreen.h"
#include "core/EventManager.h"
#include "core/Xml.h"
#include "scene/GoalNetEntity.h"
#include "platform/Print.h"

namespace Ai {

namespace {

constexpr float kBallRadius = 0.108f;

Team* OtherTeam(Game* game, const Team* team) {
    if (!game || !team) return nullptr;
    return game->GetTeam(team->GetIndex() == 0 ? 1 : 0);
}

TrSetPiece* SetPieceRoleOf(Team* team) {
    TeamRole* front = team ? team->GetFrontRole() : nullptr;
    return front && front->IsA(CLASS_TRSETPIECE) ? static_cast<TrSetPiece*>(front) : nullptr;
}

const char* KindName(int32_t id) {
    switch (id) {
        case CLASS_GSKICKOFF: return "kick-off";
        case CLASS_GSPENALTY: return "penalty";
        case CLASS_GSGOALKICK: return "goal kick";
        case CLASS_GSFREEKICK: return "free kick";
        case CLASS_GSCORNER: return "corner";
        case CLASS_GSTHROWIN: return "throw-in";
        case CLASS_GSPENALTYSHOOTOUT: return "penalty shoot-out";
        default: return "set piece";
    }
}

}  // namespace

// ---- The set-piece state ----

GsSetPiece::GsSetPiece(Game* owner) : GameState(owner), m_pPlay(new AsyncDocument) {}

GsSetPiece::~GsSetPiece() { delete m_pPlay; }

int32_t GsSetPiece::GetTeamRoleId() const {
    switch (GetClassRecord().GetId()) {
        case CLASS_GSKICKOFF: return CLASS_TRKICKOFF;
        case CLASS_GSPENALTY: return CLASS_TRPENALTY;
        case CLASS_GSGOALKICK: return CLASS_TRGOALKICK;
        case CLASS_GSFREEKICK: return CLASS_TRFREEKICK;
        case CLASS_GSCORNER: return CLASS_TRCORNER;
        case CLASS_GSTHROWIN: return CLASS_TRTHROWIN;
        case CLASS_GSPENALTYSHOOTOUT: return CLASS_TRPENALTYSHOOTOUT;
        default: return CLASS_TRSETPIECE;
    }
}

XmlNode* GsSetPiece::GetPlayDocument() const { return m_pPlay ? m_pPlay->Root() : nullptr; }

Vector3 GsSetPiece::IncidentPoint() const {
    if (DecisionList::m_pInstance)
        if (const DecisionList::JudgedRecord* record = DecisionList::m_pInstance->Find(0))
            return record->decision->GetPosition();
    Game* game = GetOwner();
    if (m_keepBallPosition && game) {
        const BallVec p = game->GetBall().GetPhysics().GetPosition();
        return Vector3(p.x, p.y, p.z, 1.0f);
    }
    // The match-start position, drawn once for the set piece.
    if (m_spotPlaced) return m_ballSpot;
    if (const MatchStartOptions* options = MatchStartOptions::m_pInstance) return options->GetBallPosition(m_ballSpot);
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec p = game->GetBall().GetPhysics().GetPosition();
    return Vector3(p.x, p.y, p.z, 1.0f);
}

void GsSetPiece::PlaceBallAtSpot() {
    const Pitch* pitch = Pitch::m_pInstance;
    Vector3 point = IncidentPoint();
    point.y = kBallRadius;
    point.w = 1.0f;
    const int32_t id = GetClassRecord().GetId();
    const int32_t takingEnd = m_pTakingTeam ? m_pTakingTeam->GetPitchEnd() : 0;
    // The end the taking team attacks lies at positive x when it defends 0.
    const float attackSign = takingEnd == 0 ? 1.0f : -1.0f;
    if (id == CLASS_GSKICKOFF) {
        point = Vector3(0.0f, kBallRadius, 0.0f, 1.0f);
    } else if (pitch && (id == CLASS_GSPENALTY || id == CLASS_GSPENALTYSHOOTOUT)) {
        const float spot = std::fabs(pitch->GetPenaltyArea(0).GetPenaltySpotX());
        point = Vector3(attackSign * spot, kBallRadius, 0.0f, 1.0f);
    } else if (pitch) {
        // Taken where the offence was, only brought onto the pitch.
        pitch->ClampInside(point, 0.0f);
    }
    m_ballSpot = point;
    m_spotPlaced = 1;
}

void GsSetPiece::TakeUpSpot() {
    Game* game = GetOwner();
    if (game) game->RecordSetPiece(m_pTakingTeam ? m_pTakingTeam->GetIndex() : -1, GetAiTime());
    if (m_pTakingTeam) {
        m_pTakingTeam->SetPossessionState(Team::kInPossession, false);
        if (Team* other = OtherTeam(game, m_pTakingTeam)) other->SetPossessionState(Team::kDefending, false);
    }
    PlaceBallAtSpot();
    if (game) game->GetBall().PlaceAt(m_ballSpot);
    m_kicked = 0;
}

void GsSetPiece::Enter() {
    GameState::Enter();
    // Reactions to what stopped play that have not started yet would start
    // in the middle of the restart.
    ClearIncidentalReactions();
    TakeUpSpot();
    // A ball user held back while play was stopped may ask again.
    if (Game* game = GetOwner()) game->SetRequestBlocked(false);
    EventManager::ms_instance.Emit(CutsceneEvent{-1, -1, CutsceneEvent::kSetPiecePrepared});
    GoalNetEntity::ResetAllNets();
}

void GsSetPiece::Exit() {
    GameState::Exit();
    // The document goes with the set piece; a load still running finishes.
    if (m_pPlay && m_pPlay->GetState() == AsyncDocument::kDone) m_pPlay->Reset();
}

void GsSetPiece::LoadSetPieceData() {
    if (m_loadState == 0) {
        MatchStartOptions* options = MatchStartOptions::m_pInstance;
        // Loaded ahead of its turn: the spot that picks the zone's list.
        if (GetStartTime() < 0.0f && !m_spotPlaced) PlaceBallAtSpot();
        if (!options) {
            m_loadState = 2;
            return;
        }
        char name[sizeof(m_playFileName)];
        if (!options->ChoosePlayFile(GetClassRecord().GetId(), m_ballSpot, m_pTakingTeam, m_playFileIndex, name,
                                     int32_t(sizeof(name))))
            return;
        if (name[0] == '\0') {
            // No play file for this restart: the fall-back lines, no spots.
            m_loadState = 2;
            return;
        }
        // A ".xml" name (any case) is read from its compiled ".cml" twin.
        const size_t length = std::strlen(name);
        if (length >= 4 && strcasecmp(name + length - 4, ".xml") == 0) name[length - 3] = 'c';
        std::snprintf(m_playFileName, sizeof(m_playFileName), "%s", name);
        m_pPlay->Start(m_playFileName);
        m_loadState = 1;
    }
    if (m_loadState == 1 && m_pPlay->Poll()) m_loadState = 2;
}

TeamRole* GsSetPiece::CreateTeamRole(Team* team) { return TrSetPiece::Make(team, GetTeamRoleId()); }

Player* GsSetPiece::GetKeyPlayer() {
    TrSetPiece* role = SetPieceRoleOf(m_pTakingTeam);
    return role ? role->GetSetPieceTaker() : nullptr;
}

void GsSetPiece::LogSetPiece() {
    if (m_logged) return;
    m_logged = 1;
    const Player* taker = GetKeyPlayer();
    platform::Printf("AI: set piece: %s, taking team %d, taker %d, play file %s\n",
                     KindName(GetClassRecord().GetId()), m_pTakingTeam ? int(m_pTakingTeam->GetIndex()) : -1,
                     taker ? int(taker->GetPlayerId()) : -1, m_playFileName[0] ? m_playFileName : "(none)");
}

GsSetPiece* GsSetPiece::MakeRestart() const {
    Object* made = CreateById(GetClassRecord().GetId(), GetOwner());
    if (!made) return nullptr;
    auto* again = static_cast<GsSetPiece*>(made);
    again->SetTakingTeam(m_pTakingTeam);
    again->SetPlayFileIndex(m_playFileIndex);
    return again;
}

void GsSetPiece::CheckRestart() {
    TrSetPiece* role = SetPieceRoleOf(m_pTakingTeam);
    if (!role || role->GetPhase() != 0) return;
    const int32_t id = GetClassRecord().GetId();
    if (GameServices::Management().HasPendingSubstitutions()) {
        GsSetPiece* again = MakeRestart();
        Object* made = again ? CreateById(CLASS_GSSUBSTITUTION, GetOwner()) : nullptr;
        if (!made) {
            delete again;
            return;
        }
        auto* substitution = static_cast<GameState*>(made);
        substitution->AttachNextState(again);
        platform::Printf("AI: set piece: substitutions wait; the %s is taken again after them\n", KindName(id));
        substitution->Activate();
        return;
    }
    // Kick-offs, throw-ins and shoot-outs keep their taker.
    if (id == CLASS_GSKICKOFF || id == CLASS_GSTHROWIN || id == CLASS_GSPENALTYSHOOTOUT) return;
    Player* now = role->WhoWouldTake();
    Player* before = role->GetSetPieceTaker();
    if (!now || now == before) return;
    GsSetPiece* again = MakeRestart();
    Object* made = again ? CreateById(CLASS_GSDEADBALL, GetOwner()) : nullptr;
    if (!made) {
        delete again;
        return;
    }
    auto* deadBall = static_cast<GsDeadBall*>(made);
    deadBall->AttachNextState(again);
    deadBall->SetTakerChange(now, before);
    platform::Printf("AI: set piece: player %d takes the %s instead of player %d\n", int(now->GetPlayerId()),
                     KindName(id), before ? int(before->GetPlayerId()) : -1);
    deadBall->Activate();
}

void GsSetPiece::Update() {
    GameState::Update();
    if (!IsSetPieceDataLoaded()) LoadSetPieceData();
    if (IsSetPieceDataLoaded()) LogSetPiece();
    if (GetClassRecord().GetId() != CLASS_GSPENALTYSHOOTOUT) {
        GameState* current = GetOwner() ? GetOwner()->GetCurrentState() : nullptr;
        CheckRestart();
        // A restart made here has replaced this state.
        if (GetOwner() && GetOwner()->GetCurrentState() != current) return;
    }
    if (!m_kicked && GetElapsedTime(GetAiTime()) >= kNoKickAfter) {
        platform::Printf("AI: set piece: the %s was not kicked in %.0f s; normal play goes on\n",
                         KindName(GetClassRecord().GetId()), double(kNoKickAfter));
        TakeNow();
    }
}

void GsSetPiece::OnBallTouched(const BallTouch& touch) {
    GameState::OnBallTouched(touch);
    if (m_kicked) return;
    Game* game = GetOwner();
    if (GetClassRecord().GetId() != CLASS_GSPENALTY) GameServices::BallPlay().ResetReceiverCore();
    for (int32_t side = 0; side < 2 && game; ++side)
        if (TrSetPiece* role = SetPieceRoleOf(game->GetTeam(side)); role && role->GetPhase() != 2) {
            role->SetPhase(2);
            role->OnKickStarted();
        }
    // Whoever holds the ball now is no longer the taker of anything.
    if (Character* holder = game ? game->GetBall().GetHolder() : nullptr; holder && holder->IsA(CLASS_PLAYER))
        static_cast<Player*>(holder)->SetSetPieceMarks(1, false);
    TakeNow();
}

void GsSetPiece::TakeNow() {
    m_kicked = 1;
    Object* made = CreateById(CLASS_GSNORMALPLAY, GetOwner());
    if (made) static_cast<GameState*>(made)->Activate();
}

// ---- The team role ----

void SpotRecord::Reset() {
    delete[] route;
    *this = SpotRecord();
}

namespace {

// The play file's role words.
int32_t SpotKind(const char* word) {
    static const char* const kWords[] = {"StandAndAttack", "FarPost", "NearPost", "ShortMan", "Stand"};
    for (int32_t i = 0; i < 5; ++i)
        if (word && std::strcmp(word, kWords[i]) == 0) return i;
    if (word && std::strcmp(word, "Keeper") == 0) return 7;
    return 8;
}

float NodeAttribute(const XmlNode* node, const char* name) {
    const XmlNode* attribute = node ? node->GetAttribute(name) : nullptr;
    return attribute ? attribute->AttributeFloatValue() : 0.0f;
}

}  // namespace

int32_t ReadSpotPriority(const XmlNode* spot, const char* file) {
    const float priority = NodeAttribute(spot, "pri");
    // Checked as a float: one past an int's range has no int to be.
    if (!(priority > -1e6f && priority < 1e6f))
        FatalErrorf("AI: set pieces: \"%s\": a spot's pri %g is not a priority", file, double(priority));
    return int32_t(priority) - 1;
}

TrSetPiece* TrSetPiece::Make(Team* team, int32_t classId) {
    Object* made = nullptr;
    if (const ClassRecord* record = Ai::GetClassRecord(classId); record && record->IsA(CLASS_TRSETPIECE))
        made = CreateById(classId, team);
    return made ? static_cast<TrSetPiece*>(made) : new TrSetPiece(team, classId);
}

TrSetPiece::TrSetPiece(Team* team, int32_t classId) : TeamRole(team) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
    for (float& since : m_stillSince) since = -1.0f;
}

TrSetPiece::~TrSetPiece() {
    for (SpotRecord& record : m_records) record.Reset();
}

GsSetPiece* TrSetPiece::GetSetPiece() const {
    Game* game = Game::m_pInstance;
    GameState* state = game ? game->GetCurrentState() : nullptr;
    return state && state->IsA(CLASS_GSSETPIECE) ? static_cast<GsSetPiece*>(state) : nullptr;
}

namespace {

// The defending side marks at every restart but a penalty or a shoot-out,
// where only the taker and the keeper play the ball.
TeamMarking* MarkingOf(const TrSetPiece& role, int32_t possession) {
    Team* team = role.GetTeam();
    if (!team || possession == Team::kInPossession) return nullptr;
    if (role.IsA(CLASS_TRPENALTY) || role.IsA(CLASS_TRPENALTYSHOOTOUT)) return nullptr;
    return team->GetMarking();
}

}  // namespace

void TrSetPiece::Enter() {
    Team* team = GetTeam();
    m_defending = team ? team->GetPossessionState() : 0;
    TeamRole::Enter();
    ReadLines();
    if (TeamFormation* formation = team ? team->GetFormation() : nullptr) formation->SetUpForTeamRole(this);
    for (SpotRecord& record : m_records) record.Reset();
    if (const GsSetPiece* setPiece = GetSetPiece()) m_spot = setPiece->GetRestartPoint();
    m_pTaker = m_defending == Team::kInPossession ? ChooseTaker() : nullptr;
    // The taking side's controllers are dealt by the taker's role (the
    // side's set-piece controller) and by SelectPlayerToControl: the
    // switcher's set-piece switch would take the taker's controller away.
    if (m_defending == Team::kInPossession && team)
        if (PlayerSwitcher* switcher = team->GetPlayerSwitcher()) switcher->SetSwitchPending(false);
    for (float& since : m_stillSince) since = -1.0f;
    MarkPlayers();
    if (TeamMarking* marking = MarkingOf(*this, m_defending)) {
        marking->Start(true);
        marking->Update();
    }
}

void TrSetPiece::ReplaceOlderSetPieceRoles() {
    for (int32_t i = 0; i < GetPlayerCount(); ++i) {
        Player* player = GetPlayer(i);
        PlayerRole* role = player ? (player->GetPendingRole() ? player->GetPendingRole() : player->GetCurrentRole()) : nullptr;
        if (!role || role->GetStartTime() >= GetStartTime()) continue;
        if (!role->IsA(CLASS_PRSETPIECE) && !role->IsA(CLASS_PRSETPIECETAKER) && !role->IsA(CLASS_PRKICKOFFRECEIVER))
            continue;
        int32_t id = SelectPlayerRole(player);
        if (id <= 0) id = GetDefaultPlayerRoleId();
        if (player->CanChangeRole(id)) player->ChangeRole(id);
    }
}

void TrSetPiece::Update() {
    TeamRole::Update();
    // A player still in a role of an earlier restart kept it when he was
    // handed over (set-piece roles stay under any set-piece team role): he
    // takes this restart's role, or a new taker would never be one.
    if (!m_rolesChecked) {
        m_rolesChecked = 1;
        ReplaceOlderSetPieceRoles();
    }
    Team* team = GetTeam();
    if (team && team->GetFrontRole() == this)
        if (TeamMarking* marking = MarkingOf(*this, m_defending)) marking->Update();
    if (team && team->GetFrontRole() == this)
        if (TeamFormation* formation = team->GetFormation()) formation->Update();
    switch (m_phase) {
        case 0: UpdateWaitingPhase(); break;
        case 1: UpdateRunningPhase(); break;
        case 2:
            UpdateKickedPhase();
            // The corner's and the free kick's runs start with the kick.
            if (IsA(CLASS_TRCORNER) || IsA(CLASS_TRFREEKICK)) AdvanceRoutes();
            break;
        default: break;
    }
}

Player* TrSetPiece::GetSetPieceTaker() const { return m_pTaker; }

void TrSetPiece::SetSetPieceTaker(Player* taker) {
    m_pTaker = taker;
    const Team* team = GetTeam();
    if (team && team->GetFrontRole() == this) MarkPlayers();
}

void TrSetPiece::MarkPlayers() {
    Team* team = GetTeam();
    if (!team) return;
    const int32_t others = m_defending == Team::kInPossession ? 0 : 1;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
        if (Player* player = team->GetPlayer(i))
            player->SetSetPieceMarks(player == m_pTaker ? 2 : others, player == m_pTaker);
}

void TrSetPiece::SetPhase(int32_t phase) {
    m_phase = phase;
    m_phaseStart = GetAiTime();
}

int32_t TrSetPiece::SelectPlayerRole(Player* player) {
    if (!player) return 0;
    if (player == m_pTaker && GetTakerRoleId() != 0 && m_phase != 2) return GetTakerRoleId();
    // The players keep their roles (they make for their formation's
    // set-piece targets) until the set-piece player roles place them on the
    // play file's spots.
    return 0;
}

Player* TrSetPiece::SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                          float directionZ) {
    if (m_pTaker && !m_pTaker->GetController()) return m_pTaker;
    return SelectThroughSwitcher(controller, preference, directionX, directionZ);
}

void TrSetPiece::ReadLines() {
    const GsSetPiece* setPiece = GetSetPiece();
    const Team* taking = setPiece ? setPiece->GetTakingTeam() : nullptr;
    const bool takes = taking ? taking == GetTeam() : m_defending == Team::kInPossession;
    const float sign = taking && taking->GetPitchEnd() == 1 ? -1.0f : 1.0f;
    static const char* const kTaking[3] = {"ATTACKINGDEFENCELINE", "ATTACKINGMIDFIELDLINE", "ATTACKINGATTACKLINE"};
    static const char* const kDefending[3] = {"DEFENDINGDEFENCELINE", "DEFENDINGMIDFIELDLINE", "DEFENDINGATTACKLINE"};
    static constexpr float kTakingFallback[3] = {-27.0f, -11.0f, -0.1f};
    static constexpr float kDefendingFallback[3] = {26.0f, 12.0f, 3.0f};
    const XmlNode* root = setPiece ? setPiece->GetPlayDocument() : nullptr;
    for (int32_t i = 0; i < 3; ++i) {
        const XmlNode* node = root ? root->SelectSingleNode(takes ? kTaking[i] : kDefending[i]) : nullptr;
        const float value = node ? NodeAttribute(node, "value") : (takes ? kTakingFallback[i] : kDefendingFallback[i]);
        m_lines[i] = value * sign;
    }
    m_hasLines = 1;
}

bool TrSetPiece::GetSetPieceLineDepths(float depths[3]) const {
    if (!m_hasLines) return false;
    // Both are positions along the pitch's length.
    for (int32_t i = 0; i < 3; ++i) depths[i] = m_lines[i];
    return true;
}

bool TrSetPiece::CanTakePart(const Player* player) const { return player && !player->IsHurt(); }

float TrSetPiece::GetTakerSuitability(const Player* player) const {
    return GetBaseAbility(player, kPassingAccuracy, 0.5f);
}

Player* TrSetPiece::ChooseTaker() const {
    const Team* team = GetTeam();
    Game* game = Game::m_pInstance;
    if (!team || !game) return nullptr;
    const BallVec b = game->GetBall().GetPhysics().GetPosition();
    Player* best = nullptr;
    float bestDistance = 9e20f, bestSuitability = -9e20f;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        Player* player = team->GetPlayer(i);
        if (!player || player->IsKeeper() || !CanTakePart(player)) continue;
        const Vector3 p = player->GetPosition();
        const float dx = p.x - b.x, dz = p.z - b.z;
        const float distance = dx * dx + dz * dz;
        const float suitability = GetTakerSuitability(player);
        // A nearer player wins unless clearly worse; a farther one only when
        // strictly better.
        const bool wins = distance < bestDistance ? !(bestSuitability - suitability > 0.1f)
                                                  : suitability > bestSuitability;
        if (!wins) continue;
        best = player;
        bestDistance = distance;
        bestSuitability = suitability;
    }
    return best;
}

bool TrSetPiece::KeepOnPitch(Vector3& position, bool clamp) const {
    const Pitch* pitch = Pitch::m_pInstance;
    if (!pitch) return true;
    const bool on = pitch->Contains(position, 0.0f, true);
    if (!on && clamp) {
        const float x = 0.5f * pitch->GetLength() - 1e-5f, z = 0.5f * pitch->GetWidth() - 2.0f;
        position.x = std::clamp(position.x, -x, x);
        position.z = std::clamp(position.z, -z, z);
    }
    return on;
}

bool TrSetPiece::AvoidOtherSpots(const Player* player, Vector3& position, bool move) const {
    const Team* team = GetTeam();
    const bool ours = player && team && player->GetTeam() == team;
    const Pitch* pitch = Pitch::m_pInstance;
    const float goalX = (team && team->GetPitchEnd() == 1 ? 0.5f : -0.5f) * (pitch ? pitch->GetLength() : 105.0f);
    bool clash = false;
    for (int32_t guard = 0; guard < 64; ++guard) {
        bool found = false;
        for (int32_t i = 0; i < kSpotRecords && !found; ++i) {
            if (ours && player->GetIndex() == i) continue;
            const Vector3& spot = m_records[i].position;
            if (Restart::GroundDistanceSquared(spot, position) >= 1.0f) continue;
            found = true;
        }
        if (!found) break;
        clash = true;
        if (!move) return true;
        // One metre further along the line from the own goal's centre.
        const float ox = position.x - goalX, oz = position.z;
        const float length = std::sqrt(ox * ox + oz * oz);
        if (length < 1e-4f) {
            position.x += goalX < 0.0f ? 1.0f : -1.0f;
        } else {
            position.x += ox / length;
            position.z += oz / length;
        }
    }
    if (clash || !ours) return clash;
    Game* game = Game::m_pInstance;
    Team* other = game && team ? game->GetTeam(team->GetIndex() == 0 ? 1 : 0) : nullptr;
    const TrSetPiece* otherRole = SetPieceRoleOf(other);
    return otherRole ? otherRole->AvoidOtherSpots(player, position, move) : false;
}

int32_t TrSetPiece::ReadSpotRecords(SpotRecord* list, int32_t room) {
    const GsSetPiece* setPiece = GetSetPiece();
    const XmlNode* root = setPiece ? setPiece->GetPlayDocument() : nullptr;
    const Team* taking = setPiece ? setPiece->GetTakingTeam() : nullptr;
    const bool takes = taking == GetTeam();
    const XmlNode* players = root ? root->SelectSingleNode(takes ? "ATTACKINGPLAYERS" : "DEFENDINGPLAYERS") : nullptr;
    const float sx = taking && taking->GetPitchEnd() == 1 ? -1.0f : 1.0f;
    const float sz = m_spot.z < 0.0f ? -1.0f : 1.0f;
    int32_t count = 0, read = 0;
    for (const XmlNode* node = players ? players->FirstChild() : nullptr; node && read < kSpotRecords;
         node = node->NextSibling(), ++read) {
        const XmlNode* roleWord = node->GetAttribute("role");
        SpotRecord record;
        record.kind = SpotKind(roleWord ? roleWord->AttributeValue() : nullptr);
        record.priority = ReadSpotPriority(node, setPiece->GetPlayFileName());
        record.position = Vector3(sx * NodeAttribute(node, "posX"), 0.0f, sz * NodeAttribute(node, "posZ"), 1.0f);
        int32_t points = 0;
        for (const XmlNode* p = node->FirstChild(); p && points < kMaxRoute; p = p->NextSibling()) ++points;
        if (points > 0) {
            record.route = new Vector3[size_t(points)];
            int32_t n = 0;
            for (const XmlNode* p = node->FirstChild(); p && n < points; p = p->NextSibling(), ++n)
                record.route[n] = Vector3(sx * NodeAttribute(p, "posX"), 0.0f, sz * NodeAttribute(p, "posZ"), 1.0f);
            record.routeLength = int16_t(points);
        }
        if (record.kind == 7) {
            m_records[0].Reset();
            m_records[0] = record;
            continue;
        }
        if (count >= room) {
            delete[] record.route;
            continue;
        }
        record.roleClassId = GetInvolvedRoleId();
        list[count++] = record;
    }
    return count;
}

int32_t TrSetPiece::TrimSpotRecords(SpotRecord* list, int32_t count, int32_t freePlayers) {
    if (freePlayers < 0) freePlayers = 0;
    if (count <= freePlayers) return count;
    std::stable_sort(list, list + count, [](const SpotRecord& a, const SpotRecord& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        return a.kind > b.kind;
    });
    for (int32_t i = freePlayers; i < count; ++i) list[i].Reset();
    return freePlayers;
}

void TrSetPiece::AssignSpots(SpotRecord* list, int32_t count, Player* const* line, int32_t lineCount) {
    const float sign = GetTeam() && GetTeam()->GetPitchEnd() == 1 ? 1.0f : -1.0f;
    std::stable_sort(list, list + count,
                     [sign](const SpotRecord& a, const SpotRecord& b) { return a.position.z * sign > b.position.z * sign; });
    int32_t next = 0;
    for (int32_t i = 0; i < lineCount && next < count; ++i) {
        const Player* player = line[i];
        if (!player) continue;
        const int32_t index = player->GetIndex();
        if (index < 0 || index >= kSpotRecords) continue;
        m_records[index].Reset();
        m_records[index] = list[next];
        list[next] = SpotRecord();
        ++next;
    }
    for (int32_t i = next; i < count; ++i) list[i].Reset();
}

void TrSetPiece::AdvanceRoutes() {
    const float now = GetAiTime();
    for (int32_t i = 0; i < GetPlayerCount(); ++i) {
        Player* player = GetPlayer(i);
        PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
        const int32_t index = player ? player->GetIndex() : -1;
        if (!activity || !activity->IsA(CLASS_PRSETPEICEINVOLVED) || index < 0 || index >= kSpotRecords) continue;
        SpotRecord& record = m_records[index];
        // The posts' men hold their posts.
        if (record.kind == 1 || record.kind == 2) continue;
        auto* involved = static_cast<PrSetPieceInvolved*>(activity);
        if (player->GetSpeed() >= kStillSpeed)
            m_stillSince[index] = -1.0f;
        else if (m_stillSince[index] < 0.0f)
            m_stillSince[index] = now;
        bool moveOn = false;
        if (record.routeIndex < 0) {
            // Better positioning sets off sooner.
            const float delay = 0.2f * (1.0f - GetBaseAbility(player, kOffensivePositioning, 0.5f));
            moveOn = m_phaseStart + delay < now;
        } else {
            moveOn = Restart::GroundDistanceSquared(player->GetPosition(), record.position) < 1.0f;
        }
        if (!moveOn) continue;
        if (record.routeIndex < 0) record.routeIndex = 0;
        if (record.routeIndex < record.routeLength) {
            record.position = record.route[record.routeIndex++];
            involved->SetNewTarget(PrSetPieceInvolved::kWalkingRoute);
            continue;
        }
        const bool heldTheEnd = m_stillSince[index] >= 0.0f && now - m_stillSince[index] > kRouteEndWait;
        if (record.routeLength > 0 && m_defending == Team::kInPossession &&
            involved->GetMode() != PrSetPieceInvolved::kBackToFirst && heldTheEnd) {
            record.position = record.route[0];
            involved->SetNewTarget(PrSetPieceInvolved::kBackToFirst);
        }
    }
}

Player* TrSetPiece::GetMarkedOpponent(const Player* player) const {
    const int32_t index = player ? player->GetIndex() : -1;
    return index >= 0 && index < kSpotRecords ? m_records[index].marked : nullptr;
}

int32_t TrSetPiece::SpotKindClass(int32_t kind) {
    if (kind == 0) return 2;
    if (kind >= 1 && kind <= 3) return 4;
    if (kind == 4 || kind == 5) return 3;
    return -1;
}

int32_t TrSetPiece::GetSpotKindClass(const Player* player) const {
    const int32_t index = player ? player->GetIndex() : -1;
    return index >= 0 && index < kSpotRecords ? SpotKindClass(m_records[index].kind) : -1;
}

}  // namespace Ai
