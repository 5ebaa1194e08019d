#pragma once
// A game camera's dynamics: three channels (position, rotation, focal
// length), each a component with an optional damper, run once a frame into
// the camera's output; the shots it can offer (every combination of its
// channels' variants) and the shot key that picks one.
#include <cstdint>
#include <memory>
#include <vector>

#include "camera/camera/CameraComponent.h"

class GameCamera;
class XmlNode;

struct CameraShotKey {
    uint32_t cameraId = 0;
    uint8_t position = 0, pan = 0, focal = 0;
};

struct CameraShot {
    CameraShotKey key;
    CameraOutput output;
};

class CameraDynamics {
public:
    enum Kind { kStandard, kManual, kManualTarget };

    // The dynamics of a camera definition: from Dynamics, else
    // ManualDynamics, else ManualTargetDynamics; null with none of them.
    static std::unique_ptr<CameraDynamics> Read(const XmlNode& camera, GameCamera* owner);

    CameraDynamics(Kind kind, const XmlNode& element, GameCamera* owner);
    virtual ~CameraDynamics();

    virtual void Update(const CameraFrameRecord& record, CameraOutput* out);
    void Snap(const CameraFrameRecord& record, CameraOutput* out);
    void EnumerateShots(const CameraFrameRecord& record, std::vector<CameraShot>* shots);
    void Reset();
    void ApplyKey(const CameraShotKey& key);

    Kind GetKind() const { return m_kind; }
    const CameraShotKey& GetKey() const { return m_key; }
    bool HasComponent(int channel) const { return m_channels[channel].component != nullptr; }
    bool HasPositionDamper() const { return m_positionDamper != nullptr; }
    bool HasPanDamper() const { return m_panDamper != nullptr; }
    bool HasFocalDamper() const { return m_focalDamper != nullptr; }
    enum Channel { kPosition, kPan, kFocal };

protected:
    void StandardUpdate(const CameraFrameRecord& record, CameraOutput* out);

private:
    struct Slot {
        std::unique_ptr<CameraComponent> component;
    };
    void RunChannel(int channel, const CameraFrameRecord& record, CameraOutput* out);
    int Count(int channel, const CameraFrameRecord& record);
    void Select(int channel, const CameraFrameRecord& record, int index, CameraOutput* out);

    Kind m_kind;
    GameCamera* m_owner;
    Slot m_channels[3];
    std::unique_ptr<VectorDamper> m_positionDamper;
    std::unique_ptr<AngleDamper> m_panDamper;
    std::unique_ptr<ScalarDamper> m_focalDamper;
    std::unique_ptr<ManualTargetComponent> m_manualTarget;
    CameraShotKey m_key;
};
