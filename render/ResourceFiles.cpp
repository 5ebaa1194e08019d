/*
 * Makes game objects from the elements of a resource document and keeps them listed until they are
 * destroyed. A whole document goes through `LoadResourceFile`, which can first gather the file
 * names the elements mention and read them in disc order into `gLoadList`. While the elements are
 * then made, `LoadResourceData` hands those blocks out by path, and what nobody took is freed at
 * the end. `GameResources` can also hold one document open and make single elements by label. Both
 * routes create through `CreateResourceFromXml` and register through `GameResources::Add`.
 */
#include "render/ResourceFiles.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/Device.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "gfx/PictureLists.h"
#include "gfx/RenderedTexture.h"
#include "gfx/TexManager.h"
#include "render/Locator.h"
#include "render/PreloadedFiles.h"
#include "render/References.h"
#include "render/ResourceSymbol.h"
#include "render/Resource.h"
#include "render/RunStreamFileManager.h"
#include "render/ShaderManager.h"
#include "render/Volume.h"

namespace {

// Longest entry name, base directory and set directory kept in a load list, in characters; longer
// text is cut.
constexpr size_t kMaxName = 255;

// Filled and emptied by one LoadResourceFile with preloading.
ResourceLoadList gLoadList;

bool Is(const XmlNode* n, const char* name) { return std::strcmp(n->NodeName(), name) == 0; }

const char* Text(const XmlNode* element, const char* name) {
    const XmlNode* n = element->SelectSingleNode(name);
    return n != nullptr ? n->NodeValue() : nullptr;
}

bool HasEntry(const ResourceLoadList& list, const std::string& name) {
    for (const ResourceLoadEntry& e : list.entries)
        if (e.name == name) return true;
    return false;
}

void AddEntry(ResourceLoadList* list, std::string name) {
    // The cut comes before the hash, so that an entry's hash belongs to the name it stores. The
    // hash in turn is taken before the name is moved away.
    if (name.size() > kMaxName) name.resize(kMaxName);
    ResourceLoadEntry entry;
    entry.hash = HashResourceName(name.c_str());
    entry.name = std::move(name);
    list->entries.push_back(std::move(entry));
}

// A name the mesh or texture loaders will ask for, unless it is known already.
void AddNamed(ResourceLoadList* list, const char* name, bool texture) {
    // The list check keeps a file that several elements name from being read more than once. The
    // comparison is exact, case included.
    if (name == nullptr || name[0] == '\0' || name[0] == '_' || HasEntry(*list, name)) return;
    if (texture) {
        // Shader references name these instead of files.
        if (std::strcmp(name, "Default") == 0 || std::strcmp(name, "None") == 0) return;
        // The texture manager answers -1 for a name it does not know; any other id means no file
        // has to be read.
        if (TexManager::GetTexId(name) != -1) return;
    } else if (FindPreloadedFile(name, nullptr, nullptr) != nullptr) {
        return;
    }
    AddEntry(list, name);
}

// The texture references of a shader reference: its own and its stages'.
void AddTextureRefs(const XmlNode* shaderRef, ResourceLoadList* list) {
    // Stages are followed recursively, so a texture of a stage inside another stage is found too.
    for (const XmlNode* n = shaderRef->FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (Is(n, "TEX_REF"))
            AddNamed(list, Text(n, "FILENAME"), true);
        else if (Is(n, "RENDER_STAGE"))
            AddTextureRefs(n, list);
    }
}

// Nothing separates the base directory from the set directory, so the base has to end in its own
// separator: "art/", "car" and "a.prim" give "art/car/a.prim".
std::string DiscPath(const ResourceLoadList& list, const ResourceLoadEntry& e) {
    return list.baseDirectory + list.setDirectory + "/" + e.name;
}

// What follows `part` in text, without the separators after it; null when
// text does not hold it.
const char* After(const char* text, const std::string& part) {
    // The first occurrence counts, wherever in the text it stands.
    const char* at = std::strstr(text, part.c_str());
    if (at == nullptr) return nullptr;
    at += part.size();
    while (*at == '/' || *at == '\\') ++at;
    return at;
}

// The artist label wins over the plain label when an element has both.
const char* ElementLabel(const XmlNode* element) {
    const char* label = Text(element, "ARTIST_LABEL");
    return label != nullptr ? label : Text(element, "LABEL");
}

}  // namespace

// Sums the characters as signed bytes, modulo 65536: "ab" gives 97 + 98 = 195, and a byte of 0xE9
// subtracts 23. "ba" gives 195 as well, so equal hashes still need a comparison of the names.
uint16_t HashResourceName(const char* name) {
    uint16_t sum = 0;
    for (const char* p = name; *p != '\0'; ++p) sum = static_cast<uint16_t>(sum + static_cast<int8_t>(*p));
    return sum;
}

void CollectLoadList(const XmlNode* root, const char* directory, ResourceLoadList* list) {
    // One set directory serves the whole list: the first one found that is not ".".
    std::string setDirectory;
    for (const XmlNode* e = root->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if (!Is(e, "PRIM_MESH")) continue;
        // "." is the base directory itself, as the mesh groups read it.
        if (const char* set = Text(e, "SET_DIR"); set != nullptr && setDirectory.empty() && std::strcmp(set, ".") != 0)
            setDirectory = set;
        // One file per element is listed here, though a mesh group makes an entry for each of its
        // files. `LoadResourceData` reads unlisted files directly.
        AddNamed(list, Text(e, "LOAD_FILE"), false);
        for (const XmlNode* sub = e->FirstChild(); sub != nullptr; sub = sub->NextSibling()) {
            if (!Is(sub, "SUB_MESH")) continue;
            if (const XmlNode* ref = sub->SelectSingleNode("SHADER_REF")) AddTextureRefs(ref, list);
        }
    }
    // A texture the document draws at run time ("RENDERED_TEXTURE", known
    // as its NAME with ".pim") is no file of the disc.
    for (const XmlNode* e = root->FirstChild(); e != nullptr; e = e->NextSibling()) {
        // This is a separate walk after the meshes, so that a drawn texture is struck out whether
        // its element stands before or after the meshes that use it.
        if (!Is(e, "RENDERED_TEXTURE") || Text(e, "NAME") == nullptr) continue;
        const std::string drawn = std::string(Text(e, "NAME")) + ".pim";
        auto& entries = list->entries;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const ResourceLoadEntry& entry) {
                                         // Case is ignored here, unlike in `HasEntry`: a NAME of
                                         // "Board" also removes "board.PIM".
                                         return strcasecmp(entry.name.c_str(), drawn.c_str()) == 0;
                                     }),
                      entries.end());
    }
    // Picture files are added after the removal above and without the checks of `AddNamed`, so
    // they are listed even when a name repeats. A PATH of "pics" and a FILENAME of "a.bin" give
    // "pics/a.bin".
    for (const XmlNode* e = root->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if (!Is(e, "RLE_BITMAPS") && !Is(e, "ACT_PALETTES")) continue;
        const char* path = Text(e, "PATH");
        for (const XmlNode* f = e->FirstChild(); f != nullptr; f = f->NextSibling()) {
            if (!Is(f, "FILENAME")) continue;
            AddEntry(list, path != nullptr && path[0] != '\0' ? std::string(path) + "/" + f->NodeValue()
                                                              : std::string(f->NodeValue()));
        }
    }
    // Both directories must be set before `PreloadResourceFiles` runs, since it builds each disc
    // path from them.
    list->baseDirectory = directory != nullptr ? directory : "";
    if (list->baseDirectory.size() > kMaxName) list->baseDirectory.resize(kMaxName);
    list->setDirectory = setDirectory.substr(0, kMaxName);
}

// Mode 0 finds, sorts and reads the files; any other mode frees the blocks left over.
void PreloadResourceFiles(ResourceLoadList* list, int mode) {
    if (mode == 0) {
        for (ResourceLoadEntry& e : list->entries)
            e.discPosition = PackLookup(DiscPath(*list, e).c_str(), PackQuery::Sector);
        // Sorting by position lets the reads run forward over the disc: files at 900, 100 and 500
        // are read as 100, 500, 900. Equal positions keep their list order.
        std::stable_sort(list->entries.begin(), list->entries.end(),
                         [](const ResourceLoadEntry& a, const ResourceLoadEntry& b) {
                             return a.discPosition < b.discPosition;
                         });
        for (ResourceLoadEntry& e : list->entries) e.data = LoadFile_func(nullptr, DiscPath(*list, e).c_str(), &e.size);
        return;
    }
    for (ResourceLoadEntry& e : list->entries) {
        // A block that was taken belongs to its taker and its entry already holds null, so just
        // the unclaimed ones are freed here.
        if (e.claims == 0 && e.data != nullptr) Free(e.data);
        e.data = nullptr;
    }
}

// Hands a preloaded block over to the caller, who then owns it. Null means the path is not in the
// list or its block is already gone.
void* TakeLoadListData(ResourceLoadList* list, const char* path, int* size) {
    if (list->entries.empty() || path == nullptr) return nullptr;
    // With base "art/" and set directory "car", the path "art//car/a.prim" is reduced to
    // "car/a.prim" and then to "a.prim", the form the entries are stored in. `After` skips the
    // doubled separator that the mesh groups' joining can leave.
    const char* name = After(path, list->baseDirectory);
    // The set directory is looked for after the base directory only, where
    // the mesh paths put it.
    if (name != nullptr && !list->setDirectory.empty()) name = After(name, list->setDirectory);
    if (name == nullptr) return nullptr;
    const uint16_t hash = HashResourceName(name);
    for (ResourceLoadEntry& e : list->entries) {
        // The hash rejects most entries cheaply; the name comparison settles the rest.
        if (e.hash != hash || e.name != name) continue;
        ++e.claims;
        if (size != nullptr) *size = e.size;
        void* data = e.data;
        // Clearing the pointer keeps the release pass from freeing a block now in use. A second
        // request for the same name gets null, and `LoadResourceData` goes on to its next source.
        e.data = nullptr;
        return data;
    }
    return nullptr;
}

void* LoadResourceData(const char* path, bool* ownsData, int* size) {
    // The host's file system keeps no files resident: a block read for the
    // caller is always the caller's.
    if (ownsData != nullptr) *ownsData = true;
    if (void* data = TakeLoadListData(&gLoadList, path, size)) return data;
    if (void* data = FindPreloadedFile(path, ownsData, size)) return data;
    return LoadFile_func(nullptr, path, size);
}

// The kind stored beside each object is both the reference type its label is registered under and
// the key by which `Destroy` picks the class to delete, so the two must agree.
CreatedResource CreateResourceFromXml(const XmlNode* element, const char* directory, const char* document) {
    const char* name = element->NodeName();
    CreatedResource made;
    if (std::strcmp(name, "PRIM_MESH") == 0) {
        made = {new MeshGroup(element, directory, document), References::kMeshGroup};
    } else if (std::strcmp(name, "LOCATOR") == 0) {
        made = {new Locator(element, document), References::kLocator};
    } else if (std::strcmp(name, "VOLUME") == 0) {
        made = {Volume::ExtractFromXml(element, document), References::kVolume};
    } else if (std::strcmp(name, "RENDERED_TEXTURE") == 0) {
        // Known to the texture manager at once: a mesh that names it finds
        // it there instead of asking the disc for a picture.
        auto* rendered = new RenderedTexture(element, document);
        rendered->AddToTexManager();
        // Kind 0 marks a rendered texture; `Destroy` has a case for it.
        made = {rendered, 0};
    } else if (std::strcmp(name, "SYMBOL") == 0) {
        // Looked up by label among the meshes, as the screen wipe's
        // elements find their art.
        made = {new ResourceSymbol(element, document), References::kMeshGroup, &ResourceSymbol::Destroy};
    } else if (std::strcmp(name, "COMP_MESH") == 0) {
        // Without a manager to receive it, the element is passed over. The same holds for the two
        // picture lists below.
        if (RunStreamFileManager::m_pInstance != nullptr)
            RunStreamFileManager::m_pInstance->AddFileList(element, directory, "COMP_MESH", document);
    } else if (std::strcmp(name, "RLE_BITMAPS") == 0) {
        if (gPictureList != nullptr) gPictureList->LoadFromXml(element);
    } else if (std::strcmp(name, "ACT_PALETTES") == 0) {
        if (gAnimationList != nullptr) gAnimationList->LoadFromXml(element);
    }
    // Elements that just feed a manager, and unknown names, leave the result at its default;
    // callers test for a null object.
    return made;
}

void LoadResourceFile(const char* file, const char* directory, const char* shaderFilter, bool preload,
                      const char* labelPrefix) {
    if (directory == nullptr) directory = "";
    char name[512];
    std::snprintf(name, sizeof name, "%s%s", directory, file);
    XmlFile document(name);
    const XmlNode* root = document.RootNode();
    if (root == nullptr) FatalErrorf("%s: the resource document has no root element", name);
    if (preload) {
        // Collecting and reading come before shaders and objects are made, so that
        // `LoadResourceData` calls during creation can find their blocks in the list.
        CollectLoadList(root, directory, &gLoadList);
        PreloadResourceFiles(&gLoadList, 0);
    }
    ShaderManager::LoadResourceShaders(document, name, directory, shaderFilter);
    // Counts the objects made, not the elements, so prefixed labels have no gaps: "car" gives
    // "car0" and "car1" even if an element between them made nothing.
    int made = 0;
    for (const XmlNode* e = root->FirstChild(); e != nullptr; e = e->NextSibling()) {
        const CreatedResource resource = CreateResourceFromXml(e, directory, name);
        if (resource.object == nullptr) continue;
        char label[280];
        if (labelPrefix != nullptr) std::snprintf(label, sizeof label, "%s%d", labelPrefix, made);
        // A prefix replaces the labels written in the document; without one, an element lacking a
        // label is listed but not registered.
        GameResources::Add(resource, labelPrefix != nullptr ? label : ElementLabel(e));
        ++made;
    }
    if (preload) {
        // Unclaimed blocks must be freed before the list is reset, as the entries hold the
        // pointers to them. The reset matters too: `CollectLoadList` appends, so leftovers would
        // mix with the next document's files.
        PreloadResourceFiles(&gLoadList, 1);
        gLoadList = ResourceLoadList();
    }
}

void GameResources::OpenResourceFile(const char* file, const char* directory) {
    // One document is open at a time; opening another closes the one before.
    CloseResourceFile();
    char name[512];
    std::snprintf(name, sizeof name, "%s%s", directory != nullptr ? directory : "", file);
    ms_document = new XmlFile(name);
    ms_documentName = name;
}

void GameResources::CloseResourceFile() {
    // Deleting null does nothing, so closing is harmless when no document is open.
    delete ms_document;
    ms_document = nullptr;
    ms_documentName.clear();
}

// Makes the first element whose label matches and registers it. Nothing is cached: asking again
// for the same label makes and lists another object.
void* GameResources::LoadResource(const char* label, const char* directory) {
    if (ms_document == nullptr || ms_document->RootNode() == nullptr || label == nullptr) return nullptr;
    for (const XmlNode* e = ms_document->RootNode()->FirstChild(); e != nullptr; e = e->NextSibling()) {
        // An element with both labels is found by its artist label and not by the plain one.
        const char* own = ElementLabel(e);
        if (own == nullptr || std::strcmp(own, label) != 0) continue;
        const CreatedResource made = CreateResourceFromXml(e, directory, ms_documentName.c_str());
        // A matching element that makes no object ends the search; later elements with the same
        // label are not tried.
        if (made.object == nullptr) return nullptr;
        Add(made, label);
        return made.object;
    }
    return nullptr;
}

// The list takes ownership of the object until `Remove` or `RemoveAll`. A null label is stored as
// empty text, which makes `Destroy` skip the reference table.
void GameResources::Add(const CreatedResource& resource, const char* label) {
    if (resource.object == nullptr) return;
    ms_list.push_back({resource.object, resource.kind, label != nullptr ? label : "", resource.destroy});
    if (label != nullptr)
        References::AddLabel(label, static_cast<References::ReferenceType>(resource.kind), resource.object);
}

// Takes the object off the list without destroying it, so it falls to the caller to delete it. Its
// label registration is left as it is. False means it was not listed.
bool GameResources::Remove(void* resource) {
    for (auto it = ms_list.begin(); it != ms_list.end(); ++it) {
        if (it->object != resource) continue;
        ms_list.erase(it);
        return true;
    }
    return false;
}

void GameResources::RemoveAll() {
    // `Destroy` works on references into the list, so the list is cleared after the loop and must
    // not change during it.
    for (const Listed& listed : ms_list) Destroy(listed);
    ms_list.clear();
}

void GameResources::Destroy(const Listed& listed) {
    // A label can be registered twice: remove only this resource's own.
    if (!listed.label.empty())
        References::DeleteLabelToAddress(listed.label.c_str(), static_cast<References::ReferenceType>(listed.kind),
                                         listed.object);
    // This has to come before the switch: a symbol is registered as a mesh group, and the case for
    // that kind would delete it as the wrong class.
    if (listed.destroy != nullptr) {
        listed.destroy(listed.object);
        return;
    }
    // The object is held as a void pointer, so each kind must be cast back to the class it was
    // made as for the right destructor to run. A kind added to `CreateResourceFromXml` needs a
    // case here or a destroy function, since the default deletes nothing.
    switch (listed.kind) {
    case References::kMeshGroup:
        delete static_cast<MeshGroup*>(listed.object);
        break;
    case References::kLocator:
        delete static_cast<Locator*>(listed.object);
        break;
    case References::kVolume:
        delete static_cast<Volume*>(listed.object);
        break;
    case 0:
        delete static_cast<RenderedTexture*>(listed.object);
        break;
    default:
        break;
    }
}
