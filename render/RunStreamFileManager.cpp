/*
 * Loads raw file data or adopts it from memory, wraps it in entries and registers them by
 * normalised path. The three adding methods all end in Register, which either hands the entry to
 * the manager or deletes it. FindEntry normalises its path the same way, so both sides work with
 * the same key.
 */
#include "render/RunStreamFileManager.h"

#include <cstring>
#include <string>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/PathString.h"
#include "core/Xml.h"
#include "render/ResourceFiles.h"

RunStreamFileManager* RunStreamFileManager::m_pInstance = nullptr;

ResourceFileEntry::~ResourceFileEntry() {
    if (m_owned && data != nullptr) Free(data);
}

int32_t RunStreamFileManager::TypeFromName(const char* typeName) {
    return typeName != nullptr && std::strcmp(typeName, "COMP_MESH") == 0 ? 0 : -1;
}

void RunStreamFileManager::DestroyResource(void* handle) {
    // A handle missing from the ownership map is ignored. The flag decides whether the entry
    // itself is deleted; its record goes either way.
    auto owned = m_owned.find(handle);
    if (owned == m_owned.end()) return;
    if (owned->second) delete static_cast<ResourceFileEntry*>(handle);
    m_owned.erase(owned);
}

ResourceFileEntry* RunStreamFileManager::Register(ResourceFileEntry* entry, const char* path, const char* label) {
    char name[PathStringBase::kMaxLength + 1];
    // Every entry is the manager's: a shared block freed whole would leave
    // the files the entries own behind.
    if (!NormalisePath(path, name, sizeof name) || !Add(entry, name, label, true)) {
        // Deleting the entry also frees the data it owns, so after a null return a caller must not
        // touch a block it passed in as owned.
        delete entry;
        return nullptr;
    }
    return entry;
}

void RunStreamFileManager::AddFileList(const XmlNode* element, const char* directory, const char* typeName,
                                       const char* document) {
    const XmlNode* path = element->SelectSingleNode("PATH");
    const XmlNode* label = element->SelectSingleNode("LABEL");
    if (path == nullptr || label == nullptr)
        FatalErrorf("%s: a COMP_MESH has no %s", document, path == nullptr ? "PATH" : "LABEL");
    // Directory and PATH are joined as they stand; a slash is added only before the file name.
    // "data/" with "mesh" and "a.bin" gives "data/mesh/a.bin".
    const std::string base = std::string(directory != nullptr ? directory : "") + path->NodeValue();
    const int32_t type = TypeFromName(typeName);
    for (const XmlNode* n = element->FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (std::strcmp(n->NodeName(), "FILENAME") != 0) continue;
        const std::string file = base + "/" + n->NodeValue();
        bool owns = true;
        int size = 0;
        void* data = LoadResourceData(file.c_str(), &owns, &size);
        Register(new ResourceFileEntry(data, type, static_cast<uint32_t>(size), owns), file.c_str(),
                 label->NodeValue());
    }
}

ResourceFileEntry* RunStreamFileManager::AddFile(const char* path, const char* label, const char* typeName) {
    int size = 0;
    void* data = LoadFile_func(nullptr, path, &size);
    return Register(new ResourceFileEntry(data, TypeFromName(typeName), static_cast<uint32_t>(size), true), path,
                    label);
}

ResourceFileEntry* RunStreamFileManager::AddData(void* data, const char* path, const char* label, int32_t type,
                                                 uint32_t size) {
    // A size of 0 marks the data as borrowed: the entry keeps the pointer but does not free it.
    return Register(new ResourceFileEntry(data, type, size, size != 0), path, label);
}

ResourceFileEntry* RunStreamFileManager::FindEntry(const char* path) {
    char name[PathStringBase::kMaxLength + 1];
    if (!NormalisePath(path, name, sizeof name)) return nullptr;
    return static_cast<ResourceFileEntry*>(Find(name));
}
