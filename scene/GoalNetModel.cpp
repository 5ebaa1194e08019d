/*
 * Simulates a net as point masses joined by springs of fixed length and lets a moving ball push
 * it. Velocity is never stored: it is the gap between a node's current and previous position, so
 * code that moves a node must decide what happens to both. The nodes come first, since the outline
 * is measured from their positions. In each frame CollideBall places the struck nodes through
 * ApplyContact, which marks them held and queues them; Simulate then moves the free nodes, spreads
 * the push outwards from the queue, releases the marks and tightens the springs. A coarse outline
 * of nine of the nodes answers where the ball is relative to the net and which way a node should
 * be pushed.
 */
#include "scene/GoalNetModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CrashScreen.h"

namespace {

float Distance(const Vector3& a, const Vector3& b) { return (a - b).Length(); }

// The segment's point nearest to p.
Vector3 NearestOnSegment(const Vector3& a, const Vector3& m, const Vector3& p) {
    const float mm = m.Dot(m);
    // A ball that did not move gives mm = 0; t then stays 0 and the start point is used instead of
    // dividing by zero.
    const float t = mm > 0.0f ? std::clamp((p - a).Dot(m) / mm, 0.0f, 1.0f) : 0.0f;
    return a + m * t;
}

// Distance from p to the surface of the sphere of radius r swept along
// a -> a + m (negative inside).
float SweptDistance(const Vector3& a, const Vector3& m, float r, const Vector3& p) {
    return Distance(p, NearestOnSegment(a, m, p)) - r;
}

// The triangle's point nearest to p.
Vector3 ClosestOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    // The tests on d1 to d6 find the part of the triangle facing p: first a corner, then an edge,
    // and the face only when all of those fail. The order matters, because each later test relies
    // on the earlier ones having failed.
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const Vector3 bp = p - b;
    const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // The projection of p falls inside the face here, so va, vb and vc are divided by their sum to
    // become the corners' weights.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Segment start -> start + m against triangle (a, b, c): the parameter in
// [0, 1] of the crossing, or -1.
float SegmentTriangle(const Vector3& s, const Vector3& m, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 e1 = b - a, e2 = c - a;
    const Vector3 h = m.Cross(e2);
    const float det = e1.Dot(h);
    // The determinant vanishes when the segment runs parallel to the triangle or has no length, so
    // a still ball never counts as crossing.
    if (std::fabs(det) < 1e-12f) return -1.0f;
    const float inv = 1.0f / det;
    const Vector3 sv = s - a;
    const float u = sv.Dot(h) * inv;
    if (u < 0.0f || u > 1.0f) return -1.0f;
    const Vector3 q = sv.Cross(e1);
    const float v = m.Dot(q) * inv;
    if (v < 0.0f || u + v > 1.0f) return -1.0f;
    const float t = e2.Dot(q) * inv;
    return t >= 0.0f && t <= 1.0f ? t : -1.0f;
}

}  // namespace

// Pairs of outline vertices. Vertices 0 to 3 are the mouth's corners, 0 and 3 at its foot; 4 and 8
// are the rear ends joined to 0 and 3.
const uint8_t GoalNetModel::kEdges[kOutlineEdges][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 4}, {1, 4}, {1, 5},
                                                         {1, 6}, {2, 6}, {2, 7}, {2, 8}, {3, 8}, {4, 5},
                                                         {5, 6}, {6, 7}, {7, 8}, {4, 6}, {6, 8}, {4, 8}};
// The quad 0, 1, 2, 3 has no triangle here because it is the open mouth; IsInside and
// MouthCrossing add its two triangles themselves. The quad 0, 3, 8, 4 is open too.
const uint8_t GoalNetModel::kTriangles[kOutlineTriangles][3] = {{0, 1, 4}, {1, 5, 4}, {1, 6, 5}, {1, 2, 6}, {2, 7, 6},
                                                                 {2, 8, 7}, {2, 3, 8}, {4, 5, 6}, {4, 6, 8}, {6, 7, 8}};
// For each triangle, the indices in kEdges of its first-second, second-third and third-first
// sides. Triangle 0 is {0, 1, 4}, so its edges are 0 {0, 1}, 4 {1, 4} and 3 {0, 4}. The three
// tables must be changed together.
const uint8_t GoalNetModel::kTriangleEdges[kOutlineTriangles][3] = {{0, 4, 3},   {5, 11, 4},  {6, 12, 5},  {1, 7, 6},
                                                                     {8, 13, 7},  {9, 14, 8},  {2, 10, 9},  {11, 12, 15},
                                                                     {15, 16, 17}, {13, 14, 16}};

// ---------------------------------------------------------------- queues

bool GoalNetModel::Queue::Push(uint16_t node, uint8_t depth) {
    // Head and tail are equal both when the ring is empty and when it is full, so count alone
    // tells the two apart.
    if (count >= kQueueEntries) return false;
    entries[tail] = node;
    depths[tail] = depth;
    tail = uint16_t((tail + 1) % kQueueEntries);
    ++count;
    return true;
}

bool GoalNetModel::Queue::Pop(uint16_t* node, uint8_t* depth) {
    // An empty queue leaves both outputs untouched.
    if (count == 0) return false;
    *node = entries[head];
    if (depth != nullptr) *depth = depths[head];
    head = uint16_t((head + 1) % kQueueEntries);
    --count;
    return true;
}

// Returns the slot in the ring, not the distance from the head, so that SpreadContacts can use it
// directly as an index into depths.
int GoalNetModel::Queue::Find(uint16_t node) const {
    for (uint16_t i = 0, at = head; i < count; ++i, at = uint16_t((at + 1) % kQueueEntries))
        if (entries[at] == node) return at;
    return -1;
}

// ---------------------------------------------------------------- building

GoalNetModel::GoalNetModel(uint32_t nodes, const char* name) : m_name(name) {
    // A node is looked up before it is queued, so each queue holds it at most once. A net with no
    // more nodes than kQueueEntries therefore cannot overflow either queue.
    if (nodes == 0 || nodes > kQueueEntries)
        FatalErrorf("%s: a net of %u nodes (1 to %u)", name, nodes, kQueueEntries);
    m_current.resize(nodes);
    m_previous.resize(nodes);
    m_rest.resize(nodes);
    m_adjacency.resize(nodes);
    // -1 means that no tether holds the node.
    m_tetherOf.assign(nodes, -1);
    m_visited.reserve(nodes);
}

// The held mark lives in the low 16 bits of the position's w, read as raw bits. Vector arithmetic
// on a position does not preserve them, which is why the methods that move a node save w and put
// it back.
uint32_t GoalNetModel::HeldBits(const Vector3& p) {
    uint32_t w;
    std::memcpy(&w, &p.w, 4);
    return w & 0xFFFFu;
}

void GoalNetModel::SetHeld(uint16_t node, bool held) {
    uint32_t w;
    std::memcpy(&w, &m_current[node].w, 4);
    // The upper 16 bits of w are kept as they were.
    w = (w & 0xFFFF0000u) | (held ? 0xFFFFu : 0u);
    std::memcpy(&m_current[node].w, &w, 4);
}

// Writing the same place to all three arrays starts the node without velocity. The zero w also
// clears its held mark, so a node must be held after it is added, not before.
void GoalNetModel::AddNode(uint16_t index, const Vector3& p) {
    const Vector3 free(p.x, p.y, p.z, 0.0f);
    m_current[index] = m_previous[index] = m_rest[index] = free;
}

void GoalNetModel::SetNeighbours(uint16_t index, const uint16_t* neighbours, const float* rest, uint8_t count) {
    Adjacency& a = m_adjacency[index];
    // Neighbours past kMaxNeighbours are dropped from the end, so the caller's order decides which
    // ones stay.
    a.count = std::min<uint8_t>(count, kMaxNeighbours);
    for (uint8_t i = 0; i < a.count; ++i) {
        a.neighbours[i] = neighbours[i];
        a.rest[i] = rest[i];
    }
}

// Returns false and changes nothing once kMaxTethers are in use. The index kept for the node lets
// Constrain reapply its tether straight after moving it.
bool GoalNetModel::AddTether(uint16_t node, const Vector3& anchor, float length) {
    if (m_tethers.size() >= size_t(kMaxTethers)) return false;
    m_tetherOf[node] = int8_t(m_tethers.size());
    m_tethers.push_back({node, anchor, length});
    return true;
}

// Scales in place, so a second call compounds: 0.9 twice gives 0.81. A node with five neighbours
// has four lengths scaled, and a node with one has none.
void GoalNetModel::ScaleRestLengths(float factor) {
    // Every entry but the last of each node.
    for (Adjacency& a : m_adjacency)
        for (int i = 0; i + 1 < a.count; ++i) a.rest[i] *= factor;
}

// Measures the outline from the nodes' current positions, so the nodes must already stand in their
// undisturbed shape. Until it has run, the inside, mouth, hit and ball tests all report nothing.
void GoalNetModel::BuildOutline(const uint16_t (&vertices)[kOutlineVertices]) {
    std::copy(std::begin(vertices), std::end(vertices), m_outline);
    m_outlineBuilt = true;
    Vector3 p[kOutlineVertices];
    for (int i = 0; i < kOutlineVertices; ++i) p[i] = m_current[m_outline[i]];
    const Vector3 mid = (p[0] + p[3]) * 0.5f;
    const Vector3 centre = (p[0] + p[3] + p[4] + p[8]) * 0.25f;
    // Weighted ten to one towards the mouth, the point lies just behind it: with the mouth at
    // depth 0 and vertices 4 and 8 at depth 200, centre is at 100 and the reference at 100 / 11,
    // about 9.1. IsInside casts from this point, so it has to stay within the net.
    m_reference = (mid * 10.0f + centre) * (1.0f / 11.0f);
    m_reference.y = 0.0f;
    // Both directions run from the back of the net to the front, so m_depthAxis points out of the
    // mouth.
    const Vector3 u1 = (p[0] - p[4]).Normalised(), u2 = (p[3] - p[8]).Normalised();
    m_depthAxis = ((u1 + u2) * 0.5f).Normalised();
    m_acrossAxis = (p[1] - p[2]).Normalised();
    // Places the centre half the distance between vertices 5 and 7 in front of the back. With that
    // distance 700 and a depth of 200, it lies 350 - 200 = 150 in front of the mouth.
    m_mouthCentre = mid + u1 * (0.5f * Distance(p[5], p[7]) - Distance(p[0], p[4]));
    m_mouthCentre.y = 0.0f;
    m_mouthHeight = std::fabs(p[1].y - p[0].y);
    // Width is taken along z and height along y, so the mouth has to face along x.
    m_halfMouthWidth = std::fabs(p[0].z - p[3].z) * 0.5f;
}

// ---------------------------------------------------------------- simulation

void GoalNetModel::Push(Queue& q, uint16_t node, uint8_t depth) {
    // The net was refused at construction if it could fill a queue.
    if (!q.Push(node, depth)) FatalErrorf("%s: a contact queue of %u entries is full", m_name.c_str(), kQueueEntries);
}

// Moves node n by d and rewrites its previous position to choose the velocity it will leave with.
// The node stays held until Simulate has spread the push, so neighbours are drawn to it rather
// than pulling it back.
void GoalNetModel::ApplyContact(uint16_t n, const Vector3& d, const Vector3* limit) {
    const Vector3 old = m_current[n];
    Vector3 now = old + d;
    if (limit != nullptr) {
        const Vector3 u = now - m_previous[n];
        const float lu = u.Length(), lv = limit->Length();
        // Caps the node's speed at the limit's length. If it would move 40 in a frame and the ball
        // moved 10, the previous position is put 10 behind the new one.
        if (lu > lv) m_previous[n] = now - u * (lv / lu);
    } else {
        // Mirrors the previous position about the old one, which reverses the old velocity and
        // adds d. On one axis, old 10, previous 8 and d 3 give now 13 and previous 12: a velocity
        // of 3 - 2 = 1.
        m_previous[n] = old * 2.0f - m_previous[n];
    }
    m_current[n] = now;
    SetHeld(n, true);
    // m_contacts remembers whose mark to release, while m_frontier seeds the spreading and is used
    // up by it.
    if (m_contacts.Find(n) < 0) Push(m_contacts, n, 0);
    if (m_frontier.Find(n) < 0) Push(m_frontier, n, kSpreadDepth);
    m_simulating = true;
    m_stillFrames = 0;
}

void GoalNetModel::TetherNode(int record) {
    const Tether& t = m_tethers[size_t(record)];
    const float k = m_tuning.supportStringTighteningRatio;
    Vector3& p = m_current[t.node];
    const Vector3 d = p - t.anchor;
    const float length = d.Length();
    // A tether works like a string: it pulls in a node that is too far out and leaves a slack one
    // alone. With length 100 and ratio 0.9, a node 120 from the anchor is brought to 90 and one at
    // 80 stays.
    if (length >= k * t.length && length > 0.0f) {
        const float w = p.w;
        p = t.anchor + d * (k * t.length / length);
        p.w = w;
    }
}

void GoalNetModel::ApplyTethers() {
    for (size_t i = 0; i < m_tethers.size(); ++i) TetherNode(int(i));
}

// Brings two joined nodes to the given distance, whether they are too far apart or too close. A
// held node does not give way, so its partner takes the whole correction.
void GoalNetModel::Constrain(uint16_t a, uint16_t b, float length) {
    Vector3& pa = m_current[a];
    Vector3& pb = m_current[b];
    const Vector3 d = pb - pa;
    const float l = d.Length();
    // Two nodes in one place have no direction to be pushed apart along.
    if (l <= 0.0f) return;
    const bool ha = IsHeld(a), hb = IsHeld(b);
    const float wa = pa.w, wb = pb.w;
    if (ha && hb) return;
    if (ha) {
        pb = pa + d * (length / l);
    } else if (hb) {
        pa = pb - d * (length / l);
    } else {
        // Each free node takes half the error: at distance 14 with length 10, both move 2 towards
        // each other.
        const Vector3 move = d * ((1.0f - length / l) * 0.5f);
        pa = pa + move;
        pb = pb - move;
    }
    pa.w = wa;
    pb.w = wb;
    // The correction may have stretched a support string again, so the tethers of both ends are
    // reapplied at once, even on a held node.
    if (m_tetherOf[a] >= 0) TetherNode(m_tetherOf[a]);
    if (m_tetherOf[b] >= 0) TetherNode(m_tetherOf[b]);
}

void GoalNetModel::RelaxNode(uint16_t n) {
    const Adjacency& a = m_adjacency[n];
    // The joins are corrected one after another, each starting from where the last left the node,
    // so the result depends on their order.
    for (uint8_t i = 0; i < a.count; ++i) Constrain(n, a.neighbours[i], a.rest[i]);
}

// Works outwards from the struck nodes, breadth first. Each free node reached is relaxed once and
// then held, so nodes farther out adapt to it without disturbing it. A start depth of 3 reaches
// nodes two joins away, as depth 1 queues no neighbours.
void GoalNetModel::SpreadContacts() {
    m_visited.clear();
    uint16_t n = 0;
    uint8_t k = 0;
    while (m_frontier.Pop(&n, &k)) {
        if (k > 1) {
            const Adjacency& a = m_adjacency[n];
            for (uint8_t i = 0; i < a.count; ++i) {
                const uint16_t m = a.neighbours[i];
                const int at = m_frontier.Find(m);
                // A node already waiting keeps the larger depth, so where two contacts overlap the
                // spread goes as far as the stronger one allows.
                if (at >= 0) m_frontier.depths[at] = std::max<uint8_t>(m_frontier.depths[at], uint8_t(k - 1));
                else if (std::find(m_visited.begin(), m_visited.end(), m) == m_visited.end() && !IsHeld(m))
                    Push(m_frontier, m, uint8_t(k - 1));
            }
        }
        // The struck nodes arrive here already held, so they pass on their push but keep the place
        // the ball gave them.
        if (!IsHeld(n)) {
            RelaxNode(n);
            m_visited.push_back(n);
            SetHeld(n, true);
        }
    }
    m_frontier.Clear();
    // Only the nodes held by this spread are released; the struck ones wait for ClearContactMarks.
    for (uint16_t v : m_visited) SetHeld(v, false);
}

// Releases only queued contacts. CollideBall passes over held nodes, so one that was held before
// the ball came is never queued by it and keeps its mark.
void GoalNetModel::ClearContactMarks() {
    uint16_t n = 0;
    while (m_contacts.Pop(&n, nullptr)) SetHeld(n, false);
    m_contacts.Clear();
    m_frontier.Clear();
}

void GoalNetModel::Relax() {
    ApplyTethers();
    const uint32_t count = NodeCount();
    for (uint32_t n = 0; n < count; n += 2) RelaxNode(uint16_t(n));
    const int32_t last = int32_t(count) - 1;
    // Even nodes are relaxed upwards, then odd ones downwards: six nodes go 0, 2, 4, 5, 3, 1. With
    // a single node topOdd is -1 and the second pass does nothing, which needs the signed index.
    const int32_t topOdd = last % 2 == 1 ? last : last - 1;
    for (int32_t n = topOdd; n >= 1; n -= 2) RelaxNode(uint16_t(n));
}

bool GoalNetModel::IsMoving() const {
    for (uint32_t n = 0; n < NodeCount(); ++n)
        if (Distance(m_current[n], m_previous[n]) > kMovingDistance) return true;
    return false;
}

// Removes all velocity but keeps the shape the net has now; ResetToRest is the one that restores
// the shape.
void GoalNetModel::Stop() {
    for (uint32_t n = 0; n < NodeCount(); ++n) {
        m_previous[n] = m_current[n];
        m_previous[n].w = 0.0f;
    }
    m_simulating = false;
    m_stillFrames = 0;
}

void GoalNetModel::SaveRestShape() {
    // Only the first call records the shape; later ones just stop the net. A net that comes to
    // rest slightly displaced therefore does not shift the rest shape the outline is built on.
    if (!m_restSaved) {
        for (uint32_t n = 0; n < NodeCount(); ++n) m_rest[n] = Vector3(m_current[n].x, m_current[n].y, m_current[n].z, 0.0f);
        m_restSaved = true;
    }
    Stop();
}

// Moves a node without giving it velocity and keeps its held mark. It does not wake the net.
void GoalNetModel::PlaceNode(uint16_t node, const Vector3& p) {
    const float w = m_current[node].w;
    m_current[node] = Vector3(p.x, p.y, p.z, w);
    m_previous[node] = Vector3(p.x, p.y, p.z, 0.0f);
}

void GoalNetModel::ResetToRest() {
    for (uint32_t n = 0; n < NodeCount(); ++n) {
        const float w = m_current[n].w;
        m_current[n] = m_rest[n];
        m_current[n].w = w;
        // Equal current and previous positions leave no velocity to swing the net away again.
        m_previous[n] = m_rest[n];
    }
    m_contacts.Clear();
    m_frontier.Clear();
    m_simulating = false;
    m_stillFrames = 0;
}

bool GoalNetModel::Simulate() {
    if (!m_simulating) return false;
    // The Verlet step: each free node keeps most of its velocity, so that a
    // struck net swings back and comes to rest.
    for (uint32_t n = 0; n < NodeCount(); ++n) {
        // Struck nodes already stand where the ball put them, and their previous position holds
        // the velocity for the next frame. Stepping them here would use it too early.
        if (IsHeld(uint16_t(n))) continue;
        const Vector3 c = m_current[n];
        Vector3 next = c + (c - m_previous[n]) * kDamping;
        next.w = c.w;
        m_previous[n] = Vector3(c.x, c.y, c.z, 0.0f);
        m_current[n] = next;
    }
    ApplyTethers();
    // The spread needs the struck nodes still held, while the relaxation after it needs them free
    // so that the springs can pull on them too. The marks must be cleared between the two.
    SpreadContacts();
    ClearContactMarks();
    Relax();
    if (IsMoving()) {
        m_stillFrames = 0;
    } else if (++m_stillFrames >= kSettleFrames) {
        // The net goes to sleep only after kSettleFrames still frames in a row, since a swinging
        // net can be almost motionless at its turning point.
        SaveRestShape();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- outline

float GoalNetModel::ExtraLength(int i, int mode) const {
    // Mode 1 is the outline that the ball's path is tested against, and mode 2 the one that
    // chooses the push in CollideBall. Only mode 1 leaves the mouth's vertices 0 to 3 unextended.
    const Tuning& t = m_tuning;
    float e = 0.0f;
    if (mode == 1) {
        if (i <= 3) return 0.0f;
        // The speed counts up to 30, so with lengths from 10 to 40 a speed of 15 gives 25 and
        // anything from 30 up gives 40.
        const float speed = std::clamp(m_ballSpeed, 0.0f, 30.0f) / 30.0f;
        e = t.extendedMinAddLength + speed * (t.extendedMaxAddLength - t.extendedMinAddLength);
        if (i == 4 || i == 8) e += t.nodes48ExtraAddLength;
        if ((i == 5 || i == 7) && m_ballInside == 1) e += t.nodes57ExtraAddLength;
        if (i == 6) e += t.node6ExtraAddLength;
    } else if (mode == 2) {
        e = t.clothPushAddLength;
        if (i == 4 || i == 8) e += t.nodes48ExtraAddLength;
        if (i == 6) e += t.node6ExtraAddLength;
    } else {
        return 0.0f;
    }
    // With the ball outside, the outline shrinks instead: an extension of 20 at ratio 0.5 becomes
    // -10.
    return m_ballInside == 0 ? e * -t.insideOutsideExtendRatio : e;
}

// Modes 1 and 2 start from the rest shape, so the swinging cloth does not alter them; other modes
// follow the live node.
Vector3 GoalNetModel::OutlineVertexPosition(int i, int mode) const {
    const uint16_t node = m_outline[i];
    if (mode != 1 && mode != 2) {
        const Vector3& c = m_current[node];
        return Vector3(c.x, c.y, c.z, 0.0f);
    }
    const Vector3& rest = m_rest[node];
    const Vector3 c = m_ballInside == 1 ? m_mouthCentre : m_reference;
    const Vector3 d = rest - c;
    const float l = d.Length();
    const float e = ExtraLength(i, mode);
    // Stretches the line from the centre through the vertex by e: at distance 200 an extension of
    // 20 scales it by 1.1. A vertex on the centre has no direction and stays put.
    Vector3 p = l > 0.0f ? c + d * ((l + e) / l) : Vector3(rest.x, rest.y, rest.z);
    if (i == 4 || i == 8) {
        const float f = 100.0f * m_tuning.nodes48OffsetToFront, a = 100.0f * m_tuning.nodes48OffsetAcross;
        const float sign = m_ballInside == 1 ? 1.0f : -1.0f;
        // Vertices 4 and 8 shift the same way in depth but opposite ways across, and both shifts
        // turn round when the ball is outside.
        p = p + m_depthAxis * (sign * f) + m_acrossAxis * (sign * (i == 4 ? -a : a));
    }
    p.w = 0.0f;
    return p;
}

Vector3 GoalNetModel::ClosestPointOnOutlineTriangle(int t, const Vector3& p, int mode, float* distance) const {
    const Vector3 a = OutlineVertexPosition(kTriangles[t][0], mode), b = OutlineVertexPosition(kTriangles[t][1], mode),
                  c = OutlineVertexPosition(kTriangles[t][2], mode);
    const Vector3 q = ClosestOnTriangle(p, a, b, c);
    if (distance != nullptr) *distance = Distance(p, q);
    return q;
}

void GoalNetModel::ClosestOverOutline(const Vector3& p, int mode, Vector3* point, float* distance) const {
    *distance = 3.0e38f;
    for (int t = 0; t < kOutlineTriangles; ++t) {
        float d = 0.0f;
        const Vector3 q = ClosestPointOnOutlineTriangle(t, p, mode, &d);
        // The strict comparison lets the lower-numbered triangle win a tie.
        if (d < *distance) {
            *distance = d;
            *point = q;
        }
    }
}

// Counts the surfaces between the reference point, which is inside, and p: an even number means p
// is on the same side. A point in front of the goal crosses the mouth once and is outside.
bool GoalNetModel::IsInside(const Vector3& p, int mode) const {
    if (!m_outlineBuilt || Distance(p, m_reference) > 1000.0f) return false;
    const Vector3 m = p - m_reference;
    int crossings = 0;
    for (int t = 0; t < kOutlineTriangles; ++t)
        crossings += SegmentTriangle(m_reference, m, OutlineVertexPosition(kTriangles[t][0], mode),
                                     OutlineVertexPosition(kTriangles[t][1], mode),
                                     OutlineVertexPosition(kTriangles[t][2], mode)) >= 0.0f;
    static const int kMouth[2][3] = {{0, 2, 1}, {0, 3, 2}};
    for (const auto& tri : kMouth)
        crossings += SegmentTriangle(m_reference, m, OutlineVertexPosition(tri[0], mode),
                                     OutlineVertexPosition(tri[1], mode), OutlineVertexPosition(tri[2], mode)) >= 0.0f;
    return crossings % 2 == 0;
}

bool GoalNetModel::MouthCrossing(const Vector3& start, const Vector3& movement) {
    if (!m_outlineBuilt || Distance(start, m_reference) > 1000.0f) return false;
    static const int kMouth[2][3] = {{0, 2, 1}, {0, 3, 2}};
    for (const auto& tri : kMouth) {
        if (SegmentTriangle(start, movement, OutlineVertexPosition(tri[0], 0), OutlineVertexPosition(tri[1], 0),
                            OutlineVertexPosition(tri[2], 0)) < 0.0f)
            continue;
        const Vector3 end = start + movement;
        // Comparing absolute values of x serves the goals at both ends. The side is updated only
        // on a crossing, so it holds between calls and steers the outline's extension.
        m_ballInside = std::fabs(end.x) > std::fabs(OutlineVertexPosition(0, 0).x) ? 1 : 0;
        return true;
    }
    return false;
}

float GoalNetModel::FirstOutlineHit(const Vector3& start, const Vector3& movement) const {
    // Crossings lie in 0 to 1, so a result of 2 means no hit.
    float best = 2.0f;
    if (!m_outlineBuilt || Distance(start, m_reference) > 1000.0f) return best;
    for (int t = 0; t < kOutlineTriangles; ++t) {
        const float hit = SegmentTriangle(start, movement, OutlineVertexPosition(kTriangles[t][0], 1),
                                          OutlineVertexPosition(kTriangles[t][1], 1),
                                          OutlineVertexPosition(kTriangles[t][2], 1));
        if (hit >= 0.0f) best = std::min(best, hit);
    }
    return best;
}

// Searches the rest shape, so a swinging net gives the same answer. Returns -1 when no node is
// strictly nearer than radius.
int32_t GoalNetModel::NearestNode(const Vector3& p, float radius) const {
    int32_t best = -1;
    float bestDistance = radius;
    for (uint32_t n = 0; n < NodeCount(); ++n) {
        const float d = Distance(m_rest[n], p);
        if (d < bestDistance) {
            bestDistance = d;
            best = int32_t(n);
        }
    }
    return best;
}

void GoalNetModel::EdgeNeighbours(uint16_t node, int16_t (&out)[7]) const {
    std::fill(std::begin(out), std::end(out), int16_t(-1));
    const Adjacency& a = m_adjacency[node];
    for (uint8_t i = 0; i < a.count && i < 7; ++i) out[i] = int16_t(a.neighbours[i]);
}

// ---------------------------------------------------------------- the ball

int GoalNetModel::CollideBall(const Vector3& p, const Vector3& m, float r) {
    const float reach = m.Length();
    if (!m_outlineBuilt || Distance(p, m_reference) >= reach + 1000.0f) return 0;
    const Vector3 end = p + m;
    int contacts = 0;
    for (int32_t n = int32_t(NodeCount()) - 1; n >= 0; --n) {
        const uint16_t i = uint16_t(n);
        if (IsHeld(i)) continue;
        const Vector3 c = m_current[i];
        if (Distance(c, p) > reach + 30.0f) continue;
        // Where the node would be next frame if it kept its full velocity.
        const Vector3 predicted = c * 2.0f - m_previous[i];
        if (SweptDistance(p, m, r, predicted) > 20.2f) continue;
        // At a frame rate scale of 50 the limit is 30 / 50 = 0.6 per call. With r = 11 the ball's
        // centre must also end no higher than 12.2, so it is rolling.
        const bool slowOnGround = reach < 30.0f / m_tuning.frameRateScale && end.y <= r + 1.2f;
        if (slowOnGround) {
            if (m_tuning.disablePushAtLowSpeedRolling) continue;
            Vector3 away = Vector3(c.x - end.x, c.y - end.y, c.z - end.z).Normalised();
            // A slow ball pushes nodes straight away from its centre, to 31 for r = 11, and
            // passing m keeps them from leaving faster than the ball moves.
            Vector3 target = end + away * (r + 20.0f);
            target.y = std::max(target.y, 0.0f);
            ApplyContact(i, Vector3(target.x - c.x, target.y - c.y, target.z - c.z), &m);
            ++contacts;
            continue;
        }
        // The ball's place clamped into the goal mouth.
        const Vector3 v0 = OutlineVertexPosition(0, 0);
        // With ratio 0.9 and a mouth 200 high, y is kept within 0 to 180. The z range is
        // symmetric, so the goal must be centred on z = 0.
        Vector3 mouth(v0.x, std::clamp(end.y, 0.0f, m_tuning.pushRectHeightRatio * m_mouthHeight),
                      std::clamp(end.z, -m_tuning.pushRectWidthRatio * m_halfMouthWidth,
                                 m_tuning.pushRectWidthRatio * m_halfMouthWidth));
        // The line from there through the predicted node against the larger
        // sphere about the ball's end.
        const Vector3 dir = (predicted - mouth).Normalised();
        const Vector3 oc = mouth - end;
        const float b = oc.Dot(dir), cc = oc.Dot(oc) - (r + 20.0f) * (r + 20.0f);
        // Solves for where the line meets the sphere; dir has unit length, so the squared term's
        // factor is 1. If the line passes through the centre 100 away and the radius is 31, b =
        // -100, cc = 9039 and disc = 961, giving crossings at 69 and 131.
        const float disc = b * b - cc;
        if (disc < 0.0f) continue;
        const float root = std::sqrt(disc);
        const Vector3 k1 = mouth + dir * (-b - root), k2 = mouth + dir * (-b + root);
        Vector3 q1, q2;
        float d1 = 0.0f, d2 = 0.0f;
        ClosestOverOutline(k1, 2, &q1, &d1);
        ClosestOverOutline(k2, 2, &q2, &d2);
        // Of the two crossings, the one nearer the extended outline is taken, which sends the node
        // towards the side of the net it belongs to.
        const Vector3 candidate = d1 <= d2 ? k1 : k2;
        // The node moves only if that takes it no closer to the ball's path than it already is.
        if (SweptDistance(p, m, r, c) <= SweptDistance(p, m, r, candidate)) {
            ApplyContact(i, Vector3(candidate.x - c.x, candidate.y - c.y, candidate.z - c.z), nullptr);
            ++contacts;
        }
    }
    return contacts;
}
