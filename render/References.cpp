#include "render/References.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Label {
    std::string name;
    int type;
    void* address;
};

std::vector<Label>& Table() {
    static std::vector<Label> table;
    return table;
}

Label* Find(const char* label, int type) {
    for (Label& l : Table())
        if (l.type == type && l.name == label) return &l;
    return nullptr;
}

}  // namespace

void References::AddLabel(const char* label, int type, void* address) {
    if (Label* l = Find(label, type)) {
        l->address = address;
        return;
    }
    Table().push_back({label, type, address});
}

void* References::ResolveReference(const char* label, int type) {
    Label* l = Find(label, type);
    return l != nullptr ? l->address : nullptr;
}

bool References::DeleteLabel(const char* label, int type) {
    std::vector<Label>& table = Table();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].type == type && table[i].name == label) {
            table.erase(table.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

void References::ClearLabels() { Table().clear(); }

int References::Count() { return static_cast<int>(Table().size()); }

void PrivateReferences::AddLabel(const char* label, void* address) {
    for (Label& l : m_labels) {
        if (l.name == label) {
            l.address = address;
            return;
        }
    }
    m_labels.push_back({label, address});
}

void* PrivateReferences::ResolveReference(const char* label) const {
    if (label == nullptr) return nullptr;
    for (const Label& l : m_labels)
        if (l.name == label) return l.address;
    return nullptr;
}

bool PrivateReferences::DeleteLabel(const char* label) {
    for (size_t i = 0; i < m_labels.size(); ++i) {
        if (m_labels[i].name == label) {
            m_labels.erase(m_labels.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}
