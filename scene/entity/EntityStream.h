#pragma once
// Entity streams: a scene file's "ENTITY_LIST" element, whose children each
// describe one entity. The element name gives the entity's type (the type
// table, exact and case-sensitive); the type's factory row creates it; an
// optional "LABEL" child registers it (reference type REF_ENTITY); then the
// stream's owner hears of it (OnEntityCreated). Entities are made in
// document order, so a later one's constructor can find an earlier one by
// label. An unknown element, a type without a create function and a create
// function that answers null leave the child without an entity, a label or
// a call.
//
// Until their entities exist, the types' rows create nothing, except the
// stadium's scenery ("STADIUM_SECTION", "GOAL", "STADIUM_GROUND"): an element
// naming a "MESH" draws that rigid mesh of the stadium's resources
// (scene/StaticMeshEntity.h), any other is drawn as a lit box
// (scene/StaticBoxEntity.h); the vertex-animated props ("VERT_ANIM",
// scene/VertAnimEntity.h); the ball ("BALL", only while none exists), the
// crowd's camera flashes ("FLASH", over the crowd sections loaded so far),
// "FOG", "BREATH", "CLOUD_SHADOW" (scene/stadium/) and "PARTICLE_SYSTEM"
// (scene/ParticleEntity.h). "PITCH" makes nothing: the stadium's ground mesh
// ("STADIUM_GROUND") draws the pitch, and its grass renderer the layers.
#include "render/References.h"

class XmlNode;
class ZelEntity;
class EntityStream;

// The element whose children a stream reads, and the document's name for
// messages.
class XmlStream {
public:
    XmlStream(const XmlNode* node, const char* name) : m_node(node), m_name(name) {}
    const XmlNode* Node() const { return m_node; }
    const char* Name() const { return m_name; }

private:
    const XmlNode* m_node;
    const char* m_name;
};

class EntityStream {
public:
    using Create = ZelEntity* (*)(EntityStream& stream, const XmlNode* element);
    struct TypeName {
        const char* name;
        int typeId;
    };
    struct FactoryRow {
        int typeId;
        References::ReferenceType referenceType;
        Create create;  // null: the type makes nothing
    };
    // Skipped before the factory is asked.
    static constexpr int kLightSetType = 25;

    explicit EntityStream(const XmlStream& stream) : m_stream(stream) {}
    virtual ~EntityStream() = default;
    EntityStream(const EntityStream&) = delete;
    EntityStream& operator=(const EntityStream&) = delete;

    // Every child of the stream's element, in document order.
    void ProcessStream();
    // Adds an entity with ZelEntity::kDynamic to the current scene graph with
    // its type id as priority; others are left for the graph's leaves.
    virtual void OnEntityCreated(ZelEntity* entity, int typeId);

    const XmlStream& Stream() const { return m_stream; }
    // The child being made, during OnEntityCreated.
    const XmlNode* CurrentElement() const { return m_current; }

    // The element name's type id, 0 when the table has none.
    static int TypeIdOf(const char* elementName);
    // The type's factory row, or null.
    static const FactoryRow* FindFactoryRow(int typeId);

private:
    XmlStream m_stream;
    const XmlNode* m_current = nullptr;
};
