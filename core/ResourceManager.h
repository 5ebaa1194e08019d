#pragma once
// Registries of long-lived resources: each object (a handle) under a unique
// name, with a label that groups resources loaded together and whether the
// registry owns it. Derived classes make the objects and destroy them.
#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>

#include "core/SmallBlockAllocator.h"

class ResourceRegistry {
public:
    virtual bool RemoveByName(const char* name) = 0;
    virtual bool RemoveLabel(const char* label) = 0;
    virtual int Clear() = 0;
    virtual void* Find(const char* name) = 0;
    virtual ~ResourceRegistry() = default;
};

class ResourceManager : public ResourceRegistry {
public:
    bool RemoveByName(const char* name) override;
    bool RemoveLabel(const char* label) override;
    int Clear() override;
    void* Find(const char* name) override;
    ~ResourceManager() override = default;

    // Destroys the object as its ownership flag says and erases the flag.
    virtual void DestroyResource(void* handle) = 0;
    // 0, changing nothing, when the name or the handle is already registered.
    virtual bool Add(void* handle, const char* name, const char* label, bool owned);
    virtual bool Remove(void* handle);
    // A main-heap block holding several objects, freed by Clear.
    virtual int AddSharedBlock(void* block);

    size_t SharedBlockCount() const { return m_sharedBlockCount; }

protected:
    // Names, map nodes and list nodes are small blocks.
    using Name = SmallBlockString;
    template <class Key, class Value>
    using Map = std::map<Key, Value, std::less<Key>, SmallBlockAllocTemplate<std::pair<const Key, Value>>>;
    template <class Key, class Value>
    using MultiMap = std::multimap<Key, Value, std::less<Key>, SmallBlockAllocTemplate<std::pair<const Key, Value>>>;

    Map<Name, void*> m_names;
    Map<void*, Name> m_namesByHandle;
    MultiMap<Name, void*> m_handlesByLabel;
    Map<void*, Name> m_labelByHandle;
    Map<void*, bool> m_owned;
    std::list<void*, SmallBlockAllocTemplate<void*>> m_sharedBlocks;
    size_t m_sharedBlockCount = 0;
};
