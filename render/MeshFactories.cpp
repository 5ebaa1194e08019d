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

// CreateVertAnimMesh lives with its class (render/VertexAnimMesh.cpp).
