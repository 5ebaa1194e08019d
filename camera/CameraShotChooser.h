#pragma once
// The shot chooser: the cameras a state or the replay director registers
// offer every shot they can make (each combination of their channels'
// variants); each shot is scored against the frame record and the criteria
// (distance from the look point, facing along the play, a random share) and
// the best is made current through the camera manager. The keys of the
// shots chosen are kept, so that with repeat avoidance on none is used twice.
#include <cstdint>
#include <vector>

#include "camera/camera/CameraDynamics.h"
#include "camera/camera/CameraFrameRecord.h"

struct ShotCriteria {
    enum Flag : uint32_t {
        kAvoidRepeats = 1u << 0,
        kDistance = 1u << 1,
        kTooClose = 1u << 2,
        kTooFar = 1u << 3,
        kAngle = 1u << 4,
    };
    uint32_t flags = 0x1F;
    float weight = 1.0f;
    bool Has(Flag f) const { return (flags & f) != 0; }
};

class CameraShotChooser {
public:
    // Distances (centimetres) of the distance rule.
    static constexpr float kTooCloseZero = 200.0f, kTooClose = 400.0f, kTooFar = 4000.0f, kTooFarZero = 8000.0f;

    // The one chooser, made with the camera manager (null before).
    static CameraShotChooser* Get() { return ms_instance; }
    static void Create();
    static void Destroy();

    void Register(CameraDynamics* dynamics);
    void ForgetCameras() { m_cameras.clear(); }
    void ForgetHistory() { m_history.clear(); }

    // Scores every registered camera's shots for the record and applies the
    // best (the first of the highest score). False, and nothing applied,
    // when no camera offers a shot.
    bool Choose(const ShotCriteria& criteria, const CameraFrameRecord& record, CameraShotKey* chosen = nullptr);
    // The same, each shot scored at two moments.
    bool ChooseOverTwoFrames(const ShotCriteria& criteria, const CameraFrameRecord& first,
                             const CameraFrameRecord& second, CameraShotKey* chosen = nullptr);

    // The distance term of a distance s (1 without the distance test).
    static float DistanceTerm(const ShotCriteria& criteria, float s);
    // The angle term: 1 when the shot faces within 30 degrees of the
    // frame's direction, 0.8 when not, 0.5 without the test or a direction.
    static float AngleTerm(const ShotCriteria& criteria, const CameraShot& shot, const CameraFrameRecord& record);
    // The random term in [0.25, 0.75) x weight, stepping the shared generator.
    static float RandomTerm(const ShotCriteria& criteria);
    float Score(const CameraShot& shot, const CameraFrameRecord& record);

    const std::vector<CameraShotKey>& GetHistory() const { return m_history; }
    int32_t GetCameraCount() const { return int32_t(m_cameras.size()); }
    const std::vector<float>& GetLastScores() const { return m_scores; }

private:
    bool InHistory(const CameraShotKey& key) const;
    void Apply(const CameraShotKey& key, CameraShotKey* chosen);

    static inline CameraShotChooser* ms_instance = nullptr;
    std::vector<CameraDynamics*> m_cameras;
    std::vector<CameraShotKey> m_history;
    ShotCriteria m_base, m_active;
    std::vector<float> m_scores;
};
