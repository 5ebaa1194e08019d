#pragma once
// A goal net. Every net in the program can be put back at rest at once, so
// that a restart never begins with the net still swinging from the last
// goal. A net made over a goal-net mesh (the goals' "nets" sub-mesh, drawn
// by `PreLitTexGoalNetRsm`) owns a mass-spring model (scene/GoalNetModel.h)
// of the mesh's vertices: each frame the ball's movement pushes the nodes
// it sweeps, the net simulates while it moves and the nodes' positions are
// written back into the mesh's vertices, so the drawn net bulges and swings
// back. The nodes on the goal line and on the ground are pinned to the
// frame. Until the nets' tuning document exists the push-out takes fixed
// ratios of the mouth (below).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector3.h"

class GoalNetModel;

class GoalNetEntity {
public:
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
    // nodes is refused (left out, with a line in the log).
    static std::vector<std::unique_ptr<GoalNetEntity>> BuildFromMesh(uint8_t* packets, uint32_t bytes, int streams,
                                                                      const char* name);

    // Puts every net of the program back at rest.
    static void ResetAllNets();
    static int32_t GetNetCount();
    // The ball (metres) to every net with a model: its movement since the
    // last call pushes the nodes, moving nets simulate, the mesh follows.
    static void FeedAllNets(const Vector3& ballMetres, float framesPerSecond);

    // The ball has pushed the net.
    void Disturb() { m_atRest = false; }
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

private:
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
};
