#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DiscFixture.h"
#include "core/ChunkFile.h"
#include "core/Device.h"
#include "core/MemPool.h"
#include "core/PackWriter.h"
#include "core/FileSystem.h"
#include "platform/Disc.h"
#include "tests/common/SampleDisc.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadHostFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunTool(const std::string& command) { return std::system((command + " >/dev/null").c_str()); }

// Every file of the sample disc's pack loads back with the bytes it was
// made from: plain files as they stand in content/, built ones as staged.
TEST(SampleDiscTest, EveryFileLoadsBackIdentically) {
    fs::path source = fs::path(test::SourceDir()) / "content";
    fs::path build = test::BuildDir();
    fs::path stage = build / "disc-stage";
    ASSERT_TRUE(fs::exists(build / "disc/ZELHOME/pack_ee.pak"));
    test::SampleDisc::Mount();

    size_t checked = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(source)) {
        if (!e.is_regular_file()) continue;
        std::string rel = fs::relative(e.path(), source).generic_string();
        // Not packed as they stand: notes, chunk sources, the I/O processor's
        // pack, host pad scripts, collision sources and the knowledge list
        // (their .bin is staged), the world description (mkworld's stats
        // files are staged), the animation sources (animtool's .hir and
        // .taf are staged), the movie descriptions (mkmovie's .ipm are), the
        // text sources (mktext's .dat are), the font descriptions (mkfont's
        // .fnt are), the sound bank descriptions (their banks are in the
        // I/O processor's pack), the commentary's phrase lists (spoken into a
        // bank there too), the menu symbol sources (mksym's .swf are staged),
        // the stadiums' mesh sources (mkprim's .prim and .pim are) and the
        // characters' mesh and texture sources (mkhsm's and mkssm's meshes
        // and mkprim's .pim are), the walk-on figures' and the managers'
        // heads' (with the assistants' glasses) and the trophy presenters'
        // mesh sources (mkprim's, mkssm's and mkhsm's meshes are), the meshes on the officials' hand
        // skeletons and the cut-scene people's clothes (mkssm's and mkhsm's
        // are), the
        // cut-scene clips' descriptions (mkcutscene's part files are), the
        // cut-scene props', podiums' and trophies' mesh sources (mkprim's
        // meshes are) and the keyboard maps (mkkbd's .kbdt are).
        if (rel == "CMakeLists.txt" || fs::path(rel).filename() == "README.md" || rel.rfind("chunks/", 0) == 0 ||
            rel.rfind("iop/", 0) == 0 || rel.rfind("pads/", 0) == 0 || fs::path(rel).filename() == "collisions.txt" ||
            rel == "Ai/Ac/Knowledge/AcKnowledgeMap.txt" || rel == "stats/world.txt" || rel.rfind("animation/", 0) == 0 ||
            rel.rfind("movies/", 0) == 0 || rel.rfind("text/", 0) == 0 || rel.rfind("fonts/", 0) == 0 ||
            rel.rfind("sound/banks/", 0) == 0 || rel.rfind("sound/commentary/", 0) == 0 ||
            rel.rfind("menus/symbols/", 0) == 0 || rel.rfind("menus/looks/", 0) == 0 || rel.find("/meshes/") != std::string::npos ||
            rel.rfind("characters/", 0) == 0 || rel.rfind("cutscene/clips/", 0) == 0 || rel.rfind("keyboard/", 0) == 0 ||
            (rel.rfind("resources/global/walkons/", 0) == 0 && rel.find(".mesh.txt") != std::string::npos) ||
            ((rel.rfind("resources/cutscenes/props/", 0) == 0 || rel.rfind("Trophies/Models/", 0) == 0) &&
             rel.find(".mesh.txt") != std::string::npos) ||
            (rel.rfind("resources/head/managers/", 0) == 0 &&
             (rel.find(".ssm.txt") != std::string::npos || rel.find(".hsm.txt") != std::string::npos)) ||
            (rel.rfind("resources/head/unique/", 0) == 0 && rel.find(".hsm.txt") != std::string::npos) ||
            ((rel.rfind("resources/entity/official/", 0) == 0 || rel.rfind("resources/entity/cutscene/", 0) == 0) &&
             (rel.find(".ssm.txt") != std::string::npos || rel.find(".hsm.txt") != std::string::npos)))
            continue;
        if (rel.rfind("root/", 0) == 0) {
            EXPECT_EQ(ReadHostFile(build / "disc" / rel.substr(5)), ReadHostFile(e.path())) << rel;
            continue;
        }
        std::string packed = rel;
        std::vector<uint8_t> expected = ReadHostFile(e.path());
        if (packed.size() > 4 && packed.compare(packed.size() - 4, 4, ".xml") == 0) {
            packed.replace(packed.size() - 3, 1, "c");
            expected = ReadHostFile(stage / packed);
        } else if (packed.size() > 9 && packed.compare(packed.size() - 9, 9, ".lyr2.txt") == 0) {
            // A layer template's description: mklyr's template is packed.
            packed.resize(packed.size() - 4);
            expected = ReadHostFile(stage / packed);
        } else if (packed.size() > 8 && packed.compare(packed.size() - 8, 8, ".tex.txt") == 0) {
            // A kit sponsor or badge picture's description: mkprim's picture
            // is packed.
            packed.replace(packed.size() - 8, 8, ".pim");
            expected = ReadHostFile(stage / packed);
        }
        int size = 0;
        void* loaded = LoadFile_func(nullptr, packed.c_str(), &size);
        ASSERT_EQ(size_t(size), expected.size()) << packed;
        EXPECT_EQ(0, std::memcmp(loaded, expected.data(), expected.size())) << packed;
        Free(loaded);
        ++checked;
    }
    // Built files: every file of the pack's lists (the build's, and the
    // generic heads' meshes mkheads lists) is in the pack with its bytes
    // (the lists, not the staging folder, which may hold stale files).
    for (const fs::path& listPath : {build / "disc-stage.list", build / "content" / "genericheadmeshes" / "meshes.list"}) {
        std::ifstream list(listPath);
        ASSERT_TRUE(list.good()) << listPath;
        for (std::string rel; std::getline(list, rel);) {
            if (rel.empty()) continue;
            std::vector<uint8_t> expected = ReadHostFile(stage / rel);
            int size = 0;
            void* loaded = LoadFile_func(nullptr, rel.c_str(), &size);
            ASSERT_EQ(size_t(size), expected.size()) << rel;
            EXPECT_EQ(0, std::memcmp(loaded, expected.data(), expected.size())) << rel;
            Free(loaded);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0u);
    EXPECT_TRUE(FileSystem::FileExists("chunks/sample.cft"));
}

std::string gPreloaded;
void Preload(void* data, const char* entry, int size, const FileTypeHandler*) {
    gPreloaded = std::string(entry) + "=" + std::string(static_cast<const char*>(data), size_t(size));
}

// mkpack over a folder, mkchunk from a manifest: the game reads both back.
TEST(ToolsTest, PackAndChunkRoundTripThroughTheTools) {
    DiscFixture disc;
    fs::path tree = disc.Root() / "tree";
    fs::create_directories(tree / "Chunks" / "menu");
    fs::create_directories(tree / "faces");
    std::ofstream(tree / "faces" / "3.pim") << "three";
    std::ofstream(tree / "faces" / "4.pim") << "four";
    std::ofstream(tree / "Readme.TXT") << "hello";
    std::ofstream(tree / "Chunks" / "menu" / "a.txt") << "AAAA";
    std::ofstream(tree / "Chunks" / "menu" / "b.txt") << "BB";
    std::ofstream(tree / "Chunks" / "menu.chunk") << "# test\n.pri a.txt menu/a.txt\nzzzz b.txt menu/b.txt\n";
    ASSERT_EQ(RunTool(std::string(MKCHUNK_PATH) + " " + (tree / "Chunks" / "menu.chunk").string() + " " +
                  (tree / "Chunks" / "menu").string()),
              0);
    ASSERT_EQ(RunTool(std::string(MKPACK_PATH) + " --short-entries -o " + (disc.Root() / "ZELHOME" / "pack_ee.pak").string() +
                  " " + tree.string()),
              0);
    disc.Mount();
    EXPECT_FALSE(MountedPack().LongEntries());
    char buffer[64] __attribute__((aligned(64))) = {};
    EXPECT_EQ(LoadFile_func(nullptr, "faces\\4.pim", buffer), 4);
    EXPECT_STREQ(buffer, "four");
    EXPECT_EQ(LoadFile_func(nullptr, "cdrom0:\\ZELHOME\\README.txt", buffer), 5);

    ClearFileTypeLoaders();
    RegisterFileTypeLoader(".pri", Preload);
    void* data = ChunkFile::Load("menu");
    EXPECT_EQ(gPreloaded, "a.txt=AAAA");
    // Every entry starts on a 16-byte boundary; the gap is a "pad" entry.
    EXPECT_EQ(0, std::memcmp(data, "AAAA", 4));
    EXPECT_EQ(0, std::memcmp(static_cast<const char*>(data) + 16, "BB", 2));
    Free(data);
    ClearFileTypeLoaders();

    EXPECT_NE(RunTool(std::string(MKPACK_PATH) + " -o " + (disc.Root() / "x.pak").string() + " " + (disc.Root() / "none").string() + " 2>/dev/null"), 0);
    std::ofstream(tree / "bad.chunk") << "mxml only-two-words\n";
    EXPECT_NE(RunTool(std::string(MKCHUNK_PATH) + " " + (tree / "bad.chunk").string() + " " + (tree / "bad").string() + " 2>/dev/null"), 0);
}

// The I/O processor's pack, which mkpack writes file by file, holds the
// same bytes as the pack image the game's tests build in memory.
TEST(ToolsTest, TheProcessorsPackIsWrittenFileByFile) {
    DiscFixture disc;
    const fs::path tree = disc.Root() / "iop";
    fs::create_directories(tree);
    std::ofstream(tree / "B.BNK") << std::string(70000, 'b');
    std::ofstream(tree / "A.IRX") << "module";
    std::ofstream(tree / "EMPTY.TXT");
    const fs::path pack = disc.Root() / "pack_iop.pak";
    ASSERT_EQ(RunTool(std::string(MKPACK_PATH) + " --iop -o " + pack.string() + " " + tree.string()), 0);
    std::ifstream in(pack, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<PackSourceFile> files = {{"A.IRX", {'m', 'o', 'd', 'u', 'l', 'e'}},
                                         {"B.BNK", std::vector<uint8_t>(70000, 'b')},
                                         {"EMPTY.TXT", {}}};
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(BuildIopPack(files, &image, &error)) << error;
    EXPECT_TRUE(written == image) << written.size() << " bytes written, " << image.size() << " expected";
    // A name the directory cannot hold is refused, naming it.
    std::ofstream(tree / "A_NAME_OF_MORE_THAN_THIRTY_ONE_CHARACTERS.BNK") << "x";
    EXPECT_NE(RunTool(std::string(MKPACK_PATH) + " --iop -o " + pack.string() + " " + tree.string() + " 2>/dev/null"), 0);
}

}  // namespace
