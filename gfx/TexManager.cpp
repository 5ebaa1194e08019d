#include "gfx/TexManager.h"

#include <map>
#include <memory>

#include "gfx/BitMap.h"

TexManager::ColourAdjustment TexManager::ms_adjustment;

namespace {

struct Entry {
    std::unique_ptr<BitMap> bitmap;
    std::string aliasOf;  // empty for a picture
};

// Ordered, so that a walk over the names never depends on hashing.
std::map<std::string, Entry>& Registry() {
    static std::map<std::string, Entry> registry;
    return registry;
}

const Entry* Find(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

}  // namespace

void TexManager::RegisterNamedTexture(const char* name, BitMap* bitmap) {
    Entry& e = Registry()[name];
    e.bitmap.reset(bitmap);
    e.aliasOf.clear();
}

bool TexManager::AliasNamedTexture(const char* alias, const char* target) {
    const std::string resolved = ResolveName(target);
    if (resolved.empty() || resolved == alias) return false;
    Entry& e = Registry()[alias];
    e.bitmap.reset();
    e.aliasOf = resolved;
    return true;
}

std::string TexManager::ResolveName(const char* name) {
    const Entry* e = Find(name);
    if (e == nullptr) return "";
    // Aliases always name a picture (they are resolved when made).
    return e->aliasOf.empty() ? std::string(name) : e->aliasOf;
}

BitMap* TexManager::GetPotentiallyNullNamedTexture(const char* name) {
    const std::string resolved = ResolveName(name);
    if (resolved.empty()) return nullptr;
    const Entry* e = Find(resolved);
    return e ? e->bitmap.get() : nullptr;
}

int TexManager::Count() { return static_cast<int>(Registry().size()); }

void TexManager::RemoveAll() { Registry().clear(); }

void TexManager::UpdatePaletteAdjustment(bool force) {
    if (force) ++ms_adjustmentPasses;
}

void TexManager::ResetAdjustmentForTest() {
    ms_adjustment = {};
    ms_adjustmentOn = false;
    ms_adjustmentPasses = 0;
}
