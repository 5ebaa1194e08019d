/*
 * Scores the shots that registered cameras offer for a frame and makes the best one current.
 * Register fills the camera list; Choose or ChooseOverTwoFrames then gathers the shots, scores
 * them into m_scores and hands the winner to Apply, which also records its key in m_history. That
 * history feeds back into later choices when repeat avoidance is on. Cameras and history stay
 * until ForgetCameras and ForgetHistory, so a caller clears both between unrelated uses.
 */
#include "camera/CameraShotChooser.h"

#include <cmath>

#include "camera/CameraControl.h"
#include "camera/camera/CameraAngles.h"
#include "core/MathUtil.h"

namespace {

float HorizontalDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool SameKey(const CameraShotKey& a, const CameraShotKey& b) {
    return a.cameraId == b.cameraId && a.position == b.position && a.pan == b.pan && a.focal == b.focal;
}

}  // namespace

void CameraShotChooser::Create() {
    if (ms_instance == nullptr) ms_instance = new CameraShotChooser();
}

void CameraShotChooser::Destroy() {
    delete ms_instance;
    ms_instance = nullptr;
}

// The chooser keeps the bare pointer and does not own it, so a camera must outlive its
// registration. Null is ignored; a camera registered twice offers its shots twice.
void CameraShotChooser::Register(CameraDynamics* dynamics) {
    if (dynamics) m_cameras.push_back(dynamics);
}

bool CameraShotChooser::InHistory(const CameraShotKey& key) const {
    for (const CameraShotKey& k : m_history)
        if (SameKey(k, key)) return true;
    return false;
}

float CameraShotChooser::DistanceTerm(const ShotCriteria& c, float s) {
    if (!c.Has(ShotCriteria::kDistance)) return 1.0f;
    // The term climbs from 0 at 200 cm to 1 at 400 cm: s = 300 gives (300 - 200) / 200 = 0.5.
    if (c.Has(ShotCriteria::kTooClose) && s < kTooClose)
        return s < kTooCloseZero ? 0.0f : (s - kTooCloseZero) / (kTooClose - kTooCloseZero);
    // The far side falls the other way: s = 6000 gives (8000 - 6000) / 4000 = 0.5.
    if (c.Has(ShotCriteria::kTooFar) && s > kTooFar) return s > kTooFarZero ? 0.0f : (kTooFarZero - s) / (kTooFarZero - kTooFar);
    return 1.0f;
}

float CameraShotChooser::AngleTerm(const ShotCriteria& c, const CameraShot& shot, const CameraFrameRecord& record) {
    if (!c.Has(ShotCriteria::kAngle) || !record.Has(CameraFrameRecord::kDirection)) return 0.5f;
    const Vector3 reversed(-record.direction.x, -record.direction.y, -record.direction.z, 0.0f);
    const float heading = CameraAngles::HeadingBetween(reversed, Vector3(0.0f, 0.0f, 0.0f, 0.0f));
    return CameraAngles::AbsAngleDifference(heading, shot.output.rotation.y) < 30.0f ? 1.0f : 0.8f;
}

float CameraShotChooser::RandomTerm(const ShotCriteria& c) {
    MathUtil::gLastSeed = MathUtil::NextSeed(MathUtil::gLastSeed);
    const float value = 1.0f + MathUtil::UniformFromSeed(MathUtil::gLastSeed);
    return ((value - 1.0f) * 0.5f + 0.25f) * c.weight;
}

float CameraShotChooser::Score(const CameraShot& shot, const CameraFrameRecord& record) {
    m_active = m_base;
    // A repeat returns before RandomTerm, so it does not step the shared generator. Its 0 lies
    // below the score of a fresh shot, yet it can still win when all the shots offered are
    // repeats.
    if (m_active.Has(ShotCriteria::kAvoidRepeats) && InHistory(shot.key)) return 0.0f;
    const float d = DistanceTerm(m_active, HorizontalDistance(record.lookPoint, shot.output.position));
    const float a = AngleTerm(m_active, shot, record);
    const float r = RandomTerm(m_active);
    // With d = 1, a = 0.5 and r = 0.5 the score is 4 / 5 = 0.8. The two constant ones shift the
    // scores but do not change their order.
    return (1.0f + d + r + a + 1.0f) / 5.0f;
}

void CameraShotChooser::Apply(const CameraShotKey& key, CameraShotKey* chosen) {
    if (CameraControl* control = CameraControl::Get()) control->ApplyShot(key);
    m_history.push_back(key);
    if (chosen) *chosen = key;
}

bool CameraShotChooser::Choose(const ShotCriteria& criteria, const CameraFrameRecord& record, CameraShotKey* chosen) {
    m_base = m_active = criteria;
    std::vector<CameraShot> shots;
    for (CameraDynamics* d : m_cameras) d->EnumerateShots(record, &shots);
    m_scores.clear();
    int best = -1;
    for (size_t i = 0; i < shots.size(); ++i) {
        m_scores.push_back(Score(shots[i], record));
        if (best < 0 || m_scores[i] > m_scores[size_t(best)]) best = int(i);
    }
    // Nothing offered: the current camera stays.
    if (best < 0) return false;
    Apply(shots[size_t(best)].key, chosen);
    return true;
}

bool CameraShotChooser::ChooseOverTwoFrames(const ShotCriteria& criteria, const CameraFrameRecord& first,
                                            const CameraFrameRecord& second, CameraShotKey* chosen) {
    m_base = m_active = criteria;
    std::vector<CameraShot> a, b;
    for (CameraDynamics* d : m_cameras) {
        // Both lists are filled camera by camera because the loop below pairs a[i] with b[i]. A
        // camera must therefore offer the same shots in the same order for both frames, or
        // unrelated shots would be compared.
        d->EnumerateShots(first, &a);
        d->EnumerateShots(second, &b);
    }
    m_scores.clear();
    int best = -1;
    const Vector3 zero(0.0f, 0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        m_active = m_base;
        float score = 0.0f;
        if (!(m_active.Has(ShotCriteria::kAvoidRepeats) && InHistory(a[i].key))) {
            const float w = CameraAngles::AbsAngleDifference(CameraAngles::HeadingBetween(first.lookPoint, a[i].output.position),
                                                             CameraAngles::HeadingBetween(second.lookPoint, b[i].output.position));
            // The less the heading swings between the two moments the better: 15 degrees give (60
            // - 15) / 60 = 0.75, and 60 or more give 0.
            const float h = w > 60.0f ? 0.0f : (60.0f - w) / 60.0f;
            float l = 1.0f;
            if (m_active.Has(ShotCriteria::kDistance)) {
                const Vector3 u(a[i].output.position.x - first.lookPoint.x, 0.0f, a[i].output.position.z - first.lookPoint.z, 0.0f);
                const Vector3 v(b[i].output.position.x - second.lookPoint.x, 0.0f, b[i].output.position.z - second.lookPoint.z, 0.0f);
                const Vector3 m(second.lookPoint.x + b[i].output.position.x, 0.0f, second.lookPoint.z + b[i].output.position.z, 0.0f);
                const float mm = m.x * m.x + m.z * m.z;
                float t = mm > 0.0f ? -(u.x * m.x + u.z * m.z) / (2.0f * mm) : 0.0f;
                t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
                const Vector3 uv(u.x + t * v.x, 0.0f, u.z + t * v.z, 0.0f);
                l = (DistanceTerm(m_active, HorizontalDistance(u, zero)) + DistanceTerm(m_active, HorizontalDistance(v, zero)) +
                     DistanceTerm(m_active, HorizontalDistance(uv, zero))) /
                    3.0f;
            }
            const float angle = (AngleTerm(m_active, a[i], first) + AngleTerm(m_active, b[i], second)) * 0.5f;
            const float r = RandomTerm(m_active);
            score = (h + l + r + angle + 1.0f) / 5.0f;
        }
        m_scores.push_back(score);
        if (best < 0 || score > m_scores[size_t(best)]) best = int(i);
    }
    if (best < 0) return false;
    // The shot is judged at both moments, but the key applied is the one offered for the first.
    Apply(a[size_t(best)].key, chosen);
    return true;
}
