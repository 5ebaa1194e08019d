/*
 * Owns the three officials and turns match events into work for them. Start fills the member
 * slots, and the three update calls are passed on to each member every frame. OnStateChanged gives
 * a member his role and translates the game state into a situation code, which the role then acts
 * on in its own updates. RefereeSignal and LinesmanSignal start actions that take over from the
 * role until they end. EndOfMatch strips the members of their work but keeps them; the Group
 * destructor deletes them.
 */
#include "ai/framework/OfficialGroup.h"

#include "ai/framework/AiGame.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Object.h"
#include "ai/framework/Officials.h"
#include "data/MatchData.h"
#include "platform/Print.h"

namespace Ai {

namespace {
// Gives a printable name in every case, since the result goes straight to a %s: an id with no
// record, or a record with no name, yields "NULL_ID".
const char* StateName(int32_t id) {
    const ClassRecord* record = GetClassRecord(id);
    return record && record->GetName() ? record->GetName() : "NULL_ID";
}
}  // namespace

bool MatchHasOfficials() { return gMatchData.lastSwitch != 0; }

// ---- Group ----

void* Group::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void Group::operator delete(void* p) { FreeOnAiHeap(p); }

Group::Group(Game* game) : m_pGame(game) {
    // The null record goes in first so that the pointer is valid even when CLASS_GROUP has no
    // record.
    Object::ResetClassRecord(m_pClassRecord);
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_GROUP)) m_pClassRecord = record;
}

Group::~Group() {
    for (Extra*& member : m_pMembers) {
        if (!member) continue;
        // The member's end leaves his entity on the scene's deferred list.
        delete member;
        member = nullptr;
    }
}

void Group::PreUpdate() {
    for (Extra* member : m_pMembers)
        if (member) member->PreUpdate();
}

void Group::Update() {
    for (Extra* member : m_pMembers)
        if (member) member->Update(0);
}

void Group::PostUpdate() {
    for (Extra* member : m_pMembers)
        if (member) member->PostUpdate();
}

// The caller owns the returned role, and Extra::SetRole takes it over. An object of some other
// class is deleted, and null is returned for it as for a failed creation.
ExtraRole* Group::CreateRole(Extra* member) {
    if (!member) return nullptr;
    Object* made = CreateById(member->GetRoleClassId(), member);
    if (made && made->IsA(CLASS_EXTRAROLE)) return static_cast<ExtraRole*>(made);
    delete made;
    return nullptr;
}

// ---- The officials ----

OfficialGroup::OfficialGroup(Game* game) : Group(game) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_OFFICIALGROUP)) SetClassRecord(*record);
}

OfficialGroup::~OfficialGroup() = default;

void OfficialGroup::Start() {
    ++m_starts;
    for (int32_t index = 0; index < kMembers; ++index) {
        // A filled slot is kept, so a second Start only fills the gaps.
        if (GetMember(index)) continue;
        Extra* member = index == 0 ? static_cast<Extra*>(new Referee(this)) : new Linesman(this);
        // The index and role class must be set before a role is made: CreateRole reads the class
        // id, and the linesman's role picks its motion and touchline from the index.
        member->SetUp(index, index == 0 ? CLASS_ERREFEREE : CLASS_ERLINESMAN);
        SetMember(index, member);
    }
}

void OfficialGroup::PreUpdate() {
    ++m_preUpdates;
    Group::PreUpdate();
}

void OfficialGroup::Update() {
    ++m_updates;
    Group::Update();
    if (!m_placedLogged && AreAllPlaced()) {
        m_placedLogged = 1;
        platform::Printf("AI: officials placed for %s\n", StateName(m_stateId));
    }
}

void OfficialGroup::PostUpdate() {
    ++m_postUpdates;
    Group::PostUpdate();
}

int32_t OfficialGroup::SituationFor(int32_t stateId) {
    switch (stateId) {
        case CLASS_GSNORMALPLAY: return 0;
        case CLASS_GSSTARTOFPERIOD:
        case CLASS_GSKICKOFF: return 3;
        case CLASS_GSENDOFPERIOD:
        case CLASS_GSENDOFMATCH: return 1;
        case CLASS_GSSUBSTITUTION: return 2;
        case CLASS_GSPENALTY: return 6;
        case CLASS_GSGOALKICK: return 4;
        case CLASS_GSFREEKICK: return 9;
        case CLASS_GSCORNER: return 5;
        case CLASS_GSTHROWIN: return 8;
        case CLASS_GSPENALTYSHOOTOUT: return 7;
        default: return -1;
    }
}

void OfficialGroup::OnStateChanged(int32_t stateId) {
    m_stateId = stateId;
    const int32_t code = SituationFor(stateId);
    const ClassRecord* state = Ai::GetClassRecord(stateId);
    const bool setPiece = state && state->IsA(CLASS_GSSETPIECE);
    for (int32_t index = 0; index < kMembers; ++index) {
        Extra* member = GetMember(index);
        if (!member) continue;
        // SetRole only stores the role as pending while an action runs, so GetRole is asked again
        // below and may still give null.
        if (!member->GetRole())
            if (ExtraRole* role = CreateRole(member)) member->SetRole(role);
        if (ExtraRole* role = member->GetRole())
            if (code >= 0) role->SetSituation(code);
        // The code is set before the action ends, so a role that takes over again already works
        // for the new situation.
        if (setPiece)
            if (ExtraAction* action = member->GetAction())
                if (action->ListensToStateChanges()) action->Finish();
    }
    // Placed situations are logged once every official stands at his place.
    m_placedLogged = code >= 2 ? 0 : 1;
}

bool OfficialGroup::AreAllPlaced() const {
    for (int32_t index = 0; index < kMembers; ++index) {
        const Extra* member = GetMember(index);
        const ExtraRole* role = member ? member->GetRole() : nullptr;
        if (!role || !role->IsPlaced()) return false;
    }
    return true;
}

void OfficialGroup::EndOfMatch() {
    ++m_endsOfMatch;
    for (int32_t index = 0; index < kMembers; ++index)
        if (Extra* member = GetMember(index)) member->DropEverything();
}

// The request is recorded before the member is looked up, so it counts even when there is no
// referee. An action he is already running is replaced.
void OfficialGroup::RefereeSignal(int32_t code, int32_t subCode, const Vector3& position, int32_t end) {
    m_referee = Signal{code, subCode, position, end, -1};
    ++m_signals;
    Extra* referee = GetMember(0);
    if (!referee) return;
    const int32_t direction = end == 1 ? 1 : 0;
    if (subCode >= 0)
        platform::Printf("AI: referee signal %d then %d\n", code, subCode);
    else
        platform::Printf("AI: referee signal %d\n", code);
    EaRefereeSignal* signal = new EaRefereeSignal(referee, code, direction, position);
    if (subCode >= 0) {
        EaRefereeSignal* second = new EaRefereeSignal(referee, subCode, direction, position);
        // This reference travels with the follow-up. FinishAction drops it after StartAction has
        // taken its own, and DropEverything drops it if the first signal is cut short.
        second->AddReference();
        signal->SetFollowUp(second);
    }
    signal->Start();
}

void OfficialGroup::LinesmanSignal(int32_t code, const Vector3& position, int32_t end) {
    // With code 3 at z = -36 member 2 signals; with another code at x = 20 it is member 1.
    const bool first = code == 3 ? position.z > 0.0f : position.x > 0.0f;
    Extra* linesman = GetMember(first ? 1 : 2);
    if (!linesman || linesman->GetAction()) return;
    m_linesman = Signal{code, -1, position, end, first ? 0 : 1};
    ++m_signals;
    EaLinesmanSignal* signal = new EaLinesmanSignal(linesman, code, end == 1 ? 1 : 0, position);
    signal->Start();
}

}  // namespace Ai
