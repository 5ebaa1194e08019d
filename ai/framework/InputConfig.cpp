/*
 * Turns the master XML and the configuration XMLs into input sets, one per AI class, and tests a
 * controller against them. The master gives the structure (sets, groups, events) without triggers;
 * each configuration is read into a clone of it and adds the triggers. CreateInputSet then copies
 * a class's set and its ancestors' sets into a chain of its own, on which methods are bound. A
 * test runs from set to group to event to trigger and stops once a bound method answers 1. Names
 * live in one shared table that must outlast the events, groups and configurations pointing into
 * it.
 */
#include "ai/framework/InputConfig.h"

#include <algorithm>
#include <cstring>

#include "ai/framework/AiController.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Object.h"
#include "core/FileSystem.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

namespace {

constexpr const char* kListDelimiters = " ,\r\n\t";
constexpr const char* kMasterFile = "Ai/InputEvents.xml";
constexpr const char* kConfigFiles[] = {"Ai/InputConfig_T.xml", "Ai/InputConfig_P.xml", "Ai/InputConfig_A.xml"};

std::vector<char*>* gNames = nullptr;
std::vector<InputConfig*>* gConfigs = nullptr;

// The text is read out of the node, so names that must outlive the XML document go through
// InternInputName.
const char* ChildText(const XmlNode& node, const char* name) {
    const XmlNode* child = node.SelectSingleNode(name);
    return child ? child->NodeValue() : nullptr;
}

// An "Event" element: null without a "Name".
InputEvent* ReadEvent(const XmlNode& node) {
    const char* name = ChildText(node, "Name");
    if (!name || !*name) return nullptr;
    InputEventInfo* info = new InputEventInfo;
    info->name = InternInputName(name);
    if (const char* list = ChildText(node, "Exclusions")) {
        // Held to the deepest class ancestry; a longer list loses the excess.
        const int32_t capacity = std::max<int32_t>(GetMaxClassDepth(), 1);
        // The array passes to the event information, whose destructor frees it, or is freed below
        // when no class was read.
        int32_t* ids = new int32_t[size_t(capacity)];
        int32_t count = 0;
        char word[64];
        while (NextInputWord(list, kListDelimiters, word, sizeof word)) {
            // A word that names no class ends the list; the ids read before it are kept.
            const int32_t id = FindClassByName(word).GetId();
            if (id == CLASS_NULL_ID) break;
            if (count == capacity) {
                platform::Printf("AI input: event \"%s\" has more exclusions than %d; \"%s\" and after dropped\n",
                                 name, capacity, word);
                break;
            }
            ids[count++] = id;
        }
        if (count) {
            info->exclusions = ids;
            info->exclusionCount = count;
        } else {
            delete[] ids;
        }
    }
    // Any other text, or no element, leaves the arbitration at its initial value.
    if (const char* arbitration = ChildText(node, "Arbitration"))
        if (std::strcmp(arbitration, "FIRSTSERVED") == 0) info->arbitration = InputEventInfo::kFirstServed;
    return new InputEvent(info);
}

// The events of an element into a group; null when it has none.
InputGroup* ReadGroup(const XmlNode& node, const char* name) {
    InputGroup* group = new InputGroup(InternInputName(name));
    XmlNodeList events;
    node.SelectNodes("Event", events);
    while (XmlNode* e = events.NextNode())
        if (InputEvent* event = ReadEvent(*e)) group->Events().push_back(event);
    // An empty group is not kept, so callers test for null before adding it to a set.
    if (group->Events().empty()) {
        delete group;
        return nullptr;
    }
    return group;
}

// Looks for the name XmlCompiledName gives, not for the path itself; the path is what XmlFile is
// later opened with.
bool ReadableDocument(const char* path) {
    char compiled[256];
    return XmlCompiledName(path, compiled, sizeof compiled) && FileSystem::FileExists(compiled);
}

}  // namespace

// ---- Names ----

void CreateInputNameTable() {
    if (!gNames) gNames = new std::vector<char*>;
}

// Every pointer handed out by InternInputName dies here, so events, groups and configurations must
// be gone first. A second call does nothing.
void DestroyInputNameTable() {
    if (!gNames) return;
    for (char* name : *gNames) delete[] name;
    delete gNames;
    gNames = nullptr;
}

// Equal text gives the same pointer, found by a linear search. The table may grow without moving
// the characters, since it holds pointers to separately allocated copies. The name must not be
// null.
const char* InternInputName(const char* name) {
    CreateInputNameTable();
    for (char* known : *gNames)
        if (std::strcmp(known, name) == 0) return known;
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    // The extra byte carries the terminating zero along.
    std::memcpy(copy, name, length + 1);
    gNames->push_back(copy);
    return copy;
}

int32_t GetInputNameCount() { return gNames ? int32_t(gNames->size()) : 0; }

// ---- Event information ----

InputEventInfo::InputEventInfo(const InputEventInfo& other)
    : name(other.name), exclusionCount(other.exclusionCount), arbitration(other.arbitration) {
    // The ids are copied because both destructors free their own array; the name is shared, as the
    // name table owns it.
    if (other.exclusions) {
        exclusions = new int32_t[size_t(exclusionCount)];
        std::memcpy(exclusions, other.exclusions, sizeof(int32_t) * size_t(exclusionCount));
    }
}

InputEventInfo::~InputEventInfo() { delete[] exclusions; }

// Uses IsA rather than comparing class ids, so the object's ancestry counts as well as its own
// class.
bool InputEventInfo::Excludes(const Object& object) const {
    for (int32_t i = 0; i < exclusionCount; ++i)
        if (object.IsA(exclusions[i])) return true;
    return false;
}

// ---- Events ----

InputEvent::InputEvent(const InputEvent& other)
    : m_enabled(other.m_enabled), m_pInfo(new InputEventInfo(*other.m_pInfo)), m_priority(other.m_priority) {
    // Bindings and the last fired trigger are not taken over; a copy must be bound anew. A trigger
    // whose Clone gives null is left out.
    m_triggers.reserve(other.m_triggers.size());
    for (const InputTrigger* trigger : other.m_triggers)
        if (InputTrigger* copy = trigger->Clone(m_pInfo->name)) m_triggers.push_back(copy);
}

InputEvent::~InputEvent() {
    for (InputTrigger* trigger : m_triggers) delete trigger;
    delete m_pInfo;
}

// Answers the bound method's result for the first trigger that fires, or -1 when none fires or
// nothing is bound. Triggers after the fired one are not tested in that call.
int32_t InputEvent::Test(Controller* controller, float aiTime) {
    m_pFired = nullptr;
    for (InputTrigger* trigger : m_triggers) {
        // Without a controller each trigger counts as failed and is reset below.
        const int32_t r = controller ? trigger->Test(*controller, aiTime) : -1;
        if (r == 1) {
            m_pFired = trigger;
            trigger->SetController(controller);
            const int32_t h = IsBound() ? (m_pObject->*m_method)(trigger) : -1;
            // A tap that the method did not accept is reset, so that it does not stay in its fired
            // state; other stages keep theirs.
            if (h != 1 && trigger->GetCurrentStage() == kStageOnTap) trigger->Reset();
            return h;
        }
        // 0 leaves the trigger's progress alone for the next test; other answers that are not 1
        // start it afresh.
        if (r != 0) trigger->Reset();
    }
    return -1;
}

void InputEvent::ResetTriggers() {
    for (InputTrigger* trigger : m_triggers) trigger->Reset();
    m_pFired = nullptr;
}

// Starts from zero, so it can be repeated after triggers are added. Example: one trigger with only
// the stop stage and one with only the start stage give 20 - 5 = 15; a trigger combining stop with
// another stage adds 10.
void InputEvent::ComputePriority() {
    m_priority = 0;
    for (const InputTrigger* trigger : m_triggers) {
        const int32_t stages = trigger->GetStages();
        if (stages == kStageOnStop)
            m_priority += 20;
        else if (stages & kStageOnStop)
            m_priority += 10;
        else if (stages == kStageOnStart)
            m_priority -= 5;
    }
}

// ---- Groups ----

InputGroup::InputGroup(const char* name) : m_name(name), m_default(std::strcmp(name, "DEFAULT") == 0 ? 1 : 0) {}

// The parent link is not copied, since it would point into the source's sets; Link or
// CreateInputSet sets it afterwards.
InputGroup::InputGroup(const InputGroup& other)
    : m_name(other.m_name), m_enabled(other.m_enabled), m_default(other.m_default) {
    m_events.reserve(other.m_events.size());
    for (const InputEvent* event : other.m_events) m_events.push_back(new InputEvent(*event));
}

InputGroup::~InputGroup() {
    for (InputEvent* event : m_events) delete event;
}

// Only an answer of 1 consumes the input; a method that answers otherwise lets the following
// events try. A disabled event is passed over without its triggers being tested or reset.
int32_t InputGroup::Test(Controller* controller, float aiTime) {
    for (InputEvent* event : m_events)
        if (event->IsEnabled() && event->Test(controller, aiTime) == 1) return 1;
    return 0;
}

// Switches the same-named groups up the parent links too, so an ancestor's group does not go on
// reacting when the nearer one is switched off. SetOwnEnabled is the form without the walk.
void InputGroup::SetEnabled(bool enabled) {
    for (InputGroup* group = this; group; group = group->m_pParent) group->m_enabled = enabled ? 1 : 0;
}

// Highest first, because the group's Test stops at the first event that answers 1: an event of
// priority 20 gets its chance before one of -5.
void InputGroup::SortByPriority() {
    // Stable, so equal priorities keep the file's order.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const InputEvent* a, const InputEvent* b) { return a->GetPriority() > b->GetPriority(); });
}

// ---- Sets ----

InputSet::InputSet(const InputSet& other) : m_classId(other.m_classId) {
    m_groups.reserve(other.m_groups.size());
    for (const InputGroup* group : other.m_groups) m_groups.push_back(new InputGroup(*group));
}

// Leaves the parent set alone: in a configuration it is another entry of the same list, and in a
// chain DestroyChain deletes it.
InputSet::~InputSet() {
    for (InputGroup* group : m_groups) delete group;
}

// For chains made by CreateInputSet, whose sets belong to nobody else. Sets inside a configuration
// must not come here, as the configuration deletes them itself. The parent is read before its
// child is deleted.
void InputSet::DestroyChain(InputSet* set) {
    while (set) {
        InputSet* parent = set->m_pParent;
        delete set;
        set = parent;
    }
}

InputGroup* InputSet::FindOwnGroup(const char* name) const {
    for (InputGroup* group : m_groups)
        if (std::strcmp(group->GetName(), name) == 0) return group;
    return nullptr;
}

InputGroup* InputSet::FindGroup(const char* name) const {
    for (const InputSet* set = this; set; set = set->m_pParent)
        if (InputGroup* group = set->FindOwnGroup(name)) return group;
    return nullptr;
}

// The nearest set wins, so an event of a derived class hides one of the same name in an ancestor's
// set.
InputEvent* InputSet::FindEvent(const char* name) const {
    for (const InputSet* set = this; set; set = set->m_pParent)
        for (InputGroup* group : set->m_groups)
            for (InputEvent* event : group->Events())
                if (std::strcmp(event->GetName(), name) == 0) return event;
    return nullptr;
}

// An unknown name is ignored. An excluded object is still bound, but the event is disabled and the
// group's Test skips it; a null object leaves the event enabled.
void InputSet::Bind(const char* name, Object* object, InputMethod method) {
    InputEvent* event = FindEvent(name);
    if (!event) return;
    event->SetEnabled(!(object && event->GetInfo().Excludes(*object)));
    event->Bind(object, method);
}

// Enabled flags stay as the last Bind left them.
void InputSet::UnbindAll() {
    for (InputSet* set = this; set; set = set->m_pParent)
        for (InputGroup* group : set->m_groups)
            for (InputEvent* event : group->Events()) event->Bind(nullptr, nullptr);
}

// The class's own set comes before its ancestors'. All of them are tested with this set's
// controller, so it need be set on the first of the chain alone.
int32_t InputSet::Test(float aiTime) {
    for (InputSet* set = this; set; set = set->m_pParent)
        for (InputGroup* group : set->m_groups)
            if (group->IsEnabled() && group->Test(m_pController, aiTime) == 1) return 1;
    return 0;
}

void InputSet::ResetInputs() {
    for (InputSet* set = this; set; set = set->m_pParent)
        for (InputGroup* group : set->m_groups) {
            // The loop already visits the whole chain, so no walk up the parents is needed. Events
            // disabled by an exclusion stay disabled.
            group->SetOwnEnabled(true);
            for (InputEvent* event : group->Events()) event->ResetTriggers();
        }
}

// ---- Configurations ----

InputConfig::InputConfig(int32_t kind, const char* name) : m_kind(kind), m_name(InternInputName(name)) {}

// Deletes the sets one by one and not by chain: parents are in the same list, and several sets may
// share one, so a chain walk would delete it twice.
InputConfig::~InputConfig() {
    for (InputSet* set : m_sets) delete set;
}

// A clone answers to "CLONED" until a configuration file gives it a name. With equal names the
// first added is found.
InputConfig* InputConfig::FindConfig(const char* name) {
    if (!gConfigs || !name) return nullptr;
    for (InputConfig* config : *gConfigs)
        if (std::strcmp(config->m_name, name) == 0) return config;
    return nullptr;
}

InputSet* InputConfig::FindOwnSet(int32_t classId) const {
    for (InputSet* set : m_sets)
        if (set->GetClassId() == classId) return set;
    return nullptr;
}

// Answers the class's own set or else that of its nearest ancestor: if only the grandparent has a
// set, two steps up reach it. Null when the ancestry ends without one.
InputSet* InputConfig::FindSetForClass(int32_t classId) const {
    // Bounded: the ancestry is a tree, but a broken table must not hang.
    for (int32_t steps = 0; classId != CLASS_NULL_ID && steps < kClassCount; ++steps) {
        if (InputSet* set = FindOwnSet(classId)) return set;
        const ClassRecord* record = GetClassRecord(classId);
        if (!record || record->GetParentId() == classId) break;
        classId = record->GetParentId();
    }
    return nullptr;
}

// Must run again whenever sets are copied, as copies carry no links.
void InputConfig::Link() {
    for (InputSet* set : m_sets) {
        const ClassRecord* record = GetClassRecord(set->GetClassId());
        const int32_t parentId = record ? record->GetParentId() : CLASS_NULL_ID;
        // A class recorded as its own parent gets no parent set; it would otherwise find itself
        // and every walk up the chain would loop.
        set->SetParent(parentId != set->GetClassId() ? FindSetForClass(parentId) : nullptr);
    }
    // Needs all set parents in place, hence the second pass. The parent is the nearest same-named
    // group above, which may skip sets that lack one.
    for (InputSet* set : m_sets)
        for (InputGroup* group : set->Groups()) {
            InputGroup* parent = nullptr;
            for (InputSet* up = set->GetParent(); up && !parent; up = up->GetParent())
                parent = up->FindOwnGroup(group->GetName());
            group->SetParent(parent);
        }
}

// The caller owns the result and frees it with DestroyChain. Being deep copies, bindings and
// trigger progress in one chain do not touch the configuration or other chains. Relies on Link
// having run. Null when neither the class nor an ancestor has a set.
InputSet* InputConfig::CreateInputSet(int32_t classId) const {
    // 1.
    const InputSet* found = FindSetForClass(classId);
    if (!found) return nullptr;
    // 2.
    InputSet* first = new InputSet(*found);
    InputSet* last = first;
    for (const InputSet* up = found->GetParent(); up; up = up->GetParent()) {
        InputSet* copy = new InputSet(*up);
        last->SetParent(copy);
        last = copy;
    }
    // 3. Only the first copy's groups link upwards.
    for (InputGroup* group : first->Groups()) {
        InputGroup* parent = nullptr;
        for (InputSet* up = first->GetParent(); up && !parent; up = up->GetParent())
            parent = up->FindOwnGroup(group->GetName());
        group->SetParent(parent);
    }
    return first;
}

// False for a wrong kind or root element, or when no activity yields a set.
bool InputConfig::ReadMaster(const XmlNode& root) {
    if (m_kind != kMaster || std::strcmp(root.NodeName(), "InputEvents") != 0) return false;
    XmlNodeList activities;
    root.SelectNodes("Activity", activities);
    while (XmlNode* activity = activities.NextNode()) {
        const char* name = ChildText(*activity, "Name");
        const int32_t id = name ? FindClassByName(name).GetId() : CLASS_NULL_ID;
        if (id == CLASS_NULL_ID) {
            platform::Printf("AI input: \"%s\" names no AI class; activity ignored\n", name ? name : "");
            continue;
        }
        InputSet* set = new InputSet(id);
        // Events directly under the activity form the DEFAULT group, added first and therefore
        // tested before the named groups.
        if (InputGroup* group = ReadGroup(*activity, "DEFAULT")) set->Groups().push_back(group);
        XmlNodeList groups;
        activity->SelectNodes("Group", groups);
        while (XmlNode* g = groups.NextNode()) {
            const char* groupName = ChildText(*g, "Name");
            if (!groupName || !*groupName) continue;
            if (InputGroup* group = ReadGroup(*g, groupName)) set->Groups().push_back(group);
        }
        // Without an entry here, FindSetForClass falls through to an ancestor's set for this
        // class.
        if (set->Groups().empty()) {
            delete set;
            continue;
        }
        m_sets.push_back(set);
    }
    if (m_sets.empty()) return false;
    Link();
    return true;
}

InputConfig* InputConfig::Clone() const {
    InputConfig* copy = new InputConfig(kCopy, "CLONED");
    copy->m_sets.reserve(m_sets.size());
    for (const InputSet* set : m_sets) copy->m_sets.push_back(new InputSet(*set));
    // Ties the copied sets to each other, not to those of the source.
    copy->Link();
    return copy;
}

// Adds triggers to events that exist already and creates no set, group or event; unknown names are
// skipped. The root and name are checked before anything changes, so a false answer leaves the
// configuration as it was.
bool InputConfig::ReadConfiguration(const XmlNode& root) {
    if (std::strcmp(root.NodeName(), "InputConfig") != 0) return false;
    const char* name = ChildText(root, "Name");
    if (!name || !*name) return false;
    m_name = InternInputName(name);
    XmlNodeList activities;
    root.SelectNodes("Activity", activities);
    while (XmlNode* activity = activities.NextNode()) {
        const char* className = ChildText(*activity, "Name");
        // Looks for the class's own set without falling back to an ancestor, whose events would
        // otherwise receive triggers meant for the derived class.
        InputSet* set = className ? FindOwnSet(FindClassByName(className).GetId()) : nullptr;
        if (!set) continue;
        XmlNodeList inputs;
        activity->SelectNodes("Input", inputs);
        for (InputGroup* group : set->Groups()) {
            // The same list is walked once per group, so it has to be rewound.
            inputs.Reset();
            while (XmlNode* input = inputs.NextNode()) {
                const char* inputName = ChildText(*input, "Name");
                if (!inputName) continue;
                for (InputEvent* event : group->Events()) {
                    // The search goes on after a match, so one input serves each event of that
                    // name in the activity's groups.
                    if (std::strcmp(event->GetName(), inputName) != 0) continue;
                    XmlNodeList triggers;
                    input->SelectNodes("Trigger", triggers);
                    while (XmlNode* t = triggers.NextNode()) {
                        InputTrigger* trigger = InputTrigger::Create(*t, inputName);
                        if (trigger && trigger->Parse(*t) == 1) {
                            event->AddTrigger(trigger);
                            continue;
                        }
                        platform::Printf("AI input: %s: a trigger of \"%s\" is dropped\n", m_name, inputName);
                        delete trigger;
                    }
                    // Comes after the triggers, from which the priority is computed, and before
                    // the sort, which uses it.
                    event->ComputePriority();
                }
            }
            group->SortByPriority();
        }
    }
    return true;
}

// ---- Table and files ----

void CreateInputConfigTable() {
    if (!gConfigs) gConfigs = new std::vector<InputConfig*>;
}

void DestroyInputConfigTable() {
    if (!gConfigs) return;
    for (InputConfig* config : *gConfigs) delete config;
    delete gConfigs;
    gConfigs = nullptr;
}

int32_t GetInputConfigCount() { return gConfigs ? int32_t(gConfigs->size()) : 0; }

InputConfig* GetInputConfig(int32_t index) {
    return gConfigs && index >= 0 && index < GetInputConfigCount() ? (*gConfigs)[size_t(index)] : nullptr;
}

// The table takes ownership and deletes the configuration in DestroyInputConfigTable.
void AddInputConfig(InputConfig* config) {
    CreateInputConfigTable();
    gConfigs->push_back(config);
}

void LoadInputFiles() {
    // 1.
    if (!ReadableDocument(kMasterFile)) {
        platform::Printf("AI input: %s is missing; the match has no human input\n", kMasterFile);
        return;
    }
    InputConfig* master = new InputConfig(InputConfig::kMaster, "MASTER");
    {
        XmlFile document(kMasterFile);
        // 2.
        if (!document.RootNode() || !master->ReadMaster(*document.RootNode())) {
            platform::Printf("AI input: %s has no usable activity; the match has no human input\n", kMasterFile);
            delete master;
            return;
        }
    }
    // 3.
    AddInputConfig(master);
    // The master keeps its events without triggers, so each clone starts empty of them. Absent
    // files take no place in the table: started from an empty table, with the second file missing,
    // the third lands at index 2, after the master at 0.
    for (const char* path : kConfigFiles) {
        if (!ReadableDocument(path)) continue;
        InputConfig* copy = master->Clone();
        XmlFile document(path);
        if (!document.RootNode() || !copy->ReadConfiguration(*document.RootNode()))
            platform::Printf("AI input: %s is not an input configuration\n", path);
        // Added even when reading failed; it is then a plain clone without triggers, still named
        // "CLONED".
        AddInputConfig(copy);
    }
}

// The name table, trigger pools and configuration table must stand before the files are read,
// since reading fills them.
void StartUpInputLayer() {
    CreateInputNameTable();
    InputTrigger::CreatePools();
    CreateInputConfigTable();
    ControllerManager::Create();
    LoadInputFiles();
}

// Reverse of the start: configurations delete their triggers, so they go before the trigger pools,
// and the names they point to go last.
void ShutDownInputLayer() {
    ControllerManager::Destroy();
    DestroyInputConfigTable();
    InputTrigger::DestroyPools();
    DestroyInputNameTable();
}

}  // namespace Ai
