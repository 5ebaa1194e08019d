/*
 * Keeps one process-wide vector of name, pointer and size records and answers look-ups by scanning
 * it in insertion order. Adding and finding both reduce the path with StripFileDirectory first, so
 * files from different folders that share a bare name collide and the earliest added wins. Without
 * a set, both do nothing.
 */
#include "render/PreloadedFiles.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace {

struct PreloadedFile {
    char name[256];
    void* data;
    int size;
};

std::vector<PreloadedFile>* gPreloaded = nullptr;

}  // namespace

void CreatePreloadedFileSet() {
    if (gPreloaded == nullptr) gPreloaded = new std::vector<PreloadedFile>();
}

void DestroyPreloadedFileSet() {
    delete gPreloaded;
    gPreloaded = nullptr;
}

bool PreloadedFileSetExists() { return gPreloaded != nullptr; }

const char* StripFileDirectory(const char* path) {
    // A forward slash decides even when a backslash follows it: "a/b\c" gives "b\c".
    if (const char* slash = std::strrchr(path, '/')) return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\')) return backslash + 1;
    return path;
}

void AddPreloadedFile(void* data, const char* path, int size, const FileTypeHandler*) {
    if (gPreloaded == nullptr || path == nullptr) return;
    PreloadedFile record{};
    std::strncpy(record.name, StripFileDirectory(path), sizeof record.name - 1);
    record.data = data;
    record.size = size;
    gPreloaded->push_back(record);
}

void* FindPreloadedFile(const char* path, bool* ownsData, int* size) {
    if (gPreloaded == nullptr || path == nullptr) return nullptr;
    const char* name = StripFileDirectory(path);
    for (const PreloadedFile& f : *gPreloaded) {
        if (strcasecmp(f.name, name) != 0) continue;
        if (ownsData) *ownsData = false;
        if (size) *size = f.size;
        return f.data;
    }
    return nullptr;
}
