#include "render/MeshFactories.h"

// Rigid meshes are not resources yet: their groups hold null entries in their
// place. CreateVertAnimMesh lives with its class (render/VertexAnimMesh.cpp).
Resource* CreateRigidMesh(const XmlNode*, const char*, const char*, const char*) { return nullptr; }
