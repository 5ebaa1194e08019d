#pragma once
// The static stadium made from the stadium's entity list: its sections
// (stands, roofs in their weather variants, the tunnel, the big screen's
// housing, the goals) and its ground (the ground mesh with, on wet days,
// its reflection and dry layers, and the detail layer where the stadium has
// one).
//
// A section draws by its class and variant: only when its class is the one
// the scene shows (`m_sceneSectionType`), a glowing section only while the
// glow switch is on, a roof or the screen's section not from an overhead
// camera, an open roof unless it rains or snows, an overcast roof only
// when it does. Each keeps its element's mesh ("RESOURCES", or "MESH")
// drawn in its element's node ("NODE"; "StadiumNode" or, for the screen,
// "StadiumScreenNode" when none is named).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "render/Renderer.h"
#include "render/Rsm.h"
#include "scene/StaticMeshEntity.h"
#include "scene/entity/ZelEntity.h"

class RigidMesh;
class XmlNode;

// What a section's drawing depends on beyond itself, set by the match.
struct StadiumView {
    // The current camera looks straight down on the pitch.
    bool (*overheadCamera)() = nullptr;
    // The camera director follows open play (the stadium's flags and
    // floodlights are not drawn then).
    bool (*openPlay)() = nullptr;
    // The match's resolved weather (0 clear, 1 overcast, 2 rain, 3 snow).
    int32_t weather = 0;
};

class StadiumSection : public StaticMeshEntity {
public:
    enum SectionClass : int32_t { kStadium = 0, kTunnel = 1, kHighDetailCrowd = 2 };
    enum Variant : int32_t { kPlain = 0, kRoof = 1, kOpenRoof = 2, kOvercastRoof = 3, kScreen = 4, kVariants };

    // The section class the scene shows now (cut-scenes change it).
    static int32_t m_sceneSectionType;
    // The glow switch; on for the whole match.
    static bool ms_glowOn;
    // A section of the stadium is a roof that opens (open or overcast).
    static bool ms_roofOpens;
    static void SetView(const StadiumView& view);
    static const StadiumView& View();

    StadiumSection(const XmlNode* element, const char* document);
    ~StadiumSection() override;

    void SubmitRenderInstances() override;

    // Whether a section of this kind is drawn.
    static bool Shows(int32_t sectionClass, int32_t variant, bool glow, int32_t sceneType, bool glowOn, bool overhead,
                      int32_t weather);

    int32_t Class() const { return m_class; }
    int32_t VariantOf() const { return m_variant; }
    bool Glow() const { return m_glow; }
    // Sections alive of a variant.
    static int Count(int32_t variant);
    static int CountClass(int32_t sectionClass);

private:
    int32_t m_class = kStadium;
    int32_t m_variant = kPlain;
    bool m_glow = false;
};

// The ground round the pitch: the ground mesh always; in rain the
// reflection ("STADIUM_GROUND_REF") and the dry layer ("STADIUM_GROUND_DRY")
// where the stadium has them; the detail layer ("STADIUM_GROUND_DETAIL")
// where it has one. Each list draws in its own node.
class StadiumGroundEntity : public StaticMeshEntity {
public:
    enum List { kReflection, kGround, kDry, kDetail, kLists };
    static constexpr const char* kReflectionMesh = "STADIUM_GROUND_REF";
    static constexpr const char* kDryMesh = "STADIUM_GROUND_DRY";
    static constexpr const char* kDetailMesh = "STADIUM_GROUND_DETAIL";

    StadiumGroundEntity(const XmlNode* element, const char* document);
    ~StadiumGroundEntity() override;

    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    bool HasList(List list) const { return list == kGround || !m_layers[list].empty(); }
    static int Count();

private:
    struct Layer {
        RigidMesh* mesh = nullptr;
        Matrix44 world;
        MeshInstanceData data;
    };
    void AddLayer(List list, const char* meshLabel, const char* nodeLabel);

    Layer m_layerData[kLists];
    std::vector<std::unique_ptr<RenderInstance>> m_layers[kLists];
};
