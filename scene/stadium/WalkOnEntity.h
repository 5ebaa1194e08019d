#pragma once
// One static figure beside the pitch: a person at the touchline or on a
// team's bench, placed at a locator's position, drawn with its high or low
// model or not at all as the walk-on manager chooses by distance, and
// culled by the manager with the other walk-ons. Each model is drawn through
// its own world matrix: the mesh's rescale (its stored units into the
// scene's metres), then the placement.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "render/Renderer.h"
#include "render/Rsm.h"
#include "render/Volume.h"
#include "scene/entity/ZelEntity.h"

class LightSet;
class RenderGraphNode;
class RigidMesh;

class WalkOnEntity : public ZelEntity {
public:
    enum Level : int32_t { kUnchosen = -1, kNothing = 0, kLow = 1, kHigh = 2 };

    WalkOnEntity(const Matrix44& world, int32_t group, RigidMesh* high, RigidMesh* low, RenderGraphNode* node,
                 const LightSet* lights);

    // The manager culls walk-ons itself.
    int CullTest(ViewPort&, CameraGraphics&) override { return kCulled; }
    // The current level's instances (none at level 0).
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    int32_t GetGroup() const { return m_group; }
    bool IsHidden() const { return m_hidden != 0; }
    void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }
    int32_t GetLevel() const { return m_level; }
    // A change of level switches the box and the instances drawn.
    void SetLevel(int32_t level) { m_level = level; }
    // The placement (the locator's frame or position).
    const Matrix44& World() const { return m_world; }
    // What a level's model is drawn through: its rescale, then the placement.
    const Matrix44& ModelWorld(int32_t level) const { return level == kLow ? m_models[0].world : m_models[1].world; }
    // The box of the current level's model (the high model's at level 0).
    const ::Box& Bounds() const { return m_level == kLow ? m_models[0].box : m_models[1].box; }
    bool HasModel(int32_t level) const { return level == kLow ? m_low != nullptr : level == kHigh && m_high != nullptr; }
    const std::vector<std::unique_ptr<RenderInstance>>& Instances(int32_t level) const {
        return level == kLow ? m_models[0].instances : m_models[1].instances;
    }
    RigidMesh* HighModel() const { return m_high; }
    uint32_t Submissions() const { return m_submissions; }

private:
    struct Model {
        Matrix44 world;
        MeshInstanceData data;
        ::Box box;
        std::vector<std::unique_ptr<RenderInstance>> instances;
    };
    void Build(RigidMesh* mesh, RenderGraphNode* node, const LightSet* lights, Model& model);

    Matrix44 m_world;
    int32_t m_group;
    int32_t m_hidden = 0;
    int32_t m_level = kUnchosen;
    RigidMesh* m_high;
    RigidMesh* m_low;
    Model m_models[2];  // low, high
    uint32_t m_submissions = 0;
};
