/*
 * Loads and unloads the ac and ogmenus modules through DllManager, checks which images and
 * functions can be reached at each step, and checks that a missing, corrupt or undigested module
 * ends the process with exit code 1. The digest tests build small packs, mount them and attempt
 * the load, with DigestFileOf supplying digests in the disc build's format. The last test covers
 * the guard on start-up code. DllManager, the mounted disc and the section flags are shared by the
 * whole process, so tests put back what they change.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/OutGameProgram.h"
#include "core/DllManager.h"
#include "core/Md5.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/TestPaths.h"
#include "tests/core/DiscFixture.h"

namespace {

TEST(DllManager, LoadingAcAfterOgmenusWasUnloaded) {
    test::SampleDisc::Mount();
    // Earlier tests in the process may have unloaded ac already.
    const void* acLastImage = DllManager::LastImage(DllManager::kAc);
    DllManager::LoadDll(DllManager::kOgMenus);
    ASSERT_TRUE(DllManager::IsLoaded(DllManager::kOgMenus));
    // Kept because Image turns null at the unload, after which LastImage must still give this
    // address.
    const void* ogmenusImage = DllManager::Image(DllManager::kOgMenus);
    EXPECT_NE(ogmenusImage, nullptr);
    EXPECT_NE(DllManager::Function(DllManager::kOgMenus, kOgMenusFrameSymbol), nullptr);

    DllManager::UnloadDll(DllManager::kOgMenus);
    DllManager::LoadDll(DllManager::kAc);
    EXPECT_TRUE(DllManager::IsLoaded(DllManager::kAc));
    EXPECT_FALSE(DllManager::IsLoaded(DllManager::kOgMenus));
    EXPECT_EQ(DllManager::Image(DllManager::kOgMenus), nullptr);
    EXPECT_EQ(DllManager::LastImage(DllManager::kOgMenus), ogmenusImage);
    EXPECT_EQ(DllManager::LastImage(DllManager::kAc), acLastImage);  // a load leaves it
    // LastImage for ac changes only when ac is unloaded, so this pointer is compared after the
    // unload below.
    const void* acImage = DllManager::Image(DllManager::kAc);
    // A module's functions are reached only while it is loaded.
    EXPECT_EQ(DllManager::Function(DllManager::kOgMenus, kOgMenusFrameSymbol), nullptr);

    DllManager::UnloadDll(DllManager::kAc);
    DllManager::UnloadDll(DllManager::kAc);  // not loaded: nothing
    EXPECT_FALSE(DllManager::IsLoaded(DllManager::kAc));
    EXPECT_EQ(DllManager::LastImage(DllManager::kAc), acImage);

    // Loaded again after an unload: a fresh image, its constructors run again.
    // It is ogmenus itself, never a module unloaded before it.
    DllManager::LoadDll(DllManager::kOgMenus);
    EXPECT_TRUE(DllManager::IsLoaded(DllManager::kOgMenus));
    EXPECT_NE(DllManager::Function(DllManager::kOgMenus, kOgMenusFrameSymbol), nullptr);
    DllManager::UnloadDll(DllManager::kOgMenus);
}

// The digest file the disc build writes beside a module.
std::vector<uint8_t> DigestFileOf(const std::vector<uint8_t>& bytes) {
    Md5Digest md5;
    md5.Init();
    md5.Update(bytes.data(), uint32_t(bytes.size()));
    md5.Final();
    char text[34];
    // Each call writes two digits and a terminating null, which the next call overwrites. The last
    // null lands at index 32, where the newline replaces it, so the file is 32 digits and a
    // newline, 33 bytes.
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", md5.digest[i]);
    text[32] = '\n';
    return std::vector<uint8_t>(text, text + 33);
}

TEST(DllManagerDeathTest, ModuleMissingFromThePackStopsNamingTheFile) {
    DiscFixture disc;
    // The digest matches these 100 bytes, so the load gets past the digest check and fails in the
    // runtime itself. The pack holds no ac at all, which gives the first message.
    const std::vector<uint8_t> notAModule = PatternBytes(100, 1);
    disc.WritePack({{"dll/ogmenus.rel", notAModule}, {"dll/ogmenus.rel.md5", DigestFileOf(notAModule)}});
    disc.Mount();
    // EXPECT_EXIT runs the load in a child process, so the exit does not end the test program.
    EXPECT_EXIT(DllManager::LoadDll(DllManager::kAc), testing::ExitedWithCode(1),
                "^LoadFile_func: file not found: dll/ac.rel\n$");
    // Bytes that are not a module: the runtime refuses them, naming the file.
    EXPECT_EXIT(DllManager::LoadDll(DllManager::kOgMenus), testing::ExitedWithCode(1),
                "^LoadDll: cannot load \"dll/ogmenus.rel\": ");
}

// A file that cannot be opened gives an empty vector, which the size assertion in the test below
// catches.
std::vector<uint8_t> StagedBytes(const std::string& path) {
    std::ifstream in(test::BuildDir() + "/disc-stage/" + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A module is checked against the digest the disc build writes beside it
// before a byte of it is mapped: corrupt bytes would otherwise run.
TEST(DllManagerDeathTest, ModuleThatDoesNotMatchItsDigestIsRefusedNamingIt) {
    const std::vector<uint8_t> module = StagedBytes("dll/ac.rel");
    const std::vector<uint8_t> digest = StagedBytes("dll/ac.rel.md5");
    ASSERT_GT(module.size(), 4096u);
    ASSERT_EQ(digest, DigestFileOf(module));  // the disc build's digest is the module's MD5
    std::vector<uint8_t> flipped = module;
    // Flips one bit in each of 11 different bytes, 97 apart, and leaves the length alone. For 6000
    // bytes the offsets run from 2000 to 2970. The size check above keeps the last one, size / 3 +
    // 970, inside the module.
    for (int i = 0; i < 11; ++i) flipped[flipped.size() / 3 + size_t(i) * 97] ^= uint8_t(1u << (i % 8));
    std::vector<uint8_t> upperCase = digest;
    // Digits and the newline pass through unchanged, so only the letters a to f differ from the
    // valid digest.
    for (uint8_t& c : upperCase) c = uint8_t(std::toupper(c));
    const auto text = [](const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); };
    // The cases either change the module and keep its digest, or keep the module and spoil or drop
    // the digest. Messages are searched for as patterns: those with ^ and $ pin the whole output,
    // the shorter ones just a part of it.
    const struct {
        const char* name;
        std::vector<PackSourceFile> files;
        const char* message;  // null: it loads
    } cases[] = {
        {"the module as built", {{"dll/ac.rel", module}, {"dll/ac.rel.md5", digest}}, nullptr},
        {"bits flipped", {{"dll/ac.rel", flipped}, {"dll/ac.rel.md5", digest}},
         "^LoadDll: module \"dll/ac.rel\" is corrupt: its bytes do not match its digest \"dll/ac.rel.md5\"\n$"},
        {"one byte short", {{"dll/ac.rel", {module.begin(), module.end() - 1}}, {"dll/ac.rel.md5", digest}},
         "is corrupt"},
        {"no digest", {{"dll/ac.rel", module}}, "^LoadDll: module \"dll/ac.rel\" has no digest \"dll/ac.rel.md5\"\n$"},
        {"digest not hex", {{"dll/ac.rel", module}, {"dll/ac.rel.md5", text("not a digest\n")}},
         "^LoadDll: \"dll/ac.rel.md5\" is not a module digest \\(32 lower-case hex digits\\)\n$"},
        {"digest in capitals", {{"dll/ac.rel", module}, {"dll/ac.rel.md5", upperCase}}, "is not a module digest"},
        {"digest cut short", {{"dll/ac.rel", module}, {"dll/ac.rel.md5", {digest.begin(), digest.begin() + 31}}},
         "is not a module digest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiscFixture disc;
        disc.WritePack(c.files);
        disc.Mount();
        if (c.message == nullptr) {
            // This load happens in the test process itself, so ac has to be unloaded before the
            // next case.
            DllManager::LoadDll(DllManager::kAc);
            EXPECT_TRUE(DllManager::IsLoaded(DllManager::kAc));
            DllManager::UnloadDll(DllManager::kAc);
        } else {
            EXPECT_EXIT(DllManager::LoadDll(DllManager::kAc), testing::ExitedWithCode(1), c.message);
        }
    }
    // The cases mounted discs of their own, so the sample disc is put back for later tests.
    test::SampleDisc::Mount();
}

TEST(RunOnceSectionDeathTest, CallingRunOnceCodeAfterTheDiscardStops) {
    RunOnceGuard("AppInit");  // before the discard: fine
    // The discard happens in the child, so section 0 is still present here and is discarded again
    // below.
    EXPECT_EXIT(
        {
            DiscardSection(0);
            RunOnceGuard("AppInit");
        },
        testing::ExitedWithCode(1), "^Run-once code called after start-up: AppInit\n$");
    DiscardSection(0);
    EXPECT_TRUE(IsSectionDiscarded(0));
    EXPECT_FALSE(IsSectionDiscarded(1));
    // Brings section 0 back. Without this the guard call at the end would stop the whole test
    // program.
    SectionManager(0);
    EXPECT_FALSE(IsSectionDiscarded(0));
    RunOnceGuard("AppInit");
}

}  // namespace
