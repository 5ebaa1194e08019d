#include "anim/MotionUnit.h"

#include "anim/motion/AnimParams.h"
#include "anim/motion/MotionPools.h"
#include "core/MemPool.h"

namespace MotionUnit {

CPlanManager* CPlanManager::m_pInstance = nullptr;

// Plans come and go every few frames: they take the main heap, as the AI's
// own heap is reserved for the AI's objects.
void* CServerSidePlan::operator new(size_t bytes) { return Malloc(uint32_t(bytes)); }
void CServerSidePlan::operator delete(void* p) { Free(p); }

void CServerSidePlan::SetParam(int32_t param, float value) {
    if (param < 0 || param >= kParamCount) return;
    m_params[param] = value;
    m_present |= 1u << param;
}

bool CServerSidePlan::GetParam(int32_t param, float& out) const {
    if (!HasParam(param)) return false;
    out = m_params[param];
    return true;
}

int32_t CServerSidePlan::GetType() const {
    float type = 0.0f;
    return GetParam(kParamPlanType, type) ? int32_t(type) : -1;
}

void CServerSidePlan::AddBarrier(const Vector3& from, const Vector3& to) {
    (void)from;
    (void)to;
    ++m_barriers;
}

bool CServerSidePlan::Submit(float value) {
    (void)value;
    if (m_submitted) return true;
    m_submitted = true;
    m_active = true;
    if (HasPosition() && m_pCharacter) m_pCharacter->OnPlaced(m_position, HasFacing() ? m_facing : m_pointing);
    if (CPlanManager::m_pInstance) return CPlanManager::m_pInstance->Submit(this);
    return true;
}

void CServerSidePlan::Release() {
    if (--m_references <= 0) delete this;
}

// The match's plan manager brings the motion unit's pools with it.
CPlanManager::CPlanManager() {
    if (m_pInstance) return;
    m_pInstance = this;
    CreateMotionUnitPools();
    // The database build fills the parameter table; until it lands the plan
    // manager does, so that propositions score against a filled table.
    InitAnimParameterTable();
}

CPlanManager::~CPlanManager() {
    while (m_planCount > 0) RemovePlanAt(m_planCount - 1);
    if (m_pInstance != this) return;
    m_pInstance = nullptr;
    DestroyMotionUnitPools();
}

void CPlanManager::Register(Client* character) {
    if (!character || IsRegistered(character) || m_characterCount == kMaxCharacters) return;
    m_characters[m_characterCount++] = character;
}

void CPlanManager::Unregister(Client* character) {
    for (int32_t i = 0; i < m_characterCount; ++i) {
        if (m_characters[i] != character) continue;
        m_characters[i] = m_characters[--m_characterCount];
        m_characters[m_characterCount] = nullptr;
        return;
    }
}

bool CPlanManager::IsRegistered(const Client* character) const {
    for (int32_t i = 0; i < m_characterCount; ++i)
        if (m_characters[i] == character) return true;
    return false;
}

bool CPlanManager::Submit(CServerSidePlan* plan) {
    if (m_planCount == kMaxPlans) return false;
    plan->AddReference();
    m_plans[m_planCount++] = plan;
    return true;
}

void CPlanManager::RemovePlanAt(int32_t index) {
    CServerSidePlan* plan = m_plans[index];
    for (int32_t i = index + 1; i < m_planCount; ++i) m_plans[i - 1] = m_plans[i];
    m_plans[--m_planCount] = nullptr;
    plan->Release();
}

void CPlanManager::CancelPlansOf(Client* character) {
    for (int32_t i = m_planCount - 1; i >= 0; --i)
        if (m_plans[i]->GetCharacter() == character) RemovePlanAt(i);
}

namespace {
bool EndsByItself(int32_t type) {
    switch (type) {
        case kPlanOneOffMotion:
        case kPlanSingleMotion15:
        case kPlanSingleMotion20:
        case kPlanSingleMotion23:
        case kPlanRefereeSignal:
        case kPlanLinesmanSignal: return true;
        default: return false;
    }
}
}  // namespace

void CPlanManager::Update(float seconds) {
    motionUnit.selectionsThisFrame = 0;
    for (int32_t i = 0; i < m_planCount;) {
        CServerSidePlan* plan = m_plans[i];
        if (!EndsByItself(plan->GetType()) || plan->m_finished) {
            ++i;
            continue;
        }
        plan->m_elapsed += seconds;
        if (plan->m_elapsed < CServerSidePlan::kOneOffSeconds) {
            ++i;
            continue;
        }
        plan->m_finished = true;
        plan->m_active = false;
        // The character may submit its next plan from the notice: keep this
        // one alive until it is out of the list.
        plan->AddReference();
        RemovePlanAt(i);
        if (plan->m_pCharacter) plan->m_pCharacter->OnMotionFinished();
        plan->Release();
    }
}

CServerSidePlan* CreateServerSidePlan(Client* character) { return new CServerSidePlan(character); }

void RegisterCharacter(Client* character) {
    if (CPlanManager::m_pInstance) CPlanManager::m_pInstance->Register(character);
}

void UnregisterCharacter(Client* character) {
    if (!CPlanManager::m_pInstance) return;
    CPlanManager::m_pInstance->CancelPlansOf(character);
    CPlanManager::m_pInstance->Unregister(character);
}

Vector3 GetStandingJointPosition(const Vector3& position, const Vector3& facing, int32_t joint) {
    // A figure 1.8 m tall; odd joints a little to the side of the even ones.
    const float height = 0.05f + 1.7f * float(joint < 0 ? 0 : joint > 26 ? 26 : joint) / 26.0f;
    const Vector3 side = Vector3(-facing.z, 0.0f, facing.x).Normalised() * ((joint & 1) ? 0.15f : -0.15f);
    return Vector3(position.x + side.x, height, position.z + side.z, 1.0f);
}

}  // namespace MotionUnit
