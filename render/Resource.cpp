/*
 * Reads what a mesh element says of itself and chooses the class that loads each of its files. The
 * base constructor takes volumes and scale from the element. A group first settles one directory,
 * then walks its file entries, asks `MeshKindOf` for the kind and calls the matching factory. Each
 * entry adds one mesh slot and one path, so the two vectors stay in step.
 */
#include "render/Resource.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "render/MeshFactories.h"
#include "render/References.h"

// A null element leaves the mesh without volumes and with the unit rescale.
Resource::Resource(const XmlNode* element, const char* document) {
    if (element == nullptr) return;
    for (const XmlNode* n = element->FirstChild(); n != nullptr; n = n->NextSibling())
        if (std::strcmp(n->NodeName(), "VOLUME") == 0)
            if (Volume* v = Volume::ExtractFromXml(n, document)) m_volumes.emplace_back(v);
    const XmlNode* rescaled = element->SelectSingleNode("RESCALED");
    const XmlNode* scale = element->SelectSingleNode("SCALE");
    // Only the exact word turns rescaling off: "FALSE" does not.
    if ((rescaled != nullptr && std::strcmp(rescaled->NodeValue(), "false") == 0) || scale == nullptr) return;
    float s[3] = {0, 0, 0};
    // Blanks are accepted on either side of a comma, and text after the third number is ignored.
    // "2,4,0.5" gives a rescale of (0.5, 0.25, 2, 1).
    const int n = std::sscanf(scale->NodeValue(), "%f ,%f ,%f", &s[0], &s[1], &s[2]);
    if (n != 3 || s[0] == 0.0f || s[1] == 0.0f || s[2] == 0.0f)
        FatalErrorf("%s: SCALE \"%s\" is not three non-zero numbers", document, scale->NodeValue());
    m_rescale = Vector3(1.0f / s[0], 1.0f / s[1], 1.0f / s[2], 1.0f);
}

MeshKind MeshKindOf(const char* type, const char* path) {
    static const struct {
        const char* type;
        const char* extension;
        MeshKind kind;
    } kKinds[] = {{"RigidMesh", "PRIM", MeshKind::kRigid},
                  {"Mt0AnimSkinnedMesh", "MT0", MeshKind::kMt0AnimSkinned},
                  {"HardAnimSkinnedMesh", "HSM", MeshKind::kHardAnimSkinned},
                  {"ShadAnimSkinnedMesh", "SHAD", MeshKind::kShadAnimSkinned},
                  {"VertAnimMesh", "VAM", MeshKind::kVertAnim}};
    // The extension counts just when there is no type text: an unknown type gives kOther even if
    // the path ends in ".prim". Without a type, "art/car.prim" is compared as "prim" and gives
    // kRigid.
    const char* dot = type == nullptr && path != nullptr ? std::strrchr(path, '.') : nullptr;
    for (const auto& k : kKinds) {
        if (type != nullptr ? std::strcmp(type, k.type) == 0 : dot != nullptr && strcasecmp(dot + 1, k.extension) == 0)
            return k.kind;
    }
    return MeshKind::kOther;
}

MeshGroup::MeshGroup(const XmlNode* element, const char* directory, const char* document) {
    std::string base = directory != nullptr ? directory : "";
    if (const XmlNode* set = element->SelectSingleNode("SET_DIR"); set != nullptr && std::strcmp(set->NodeValue(), ".") != 0)
        base += std::string("/") + set->NodeValue();
    const XmlNode* type = element->SelectSingleNode("TYPE");
    for (const XmlNode* n = element->FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (std::strcmp(n->NodeName(), "LOAD_FILE") != 0) continue;
        const std::string path = base + "/" + n->NodeValue();
        Resource* mesh = nullptr;
        // The type text holds for the whole group; without it, each file's own extension decides,
        // so one group can mix kinds.
        switch (MeshKindOf(type != nullptr ? type->NodeValue() : nullptr, path.c_str())) {
        case MeshKind::kRigid:
            mesh = CreateRigidMesh(element, path.c_str(), base.c_str(), document);
            break;
        case MeshKind::kVertAnim:
            mesh = CreateVertAnimMesh(element, path.c_str(), base.c_str(), document);
            break;
        default:
            break;
        }
        m_meshes.emplace_back(mesh);
        m_paths.push_back(path);
    }
}

Resource* GetRigidMesh(const char* label) {
    const MeshGroup* group = static_cast<const MeshGroup*>(References::ResolveReference(label, References::kMeshGroup));
    return group != nullptr && group->Count() > 0 ? group->Mesh(0) : nullptr;
}
