/*
 * Drives a camera each frame and turns its shot into the clip planes used for visibility tests.
 * Update and Snap fill a frame record from the shared camera target, let the dynamics turn it into
 * an output, pass that through Apply to the graphics camera, and finish with SyncView. That last
 * step ends in LookAt, which rebuilds the planes, so IsBoxInView answers for the latest accepted
 * aim. The built-in camera stops at SyncView's first test, and LookAt, Follow and SetFieldOfView
 * move its view instead. A file-wide pointer holds the current camera without owning it.
 */
#include "camera/GameCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "camera/camera/CameraGraphics.h"
#include "camera/camera/CameraTarget.h"
#include "camera/camera/CameraXml.h"
#include "core/Xml.h"

namespace {

// Camera definitions place in centimetres; the view the match reads is in
// metres.
constexpr float kMetresPerUnit = 0.01f;
constexpr uint8_t kNoDepthFormat = 49;

GameCamera gBroadcastView;
GameCamera* gCurrent = &gBroadcastView;

// Tries the first spelling, then the second, because XML element names are case-sensitive. Null
// when neither child exists.
const XmlNode* FirstOf(const XmlNode& e, const char* a, const char* b) {
    const XmlNode* n = CameraXml::Child(e, a);
    return n ? n : CameraXml::Child(e, b);
}

}  // namespace

GameCamera* GameCamera::GetCurrent() { return gCurrent; }

void GameCamera::SetCurrent(GameCamera* camera) { gCurrent = camera; }

GameCamera::GameCamera() : GameCamera(CameraContext()) {}

// With the default view plane of about 3.19 by 2.40 cm and a focal length of 3.5 cm, the vertical
// field of view is 2 * atan(1.2 / 3.5), about 0.66 radians, and the aspect about 1.33.
GameCamera::GameCamera(const CameraContext& context)
    : m_fieldOfView(2.0f * std::atan(0.5f * kViewPlaneHeight / kFocalLength)),
      m_aspect(kViewPlaneWidth / kViewPlaneHeight),
      m_graphics(std::make_unique<CameraGraphics>(this, context.width, context.height,
                                                  context.hasDepthBuffer ? context.depthFormat : kNoDepthFormat)) {
    m_graphics->SetPosition(Vector3(0.0f, 0.0f, 1000.0f, 1.0f));
    m_graphics->Update();
    // The planes have no initial values of their own, so they must be built here before any
    // visibility test.
    BuildPlanes();
}

GameCamera::GameCamera(const Vector3& viewDirection) : GameCamera() { SetViewDirection(viewDirection); }

// A camera that dies while current hands over to the built-in view, so the current pointer is not
// left dangling.
GameCamera::~GameCamera() {
    if (gCurrent == this) gCurrent = &gBroadcastView;
}

std::unique_ptr<GameCamera> GameCamera::Read(const CameraContext& context, const XmlNode& element, const char* name) {
    std::unique_ptr<GameCamera> camera(new GameCamera(context));
    GameCamera& c = *camera;
    // Must be set before SyncView at the end, which does nothing for a camera without a
    // definition.
    c.m_defined = true;
    // Cuts the name to 31 characters and always terminates it; a null name becomes an empty one.
    std::snprintf(c.m_name, sizeof c.m_name, "%s", name ? name : "");
    // Cleared before the dynamics are read: they are handed this camera, and flags added during
    // the read would be lost if this came later.
    c.m_componentMask = 0;
    c.m_id = CameraXml::IntAttribute(element, "name", kDefaultId);
    c.m_replayId = CameraXml::IntAttribute(element, "replayName", 0);
    c.m_manualReplay = CameraXml::Has(element, "ManualReplay");
    if (const XmlNode* states = CameraXml::Child(element, "InGame"))
        for (const XmlNode* s = states->FirstChild(); s != nullptr; s = s->NextSibling()) c.m_inGameStates.emplace_back(s->NodeName());
    c.m_dynamics = CameraDynamics::Read(element, &c);
    if (const XmlNode* g = FirstOf(element, "Graphics", "GRAPHICS")) {
        c.m_graphics->SetNearFar(CameraXml::Float(*g, "Near", CameraGraphics::kDefaultNear),
                                CameraXml::Float(*g, "Far", CameraGraphics::kDefaultFar));
        // The definition's sizes are multiplied by 2.54 to give centimetres, and the fallbacks
        // match the built-in view plane.
        c.m_graphics->SetViewPlane(CameraXml::Float(*g, "ViewPlaneWidth", 1.257f) * 2.54f,
                                  CameraXml::Float(*g, "ViewPlaneHeight", 0.945f) * 2.54f);
        if (const XmlNode* d = CameraXml::Child(*g, "DisableScreenAspectRatio")) {
            const XmlNode* w = d->GetAttribute("viewWidth");
            const XmlNode* h = d->GetAttribute("viewHeight");
            c.m_graphics->DisableScreenAspectRatio(w ? w->AttributeFloatValue() : 0.0f, h ? h->AttributeFloatValue() : 0.0f);
        }
    }
    c.m_graphics->SetPosition(Vector3(0.0f, 0.0f, 1000.0f, 1.0f));
    c.m_graphics->SetRotation(0.0f, 0.0f, 0.0f);
    c.m_graphics->Update();
    c.m_overhead = CameraXml::Has(element, "OverHead");
    // Gives the camera a valid view in metres before its first Update or Snap: 1000 units along z
    // become 10 m.
    c.SyncView();
    return camera;
}

// Mirroring is applied as a shot is written, so a changed mirror flag shows only with the next
// output. A rotation of (10, 30, 5) is stored as (10, -30, -5) when mirrored; pitch is unchanged.
void GameCamera::Apply(const CameraOutput& out) {
    // A channel that wrote nothing keeps the last frame's value.
    if (out.Has(CameraOutput::kPosition))
        m_graphics->SetPosition(m_mirrored ? Vector3(-out.position.x, out.position.y, out.position.z, 1.0f) : out.position);
    if (out.Has(CameraOutput::kRotation)) {
        const float sign = m_mirrored ? -1.0f : 1.0f;
        m_graphics->SetRotation(out.rotation.x, sign * out.rotation.y, sign * out.rotation.z);
    }
    if (out.Has(CameraOutput::kFocal)) m_graphics->SetFocalLength(out.focalLength);
}

void GameCamera::SyncView() {
    // The built-in camera's view is the broadcast view LookAt and Follow aim.
    if (!m_defined) return;
    const Vector3 p = m_graphics->GetPosition() * kMetresPerUnit;
    const Vector3 d = m_graphics->ViewDirection();
    // Field of view and aspect are stored before LookAt because its plane rebuild reads both.
    m_fieldOfView = 2.0f * std::atan(0.5f * m_graphics->ViewPlaneHeight() / m_graphics->FocalLength());
    m_aspect = m_graphics->ViewPlaneWidth() / m_graphics->ViewPlaneHeight();
    LookAt(Vector3(p.x, p.y, p.z, 1.0f), Vector3(p.x + d.x, p.y + d.y, p.z + d.z, 1.0f));
}

// Without a target the dynamics still run, on a record left as constructed.
void GameCamera::Update() {
    CameraFrameRecord record;
    if (const CameraTarget* target = CameraTarget::GetInstance()) target->Fill(&record);
    if (m_dynamics) {
        CameraOutput out;
        m_dynamics->Update(record, &out);
        Apply(out);
    }
    m_graphics->Update();
    SyncView();
}

void GameCamera::Snap() {
    CameraTarget* target = CameraTarget::GetInstance();
    if (target == nullptr) {
        ResetDynamics();
        return;
    }
    CameraFrameRecord record;
    // When either of these two mask bits is set, the target is updated first, so the record filled
    // next holds its new state.
    if (m_componentMask & 6u) target->Update();
    target->Fill(&record);
    if (m_dynamics) {
        CameraOutput out;
        m_dynamics->Snap(record, &out);
        Apply(out);
    } else {
        // With no dynamics the graphics camera gets a fixed pose; the built-in camera's own view
        // in metres is not touched by it.
        m_graphics->SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        m_graphics->SetRotation(0.0f, 90.0f, 0.0f);
        m_graphics->SetFocalLength(3.5f);
    }
    m_graphics->Update();
    SyncView();
}

void GameCamera::ResetDynamics() {
    if (m_dynamics) m_dynamics->Reset();
}

Vector3 GameCamera::GetShownPosition() const { return m_graphics->GetPosition(); }

Vector3 GameCamera::GetShownRotation() const {
    return Vector3(m_graphics->Pitch(), m_graphics->Yaw(), m_graphics->Roll());
}

float GameCamera::GetShownFocalLength() const { return m_graphics->FocalLength(); }

float GameCamera::GetViewPlaneWidth() const { return m_graphics->ViewPlaneWidth(); }

float GameCamera::GetViewPlaneHeight() const { return m_graphics->ViewPlaneHeight(); }

// The text numbers do not follow the order of the replay ids, so each is listed. A definition
// without a replay name has id 0 and takes the default.
int32_t GameCamera::GetReplayNameText() const {
    switch (m_replayId) {
        case 1: return 871;
        case 2: return 869;
        case 3: return 868;
        case 4: return 870;
        default: return 489;
    }
}

void GameCamera::LookAt(const Vector3& position, const Vector3& lookPoint) {
    // Written as a negated test so that a NaN distance is refused along with a zero one.
    if (!((lookPoint - position).LengthSquared() > 0.0f)) return;
    m_position = Vector3(position.x, position.y, position.z, 1.0f);
    m_lookPoint = Vector3(lookPoint.x, lookPoint.y, lookPoint.z, 1.0f);
    BuildPlanes();
}

void GameCamera::SetFieldOfView(float fieldOfView, float aspect) {
    // Half the view must stay short of a right angle for the side planes.
    if (!(fieldOfView > 0.0f && fieldOfView < 3.1f && aspect > 0.0f && std::isfinite(aspect))) return;
    m_fieldOfView = fieldOfView;
    m_aspect = aspect;
    BuildPlanes();
}

// Field of view and aspect keep their last values; only the aim and the following state are reset.
void GameCamera::Reset() {
    LookAt(kBroadcastPosition, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    m_following = false;
}

void GameCamera::Follow(const Vector3& ball, float seconds) {
    Vector3 target = ball;
    // At 0.02 s a frame the share is 0.08, so a ball 10 m from the look point draws it 0.8 m
    // closer. The clamp prevents overshoot on frames longer than 0.25 s.
    if (m_following) target = m_lookPoint + (ball - m_lookPoint) * std::clamp(kFollowRate * seconds, 0.0f, 1.0f);
    m_following = true;
    LookAt(m_position, target);
}

// The side normals are not unit length, so their distances are scaled and only the sign counts.
void GameCamera::BuildPlanes() {
    const Vector3 forward = (m_lookPoint - m_position).Normalised();
    // Straight up or down there is no horizon to keep level: the pitch's x
    // is the picture's side.
    Vector3 right = Vector3(0.0f, 1.0f, 0.0f).Cross(forward);
    right = right.LengthSquared() > 1e-12f ? right.Normalised() : Vector3(1.0f, 0.0f, 0.0f);
    const Vector3 up = forward.Cross(right);
    const float tanY = std::tan(0.5f * m_fieldOfView), tanX = tanY * m_aspect;
    // Each plane keeps what lies on its inner side positive; the side planes
    // pass through the camera's position.
    const Vector3 normals[5] = {forward, forward * tanX + right, forward * tanX - right, forward * tanY + up,
                                forward * tanY - up};
    for (int i = 0; i < 5; ++i) {
        m_planes[i].normal = Vector3(normals[i].x, normals[i].y, normals[i].z, 0.0f);
        m_planes[i].offset = -m_planes[i].normal.Dot(m_position);
    }
    // The forward normal is unit length, so this shifts the plane by exactly the near distance: a
    // point less than 0.01 m ahead of the camera comes out negative.
    m_planes[0].offset -= kNear;
}

// Needs low no greater than high on each axis. The test is conservative: a box beyond the edge
// where two planes meet can pass both and still be unseen. No plane limits the far distance.
bool GameCamera::IsBoxInView(const Vector3& low, const Vector3& high) const {
    for (const Plane& plane : m_planes) {
        // The corner farthest along the plane's normal: when even it lies
        // outside, all eight do.
        const Vector3 corner(plane.normal.x >= 0.0f ? high.x : low.x, plane.normal.y >= 0.0f ? high.y : low.y,
                             plane.normal.z >= 0.0f ? high.z : low.z, 1.0f);
        if (plane.Distance(corner) < 0.0f) return false;
    }
    return true;
}
