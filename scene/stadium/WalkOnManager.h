#pragma once
// The static figures around the pitch that the match AI does not drive:
// people at the touchline and on both teams' benches (manager, assistant,
// physio, substitutes). "config/walkons.xml" names the groups: each places a
// walk-on at every position of its locator, with one of the group's models
// (or the model dressed for the team's bench role), switched between no
// model, a low and a high model by distance. The bench is hidden while a
// cut-scene shows its own people. Made by the match's build (`SetUp`), in the
// scene graph at priority 13, culling every walk-on itself.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/entity/ZelEntity.h"

class RigidMesh;
class WalkOnEntity;
class XmlNode;

class WalkOnManager : public ZelEntity {
public:
    enum Kind : int32_t { kGeneric = 0, kManager = 1, kAssistant = 2, kPhysio = 3, kSubstitutes = 4 };
    static constexpr uint32_t kScenePriority = 13;
    static constexpr const char* kDocument = "config/walkons.xml";
    static constexpr const char* kDirectory = "resources/global/walkons/";
    static constexpr int32_t kSubstituteModels = 3;

    struct Group {
        std::vector<RigidMesh*> models;
        RigidMesh* low = nullptr;
        float distances[3] = {0.0f, 0.0f, 0.0f};  // none, low, high
        int32_t kind = kGeneric;
        int32_t team = 0;
        int32_t placed = 0;
        std::string locator;
    };

    static inline WalkOnManager* ms_WalkOnManager = nullptr;
    // Whether the figures are drawn (off: they are still built, placed and
    // hidden for cut-scenes, but given no level and drawn nowhere).
    static inline bool ms_bDrawFigures = true;

    // Reads the document and places the walk-ons (a missing document places
    // none); the manager joins the scene graph when there is one.
    static WalkOnManager* SetUp();
    static void Destroy();

    explicit WalkOnManager(const XmlNode* root);
    ~WalkOnManager() override;

    // Hides the bench (kinds 1-4) once; again only after ReEnableBench.
    void DisableBench();
    void ReEnableBench();
    bool IsBenchDisabled() const { return m_benchDisabled != 0; }

    // Every walk-on's level, then the split box tests; answers culled (the
    // walk-ons submit themselves).
    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void UpdateCachedValues() override;

    // The level for a distance d minus the camera's focal scale s: the
    // first of none, low, high that is set and not beyond d - s; else
    // nothing below the high distance and the high model beyond.
    static int32_t ChooseLevel(const float distances[3], float d, float s);
    // The face of a team's next substitute walk-on: the race of squad entry
    // 11 + counter (the counter wraps at the squad's substitutes), 0 for a
    // race above 8 or a squad without substitutes; the counter moves on.
    static int32_t NextSubstituteRace(int32_t team, int32_t& counter);
    static const char* SubstituteFace(int32_t race);
    // A bench group's model names: the directory and the label prefix.
    static std::string BenchModelName(int32_t kind, int32_t team, int32_t outfit, int32_t index);

    int32_t GetEntityCount() const { return int32_t(m_entities.size()); }
    WalkOnEntity* GetEntity(int32_t i) const { return m_entities[size_t(i)]; }
    int32_t GetGroupCount() const { return int32_t(m_groups.size()); }
    const Group& GetGroup(int32_t i) const { return m_groups[size_t(i)]; }
    // A random model of the group (none when it has none) and its low model.
    RigidMesh* RandomModel(int32_t group) const;
    // Walk-ons whose boxes were inside the view at the last cull.
    int32_t GetDrawnCount() const { return m_drawn; }

private:
    void ReadGroup(const XmlNode* element);
    void ApplyTextures(WalkOnEntity& walkOn, const Group& group);
    RigidMesh* LoadModel(const std::string& directory, const char* prefix, const std::string& label);

    std::vector<WalkOnEntity*> m_entities;
    std::vector<Group> m_groups;
    int32_t m_benchDisabled = 0;
    int32_t m_drawn = 0;
    int32_t m_substituteCounters[2] = {0, 0};
    bool m_inGraph = false;
};
