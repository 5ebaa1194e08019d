/*
 * Builds a camera's three channels from its definition and runs them over a frame record into one
 * shared output. Two paths lead to that output: Update computes each channel and then smooths its
 * result with the channel's damper, while Snap and EnumerateShots pick numbered variants and pass
 * by the dampers. Channels run in sequence on the same output, so what one writes is there for the
 * next, and the kind decides whether position or pan goes first. ApplyKey stores the shot that a
 * later Snap uses.
 */
#include "camera/camera/CameraDynamics.h"

#include "camera/GameCamera.h"
#include "camera/camera/CameraTarget.h"
#include "camera/camera/CameraXml.h"
#include "core/Xml.h"

namespace {

struct ChannelTables {
    const char* element;
    const ComponentFactoryRow<CameraComponent>* table;
};
// Rows are indexed by channel number, so their order must match the Channel enum: position, pan,
// focal.
constexpr ChannelTables kChannels[3] = {
    {"Crane", ComponentFactory::kHeightDollyPos},
    {"Pan", ComponentFactory::kFixedPan},
    {"Truck", ComponentFactory::kFixedFocal},
};

const XmlNode* FirstOf(const XmlNode& e, const char* a, const char* b) {
    const XmlNode* n = CameraXml::Child(e, a);
    return n ? n : CameraXml::Child(e, b);
}

}  // namespace

std::unique_ptr<CameraDynamics> CameraDynamics::Read(const XmlNode& camera, GameCamera* owner) {
    if (const XmlNode* d = FirstOf(camera, "Dynamics", "DYNAMICS")) return std::make_unique<CameraDynamics>(kStandard, *d, owner);
    if (const XmlNode* d = FirstOf(camera, "ManualDynamics", "MANUALDYNAMICS"))
        return std::make_unique<CameraDynamics>(kManual, *d, owner);
    if (const XmlNode* d = FirstOf(camera, "ManualTargetDynamics", "MANUALTARGETDYNAMICS"))
        return std::make_unique<CameraDynamics>(kManualTarget, *d, owner);
    return nullptr;
}

CameraDynamics::CameraDynamics(Kind kind, const XmlNode& element, GameCamera* owner) : m_kind(kind), m_owner(owner) {
    for (int c = 0; c < 3; ++c) {
        // Without its channel element the component is searched among the
        // dynamics' own children, and the channel has no damper.
        const XmlNode* channel = CameraXml::Child(element, kChannels[c].element);
        const XmlNode* search = channel ? channel : &element;
        CameraComponent* component = ComponentFactory::Create(kChannels[c].table, search, owner);
        // A channel whose own table yields nothing gets a second try with the blend table. If that
        // fails too the slot stays null, which the other methods allow for.
        if (component == nullptr) component = ComponentFactory::Create(ComponentFactory::kBlendPos, search, owner);
        m_channels[c].component.reset(component);
        if (channel == nullptr) continue;
        if (c == kPosition) m_positionDamper.reset(ComponentFactory::Create(ComponentFactory::kStandardVectorDamp, channel, owner));
        if (c == kPan) m_panDamper.reset(ComponentFactory::Create(ComponentFactory::kStandardAngleDamp, channel, owner));
        if (c == kFocal) m_focalDamper.reset(ComponentFactory::Create(ComponentFactory::kStandardScalarDamp, channel, owner));
    }
    // The manual target is read from the dynamics element itself, as it belongs to no single
    // channel.
    if (kind == kManualTarget)
        m_manualTarget.reset(ComponentFactory::Create(ComponentFactory::kStandardManualTarget, &element, owner));
}

CameraDynamics::~CameraDynamics() = default;

// The component writes its raw result first and the damper then smooths it in place. Position and
// focal dampers take a bare value, so their flag is set here; the pan damper is handed the whole
// output instead.
void CameraDynamics::RunChannel(int channel, const CameraFrameRecord& record, CameraOutput* out) {
    // A channel without a component stays as it is: it writes nothing.
    CameraComponent* component = m_channels[channel].component.get();
    if (component == nullptr) return;
    component->Compute(record, out);
    if (channel == kPosition && m_positionDamper) {
        out->position = m_positionDamper->Damp(out->position);
        out->flags |= CameraOutput::kPosition;
    } else if (channel == kPan && m_panDamper) {
        m_panDamper->Damp(record, out);
    } else if (channel == kFocal && m_focalDamper) {
        out->focalLength = m_focalDamper->Damp(out->focalLength);
        out->flags |= CameraOutput::kFocal;
    }
}

// The second channel computes on an output that already holds the first one's result, so swapping
// the calls can change the picture. Focal length comes last for all kinds.
void CameraDynamics::StandardUpdate(const CameraFrameRecord& record, CameraOutput* out) {
    if (m_kind == kManual) {
        RunChannel(kPan, record, out);
        RunChannel(kPosition, record, out);
    } else {
        RunChannel(kPosition, record, out);
        RunChannel(kPan, record, out);
    }
    RunChannel(kFocal, record, out);
}

void CameraDynamics::Update(const CameraFrameRecord& record, CameraOutput* out) {
    if (m_kind == kManualTarget && m_manualTarget && m_manualTarget->Compute()) {
        // The user moved the target: start again from where it now is.
        Reset();
        // The record passed in was filled before the target moved, so a new one is filled for this
        // frame. With no target instance it keeps its defaults: look point at the origin and no
        // flags.
        CameraFrameRecord fresh;
        if (CameraTarget* target = CameraTarget::GetInstance()) {
            target->Update();
            target->Fill(&fresh);
        }
        StandardUpdate(fresh, out);
        return;
    }
    StandardUpdate(record, out);
}

// An empty channel counts as one variant, so it doesn't cancel the combinations of the others: 3
// positions, no pan component and 2 focal lengths still give 3 * 1 * 2 = 6 shots.
int CameraDynamics::Count(int channel, const CameraFrameRecord& record) {
    CameraComponent* component = m_channels[channel].component.get();
    return component ? component->VariantCount(record) : 1;
}

void CameraDynamics::Select(int channel, const CameraFrameRecord& record, int index, CameraOutput* out) {
    if (CameraComponent* component = m_channels[channel].component.get()) component->SelectVariant(record, index, out);
}

void CameraDynamics::Snap(const CameraFrameRecord& record, CameraOutput* out) {
    Reset();
    // The order array holds channel numbers, and the index array is looked up by channel number,
    // so a manual camera's order of 1, 0, 2 still gives each channel its own part of the key.
    const int order[3] = {m_kind == kManual ? kPan : kPosition, m_kind == kManual ? kPosition : kPan, kFocal};
    const uint8_t index[3] = {m_key.position, m_key.pan, m_key.focal};
    for (int c : order) Select(c, record, index[c], out);
}

// Appends to the list without clearing it, with the focal variant changing fastest. Each level
// works on a copy of the output above it, so one variant's writes don't leak into its siblings.
void CameraDynamics::EnumerateShots(const CameraFrameRecord& record, std::vector<CameraShot>* shots) {
    const int outer = m_kind == kManual ? kPan : kPosition, inner = m_kind == kManual ? kPosition : kPan;
    const uint32_t id = m_owner ? uint32_t(m_owner->GetId()) : 0u;
    CameraOutput base;
    for (int i = 0, ni = Count(outer, record); i < ni; ++i) {
        CameraOutput a = base;
        Select(outer, record, i, &a);
        for (int j = 0, nj = Count(inner, record); j < nj; ++j) {
            CameraOutput b = a;
            Select(inner, record, j, &b);
            for (int k = 0, nk = Count(kFocal, record); k < nk; ++k) {
                CameraShot shot;
                shot.output = b;
                Select(kFocal, record, k, &shot.output);
                shot.key.cameraId = id;
                // The outer index belongs to whichever channel ran first: for a manual camera, i =
                // 2 and j = 1 give pan 2 and position 1.
                shot.key.position = uint8_t(outer == kPosition ? i : j);
                shot.key.pan = uint8_t(outer == kPan ? i : j);
                shot.key.focal = uint8_t(k);
                shots->push_back(shot);
            }
        }
    }
}

// The stored key is left alone, so Snap can reset first and still pick the applied shot.
void CameraDynamics::Reset() {
    for (Slot& s : m_channels)
        if (s.component) s.component->Reset();
    if (m_positionDamper) m_positionDamper->Reset();
    if (m_panDamper) m_panDamper->Reset();
    if (m_focalDamper) m_focalDamper->Reset();
    if (m_manualTarget) m_manualTarget->Reset();
}

// A manual target camera ignores keys, so its key stays all zero and Snap picks variant 0 in each
// channel.
void CameraDynamics::ApplyKey(const CameraShotKey& key) {
    if (m_kind == kManualTarget) return;
    m_key = key;
    const uint8_t index[3] = {key.position, key.pan, key.focal};
    for (int c = 0; c < 3; ++c)
        if (m_channels[c].component) m_channels[c].component->SetVariant(index[c]);
    Reset();
}
