/*
 * Turns the children of an entity list into scene entities. Each element's name picks a creator
 * from a table, and the new entity is labelled, registered with the references and appended to the
 * caller's list. A new type needs only its own row in that table.
 */
#include "scene/EntityStream.h"

#include <cstring>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "render/References.h"
#include "scene/StaticBoxEntity.h"

namespace {

struct EntityType {
    const char* name;
    ZelEntity* (*create)(const XmlNode* element, const char* document);
};

const EntityType kTypes[] = {
    {"STATIC_BOX", [](const XmlNode* e, const char* d) -> ZelEntity* { return new StaticBoxEntity(e, d); }},
};

}  // namespace

void EntityStream::Process(std::vector<ZelEntity*>* created) {
    for (const XmlNode* element = m_list->FirstChild(); element != nullptr; element = element->NextSibling()) {
        const char* type = element->NodeName();
        const EntityType* found = nullptr;
        for (const EntityType& t : kTypes)
            if (std::strcmp(t.name, type) == 0) found = &t;
        // Both checks come before the creator runs, so a refused element never leaves an entity
        // half registered.
        if (found == nullptr) FatalErrorf("%s: no entity type %s", m_document, type);
        const XmlNode* label = element->SelectSingleNode("PLABEL");
        if (label == nullptr) FatalErrorf("%s: a %s has no PLABEL", m_document, type);
        ZelEntity* entity = found->create(element, m_document);
        entity->SetLabel(label->NodeValue());
        References::AddLabel(label->NodeValue(), References::kEntity, entity);
        created->push_back(entity);
    }
}
