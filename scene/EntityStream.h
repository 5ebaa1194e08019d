#pragma once
// Reads an "ENTITY_LIST" element: each child element is an entity whose
// element name is its type; the entity is created by type and registered
// under its "PLABEL" as reference type 7. The types are ours (the stadium
// documents are made with the game), so an unknown type or a missing label
// stops the program naming the document.
//
// Types:
//   "STATIC_BOX": scenery drawn as a lit box (scene/StaticBoxEntity.h).
#include <vector>

class XmlNode;
class ZelEntity;

class EntityStream {
public:
    EntityStream(const XmlNode* entityList, const char* document) : m_list(entityList), m_document(document) {}
    // Creates every entity, in document order, appending each to created.
    void Process(std::vector<ZelEntity*>* created);

private:
    const XmlNode* m_list;
    const char* m_document;
};
