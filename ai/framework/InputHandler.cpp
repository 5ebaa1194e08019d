/*
 * Connects the controllers that drive one player behaviour or team role to the functions its owner
 * binds. AddInputSets creates or reuses input sets and lets the owner bind its events, Dispatch
 * tests the sets in order until one gives a result, and RemoveInputSets unbinds and releases them.
 * An enable time of -1 keeps Dispatch silent. Sets removed during a dispatch wait in m_retired,
 * because their Test may still be running.
 */
#include "ai/framework/InputHandler.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerBehaviour.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"

namespace Ai {

namespace {
bool IsPlayerBehaviour(const Object* owner) {
    return owner && (owner->IsA(CLASS_PLAYERROLE) || owner->IsA(CLASS_PLAYERACTION));
}
bool IsTeamRole(const Object* owner) { return owner && owner->IsA(CLASS_TEAMROLE); }
}  // namespace

InputHandler::~InputHandler() {
    for (InputSet* set : m_sets) InputSet::DestroyChain(set);
    for (InputSet* set : m_retired) InputSet::DestroyChain(set);
}

void InputHandler::RegisterInputHandlers(InputSet& set) {
    if (IsTeamRole(m_pOwner))
        static_cast<TeamRole*>(m_pOwner)->RegisterInputHandlers(set);
    else if (IsPlayerBehaviour(m_pOwner))
        static_cast<PlayerBehaviour*>(m_pOwner)->RegisterInputHandlers(set);
}

void InputHandler::UnregisterInputHandlers(InputSet& set) {
    if (IsTeamRole(m_pOwner))
        static_cast<TeamRole*>(m_pOwner)->UnregisterInputHandlers(set);
    else if (IsPlayerBehaviour(m_pOwner))
        static_cast<PlayerBehaviour*>(m_pOwner)->UnregisterInputHandlers(set);
}

// Every set along the parent chain gets the controller, and m_sets takes ownership of the chain's
// head. On false the list is unchanged.
bool InputHandler::CreateSetFor(Controller* controller) {
    if (!controller || !controller->GetInputConfig() || !m_pOwner) return false;
    InputSet* set = controller->GetInputConfig()->CreateInputSet(m_pOwner->GetClassRecord().GetId());
    if (!set) return false;
    for (InputSet* s = set; s; s = s->GetParent()) s->SetController(controller);
    m_sets.push_back(set);
    return true;
}

void InputHandler::AddInputSets(float aiTime) {
    if (IsPlayerBehaviour(m_pOwner)) {
        // 1. An existing set is reused, so its gesture state survives.
        Player* player = static_cast<PlayerBehaviour*>(m_pOwner)->GetPlayer();
        if (m_sets.empty() && player) CreateSetFor(player->GetController());
        // Binding runs for a reused set too: InheritFrom hands sets over unbound, so without this
        // call they would reach no handler.
        if (!m_sets.empty()) RegisterInputHandlers(*m_sets.front());
    } else if (IsTeamRole(m_pOwner)) {
        // 2.
        if (Team* team = static_cast<TeamRole*>(m_pOwner)->GetTeam())
            for (int32_t i = 0; i < team->GetControllerCount(); ++i)
                if (CreateSetFor(team->GetController(i))) RegisterInputHandlers(*m_sets.back());
    }
    // 4.
    m_enableTime = m_sets.empty() ? -1.0f : aiTime;
}

void InputHandler::RemoveInputSets() {
    std::vector<InputSet*> sets;
    // Emptying m_sets first lets a Dispatch further up the stack notice the removal.
    sets.swap(m_sets);
    // The binder hears of each set while it still exists.
    for (InputSet* set : sets) {
        UnregisterInputHandlers(*set);
        if (m_dispatching)
            m_retired.push_back(set);
        else
            InputSet::DestroyChain(set);
    }
    m_enableTime = -1.0f;
}

int32_t InputHandler::Dispatch() { return Dispatch(GetAiTime()); }

// The time comparison is strict: sets enabled at 12.5 stay silent in a dispatch at 12.5 and act
// only at a later time. At most eight sets are tested.
int32_t InputHandler::Dispatch(float aiTime) {
    // 1.
    if (m_sets.empty() || m_enableTime < 0.0f || !(aiTime - m_enableTime > 0.0f)) return 0;
    // 2. Several sets: a team role with several human controllers, in order.
    // A handler may remove the sets under the dispatch, so it walks a copy
    // and stops once the list changed.
    InputSet* sets[8];
    const size_t count = m_sets.size() < 8 ? m_sets.size() : 8;
    for (size_t i = 0; i < count; ++i) sets[i] = m_sets[i];
    ++m_dispatching;
    int32_t result = 0;
    for (size_t i = 0; i < count && result == 0; ++i) {
        if (i > 0 && (i >= m_sets.size() || m_sets[i] != sets[i])) break;
        result = sets[i]->Test(aiTime);
    }
    // Only the outermost dispatch frees retired sets; a nested one could free a set whose Test is
    // still on the stack.
    if (--m_dispatching == 0) {
        for (InputSet* set : m_retired) InputSet::DestroyChain(set);
        m_retired.clear();
    }
    return result;
}

void InputHandler::ResetInputs() {
    for (InputSet* set : m_sets) set->ResetInputs();
}

// Sets move over with their gesture state, but dispatch stays off until AddInputSets sets the
// enable time again.
void InputHandler::InheritFrom(InputHandler& previous) {
    if (&previous == this) return;
    for (InputSet* set : m_sets) InputSet::DestroyChain(set);
    m_sets.clear();
    m_sets.swap(previous.m_sets);
    // The previous owner goes away: nothing may stay bound to it.
    for (InputSet* set : m_sets) set->UnbindAll();
    previous.m_enableTime = -1.0f;
    m_enableTime = -1.0f;
}

// With a single set the controller is not compared, so any argument, even null, gets that set.
InputSet* InputHandler::FindInputSet(const Controller* controller) const {
    if (m_sets.empty()) return nullptr;
    if (m_sets.size() == 1) return m_sets.front();
    for (InputSet* set : m_sets)
        if (set->GetController() == controller) return set;
    return nullptr;
}

}  // namespace Ai
