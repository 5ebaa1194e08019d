/*
 * Loads the replay state machine from XML and steps it to steer the cameras, their target and the
 * playback speed. Load has a DocumentReader turn each IDIOM into lists of entries, condition nodes
 * and leaves, with raw pointers to the one-shot leaves kept in m_checks. BindCameras then drops
 * states that have no camera, and Start picks the idiom for the replay kind. Update runs the
 * current idiom's lists until one settles on a camera, then selects it. Actions can change
 * m_current while a list is still running, so UpdateIdiom compares the current idiom again after a
 * list has run.
 */
#include "camera/replay/ReplayDirector.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "camera/CameraControl.h"
#include "camera/CameraShotChooser.h"
#include "camera/GameCamera.h"
#include "camera/camera/CameraFrameRecord.h"
#include "camera/camera/CameraTarget.h"
#include "camera/camera/CameraWorld.h"
#include "camera/replay/ReplayEventLog.h"
#include "camera/replay/ReplayWorld.h"
#include "core/MathUtil.h"
#include "core/Xml.h"

namespace {

// The values index kActionNames, so both must keep the same order, with kActionKeywords last as
// the table's size.
enum ActionKeyword : int32_t {
    kChangeIdiom,
    kChangeState,
    kStay,
    kChangeSpeed,
    kChangeSpeedGrad,
    kChangeTarget,
    kChooseState,
    kChangeFocusMode,
    kActionKeywords,
};
const char* const kActionNames[kActionKeywords] = {"CHANGEIDIOM",  "CHANGESTATE", "STAY",        "CHANGESPEED",
                                                   "CHANGESPEEDGRAD", "CHANGETARGET", "CHOOSESTATE", "CHANGEFOCUSMODE"};

// Same pairing with kConditionNames: a new condition needs its name at the matching place in the
// table, or the names after it map to the wrong keyword.
enum ConditionKeyword : int32_t {
    kDefault,
    kTimeInIdiom,
    kTimeInState,
    kChance,
    kRunningAtSpeed,
    kReplayLoop,
    kBallX,
    kBallY,
    kBallZ,
    kEventSoon,
    kEventSoonCheckOnce,
    kEventNow,
    kIsInGameState,
    kConditionKeywords,
};
const char* const kConditionNames[kConditionKeywords] = {
    "DEFAULT", "TIMEINIDIOM", "TIMEINSTATE", "CHANCE",         "RUNNINGATSPEED", "REPLAYLOOP", "BALLX",
    "BALLY",   "BALLZ",       "EVENTSOON",   "EVENTSOONCHECKONCE", "EVENTNOW",    "ISINGAMESTATE"};

// Matches without regard to case and returns the index, which is the enum value, or -1 for an
// unknown name.
int32_t FindKeyword(const char* name, const char* const* table, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (strcasecmp(name, table[i]) == 0) return i;
    return -1;
}

bool Named(const XmlNode* node, const char* name) { return node != nullptr && strcasecmp(node->NodeName(), name) == 0; }

int32_t IntAttribute(const XmlNode& node, const char* name) {
    const XmlNode* attribute = node.GetAttribute(name);
    // A missing attribute reads as 0 and is not an error, so a condition without an "operator"
    // tests for equality.
    return attribute ? attribute->AttributeIntValue() : 0;
}

float FloatAttribute(const XmlNode& node, const char* name) {
    const XmlNode* attribute = node.GetAttribute(name);
    return attribute ? attribute->AttributeFloatValue() : 0.0f;
}

// Operators: 0 equal, 1 greater, 2 less, 3 greater or equal, 4 less or
// equal; any other is false.
template <class T>
bool Compare(int32_t op, T value, T limit) {
    switch (op) {
        case 0: return value == limit;
        case 1: return value > limit;
        case 2: return value < limit;
        case 3: return value >= limit;
        case 4: return value <= limit;
        default: return false;
    }
}

// The operator that says the same of the mirrored half of the pitch.
int32_t MirrorOperator(int32_t op) {
    switch (op) {
        case 1: return 2;
        case 2: return 1;
        case 3: return 4;
        case 4: return 3;
        default: return op;
    }
}

// The fraction is cut off: 0.5 seconds at 25 frames a second is 12 frames. Conditions are
// converted while the document is read, so they keep the frame rate of that moment.
int32_t SecondsToFrames(float seconds) { return static_cast<int32_t>(seconds * float(CameraWorld::Get().FramesPerSecond())); }

}  // namespace

// One test. The keyword decides which operand counts: value for whole numbers and event kinds,
// limit for measured quantities and for the look-ahead window of the event tests. The armed flag
// matters to the one-shot event test alone.
struct ReplayDirector::Leaf {
    int32_t keyword = kDefault;
    bool negate = false;
    int32_t op = 0;
    float limit = 0.0f;
    int32_t value = 0;
    bool armed = true;
};

// A step of a condition tree: an own test plus the nodes that follow it, which are combined from
// left to right by Evaluate.
struct ReplayDirector::Node {
    int32_t type = 0;  // 0 CONDITION, 1 OR, 2 AND
    std::unique_ptr<Leaf> leaf;
    std::vector<std::unique_ptr<Node>> children;
};

// Entries are held by pointer because the types are recursive: an Entry holds when-lists, and
// these hold an ActionList again.
struct ReplayDirector::ActionList {
    std::vector<std::unique_ptr<Entry>> entries;
};

// Either one action with its operands or a list of whens, never both; the action of -1 tells them
// apart. For a speed gradient, speed is the target and frames its length.
struct ReplayDirector::Entry {
    struct When {
        std::unique_ptr<Node> condition;
        ActionList actions;
    };
    int32_t action = -1;  // -1: a when-list
    int32_t value = 0;
    float speed = 0.0f, frames = 0.0f;
    bool flag = false;
    std::vector<When> whens;
};

struct ReplayDirector::Idiom {
    struct State {
        GameCamera* camera = nullptr;
        int32_t cameraId = 0;
    };
    int32_t number = 0;
    std::vector<State> states;
    // Kept when the idiom is left, so an idiom entered again starts with its last camera unless
    // its entry list picks another.
    int32_t current = -1;  // camera id of the current state, -1 for none
    ActionList onEntry;
    std::unique_ptr<ActionList> common;
    // Set by ChangeIdiom and cleared by UpdateIdiom once the entry list has run.
    bool entered = false;
    bool HasState(int32_t cameraId) const {
        for (const State& s : states)
            if (s.cameraId == cameraId) return true;
        return false;
    }
};

// ---- Reading the document ----

namespace {

// Recursive reader that lives for one Load. The first failure stops the reading, as every caller
// passes the false on. The file name is kept as a pointer, so it has to outlive the reader.
class DocumentReader {
public:
    DocumentReader(const char* fileName, std::vector<ReplayDirector::Leaf*>* checks)
        : m_fileName(fileName ? fileName : "?"), m_checks(checks) {}

    // Returns false so that callers can report and leave in one statement. A message longer than
    // the buffer is cut short.
    bool Fail(const XmlNode* element, const char* what) {
        char line[256];
        std::snprintf(line, sizeof line, "%s: element %s: %s", m_fileName, element ? element->NodeName() : "(none)",
                      what);
        m_error = line;
        return false;
    }
    const std::string& Error() const { return m_error; }

    bool ReadList(const XmlNode& element, ReplayDirector::ActionList* list);
    bool ReadAction(const XmlNode& element, ReplayDirector::Entry* entry);
    bool ReadNode(const XmlNode& element, ReplayDirector::Node* node);
    bool ReadLeaf(const XmlNode& element, bool negate, ReplayDirector::Leaf* leaf);

private:
    const char* m_fileName;
    std::vector<ReplayDirector::Leaf*>* m_checks;
    std::string m_error;
};

bool DocumentReader::ReadList(const XmlNode& element, ReplayDirector::ActionList* list) {
    for (const XmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling()) {
        // Other elements are passed over without an error.
        if (!Named(child, "ACTION")) continue;
        auto entry = std::make_unique<ReplayDirector::Entry>();
        if (!ReadAction(*child, entry.get())) return false;
        list->entries.push_back(std::move(entry));
    }
    return true;
}

// One WHEN child is enough to make the entry a when-list; its other children are then ignored.
// Without a WHEN, the first child's element name is the action.
bool DocumentReader::ReadAction(const XmlNode& element, ReplayDirector::Entry* entry) {
    bool hasWhen = false;
    for (const XmlNode* when = element.FirstChild(); when != nullptr; when = when->NextSibling()) {
        if (!Named(when, "WHEN")) continue;
        hasWhen = true;
        ReplayDirector::Entry::When w;
        const XmlNode* condition = when->SelectSingleNode("CONDITION");
        if (condition == nullptr) return Fail(when, "no CONDITION");
        w.condition = std::make_unique<ReplayDirector::Node>();
        if (!ReadNode(*condition, w.condition.get())) return false;
        // An ACTIONLIST wins over a single ACTION, and the single one is wrapped in a list so that
        // RunEntry has one form to run.
        if (const XmlNode* list = when->SelectSingleNode("ACTIONLIST")) {
            if (!ReadList(*list, &w.actions)) return false;
        } else if (const XmlNode* single = when->SelectSingleNode("ACTION")) {
            auto one = std::make_unique<ReplayDirector::Entry>();
            if (!ReadAction(*single, one.get())) return false;
            w.actions.entries.push_back(std::move(one));
        } else {
            return Fail(when, "no ACTIONLIST or ACTION");
        }
        entry->whens.push_back(std::move(w));
    }
    if (hasWhen) return true;
    const XmlNode* keyword = element.FirstChild();
    if (keyword == nullptr) return Fail(&element, "no action");
    const int32_t action = FindKeyword(keyword->NodeName(), kActionNames, kActionKeywords);
    if (action < 0) return Fail(keyword, "unknown action");
    entry->action = action;
    switch (action) {
        case kChangeIdiom:
        // The "name" attribute holds a number here: an idiom's number or a state's camera id.
        case kChangeState: entry->value = IntAttribute(*keyword, "name"); break;
        case kChangeSpeed: entry->speed = keyword->NodeFloatValue(); break;
        case kChangeSpeedGrad: {
            // "target frames", two numbers.
            const char* text = keyword->NodeValue();
            char* end = nullptr;
            // For "1.0, 30" the first call stops at the comma, the loop skips the comma and the
            // blank, and the second call reads 30. An end pointer that has not moved means there
            // was no number.
            entry->speed = std::strtof(text, &end);
            if (end == text) return Fail(keyword, "no target speed");
            const char* rest = end;
            while (*rest == ' ' || *rest == ',' || *rest == '\t' || *rest == '\n') ++rest;
            entry->frames = std::strtof(rest, &end);
            if (end == rest) return Fail(keyword, "no frame count");
            break;
        }
        case kChangeTarget:
            entry->value = IntAttribute(*keyword, "target");
            entry->flag = keyword->SelectSingleNode("APPEND") != nullptr;
            if (entry->value < 0 || entry->value > 4) return Fail(keyword, "target out of range 0-4");
            break;
        case kChooseState:
            entry->value = IntAttribute(*keyword, "type");
            if (entry->value < 0 || entry->value > 3) return Fail(keyword, "type out of range 0-3");
            break;
        case kChangeFocusMode:
            entry->value = IntAttribute(*keyword, "frame");
            entry->flag = keyword->SelectSingleNode("WITHBALL") != nullptr;
            break;
        // STAY has no operands, but it still counts as an action when the lists run.
        default: break;
    }
    return true;
}

bool IsConditionNode(const XmlNode* node) {
    return Named(node, "CONDITION") || Named(node, "AND") || Named(node, "OR");
}

// The first child is the node's own test, with an optional NOT around it, and the siblings after
// it become child nodes. NOT inverts that one test and not the result of the whole node.
bool DocumentReader::ReadNode(const XmlNode& element, ReplayDirector::Node* node) {
    node->type = Named(&element, "OR") ? 1 : Named(&element, "AND") ? 2 : 0;
    const XmlNode* first = element.FirstChild();
    if (first == nullptr) return Fail(&element, "no condition");
    if (Named(first, "NOT")) {
        const XmlNode* inner = first->FirstChild();
        if (inner == nullptr) return Fail(first, "NOT without a condition");
        node->leaf = std::make_unique<ReplayDirector::Leaf>();
        if (!ReadLeaf(*inner, true, node->leaf.get())) return false;
    } else if (!IsConditionNode(first)) {
        node->leaf = std::make_unique<ReplayDirector::Leaf>();
        if (!ReadLeaf(*first, false, node->leaf.get())) return false;
    }
    for (const XmlNode* child = first->NextSibling(); child != nullptr; child = child->NextSibling()) {
        // Only the first child may be a bare test; a later one has to be wrapped in CONDITION, AND
        // or OR, which says how it joins the result so far.
        if (!IsConditionNode(child)) return Fail(child, "not a condition node");
        auto sub = std::make_unique<ReplayDirector::Node>();
        if (!ReadNode(*child, sub.get())) return false;
        node->children.push_back(std::move(sub));
    }
    return true;
}

bool DocumentReader::ReadLeaf(const XmlNode& element, bool negate, ReplayDirector::Leaf* leaf) {
    const int32_t keyword = FindKeyword(element.NodeName(), kConditionNames, kConditionKeywords);
    if (keyword < 0) return Fail(&element, "unknown condition");
    leaf->keyword = keyword;
    leaf->negate = negate;
    leaf->op = IntAttribute(element, "operator");
    switch (keyword) {
        case kTimeInIdiom: leaf->value = SecondsToFrames(FloatAttribute(element, "time")); break;
        case kTimeInState: leaf->value = SecondsToFrames(FloatAttribute(element, "seconds")); break;
        case kChance:
        case kIsInGameState: leaf->value = element.NodeIntValue(); break;
        case kRunningAtSpeed: leaf->limit = FloatAttribute(element, "speed"); break;
        case kReplayLoop: leaf->value = IntAttribute(element, "loop"); break;
        case kBallX: leaf->limit = FloatAttribute(element, "x"); break;
        case kBallY: leaf->limit = FloatAttribute(element, "y"); break;
        case kBallZ: leaf->limit = FloatAttribute(element, "z"); break;
        case kEventSoon:
        case kEventSoonCheckOnce:
            leaf->value = IntAttribute(element, "event");
            // The event kind already takes up value, so the window in frames goes into limit.
            leaf->limit = float(SecondsToFrames(FloatAttribute(element, "time")));
            // The raw pointer stays valid while the idiom lives: the leaf is on the heap, and
            // moving the nodes or entries above it moves only their pointers.
            if (keyword == kEventSoonCheckOnce) m_checks->push_back(leaf);
            break;
        case kEventNow: leaf->value = IntAttribute(element, "event"); break;
        default: break;
    }
    return true;
}

}  // namespace

// ---- The director ----

ReplayDirector::ReplayDirector() = default;

ReplayDirector::~ReplayDirector() {
    // A director loaded later may have taken the place, and that one must stay registered.
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

// Replaces whatever was loaded before. m_checks and m_current point into m_idioms, so they are
// emptied along with it, on failure too. The states have no cameras until BindCameras runs. A
// document without idiom 0 still loads but leaves no current idiom, and Update then returns at
// once.
bool ReplayDirector::Load(const XmlNode& root, const char* fileName, std::string* error) {
    ms_pInstance = this;
    m_gradient = false;
    m_idioms.clear();
    m_checks.clear();
    m_current = nullptr;
    DocumentReader reader(fileName, &m_checks);
    bool ok = true;
    for (const XmlNode* element = root.FirstChild(); ok && element != nullptr; element = element->NextSibling()) {
        if (!Named(element, "IDIOM")) continue;
        auto idiom = std::make_unique<Idiom>();
        idiom->number = IntAttribute(*element, "name");
        const XmlNode* onEntry = element->SelectSingleNode("ONENTRY");
        if (onEntry == nullptr) {
            ok = reader.Fail(element, "no ONENTRY");
            break;
        }
        // Entry and common lists go through the same reader, so one-shot tests from both end up in
        // m_checks.
        ok = reader.ReadList(*onEntry, &idiom->onEntry);
        if (ok)
            if (const XmlNode* common = element->SelectSingleNode("COMMON")) {
                idiom->common = std::make_unique<ActionList>();
                ok = reader.ReadList(*common, idiom->common.get());
            }
        for (const XmlNode* state = element->FirstChild(); ok && state != nullptr; state = state->NextSibling())
            if (Named(state, "STATE")) idiom->states.push_back(Idiom::State{nullptr, IntAttribute(*state, "name")});
        m_idioms.push_back(std::move(idiom));
    }
    if (!ok) {
        m_idioms.clear();
        m_checks.clear();
        if (error) *error = reader.Error();
        return false;
    }
    ChangeIdiom(kGoalIdiom);
    return true;
}

// Dropped states are gone for good: binding again with more cameras loaded does not bring them
// back, a new Load does.
void ReplayDirector::BindCameras(const CameraControl& cameras) {
    for (auto& idiom : m_idioms) {
        std::vector<Idiom::State> kept;
        for (Idiom::State& state : idiom->states) {
            state.camera = cameras.FindCamera(state.cameraId);
            if (state.camera != nullptr) kept.push_back(state);
        }
        idiom->states.swap(kept);
        // Forget a current camera whose state was just dropped, or Update would go on asking for a
        // camera the idiom no longer has.
        if (idiom->current >= 0 && !idiom->HasState(idiom->current)) idiom->current = -1;
    }
}

ReplayDirector::Idiom* ReplayDirector::FindIdiom(int32_t number) {
    for (auto& idiom : m_idioms)
        if (idiom->number == number) return idiom.get();
    return nullptr;
}

int32_t ReplayDirector::GetIdiomNumber() const { return m_current ? m_current->number : -1; }

// Looks up the given number, whichever idiom is current, and returns -1 when no idiom has it.
int32_t ReplayDirector::GetStateCount(int32_t idiomNumber) const {
    for (const auto& idiom : m_idioms)
        if (idiom->number == idiomNumber) return int32_t(idiom->states.size());
    return -1;
}

int32_t ReplayDirector::GetStateCamera() const { return m_current ? m_current->current : -1; }

// Any kind other than goal and other starts in the dead-ball idiom. If the document lacks the
// chosen idiom, the current one stays, but loop and speed are still set. A gradient left from the
// previous loop is stopped so that it cannot pull the start speed away.
void ReplayDirector::Start(int32_t loop) {
    ChangeIdiom(m_kind == kGoal ? kGoalIdiom : m_kind == kOther ? kOtherIdiom : kDeadBallIdiom);
    m_loop = loop;
    m_speed = kStartSpeed;
    m_gradient = false;
}

// Only marks the idiom as entered; its entry list runs at the next UpdateIdiom. The rest of the
// list that asked for the change still runs, and a CHANGESTATE there already applies to the new
// idiom. An unknown number changes nothing.
bool ReplayDirector::ChangeIdiom(int32_t number) {
    Idiom* idiom = FindIdiom(number);
    if (idiom == nullptr) return false;
    m_current = idiom;
    m_framesInIdiom = 0;
    idiom->entered = true;
    return true;
}

// A camera that is not among the current idiom's states is ignored. Choosing the current camera
// again restarts the time in the state.
void ReplayDirector::ChangeState(int32_t cameraId) {
    if (m_current == nullptr || !m_current->HasState(cameraId)) return;
    m_current->current = cameraId;
    m_framesInState = 0;
}

// The gradient starts from whatever the speed is when Update steps it. Update ends it when a
// counter that goes up by 1 from 0 equals frames exactly, so frames has to be a whole number, 0 or
// more.
void ReplayDirector::SetSpeedGradient(float target, float frames) {
    m_gradientTarget = target;
    m_gradientFrames = frames;
    m_gradientCounter = 0.0f;
    m_gradient = true;
}

void ReplayDirector::RearmChecks() {
    // Covers the one-shot tests of all idioms, not just the one being entered.
    for (Leaf* leaf : m_checks) leaf->armed = true;
}

// Returns true when the idiom is still current and has a camera. False makes Update try again,
// with the new idiom if a list changed it.
bool ReplayDirector::UpdateIdiom(Idiom& idiom) {
    if (idiom.entered) {
        RunList(idiom.onEntry);
        // Zeroed after the entry list, so time tests inside that list still see the old count
        // unless a CHANGESTATE came first. The one-shot tests are likewise armed again only after
        // it, ready for the common list.
        m_framesInState = 0;
        RearmChecks();
        // Cleared last: an entry list that changes to its own idiom does not run a second time.
        idiom.entered = false;
    }
    if (m_current == nullptr || m_current->number != idiom.number) return false;
    if (idiom.common) {
        RunList(*idiom.common);
        if (m_current == nullptr || m_current->number != idiom.number) return false;
    }
    return idiom.current >= 0;
}

void ReplayDirector::Update() {
    if (m_current == nullptr) return;
    // This pass comes before the gradient step, so a gradient started here takes its first step in
    // the same frame. The loop below runs the idiom again, so lists and their chance draws can run
    // more than once a frame.
    UpdateIdiom(*m_current);
    if (m_gradient) {
        // With frames of 0 this holds at once, which also keeps the division below from seeing a
        // zero.
        if (m_gradientCounter == m_gradientFrames) {
            m_speed = m_gradientTarget;
            m_gradient = false;
        } else {
            const float t = m_gradientCounter / m_gradientFrames;
            m_gradientCounter += 1.0f;
            // Blends from the speed already reached, not from the starting speed, so the curve is
            // not a straight line. From 0.8 to 0.4 in 4 frames the speed goes 0.8, 0.7, 0.55,
            // 0.4375 and then 0.4.
            m_speed = m_gradientTarget * t + m_speed * (1.0f - t);
        }
    }
    int32_t updates = 0;
    // m_current cannot become null in here, since ChangeIdiom leaves it alone when the number is
    // unknown.
    while (!UpdateIdiom(*m_current)) {
        if (++updates >= kMaxIdiomUpdates) {
            // Every unsettled frame is counted, but only the director's first one is logged, to
            // keep the log from filling up.
            if (m_unsettled++ == 0) {
                char line[96];
                std::snprintf(line, sizeof line, "Replays: idiom %d chose no camera; the current camera stays\n",
                              m_current->number);
                ReplayWorld::Get().Log(line);
            }
            break;
        }
    }
    // Counted after the lists have run, so an idiom's first pass sees a time of 0.
    ++m_framesInIdiom;
    ++m_framesInState;
    // The state's camera makes the picture (a chosen shot is already current).
    if (CameraControl* control = CameraControl::Get()) {
        const int32_t id = m_current->current;
        const GameCamera* shown = control->GetCurrentCamera();
        // Selected only on a change, so a camera already shown is not selected again each frame.
        // An id of -1 leaves the picture as it is.
        if (id >= 0 && (shown == nullptr || shown->GetId() != id)) control->SelectCamera(id);
    }
}

// Runs all entries, even after one has acted or changed the idiom. The result says whether at
// least one acted, which RunEntry uses to decide if a when is done.
bool ReplayDirector::RunList(const ActionList& list) {
    bool any = false;
    for (const auto& entry : list.entries)
        if (RunEntry(*entry)) any = true;
    return any;
}

bool ReplayDirector::RunEntry(const Entry& entry) {
    if (entry.action >= 0) {
        // Counts as acted even when the action changes nothing. That is the use of STAY: a when
        // holding it keeps the whens after it from being tried.
        RunAction(entry);
        return true;
    }
    for (const Entry::When& when : entry.whens) {
        // A root of type 0 ignores the accumulated value passed here.
        if (!Evaluate(*when.condition, true)) continue;
        // A when whose list yields nothing lets the next one try.
        if (RunList(when.actions)) return true;
    }
    return false;
}

void ReplayDirector::RunAction(const Entry& entry) {
    switch (entry.action) {
        case kChangeIdiom: ChangeIdiom(entry.value); break;
        case kChangeState: ChangeState(entry.value); break;
        case kChangeSpeed: m_speed = entry.speed; break;
        case kChangeSpeedGrad: SetSpeedGradient(entry.speed, entry.frames); break;
        case kChangeTarget: ChangeTarget(entry.value, entry.flag); break;
        case kChooseState: ChooseState(entry.value); break;
        case kChangeFocusMode:
            if (CameraTarget* target = CameraTarget::GetInstance()) {
                target->SetFraming(entry.value);
                if (entry.flag) target->SetSubjectsAndBall();
            }
            break;
        default: break;
    }
}

// Folds from left to right without precedence: the node's own test comes first, and each child
// receives the result so far. An OR child joins it with its own result, an AND child restricts it,
// and a CONDITION child replaces it. A false test, then OR true, then AND false gives false.
bool ReplayDirector::Evaluate(Node& node, bool accumulated) {
    bool v = node.leaf ? EvaluateLeaf(*node.leaf) : false;
    // Recurse before looking at the accumulated value; testing that first would skip draws and
    // one-shot tests.
    for (auto& child : node.children) v = Evaluate(*child, v);
    if (node.type == 1) return v || accumulated;
    if (node.type == 2) return v && accumulated;
    return v;
}

// Without an event log the event tests are false, so their negated forms are true.
bool ReplayDirector::EvaluateLeaf(Leaf& leaf) {
    const ReplayEventLog* log = ReplayEventLog::Get();
    bool v = false;
    switch (leaf.keyword) {
        case kDefault: v = true; break;
        case kTimeInIdiom: v = Compare(leaf.op, m_framesInIdiom, leaf.value); break;
        case kTimeInState: v = Compare(leaf.op, m_framesInState, leaf.value); break;
        case kChance: v = int32_t(MathUtil::IntFastRand(100)) < leaf.value; break;
        case kRunningAtSpeed: v = Compare(leaf.op, m_speed, leaf.limit); break;
        // Loops count from 1 in the document and from 0 here, so a replay started with loop 0
        // matches loop="1".
        case kReplayLoop: v = Compare(leaf.op, m_loop + 1, leaf.value); break;
        case kBallX:
        case kBallZ: {
            const Vector3 ball = CameraWorld::Get().BallPosition();
            const float c = leaf.keyword == kBallX ? ball.x : ball.z;
            // Tests the distance from the centre on either side. For "greater than 40" a ball at
            // -45 is tested as -45 < -40, which is true just as 45 > 40 is.
            v = c < 0.0f ? Compare(MirrorOperator(leaf.op), c, -leaf.limit) : Compare(leaf.op, c, leaf.limit);
            break;
        }
        case kBallY: v = Compare(leaf.op, CameraWorld::Get().BallPosition().y, leaf.limit); break;
        case kEventSoon: v = log && log->NextEvent(leaf.value, uint32_t(leaf.limit)) != nullptr; break;
        case kEventSoonCheckOnce:
            // Fires once and then stays false until an idiom is entered and RearmChecks runs. A
            // test that finds no event stays armed.
            if (leaf.armed && log && log->NextEvent(leaf.value, uint32_t(leaf.limit)) != nullptr) {
                leaf.armed = false;
                v = true;
            }
            break;
        case kEventNow: v = log && log->EventNow(leaf.value); break;
        case kIsInGameState: v = log && log->NextGameStateIs(leaf.value); break;
        default: break;
    }
    return leaf.negate ? !v : v;
}

// Targets 0 and 1 are the main and second player of the next incident, 2 is the scorer of the next
// shot, 3 is character 0 of the side opposing that scorer, and 4 is the player of the next pass.
// With no such event in the look-ahead window, target and cameras stay as they are.
void ReplayDirector::ChangeTarget(int32_t target, bool append) {
    const ReplayEventLog* log = ReplayEventLog::Get();
    if (log == nullptr || target < 0 || target > 4) return;
    const int32_t kind = target <= 1 ? ReplayEventLog::kIncident
                         : target <= 3 ? ReplayEventLog::kShot
                                       : ReplayEventLog::kPass;
    const ReplayEventLog::Entry* entry = log->NextEvent(kind, ReplayEventLog::kLookAhead);
    if (entry == nullptr) return;
    const CameraWorld& world = CameraWorld::Get();
    const AiAnimEntity* subject = nullptr;
    switch (target) {
        case 1:
            if (entry->flag == 0) return;
            subject = world.PlayerEntityOf(entry->otherSide, entry->secondPlayer);
            break;
        case 3: subject = world.Character(entry->side == 0 ? 1 : 0, 0); break;
        default: subject = world.PlayerEntityOf(entry->side, entry->player); break;
    }
    if (subject != nullptr)
        if (CameraTarget* cameraTarget = CameraTarget::GetInstance()) {
            if (append)
                cameraTarget->AddSubject(subject);
            else
                cameraTarget->SetSubject(subject, 1);
        }
    // The cameras are reset after the subject changes, and also when no subject was found.
    if (CameraControl* control = CameraControl::Get()) control->ResetCameras(false);
}

// Lets the shot chooser pick among the current idiom's cameras. Types 1 and 2 also weigh the point
// of an upcoming shot or shot kick; the other types, or no such event ahead, judge the present
// frame alone.
void ReplayDirector::ChooseState(int32_t type) {
    CameraShotChooser* chooser = CameraShotChooser::Get();
    CameraControl* control = CameraControl::Get();
    if (m_current == nullptr || chooser == nullptr || control == nullptr) return;
    CameraFrameRecord first, second;
    const ShotCriteria criteria;
    // Clear the chooser first, or cameras registered for another idiom could be chosen, and
    // ChangeState would ignore them.
    chooser->ForgetCameras();
    for (const Idiom::State& state : m_current->states)
        if (state.camera != nullptr && state.camera->GetDynamics() != nullptr)
            chooser->Register(state.camera->GetDynamics());
    control->ResetCameras(false);
    if (CameraTarget* target = CameraTarget::GetInstance()) target->Fill(&first);
    const ReplayEventLog::Entry* ahead = nullptr;
    if (const ReplayEventLog* log = ReplayEventLog::Get(); log && (type == 1 || type == 2))
        ahead = log->NextEvent(type == 1 ? ReplayEventLog::kShot : ReplayEventLog::kShotKick,
                               ReplayEventLog::kLookAhead);
    CameraShotKey key;
    bool chosen = false;
    if (ahead != nullptr) {
        // The event's point is in whole centimetres. Only the look point of the second frame is
        // filled in; the rest keeps its defaults.
        second.lookPoint = Vector3(float(ahead->point[0]), float(ahead->point[1]), float(ahead->point[2]), 1.0f);
        chosen = chooser->ChooseOverTwoFrames(criteria, first, second, &key);
    } else {
        chosen = chooser->Choose(criteria, first, &key);
    }
    if (chosen) ChangeState(int32_t(key.cameraId));
}
