/*
 * Builds swinging goal nets out of the stadium mesh's own vertex packets and moves those vertices
 * as the ball hits them. Each net joins a global list when constructed, and the static functions
 * walk that list to feed the ball, catch it, reset the nets or change their frame rate. A step
 * goes from FeedAllNets through Feed into the model, and WriteVertices puts the node positions
 * back into the packets; replay playback places the nodes itself and uses the same write. The
 * tuning has to be loaded before a net is built, because each model takes its own copy. Model
 * positions are in centimetres.
 */
#include "scene/GoalNetEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "camera/replay/ReplayRecorder.h"
#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/Xml.h"
#include "platform/ByteOrder.h"
#include "platform/Print.h"
#include "render/LayeredGrass.h"
#include "render/MeshData.h"
#include "render/References.h"
#include "render/Resource.h"
#include "render/RigidMesh.h"
#include "scene/GoalNetModel.h"
#include "scene/MeshRenderers.h"
#include "scene/SceneryXml.h"

namespace {
// The program's nets, newest first. Nets are few and live as long as their
// stadium, so a plain intrusive list does.
GoalNetEntity* gFirstNet = nullptr;
int32_t gNetCount = 0;
// The slow-ball speed scale every net takes (the match's frame rate).
float gFrameRateScale = 50.0f;
// The tuning document's goal type, read once for all nets.
struct NetTuning {
    // While this is false, BuildFromMesh uses its fallback push ratios instead of the tuning.
    bool loaded = false;
    GoalNetModel::Tuning model;
    // Kept outside the model's tuning because it is applied once, to the rest lengths, when a net
    // is built.
    float clothTighteningRatio = 1.0f;
    float gravity = 0.0f, friction = 0.0f;
};
NetTuning gTuning;
// The nets the scene's stream made, until the match takes them.
std::vector<std::unique_ptr<GoalNetEntity>> gStreamNets;

// A missing element reads as 0, the same as one that holds 0. For ClothTighteningRatio that means
// no scaling, since BuildFromMesh applies only a ratio above 0.
float TuningValue(const XmlNode* goal, const char* name) {
    const XmlNode* e = goal->SelectSingleNode(name);
    return e != nullptr ? e->NodeFloatValue() : 0.0f;
}

using Key = std::tuple<int16_t, int16_t, int16_t>;

// What one end of the pitch contributes. Entry i of `keys` is the position read from
// `vertices[i]`, so the two grow together; the vertex pointers lead into the mesh's packets and
// are not copies.
struct MeshNet {
    std::vector<int16_t*> vertices;
    std::vector<Key> keys;
    // Each strip's vertex indices into `vertices`, in strip order.
    std::vector<std::vector<uint32_t>> strips;
};

Vector3 Position(const Key& k) { return Vector3(std::get<0>(k), std::get<1>(k), std::get<2>(k)); }

}  // namespace

// The net is on the list before BuildFromMesh gives it a model, which is why code that walks the
// list has to allow for a null m_model.
GoalNetEntity::GoalNetEntity() : ReplayRecordable(0), m_pNext(gFirstNet) {
    if (gNetCount >= kMaxNets) FatalErrorf("Goal nets: room for %d nets only", int(kMaxNets));
    gFirstNet = this;
    ++gNetCount;
}

GoalNetEntity::~GoalNetEntity() {
    // Walks the links rather than the nets, so taking out the first net and a later one is the
    // same assignment.
    for (GoalNetEntity** link = &gFirstNet; *link; link = &(*link)->m_pNext) {
        if (*link == this) {
            *link = m_pNext;
            --gNetCount;
            break;
        }
    }
}

void GoalNetEntity::ResetAllNets() {
    for (GoalNetEntity* net = gFirstNet; net; net = net->m_pNext) net->Reset();
}

int32_t GoalNetEntity::GetNetCount() { return gNetCount; }

void GoalNetEntity::Reset() {
    m_atRest = true;
    ++m_resets;
    m_ballEntered = false;
    if (m_model && m_hit) {
        m_model->ResetToRest();
        // The rest shape goes into the mesh with the next step.
        m_wasSimulating = true;
    }
    // Cleared last because the test above reads it; a second reset in a row then leaves the model
    // alone.
    m_hit = false;
}

// Reset leaves the rest shape for the next Feed to write. Here it is written at once and the flag
// cleared, so Feed does not write it a second time.
void GoalNetEntity::StopSimulating() {
    Reset();
    if (m_model) WriteVertices();
    m_wasSimulating = false;
}

void GoalNetEntity::LoadTuning(const XmlNode* root, int32_t goalType, const char* document) {
    const XmlNode* goal = nullptr;
    XmlNodeList goals;
    if (root != nullptr) root->SelectNodes("Goal", goals);
    // The first Goal with the wanted type wins; a null root leaves the list empty and ends in the
    // fatal error below.
    for (const XmlNode* g = goals.NextNode(); g != nullptr && goal == nullptr; g = goals.NextNode())
        if (const XmlNode* type = g->GetAttribute("goaltype"); type != nullptr && type->AttributeIntValue() == goalType)
            goal = g;
    if (goal == nullptr) FatalErrorf("%s: no Goal of goaltype %d", document, goalType);
    NetTuning t;
    t.loaded = true;
    t.gravity = TuningValue(goal, "Gravity");
    t.friction = TuningValue(goal, "NetFrictionCoefficient");
    t.model.supportStringTighteningRatio = TuningValue(goal, "SupportStringTighteningRatio");
    t.clothTighteningRatio = TuningValue(goal, "ClothTighteningRatio");
    t.model.extendedMaxAddLength = TuningValue(goal, "ExtendedPhysicsModelMaxAddLength");
    t.model.extendedMinAddLength = TuningValue(goal, "ExtendedPhysicsModelMinAddLength");
    t.model.clothPushAddLength = TuningValue(goal, "ClothPushModelAddLength");
    t.model.insideOutsideExtendRatio = TuningValue(goal, "InsideOutsideExtendRatio");
    t.model.nodes48ExtraAddLength = TuningValue(goal, "Nodes48ExtraAddLength");
    t.model.nodes48OffsetToFront = TuningValue(goal, "Nodes48OffsetToFrontOfNet");
    t.model.nodes48OffsetAcross = TuningValue(goal, "Nodes48OffsetAcrossNet");
    t.model.nodes57ExtraAddLength = TuningValue(goal, "Nodes57ExtraAddLength");
    t.model.node6ExtraAddLength = TuningValue(goal, "Node6ExtraAddLength");
    t.model.pushRectHeightRatio = TuningValue(goal, "PushRectHeightRatio");
    t.model.pushRectWidthRatio = TuningValue(goal, "PushRectWidthRatio");
    const XmlNode* disable = goal->SelectSingleNode("DisableClothPushAtLowSpeedRolling");
    t.model.disablePushAtLowSpeedRolling = disable != nullptr && disable->NodeIntValue() != 0;
    // Replaced as a whole, so no value of an earlier goal type survives. Nets already built keep
    // the copy they took.
    gTuning = t;
    platform::Printf("Scene: net tuning of goal type %d from %s\n", goalType, document);
}

void GoalNetEntity::LoadTuningFile(int32_t goalType) {
    // Once tuning is loaded, a call with another goal type changes nothing until ForgetTuning. A
    // missing document is no error and leaves the tuning unloaded.
    if (gTuning.loaded || !FileSystem::FileExists(kTuningDocument)) return;
    XmlFile doc(kTuningDocument);
    LoadTuning(doc.RootNode(), goalType, kTuningDocument);
}

bool GoalNetEntity::IsTuningLoaded() { return gTuning.loaded; }
float GoalNetEntity::TuningGravity() { return gTuning.gravity; }
float GoalNetEntity::TuningFriction() { return gTuning.friction; }
void GoalNetEntity::ForgetTuning() { gTuning = NetTuning(); }

// Each model holds its own copy of the scale, so it is stored for nets still to be built and also
// pushed into those that exist.
void GoalNetEntity::SetFrameRateScale(float framesPerSecond) {
    gFrameRateScale = framesPerSecond;
    for (GoalNetEntity* net = gFirstNet; net; net = net->m_pNext)
        if (net->m_model) net->m_model->GetTuning().frameRateScale = framesPerSecond;
}

float GoalNetEntity::GetFrameRateScale() { return gFrameRateScale; }

// `ball` must be in centimetres like the model, unlike the metres FeedAllNets takes. Only a net
// whose mouth the ball has entered can catch, and the catch clears that mark, so one entry gives
// at most one catch. The first net that catches ends the search.
bool GoalNetEntity::CatchBall(const Vector3& ball, Vector3* velocity) {
    for (GoalNetEntity* net = gFirstNet; net; net = net->m_pNext) {
        if (!net->m_model || !net->m_ballEntered) continue;
        const GoalNetModel& model = *net->m_model;
        // Every distance is kept, because the second loop needs to know which triangles lie about
        // as near as the nearest.
        float distances[GoalNetModel::kOutlineTriangles];
        float nearest = 1e8f;
        for (int t = 0; t < GoalNetModel::kOutlineTriangles; ++t) {
            model.ClosestPointOnOutlineTriangle(t, ball, 0, &distances[t]);
            nearest = std::min(nearest, distances[t]);
        }
        // Caught when it touches the net, or has gone through it between
        // two frames.
        if (nearest > 2.0f * kBallRadius && model.IsInside(ball, 0)) continue;
        // The mean of the outline's corners serves as a point within the net; the normals below
        // are turned away from it, so the winding of the triangles does not matter.
        Vector3 inside;
        for (int v = 0; v < GoalNetModel::kOutlineVertices; ++v) inside = inside + model.OutlineVertexPosition(v, 0);
        inside = inside * (1.0f / GoalNetModel::kOutlineVertices);
        int used = 0;
        for (int t = 0; t < GoalNetModel::kOutlineTriangles && used < kCatchTriangles; ++t) {
            // Near an edge or corner several triangles are almost equally close, and each one
            // within the tolerance damps the velocity, up to kCatchTriangles of them.
            if (distances[t] > nearest + kCatchTolerance) continue;
            ++used;
            const Vector3 a = model.OutlineVertexPosition(GoalNetModel::kTriangles[t][0], 0);
            const Vector3 b = model.OutlineVertexPosition(GoalNetModel::kTriangles[t][1], 0);
            const Vector3 c = model.OutlineVertexPosition(GoalNetModel::kTriangles[t][2], 0);
            Vector3 n = (b - a).Cross(c - a);
            const float length = n.Length();
            // A triangle without area has no normal, and dividing by its length would put NaN into
            // the velocity.
            if (length <= 0.0f) continue;
            n = n * (1.0f / length);
            if (n.Dot((a + b + c) * (1.0f / 3.0f) - inside) < 0.0f) n = n * -1.0f;
            const float against = velocity->Dot(n);
            // Only the part of the velocity heading out through the net is reduced; motion along
            // the net or back inside is kept. Each triangle works on the velocity the one before
            // it left.
            if (against > 0.0f) *velocity = *velocity - n * (kCatchDamping * against);
        }
        net->m_ballEntered = false;
        ++net->m_catches;
        return true;
    }
    return false;
}

// Each component as QuantisedFloat codes it (clamped into the range, NaN as
// the minimum, truncated, at most the largest code), worked out here: the
// nets' 700 nodes are packed every recorded frame, and setting up a
// quantiser for each component (its checks and its scale's division) cost
// more than the packing.
uint32_t GoalNetEntity::PackReplayWord(const Vector3& offset) {
    constexpr uint32_t kLargest = (1u << kReplayBits) - 1u;
    constexpr float kMinimum = -kReplayRange, kMaximum = kReplayRange;
    constexpr float kScale = float(kLargest) / (kMaximum - kMinimum);
    const float values[3] = {offset.x, offset.y, offset.z};
    uint32_t word = 0;
    for (int i = 0; i < 3; ++i) {
        float value = values[i];
        // Written as a negation because every comparison with NaN is false: `value < kMinimum`
        // would let NaN through to the conversion.
        if (!(value >= kMinimum)) value = kMinimum;
        if (value > kMaximum) value = kMaximum;
        const double truncated = std::floor(static_cast<double>((value - kMinimum) * kScale));
        const uint64_t wide = truncated > 0.0 ? static_cast<uint64_t>(truncated) : 0;
        const uint32_t code = wide > kLargest ? kLargest : static_cast<uint32_t>(wide);
        // The word has room for ten bits a component: the upper eight fill a byte each from the
        // top down, and the lower two share the last byte at bits 4, 2 and 0. An x code of 513
        // splits into 128 and 1 and gives 0x80000010.
        word |= (code >> 2) << (24 - 8 * i);
        word |= (code & 3) << (4 - 2 * i);
    }
    return word;
}

// Packing truncates and this does not make up for it, so a component comes back up to one step
// low. With ten bits an offset of 0 packs as 511 (from 511.5) and returns as -kReplayRange / 1023.
Vector3 GoalNetEntity::UnpackReplayWord(uint32_t word) {
    constexpr float scale = float((1 << kReplayBits) - 1) / (2.0f * kReplayRange);
    float values[3];
    for (int i = 0; i < 3; ++i) {
        const uint32_t code = (((word >> (24 - 8 * i)) & 0xFF) << 2) | ((word >> (4 - 2 * i)) & 3);
        values[i] = float(code) / scale - kReplayRange;
    }
    return Vector3(values[0], values[1], values[2]);
}

// Writes one word a node, so the record needs the NodeCount words that BuildFromMesh registers.
// Positions are taken relative to the net's reference because the packed range is small; an offset
// beyond it is clamped.
void GoalNetEntity::RecordState(uint32_t* record) {
    if (!m_model) return;
    const Vector3& reference = m_model->Reference();
    for (uint32_t n = 0; n < m_model->NodeCount(); ++n)
        record[n] = PackReplayWord(m_model->Current(uint16_t(n)) - reference);
}

// Shows the `next` record as it stands, without blending from the earlier one, and writes the
// vertices directly because no simulation step runs here.
void GoalNetEntity::PlaybackState(const uint32_t*, const uint32_t* next, float, float) {
    if (!m_model || next == nullptr) return;
    const Vector3& reference = m_model->Reference();
    for (uint32_t n = 0; n < m_model->NodeCount(); ++n)
        m_model->PlaceNode(uint16_t(n), reference + UnpackReplayWord(next[n]));
    WriteVertices();
}

void GoalNetEntity::FeedAllNets(const Vector3& ballMetres, float framesPerSecond) {
    const Vector3 ball(ballMetres.x * 100.0f, ballMetres.y * 100.0f, ballMetres.z * 100.0f);
    for (GoalNetEntity* net = gFirstNet; net; net = net->m_pNext)
        if (net->m_model) net->Feed(ball, framesPerSecond);
}

void GoalNetEntity::Feed(const Vector3& ball, float framesPerSecond) {
    // A movement needs two positions, so the first call only remembers the ball.
    if (!m_haveBall) {
        m_lastBall = ball;
        m_haveBall = true;
        return;
    }
    const Vector3 start = m_lastBall, movement = ball - m_lastBall;
    m_lastBall = ball;
    GoalNetModel& net = *m_model;
    // Centimetres a frame become metres a second: 40 cm at 50 frames a second is 40 x 50 / 100 =
    // 20.
    net.SetBallSpeed(movement.Length() * framesPerSecond / 100.0f);
    // Here the mark changes only on a step that crosses the mouth, so it holds while the ball
    // stays in; a crossing that does not leave BallInside at 1 clears it.
    if (net.MouthCrossing(start, movement)) m_ballEntered = net.BallInside() == 1;
    const int contacts = net.CollideBall(start, movement, kBallRadius);
    if (contacts > 0) {
        // One net swings at a time.
        for (GoalNetEntity* other = gFirstNet; other; other = other->m_pNext)
            if (other != this && other->m_model && other->m_model->IsSimulating()) other->StopSimulating();
        m_contacts += contacts;
        Disturb();
    }
    const bool simulating = net.IsSimulating();
    // The flag lets one more step through after the swinging stops, so the last shape reaches the
    // mesh; from then on a still net costs no writes. Reset sets the flag to get that same extra
    // write.
    if (!simulating && !m_wasSimulating) return;
    m_wasSimulating = simulating;
    if (simulating && net.Simulate()) ++m_simulated;
    WriteVertices();
}

void GoalNetEntity::WriteVertices() const {
    // Several vertices may share a node. Writing all of them from the one position keeps
    // neighbouring strips closed.
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        const Vector3& p = m_model->Current(m_vertexNodes[i]);
        int16_t* v = m_vertices[i];
        // Truncated towards zero, as the mesh's words are whole centimetres.
        platform::WriteS16LE(reinterpret_cast<uint8_t*>(v), int16_t(std::trunc(p.x)));
        platform::WriteS16LE(reinterpret_cast<uint8_t*>(v + 1), int16_t(std::trunc(p.y)));
        platform::WriteS16LE(reinterpret_cast<uint8_t*>(v + 2), int16_t(std::trunc(p.z)));
    }
}

// Splits the packets' strips by end, merges equal positions into nodes, joins the nodes along the
// triangles, fixes the frame and picks the outline. The nets keep pointers into `packets`, which
// must therefore outlive them, and the positions found here become the rest shape, so the mesh
// must not be deformed yet.
std::vector<std::unique_ptr<GoalNetEntity>> GoalNetEntity::BuildFromMesh(uint8_t* packets, uint32_t bytes,
                                                                           int streams, const char* name) {
    MeshNet ends[2];
    for (uint32_t at = 0; at < bytes;) {
        const uint32_t step = mesh::BatchBytes(packets + at, streams);
        // A batch of size 0 would never advance the walk, so it ends it.
        if (step == 0) break;
        uint32_t n = 0;
        const uint8_t* pos = nullptr;
        ParseStripBlocks(streams, packets + at, &n, &pos, nullptr, nullptr, nullptr);
        if (pos != nullptr && n > 0) {
            // A strip lies wholly in one net: the end of its first vertex.
            auto* words = reinterpret_cast<int16_t*>(const_cast<uint8_t*>(pos) + 4);
            // The positions start four bytes into the block, and the sign of the first x picks the
            // end: negative goes to 0, zero or more to 1.
            MeshNet& net = ends[platform::ReadS16LE(pos + 4) < 0 ? 0 : 1];
            std::vector<uint32_t> strip;
            for (uint32_t i = 0; i < n; ++i) {
                // Each position is three 16-bit words, hence six bytes a vertex.
                const uint8_t* w = pos + 4 + 6 * i;
                strip.push_back(uint32_t(net.vertices.size()));
                net.vertices.push_back(words + 3 * i);
                net.keys.emplace_back(platform::ReadS16LE(w), platform::ReadS16LE(w + 2), platform::ReadS16LE(w + 4));
            }
            net.strips.push_back(std::move(strip));
        }
        at += step;
    }
    std::vector<std::unique_ptr<GoalNetEntity>> nets;
    for (MeshNet& m : ends) {
        if (m.vertices.empty()) continue;
        // Strips repeat the vertices they share, so equal positions are merged into one node,
        // numbered by first appearance. Keys A, B, A, C give the nodes A, B, C and the vertex
        // nodes 0, 1, 0, 2. The keys are whole numbers, so the match is exact.
        std::map<Key, uint16_t> index;
        std::vector<Key> nodes;
        std::vector<uint16_t> vertexNodes;
        for (const Key& k : m.keys) {
            auto it = index.find(k);
            if (it == index.end()) {
                it = index.emplace(k, uint16_t(std::min<size_t>(nodes.size(), 0xFFFF))).first;
                nodes.push_back(k);
            }
            vertexNodes.push_back(it->second);
        }
        // Tested before the entity is made, so a refused net takes no place on the list and its
        // vertices stay as the mesh has them.
        if (nodes.size() > GoalNetModel::kQueueEntries) {
            platform::Printf("%s: a net of %zu nodes is more than %u: left still\n", name, nodes.size(),
                             GoalNetModel::kQueueEntries);
            continue;
        }
        // The constructor makes the same check, but only here can the message name the mesh.
        if (gNetCount >= kMaxNets) FatalErrorf("%s: a third goal net (room for %d)", name, int(kMaxNets));
        auto net = std::make_unique<GoalNetEntity>();
        net->m_model = std::make_unique<GoalNetModel>(uint32_t(nodes.size()), name);
        // Each recorded frame holds a word a node.
        ReplayRecorder::Unregister(net.get());
        // The constructor could only pass 0 as the record size, because the node count was not
        // known yet; the net is therefore registered afresh.
        ReplayRecorder::Register(net.get(), uint32_t(nodes.size()));
        GoalNetModel& model = *net->m_model;
        for (size_t i = 0; i < nodes.size(); ++i) model.AddNode(uint16_t(i), Position(nodes[i]));
        // Joins along the strips' triangles; each node keeps its five
        // shortest.
        std::vector<std::set<uint16_t>> joins(nodes.size());
        for (const auto& strip : m.strips)
            for (size_t i = 2; i < strip.size(); ++i) {
                // Every vertex from the third on closes a triangle with the two before it. Strips
                // may repeat a vertex, so the test below keeps a node from being joined to itself.
                const uint16_t t[3] = {vertexNodes[strip[i - 2]], vertexNodes[strip[i - 1]], vertexNodes[strip[i]]};
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        if (t[a] != t[b]) joins[t[a]].insert(t[b]);
            }
        for (size_t i = 0; i < nodes.size(); ++i) {
            std::vector<std::pair<float, uint16_t>> byLength;
            for (uint16_t j : joins[i])
                byLength.emplace_back((Position(nodes[i]) - Position(nodes[j])).Length(), j);
            // Equal lengths fall back to the lower node number, so the choice is the same on every
            // run. The cut is made for each node separately: one may keep a neighbour that does
            // not keep it in return.
            std::sort(byLength.begin(), byLength.end());
            uint16_t n[GoalNetModel::kMaxNeighbours];
            float rest[GoalNetModel::kMaxNeighbours];
            uint8_t count = 0;
            for (const auto& [length, j] : byLength) {
                if (count == GoalNetModel::kMaxNeighbours) break;
                n[count] = j;
                rest[count++] = length;
            }
            model.SetNeighbours(uint16_t(i), n, rest, count);
        }
        // The frame: the goal line (the nodes nearest the halfway line) and
        // the ground.
        float line = 1e9f, back = 0.0f, top = 0.0f, side = 0.0f;
        // Absolute values let both ends be measured alike. Nodes with x from -5250 to -5450 give a
        // line of 5250 and a back of 5450.
        for (const Key& k : nodes) {
            line = std::min(line, std::fabs(float(std::get<0>(k))));
            back = std::max(back, std::fabs(float(std::get<0>(k))));
            top = std::max(top, float(std::get<1>(k)));
            side = std::max(side, std::fabs(float(std::get<2>(k))));
        }
        // All nodes lie at one end, so the first one's sign is enough to turn the measures back
        // into positions.
        const float sign = std::get<0>(nodes[0]) < 0 ? -1.0f : 1.0f;
        // Held are the nodes on the goal line and those at or below the ground. The exact
        // comparison works because `line` is itself one of these whole-number values.
        for (size_t i = 0; i < nodes.size(); ++i)
            if (std::fabs(float(std::get<0>(nodes[i]))) == line || std::get<1>(nodes[i]) <= 0)
                model.SetHeld(uint16_t(i), true);
        // The outline's corners: along the mouth, then over the back.
        const Vector3 corners[9] = {{sign * line, 0, side},     {sign * line, top, side},  {sign * line, top, -side},
                                    {sign * line, 0, -side},    {sign * back, 0, side},    {sign * back, top, side},
                                    {sign * back, top, 0},      {sign * back, top, -side}, {sign * back, 0, -side}};
        uint16_t outline[9];
        // The net need not have a knot exactly at a corner, so the nearest node stands for it; on
        // a tie the lower number wins. Two corners may settle on the same node, which can give an
        // outline triangle without area, the case CatchBall passes over.
        for (int c = 0; c < 9; ++c) {
            int32_t best = 0;
            float bestDistance = 3e38f;
            for (size_t i = 0; i < nodes.size(); ++i) {
                const float d = (Position(nodes[i]) - corners[c]).Length();
                if (d < bestDistance) bestDistance = d, best = int32_t(i);
            }
            outline[c] = uint16_t(best);
        }
        model.BuildOutline(outline);
        if (gTuning.loaded) {
            model.GetTuning() = gTuning.model;
            // Has to follow SetNeighbours, which supplies the rest lengths being scaled.
            if (gTuning.clothTighteningRatio > 0.0f) model.ScaleRestLengths(gTuning.clothTighteningRatio);
        } else {
            model.GetTuning().pushRectHeightRatio = kPushRectHeightRatio;
            model.GetTuning().pushRectWidthRatio = kPushRectWidthRatio;
        }
        // Set after the tuning is copied in, since that assignment replaces the whole structure,
        // this scale included.
        model.GetTuning().frameRateScale = gFrameRateScale;
        net->m_vertices = std::move(m.vertices);
        net->m_vertexNodes = std::move(vertexNodes);
        nets.push_back(std::move(net));
    }
    return nets;
}

// ---------------------------------------------------------------- the stream's nets

void GoalNetEntity::ReadElement(const XmlNode* element, const char* document, std::vector<SupportString>* strings,
                                std::string* groundPath) {
    // Both results are cleared first, so an element without strings or a ground file gives empty
    // ones whatever the caller passed in.
    strings->clear();
    for (const XmlNode* c = element->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (std::strcmp(c->NodeName(), "STRING") != 0) continue;
        if (strings->size() == size_t(kMaxStrings))
            FatalErrorf("%s: GOAL_NET %s: more than %d support strings", document, scenery::LabelOf(element),
                        int(kMaxStrings));
        // A coordinate whose attribute is missing reads as 0.
        const auto at = [c](const char* name) {
            const XmlNode* a = c->GetAttribute(name);
            return a != nullptr ? a->AttributeFloatValue() : 0.0f;
        };
        strings->push_back({Vector3(at("x1"), at("y1"), at("z1")), Vector3(at("x2"), at("y2"), at("z2"))});
    }
    groundPath->clear();
    if (const XmlNode* file = element->SelectSingleNode("GOAL_NET_GND_FILE")) {
        // The path beside the file's name (the documents hold no text
        // beside children), or inside it.
        const XmlNode* path = element->SelectSingleNode("PATH");
        if (path == nullptr) path = file->SelectSingleNode("PATH");
        *groundPath = std::string(path != nullptr ? path->NodeValue() : "") + "/" + file->NodeValue();
    }
}

// Every net is offered all the strings of its element and takes those whose net end lies on its
// own side of the halfway line. A string at x = -5300 goes to the net whose reference x is
// negative.
void GoalNetEntity::HangStrings(const std::vector<SupportString>& strings, const char* document) {
    if (m_model == nullptr) return;
    const bool east = m_model->Reference().x >= 0.0f;
    for (const SupportString& s : strings) {
        if ((s.net.x >= 0.0f) != east) continue;
        // Kept even when no knot can hold it; the message below then reports it.
        m_strings.push_back(s);
        const int32_t knot = m_model->NearestNode(s.net, 1e9f);
        // The tether's length is measured from the string's own two ends, not from the knot found,
        // which may lie a little way off.
        if (knot < 0 || !m_model->AddTether(uint16_t(knot), s.frame, (s.frame - s.net).Length()))
            platform::Printf("%s: a goal net's support string at %.0f %.0f %.0f holds no knot\n", document,
                             double(s.net.x), double(s.net.y), double(s.net.z));
    }
}

// Finds the element's mesh group by label, RESOURCES before MESH, and builds nets from each
// goal-net renderer in it. An unknown label, or a group without such renderers, returns an empty
// list and a message rather than an error.
std::vector<std::unique_ptr<GoalNetEntity>> GoalNetEntity::BuildFromElement(const XmlNode* element,
                                                                              const char* document) {
    const char* label = scenery::Text(element, "RESOURCES");
    if (label == nullptr) label = scenery::Text(element, "MESH");
    std::vector<SupportString> strings;
    std::string ground;
    ReadElement(element, document, &strings, &ground);
    // Must come before BuildFromMesh, which copies the tuning into each model as it builds.
    LoadTuningFile(0);
    std::vector<std::unique_ptr<GoalNetEntity>> nets;
    const auto* group = label != nullptr ? static_cast<const MeshGroup*>(References::ResolvePossiblyNullReference(
                                               label, References::kMeshGroup))
                                         : nullptr;
    for (int i = 0; group != nullptr && i < group->Count(); ++i) {
        const auto* mesh = dynamic_cast<const RigidMesh*>(group->Mesh(i));
        if (mesh == nullptr) continue;
        for (Renderer* r : mesh->Renderers())
            if (auto* rsm = dynamic_cast<PreLitTexGoalNetRsm*>(r))
                for (auto& made : BuildFromMesh(rsm->NetPackets(), rsm->NetPacketBytes(), rsm->StreamCount(), label))
                    nets.push_back(std::move(made));
    }
    // A mesh without its net renderers (a stadium whose goals were drawn
    // without them, a program that loads no renderers) leaves the match to
    // its goals' own nets.
    if (nets.empty()) {
        platform::Printf("%s: GOAL_NET %s: %s holds no goal net\n", document, scenery::LabelOf(element),
                         label != nullptr ? label : "(no RESOURCES)");
        return nets;
    }
    for (auto& net : nets) {
        net->m_groundPath = ground;
        // Each net gets the full list, as HangStrings sorts out which strings are its own.
        net->HangStrings(strings, document);
    }
    return nets;
}

void GoalNetEntity::KeepStreamNets(std::vector<std::unique_ptr<GoalNetEntity>> nets) {
    // Appended rather than assigned, so nets from several elements gather until they are taken.
    for (auto& net : nets) gStreamNets.push_back(std::move(net));
}

std::vector<std::unique_ptr<GoalNetEntity>> GoalNetEntity::TakeStreamNets() {
    std::vector<std::unique_ptr<GoalNetEntity>> out;
    // The swap hands over ownership and leaves the kept list empty, so a second call returns
    // nothing.
    out.swap(gStreamNets);
    return out;
}

GoalNetEntity* GoalNetEntity::NetAt(int32_t index) {
    // The list is newest first.
    int32_t from = gNetCount - 1 - index;
    // Indices count from the oldest net. With two nets, index 0 gives 1, one step past the newest,
    // and index 1 gives 0, the newest itself; index 2 gives -1 and so null.
    if (index < 0 || from < 0) return nullptr;
    GoalNetEntity* net = gFirstNet;
    while (net != nullptr && from-- > 0) net = net->m_pNext;
    return net;
}
