/*
 * Loads the two disc modules on demand and lets callers reach their exported functions by name.
 * LoadDll reads the file, checks its MD5 digest, has the platform loader map it and only then
 * fills the table entry. Function resolves names through that entry and remembers the answers
 * until UnloadDll empties it, so a function pointer must not outlive the unload. A separate pair
 * of flags tracks the discarded code sections, and RunOnceGuard stops the program on section 0's
 * flag.
 */
#include "core/DllManager.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/Md5.h"
#include "core/MemPool.h"
#include "platform/ModuleRuntime.h"

DllManager::Entry DllManager::ms_entries[kDllCount];

namespace {

// Indexed by section number. Both flags are kept, but RunOnceGuard acts only on the first.
bool gSectionDiscarded[2] = {false, false};

// Upper-case digits give -1 like any other character, so a digest written in capitals is refused
// as malformed.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The disc build writes each module's MD5 beside it, "dll/<name>.rel.md5":
// 32 lower-case hex digits and a line end. Corrupt bytes would otherwise be
// mapped and run, and fail as a processor fault far from their cause; the
// check stops first, naming the module.
void CheckModuleDigest(const char* path, const uint8_t* image, int size) {
    char digestPath[80];
    std::snprintf(digestPath, sizeof digestPath, "%s.md5", path);
    if (!FileSystem::FileExists(digestPath))
        FatalErrorf("LoadDll: module \"%s\" has no digest \"%s\"", path, digestPath);
    int textSize = 0;
    char* text = static_cast<char*>(LoadFile_func(nullptr, digestPath, &textSize));
    uint8_t expected[16];
    // The length is settled before any character is read: the loop tests wellFormed first, so a
    // short file is never indexed. Each pair of digits makes one byte, "3f" giving 3 << 4 | 15 =
    // 0x3f.
    bool wellFormed = textSize == 32 || (textSize == 33 && text[32] == '\n');
    for (int i = 0; wellFormed && i < 16; ++i) {
        const int high = HexValue(text[2 * i]), low = HexValue(text[2 * i + 1]);
        wellFormed = high >= 0 && low >= 0;
        expected[i] = uint8_t(high << 4 | low);
    }
    Free(text);
    if (!wellFormed) FatalErrorf("LoadDll: \"%s\" is not a module digest (32 lower-case hex digits)", digestPath);
    Md5Digest md5;
    md5.Init();
    md5.Update(image, uint32_t(size));
    md5.Final();
    if (std::memcmp(md5.digest, expected, sizeof expected) != 0)
        FatalErrorf("LoadDll: module \"%s\" is corrupt: its bytes do not match its digest \"%s\"", path,
                    digestPath);
}

}  // namespace

// Ids reach the table only through here. Anything but the two known ids, the unused 0 included,
// gives null, which callers must test before using the entry.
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
    CheckModuleDigest(path, image, size);
    const char* error = nullptr;
    platform::LoadedModule* module = platform::LoadModuleImage(image, size_t(size), path, &error);
    // The entry is still untouched at this point, so a failed load never shows as loaded. On
    // success the entry owns the image until UnloadDll frees it.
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
    // The module goes before the image it was loaded from is freed. The cached symbols are cleared
    // too, since their addresses belong to this load and the next one must resolve them again.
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
    // A linear search by text, hashing nothing. A name the module lacks is cached as well, with a
    // null address, so repeated requests for it also skip the loader.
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
    // Other section numbers are ignored, which also keeps the index inside the two-element array.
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
