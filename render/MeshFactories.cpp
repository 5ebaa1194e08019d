#include "render/MeshFactories.h"

// Neither class is built yet: their groups hold null entries in their place.
Resource* CreateRigidMesh(const XmlNode*, const char*, const char*, const char*) { return nullptr; }
Resource* CreateVertAnimMesh(const XmlNode*, const char*, const char*, const char*) { return nullptr; }
