#include "core/DllManager.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "platform/ModuleRuntime.h"

DllManager::Entry DllManager::ms_entries[kDllCount];

namespace {

bool gSectionDiscarded[2] = {false, false};

}  // namespace

DllManager::Entry* DllManager::Find(DllId id) {
    return (id == kOgMenus || id == kAc) ? &ms_entries[id] : nullptr;
}

const char* DllManager::Name(DllId id) {
    switch (id) {
        case kOgMenus: return "ogmenus";
        case kAc: return "ac";
    }
    return nullptr;
}

void DllManager::LoadDll(DllId id) {
    Entry* entry = Find(id);
    if (entry == nullptr) FatalErrorf("LoadDll: no module with id %d", static_cast<int>(id));
    if (entry->module != nullptr) return;
    char path[64];
    std::snprintf(path, sizeof path, "dll/%s.rel", Name(id));
    // A missing or unreadable module stops in the file layer.
    int size = 0;
    uint8_t* image = static_cast<uint8_t*>(LoadFile_func(nullptr, path, &size));
    const char* error = nullptr;
    platform::LoadedModule* module = platform::LoadModuleImage(image, size_t(size), path, &error);
    if (module == nullptr) {
        Free(image);
        FatalErrorf("LoadDll: cannot load \"%s\": %s", path, error != nullptr ? error : "unknown error");
    }
    entry->image = image;
    entry->module = module;
}

void DllManager::UnloadDll(DllId id) {
    Entry* entry = Find(id);
    if (entry == nullptr || entry->module == nullptr) return;
    platform::UnloadModuleImage(entry->module);
    entry->module = nullptr;
    entry->symbols.clear();
    entry->lastImage = entry->image;
    Free(entry->image);
    entry->image = nullptr;
}

bool DllManager::IsLoaded(DllId id) {
    Entry* entry = Find(id);
    return entry != nullptr && entry->module != nullptr;
}

const void* DllManager::Image(DllId id) {
    Entry* entry = Find(id);
    return entry != nullptr ? entry->image : nullptr;
}

const void* DllManager::LastImage(DllId id) {
    Entry* entry = Find(id);
    return entry != nullptr ? entry->lastImage : nullptr;
}

void* DllManager::Function(DllId id, const char* symbol) {
    Entry* entry = Find(id);
    if (entry == nullptr || entry->module == nullptr) return nullptr;
    // The action chooser reaches its functions by name on every call, many
    // times a frame, and the loader hashes the name afresh each time.
    const std::string_view name(symbol);
    for (const ResolvedSymbol& s : entry->symbols)
        if (s.name == name) return s.address;
    void* address = platform::FindModuleSymbol(entry->module, symbol);
    entry->symbols.push_back({std::string(name), address});
    return address;
}

void InitModuleSystem() {
    // The host's dynamic loader needs no start-up.
}

void DiscardSection(int section) {
    if (section == 0 || section == 1) gSectionDiscarded[section] = true;
}

void SectionManager(int section) {
    if (section != 0 && section != 1) return;
    gSectionDiscarded[section] = false;
}

bool IsSectionDiscarded(int section) { return (section == 0 || section == 1) && gSectionDiscarded[section]; }

void RunOnceGuard(const char* function) {
    if (gSectionDiscarded[0]) FatalErrorf("Run-once code called after start-up: %s", function);
}
