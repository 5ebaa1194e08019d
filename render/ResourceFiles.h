#pragma once
// Resource documents: each child element of the root makes one resource (a
// mesh group, a locator, a volume, a rendered texture) kept in the global
// resource list and registered under its label; composite meshes register
// their files with the run-stream registry instead. For the stadium of a
// match every data file the document names is read first, in disc order,
// and handed to the loaders that ask for it (`LoadResourceData`: the
// document's preloads, then the ".pri" chunk data, then the disc).
#include <cstdint>
#include <string>
#include <vector>

class XmlFile;
class XmlNode;

// The sum of the name's bytes taken as signed 8-bit values, modulo 65536.
uint16_t HashResourceName(const char* name);

struct ResourceLoadEntry {
    std::string name;  // relative to base directory + set directory
    uint16_t hash = 0;
    int claims = 0;
    void* data = nullptr;  // main heap; null once handed over
    int size = 0;
    uint32_t discPosition = 0;
};

struct ResourceLoadList {
    std::vector<ResourceLoadEntry> entries;
    std::string baseDirectory;
    std::string setDirectory;
};

// Gathers the files of the document's "PRIM_MESH" elements (each
// "LOAD_FILE", and the textures its sub-meshes' shader references name,
// once each, except names starting with "_", textures the texture manager
// knows and ".pri" files) and of its "RLE_BITMAPS" and "ACT_PALETTES"
// elements; the first "SET_DIR" other than "." becomes the set directory.
void CollectLoadList(const XmlNode* root, const char* directory, ResourceLoadList* list);
// Mode 0: orders the entries by disc position (a stable sort) and reads each
// whole. Mode 1: frees the data nobody claimed.
void PreloadResourceFiles(ResourceLoadList* list, int mode);
// The entry the path names once the base and set directories are taken off
// (null when they are not in it, or no entry matches); counts the claim and
// hands over its data, so that a second request for it finds nothing.
void* TakeLoadListData(ResourceLoadList* list, const char* path, int* size);

// File data for a loader: the current document's preloads, the ".pri" set,
// else the file read from disc (a missing one stops the program). ownsData
// says whether the caller frees the block (main heap `Free`).
void* LoadResourceData(const char* path, bool* ownsData, int* size = nullptr);

// Reads directory + file and creates its resources; the shader filter goes
// to the shader manager with the document's SHADER elements. With preload
// the files are read first, in disc order. With a prefix the resources are
// labelled prefix0, prefix1, ... in the order they are made; without one
// each takes its element's "ARTIST_LABEL", else "LABEL".
void LoadResourceFile(const char* file, const char* directory, const char* shaderFilter, bool preload,
                      const char* labelPrefix);

// The resource an element makes, or null (elements handed to other
// registries, unknown names). kind is its reference type.
struct CreatedResource {
    void* object = nullptr;
    int kind = -1;
    // How the list destroys it where its kind alone does not say (symbols
    // share the mesh kind); null: by its kind.
    void (*destroy)(void*) = nullptr;
};
CreatedResource CreateResourceFromXml(const XmlNode* element, const char* directory, const char* document);

// The resource list and the current document of the pitch loader.
class GameResources {
public:
    // Opens directory + file as the current document, closing one that was
    // open.
    static void OpenResourceFile(const char* file, const char* directory);
    static void CloseResourceFile();
    static bool IsResourceFileOpen() { return ms_document != nullptr; }
    // Creates the current document's resource labelled `label` (its
    // "ARTIST_LABEL", else "LABEL") and registers it; answers it, or null
    // when no element carries the label, it makes nothing or no document is
    // open.
    static void* LoadResource(const char* label, const char* directory);

    // Takes ownership of a resource made by CreateResourceFromXml and, with
    // a label, registers it under its kind.
    static void Add(const CreatedResource& resource, const char* label = nullptr);
    // Unlinks without destroying; false when it is not in the list.
    static bool Remove(void* resource);
    // Destroys every listed resource, and its label where that still names
    // it, so that no label outlives its object.
    static void RemoveAll();
    static int Count() { return static_cast<int>(ms_list.size()); }

private:
    struct Listed {
        void* object;
        int kind;
        std::string label;
        void (*destroy)(void*);
    };
    static void Destroy(const Listed& listed);

    static inline XmlFile* ms_document = nullptr;
    static inline std::string ms_documentName;
    static inline std::vector<Listed> ms_list;
};
