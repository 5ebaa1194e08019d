#pragma once
// The automatic replay's director: a state machine read from
// "/config/autoreplaystatemachine.xml" picks the replay's cameras, its
// camera target and its playback speed. The document holds idioms (camera
// treatments of a replay, numbered), each with states (the cameras it may
// show, by camera id), an entry list run when the idiom is entered and a
// common list run every frame. Lists hold actions and when-lists; a when's
// condition tree tests the replay's time, speed and loop, the ball, chance
// and the match events the event log says lie ahead of the playback. Every
// condition of a tree is evaluated (no short cut), so chances draw and
// one-shot event tests fire where the result does not matter too.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameCamera;
class XmlNode;
class CameraControl;
class ReplayEventLog;

class ReplayDirector {
public:
    // The replay kinds the AI sets before a replay.
    enum Kind : int32_t { kGoal = 0, kOther = 1, kDeadBall = 2 };
    // The idioms each kind starts in.
    static constexpr int32_t kGoalIdiom = 0, kOtherIdiom = 1, kDeadBallIdiom = 10;
    // An idiom whose lists never settle on a state would keep a frame's
    // update going for ever: after this many idiom updates the frame ends
    // with the current camera.
    static constexpr int32_t kMaxIdiomUpdates = 16;
    static constexpr float kStartSpeed = 0.8f;

    // The director of the match, or null.
    static ReplayDirector* Get() { return ms_pInstance; }

    ReplayDirector();
    ~ReplayDirector();
    ReplayDirector(const ReplayDirector&) = delete;
    ReplayDirector& operator=(const ReplayDirector&) = delete;

    // Builds the idioms from the document's root and enters idiom 0. A
    // malformed document (an idiom without an entry list, an unknown action
    // or condition keyword, a NOT without a condition, a type or target out
    // of range) is refused whole: false, no idioms, and `error` names the
    // file and the element.
    bool Load(const XmlNode& root, const char* fileName, std::string* error);
    // Binds every state to its loaded camera; a state whose camera is not
    // loaded leaves its idiom.
    void BindCameras(const CameraControl& cameras);
    // A replay loop starts in the replay kind's idiom at speed 0.8.
    void Start(int32_t loop);
    // Once a frame of the automatic replay, after the tape played the frame.
    void Update();

    bool ChangeIdiom(int32_t number);
    void ChangeState(int32_t cameraId);
    void SetSpeedGradient(float target, float frames);
    void ChooseState(int32_t type);
    void ChangeTarget(int32_t target, bool append);

    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    int32_t GetReplayKind() const { return m_kind; }
    void SetReplayKind(int32_t kind) { m_kind = kind; }
    int32_t GetLoop() const { return m_loop; }
    int32_t GetIdiomCount() const { return int32_t(m_idioms.size()); }
    // The current idiom's number, -1 for none.
    int32_t GetIdiomNumber() const;
    // The current idiom's state count, -1 for none.
    int32_t GetStateCount(int32_t idiomNumber) const;
    // The camera id of the current idiom's current state, -1 for none.
    int32_t GetStateCamera() const;
    int32_t GetFramesInIdiom() const { return m_framesInIdiom; }
    int32_t GetFramesInState() const { return m_framesInState; }
    // Frames whose idiom updates did not settle.
    int32_t GetUnsettledFrames() const { return m_unsettled; }

    struct Node;
    struct Leaf;
    struct Entry;
    struct ActionList;
    struct Idiom;

private:
    bool RunList(const ActionList& list);
    bool RunEntry(const Entry& entry);
    void RunAction(const Entry& entry);
    bool Evaluate(Node& node, bool accumulated);
    bool EvaluateLeaf(Leaf& leaf);
    bool UpdateIdiom(Idiom& idiom);
    Idiom* FindIdiom(int32_t number);
    void RearmChecks();

    static inline ReplayDirector* ms_pInstance = nullptr;
    std::vector<std::unique_ptr<Idiom>> m_idioms;
    // Every one-shot event condition of the document.
    std::vector<Leaf*> m_checks;
    Idiom* m_current = nullptr;
    float m_speed = kStartSpeed;
    float m_gradientTarget = 0.0f, m_gradientFrames = 0.0f, m_gradientCounter = 0.0f;
    bool m_gradient = false;
    int32_t m_kind = kOther;
    int32_t m_loop = 0;
    int32_t m_framesInIdiom = 0;
    int32_t m_framesInState = 0;
    int32_t m_unsettled = 0;
};
