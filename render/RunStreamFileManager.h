#pragma once
// The registry of run-stream files and composite-mesh data, made at start-up
// and emptied by the front end: raw file data registered by normalised path
// and label, for the mesh code to pick up by name. Each registration makes a
// `ResourceFileEntry`.
#include <cstdint>

#include "core/ResourceManager.h"

class XmlNode;

// One registered file: its bytes and their kind. The entry frees the bytes
// when it owns them; chunk and preloaded data belong to their chunk file and
// are never freed here.
class ResourceFileEntry {
public:
    // Owned data is a main-heap block; size is then its byte count, else 0.
    ResourceFileEntry(void* data, int32_t type, uint32_t size, bool owned)
        : data(data), type(type), size(owned ? size : 0), m_owned(owned) {}
    virtual ~ResourceFileEntry();
    ResourceFileEntry(const ResourceFileEntry&) = delete;
    ResourceFileEntry& operator=(const ResourceFileEntry&) = delete;

    void* data;
    int32_t type;   // 0 for "COMP_MESH", -1 for any other type name
    uint32_t size;  // bytes owned; 0 when the data is someone else's

private:
    bool m_owned;  // an empty file's block is owned with a size of 0
};

class RunStreamFileManager : public ResourceManager {
public:
    static RunStreamFileManager* m_pInstance;

    // 0 for "COMP_MESH", -1 otherwise.
    static int32_t TypeFromName(const char* typeName);

    // A COMP_MESH element read in `directory`: each FILENAME under
    // directory + PATH, loaded whole (a preloaded copy when there is one) and
    // registered under its normalised path with the LABEL text. A name
    // registered already keeps its first entry. A missing PATH or LABEL
    // stops the program naming the document.
    void AddFileList(const XmlNode* element, const char* directory, const char* typeName, const char* document);
    // The file loaded whole and registered; null when the name is taken.
    ResourceFileEntry* AddFile(const char* path, const char* label, const char* typeName);
    // Data already in memory, registered as it is; size is the bytes the
    // entry owns (0: none). Null when the name is taken; owned data is then
    // freed.
    ResourceFileEntry* AddData(void* data, const char* path, const char* label, int32_t type, uint32_t size);

    // The entry registered under the path (normalised), or null.
    ResourceFileEntry* FindEntry(const char* path);

    void DestroyResource(void* handle) override;

private:
    ResourceFileEntry* Register(ResourceFileEntry* entry, const char* path, const char* label);
};
