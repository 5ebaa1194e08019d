#pragma once
// The mesh classes a mesh group makes, by kind: each takes the "PRIM_MESH"
// element, the file's path, the group's base directory and the document's
// name (for messages), and answers the new mesh, or null while its class is
// not part of the game.
class Resource;
class XmlNode;

Resource* CreateRigidMesh(const XmlNode* element, const char* path, const char* directory, const char* document);
Resource* CreateVertAnimMesh(const XmlNode* element, const char* path, const char* directory, const char* document);
