// The position components of the camera's Crane channel, and BlendPos.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "camera/GameCamera.h"
#include "camera/camera/CameraAngles.h"
#include "camera/camera/CameraComponent.h"
#include "camera/camera/CameraPartMakers.h"
#include "camera/camera/CameraWorld.h"
#include "camera/camera/CameraXml.h"
#include "camera/camera/ManualInput.h"
#include "core/Matrix44.h"
#include "core/Xml.h"

using namespace CameraAngles;

namespace {

// Degrees to radians: the angles kept by these components are in degrees and are converted only
// where a sine, cosine or rotation matrix is needed.
constexpr float kRadians = 0.0174533f;


// Forces w to 1, since sums and differences of points leave other values there. The flag is added
// to those already set, and it tells later components that a position exists to build on.
void WritePosition(const Vector3& p, CameraOutput* out) {
    out->position = Vector3(p.x, p.y, p.z, 1.0f);
    out->flags |= CameraOutput::kPosition;
}

// Owns what the factory makes. A missing element gives an empty pointer, so users of a damper,
// bound or blended part test it before calling.
template <typename T>
std::unique_ptr<T> Part(const ComponentFactoryRow<T>* table, const XmlNode* e, GameCamera* owner) {
    return std::unique_ptr<T>(e ? ComponentFactory::Create(table, e, owner) : nullptr);
}

// With no child, or a child without a name attribute, mapping 0 is asked for. The result is never
// null and is not owned by the component.
const ManualInput* InputOf(const XmlNode& e) {
    const XmlNode* c = CameraXml::Child(e, "ManualInput");
    return ManualInput::Find(c ? CameraXml::IntAttribute(*c, "name", 0) : 0);
}

// Hands the element itself to the factory table, so the bound's settings are looked for beside the
// component's own.
std::unique_ptr<VectorBound> BoundChild(const XmlNode& e, GameCamera* owner) {
    return Part(ComponentFactory::kStandardVectorBound, &e, owner);
}

// The mirror variants of a fixed point.
class Mirror {
public:
    explicit Mirror(const XmlNode& e) : m_flipX(CameraXml::Has(e, "FlipX")), m_flipZ(CameraXml::Has(e, "FlipZ")) {}
    int Count() const { return MirrorVariantCount(m_flipX, m_flipZ); }
    // An index outside the range is ignored and the earlier variant stays in force.
    void Set(int index) {
        if (index >= 0 && index < Count()) m_variant = index;
    }
    int Variant() const { return m_variant; }
    // Mirrors through the planes x = 0 and z = 0, leaving the height alone: with both flips (10,
    // 5, 20) becomes (-10, 5, -20).
    Vector3 Apply(const Vector3& p, int variant) const {
        bool x = false, z = false;
        MirrorVariantSplit(variant, m_flipZ, &x, &z);
        return Vector3(x ? -p.x : p.x, p.y, z ? -p.z : p.z, 1.0f);
    }
    // Gives only the bits to set. Mirror bits left from an earlier variant have to be cleared by
    // the caller, as FixedPos::Write does.
    uint32_t Flags(int variant) const {
        bool x = false, z = false;
        MirrorVariantSplit(variant, m_flipZ, &x, &z);
        return CameraOutput::kFixedPosition | (x ? CameraOutput::kMirrorX : 0u) | (z ? CameraOutput::kMirrorZ : 0u);
    }

private:
    bool m_flipX, m_flipZ;
    int m_variant = 0;
};

// A camera standing still: the frame record is never consulted, and only the chosen mirror variant
// changes the result. SelectVariant keeps its choice, so later Compute calls repeat it.
class FixedPos : public CameraComponent {
public:
    explicit FixedPos(const XmlNode& e) : m_pos(CameraXml::Point(e, "Pos")), m_mirror(e) {}
    void Compute(const CameraFrameRecord&, CameraOutput* out) override { Write(m_mirror.Variant(), out); }
    void SetVariant(int index) override { m_mirror.Set(index); }
    int VariantCount(const CameraFrameRecord&) override { return m_mirror.Count(); }
    void SelectVariant(const CameraFrameRecord&, int index, CameraOutput* out) override {
        m_mirror.Set(index);
        Write(m_mirror.Variant(), out);
    }

protected:
    void Write(int variant, CameraOutput* out) const {
        WritePosition(m_mirror.Apply(m_pos, variant), out);
        // Both mirror bits are dropped before the variant's own are set. Otherwise a reused output
        // could still claim a flip that this position does not have.
        out->flags = (out->flags & ~uint32_t(CameraOutput::kMirrorX | CameraOutput::kMirrorZ)) | m_mirror.Flags(variant);
    }
    Vector3 m_pos;
    Mirror m_mirror;
};

// Each point of the list is a variant. SetVariant admits only indexes inside the list, which is
// what lets Compute index it without a check.
class FixedPosList : public CameraComponent {
public:
    explicit FixedPosList(const XmlNode& e) : m_list(CameraXml::Vectors(e)) {}
    void Compute(const CameraFrameRecord&, CameraOutput* out) override {
        // An empty list writes nothing, so the position and flags already in the output stay as
        // they were.
        if (!m_list.empty()) WritePosition(m_list[size_t(m_variant)], out);
    }
    void SetVariant(int index) override {
        if (index >= 0 && index < int(m_list.size())) m_variant = index;
    }
    // An empty list still reports one variant, so the count is never 0.
    int VariantCount(const CameraFrameRecord&) override { return std::max<int>(1, int(m_list.size())); }
    void SelectVariant(const CameraFrameRecord& record, int index, CameraOutput* out) override {
        SetVariant(index);
        Compute(record, out);
    }

private:
    std::vector<Vector3> m_list;
    int m_variant = 0;
};

// Plays a list of positions, one for each Compute call rather than by elapsed time, then holds the
// last. Reset starts it again from the first.
class AnimPosList : public CameraComponent {
public:
    explicit AnimPosList(const XmlNode& e) {
        if (const XmlNode* c = CameraXml::Child(e, "POSLIST")) m_list = CameraXml::Vectors(*c);
    }
    void Compute(const CameraFrameRecord&, CameraOutput* out) override {
        if (m_list.empty()) return;
        // Three points are written as 0, 1, 2, 2, 2 and so on: the index may run past the end, so
        // it is limited here and not where it is advanced.
        WritePosition(m_list[size_t(std::min<int>(m_index, int(m_list.size()) - 1))], out);
        // In state 6 the index stands still and the same point is written again.
        if (CameraWorld::Get().CutsceneState() != 6) ++m_index;
    }
    void Reset() override { m_index = 0; }

private:
    std::vector<Vector3> m_list;
    int m_index = 0;
};

// Shifts a position instead of creating one: the dolly is added to whatever an earlier component
// left in the output, so the order of components matters.
class HeightDollyPos : public CameraComponent {
public:
    explicit HeightDollyPos(const XmlNode& e)
        : m_minHeight(CameraXml::Float(e, "MinTargetHeight", 0.0f)), m_maxHeight(CameraXml::Float(e, "MaxTargetHeight", 0.0f)),
          m_dolly(CameraXml::Vec(e, "MaxDolly")) {}
    void Compute(const CameraFrameRecord& record, CameraOutput* out) override {
        // A zero height range puts the whole dolly on any look point above it.
        const float range = m_maxHeight;
        float t = range != 0.0f ? (record.lookPoint.y - m_minHeight) / range : (record.lookPoint.y > m_minHeight ? 1.0f : 0.0f);
        // Keeps the shift between none and the whole dolly, however far the look point rises or
        // falls.
        t = std::clamp(t, 0.0f, 1.0f);
        // With no position written yet, the dolly starts from the origin. For a base height of
        // 100, a dolly of 40 and t = 0.25, the result is 110.
        const Vector3 base = out->Has(CameraOutput::kPosition) ? out->position : Vector3(0.0f, 0.0f, 0.0f, 1.0f);
        WritePosition(base + m_dolly * t, out);
    }

private:
    float m_minHeight, m_maxHeight;
    Vector3 m_dolly;
};

// Slides along the segment between two points. The place on it is a parameter from 0 (start) to 1
// (end), which either follows the look point or, with a Manual child, is driven by a pad axis.
class RailPos : public CameraComponent {
public:
    RailPos(const XmlNode& e, GameCamera* owner)
        : m_start(CameraXml::Point(e, "StartPos")), m_end(CameraXml::Point(e, "EndPos")), m_mirror(e),
          m_damper(Part(ComponentFactory::kStandardScalarDamp, &e, owner)) {
        if (const XmlNode* m = CameraXml::Child(e, "Manual")) {
            // A non-null input is what switches Parameter to pad control. With no InputType child
            // the axis falls back to HorizontalStrafe.
            m_manual = InputOf(*m);
            const XmlNode* type = CameraXml::Child(*m, "InputType");
            m_axis = ManualInput::AxisNamed(type ? type->NodeValue() : nullptr);
        }
    }
    // The parameter is damped before it is limited, so a look point beyond an end feeds the damper
    // a value outside 0 to 1. Write brings the result back onto the rail.
    void Compute(const CameraFrameRecord& record, CameraOutput* out) override {
        float t = Parameter(record, m_mirror.Variant());
        if (m_damper) t = m_damper->Damp(t);
        Write(t, m_mirror.Variant(), out);
    }
    void Reset() override {
        // Pad control starts from the middle of the rail.
        m_t = 0.5f;
        if (m_damper) m_damper->Reset();
    }
    void SetVariant(int index) override { m_mirror.Set(index); }
    int VariantCount(const CameraFrameRecord&) override { return m_mirror.Count(); }
    // Writes the undamped place for the given variant and then restores the one in use, so a trial
    // neither disturbs the damper nor changes what Compute follows.
    void SelectVariant(const CameraFrameRecord& record, int index, CameraOutput* out) override {
        const int kept = m_mirror.Variant();
        m_mirror.Set(index);
        Write(Parameter(record, m_mirror.Variant()), m_mirror.Variant(), out);
        m_mirror.Set(kept);
    }

private:
    float Parameter(const CameraFrameRecord& record, int variant) {
        if (m_manual) {
            // Each call moves the stored parameter by a tenth of the axis value, so a full axis
            // value of 1 goes from the middle to an end in five calls.
            m_t = std::clamp(m_t + 0.1f * m_manual->Value(m_axis), 0.0f, 1.0f);
            return m_t;
        }
        const Vector3 a = m_mirror.Apply(m_start, variant), b = m_mirror.Apply(m_end, variant);
        const float length2 = (b - a).LengthSquared();
        // A rail of no length has one point: its start.
        if (!(length2 > 0.0f)) return 0.0f;
        // Projects the look point onto the rail. From (0, 0, 0) to (100, 0, 0), a look point at
        // (25, 10, 0) gives 2500 / 10000 = 0.25. Values outside 0 to 1 are returned as they are.
        return (record.lookPoint - a).Dot(b - a) / length2;
    }
    void Write(float t, int variant, CameraOutput* out) const {
        const Vector3 a = m_mirror.Apply(m_start, variant), b = m_mirror.Apply(m_end, variant);
        // The ends are returned exactly, which also absorbs any overshoot left by the damper.
        WritePosition(t <= 0.0f ? a : t >= 1.0f ? b : a + (b - a) * t, out);
    }
    Vector3 m_start, m_end;
    Mirror m_mirror;
    std::unique_ptr<ScalarDamper> m_damper;
    const ManualInput* m_manual = nullptr;
    ManualInput::Axis m_axis = ManualInput::kHorizontalStrafe;
    float m_t = 0.5f;
};

// The orbitals: a distance and two angles about a centre.
class Orbital : public CameraComponent {
public:
    Orbital(const XmlNode& e, GameCamera* owner)
        : m_maxDist(CameraXml::Float(e, "MaxDist", 0.0f)), m_minDist(CameraXml::Float(e, "MinDist", 0.0f)),
          m_offset(CameraXml::Vec(e, "Offset")), m_bound(BoundChild(e, owner)) {
        // Named with its class because a constructor cannot reach a derived override. Derived
        // classes that need more do it in their own constructor.
        Orbital::Reset();
    }
    void Reset() override {
        m_pitch = m_yaw = 0.0f;
        // Halfway between the limits: 200 and 600 give 400.
        m_dist = 0.5f * (m_minDist + m_maxDist);
    }
    void SelectVariant(const CameraFrameRecord& record, int, CameraOutput* out) override { Place(record.anchor, out); }

protected:
    // Yaw 0 points along +x and yaw 90 along +z, with y up. Pitch 30, yaw 0 and distance 100 put
    // the camera at about (86.6, 50, 0) from the centre. The bound comes last, so it also limits
    // the offset.
    void Place(const Vector3& centre, CameraOutput* out) const {
        const float p = m_pitch * kRadians, y = m_yaw * kRadians;
        Vector3 pos = centre + Vector3(std::cos(p) * std::cos(y), std::sin(p), std::cos(p) * std::sin(y)) * m_dist + m_offset;
        if (m_bound) pos = m_bound->Clamp(pos);
        WritePosition(pos, out);
    }
    float m_maxDist, m_minDist;
    Vector3 m_offset;
    std::unique_ptr<VectorBound> m_bound;
    float m_pitch = 0.0f, m_yaw = 0.0f, m_dist = 0.0f;
};

// Circles the look point by a fixed number of degrees for each Compute call. Nothing here changes
// pitch or distance, so it stays level at the halfway distance that Reset gave.
class AutoOrbital : public Orbital {
public:
    AutoOrbital(const XmlNode& e, GameCamera* owner) : Orbital(e, owner), m_spin(CameraXml::Float(e, "SpinSpeed", 0.0f)) {}
    void Compute(const CameraFrameRecord& record, CameraOutput* out) override {
        // Wrapping keeps the angle from growing without limit, which would cost float precision.
        m_yaw = WrapAngle(m_yaw + m_spin);
        Place(record.lookPoint, out);
    }

private:
    float m_spin;
};

// Runs a pair of angles through an angle damper as a scratch record's
// rotation.
Vector3 DampAngles(AngleDamper* damper, const CameraFrameRecord& record, const CameraOutput& out, const Vector3& angles) {
    if (damper == nullptr) return angles;
    // The damper works on a whole camera output, so it gets a copy. The rotation in the real
    // output is not touched by angles that only serve to place the camera.
    CameraOutput scratch = out;
    scratch.rotation = angles;
    damper->Damp(record, &scratch);
    return scratch.rotation;
}

// Sits on the line from the anchor through the look point, at the orbital's distance from the
// anchor. A positive distance puts it on the look point's side, a negative one on the opposite
// side.
class TargetedOrbital : public Orbital {
public:
    TargetedOrbital(const XmlNode& e, GameCamera* owner)
        : Orbital(e, owner), m_damper(Part(ComponentFactory::kStandardAngleDamp, &e, owner)) {}
    void Compute(const CameraFrameRecord& record, CameraOutput* out) override {
        Aim(record);
        // Aim has just replaced both angles with the exact direction. Any smoothing comes from the
        // damper's own state, not from the angles kept here.
        const Vector3 a = DampAngles(m_damper.get(), record, *out, Vector3(m_pitch, m_yaw, 0.0f));
        m_pitch = a.x;
        m_yaw = a.y;
        Place(record.anchor, out);
    }
    void Reset() override {
        Orbital::Reset();
        if (m_damper) m_damper->Reset();
    }
    // Without an anchor there is no centre to orbit, so no variant is offered.
    int VariantCount(const CameraFrameRecord& record) override { return record.Has(CameraFrameRecord::kAnchor) ? 1 : 0; }
    // Skips the damper so that a trial leaves its state alone. The angles it overwrites do not
    // matter, since Compute aims afresh.
    void SelectVariant(const CameraFrameRecord& record, int, CameraOutput* out) override {
        Aim(record);
        Place(record.anchor, out);
    }

private:
    void Aim(const CameraFrameRecord& record) {
        const Vector3 v = record.lookPoint - record.anchor;
        // The elevation is taken against the ground distance: an offset of (100, 100, 0) gives
        // pitch 45 and yaw 0. A look point on the anchor gives 0 for both, as atan2 accepts two
        // zeros.
        m_pitch = WrapAngle(std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) * kDegreesPerRadian);
        m_yaw = WrapAngle(std::atan2(v.z, v.x) * kDegreesPerRadian);
    }
    std::unique_ptr<AngleDamper> m_damper;
};

// The pad changes pitch, yaw and distance around the look point. The three persist between calls,
// so releasing the pad holds the view until Reset.
class ManualOrbital : public Orbital {
public:
    ManualOrbital(const XmlNode& e, GameCamera* owner)
        : Orbital(e, owner), m_input(InputOf(e)), m_speed(CameraXml::Vec(e, "Speed")),
          m_maxX(CameraXml::Float(e, "MaxX", 45.0f)), m_minX(CameraXml::Float(e, "MinX", 0.0f)) {
        // The base constructor ran before the pitch limits were read, so its reset could not apply
        // them. With MinX at 10 this call raises the starting pitch from 0 to 10.
        Reset();
    }
    void Compute(const CameraFrameRecord& record, CameraOutput* out) override {
        // Speeds are in degrees for each call at an axis value of 1. Nesting min and max, unlike
        // std::clamp, stays defined when the limits are reversed, and the maximum then wins.
        m_pitch = std::min(std::max(WrapAngle(m_pitch + m_input->Value(ManualInput::kPitch) * m_speed.x), m_minX), m_maxX);
        m_yaw = WrapAngle(m_yaw + m_input->Value(ManualInput::kYaw) * m_speed.y);
        // Forward input shortens the distance, so pushing forward moves the camera in.
        m_dist = std::min(std::max(m_dist - m_input->Value(ManualInput::kForwardMovement) * m_speed.z, m_minDist), m_maxDist);
        Place(record.lookPoint, out);
    }
    void Reset() override {
        Orbital::Reset();
        // The pitch starts within its limits.
        m_pitch = std::min(std::max(m_pitch, m_minX), m_maxX);
    }
    // Uses the current angles and distance without reading the pad, so trying a shot does not move
    // the orbit.
    void SelectVariant(const CameraFrameRecord& record, int, CameraOutput* out) override { Place(record.lookPoint, out); }

private:
    const ManualInput* m_input;
    Vector3 m_speed;
    float m_maxX, m_minX;
};

// Takes its angles from the record's explicit rotation. When the record has none it writes
// nothing, and the output keeps its earlier position.
class DirectionalOrbital : public Orbital {
public:
    DirectionalOrbital(const XmlNode& e, GameCamera* owner)
        : Orbital(e, owner), m_distance(CameraXml::Float(e, "Dist", 0.0f)),
          m_damper(Part(ComponentFactory::kStandardAngleDamp, &e, owner)) {}
    void Compute(const CameraFrameRecord& record, CameraOutput* out) override {
        if (!record.Has(CameraFrameRecord::kExplicitRotation)) return;
        const Vector3 a = DampAngles(m_damper.get(), record, *out, record.explicitRotation);
        Place(a, record, out);
    }
    // The angles and distance need no reset here, because Place sets all three before they are
    // used.
    void Reset() override {
        if (m_damper) m_damper->Reset();
    }
    void SelectVariant(const CameraFrameRecord& record, int, CameraOutput* out) override {
        if (record.Has(CameraFrameRecord::kExplicitRotation)) Place(record.explicitRotation, record, out);
    }

private:
    // Hides the base function of the same name, hence the qualified call at the end. The distance
    // comes from Dist, not from the halfway value the base computed.
    void Place(const Vector3& angles, const CameraFrameRecord& record, CameraOutput* out) {
        m_pitch = angles.x;
        m_yaw = angles.y;
        m_dist = m_distance;
        Orbital::Place(record.anchor, out);
    }
    float m_distance;
    std::unique_ptr<AngleDamper> m_damper;
};

// Where the look point lies in the target quadrilateral picks the same place
// in the camera's.
class VolumeMap : public CameraComponent {
public:
    VolumeMap(const XmlNode& e, GameCamera* owner) {
        Corners(CameraXml::Child(e, "TargetVol"), m_target);
        Corners(CameraXml::Child(e, "CameraVol"), m_camera);
        // The bound is optional and has its own child element. It limits the look point, not the
        // camera.
        if (const XmlNode* b = CameraXml::Child(e, "TargetBound")) m_bound = BoundChild(*b, owner);
    }
    void Compute(const CameraFrameRecord& record, CameraOutput* out) override {
        Vector3 q = record.lookPoint;
        if (m_bound) q = m_bound->Clamp(q);
        float u = 0.0f, v = 0.0f;
        // Corner 0 is the origin of the map, corner 2 lies along u, corner 1 along v, and corner 3
        // is opposite. The quadrilateral is split along the line from 1 to 2, and each half is
        // solved from its own corner.
        const Vector3* p = m_target;
        if (InTriangle(q, p[0], p[1], p[2])) {
            Solve(q - p[0], p[2] - p[0], p[1] - p[0], &u, &v);
        } else {
            float a = 0.0f, b = 0.0f;
            Solve(q - p[3], p[2] - p[3], p[1] - p[3], &a, &b);
            // Measured from corner 3 the directions run backwards. At corner 2, a = 1 and b = 0,
            // giving u = 1 and v = 0, the same as the other half gives there.
            v = 1.0f - a;
            u = 1.0f - b;
        }
        // A look point outside the target shape is held to the edge of the map, so the camera
        // stays within its own four corners.
        u = std::clamp(u, 0.0f, 1.0f);
        v = std::clamp(v, 0.0f, 1.0f);
        const Vector3* c = m_camera;
        // Blends the four corners, heights included. At u = v = 1 the terms cancel down to corner
        // 3, and at u = v = 0.5 the result is their average.
        WritePosition(c[0] + (c[2] - c[0]) * u + (c[1] - c[0]) * v + (c[3] - c[2] - c[1] + c[0]) * (u * v), out);
    }

private:
    // A missing element puts all four corners at the origin. For the target this makes both solves
    // degenerate, so u and v become 1 and the camera stays at its corner 3.
    static void Corners(const XmlNode* e, Vector3* out) {
        char name[8];
        for (int i = 0; i < 4; ++i) {
            std::snprintf(name, sizeof name, "Num%d", i);
            out[i] = e ? CameraXml::Point(*e, name) : Vector3(0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    // Even-odd crossings of the ground-plane triangle's edges.
    static bool InTriangle(const Vector3& q, const Vector3& a, const Vector3& b, const Vector3& c) {
        // The division in the loop cannot be by zero: it is reached only when the edge's ends lie
        // on different sides of q in z.
        const Vector3 t[3] = {a, b, c};
        bool inside = false;
        for (int i = 0, j = 2; i < 3; j = i++)
            if ((t[i].z > q.z) != (t[j].z > q.z) && q.x < (t[j].x - t[i].x) * (q.z - t[i].z) / (t[j].z - t[i].z) + t[i].x)
                inside = !inside;
        return inside;
    }
    // d = s x e1 + t x e2 in x and z; parallel sides give 0 and 0.
    static void Solve(const Vector3& d, const Vector3& e1, const Vector3& e2, float* s, float* t) {
        // Cramer's rule on the ground plane. For e1 = (10, 0), e2 = (0, 20) and d = (5, 5), det is
        // 200, s is 100 / 200 = 0.5 and t is 50 / 200 = 0.25.
        const float det = e1.x * e2.z - e1.z * e2.x;
        if (det == 0.0f) {
            *s = *t = 0.0f;
            return;
        }
        *s = (d.x * e2.z - d.z * e2.x) / det;
        *t = (e1.x * d.z - e1.z * d.x) / det;
    }
    Vector3 m_target[4], m_camera[4];
    std::unique_ptr<VectorBound> m_bound;
};

// A free camera moved by the pad, with an optional list of points to jump between. The position is
// carried from call to call, and each step is turned by the rotation already in the output.
class ManualPos : public CameraComponent {
public:
    ManualPos(const XmlNode& e, GameCamera* owner)
        : m_input(InputOf(e)), m_speed(CameraXml::Vec(e, "Speed")),
          m_start(CameraXml::Point(e, "StartPos", Vector3(0.0f, 408.0f, 3472.0f, 1.0f))),
          m_damper(Part(ComponentFactory::kStandardVectorDamp, &e, owner)), m_bound(BoundChild(e, owner)) {
        if (const XmlNode* j = CameraXml::Child(e, "JumpList")) m_jumps = CameraXml::VectorsNamed(*j, "JumpListElement");
        // Has to follow the reading of the jump list: when there is one, the camera starts at its
        // first point and not at StartPos.
        Reset();
    }
    void Compute(const CameraFrameRecord&, CameraOutput* out) override {
        if (m_input->Special(0) && !m_jumps.empty()) {
            // Resets the damper before the jump; the position Reset sets is replaced two lines
            // further on. With three points the index goes 0, 1, 2, 0, so the first jump lands on
            // the second point.
            Reset();
            m_jump = (m_jump + 1) % int(m_jumps.size());
            m_position = m_jumps[size_t(m_jump)];
            WritePosition(m_position, out);
            return;
        }
        // Forward is -z before turning, hence the minus sign.
        const Vector3 m(m_input->Value(ManualInput::kHorizontalStrafe) * m_speed.x,
                        m_input->Value(ManualInput::kVerticalStrafe) * m_speed.y,
                        -m_input->Value(ManualInput::kForwardMovement) * m_speed.z);
        // Reads the rotation from the output, so a component that sets it must run first for the
        // movement to follow the current view.
        const Matrix44 turn = Matrix44::RotZ(out->rotation.z * kRadians) * Matrix44::RotX(out->rotation.x * kRadians) *
                              Matrix44::RotY(out->rotation.y * kRadians);
        m_position = m_position + turn.TransformVector(m);
        Vector3 p = m_position;
        if (m_damper) p = m_damper->Damp(p);
        if (m_bound) p = m_bound->Clamp(p);
        // Keeps the damped and bounded point as the start of the next step. Pushing against the
        // bound therefore builds up no hidden distance to be undone later.
        m_position = Vector3(p.x, p.y, p.z, 1.0f);
        WritePosition(m_position, out);
    }
    // Goes back to the current jump point, not the first, because the jump index is kept.
    void Reset() override {
        m_position = m_jumps.empty() ? m_start : m_jumps[size_t(m_jump)];
        if (m_damper) m_damper->Reset();
    }

private:
    const ManualInput* m_input;
    Vector3 m_speed, m_start;
    std::unique_ptr<VectorDamper> m_damper;
    std::unique_ptr<VectorBound> m_bound;
    std::vector<Vector3> m_jumps;
    int m_jump = 0;
    Vector3 m_position;
};

// A fixed point on a goal net moves with it. The nets do not yet hand out
// their nodes, so no node is ever found: the component writes nothing and
// its shots are those of the plain point.
// A fixed point that rides on a goal net's knot (found once, when the
// camera is read) and tilts as the knot swings about the net's reference
// point.
class FixedShakePos : public FixedPos {
public:
    explicit FixedShakePos(const XmlNode& e) : FixedPos(e) {
        Vector3 rest;
        m_found = CameraWorld::Get().FindGoalNetKnot(m_pos, kKnotRadius, &m_net, &m_knot, &rest);
        // The offset from the knot at rest, so that knot plus offset is exactly the configured
        // point while the net is still.
        if (m_found) m_offset = m_pos - rest;
        Reset();
    }
    void Compute(const CameraFrameRecord&, CameraOutput* out) override {
        // With no knot near the point nothing is written, neither position nor rotation.
        if (!m_found) return;
        const CameraWorld& world = CameraWorld::Get();
        // Saved before the new position replaces it, since the tilt below comes from the movement
        // between two calls.
        m_previous = m_kept;
        const Vector3 knot = world.GoalNetKnot(m_net, m_knot);
        m_kept = m_mirror.Apply(knot + m_offset, m_mirror.Variant());
        // Called for its flags: the mirror and fixed-position bits come from here. The position it
        // writes is the resting point, so the moving one must be written after it.
        Write(m_mirror.Variant(), out);
        WritePosition(m_kept, out);
        Vector3 m = m_previous - m_kept;
        if (world.IsAutoReplayPlaying()) m = m * world.ReplayTimeScale();
        const Vector3 arm = world.GoalNetReference(m_net) - knot;
        // An arm component of 0 gives no tilt about that axis instead of a division by zero.
        const auto ratio = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
        out->rotation = Vector3(Tilt(ratio(m.x, arm.x)), Tilt(ratio(m.y, arm.y)), Tilt(ratio(m.z, arm.z)), 0.0f);
        out->flags |= CameraOutput::kRotation;
    }
    void Reset() override { m_kept = m_previous = m_mirror.Apply(m_pos, m_mirror.Variant()) + m_offset; }
    // An arctangent's series, folded outside [-1, 1] (radians).
    static float Tilt(float r) {
        constexpr float kHalfPi = 1.57079633f;
        // For r = 2 this is 1.5708 - Tilt(0.5) = 1.5708 - 0.4552, about 1.116. The reciprocal is
        // below 1, so the recursion goes one level deep.
        if (r > 1.0f) return kHalfPi - Tilt(1.0f / r);
        if (r < -1.0f) return -kHalfPi + Tilt(1.0f / -r);
        const float a = std::fabs(r);
        // Multiplying by the absolute value keeps the result odd, so -r gives the opposite angle.
        // At r = 1 the sum is 0.7854, a quarter of pi, so the folded branches join without a jump.
        return r - 0.1438055f * r * a - 0.0707964f * r * a * a;
    }
    bool Found() const { return m_found; }

private:
    static constexpr float kKnotRadius = 50.0f;
    bool m_found = false;
    int32_t m_net = -1, m_knot = -1;
    Vector3 m_offset, m_kept, m_previous;
};

// Combines the positions of two parts that work from the same input. Only the position is taken
// over; rotation and flags the parts set are dropped with their copies.
class BlendPos : public CameraComponent {
public:
    BlendPos(const XmlNode& e, GameCamera* owner)
        : m_additive(CameraXml::Has(e, "Additive")), m_weight(CameraXml::Float(e, "PrimaryWeight", 0.5f)),
          m_primary(Part(ComponentFactory::kHeightDollyPos, CameraXml::Child(e, "Primary"), owner)),
          m_secondary(Part(ComponentFactory::kHeightDollyPos, CameraXml::Child(e, "Secondary"), owner)) {}
    void Compute(const CameraFrameRecord& record, CameraOutput* out) override {
        // Separate copies, so the second part does not build on the first one's result. A part
        // that is missing leaves its copy's incoming position to be blended.
        CameraOutput a = *out, b = *out;
        if (m_primary) m_primary->Compute(record, &a);
        if (m_secondary) m_secondary->Compute(record, &b);
        // With a weight of 0.25, heights of 100 and 200 blend to 25 + 150 = 175. An additive blend
        // ignores the weight.
        WritePosition(m_additive ? a.position + b.position : a.position * m_weight + b.position * (1.0f - m_weight), out);
    }
    void Reset() override {
        if (m_primary) m_primary->Reset();
        if (m_secondary) m_secondary->Reset();
    }

private:
    bool m_additive;
    float m_weight;
    std::unique_ptr<CameraComponent> m_primary, m_secondary;
};

}  // namespace

namespace CameraPartMakers {

// The makers share one signature and return a new object that the caller must own. Those that
// leave the camera unnamed build components with no dampers, bounds or parts.
CameraComponent* MakeFixedPos(const XmlNode& e, GameCamera*) { return new FixedPos(e); }
CameraComponent* MakeFixedShakePos(const XmlNode& e, GameCamera*) { return new FixedShakePos(e); }
CameraComponent* MakeFixedPosList(const XmlNode& e, GameCamera*) { return new FixedPosList(e); }
CameraComponent* MakeAnimPosList(const XmlNode& e, GameCamera*) { return new AnimPosList(e); }
// The camera is passed on because the constructor hands it to the factory for its damper and
// bound.
CameraComponent* MakeManualPos(const XmlNode& e, GameCamera* o) { return new ManualPos(e, o); }
CameraComponent* MakeHeightDollyPos(const XmlNode& e, GameCamera*) { return new HeightDollyPos(e); }
CameraComponent* MakeRailPos(const XmlNode& e, GameCamera* o) { return new RailPos(e, o); }
CameraComponent* MakeAutoOrbital(const XmlNode& e, GameCamera* o) { return new AutoOrbital(e, o); }
CameraComponent* MakeTargetedOrbital(const XmlNode& e, GameCamera* o) { return new TargetedOrbital(e, o); }
CameraComponent* MakeManualOrbital(const XmlNode& e, GameCamera* o) { return new ManualOrbital(e, o); }
CameraComponent* MakeDirectionalOrbital(const XmlNode& e, GameCamera* o) { return new DirectionalOrbital(e, o); }
CameraComponent* MakeVolumeMap(const XmlNode& e, GameCamera* o) { return new VolumeMap(e, o); }
// The component made here owns its two parts, so deleting it deletes them too.
CameraComponent* MakeBlendPos(const XmlNode& e, GameCamera* o) { return new BlendPos(e, o); }

}  // namespace CameraPartMakers
