#pragma once
// The input configurations: which named input events exist for which AI
// class ("Ai/InputEvents.xml", the master) and which pad gestures produce
// them (one copy of the master per configuration file, given its triggers).
// A behaviour's input handler instantiates a private copy of the set its
// class has in its controller's configuration, binds the events it
// understands to its own member functions and tests them once a frame.
//
// Everything here lives on the main heap from AI start-up to shut-down; names
// are interned in one table of the input layer.
#include <cstddef>
#include <cstdint>
#include <vector>

class XmlNode;

namespace Ai {

class Controller;
class InputTrigger;
class Object;

// A handler member function: takes the fired trigger, answers 1 when it used
// the input.
using InputMethod = int32_t (Object::*)(InputTrigger* trigger);

// The interned copy of a name (added when new).
const char* InternInputName(const char* name);
int32_t GetInputNameCount();

struct InputEventInfo {
    enum Arbitration : int32_t { kExclusive = 0, kFirstServed = 1 };
    const char* name = nullptr;
    int32_t* exclusions = nullptr;  // class ids
    int32_t exclusionCount = 0;
    int32_t arbitration = kExclusive;

    InputEventInfo() = default;
    InputEventInfo(const InputEventInfo& other);
    InputEventInfo& operator=(const InputEventInfo&) = delete;
    ~InputEventInfo();
    bool Excludes(const Object& object) const;
};

class InputEvent {
public:
    explicit InputEvent(InputEventInfo* info) : m_pInfo(info) {}
    // Copies information and triggers (with their gesture state); unbound.
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent&) = delete;
    ~InputEvent();

    // Tests the triggers in order; the first that reaches a stage calls the
    // bound handler. The handler's answer, or -1 when nothing fired.
    int32_t Test(Controller* controller, float aiTime);
    void ResetTriggers();
    void AddTrigger(InputTrigger* trigger) { m_triggers.push_back(trigger); }
    // From the triggers' wanted stages: releases before presses.
    void ComputePriority();

    const char* GetName() const { return m_pInfo->name; }
    const InputEventInfo& GetInfo() const { return *m_pInfo; }
    bool IsEnabled() const { return m_enabled != 0; }
    void SetEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }
    int32_t GetPriority() const { return m_priority; }
    int32_t GetTriggerCount() const { return int32_t(m_triggers.size()); }
    InputTrigger* GetTrigger(int32_t i) const { return m_triggers[size_t(i)]; }
    InputTrigger* GetFiredTrigger() const { return m_pFired; }
    Object* GetHandlerObject() const { return m_pObject; }
    bool IsBound() const { return m_pObject && m_method; }
    void Bind(Object* object, InputMethod method) {
        m_pObject = object;
        m_method = method;
    }

private:
    int32_t m_enabled = 1;
    InputEventInfo* m_pInfo;
    Object* m_pObject = nullptr;
    InputMethod m_method = nullptr;
    std::vector<InputTrigger*> m_triggers;
    InputTrigger* m_pFired = nullptr;
    int32_t m_priority = 0;
};

class InputGroup {
public:
    explicit InputGroup(const char* name);
    // Copies the events; the parent link is not copied.
    InputGroup(const InputGroup& other);
    InputGroup& operator=(const InputGroup&) = delete;
    ~InputGroup();

    int32_t Test(Controller* controller, float aiTime);
    // Switches this group and every group along its parent links.
    void SetEnabled(bool enabled);
    void SortByPriority();

    const char* GetName() const { return m_name; }
    InputGroup* GetParent() const { return m_pParent; }
    void SetParent(InputGroup* parent) { m_pParent = parent; }
    bool IsEnabled() const { return m_enabled != 0; }
    void SetOwnEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }
    bool IsDefault() const { return m_default != 0; }
    std::vector<InputEvent*>& Events() { return m_events; }
    const std::vector<InputEvent*>& Events() const { return m_events; }

private:
    const char* m_name;
    InputGroup* m_pParent = nullptr;
    int32_t m_enabled = 1;
    int32_t m_default;
    std::vector<InputEvent*> m_events;
};

class InputSet {
public:
    explicit InputSet(int32_t classId) : m_classId(classId) {}
    // Copies the groups; neither parent nor controller.
    InputSet(const InputSet& other);
    InputSet& operator=(const InputSet&) = delete;
    ~InputSet();

    // Binds the first event of that name along the parent chain to the
    // object's member function; an event excluded for the object's class is
    // switched off. Nothing when no event has the name.
    void Bind(const char* name, Object* object, InputMethod method);
    template <class T>
    void Bind(const char* name, T* object, int32_t (T::*method)(InputTrigger*)) {
        Bind(name, static_cast<Object*>(object), static_cast<InputMethod>(method));
    }
    // Every event along the chain loses its handler.
    void UnbindAll();
    // The first event of that name along the chain, or null.
    InputEvent* FindEvent(const char* name) const;
    // The first group of that name along the chain, or null.
    InputGroup* FindGroup(const char* name) const;
    // 1 when an event was fired and accepted this frame.
    int32_t Test(float aiTime);
    // Groups on and triggers reset, along the chain.
    void ResetInputs();

    // Releases an instance and its copied parents.
    static void DestroyChain(InputSet* set);

    int32_t GetClassId() const { return m_classId; }
    InputSet* GetParent() const { return m_pParent; }
    void SetParent(InputSet* parent) { m_pParent = parent; }
    Controller* GetController() const { return m_pController; }
    void SetController(Controller* controller) { m_pController = controller; }
    std::vector<InputGroup*>& Groups() { return m_groups; }
    const std::vector<InputGroup*>& Groups() const { return m_groups; }
    // The first own group of that name, or null.
    InputGroup* FindOwnGroup(const char* name) const;

private:
    int32_t m_classId;
    InputSet* m_pParent = nullptr;
    Controller* m_pController = nullptr;
    std::vector<InputGroup*> m_groups;
};

class InputConfig {
public:
    enum Kind : int32_t { kMaster = 0, kCopy = 1 };

    InputConfig(int32_t kind, const char* name);
    InputConfig(const InputConfig&) = delete;
    InputConfig& operator=(const InputConfig&) = delete;
    ~InputConfig();

    // The configuration of that name in the table, or null.
    static InputConfig* FindConfig(const char* name);
    // A copy of the set for the class (or its nearest ancestor with one) with
    // its parent chain; null when none. The first copy's groups link to the
    // same-named groups along the copied chain.
    InputSet* CreateInputSet(int32_t classId) const;

    // Fills a master from an "InputEvents" root; false when nothing usable
    // was in it.
    bool ReadMaster(const XmlNode& root);
    // A copy of every set (kind copy, named "CLONED"), linked.
    InputConfig* Clone() const;
    // Reads a configuration file's root into a copy: renames it and gives the
    // events their triggers. False when the root is not an "InputConfig"
    // with a "Name".
    bool ReadConfiguration(const XmlNode& root);

    int32_t GetKind() const { return m_kind; }
    const char* GetName() const { return m_name; }
    const std::vector<InputSet*>& Sets() const { return m_sets; }
    // The configuration's own set of exactly that class, or null.
    InputSet* FindOwnSet(int32_t classId) const;
    // Sets' parents and groups' parents, from the class ancestry.
    void Link();

private:
    InputSet* FindSetForClass(int32_t classId) const;

    int32_t m_kind;
    const char* m_name;
    std::vector<InputSet*> m_sets;
};

// The configuration table.
void CreateInputConfigTable();
void DestroyInputConfigTable();
int32_t GetInputConfigCount();
InputConfig* GetInputConfig(int32_t index);
// Adds to the table (taking ownership).
void AddInputConfig(InputConfig* config);

void CreateInputNameTable();
void DestroyInputNameTable();

// Reads "Ai/InputEvents.xml" and the three configuration files.
void LoadInputFiles();

// The input layer's start-up and shut-down, in the AI's order.
void StartUpInputLayer();
void ShutDownInputLayer();

}  // namespace Ai
