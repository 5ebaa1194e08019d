#pragma once
// The parts of a game camera's dynamics: components, which write one channel
// (position, rotation or focal length) of the output from the frame record,
// and dampers, which smooth a channel. Both are made by element name from
// the factory tables below (names compared without regard to case); a row's
// flags tell the owner camera that the component plays an animation list
// (bit 0), follows the camera target (bit 1) or is aimed at a chosen target
// (bit 2).
#include <cstdint>

#include "camera/camera/CameraFrameRecord.h"
#include "core/Vector3.h"

class GameCamera;
class XmlNode;

class CameraComponent {
public:
    virtual ~CameraComponent() = default;
    virtual void Compute(const CameraFrameRecord& record, CameraOutput* out) = 0;
    virtual void Reset() {}
    virtual void SetVariant(int) {}
    virtual int VariantCount(const CameraFrameRecord&) { return 1; }
    virtual void SelectVariant(const CameraFrameRecord& record, int, CameraOutput* out) { Compute(record, out); }
};

// The manual target of the manual-target dynamics: true when the user moved
// the camera target this frame.
class ManualTargetComponent {
public:
    virtual ~ManualTargetComponent() = default;
    virtual bool Compute() = 0;
    virtual void Reset() = 0;
};

class ScalarDamper {
public:
    explicit ScalarDamper(float coefficient) : m_coefficient(coefficient) {}
    float Damp(float input);
    void Reset() { m_reset = true; }

private:
    float m_coefficient;
    float m_value = 0.0f;
    bool m_reset = true;
};

class VectorDamper {
public:
    virtual ~VectorDamper() = default;
    virtual Vector3 Damp(const Vector3& input) = 0;
    virtual void Reset() = 0;
};

// Per axis value + (input - value) x coefficient.
class StandardVectorDamp : public VectorDamper {
public:
    explicit StandardVectorDamp(const Vector3& coefficient) : m_coefficient(coefficient) {}
    Vector3 Damp(const Vector3& input) override;
    void Reset() override { m_reset = true; }

private:
    Vector3 m_coefficient, m_value;
    bool m_reset = true;
};

// Closes on the input at a speed up to Max, accelerating by up to Acc, and
// brakes to stop on it.
class VelocityVectorDamp : public VectorDamper {
public:
    VelocityVectorDamp(const Vector3& max, const Vector3& acc) : m_max(max), m_acc(acc) {}
    Vector3 Damp(const Vector3& input) override;
    void Reset() override { m_reset = true; }
    const Vector3& GetVelocity() const { return m_velocity; }

private:
    Vector3 m_max, m_acc, m_position, m_velocity;
    bool m_reset = true;
};

// Works on the whole output record: the rotation moves towards the output's
// by a coefficient, which may depend on the distance to the look point.
class AngleDamper {
public:
    struct Settings {
        Vector3 coefficient;
        bool byDistance = false;
        Vector3 farCoefficient;
        float nearDistance = 0.0f, farDistance = 0.0f;
    };
    explicit AngleDamper(const Settings& settings) : m_settings(settings) {}
    void Damp(const CameraFrameRecord& record, CameraOutput* out);
    void Reset() { m_reset = true; }

private:
    Settings m_settings;
    Vector3 m_rotation;
    bool m_reset = true;
};

struct VectorBound {
    Vector3 max, min;
    Vector3 Clamp(const Vector3& v) const;
};

// A row of a factory table; a table ends with the row named "EOL".
template <typename T>
struct ComponentFactoryRow {
    char name[36];
    T* (*create)(const XmlNode& element, GameCamera* owner);
    uint32_t flags;
    uint32_t reserved;
};

namespace ComponentFactory {

enum : uint32_t { kAnimList = 1u << 0, kFollowsTarget = 1u << 1, kChosenTarget = 1u << 2 };

extern const ComponentFactoryRow<VectorDamper> kStandardVectorDamp[];
extern const ComponentFactoryRow<AngleDamper> kStandardAngleDamp[];
extern const ComponentFactoryRow<ScalarDamper> kStandardScalarDamp[];
extern const ComponentFactoryRow<VectorBound> kStandardVectorBound[];
extern const ComponentFactoryRow<CameraComponent> kFixedFocal[];
extern const ComponentFactoryRow<CameraComponent> kFixedPan[];
extern const ComponentFactoryRow<CameraComponent> kHeightDollyPos[];
extern const ComponentFactoryRow<ManualTargetComponent> kStandardManualTarget[];
extern const ComponentFactoryRow<CameraComponent> kBlendPos[];

// The first child of the element whose name matches a row makes the part;
// null when none does. The row's flags join the owner's mask.
template <typename T>
T* Create(const ComponentFactoryRow<T>* table, const XmlNode* element, GameCamera* owner);

}  // namespace ComponentFactory
