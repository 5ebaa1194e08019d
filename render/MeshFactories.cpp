#include "render/MeshFactories.h"

#include "render/ResourceFiles.h"
#include "render/RigidMesh.h"

// The file comes from the document's preloads, the ".pri" set or the disc;
// a missing one stops the program naming it.
Resource* CreateRigidMesh(const XmlNode* element, const char* path, const char* directory, const char*) {
    bool owns = true;
    int size = 0;
    char* data = static_cast<char*>(LoadResourceData(path, &owns, &size));
    return new RigidMesh(element, data, static_cast<uint32_t>(size), owns, path, directory);
}

// Vertex-animated meshes are not part of the game yet: their groups hold
// null entries in their place.
Resource* CreateVertAnimMesh(const XmlNode*, const char*, const char*, const char*) { return nullptr; }
