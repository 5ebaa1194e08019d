// animtool: compiles skeleton and animation-pack sources and prints the
// compiled files.
//   animtool hir SKELETON.txt OUT.hir
//   animtool taf PACK.txt OUT.taf
//   animtool dump FILE.hir|FILE.taf ...
//   animtool dump --clip NAME FILE.taf [SKELETON.hir]
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/HierarchyFormat.h"
#include "platform/ByteOrder.h"
#include "tools/animtool/AnimSource.h"
#include "tools/animtool/AnimWriter.h"
#include "tools/animtool/ClipGen.h"
#include "tools/ToolArgs.h"

namespace {

// Compiles text sources into binary skeleton and animation-pack files, and prints such files back
// as readable text. The two compile commands fill one byte buffer and share the single write at
// the end of main. The dump commands load a file whole and have its format checked before any
// chunk is walked, since the walking code relies on that check. Dumping one clip goes further: it
// finds the clip's chunk, works out which skeleton owns it, and plays it through the engine's
// evaluator to get a pose per frame. Functions that dump return an exit status, 0 or 1.
const char kUsage[] =
    "usage: animtool hir SKELETON.txt OUT.hir\n"
    "       animtool taf PACK.txt OUT.taf\n"
    "       animtool dump FILE.hir|FILE.taf ...\n"
    "       animtool dump --clip NAME FILE.taf [SKELETON.hir]\n"
    "       animtool --help\n";

int Usage() { return tools::BadUsage(kUsage, 2); }

// A failed open leaves the stream in its failed state, so the write then does nothing and the one
// test at the end reports that case as well.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Replaces the vector's old contents, which lets main use one buffer for file after file. An empty
// file counts as read and gives an empty vector; rejecting it is left to the format check.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int DumpHierarchy(const std::string& path, const std::vector<uint8_t>& bytes) {
    HierarchyFormat::Joint joints[256];
    int parents[256];
    uint16_t scale = 0;
    int n = 0;
    // Parse returns null on success and otherwise the text of the fault, so the arrays and counts
    // are used only past this test.
    if (const char* fault = HierarchyFormat::Parse(bytes.data(), bytes.size(), &scale, &n, joints, parents)) {
        std::fprintf(stderr, "%s: bad skeleton hierarchy: %s\n", path.c_str(), fault);
        return 1;
    }
    std::printf("%s: skeleton hierarchy, scale %u, %d joints and the root\n", path.c_str(), scale, n);
    std::printf("   0 %-11s parent -\n", "(root)");
    for (int i = 0; i < n; ++i) {
        // The root takes row 0 of the listing, so joint numbers and parent numbers both move up by
        // one: joint 5 with parents[5] = 2 prints as row 6, parent 3. Joint 0 is shown under the
        // root without looking at its parents entry.
        const int parent = i == 0 ? 0 : parents[i] + 1;
        // The offset is the translation row of the joint's matrix multiplied by the file's scale:
        // 0.5 stored with scale 100 prints as 50.000.
        std::printf("  %2d %-11s parent %2d  offset %9.3f %9.3f %9.3f\n", i + 1, joints[i].name, parent,
                    joints[i].matrix[3][0] * scale, joints[i].matrix[3][1] * scale, joints[i].matrix[3][2] * scale);
    }
    return 0;
}

// Prints the rest of a line that the caller has begun, and ends it. The chunk is walked without
// further tests, so it must come from a pack that passed AnimPackFormat::Check.
void DumpAnimation(const uint8_t* chunk) {
    IAL0_Animation a;
    IAL0_Animation::Read(&a, chunk);
    // channelCounts packs three counts, one to a byte from the lowest up: 0x031405 reads as 5
    // rotation, 20 translation and 3 scale channels.
    std::printf("frames %u, %.3g fps, %s, channels %u rotation %u translation %u scale", a.frameCount,
                static_cast<double>(a.framesPerSecond), a.loopFlag ? "loops" : "once", a.channelCounts & 0xFF,
                (a.channelCounts >> 8) & 0xFF, (a.channelCounts >> 16) & 0xFF);
    AnimChunkIterator it;
    for (const uint8_t* c = AnimChunk::FirstChild(a.header, &it); c != nullptr; c = AnimChunk::NextChild(&it)) {
        const uint32_t id = AnimChunk::Id(c);
        // Event lists sit beside the property chunks as children of the same header. These three
        // were printed from the struct above; every other id is taken as an event list.
        if (id == AnimPackFormat::kFrameCount || id == AnimPackFormat::kLoopFlag || id == AnimPackFormat::kFramesPerSecond)
            continue;
        std::printf(", event %u at", id);
        // Records are stepped by the chunk's own record size, as it can differ between event ids;
        // the frame number is the first little-endian word. With 20-byte records, record 2 starts
        // at byte 40.
        for (uint32_t e = 0; e < AnimChunk::Count(c); ++e)
            std::printf(" %u", platform::ReadU32LE(AnimChunk::Data(c) + size_t(e) * AnimChunk::Size(c)));
    }
    if (const char* ball = BallAnimationName(chunk)) std::printf(", ball %s", ball);
    std::printf("\n");
}

int DumpPack(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Must come before the pack object is used: the directory and chunk walks below do no checking
    // of their own.
    if (const char* fault = AnimPackFormat::Check(bytes.data(), bytes.size())) {
        std::fprintf(stderr, "%s: bad animation pack: %s\n", path.c_str(), fault);
        return 1;
    }
    AnimPack pack;
    pack.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), path.c_str());
    std::printf("%s: animation pack, %zu bytes\n", path.c_str(), bytes.size());
    const uint8_t* directory = nullptr;
    int i = 0;
    if (AnimPack::GetAnimationDirectory(pack, &directory)) {
        std::printf("animations (%u):\n", AnimChunk::Count(directory));
        // DirectoryBegin is false when there is nothing to visit, which the do-while needs to know
        // before its first pass.
        if (AnimPack::DirectoryBegin(directory, &i)) do {
                const uint8_t* chunk = nullptr;
                AnimPack::GetEntryAddress(pack, &chunk, directory, i);
                std::printf("  %-24s ", AnimPack::EntryName(directory, i));
                DumpAnimation(chunk);
            } while (AnimPack::DirectoryNext(directory, &i));
    }
    // Looked up separately from the animations, so a pack with only one of the two directories
    // still prints that one.
    if (AnimPack::GetSkeletonDirectory(pack, &directory)) {
        std::printf("skeletons (%u):\n", AnimChunk::Count(directory));
        if (AnimPack::DirectoryBegin(directory, &i)) do {
                const uint8_t* chunk = nullptr;
                AnimPack::GetEntryAddress(pack, &chunk, directory, i);
                // A skeleton need not have an animation list; without one it is shown with 0
                // animations.
                const uint8_t* list = AnimChunk::FindChild(chunk, AnimPackFormat::kSkeletonAnimations);
                std::printf("  %-24s %u animations\n", AnimPack::EntryName(directory, i), list ? AnimChunk::Count(list) : 0u);
            } while (AnimPack::DirectoryNext(directory, &i));
    }
    return 0;
}

// The skeleton whose animation list holds the clip's chunk.
std::string SkeletonOf(const AnimPack& pack, const uint8_t* clip) {
    // The match is by chunk address, not by name, so the clip pointer must have been obtained from
    // this same pack. The result is empty if no skeleton lists the clip.
    const uint8_t* directory = nullptr;
    int i = 0;
    if (!AnimPack::GetSkeletonDirectory(pack, &directory) || !AnimPack::DirectoryBegin(directory, &i)) return {};
    do {
        const uint8_t* chunk = nullptr;
        AnimPack::GetEntryAddress(pack, &chunk, directory, i);
        const uint8_t* list = AnimChunk::FindChild(chunk, AnimPackFormat::kSkeletonAnimations);
        AnimChunkIterator it;
        // With no list, c starts as null and the loop ends before the iterator, which nothing has
        // set up, could be stepped.
        for (const uint8_t* c = list ? AnimChunk::FirstChild(list, &it) : nullptr; c != nullptr; c = AnimChunk::NextChild(&it))
            if (c == clip) return AnimPack::EntryName(directory, i);
    } while (AnimPack::DirectoryNext(directory, &i));
    return {};
}

// Per frame: the root (metres, heading), the feet's heights (the ball joint
// for a ball clip) and the frame's events.
int DumpClip(const std::string& name, const std::string& path, std::string hirPath) {
    std::vector<uint8_t> bytes, hir;
    if (!ReadFile(path, &bytes)) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return 1;
    }
    if (const char* fault = AnimPackFormat::Check(bytes.data(), bytes.size())) {
        std::fprintf(stderr, "%s: bad animation pack: %s\n", path.c_str(), fault);
        return 1;
    }
    AnimPack pack;
    pack.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), path.c_str());
    IAL0_Animation a;
    const uint8_t* directory = nullptr;
    int i = 0;
    const uint8_t* chunk = nullptr;
    // chunk doubles as the found flag: the search stops at the first entry of that name, and a
    // null chunk afterwards means there was none.
    if (AnimPack::GetAnimationDirectory(pack, &directory) && AnimPack::DirectoryBegin(directory, &i)) do {
            if (name == AnimPack::EntryName(directory, i)) AnimPack::GetEntryAddress(pack, &chunk, directory, i);
        } while (chunk == nullptr && AnimPack::DirectoryNext(directory, &i));
    if (chunk == nullptr) {
        std::fprintf(stderr, "%s: no clip %s\n", path.c_str(), name.c_str());
        return 1;
    }
    IAL0_Animation::Read(&a, chunk);
    const std::string skeleton = SkeletonOf(pack, chunk);
    // Without a given path the skeleton is looked for beside the pack: out/game.taf with skeleton
    // "player" gives out/player.hir. A pack path with no slash gives just player.hir, in the
    // current directory.
    if (hirPath.empty()) {
        const size_t slash = path.rfind('/');
        hirPath = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + skeleton + ".hir";
    }
    if (!ReadFile(hirPath, &hir)) {
        std::fprintf(stderr, "%s: cannot be read (the clip's skeleton %s)\n", hirPath.c_str(), skeleton.c_str());
        return 1;
    }
    std::string error;
    animtool::ClipEvaluator evaluator(hir, skeleton + ".hir", &error);
    animtool::ClipFrames frames;
    // The constructor reports failure through Ok and the same error string, so Evaluate is not
    // tried on an evaluator that did not set up.
    if (!evaluator.Ok() || !evaluator.Evaluate(pack, name, &frames, &error)) {
        std::fprintf(stderr, "animtool: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s (%s): ", name.c_str(), skeleton.c_str());
    DumpAnimation(chunk);
    // The feet are read from joints 22 and 26, so a skeleton needs at least 27 joints for these
    // columns. Smaller ones show joint 1 instead, if they have it.
    const bool feet = frames.joints > 26;
    std::printf("frame    root x    root y    root z  heading  %s\n", feet ? "left foot  right foot" : "ball joint x, y, z");
    for (uint32_t f = 0; f < a.frameCount; ++f) {
        const Vector3 root = frames.Pos(int(f), 0);
        // Row 2 of the root's world matrix is its forward axis. Taking atan2 of x over z makes
        // heading 0 point along +z and 90 along +x; the factor turns radians into degrees.
        const Vector3 forward = frames.Axis(int(f), 0, 2);
        std::printf("%5u %9.3f %9.3f %9.3f %8.1f", f, double(root.x), double(root.y), double(root.z),
                    double(std::atan2(forward.x, forward.z) * 57.29578f));
        if (feet)
            std::printf("  %9.3f  %10.3f", double(frames.Pos(int(f), 22).y), double(frames.Pos(int(f), 26).y));
        else if (frames.joints > 1)
            std::printf("  %9.3f %9.3f %9.3f", double(frames.Pos(int(f), 1).x), double(frames.Pos(int(f), 1).y),
                        double(frames.Pos(int(f), 1).z));
        AnimChunkIterator it;
        // The event lists are scanned afresh for each frame, so records need not be in frame
        // order, and several on one frame are all printed.
        for (const uint8_t* c = AnimChunk::FirstChild(a.header, &it); c != nullptr; c = AnimChunk::NextChild(&it)) {
            const uint32_t id = AnimChunk::Id(c);
            if (id == AnimPackFormat::kFrameCount || id == AnimPackFormat::kLoopFlag || id == AnimPackFormat::kFramesPerSecond)
                continue;
            for (uint32_t e = 0; e < AnimChunk::Count(c); ++e) {
                const uint8_t* record = AnimChunk::Data(c) + size_t(e) * AnimChunk::Size(c);
                if (platform::ReadU32LE(record) != f) continue;
                std::printf("  event %u", id);
                // The type word occupies bytes 16 to 19 of the record, so anything shorter than 20
                // bytes is printed without a type.
                if (id == 128 && AnimChunk::Size(c) >= 20) std::printf(" type %u", platform::ReadU32LE(record + 16));
            }
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    std::string error;
    std::vector<uint8_t> bytes;
    if (command == "hir" && argc == 4) {
        animtool::SkeletonSource source;
        if (!animtool::ReadSkeletonSource(argv[2], &source, &error) ||
            !animtool::WriteHierarchy(source.file, &bytes, &error)) {
            std::fprintf(stderr, "animtool: %s\n", error.c_str());
            return 1;
        }
    } else if (command == "taf" && argc == 4) {
        std::vector<animtool::PackSkeleton> skeletons;
        if (!animtool::ReadPackSource(argv[2], &skeletons, &error) || !animtool::WritePack(skeletons, &bytes, &error)) {
            std::fprintf(stderr, "animtool: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
    } else if (command == "dump" && (argc == 5 || argc == 6) && std::strcmp(argv[2], "--clip") == 0) {
        // This form is tested ahead of the plain dump, whose looser argument count would also
        // accept it and take "--clip" for a file name.
        return DumpClip(argv[3], argv[4], argc == 6 ? argv[5] : "");
    } else if (command == "dump" && argc >= 3) {
        // One bad file does not stop the run: the rest are still dumped, and the status stays 1
        // once any has failed.
        int status = 0;
        for (int i = 2; i < argc; ++i) {
            const std::string path = argv[i];
            if (!ReadFile(path, &bytes)) {
                std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
                status = 1;
                continue;
            }
            // The length test keeps the subtraction from going below the start of the string. Case
            // is ignored, so A.HIR is a skeleton; any other ending is treated as a pack.
            const bool hir = path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".hir") == 0;
            status |= hir ? DumpHierarchy(path, bytes) : DumpPack(path, bytes);
        }
        return status;
    } else {
        return Usage();
    }
    // Only the two compile commands get here, and only with a finished buffer, so a source that
    // fails to compile leaves an existing output file untouched.
    if (!WriteFile(argv[3], bytes)) {
        std::fprintf(stderr, "animtool: %s: cannot be written\n", argv[3]);
        return 1;
    }
    return 0;
}
