#include "anim/motion/PlanManager.h"

#include <cmath>

#include "anim/motion/AnimParams.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionPools.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/PlanPreparation.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/StepSequenceState.h"
#include "core/CrashScreen.h"
#include "core/EventManager.h"

namespace MotionUnit {

CPlanManager* CPlanManager::m_pInstance = nullptr;

namespace {
// Longer than any frame's step at a sprint (metres).
constexpr float kLongestStep = 1.0f;
}  // namespace
SCharacterTable* g_pCharacterTable = nullptr;

namespace {

// The track a started plan makes for its character: the first selection slot
// lives with it, so that the slot passes from plan to plan with the track.
class CPlanTrack : public CMotionTrack {
public:
    explicit CPlanTrack(SMotionRecord* record) {
        SetPlanRecord(record);
        AddSelectionSlot(&m_slot);
    }

private:
    SSelectionSlot m_slot;
};

// Ground order (z, x) of the motion record to a world vector (x, 0, z).
Vector3 FromGround(const MotionVector& v, float w) {
    MotionVector r = v;
    if (!r.HasXY()) r.UpdateXY();
    if (!r.HasXY()) return Vector3(0.0f, 0.0f, 0.0f, w);
    return Vector3(r.y, 0.0f, r.x, w);
}

MotionVector ToGround(float x, float z) {
    MotionVector v = MotionVector::Cartesian(z, x);
    v.UpdatePolar();
    return v;
}

bool FacingMode(const CServerSidePlan& plan, int32_t& mode) {
    int32_t m = kFaceNone;
    if (plan.GetParam(kParamActionFacingMode, m) && m != kFaceNone) {
        mode = m;
        return true;
    }
    if (plan.GetParam(kParamFacingMode, m)) {
        mode = m;
        return true;
    }
    return false;
}

}  // namespace

// ---- The character table ----

void RegisterCharacter(SCharacterTable& table, CPlanCharacter* character) {
    if (table.count >= SCharacterTable::kRows)
        FatalErrorf("Motion unit: character table full, %d characters registered already", SCharacterTable::kRows);
    table.rows[table.count++].character = character;
}

void UnregisterCharacter(SCharacterTable& table, CPlanCharacter* character) {
    CPlanCharacter* kept[SCharacterTable::kRows];
    int32_t n = 0;
    for (int32_t i = 0; i < table.count; ++i)
        if (table.rows[i].character != character) kept[n++] = table.rows[i].character;
    for (SCharacterRow& row : table.rows) row = SCharacterRow{};
    table.count = 0;
    for (int32_t i = 0; i < n; ++i) RegisterCharacter(table, kept[i]);
}

void RegisterCharacter(CPlanCharacter* character) {
    if (g_pCharacterTable != nullptr) RegisterCharacter(*g_pCharacterTable, character);
}

void UnregisterCharacter(CPlanCharacter* character) {
    if (g_pCharacterTable != nullptr) UnregisterCharacter(*g_pCharacterTable, character);
}

namespace {

// What the pair test reads of a character. The pass over the table reads each
// once, at the first test that needs it (the reach is cached by the character
// when first asked); a collision handler may change anything, so after one
// every character is read again.
struct PairFacts {
    int8_t locked = -1;    // -1 not read yet
    int8_t receiver = -1;  // -1 not asked yet
    bool placed = false;
    Vector3 position;
    float radius = 0.0f;
    int32_t team = 0;

    bool Locked(const CPlanCharacter& c) {
        if (locked < 0) locked = c.IsMotionLocked() ? 1 : 0;
        return locked != 0;
    }
    void Place(const CPlanCharacter& c) {
        if (placed) return;
        placed = true;
        position = c.GetAiPosition();
        radius = std::sqrt(std::fmax(c.GetReachRadiusSq(), 0.0f));
        if (radius < 0.4f) radius = 0.4f;
        team = c.GetTeamValue();
    }
    bool Receiver(const CPlanCharacter& c, const IPlanWorld& world) {
        if (receiver < 0) receiver = world.IsReceiver(&c) ? 1 : 0;
        return receiver != 0;
    }
};

bool TestPair(const CPlanCharacter& a, PairFacts& fa, const CPlanCharacter& b, PairFacts& fb,
              const IPlanWorld* world) {
    if (fa.Locked(a) || fb.Locked(b)) return false;
    fa.Place(a);
    fb.Place(b);
    const float dx = fa.position.x - fb.position.x, dz = fa.position.z - fb.position.z;
    const float d2 = dx * dx + dz * dz;
    float ra = fa.radius, rb = fb.radius;
    // Two team-mates racing for the same ball: the winner reaches far, so
    // the other gives way early.
    if (world != nullptr && fa.team == fb.team && fa.Receiver(a, *world) && fb.Receiver(b, *world)) {
        const CPlanCharacter* winner = world->GetReceiverWinner();
        if (winner == &a) ra = 5.0f;
        if (winner == &b) rb = 5.0f;
    }
    return d2 < (ra + rb) * (ra + rb);
}

}  // namespace

bool TestCharacterPair(const CPlanCharacter& a, const CPlanCharacter& b, const IPlanWorld* world) {
    PairFacts fa, fb;
    return TestPair(a, fa, b, fb, world);
}

void UpdateCharacterPairs(SCharacterTable& table, IPlanWorld* world) {
    const int32_t n = table.count;
    // Each character is asked once rather than once for every pair.
    bool unlocked[SCharacterTable::kRows];
    for (int32_t i = 0; i < n; ++i)
        unlocked[i] = table.rows[i].character != nullptr && !table.rows[i].character->IsMotionLocked();
    for (int32_t i = 0; i < n; ++i) {
        SCharacterRow& row = table.rows[i];
        row.pairMask = row.testedMask = 0;
        if (i >= n - 1 || !unlocked[i]) continue;
        for (int32_t j = i + 1; j < n; ++j) {
            CPlanCharacter* other = table.rows[j].character;
            if (!unlocked[j]) continue;
            row.pairMask |= 1u << j;
            row.entries[j] = SPairEntry{other, {0, 0}};
        }
    }
    PairFacts facts[SCharacterTable::kRows];
    for (int32_t i = 0; i < n; ++i) {
        SCharacterRow& row = table.rows[i];
        for (int32_t j = 0; j < n; ++j) {
            const uint32_t bit = 1u << j;
            if ((row.pairMask & bit) == 0 || (row.testedMask & bit) != 0) continue;
            table.rows[j].testedMask |= 1u << i;
            row.testedMask |= bit;
            CPlanCharacter* other = row.entries[j].other;
            // The entry's character is row j's, whose facts these are.
            PairFacts fresh;
            PairFacts& otherFacts = other == table.rows[j].character ? facts[j] : fresh;
            if (TestPair(*row.character, facts[i], *other, otherFacts, world) && world != nullptr) {
                world->OnCharacterCollision(row.character, other);
                for (PairFacts& f : facts) f = PairFacts{};
            }
        }
    }
}

int32_t SetStartFacing(CServerSidePlan* plan, CSelectAnim* selection) {
    int32_t mode = kFaceNone;
    if (plan == nullptr || !FacingMode(*plan, mode)) return 0;
    if (mode == kFacePoint) return 1;
    if (mode != kFaceBall && mode != kFaceCharacter) return 0;
    if (selection == nullptr || selection->request == nullptr) return 0;
    SFacingRecord& facing = selection->request->facingRecord;
    facing.present = 1;
    facing.relative = 0;
    if (mode == kFaceBall) {
        // Kind 5: the ball position the AI holds, refreshed by the manager.
        facing.kind = 5;
        facing.point = nullptr;
        return 1;
    }
    const int32_t id = plan->IsParamPresent(kParamActionFacingMode) ? kParamActionFacingCharacter : kParamFacingCharacter;
    CPlanCharacter* other = plan->GetCharacterParam(id);
    SMotionRecord* record = other != nullptr ? other->GetMotionRecord() : nullptr;
    facing.kind = 6;
    facing.point = record != nullptr ? &record->position.x : nullptr;
    return 1;
}

// ---- The manager ----

CPlanManager::CPlanManager() {
    m_pInstance = this;
    m_pDatabase = gMotionDatabase;
    // The statistics are the match's own.
    motionUnit = SMotionUnitStats{0, 1000000, 0};
    ClearContactRequest();
    CreateMotionUnitPools();
    // The database build fills the parameter table; without a database (the
    // tools and tests) the manager does, so that propositions score.
    InitAnimParameterTable();
    m_sentinel = new SActiveNode;
    m_sentinel->next = m_sentinel->previous = m_sentinel;
    m_cursor = m_sentinel;
    m_pTable = new SCharacterTable;
    g_pCharacterTable = m_pTable;
}

CPlanManager::~CPlanManager() {
    Shutdown();
    while (m_sentinel->next != m_sentinel) RemoveActive(m_sentinel->next);
    DestroyMotionUnitPools();
    if (g_pCharacterTable == m_pTable) g_pCharacterTable = nullptr;
    delete m_pTable;
    delete m_sentinel;
    if (m_pInstance == this) m_pInstance = nullptr;
}

void CPlanManager::ClearContactRequest() { m_feedback = SContactFeedback{}; }

void CPlanManager::RecordContactFailure(int32_t reason) {
    if (reason < 1 || reason > 3) return;
    ++m_feedback.words[reason + 1];
    m_feedback.reason = reason;
}

SActiveNode* CPlanManager::AppendActive(CServerSidePlan* plan) {
    SActiveNode* node = new SActiveNode;
    node->plan = plan;
    node->previous = m_sentinel->previous;
    node->next = m_sentinel;
    m_sentinel->previous->next = node;
    m_sentinel->previous = node;
    ++m_activeCount;
    if (plan != nullptr) plan->activeNode = node;
    return node;
}

void CPlanManager::RemoveActive(SActiveNode* node) {
    if (node == nullptr || node == m_sentinel) return;
    node->previous->next = node->next;
    node->next->previous = node->previous;
    if (m_cursor == node) m_cursor = node->next;
    if (node->plan != nullptr && node->plan->activeNode == node) node->plan->activeNode = nullptr;
    --m_activeCount;
    delete node;
}

void CPlanManager::Shutdown() {
    m_shutdownWord = -1;
    m_words[1] = 0;
    // Characters let go of their plans first: the plans go anyway.
    for (int32_t i = 0; i < m_pTable->count; ++i)
        if (CPlanCharacter* c = m_pTable->rows[i].character) c->SetMotionHandle(nullptr);
    while (CServerSidePlan* plan = CServerSidePlan::FirstLive()) {
        plan->previousPlan = plan->successor = nullptr;
        delete plan;
    }
}

void CPlanManager::CancelPlansOf(CPlanCharacter* character, int32_t argument) {
    (void)argument;
    // A character who leaves is faced no more: plans that face him drop him,
    // and running selections that follow his record stop looking.
    const SMotionRecord* record = character != nullptr ? character->GetMotionRecord() : nullptr;
    for (CServerSidePlan* p = CServerSidePlan::FirstLive(); p != nullptr; p = p->NextLive()) {
        if (p->GetCharacterParam(kParamFacingCharacter) == character) {
            p->ClearParam(kParamFacingCharacter);
            if (int32_t mode = kFaceNone; p->GetParam(kParamFacingMode, mode) && mode == kFaceCharacter)
                p->SetParam(kParamFacingMode, kFaceNone);
        }
        if (p->GetCharacterParam(kParamActionFacingCharacter) == character) {
            p->ClearParam(kParamActionFacingCharacter);
            if (int32_t mode = kFaceNone; p->GetParam(kParamActionFacingMode, mode) && mode == kFaceCharacter)
                p->SetParam(kParamActionFacingMode, kFaceNone);
        }
        CSelectAnim* selection = p->track != nullptr ? p->track->GetSelection() : nullptr;
        if (record != nullptr && selection != nullptr && selection->request != nullptr) {
            SFacingRecord& facing = selection->request->facingRecord;
            if (facing.kind == 6 && facing.point == &record->position.x) facing.present = 0, facing.point = nullptr;
        }
    }
    // Collected first: releasing a plan changes the live list.
    CServerSidePlan* plans[256];
    int32_t n = 0;
    for (CServerSidePlan* p = CServerSidePlan::FirstLive(); p != nullptr && n < 256; p = p->NextLive())
        if (p->GetCharacter() == character) plans[n++] = p;
    for (int32_t i = 0; i < n; ++i) {
        CServerSidePlan* plan = plans[i];
        plan->AddReference();  // kept while it is detached
        // The reference the plan holds as the waiting or running plan of its
        // character goes; what the AI holds stays the AI's to let go.
        bool chained = false;
        if (plan->activeNode != nullptr) {
            RemoveActive(plan->activeNode);
            if (character != nullptr && character->GetMotionHandle() == plan) character->SetMotionHandle(nullptr);
            chained = true;
        }
        if (plan->pending != 0) {
            plan->pending = 0;
            chained = true;
        }
        if (plan->previousPlan != nullptr && plan->previousPlan->successor == plan) plan->previousPlan->successor = nullptr;
        plan->previousPlan = nullptr;
        if (plan->successor != nullptr && plan->successor->previousPlan == plan) plan->successor->previousPlan = nullptr;
        plan->successor = nullptr;
        if (chained) plan->Release();
        plan->Release();
    }
}

int32_t DropPendingPlansOf(CPlanCharacter* character) {
    if (character == nullptr) return 0;
    // Collected first: releasing a plan changes the live list.
    CServerSidePlan* plans[256];
    int32_t n = 0;
    for (CServerSidePlan* p = CServerSidePlan::FirstLive(); p != nullptr && n < 256; p = p->NextLive())
        if (p->pending != 0 && p->GetCharacter() == character && p->placement == 0 && !p->IsParamPresent(kParamPlacement))
            plans[n++] = p;
    for (int32_t i = 0; i < n; ++i) {
        CServerSidePlan* plan = plans[i];
        plan->pending = 0;
        if (plan->previousPlan != nullptr && plan->previousPlan->successor == plan) plan->previousPlan->successor = nullptr;
        plan->previousPlan = nullptr;
        plan->Release();
    }
    return n;
}

void CPlanManager::WriteBack(CServerSidePlan* plan) {
    CPlanCharacter* character = plan->GetCharacter();
    CMotionTrack* track = plan->track;
    const SMotionRecord* record = track != nullptr ? track->GetRecord() : nullptr;
    if (character == nullptr || record == nullptr) return;
    const Vector3 position = FromGround(record->position, 1.0f);
    const Vector3 previous = FromGround(track->previousPosition, 1.0f);
    const float dt = gMotionSecondsPerFrame > 0.0f ? gMotionSecondsPerFrame : 0.02f;
    const Vector3 velocity = Vector3((position.x - previous.x) / dt, 0.0f, (position.z - previous.z) / dt, 1.0f);
    Vector3 facing = FromGround(record->facing, 1.0f);
    if (facing.x * facing.x + facing.z * facing.z < 1e-12f) facing = Vector3(1.0f, 0.0f, 0.0f, 1.0f);
    character->SetMotionResult(position, previous, velocity, facing);
    const float dx = position.x - previous.x, dz = position.z - previous.z;
    const int32_t team = character->GetTeamValue();
    // A placement jumps: only steps a frame could make count.
    const float step = std::sqrt(dx * dx + dz * dz);
    if (step < kLongestStep) m_moved[team == 0 || team == 1 ? team : 2] += step;
}

void CPlanManager::PendingStep(CServerSidePlan* plan, float dt) {
    if (!(plan->startTimer > -0.001f && plan->startTimer < 0.001f)) {
        plan->startTimer -= dt;
        return;
    }
    CPlanCharacter* character = plan->GetCharacter();
    if (character == nullptr) {
        plan->pending = 0;
        plan->Release();
        return;
    }
    CServerSidePlan* current = character->GetMotionHandle();
    if (current == plan) current = nullptr;
    if (plan->placement != 0 || plan->IsParamPresent(kParamPlacement)) {
        Vector3 at;
        plan->GetVectorParam(kParamPlacement, at);
        SActiveNode* node = nullptr;
        if (current != nullptr) {
            if (current->ownsTrack != 0) delete current->track;
            current->track = nullptr;
            current->ownsTrack = 0;
            node = current->activeNode;
            current->activeNode = nullptr;
            if (current->successor == plan) {
                current->successor = nullptr;
                current->Release();
            }
        }
        SMotionRecord* record = character->GetMotionRecord();
        if (record != nullptr) {
            record->position = ToGround(at.x, at.z);
            record->velocity = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
            Vector3 point;
            int32_t mode = kFaceNone;
            if (FacingMode(*plan, mode) && mode == kFacePoint &&
                plan->GetVectorParam(plan->IsParamPresent(kParamActionFacingMode) ? kParamActionFacingPoint
                                                                                   : kParamFacingPoint,
                                     point)) {
                const float fx = point.x - at.x, fz = point.z - at.z;
                if (fx * fx + fz * fz > 1e-8f) {
                    const float len = std::sqrt(fx * fx + fz * fz);
                    record->facing = ToGround(fx / len, fz / len);
                }
            }
            // A character placed for the first time with no facing faces the
            // motion unit's heading 0 (+z); a placed one keeps his own.
            if (!record->facing.HasXY() && !record->facing.HasPolar()) record->facing = ToGround(0.0f, 1.0f);
        }
        plan->track = new CPlanTrack(record);
        plan->ownsTrack = 1;
        plan->track->previousPosition = record != nullptr ? record->position : MotionVector();
        if (node != nullptr) {
            node->plan = plan;
            plan->activeNode = node;
        } else {
            AppendActive(plan);
        }
        plan->track->QueueState(plan->startRecord, 0, 0.0f);
    } else {
        if (current == nullptr || current->track == nullptr) {
            // Nothing to take over: the plan cannot start.
            plan->pending = 0;
            plan->Release();
            return;
        }
        current->ComputeHandOver(plan->GetType());
        plan->track = current->track;
        plan->ownsTrack = current->ownsTrack;
        current->track = nullptr;
        current->ownsTrack = 0;
        SActiveNode* node = current->activeNode;
        current->activeNode = nullptr;
        if (node != nullptr) {
            node->plan = plan;
            plan->activeNode = node;
        } else {
            AppendActive(plan);
        }
        if (current->successor == plan) {
            current->successor = nullptr;
            current->Release();
        }
        plan->track->QueueState(plan->startRecord, 0, current->endTime > 0.0f ? current->endTime : 0.0f);
    }
    plan->previousPlan = nullptr;
    plan->pending = 0;
    const int32_t type = plan->GetType();
    int32_t mode = kFaceNone;
    if ((type == kPlanMovement || type == kPlanOneOffMotion) && FacingMode(*plan, mode))
        SetStartFacing(plan, plan->track->GetSelection());
    // The motion-unit event, when the chosen animation asks for it.
    if (const CSelectAnim* selection = plan->track->GetSelection();
        selection != nullptr && selection->entry != nullptr && selection->entry->paramList != nullptr) {
        if (const SParamValue* p61 = selection->entry->paramList->Find(61)) {
            const bool two = p61->value == IntWord(2) || p61->value == FloatWord(2.0f);
            const bool mirrored = selection->request != nullptr && selection->request->selectedMirrored != 0;
            EventManager::ms_instance.Emit(SMotionUnitEvent{two != mirrored ? 1 : 0, character->GetPlanAnimEntity()});
        }
    }
    // The turn limit waits for the running plans' step of this frame, which
    // takes this plan too: limited here as well, its facing caught up two
    // limits in the one frame.
    plan->track->Constrain();
    plan->track->UpdateFacing();
    WriteBack(plan);
    character->SetMotionHandle(plan);
    // The pending reference becomes the current plan's own; the handle holds
    // one more.
}

void CPlanManager::ActiveStep(CServerSidePlan* plan, float dt) {
    CMotionTrack* track = plan->track;
    CPlanCharacter* character = plan->GetCharacter();
    if (plan->startTimer <= 0.0f && track != nullptr) {
        const int32_t step = track->Step();
        if (track->GetCurrent() == nullptr && character != nullptr) character->OnMotionEnded(1);
        if (step == 2 && track->GetCurrent() != nullptr && track->GetCurrent()->IsFinished()) {
            if (plan->endTold == 0 && character != nullptr) {
                plan->endTold = 1;
                character->OnMotionEnded(0);
            }
        } else if (CMotionState* state = track->GetCurrent()) {
            CSelectAnim* selection = track->GetSelection();
            CParamIdList* request = selection != nullptr ? selection->request : nullptr;
            if (request != nullptr && request->reselect != nullptr && request->reselect(request, state) == 2) {
                request->SelectFromGroup(1);
                if (request->reselect(request, state) == 1)
                    FatalErrorf("Motion unit: a re-selection of plan type %d reports state 1", plan->GetType());
            }
            if (state->GetStateKind() == 2) static_cast<StepSequenceState*>(state)->RunStepMachine();
        }
    }
    plan->startTimer -= dt;
}

void CPlanManager::Update() {
    const float dt = gMotionSecondsPerFrame > 0.0f ? gMotionSecondsPerFrame : 0.02f;
    // 1.
    motionUnit.selectionsThisFrame = 0;
    if (m_pWorld != nullptr) {
        const Vector3 b = m_pWorld->GetBallPosition();
        ballPoint[0] = b.x, ballPoint[1] = b.y, ballPoint[2] = b.z, ballPoint[3] = 1.0f;
    }
    // 2. Newest first. The plan in hand and the next one are held while a
    // pending step runs: starting a plan lets the character's old plan go,
    // and that may be the next one in the list.
    CServerSidePlan* plan = CServerSidePlan::FirstLive();
    if (plan != nullptr) plan->AddReference();
    while (plan != nullptr) {
        CServerSidePlan* next = plan->NextLive();
        if (next != nullptr) next->AddReference();
        if (plan->GetReferenceCount() - 1 < 1) {
            plan->Release();  // nobody else holds it: gone
        } else {
            if (plan->pending != 0) PendingStep(plan, dt);
            plan->Release();
        }
        plan = next;
    }
    // 3.
    for (SActiveNode* node = FirstActive(); node != nullptr;) {
        SActiveNode* next = NextActive(node);
        ActiveStep(node->plan, dt);
        node = next;
    }
    // 4.
    if (m_pairTesting == 1) UpdateCharacterPairs(*m_pTable, m_pWorld);
    // 5.
    for (SActiveNode* node = FirstActive(); node != nullptr; node = NextActive(node))
        if (node->plan->track != nullptr) node->plan->track->Advance(dt);
    // 6.
    for (SActiveNode* node = FirstActive(); node != nullptr; node = NextActive(node)) {
        CMotionTrack* track = node->plan->track;
        if (track == nullptr) continue;
        track->Constrain();
        track->UpdateFacing();
        track->LimitTurn();
        WriteBack(node->plan);
    }
    // 7. Requests nobody holds any more.
    for (CParamIdList* r = CParamIdList::FirstLive(); r != nullptr;) {
        CParamIdList* next = r->next;
        if (r->references <= 0) r->Release();
        r = next;
    }
    // 8.
    m_updatePhase = 2;
    ++m_frameCounter;
    if (motionUnit.selectionsThisFrame < motionUnit.lowest) motionUnit.lowest = motionUnit.selectionsThisFrame;
    if (motionUnit.selectionsThisFrame > motionUnit.highest) motionUnit.highest = motionUnit.selectionsThisFrame;
}

// ---- Slots 14 and 15: the AI pushes the running step sequence on ----

namespace {

// The step sequence running on the track of the plan's character's current
// plan; null when none runs there.
StepSequenceState* RunningSequenceOf(const CServerSidePlan& plan) {
    const CPlanCharacter* c = plan.GetCharacter();
    const CServerSidePlan* current = c != nullptr ? c->GetMotionHandle() : nullptr;
    CMotionTrack* t = current != nullptr ? current->track : nullptr;
    CMotionState* state = t != nullptr ? t->GetCurrent() : nullptr;
    return state != nullptr && state->GetStateKind() == 2 ? static_cast<StepSequenceState*>(state) : nullptr;
}

}  // namespace

int32_t CServerSidePlan::AdvanceSelection(int32_t force) {
    StepSequenceState* sequence = RunningSequenceOf(*this);
    if (sequence == nullptr) return 0;
    const int32_t answer = sequence->AdvanceSequence(force != 0);
    if (answer == 2) sequence->EndSequence();
    return answer;
}

bool CServerSidePlan::AdvanceForContact(int32_t force) {
    AdvanceSelection(force);
    return InstallContactCallback(*this);
}

}  // namespace MotionUnit
