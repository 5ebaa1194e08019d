#pragma once
// What resource documents make of their meshes: the `Resource` base of every
// loaded mesh (its bounding volumes and rescale vector), and the mesh group
// of a "PRIM_MESH" element, one mesh per listed file, of the class its
// "TYPE" text or file extension names.
#include <memory>
#include <string>
#include <vector>

#include "core/Vector3.h"
#include "render/Renderer.h"
#include "render/Volume.h"

class XmlNode;

class Resource : public Renderer {
public:
    // The element's "VOLUME" children and its rescale: unless "RESCALED" says
    // exactly "false", a "SCALE" of "sx,sy,sz" gives (1/sx, 1/sy, 1/sz, 1). A
    // malformed volume or a scale without three non-zero numbers stops the
    // program naming the document.
    Resource(const XmlNode* element, const char* document);
    ~Resource() override = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    const Vector3& Rescale() const { return m_rescale; }
    int VolumeCount() const { return static_cast<int>(m_volumes.size()); }
    const Volume* GetVolume(int i) const { return m_volumes[static_cast<size_t>(i)].get(); }

private:
    Vector3 m_rescale{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<std::unique_ptr<Volume>> m_volumes;
};

// Mesh classes by "TYPE" text, or by extension (any case) without one.
enum class MeshKind {
    kRigid = 0,           // "RigidMesh", "PRIM"
    kMt0AnimSkinned = 1,  // "Mt0AnimSkinnedMesh", "MT0"
    kHardAnimSkinned = 2, // "HardAnimSkinnedMesh", "HSM"
    kShadAnimSkinned = 3, // "ShadAnimSkinnedMesh", "SHAD"
    kVertAnim = 4,        // "VertAnimMesh", "VAM"
    kOther = 5,
};
// type may be null: the extension of path (after its last '.') decides.
MeshKind MeshKindOf(const char* type, const char* path);

class MeshGroup {
public:
    // From a "PRIM_MESH" element read in `directory`: each "LOAD_FILE" in
    // order, as "%s/%s" of the base directory (the directory itself, or
    // "%s/%s" of it and the "SET_DIR" text unless that is "."). Kinds without
    // a class give null entries, kept so that positions match the files.
    MeshGroup(const XmlNode* element, const char* directory, const char* document);
    MeshGroup(const MeshGroup&) = delete;
    MeshGroup& operator=(const MeshGroup&) = delete;

    int Count() const { return static_cast<int>(m_meshes.size()); }
    // May be null.
    Resource* Mesh(int i) const { return m_meshes[static_cast<size_t>(i)].get(); }
    // The paths the entries were made from, in order.
    const std::vector<std::string>& Paths() const { return m_paths; }

private:
    std::vector<std::unique_ptr<Resource>> m_meshes;
    std::vector<std::string> m_paths;
};

// The first mesh of the group labelled `label` (reference type 1); null when
// there is no such group, it is empty, or its first file made no mesh.
Resource* GetRigidMesh(const char* label);
