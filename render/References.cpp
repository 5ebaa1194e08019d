/*
 * Implements label look-up as linear scans over vectors, one static group for the whole program
 * and one vector per PrivateReferences object. Entries hold a copied label beside a raw address
 * that nothing here frees, so whoever registers an object must take its entry out before the
 * object dies. Resolving and deleting act on the earliest match, and erasing keeps the others in
 * order.
 */
#include "render/References.h"

#include <cstring>

namespace {

struct Entry {
    std::string label;
    void* address;
};

// The nine lists, in registration order.
std::vector<Entry>& List(References::ReferenceType type) {
    // Built on first use, so a registration made while other files' statics are still being set up
    // finds the lists ready.
    static std::vector<Entry> lists[References::kTypes];
    // The modulo only keeps the index inside the array; a type of 9 would land in list 0, which is
    // why the public functions test ValidType first.
    return lists[static_cast<unsigned>(type) % References::kTypes];
}

bool ValidType(References::ReferenceType type) { return type >= 0 && type < References::kTypes; }

}  // namespace

void References::AddLabel(const char* label, ReferenceType type, void* address) {
    if (label == nullptr || !ValidType(type)) return;
    List(type).push_back({label, address});
}

void* References::ResolvePossiblyNullReference(const char* label, ReferenceType type) {
    if (label == nullptr || !ValidType(type)) return nullptr;
    for (const Entry& e : List(type))
        if (e.label == label) return e.address;
    return nullptr;
}

void* References::GetFirst(ReferenceType type) {
    if (!ValidType(type) || List(type).empty()) return nullptr;
    return List(type).front().address;
}

void References::ClearFirstLabel(ReferenceType type) {
    if (!ValidType(type) || List(type).empty()) return;
    List(type).erase(List(type).begin());
}

bool References::DeleteLabel(const char* label, ReferenceType type) {
    if (label == nullptr || !ValidType(type)) return false;
    std::vector<Entry>& list = List(type);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->label == label) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

bool References::DeleteLabelToAddress(const char* label, ReferenceType type, const void* address) {
    if (label == nullptr || !ValidType(type)) return false;
    std::vector<Entry>& list = List(type);
    for (auto it = list.begin(); it != list.end(); ++it) {
        // The cheap pointer comparison goes first, so strings are compared only for entries of
        // this object.
        if (it->address == address && it->label == label) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

void References::ClearLabels() {
    for (int t = 0; t < kTypes; ++t) List(ReferenceType(t)).clear();
}

int References::Count() {
    size_t n = 0;
    for (int t = 0; t < kTypes; ++t) n += List(ReferenceType(t)).size();
    return static_cast<int>(n);
}

void PrivateReferences::AddLabel(const char* label, void* address) {
    if (label == nullptr) return;
    m_labels.push_back({label, address});
}

void* PrivateReferences::ResolveReference(const char* label) const {
    if (label == nullptr) return nullptr;
    for (const Label& l : m_labels)
        if (l.name == label) return l.address;
    return nullptr;
}

// Only one entry goes per call, so an object registered under two labels needs two calls.
void PrivateReferences::RemoveLabelToAddress(const void* address) {
    for (auto it = m_labels.begin(); it != m_labels.end(); ++it) {
        if (it->address == address) {
            m_labels.erase(it);
            return;
        }
    }
}
