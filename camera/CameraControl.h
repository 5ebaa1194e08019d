#pragma once
// What the camera states and the shot chooser ask of the camera manager
// (app/InGameComponents.h): make a camera current by id or by shot, reset
// every camera, find one. The manager publishes itself while it lives;
// tests put their own in its place.
#include <cstdint>

#include "camera/camera/CameraDynamics.h"

class GameCamera;

class CameraControl {
public:
    virtual ~CameraControl() = default;
    // Makes the camera of that id current; an unknown id does nothing.
    virtual void SelectCamera(int32_t id) = 0;
    // The key's camera takes the key's variants and becomes current; an
    // unknown id does nothing.
    virtual void ApplyShot(const CameraShotKey& key) = 0;
    // Resets the target (or lets it choose its followed object again), then
    // every camera's dynamics.
    virtual void ResetCameras(bool resetTarget) = 0;
    virtual GameCamera* FindCamera(int32_t id) const = 0;
    virtual GameCamera* GetCurrentCamera() const = 0;

    // The published manager, or null.
    static CameraControl* Get() { return ms_instance; }
    static void Set(CameraControl* control) { ms_instance = control; }

private:
    static inline CameraControl* ms_instance = nullptr;
};
