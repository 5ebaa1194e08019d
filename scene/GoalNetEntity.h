#pragma once
// A goal net. Every net in the program can be put back at rest at once, so
// that a restart never begins with the net still swinging from the last
// goal. A net made over a goal-net mesh (the goals' "nets" sub-mesh, drawn
// by `PreLitTexGoalNetRsm`) owns a mass-spring model (scene/GoalNetModel.h)
// of the mesh's vertices: each frame the ball's movement pushes the nodes
// it sweeps, the net simulates while it moves and the nodes' positions are
// written back into the mesh's vertices, so the drawn net bulges and swings
// back. The nodes on the goal line and on the ground are pinned to the
// frame. The nets' tuning document ("Physics/NetPhysics.xml", a "Goal"
// element per goal type) gives the push-out's ratios of the mouth, the
// support strings', the extended outline's lengths and the cloth's
// tightening; until it is read the push-out takes fixed ratios (below).
//
// Only one net simulates at a time: a net the ball touches first puts a
// swinging other net back at rest. A ball that has come in through the
// mouth is caught when it reaches the net's back, sides or roof: most of its
// speed against the net is taken off (`CatchBall`) and the match relaunches
// it. A moving net is recorded for replays, one word a node.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera/replay/ReplayRecordable.h"
#include "core/Vector3.h"

class GoalNetModel;
class XmlNode;

class GoalNetEntity : public ReplayRecordable {
public:
    // A stadium has two nets; a third stops the load.
    static constexpr int32_t kMaxNets = 2;
    // The share of the ball's speed against the net the net takes.
    static constexpr float kCatchDamping = 0.9f;
    // Outline triangles within this of the nearest share the catch (at most
    // five).
    static constexpr float kCatchTolerance = 0.1f;
    static constexpr int kCatchTriangles = 5;
    // Replay words: each coordinate from the reference point in 10 bits over
    // -1000..1000 centimetres.
    static constexpr int kReplayBits = 10;
    static constexpr float kReplayRange = 1000.0f;

    // The share of the mouth's height and half width the ball's place is
    // kept inside when it pushes the net.
    static constexpr float kPushRectHeightRatio = 0.9f, kPushRectWidthRatio = 0.9f;
    // The ball's radius in the mesh's units (centimetres).
    static constexpr float kBallRadius = 11.0f;

    GoalNetEntity();
    virtual ~GoalNetEntity();
    GoalNetEntity(const GoalNetEntity&) = delete;
    GoalNetEntity& operator=(const GoalNetEntity&) = delete;

    // The nets of a goal-net mesh's packets (V3-16 positions in
    // centimetres, `streams` blocks a batch): one per end (the sign of x),
    // their nodes the distinct vertex positions, joined along the strips'
    // triangles (the five shortest joins a node). A net of more than 353
    // nodes is refused (left out, with a line in the log); a net beyond
    // the program's two stops the load naming the mesh.
    static std::vector<std::unique_ptr<GoalNetEntity>> BuildFromMesh(uint8_t* packets, uint32_t bytes, int streams,
                                                                      const char* name);
    // A support string: its end at the net and its end at the frame
    // (centimetres).
    struct SupportString {
        Vector3 net, frame;
    };
    static constexpr int kMaxStrings = 10;
    // The nets of a "GOAL_NET" element of the stadium's scene: those its
    // "RESOURCES" mesh's goal-net renderers hold (one per end), the tuning
    // document read first when no net has read it. Each net takes the
    // element's "STRING"s at its end (attributes x1 y1 z1 at the net, x2 y2
    // z2 at the frame): the knot nearest the net's end is tethered to the
    // frame's end at the string's length. The ground file's path is "%s/%s"
    // of the "PATH" and "GOAL_NET_GND_FILE" (nothing reads the file).
    // An eleventh string, or a mesh with no goal net, stops the load naming
    // the document.
    static std::vector<std::unique_ptr<GoalNetEntity>> BuildFromElement(const XmlNode* element, const char* document);
    // The element's support strings and ground file path (the first half of
    // BuildFromElement).
    static void ReadElement(const XmlNode* element, const char* document, std::vector<SupportString>* strings,
                            std::string* groundPath);
    // The strings at this net's end (the sign of x) tether their knots;
    // one past the model's eight tethers holds nothing (logged).
    void HangStrings(const std::vector<SupportString>& strings, const char* document);
    // The nets the scene's stream made, kept until the match takes them.
    static void KeepStreamNets(std::vector<std::unique_ptr<GoalNetEntity>> nets);
    static std::vector<std::unique_ptr<GoalNetEntity>> TakeStreamNets();
    // The program's nets in the order they were made (null past the last).
    static GoalNetEntity* NetAt(int32_t index);
    const std::vector<SupportString>& Strings() const { return m_strings; }
    const std::string& GroundPath() const { return m_groundPath; }

    // The tuning document, read once for all nets: the "Goal" element whose
    // "goaltype" is the type. Nets built after take its values (the
    // cloth's rest lengths scaled by its tightening ratio once); nets built
    // before keep theirs. A document without that goal type stops naming
    // it; a missing value reads 0.
    static constexpr const char* kTuningDocument = "Physics/NetPhysics.xml";
    static void LoadTuning(const XmlNode* root, int32_t goalType, const char* document);
    // The disc's document (nothing when it is not there, or once read).
    static void LoadTuningFile(int32_t goalType);
    static bool IsTuningLoaded();
    // Read but not used by the model: the net's own gravity and friction.
    static float TuningGravity();
    static float TuningFriction();
    static void ForgetTuning();

    // The frame rate the nets' slow-ball speed scale takes (50 until the
    // match sets it), for every net now and later.
    static void SetFrameRateScale(float framesPerSecond);
    static float GetFrameRateScale();

    // A ball (centimetres) that came in through a mouth and now touches the
    // net from inside: the velocity (any unit) loses 0.9 of its part against
    // each nearest outline triangle's outward normal. True once per entry of
    // the ball, when the caller should relaunch it with the new velocity.
    static bool CatchBall(const Vector3& ballCm, Vector3* velocity);

    // A node's place from the reference point packed into a replay word
    // (x, y, z: high 8 bits in bits 24-31, 16-23, 8-15, low 2 bits in 4-5,
    // 2-3, 0-1) and back.
    static uint32_t PackReplayWord(const Vector3& offset);
    static Vector3 UnpackReplayWord(uint32_t word);
    void RecordState(uint32_t* record) override;
    void PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float seconds) override;

    // Puts every net of the program back at rest.
    static void ResetAllNets();
    static int32_t GetNetCount();
    // The ball (metres) to every net with a model: its movement since the
    // last call pushes the nodes, moving nets simulate, the mesh follows.
    static void FeedAllNets(const Vector3& ballMetres, float framesPerSecond);

    // The ball has pushed the net.
    void Disturb() {
        m_atRest = false;
        m_hit = true;
    }
    bool WasHit() const { return m_hit; }
    bool IsAtRest() const { return m_atRest; }
    virtual void Reset();
    int32_t GetResetCount() const { return m_resets; }

    // One frame of the ball (centimetres) against this net.
    void Feed(const Vector3& ballCm, float framesPerSecond);
    GoalNetModel* Model() const { return m_model.get(); }
    // Frames the net simulated and contacts the ball made, for logs.
    int32_t SimulatedFrames() const { return m_simulated; }
    int32_t Contacts() const { return m_contacts; }
    // Writes the nodes' positions into the mesh's vertices.
    void WriteVertices() const;
    // Times the ball was caught in this net.
    int32_t Catches() const { return m_catches; }

private:
    // Settles the net at once (another net took the ball).
    void StopSimulating();

    GoalNetEntity* m_pNext = nullptr;
    bool m_atRest = true;
    int32_t m_resets = 0;
    std::unique_ptr<GoalNetModel> m_model;
    std::vector<int16_t*> m_vertices;  // x, y, z words of each mesh vertex
    std::vector<uint16_t> m_vertexNodes;
    Vector3 m_lastBall;
    bool m_haveBall = false;
    int32_t m_simulated = 0;
    int32_t m_contacts = 0;
    bool m_hit = false;
    bool m_wasSimulating = false;
    // The ball came in through the mouth and has not been caught yet.
    bool m_ballEntered = false;
    int32_t m_catches = 0;
    std::vector<SupportString> m_strings;
    std::string m_groundPath;
};
