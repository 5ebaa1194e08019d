#pragma once
// Rigid meshes: the drawables a PRIM_MESH element makes from a PRIM file
// (render/MeshData.h). Each "tic" block is paired with the next SUB_MESH
// element (the last one serves every block past the list), and gets the
// mesh renderer its shader's GFX_RESOURCE kind asks for; two-colour
// ("_2RGBA") shaders take the file's "rgb" blocks in turn as their colour
// blocks. A mesh is drawn only through its renderers: the scene files a
// render instance for each.
//
// Sub-meshes of kinds no renderer draws (0 "Undefined", 5 "Lit_Rsm", 19 the
// crowd's, unknown names) get none, so the list may be shorter than the
// file's "tic" blocks. The scene's own renderer classes (kinds 9 to 14 and
// 16 to 18) come through factories the scene registers at start-up.
//
// A block our renderers cannot walk, or a file cut short, stops the program
// naming the file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/Resource.h"

class XmlNode;
struct UpdateLightingInitData;

// Makes a scene renderer for a sub-mesh: element, base directory, the "tic"
// payload, the colour block (may be empty), the shader name the kind was
// chosen by.
using MeshRendererFactory = Renderer* (*)(const XmlNode* element, const char* directory, char* meshData,
                                          UpdateLightingInitData* colours, const char* shaderName);

class RigidMesh : public Resource {
public:
    // Renderer kinds by GFX_RESOURCE index.
    enum Kind : uint16_t {
        kPreLit = 1, kPreLitTex = 2, kPreLitTexSuperSample4 = 3, kPreLitSpecTex = 4, kLit = 5, kLitTex = 6,
        kPreLitTex2Pass = 7, kLitTex2Pass = 8, kGroundDetail = 15, kKinds = 21
    };

    // The "PRIM_MESH" element (its volumes and rescale too), the loaded file
    // (freed with the mesh when owned; it must lie in the arena), its name
    // for messages and the base directory the shaders' textures are read
    // from.
    RigidMesh(const XmlNode* element, char* data, uint32_t size, bool ownsData, const char* name,
              const char* directory);
    // A mesh of no renderers over data of its creator's, which it now owns;
    // the creator appends the renderers.
    RigidMesh(const XmlNode* element, char* data);
    ~RigidMesh() override;
    RigidMesh(const RigidMesh&) = delete;
    RigidMesh& operator=(const RigidMesh&) = delete;

    void Draw(CameraGraphics&, DrawList&, TextureList*, void*) override {}
    int16_t GetShaderId() const override { return 0; }
    uint32_t GetInstanceId() const override { return 0; }
    bool IsFirstPass() const override { return false; }
    bool IsSecondPass() const override { return false; }

    const std::vector<Renderer*>& Renderers() const { return m_renderers; }
    // Takes ownership.
    void AddRenderer(Renderer* renderer) { m_renderers.push_back(renderer); }
    const XmlNode* Element() const { return m_element; }
    // The box of every renderer's positions in the file's units (w = 1);
    // false when the mesh has no renderer to bound.
    bool GetBounds(float min[4], float max[4]) const;

    // The scene's renderer for a kind (9 to 14, 16 to 18); null forgets it.
    static void SetSceneRenderer(uint16_t kind, MeshRendererFactory factory);
    // The renderer made for a sub-mesh of the kind; null for a kind no
    // renderer draws.
    static Renderer* MakeRenderer(uint16_t kind, const XmlNode* element, const char* directory, char* meshData,
                                  UpdateLightingInitData* colours, const char* shaderName);
    // The shader name that chooses the kinds of a mesh's sub-meshes in place
    // of their own ("ARTIST_LABEL" "STADIUM_GROUND_REF": "GroundReflection");
    // null for none.
    static const char* OverrideShaderName(const char* artistLabel);

private:
    const XmlNode* m_element;
    std::vector<Renderer*> m_renderers;
    std::vector<std::unique_ptr<UpdateLightingInitData>> m_colourBlocks;
    char* m_data = nullptr;
};
