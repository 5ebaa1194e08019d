#pragma once
// A goal net as a mass-spring mesh: nodes with current, previous and rest
// positions (Verlet), distance constraints to up to five neighbours, up to
// eight tethers that keep nodes near the frame, and a fixed outline of the
// goal's shape (nine of the nodes, 18 edges, 10 triangles) that the ball's
// queries and the push-out use. A contact moves a node, marks it held and
// spreads over the mesh by a breadth-first walk six steps deep that relaxes
// each node it reaches once; the whole net is then relaxed, evens upwards
// and odds downwards. A net at rest does nothing until a contact arrives and
// settles after 10 frames in which no node moved more than 0.25.
//
// Positions are the scene's units (centimetres for the ball's queries and
// their fixed distances, 20 and 1000). A node is held while the low 16 bits
// of its current position's w word are set. The walk's queues hold 353
// entries; a net of more nodes is refused, so no walk can overflow them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Vector3.h"

class GoalNetModel {
public:
    static constexpr uint32_t kQueueEntries = 353;
    static constexpr int kMaxNeighbours = 5;
    static constexpr int kMaxTethers = 8;
    static constexpr int kOutlineVertices = 9, kOutlineEdges = 18, kOutlineTriangles = 10;
    static constexpr int kSpreadDepth = 6;
    static constexpr int kSettleFrames = 10;
    static constexpr float kMovingDistance = 0.25f;
    // The share of its velocity a free node keeps from frame to frame.
    static constexpr float kDamping = 0.9f;

    // The goal type's tuning (the nets' tuning document); zero until read,
    // but the support strings' ratio, 0.5.
    struct Tuning {
        float supportStringTighteningRatio = 0.5f;
        float extendedMinAddLength = 0.0f, extendedMaxAddLength = 0.0f;
        float nodes48ExtraAddLength = 0.0f, nodes57ExtraAddLength = 0.0f, node6ExtraAddLength = 0.0f;
        float clothPushAddLength = 0.0f;
        float insideOutsideExtendRatio = 0.0f;
        float nodes48OffsetToFront = 0.0f, nodes48OffsetAcross = 0.0f;  // metres
        float pushRectHeightRatio = 0.0f, pushRectWidthRatio = 0.0f;
        bool disablePushAtLowSpeedRolling = false;
        float frameRateScale = 50.0f;
    };

    struct Adjacency {
        float rest[kMaxNeighbours] = {};
        uint16_t neighbours[kMaxNeighbours] = {};
        uint8_t count = 0;
    };
    struct Tether {
        uint16_t node = 0;
        Vector3 anchor;
        float length = 0.0f;
    };
    // A ring of node indices, each with a depth (the walk's frontier keeps
    // both in step).
    struct Queue {
        uint16_t count = 0, head = 0, tail = 0;
        uint16_t entries[kQueueEntries] = {};
        uint8_t depths[kQueueEntries] = {};
        // False when full: the entry is not written over a live one.
        bool Push(uint16_t node, uint8_t depth = 0);
        bool Pop(uint16_t* node, uint8_t* depth);
        // The queued slot of the node, or -1.
        int Find(uint16_t node) const;
        void Clear() { count = head = tail = 0; }
    };

    // A net of `nodes` nodes (at most 353; more stop the program naming the
    // net).
    GoalNetModel(uint32_t nodes, const char* name);

    void AddNode(uint16_t index, const Vector3& position);
    // Neighbours in adjacency order with their rest lengths (at most five).
    void SetNeighbours(uint16_t index, const uint16_t* neighbours, const float* rest, uint8_t count);
    // False past eight tethers.
    bool AddTether(uint16_t node, const Vector3& anchor, float length);
    // The nine nodes the outline follows, then R, Q, the axes and the mouth.
    void BuildOutline(const uint16_t (&vertices)[kOutlineVertices]);
    void ScaleRestLengths(float factor);

    // Moves the node by d and holds it; with a limit the implied velocity
    // is at most |limit|, without one it keeps its velocity.
    void ApplyContact(uint16_t node, const Vector3& d, const Vector3* limit);
    void ApplyTethers();
    void SpreadContacts();
    void ClearContactMarks();
    // Tethers, evens upwards, odds downwards.
    void Relax();
    bool IsMoving() const;
    // Current becomes rest (once per net) and previous.
    void SaveRestShape();
    void Stop();
    void ResetToRest();
    // One simulated frame after the contacts: tethers, spread, marks,
    // relax, and the settling count. False once the net has settled.
    bool Simulate();
    bool IsSimulating() const { return m_simulating; }

    // Mode 0 the node's current position; 1 and 2 the extended outline
    // for the ball's speed (metres a second).
    Vector3 OutlineVertexPosition(int vertex, int mode) const;
    Vector3 ClosestPointOnOutlineTriangle(int triangle, const Vector3& p, int mode, float* distance) const;
    bool IsInside(const Vector3& p, int mode) const;
    bool MouthCrossing(const Vector3& start, const Vector3& movement);
    float FirstOutlineHit(const Vector3& start, const Vector3& movement) const;
    int32_t NearestNode(const Vector3& p, float radius) const;
    void EdgeNeighbours(uint16_t node, int16_t (&out)[7]) const;

    // The ball (start, movement, radius) against the nodes: contacts that
    // push the touched nodes out of its way, applied at once. Returns how
    // many.
    int CollideBall(const Vector3& start, const Vector3& movement, float radius);

    bool IsHeld(uint16_t node) const { return HeldBits(m_current[node]) != 0; }
    void SetHeld(uint16_t node, bool held);
    // Puts a node at a place (a replay's), at rest there; its held mark
    // stays.
    void PlaceNode(uint16_t node, const Vector3& p);
    uint32_t NodeCount() const { return uint32_t(m_current.size()); }
    const Vector3& Current(uint16_t node) const { return m_current[node]; }
    const Vector3& Previous(uint16_t node) const { return m_previous[node]; }
    const Vector3& Rest(uint16_t node) const { return m_rest[node]; }
    const Adjacency& Neighbours(uint16_t node) const { return m_adjacency[node]; }
    const Vector3& Reference() const { return m_reference; }
    int32_t TetherCount() const { return int32_t(m_tethers.size()); }
    const Vector3& MouthCentre() const { return m_mouthCentre; }
    float MouthHeight() const { return m_mouthHeight; }
    float HalfMouthWidth() const { return m_halfMouthWidth; }
    const Queue& Frontier() const { return m_frontier; }
    bool RestSaved() const { return m_restSaved; }
    int32_t& BallInside() { return m_ballInside; }
    Tuning& GetTuning() { return m_tuning; }
    // The ball's speed for the extended outline (metres a second).
    void SetBallSpeed(float speed) { m_ballSpeed = speed; }
    const std::string& Name() const { return m_name; }

    // The outline's fixed topology.
    static const uint8_t kEdges[kOutlineEdges][2];
    static const uint8_t kTriangles[kOutlineTriangles][3];
    static const uint8_t kTriangleEdges[kOutlineTriangles][3];

private:
    static uint32_t HeldBits(const Vector3& p);
    void Constrain(uint16_t a, uint16_t b, float length);
    void RelaxNode(uint16_t n);
    void TetherNode(int record);
    void Push(Queue& q, uint16_t node, uint8_t depth);
    float ExtraLength(int vertex, int mode) const;
    void ClosestOverOutline(const Vector3& p, int mode, Vector3* point, float* distance) const;

    std::string m_name;
    std::vector<Vector3> m_current, m_previous, m_rest;
    std::vector<Adjacency> m_adjacency;
    std::vector<Tether> m_tethers;
    std::vector<int8_t> m_tetherOf;  // per node: its tether, or -1
    Queue m_contacts, m_frontier;
    uint16_t m_outline[kOutlineVertices] = {};
    bool m_outlineBuilt = false;
    Vector3 m_reference, m_mouthCentre, m_depthAxis, m_acrossAxis;
    float m_mouthHeight = 0.0f, m_halfMouthWidth = 0.0f;
    int32_t m_ballInside = 0;
    float m_ballSpeed = 0.0f;
    Tuning m_tuning;
    bool m_simulating = false;
    bool m_restSaved = false;
    int m_stillFrames = 0;
    std::vector<uint16_t> m_visited;
};
