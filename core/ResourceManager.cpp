/*
 * Keeps resources findable by name, by handle and by label. Add enters a handle in all the maps,
 * and Remove takes it out of the name and label maps before DestroyResource, supplied by the
 * derived class, disposes of it. The other removal calls go through Remove, except Clear, which
 * destroys everything and then empties the maps at once.
 */
#include "core/ResourceManager.h"

#include "core/MemPool.h"

bool ResourceManager::Add(void* handle, const char* name, const char* label, bool owned) {
    // A null name counts as the empty name, so only one resource can be registered without a name.
    Name key = name ? name : "";
    if (m_names.count(key) != 0 || m_namesByHandle.count(handle) != 0) return false;
    m_names.emplace(key, handle);
    m_namesByHandle.emplace(handle, key);
    if (m_labelByHandle.count(handle) == 0) {
        Name group = label ? label : "";
        m_handlesByLabel.emplace(group, handle);
        m_labelByHandle.emplace(handle, group);
    }
    m_owned[handle] = owned;
    return true;
}

bool ResourceManager::Remove(void* handle) {
    if (handle == nullptr) return false;
    auto label = m_labelByHandle.find(handle);
    if (label == m_labelByHandle.end()) return false;
    // Copied because erasing the entry destroys the string it holds.
    Name group = label->second;
    m_labelByHandle.erase(label);
    auto range = m_handlesByLabel.equal_range(group);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == handle) {
            m_handlesByLabel.erase(it);
            break;
        }
    }
    auto name = m_namesByHandle.find(handle);
    if (name == m_namesByHandle.end()) return false;
    m_names.erase(name->second);
    m_namesByHandle.erase(name);
    // The ownership flag is still in m_owned here, since DestroyResource needs it and erases it
    // itself.
    DestroyResource(handle);
    return true;
}

bool ResourceManager::RemoveByName(const char* name) {
    auto it = m_names.find(name ? name : "");
    if (it == m_names.end()) return false;
    Remove(it->second);
    return true;
}

bool ResourceManager::RemoveLabel(const char* label) {
    // Erasing from a multimap invalidates only the erased entry, so range.second stays a good end
    // mark.
    auto range = m_handlesByLabel.equal_range(label ? label : "");
    if (range.first == range.second) return false;
    // Remove erases the entry in hand: step past it first.
    for (auto it = range.first; it != range.second;) {
        void* handle = it->second;
        ++it;
        Remove(handle);
    }
    return true;
}

int ResourceManager::Clear() {
    // DestroyResource must not change m_names while this loop walks it. Shared blocks are freed
    // afterwards because the objects may lie inside them.
    for (auto& [name, handle] : m_names) DestroyResource(handle);
    for (void* block : m_sharedBlocks) Free(block);
    m_sharedBlocks.clear();
    m_sharedBlockCount = 0;
    m_names.clear();
    m_namesByHandle.clear();
    m_handlesByLabel.clear();
    m_labelByHandle.clear();
    return 1;
}

void* ResourceManager::Find(const char* name) {
    auto it = m_names.find(name ? name : "");
    return it == m_names.end() ? nullptr : it->second;
}

int ResourceManager::AddSharedBlock(void* block) {
    m_sharedBlocks.push_back(block);
    ++m_sharedBlockCount;
    return 1;
}
