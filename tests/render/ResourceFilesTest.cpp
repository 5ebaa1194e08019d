/*
 * Tests the ways a resource document's files and objects come into memory. CollectLoadList turns
 * nodes into a list of files, PreloadResourceFiles reads them and TakeLoadListData hands them out
 * by path; LoadResourceFile and GameResources build the objects themselves and register their
 * labels with References. The last fixture registers stream files, from disc or from a chunk, in a
 * RunStreamFileManager. Resources, labels, the preloaded set and the manager pointer are shared by
 * the whole program, so the fixtures take them down after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/MemPool.h"
#include "core/Xml.h"
#include "render/Locator.h"
#include "render/MeshLoaders.h"
#include "render/PreloadedFiles.h"
#include "render/References.h"
#include "render/ResourceFiles.h"
#include "render/RunStreamFileManager.h"
#include "render/Volume.h"
#include "tests/common/CompiledDocument.h"
#include "tests/core/DiscFixture.h"
#include "tools/xmlc/XmlCompiler.h"

namespace resource_files_test {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Compiled(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(xmlc::CompileText(text, "doc.xml", ".", bytes, error)) << error;
    return bytes;
}

std::string Mesh(const std::string& body) { return "<PRIM_MESH>" + body + "</PRIM_MESH>"; }

std::vector<std::string> Names(const ResourceLoadList& list) {
    std::vector<std::string> names;
    for (const ResourceLoadEntry& e : list.entries) names.push_back(e.name);
    return names;
}

class ResourceFiles : public testing::Test {
protected:
    // Runs also after an ASSERT has ended a test early. Some tests have already removed part of
    // this or never made it, so each call has to cope with finding nothing.
    void TearDown() override {
        GameResources::CloseResourceFile();
        GameResources::RemoveAll();
        References::ClearLabels();
        DestroyPreloadedFileSet();
    }
};

TEST_F(ResourceFiles, HashIsTheSumOfSignedBytes) {
    EXPECT_EQ(HashResourceName(""), 0);
    EXPECT_EQ(HashResourceName("AB"), 65 + 66);
    // As a signed byte 0xFF is -1, so the sum is 65 - 1 = 64; read as unsigned it would be 65 +
    // 255 = 320.
    EXPECT_EQ(HashResourceName("A\xff"), 64);
}

// Each file once; "_" names, ".pri" data, known textures and the shader
// references' "Default" and "None" are not files to read; the first SET_DIR
// holds; bitmaps and palettes take their PATH.
TEST_F(ResourceFiles, LoadListNamesEachFileOnce) {
    CreatePreloadedFileSet();
    char pri[4] = "pri";
    // Only the last part of this name counts and its case does not: it keeps the document's
    // inside.prim out of the list below.
    AddPreloadedFile(pri, "chunk/Inside.PRIM", 3);
    test::Document doc(
        "<R>" + Mesh("<SET_DIR>meshes</SET_DIR><LOAD_FILE>b.prim</LOAD_FILE><SUB_MESH><SHADER_REF>"
                     "<TEX_REF><FILENAME>grass.pim</FILENAME></TEX_REF><RENDER_STAGE><TEX_REF><FILENAME>Default"
                     "</FILENAME></TEX_REF><TEX_REF><FILENAME>lines.pim</FILENAME></TEX_REF></RENDER_STAGE>"
                     "</SHADER_REF></SUB_MESH><SUB_MESH/>") +
        Mesh("<SET_DIR>other</SET_DIR><LOAD_FILE>b.prim</LOAD_FILE>") + Mesh("<LOAD_FILE>_gen.prim</LOAD_FILE>") +
        Mesh("<LOAD_FILE>inside.prim</LOAD_FILE>") + Mesh("") +
        "<RLE_BITMAPS><PATH>rle</PATH><FILENAME>x.rle</FILENAME><FILENAME>x.rle</FILENAME></RLE_BITMAPS>"
        "<ACT_PALETTES><FILENAME>p.act</FILENAME></ACT_PALETTES></R>");
    ResourceLoadList list;
    CollectLoadList(doc.Root(), "stad/", &list);
    // In document order. The second b.prim adds nothing although its mesh names another directory,
    // while the bitmap written twice is listed twice. The palette's element has no PATH, so p.act
    // keeps its bare name.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"b.prim", "grass.pim", "lines.pim", "rle/x.rle", "rle/x.rle",
                                                      "p.act"}));
    EXPECT_EQ(list.baseDirectory, "stad/");
    EXPECT_EQ(list.setDirectory, "meshes");
    EXPECT_EQ(list.entries[0].hash, HashResourceName("b.prim"));
    // "." names the base directory, as it does for the mesh groups: the
    // next SET_DIR holds.
    test::Document dot("<R>" + Mesh("<SET_DIR>.</SET_DIR><LOAD_FILE>a.prim</LOAD_FILE>") +
                       Mesh("<SET_DIR>meshes</SET_DIR><LOAD_FILE>c.prim</LOAD_FILE>") + "</R>");
    ResourceLoadList here;
    CollectLoadList(dot.Root(), "stad/", &here);
    EXPECT_EQ(here.setDirectory, "meshes");
}

// The files are read in disc order; a mesh path finds its entry once the
// base and set directories are taken off, a second claim finds nothing, a
// path elsewhere nothing; what nobody claimed is freed.
TEST_F(ResourceFiles, PreloadReadsInDiscOrderAndHandsEachFileOverOnce) {
    DiscFixture disc;
    // Packed as zeta, alpha, mid and asked for as zeta, mid, alpha. The order expected below is
    // neither, so a list left as collected fails.
    disc.WritePack({{"stad/meshes/zeta.prim", Bytes("zeta")}, {"stad/meshes/alpha.prim", Bytes("alpha!")},
                    {"stad/meshes/mid.prim", Bytes("mid")}});
    disc.Mount();
    test::Document doc("<R>" + Mesh("<SET_DIR>meshes</SET_DIR><LOAD_FILE>zeta.prim</LOAD_FILE>") +
                       Mesh("<LOAD_FILE>mid.prim</LOAD_FILE>") + Mesh("<LOAD_FILE>alpha.prim</LOAD_FILE>") + "</R>");
    ResourceLoadList list;
    CollectLoadList(doc.Root(), "stad/", &list);
    PreloadResourceFiles(&list, 0);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"alpha.prim", "mid.prim", "zeta.prim"}));
    EXPECT_LT(list.entries[0].discPosition, list.entries[2].discPosition);

    int size = 0;
    // With stad/, the extra slash and meshes/ taken off, alpha.prim is left to find the entry.
    void* alpha = TakeLoadListData(&list, "stad//meshes/alpha.prim", &size);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(std::memcmp(alpha, "alpha!", 6), 0);
    // Handing the data over emptied the entry, so the caller is its one owner. The refused request
    // is counted all the same, hence the 2 claims below.
    EXPECT_EQ(TakeLoadListData(&list, "stad//meshes/alpha.prim", &size), nullptr);
    EXPECT_EQ(list.entries[0].claims, 2);
    EXPECT_EQ(TakeLoadListData(&list, "elsewhere/meshes/zeta.prim", &size), nullptr);
    EXPECT_EQ(TakeLoadListData(&list, "stad/zeta.prim", &size), nullptr);  // not under the set directory
    // With 1 the call ends the preload: mid.prim and zeta.prim, which nobody took, are freed and
    // their pointers cleared. The block taken above is left alone, and the test frees it.
    PreloadResourceFiles(&list, 1);
    for (const ResourceLoadEntry& e : list.entries) EXPECT_EQ(e.data, nullptr) << e.name;
    Free(alpha);
}

// Outside a preloading document: the ".pri" set first (any folder, any
// case, not the caller's), then the disc (the caller's).
TEST_F(ResourceFiles, DataComesFromThePriSetThenTheDisc) {
    DiscFixture disc;
    disc.WritePack({{"stad/pitch.prim", Bytes("disc")}});
    disc.Mount();
    char chunk[] = "chunk";
    CreatePreloadedFileSet();
    // The data is a local array, so nobody may free it. Folder, slash and case all differ from the
    // path asked for; only the file name has to agree.
    AddPreloadedFile(chunk, "grouper\\PITCH.PRIM", 5);
    bool owns = true;
    int size = 0;
    EXPECT_EQ(LoadResourceData("stad/pitch.prim", &owns, &size), chunk);
    EXPECT_FALSE(owns);
    DestroyPreloadedFileSet();
    // The same path now falls through to the disc. owns is still false from the first call, so the
    // true below has to come from this one.
    void* data = LoadResourceData("stad/pitch.prim", &owns, &size);
    EXPECT_TRUE(owns);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(data, "disc", 4), 0);
    Free(data);
}

// Labels from a prefix count only the elements that made a resource;
// without one ARTIST_LABEL comes before LABEL; an unlabelled resource is
// listed but not registered; removing them all takes their labels along.
TEST_F(ResourceFiles, DocumentsMakeListAndLabelTheirResources) {
    const std::string body =
        "<R><LOCATOR><LABEL>Flood</LABEL><ARTIST_LABEL>FloodArt</ARTIST_LABEL><NUM>1</NUM><PTH>1,2,3</PTH></LOCATOR>"
        "<UNKNOWN/><VOLUME><LABEL>Box</LABEL><BOX><PT>1,1,1,1</PT><PT>1,1,0,1</PT><PT>0,1,0,1</PT><PT>0,1,1,1</PT><PT>1,0,1,1</PT><PT>1,0,0,1</PT><PT>0,0,0,1</PT><PT>0,0,1,1</PT></BOX></VOLUME>"
        "<VOLUME><BOX><PT>2,2,2,1</PT><PT>2,2,0,1</PT><PT>0,2,0,1</PT><PT>0,2,2,1</PT><PT>2,0,2,1</PT><PT>2,0,0,1</PT><PT>0,0,0,1</PT><PT>0,0,2,1</PT></BOX></VOLUME>" +
        Mesh("<LABEL>Stand</LABEL>") + "</R>";
    DiscFixture disc;
    // Packed as .cml, the compiled form, while the calls below ask for Resource.xml: the loader
    // has to swap the extension.
    disc.WritePack({{"stad/Resource.cml", Compiled(body)}});
    disc.Mount();

    // Numbers go to resources made, not to elements read: the locator is P0, UNKNOWN takes none,
    // the volumes are P1 and P2 and the mesh group P3.
    LoadResourceFile("Resource.xml", "stad/", nullptr, false, "P");
    EXPECT_EQ(GameResources::Count(), 4);
    EXPECT_NE(References::ResolveReference("P0", References::kLocator), nullptr);
    EXPECT_NE(References::ResolveReference("P2", References::kVolume), nullptr);
    EXPECT_NE(References::ResolveReference("P3", References::kMeshGroup), nullptr);
    GameResources::RemoveAll();
    EXPECT_EQ(References::Count(), 0);

    LoadResourceFile("Resource.xml", "stad/", nullptr, true, nullptr);
    EXPECT_EQ(GameResources::Count(), 4);
    EXPECT_EQ(References::Count(), 3);
    auto* flood = static_cast<Locator*>(References::ResolveReference("FloodArt", References::kLocator));
    ASSERT_NE(flood, nullptr);
    EXPECT_EQ(flood->Point(0)[2], 3u);
    EXPECT_EQ(References::ResolveReference("Flood", References::kLocator), nullptr);
    EXPECT_FALSE(GameResources::Remove(&disc));
    // Remove takes the locator off the list without deleting it. RemoveAll below no longer reaches
    // it, so the test deletes the object and drops its label itself.
    EXPECT_TRUE(GameResources::Remove(flood));
    EXPECT_EQ(GameResources::Count(), 3);
    delete flood;
    References::DeleteLabel("FloodArt", References::kLocator);
    GameResources::RemoveAll();
    EXPECT_EQ(References::Count(), 0);
}

// The pitch loader's way: one labelled resource at a time from the open
// document; a label nobody carries makes nothing; opening again replaces
// the document.
TEST_F(ResourceFiles, OpenDocumentGivesResourcesByLabel) {
    DiscFixture disc;
    disc.WritePack({{"pitch/a.cml", Compiled("<R><VOLUME><BOX><PT>1,1,1,1</PT><PT>1,1,0,1</PT><PT>0,1,0,1</PT><PT>0,1,1,1</PT><PT>1,0,1,1</PT><PT>1,0,0,1</PT><PT>0,0,0,1</PT><PT>0,0,1,1</PT></BOX></VOLUME>"
                                             "<VOLUME><LABEL>Goal</LABEL><BOX><PT>1,1,1,1</PT><PT>1,1,0,1</PT><PT>0,1,0,1</PT><PT>0,1,1,1</PT><PT>1,0,1,1</PT><PT>1,0,0,1</PT><PT>0,0,0,1</PT><PT>0,0,1,1</PT></BOX></VOLUME></R>")},
                    {"pitch/b.cml", Compiled("<R><LOCATOR><LABEL>Spot</LABEL></LOCATOR></R>")}});
    disc.Mount();
    EXPECT_EQ(GameResources::LoadResource("Goal", "pitch/"), nullptr);  // nothing open
    const uint32_t freeBefore = CMemPoolGlobal::GetFreeMem();
    GameResources::OpenResourceFile("a.xml", "pitch/");
    GameResources::OpenResourceFile("b.xml", "pitch/");
    GameResources::CloseResourceFile();
    EXPECT_EQ(CMemPoolGlobal::GetFreeMem(), freeBefore);  // the first document was closed too
    GameResources::OpenResourceFile("a.xml", "pitch/");
    // The first volume in a.xml has no LABEL, so a search has to step over it, both to find
    // nothing here and to reach Goal below.
    EXPECT_EQ(GameResources::LoadResource("Nobody", "pitch/"), nullptr);
    void* goal = GameResources::LoadResource("Goal", "pitch/");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(References::ResolveReference("Goal", References::kVolume), goal);
    GameResources::OpenResourceFile("b.xml", "pitch/");
    // Goal still exists as a resource and is counted below, but the search covers only the open
    // document, which is now b.xml.
    EXPECT_EQ(GameResources::LoadResource("Goal", "pitch/"), nullptr);
    EXPECT_NE(GameResources::LoadResource("Spot", "pitch/"), nullptr);
    EXPECT_EQ(GameResources::Count(), 2);
}

// Makes its own manager the program's instance for one test, because LoadCompMeshChunk is given no
// manager. TearDown resets the pointer before the member is destroyed, or it would dangle.
class RunStreamEntries : public testing::Test {
protected:
    void SetUp() override { RunStreamFileManager::m_pInstance = &manager; }
    void TearDown() override {
        manager.Clear();
        RunStreamFileManager::m_pInstance = nullptr;
    }
    RunStreamFileManager manager;
};

// A COMP_MESH's files under directory + PATH, by normalised name, once
// each; the type follows the type name.
TEST_F(RunStreamEntries, CompMeshFilesRegisterByNormalisedPath) {
    DiscFixture disc;
    disc.WritePack({{"resources/meshes/a.hsm2", Bytes("hsm2")}, {"resources/meshes/b.hsm2", Bytes("b")}});
    disc.Mount();
    test::Document doc("<R><COMP_MESH><PATH>meshes</PATH><LABEL>Crowd</LABEL><FILENAME>a.hsm2</FILENAME>"
                       "<FILENAME>a.hsm2</FILENAME></COMP_MESH>"
                       "<COMP_MESH><PATH>meshes</PATH><LABEL>Other</LABEL><FILENAME>b.hsm2</FILENAME></COMP_MESH>"
                       "<COMP_MESH><PATH>meshes</PATH><LABEL>None</LABEL></COMP_MESH>"
                       "<COMP_MESH><LABEL>NoPath</LABEL></COMP_MESH></R>");
    const XmlNode* e = doc.Root()->FirstChild();
    manager.AddFileList(e, "resources\\", "COMP_MESH", "doc.xml");
    ResourceFileEntry* a = manager.FindEntry("resources/meshes/a.hsm2");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->type, 0);
    EXPECT_EQ(a->size, 4u);
    EXPECT_EQ(std::memcmp(a->data, "hsm2", 4), 0);
    manager.AddFileList(e = e->NextSibling(), "resources\\", "SKIN", "doc.xml");
    // The element is a COMP_MESH too, yet the type is -1: it is chosen by the type name passed in,
    // SKIN, and not by the element.
    EXPECT_EQ(manager.FindEntry("resources/meshes/b.hsm2")->type, -1);
    manager.AddFileList(e = e->NextSibling(), "resources\\", "COMP_MESH", "doc.xml");
    // This element has a PATH but no FILENAME, so no entry carries its label.
    EXPECT_EQ(manager.RemoveLabel("None"), false);
    EXPECT_TRUE(manager.RemoveLabel("Crowd"));
    EXPECT_EQ(manager.FindEntry("resources/meshes/a.hsm2"), nullptr);
    EXPECT_EXIT(manager.AddFileList(e->NextSibling(), "resources\\", "COMP_MESH", "doc.xml"),
                testing::ExitedWithCode(1), "doc.xml: a COMP_MESH has no PATH");
}

// Chunk entries register under their names and never free the chunk's
// data; a second entry of a name is not registered.
TEST_F(RunStreamEntries, CompChunksRegisterWithoutOwningTheirData) {
    char first[] = "first", second[] = "second";
    // Both names come to meshes/Crowd.hsm2 once the backslash is turned, which makes the second
    // call the duplicate.
    LoadCompMeshChunk(first, "meshes\\Crowd.hsm2", 5, nullptr);
    LoadCompMeshChunk(second, "meshes/Crowd.hsm2", 6, nullptr);
    ResourceFileEntry* entry = manager.FindEntry("meshes/Crowd.hsm2");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->data, first);
    // The 5 passed in is not kept: a chunk entry reports a size of 0.
    EXPECT_EQ(entry->size, 0u);
    EXPECT_EQ(entry->type, 0);
    // Chunk entries stand under this one label in place of one from a document. The data is a
    // local array, so a removal that tried to free it would go wrong here.
    EXPECT_TRUE(manager.RemoveLabel("ChunkFileRsFiles"));
    EXPECT_STREQ(first, "first");
}

}  // namespace resource_files_test
