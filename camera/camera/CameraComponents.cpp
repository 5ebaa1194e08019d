// The dampers, the focal-length, rotation and manual-target components, and
// the factory tables.
#include "camera/camera/CameraComponent.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>
#include <vector>

#include "camera/GameCamera.h"
#include "camera/camera/CameraAngles.h"
#include "camera/camera/CameraGraphics.h"
#include "camera/camera/CameraPartMakers.h"
#include "camera/camera/CameraTarget.h"
#include "camera/camera/CameraWorld.h"
#include "camera/camera/CameraXml.h"
#include "camera/camera/ManualInput.h"
#include "core/Matrix44.h"
#include "core/Xml.h"

using namespace CameraAngles;

namespace {

constexpr float kRadians = 0.0174533f;

// Indexes the axes as 0 = x, 1 = y, 2 = z, which relies on Vector3 keeping the three floats next
// to each other in that order.
float& Axis(Vector3& v, int a) { return (&v.x)[a]; }
float Axis(const Vector3& v, int a) { return (&v.x)[a]; }

// Chooses the input by the number in the ManualInput child's name attribute; without that child or
// attribute it is input 0.
const ManualInput* InputOf(const XmlNode& e) {
    const XmlNode* c = CameraXml::Child(e, "ManualInput");
    return ManualInput::Find(c ? CameraXml::IntAttribute(*c, "name", 0) : 0);
}

template <typename T>
std::unique_ptr<T> Part(const ComponentFactoryRow<T>* table, const XmlNode* e, GameCamera* owner) {
    // Takes ownership of the part made from the element's children. A missing element or no
    // matching child gives null, so the holders of optional parts test the pointer before each
    // use.
    return std::unique_ptr<T>(e ? ComponentFactory::Create(table, e, owner) : nullptr);
}

// ---- focal length ----

class FixedFocal : public CameraComponent {
public:
    explicit FixedFocal(const XmlNode& e) : m_focal(CameraXml::Float(e, "FocalLength", 3.5f)) {}
    void Compute(const CameraFrameRecord&, CameraOutput* out) override {
        out->focalLength = m_focal;
        out->flags |= CameraOutput::kFocal;
    }

private:
    float m_focal;
};

// A list played one entry a frame; the last entry holds.
template <typename T>
class ListPlayer {
public:
    explicit ListPlayer(std::vector<T> list) : m_list(std::move(list)) {}
    bool Empty() const { return m_list.empty(); }
    // Needs a non-empty list, since the index is held to size - 1; callers ask Empty() first. With
    // three entries the calls give 0, 1, 2, 2 and so on.
    T Step() {
        const int i = std::min<int>(m_index, int(m_list.size()) - 1);
        // While the cut-scene state is 6 the index stands still, so the same entry is returned
        // again.
        if (CameraWorld::Get().CutsceneState() != 6) ++m_index;
        return m_list[size_t(i)];
    }
    void Rewind() { m_index = 0; }

private:
    std::vector<T> m_list;
    int m_index = 0;
};

class AnimFocalList : public CameraComponent {
public:
    explicit AnimFocalList(const XmlNode& e) : m_list(List(e)) {}
    void Compute(const CameraFrameRecord&, CameraOutput* out) override {
        // An empty list leaves both the focal length and its flag as they were, so a value already
        // in the output survives.
        if (m_list.Empty()) return;
        out->focalLength = m_list.Step();
        out->flags |= CameraOutput::kFocal;
    }
    void Reset() override { m_list.Rewind(); }

private:
    static std::vector<float> List(const XmlNode& e) {
        const XmlNode* c = CameraXml::Child(e, "FOCALLIST");
        return c ? CameraXml::Floats(*c) : std::vector<float>();
    }
    ListPlayer<float> m_list;
};

// The zoom input adds to an undamped running value, m_focal, and only the copy written to the
// output is damped. The limits therefore act on the running value and the damper chases it.
class ManualFocal : public CameraComponent {
public:
    ManualFocal(const XmlNode& e, GameCamera* owner)
        : m_input(InputOf(e)), m_min(CameraXml::Float(e, "FocalMin", 1.0f)), m_max(CameraXml::Float(e, "FocalMax", 100.0f)),
          m_damper(Part(ComponentFactory::kStandardScalarDamp, &e, owner)) {}
    void Compute(const CameraFrameRecord&, CameraOutput* out) override {
        float focal = m_focal;
        // The reset input goes straight to the default focal length and skips the damper for this
        // frame. The damper has been reset too, so on the next frame it starts from its input
        // instead of gliding from the old value.
        if (m_input->Special(0)) {
            Reset();
            focal = m_focal;
        } else {
            // The inner max keeps the upper limit at or above the lower one, which std::clamp
            // requires; with FocalMax below FocalMin the value is pinned to FocalMin.
            m_focal = std::clamp(m_focal + m_input->Value(ManualInput::kZoom), m_min, std::max(m_min, m_max));
            focal = m_damper ? m_damper->Damp(m_focal) : m_focal;
        }
        out->focalLength = focal;
        out->flags |= CameraOutput::kFocal;
    }
    void Reset() override {
        if (m_damper) m_damper->Reset();
        m_focal = 3.3f;
    }

private:
    const ManualInput* m_input;
    float m_min, m_max, m_focal = 3.3f;
    std::unique_ptr<ScalarDamper> m_damper;
};

// Switches between two focal lengths with no easing. High needs both the input and a waiting
// set-piece taker; either one alone gives Low.
class ManualToggleFocal : public CameraComponent {
public:
    explicit ManualToggleFocal(const XmlNode& e)
        : m_input(InputOf(e)), m_low(CameraXml::Float(e, "Low", 3.5f)), m_high(CameraXml::Float(e, "High", 3.5f)) {}
    void Compute(const CameraFrameRecord&, CameraOutput* out) override {
        const bool high = m_input->Special(0) && CameraWorld::Get().IsSetPieceTakerWaiting();
        Write(high ? m_high : m_low, out);
    }
    // Choosing a variant writes Low whatever the input says, so the choice does not depend on the
    // user's buttons.
    void SelectVariant(const CameraFrameRecord&, int, CameraOutput* out) override { Write(m_low, out); }

private:
    static void Write(float focal, CameraOutput* out) {
        out->focalLength = focal;
        out->flags |= CameraOutput::kFocal;
    }
    const ManualInput* m_input;
    float m_low, m_high;
};

// Frames the target's boxes, or zooms with the distance to the look point.
class Focal : public CameraComponent {
public:
    // FocalMax and MinFrame fall back to FocalMin, so m_min has to stay declared ahead of them:
    // members are initialised in declaration order. With only FocalMin given, the distance zoom is
    // constant.
    Focal(const XmlNode& e, GameCamera* owner)
        : m_owner(owner), m_min(CameraXml::Float(e, "FocalMin", 3.5f)), m_minFrame(CameraXml::Float(e, "MinFrame", m_min)),
          m_max(CameraXml::Float(e, "FocalMax", m_min)), m_near(CameraXml::Float(e, "Near", 0.0f)),
          m_far(CameraXml::Float(e, "Far", 0.0f)) {}
    // Both methods read the output's position, and framing also reads its rotation, so those
    // channels must be written before this runs. Framing is tried first when the record has
    // corners; the distance zoom is used when there are none or none gives a value.
    void Compute(const CameraFrameRecord& record, CameraOutput* out) override {
        float focal = 0.0f;
        if (!(record.Has(CameraFrameRecord::kCorners) && FrameCorners(record, *out, &focal))) focal = ByDistance(record, *out);
        out->focalLength = focal;
        out->flags |= CameraOutput::kFocal;
    }

private:
    // Linear between the two distances: with FocalMin 4, FocalMax 10, Near 20 and Far 40, a
    // distance of 30 gives 4 + 10 / 20 x 6 = 7.
    float ByDistance(const CameraFrameRecord& record, const CameraOutput& out) const {
        const float d = (record.lookPoint - out.position).Length();
        if (d < m_near) return m_min;
        // Testing that Far exceeds Near keeps the division below from being by zero; with equal
        // distances, anything from Near outwards gets m_max.
        if (d > m_far || !(m_far > m_near)) return m_max;
        return m_min + (d - m_near) / (m_far - m_near) * (m_max - m_min);
    }
    // False when no corner gives a value (every one on the camera's axis).
    bool FrameCorners(const CameraFrameRecord& record, const CameraOutput& out, float* focal) const {
        const float w = m_owner ? m_owner->GetViewPlaneWidth() : CameraGraphics::kViewPlaneWidth;
        const float h = m_owner ? m_owner->GetViewPlaneHeight() : CameraGraphics::kViewPlaneHeight;
        // The rows of this matrix serve as the camera's axes, so a dot product with each gives a
        // point's camera-space coordinates. Roll is left out of the turn.
        const Matrix44 turn = Matrix44::RotX(out.rotation.x * kRadians) * Matrix44::RotY(out.rotation.y * kRadians);
        float best = 0.0f;
        bool any = false;
        auto consider = [&](const Vector3& p) {
            const Vector3 d = p - out.position;
            const float x = d.Dot(turn.Row(0)), y = d.Dot(turn.Row(1)), z = d.Dot(turn.Row(2));
            // A point on the camera's axis frames nothing.
            if (x == 0.0f || y == 0.0f) return;
            // The focal length that puts the point on the edge of the view plane, taking the
            // tighter of width and height. For w = 2, h = 1 and a point at x = 1, y = 0.25, z =
            // -10 the width gives 10 and the height 20, so 10 is kept.
            const float v = std::min(std::fabs(0.5f * w * -z / x), std::fabs(0.5f * h * -z / y));
            // A larger focal length pushes points outwards, so the smallest value over the points
            // is the one that keeps them all in the frame.
            best = any ? std::min(best, v) : v;
            any = true;
        };
        for (int i = 0; i < record.cornerCount; ++i) {
            const Vector3& c = record.corners[i];
            // A box is stored as two neighbouring entries, max and then min, marked by their w.
            // Both must be present in that order; otherwise the entry counts as a single point.
            if (c.w == CameraFrameRecord::kBoxMax && i + 1 < record.cornerCount &&
                record.corners[i + 1].w == CameraFrameRecord::kBoxMin) {
                const Vector3& lo = record.corners[i + 1];
                // The three low bits of k choose max or min for x, y and z, so k = 5 takes max x,
                // min y and max z.
                for (int k = 0; k < 8; ++k)
                    consider(Vector3(k & 1 ? c.x : lo.x, k & 2 ? c.y : lo.y, k & 4 ? c.z : lo.z, 1.0f));
                // Skips the min entry, which the box has already used.
                ++i;
            } else {
                consider(c);
            }
        }
        if (!any) return false;
        *focal = std::max(best, m_minFrame);
        return true;
    }

    GameCamera* m_owner;
    float m_min, m_minFrame, m_max, m_near, m_far;
};

// ---- rotation ----

Vector3 FlipYaw(Vector3 angles, const CameraOutput& out) {
    // Turns a preset yaw to match a mirrored camera position. It reads the mirror flags from the
    // output, so the position must have been computed first. A yaw of 30 becomes 330 when mirrored
    // in x, 150 in z and -150 in both; the result is not wrapped.
    if (!out.Has(CameraOutput::kFixedPosition)) return angles;
    const bool x = out.Has(CameraOutput::kMirrorX), z = out.Has(CameraOutput::kMirrorZ);
    if (x && z) angles.y -= 180.0f;
    else if (x) angles.y = 360.0f - angles.y;
    else if (z) angles.y = 180.0f - angles.y;
    return angles;
}

class FixedPan : public CameraComponent {
public:
    explicit FixedPan(const XmlNode& e) : m_angles(CameraXml::Vec(e, "Ang")), m_flip(CameraXml::Has(e, "Flip")) {}
    void Compute(const CameraFrameRecord&, CameraOutput* out) override {
        // The stored angles stay untouched and the flip is worked out anew each time, so a change
        // of mirror variant shows at once.
        out->rotation = m_flip ? FlipYaw(m_angles, *out) : m_angles;
        out->flags |= CameraOutput::kRotation;
    }

private:
    Vector3 m_angles;
    bool m_flip;
};

class AnimPanList : public CameraComponent {
public:
    explicit AnimPanList(const XmlNode& e) : m_list(List(e)) {}
    void Compute(const CameraFrameRecord&, CameraOutput* out) override {
        if (m_list.Empty()) return;
        const Vector3 v = m_list.Step();
        // Copies x, y and z only, so the list entry's own w does not reach the rotation.
        out->rotation = Vector3(v.x, v.y, v.z);
        out->flags |= CameraOutput::kRotation;
    }
    void Reset() override { m_list.Rewind(); }

private:
    static std::vector<Vector3> List(const XmlNode& e) {
        const XmlNode* c = CameraXml::Child(e, "ANGLIST");
        return c ? CameraXml::Vectors(*c) : std::vector<Vector3>();
    }
    ListPlayer<Vector3> m_list;
};

// Aims at the look point (or a modifier's point), within limits.
class TargetPan : public CameraComponent {
public:
    // Each child element switches on one feature. An axis without its PanX or PanY element is not
    // aimed at all and its angle starts from 0.
    TargetPan(const XmlNode& e, GameCamera* owner) : m_owner(owner) {
        if (const XmlNode* x = CameraXml::Child(e, "PanX")) {
            m_panX = true;
            m_xMax = CameraXml::Float(*x, "Max", 180.0f);
            m_xMin = CameraXml::Float(*x, "Min", -180.0f);
        }
        if (const XmlNode* y = CameraXml::Child(e, "PanY")) {
            m_panY = true;
            m_yMax = CameraXml::Float(*y, "Max", 180.0f);
            m_yMin = CameraXml::Float(*y, "Min", -180.0f);
        }
        if (const XmlNode* v = CameraXml::Child(e, "VelocityCompensate")) {
            m_velocity = true;
            m_velocityAmount = CameraXml::Float(*v, "Amount", 0.0f);
            // This damper is looked for directly under VelocityCompensate, while the angle damper
            // below is looked for under the Amount child of AngleCompensate.
            m_velocityDamper = Part(ComponentFactory::kStandardVectorDamp, v, owner);
        }
        if (const XmlNode* a = CameraXml::Child(e, "AngleCompensate")) {
            m_angle = true;
            m_angleDamper = Part(ComponentFactory::kStandardVectorDamp, CameraXml::Child(*a, "Amount"), owner);
        }
        // The modifier is an ordinary position component, made from the same table as a camera's
        // position; here its result is used as the point to aim at.
        m_modifier = Part(ComponentFactory::kHeightDollyPos, CameraXml::Child(e, "TargetModifier"), owner);
        if (const XmlNode* b = CameraXml::Child(e, "TargetBound"))
            m_bound = Part(ComponentFactory::kStandardVectorBound, b, owner);
    }
    // The aim point is built in steps: look point, modifier, bound, then velocity lead. The bound
    // comes before the lead, so the lead may carry the aim outside it. The angles are measured
    // from the output's position, which must already be set.
    void Compute(const CameraFrameRecord& record, CameraOutput* out) override {
        Vector3 reference;
        if (m_angle && m_owner)
            reference = Vector3(m_owner->GetGraphics().Pitch(), m_owner->GetGraphics().Yaw(), m_owner->GetGraphics().Roll());
        Vector3 aim = record.lookPoint;
        if (m_modifier) {
            // The modifier writes into a copy with the low four flag bits cleared, so it neither
            // moves the camera itself nor sees those flags from the earlier components.
            CameraOutput scratch = *out;
            scratch.flags &= ~uint32_t(0xF);
            m_modifier->Compute(record, &scratch);
            aim = scratch.position;
        }
        if (m_bound) aim = m_bound->Clamp(aim);
        if (m_velocity && record.Has(CameraFrameRecord::kVelocity)) {
            Vector3 v = record.velocity * m_velocityAmount;
            if (m_velocityDamper) v = m_velocityDamper->Damp(v);
            aim = aim + Vector3(v.x, v.y, v.z);
        }
        Vector3 rotation;
        // The heading is wrapped before the limits apply, since they are meant for (-180, 180]. A
        // heading of 270 becomes -90, and with Min -45 and Max 45 it ends at -45.
        if (m_panY) rotation.y = std::clamp(WrapAngle(HeadingBetween(aim, out->position)), m_yMin, std::max(m_yMin, m_yMax));
        if (m_panX)
            rotation.x = std::clamp(WrapAngle(ElevationBetween(aim, out->position)), m_xMin, std::max(m_xMin, m_xMax));
        // Adds back the gap between the last frame's aim and the rotation the owner's graphics
        // hold now. With a previous aim of 40, a reference of 37 and no damper, the correction is
        // 3, so a new aim of 42 is written as 45.
        if (m_angle) {
            Vector3 correction;
            const bool computed[2] = {m_panX, m_panY};
            for (int a = 0; a < 2; ++a) {
                if (!computed[a]) continue;
                // Without a previous aim, as after Reset, the correction stays zero. The old aim
                // must be read here before the next line replaces it.
                if (m_hasPrevious) Axis(correction, a) = Axis(m_previous, a) - Axis(reference, a);
                // Stores the aim before correction, so that corrections do not feed on themselves
                // from frame to frame.
                Axis(m_previous, a) = Axis(rotation, a);
            }
            if (m_angleDamper) correction = m_angleDamper->Damp(correction);
            rotation = rotation + correction;
            m_hasPrevious = true;
        }
        out->rotation = Vector3(rotation.x, rotation.y, rotation.z);
        out->flags |= CameraOutput::kRotation;
    }
    void Reset() override {
        if (m_velocityDamper) m_velocityDamper->Reset();
        if (m_angleDamper) m_angleDamper->Reset();
        if (m_modifier) m_modifier->Reset();
        // Forgets the last aim, so a camera that starts again is not corrected by an angle from
        // its earlier run.
        m_hasPrevious = false;
    }
    void SetVariant(int index) override {
        if (m_modifier) m_modifier->SetVariant(index);
    }
    int VariantCount(const CameraFrameRecord& record) override { return m_modifier ? m_modifier->VariantCount(record) : 1; }
    // The variant stays set in the modifier after this call, so later Compute calls go on using
    // it.
    void SelectVariant(const CameraFrameRecord& record, int index, CameraOutput* out) override {
        SetVariant(index);
        Compute(record, out);
    }

private:
    GameCamera* m_owner;
    bool m_panX = false, m_panY = false, m_velocity = false, m_angle = false, m_hasPrevious = false;
    float m_xMax = 180.0f, m_xMin = -180.0f, m_yMax = 180.0f, m_yMin = -180.0f, m_velocityAmount = 0.0f;
    std::unique_ptr<VectorDamper> m_velocityDamper, m_angleDamper;
    std::unique_ptr<CameraComponent> m_modifier;
    std::unique_ptr<VectorBound> m_bound;
    Vector3 m_previous;
};

// The rotation steered by a manual input, with preset rotations and a flick.
class ManualPan : public CameraComponent {
public:
    // The flick can be given as a Max and Min range or as a Base with separate Pos and Neg
    // reaches. Both are stored as a base plus two reaches, so Compute needs only one formula.
    ManualPan(const XmlNode& e, GameCamera* owner)
        : m_input(InputOf(e)), m_flip(CameraXml::Has(e, "Flip")), m_speed(CameraXml::Vec(e, "Speed")),
          m_damper(Part(ComponentFactory::kStandardAngleDamp, &e, owner)) {
        if (const XmlNode* j = CameraXml::Child(e, "JumpList")) m_jumps = CameraXml::VectorsNamed(*j, "JumpListElement");
        if (const XmlNode* f = CameraXml::Child(e, "FlickPan")) {
            m_flick = true;
            if (const XmlNode* b = CameraXml::Child(*f, "Button")) {
                m_button = true;
                m_buttonDamper = Part(ComponentFactory::kStandardScalarDamp, b, owner);
            }
            m_target = CameraXml::Has(*f, "Target");
            if (CameraXml::Has(*f, "Max")) {
                const Vector3 hi = CameraXml::Vec(*f, "Max"), lo = CameraXml::Vec(*f, "Min");
                // A range of -20 to 60 gives a base of 20 and a reach of 40 each way, so full
                // input lands exactly on the limits.
                m_base = (hi + lo) * 0.5f;
                m_pos = m_neg = (hi - lo) * 0.5f;
            } else {
                m_base = CameraXml::Vec(*f, "Base");
                m_pos = CameraXml::Vec(*f, "Pos");
                m_neg = CameraXml::Vec(*f, "Neg");
            }
        }
        // Must follow the reading of the jump list, because it loads the first preset into the
        // rotation.
        Reset();
    }
    void Compute(const CameraFrameRecord& record, CameraOutput* out) override {
        // Moves on to the next preset and back to the first after the last. The index starts at 0,
        // which is already showing, so with three presets the presses give 1, 2, 0. The frame is
        // written undamped, and the reset damper starts afresh from the next one.
        if (m_input->Special(0) && !m_jumps.empty()) {
            Reset();
            m_jump = (m_jump + 1) % int(m_jumps.size());
            m_rotation = Plain(m_jumps[size_t(m_jump)]);
            Write(m_rotation, out);
            return;
        }
        float w = 1.0f;
        // Without a flick the input is a speed: it adds to the stored rotation each frame, and the
        // camera stays where the input leaves it.
        if (!m_flick) {
            m_rotation.x = WrapAngle(m_rotation.x + m_input->Value(ManualInput::kPitch) * m_speed.x);
            m_rotation.y = WrapAngle(m_rotation.y + m_input->Value(ManualInput::kYaw) * m_speed.y);
            m_rotation.z = WrapAngle(m_rotation.z + m_input->Value(ManualInput::kRoll) * m_speed.z);
        } else {
            // With a flick the input is an offset from a base, so letting go returns the camera to
            // that base. The base is the direction to the look point or the preset one; only pitch
            // and yaw are written here.
            Vector3 base;
            if (m_target) {
                base.y = WrapAngle(HeadingBetween(record.lookPoint, out->position));
                base.x = WrapAngle(ElevationBetween(record.lookPoint, out->position));
            } else {
                base = m_flip ? FlipYaw(m_base, *out) : m_base;
            }
            if (m_button) {
                // The button scales the input between nothing and full, and its damper, if there
                // is one, eases that change.
                w = m_input->Special(0) ? 1.0f : 0.0f;
                if (m_buttonDamper) w = m_buttonDamper->Damp(w);
            }
            const float a = m_input->Value(ManualInput::kPitch) * w, b = m_input->Value(ManualInput::kYaw) * w;
            // The input's sign picks the reach. With Pos 30 and Neg 10 an input of 0.5 adds 15 and
            // one of -0.5 takes away 5, so a positive Neg moves the angle down.
            m_rotation.x = WrapAngle(base.x + a * (a > 0.0f ? m_pos.x : m_neg.x));
            m_rotation.y = WrapAngle(base.y + b * (b > 0.0f ? m_pos.y : m_neg.y));
        }
        Write(m_rotation, out);
        if (m_damper) {
            // The damper changes the output only; m_rotation keeps the undamped angle that the
            // next frame builds on.
            m_damper->Damp(record, out);
            // With a button, its weight also blends in the damping: at 0 the undamped rotation is
            // shown, at 1 the damped one. The damper still runs every time, so its state is
            // current when the button is used.
            if (m_button)
                for (int a = 0; a < 3; ++a)
                    Axis(out->rotation, a) = LerpAngle(Axis(m_rotation, a), Axis(out->rotation, a), w);
        }
    }
    // The preset index is kept, so a reset returns to the preset last chosen and not to the first.
    void Reset() override {
        m_rotation = m_jumps.empty() ? Vector3() : Plain(m_jumps[size_t(m_jump)]);
        if (m_damper) m_damper->Reset();
    }
    // Shows the current rotation without reading input or running the damper, so trying variants
    // does not move the camera.
    void SelectVariant(const CameraFrameRecord&, int, CameraOutput* out) override { Write(m_rotation, out); }

private:
    static Vector3 Plain(const Vector3& v) { return Vector3(v.x, v.y, v.z); }
    static void Write(const Vector3& r, CameraOutput* out) {
        out->rotation = r;
        out->flags |= CameraOutput::kRotation;
    }
    const ManualInput* m_input;
    bool m_flip, m_flick = false, m_button = false, m_target = false;
    Vector3 m_speed, m_base, m_pos, m_neg, m_rotation;
    std::vector<Vector3> m_jumps;
    int m_jump = 0;
    std::unique_ptr<AngleDamper> m_damper;
    std::unique_ptr<ScalarDamper> m_buttonDamper;
};

// ---- manual targets ----

// A cursor over the players of both teams, the officials and the ball.
class ManualTarget : public ManualTargetComponent {
public:
    // Step moves through the groups by adding or taking away one, so these values must stay
    // consecutive, with the ball last.
    enum { kTeam0, kTeam1, kOfficials, kBall };
    ManualTarget(const XmlNode& e, bool thirdPerson)
        : m_input(InputOf(e)), m_thirdPerson(thirdPerson),
          m_allowRef(thirdPerson || CameraXml::Has(e, "AllowRef")),
          m_allowLinesmen(thirdPerson || CameraXml::Has(e, "AllowLinesman")) {
        Reset();
    }
    void Reset() override {
        // The third-person cursor cannot rest on the ball, so it starts on the first player of the
        // first team.
        m_group = m_thirdPerson ? kTeam0 : kBall;
        m_index = 0;
        // Has to be one of the values in Frame's step table, or the framing could not be changed.
        m_framing = 9;
    }
    bool Compute() override {
        CameraTarget* target = CameraTarget::GetInstance();
        bool changed = false, stepped = false;
        // One action a frame: the inputs are tested in order and the first that is set wins.
        if (m_input->Special(0)) changed = stepped = Step(+1);
        else if (m_input->Special(1)) changed = stepped = Step(-1);
        else if (!m_thirdPerson && m_input->Special(2)) changed = Frame(+1);
        else if (!m_thirdPerson && m_input->Special(3)) changed = Frame(-1);
        if (m_thirdPerson) {
            // Runs every frame, changed or not, because the explicit target has to follow the
            // moving player.
            Explicit(target);
            return changed;
        }
        // Here the target is handed a subject, so it is told only when the cursor or the framing
        // changes. The ball, or a character that is no longer there, clears the subject.
        if (changed && target) {
            const AiAnimEntity* entity = m_group == kBall ? nullptr : CameraWorld::Get().Character(m_group, m_index);
            if (entity) target->SetSubject(entity, CameraTarget::kSubject);
            else target->Clear();
            target->SetFraming(m_framing);
        }
        (void)stepped;
        return changed;
    }

private:
    bool Allowed(int group, int index) const {
        const CameraWorld& world = CameraWorld::Get();
        if (group == kBall) return !m_thirdPerson;
        // Among the officials index 0 is the referee and the higher ones the linesmen, each
        // allowed by its own setting.
        if (group == kOfficials && ((index == 0 && !m_allowRef) || (index > 0 && !m_allowLinesmen))) return false;
        return world.Character(group, index) != nullptr;
    }
    // The ring runs first team, second team, officials, ball. The walk uses local copies, so the
    // cursor changes only once an allowed entry is found.
    bool Step(int direction) {
        const CameraWorld& world = CameraWorld::Get();
        // At most once round the ring: an empty one leaves the cursor.
        int group = m_group, index = m_index;
        for (int guard = 0; guard < 64; ++guard) {
            if (direction > 0) {
                // Going forward, the ball leads to the first player of the first team; passing the
                // third official brings the group to the ball.
                if (group == kBall) group = kTeam0, index = 0;
                else if (++index >= (group == kOfficials ? 3 : world.GroupSize(group))) ++group, index = 0;
            } else {
                if (group == kTeam0 && index == 0) group = kBall, index = 0;
                else if (group == kBall) group = kOfficials, index = 2;
                else if (--index < 0) --group, index = group == kOfficials ? 2 : world.GroupSize(group) - 1;
            }
            // Stepping back into an empty second team gives index -1. It is turned down here
            // before Character is asked, and the next pass goes on to the first team.
            if (index >= 0 && Allowed(group, index)) {
                m_group = group;
                m_index = index;
                return true;
            }
        }
        return false;
    }
    bool Frame(int wider) {
        static constexpr int kSteps[5] = {4, 5, 8, 9, 10};
        for (int i = 0; i < 5; ++i)
            if (kSteps[i] == m_framing) {
                // Stops at the ends of the table: from 9 a wider step gives 10, and another stays
                // at 10 but still reports a change.
                const int j = std::clamp(i + wider, 0, 4);
                m_framing = kSteps[j];
                return true;
            }
        return false;
    }
    // Leaves the target as it was when the character or its subject data cannot be had.
    void Explicit(CameraTarget* target) const {
        if (target == nullptr || m_group == kBall) return;
        CameraWorld::Subject s;
        const AiAnimEntity* entity = CameraWorld::Get().Character(m_group, m_index);
        if (entity == nullptr || !CameraWorld::Get().GetSubject(entity, &s)) return;
        const float heading = HeadingBetween(s.direction, Vector3());
        // The viewpoint takes the player's x and z but a fixed height of 100. A player facing +z
        // has a heading of 180, which gives a yaw of -90.
        target->SetExplicit(Vector3(s.position.x, 100.0f, s.position.z, 1.0f), Vector3(0.0f, 90.0f - heading, 0.0f),
                            s.position);
    }

    const ManualInput* m_input;
    bool m_thirdPerson, m_allowRef, m_allowLinesmen;
    int m_group = kBall, m_index = 0, m_framing = 9;
};

// ---- makers ----

VectorDamper* MakeStandardVectorDamp(const XmlNode& e, GameCamera*) {
    // Each maker returns a new object that the caller owns.
    return new StandardVectorDamp(CameraXml::Vec(e, "VectorDampCoeff"));
}
VectorDamper* MakeVelocityVectorDamp(const XmlNode& e, GameCamera*) {
    return new VelocityVectorDamp(CameraXml::Vec(e, "Max"), CameraXml::Vec(e, "Acc"));
}
AngleDamper* MakeStandardAngleDamp(const XmlNode& e, GameCamera*) {
    AngleDamper::Settings s;
    s.coefficient = CameraXml::Vec(e, "VectorDampCoeff");
    // The distance settings are read only when this child exists; without it the damper uses one
    // coefficient at any distance.
    if (const XmlNode* d = CameraXml::Child(e, "DistDampCoeff")) {
        s.byDistance = true;
        s.farCoefficient = CameraXml::Vec(*d, "FarDistDampCoeff");
        s.nearDistance = CameraXml::Float(*d, "NearDist", 0.0f);
        s.farDistance = CameraXml::Float(*d, "FarDist", 0.0f);
    }
    return new AngleDamper(s);
}
ScalarDamper* MakeStandardScalarDamp(const XmlNode& e, GameCamera*) {
    // The default coefficient of 1 goes the whole way to the input on each call, which means no
    // smoothing.
    return new ScalarDamper(CameraXml::Float(e, "DampCoeff", 1.0f));
}
VectorBound* MakeStandardVectorBound(const XmlNode& e, GameCamera*) {
    // Filled by position, so the order must match VectorBound: max first, then min.
    return new VectorBound{CameraXml::Vec(e, "BoundMax"), CameraXml::Vec(e, "BoundMin")};
}
CameraComponent* MakeFixedFocal(const XmlNode& e, GameCamera*) { return new FixedFocal(e); }
CameraComponent* MakeManualFocal(const XmlNode& e, GameCamera* o) { return new ManualFocal(e, o); }
CameraComponent* MakeAnimFocalList(const XmlNode& e, GameCamera*) { return new AnimFocalList(e); }
CameraComponent* MakeFocal(const XmlNode& e, GameCamera* o) { return new Focal(e, o); }
CameraComponent* MakeManualToggleFocal(const XmlNode& e, GameCamera*) { return new ManualToggleFocal(e); }
CameraComponent* MakeFixedPan(const XmlNode& e, GameCamera*) { return new FixedPan(e); }
CameraComponent* MakeManualPan(const XmlNode& e, GameCamera* o) { return new ManualPan(e, o); }
CameraComponent* MakeAnimPanList(const XmlNode& e, GameCamera*) { return new AnimPanList(e); }
CameraComponent* MakeTargetPan(const XmlNode& e, GameCamera* o) { return new TargetPan(e, o); }
ManualTargetComponent* MakeStandardManualTarget(const XmlNode& e, GameCamera*) { return new ManualTarget(e, false); }
ManualTargetComponent* MakeThirdPersonManualTarget(const XmlNode& e, GameCamera*) { return new ManualTarget(e, true); }

}  // namespace

// ---- dampers ----

float ScalarDamper::Damp(float input) {
    // The first value after a reset passes straight through, so the output does not slide in from
    // an old one.
    if (m_reset) {
        m_reset = false;
        m_value = input;
    } else {
        // Closes a fixed share of the gap on each call, whatever time has passed. With a
        // coefficient of 0.25, a value of 10 and an input of 20 the results are 12.5 and then
        // 14.375.
        m_value += (input - m_value) * m_coefficient;
    }
    return m_value;
}

Vector3 StandardVectorDamp::Damp(const Vector3& input) {
    if (m_reset) {
        m_reset = false;
        m_value = input;
    } else {
        for (int a = 0; a < 3; ++a) Axis(m_value, a) += (Axis(input, a) - Axis(m_value, a)) * Axis(m_coefficient, a);
    }
    // Only x, y and z are smoothed; w comes from the current input.
    return Vector3(m_value.x, m_value.y, m_value.z, input.w);
}

Vector3 VelocityVectorDamp::Damp(const Vector3& input) {
    if (m_reset) {
        m_reset = false;
        m_position = input;
        m_velocity = Vector3();
        return input;
    }
    // Each axis has its own velocity and limits. Speeds and accelerations are per call, since no
    // frame time enters the sums.
    for (int a = 0; a < 3; ++a) {
        // Taking the absolute values keeps the clamps below in a valid order even when the data
        // gives negative limits.
        const float max = std::fabs(Axis(m_max, a)), acc = std::fabs(Axis(m_acc, a));
        const float d = Axis(input, a) - Axis(m_position, a);
        float& v = Axis(m_velocity, a);
        const float s = d >= 0.0f ? 1.0f : -1.0f, sv = v >= 0.0f ? 1.0f : -1.0f;
        // Normal driving and braking distance use 80 percent of the acceleration, leaving the rest
        // for harder braking. With Max 10 and Acc 5, brake is 4 and the stopping distance 100 / 8
        // = 12.5.
        const float brake = 0.8f * acc;
        // Without braking there is no stopping distance to keep to.
        const float distance = brake > 0.0f ? max * max / (2.0f * brake) : 0.0f;
        // Far from the input, or moving away from it, the axis speeds up towards it. Closer in it
        // slows by v x v / (2 x d), the rate that would stop it on the input: v = 4 with 8 to go
        // gives -1, so v becomes 3. Exactly on the input the velocity is cancelled, which also
        // avoids dividing by zero.
        float accel;
        if (s != sv || std::fabs(d) > distance) accel = brake * s;
        else if (d == 0.0f) accel = -v;
        else accel = -s * std::fabs(v * v / (2.0f * d));
        accel = std::clamp(accel, -acc, acc);
        v = std::clamp(v + accel, -max, max);
        Axis(m_position, a) += v;
    }
    return Vector3(m_position.x, m_position.y, m_position.z, input.w);
}

void AngleDamper::Damp(const CameraFrameRecord& record, CameraOutput* out) {
    // Comes before the reset test, so a reset made during a pause stays pending and the first
    // frame after it is taken over whole.
    if (std::fabs(CameraWorld::Get().ReplayTimeScale()) < 1e-5f) {
        // A paused replay holds the picture.
        if (!m_reset) out->rotation = m_rotation;
        return;
    }
    if (m_reset) {
        m_reset = false;
        m_rotation = out->rotation;
        return;
    }
    Vector3 k = m_settings.coefficient;
    if (m_settings.byDistance) {
        const float d = (record.lookPoint - out->position).Length();
        const float n = m_settings.nearDistance, f = m_settings.farDistance;
        // At Near or closer the plain coefficient stays, and from Far outwards the far one
        // applies. Between them they are mixed: with Near 10, Far 30 and coefficients 0.2 and 0.6,
        // a distance of 20 gives 0.4.
        if (d >= f) k = m_settings.farCoefficient;
        if (d > n && d < f) k = m_settings.coefficient + (m_settings.farCoefficient - m_settings.coefficient) * ((d - n) / (f - n));
    }
    // Moves by a share of the shortest turn, so the seam causes no spin: from 170 towards -170 the
    // difference is 20, and a coefficient of 0.5 gives 180.
    for (int a = 0; a < 3; ++a)
        Axis(m_rotation, a) = WrapAngle(Axis(m_rotation, a) + Axis(k, a) * AngleDifference(Axis(m_rotation, a), Axis(out->rotation, a)));
    out->rotation = m_rotation;
}

Vector3 VectorBound::Clamp(const Vector3& v) const {
    Vector3 r = v;
    // The upper limit is applied last, so it wins if the two are crossed. The w of the input is
    // kept.
    for (int a = 0; a < 3; ++a) Axis(r, a) = std::min(std::max(Axis(v, a), Axis(min, a)), Axis(max, a));
    return r;
}

// ---- the tables ----

namespace ComponentFactory {

using namespace CameraPartMakers;

// Create reads a table until its EOL row, so that row must stay last.
const ComponentFactoryRow<VectorDamper> kStandardVectorDamp[] = {
    {"StandardVectorDamp", MakeStandardVectorDamp, 0, 0},
    {"VelocityVectorDamp", MakeVelocityVectorDamp, 0, 0},
    {"EOL", nullptr, 0, 0},
};
const ComponentFactoryRow<AngleDamper> kStandardAngleDamp[] = {
    {"StandardAngleDamp", MakeStandardAngleDamp, 0, 0},
    {"EOL", nullptr, 0, 0},
};
const ComponentFactoryRow<ScalarDamper> kStandardScalarDamp[] = {
    {"StandardScalarDamp", MakeStandardScalarDamp, 0, 0},
    {"EOL", nullptr, 0, 0},
};
const ComponentFactoryRow<VectorBound> kStandardVectorBound[] = {
    {"StandardVectorBound", MakeStandardVectorBound, 0, 0},
    {"EOL", nullptr, 0, 0},
};
// Only Focal looks at the target; the other rows leave the owner's flags unchanged.
const ComponentFactoryRow<CameraComponent> kFixedFocal[] = {
    {"FixedFocal", MakeFixedFocal, 0, 0},
    {"ManualFocal", MakeManualFocal, 0, 0},
    {"AnimFocalList", MakeAnimFocalList, 0, 0},
    {"Focal", MakeFocal, kFollowsTarget, 0},
    {"ManualToggleFocal", MakeManualToggleFocal, 0, 0},
    {"EOL", nullptr, 0, 0},
};
// FixedPan and FixedShakePan share a maker and behave alike. The odd capitals in MAnualPan do no
// harm, as names are compared without regard to case.
const ComponentFactoryRow<CameraComponent> kFixedPan[] = {
    {"FixedPan", MakeFixedPan, 0, 0},
    {"FixedShakePan", MakeFixedPan, 0, 0},
    {"MAnualPan", MakeManualPan, 0, 0},
    {"AnimPanList", MakeAnimPanList, kAnimList, 0},
    {"TargetPan", MakeTargetPan, kFollowsTarget, 0},
    {"EOL", nullptr, 0, 0},
};
// Also supplies TargetPan's modifier, so a row added here can be used both to place a camera and
// to shift its aim.
const ComponentFactoryRow<CameraComponent> kHeightDollyPos[] = {
    {"HeightDollyPos", MakeHeightDollyPos, kFollowsTarget, 0},
    {"RailPos", MakeRailPos, kFollowsTarget, 0},
    {"AutoOrbital", MakeAutoOrbital, kFollowsTarget, 0},
    {"TargetedOrbital", MakeTargetedOrbital, kFollowsTarget | kChosenTarget, 0},
    {"ManualOrbital", MakeManualOrbital, kFollowsTarget, 0},
    {"DirectionalOrbital", MakeDirectionalOrbital, kFollowsTarget, 0},
    {"VolumeMap", MakeVolumeMap, kFollowsTarget, 0},
    {"FixedPos", MakeFixedPos, 0, 0},
    {"FixedShakePos", MakeFixedShakePos, 0, 0},
    {"ManualPos", MakeManualPos, 0, 0},
    {"FixedPosList", MakeFixedPosList, 0, 0},
    {"AnimPosList", MakeAnimPosList, kAnimList, 0},
    {"EOL", nullptr, 0, 0},
};
const ComponentFactoryRow<ManualTargetComponent> kStandardManualTarget[] = {
    {"StandardManualTarget", MakeStandardManualTarget, kFollowsTarget, 0},
    {"ThirdPersonManualTarget", MakeThirdPersonManualTarget, kFollowsTarget, 0},
    {"EOL", nullptr, 0, 0},
};
// Kept apart from the position table, so a blend cannot be chosen as a TargetPan modifier.
const ComponentFactoryRow<CameraComponent> kBlendPos[] = {
    {"BlendPos", MakeBlendPos, kFollowsTarget, 0},
    {"EOL", nullptr, 0, 0},
};

template <typename T>
T* Create(const ComponentFactoryRow<T>* table, const XmlNode* element, GameCamera* owner) {
    if (element == nullptr) return nullptr;
    // The children are the outer loop, so the first matching child in the document wins, whatever
    // the order of the rows. Children with unknown names are passed over.
    for (const XmlNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
        const char* name = child->NodeName();
        if (name == nullptr) continue;
        for (const ComponentFactoryRow<T>* row = table; std::strcmp(row->name, "EOL") != 0; ++row)
            if (strcasecmp(name, row->name) == 0) {
                // Parts made inside another part come through here with the same owner, so their
                // flags join the mask as well.
                if (owner) owner->AddComponentFlags(row->flags & 7u);
                return row->create(*child, owner);
            }
    }
    return nullptr;
}

// The header only declares the template, so other source files rely on these instantiations. A
// table for a new part type needs its own line here or its users will not link.
template VectorDamper* Create(const ComponentFactoryRow<VectorDamper>*, const XmlNode*, GameCamera*);
template AngleDamper* Create(const ComponentFactoryRow<AngleDamper>*, const XmlNode*, GameCamera*);
template ScalarDamper* Create(const ComponentFactoryRow<ScalarDamper>*, const XmlNode*, GameCamera*);
template VectorBound* Create(const ComponentFactoryRow<VectorBound>*, const XmlNode*, GameCamera*);
template CameraComponent* Create(const ComponentFactoryRow<CameraComponent>*, const XmlNode*, GameCamera*);
template ManualTargetComponent* Create(const ComponentFactoryRow<ManualTargetComponent>*, const XmlNode*, GameCamera*);

}  // namespace ComponentFactory
