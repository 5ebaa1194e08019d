// football-render: draws a named scene from the sample disc with the host
// graphics chip's rasteriser and writes the frame as a PNG file.
//   football-render [--disc DIR] [--record FILE.dmar] [--record-gif FILE.dmar] SCENE OUT.png
// Scenes: "primitives" (every screen-space packet and both line kinds over
// the disc's features picture), "viewports" (three viewports of one screen
// with their clears, scissors and a masked clear), "depthcopy" (three sprites at three
// depths, the depth buffer copied into the colour buffer and the screen read
// back into main memory), "shaders" (a strip per shader of the match's shader
// document, tools/football-render/ShaderScene.h), "graph" (the sample stadium's
// scene drawn through the match's render graphs, tools/football-render/GraphScene.h), "stadium" (the sample
// stadium's meshes through the mesh programs, tools/football-render/StadiumScene.h), "grass" (the same
// with the pitch's grass layers), "banner" (the stadium's vertex-animated banner at three times), "net" (a goal net bulging after a shot), "sparks" and "flares" (particle systems), "lensflare", "flag" and "flashfog" (the floodlights' lens flares, a linesman's flag, camera flashes over fog,
// tools/football-render/EffectsScene.h), and the texture scenes "streamed", "rendered" and
// "mipfloor" (tools/football-render/TextureScenes.h); "kits" writes the kit sheet of every team
// without the chip (tools/football-render/KitSheet.h); "look:NAME" and "symbol:NAME" draw a
// menu look or symbol by name (tools/football-render/LookScene.h). --record also writes the scene's DMA chain as
// a recording (platform/DmaRecording.h, printed by tools/dmatrace), so the
// same packets can be fed to another rasteriser. --record-gif writes what the
// chip received instead: every GIF packet of every path, those the vector
// unit's programs kicked included, as a GIF-channel recording that a chip
// without vector units can draw.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Device.h"
#include "core/FileSystem.h"
#include "core/FrameHeaps.h"
#include "gfx/BitMap.h"
#include "platform/Disc.h"
#include "platform/Dma.h"
#include "platform/DmaRecording.h"
#include "platform/Gs.h"
#include "platform/Png.h"
#include "platform/Print.h"
#include "render/DrawList.h"
#include "tools/ToolArgs.h"
#include "tools/football-render/DepthCopyScene.h"
#include "tools/football-render/EffectsScene.h"
#include "tools/football-render/GraphScene.h"
#include "tools/football-render/KitSheet.h"
#include "tools/football-render/LookScene.h"
#include "tools/football-render/MenuPlayerScene.h"
#include "tools/football-render/PlayerScene.h"
#include "tools/football-render/PrimitivesScene.h"
#include "tools/football-render/ShaderScene.h"
#include "tools/football-render/StadiumScene.h"
#include "tools/football-render/TextureScenes.h"
#include "tools/football-render/ViewPortScene.h"

namespace {

const char kUsage[] =
    "usage: football-render [--disc DIR] [--record FILE.dmar] [--record-gif FILE.dmar] SCENE OUT.png\n"
    "  draws SCENE from the sample disc (default build/disc) and writes the frame as OUT.png\n"
    "  scenes: primitives, viewports, depthcopy, shaders, graph, stadium, grass, banner, net, player, kitplayers, shirtback, menuplayer,\n"
    "          sparks, flares, lensflare, flag, flashfog, streamed, rendered, mipfloor, kits (the kit sheet),\n"
    "          look:NAME (a menu look of the front end's chunk set, e.g. look:DefaultMenu),\n"
    "          symbol:NAME (a menu symbol)\n"
    "  --record FILE.dmar  also writes the scene's DMA chain as a recording\n"
    "  --record-gif FILE.dmar  also writes the GIF packets the chip received (the vector unit's\n"
    "                      included) as a GIF-channel recording\n";

constexpr const char* kBackdrop = "\\screens\\Kz_features_english.pim";

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    std::string disc = "build/disc", record, recordGif;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--disc" || a == "--record" || a == "--record-gif") && i + 1 < argc) {
            (a == "--disc" ? disc : a == "--record" ? record : recordGif) = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            return tools::BadUsage(kUsage, 2);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) return tools::BadUsage(kUsage, 2);
    const bool primitives = positional[0] == "primitives";
    const bool depthCopy = positional[0] == "depthcopy";
    const bool textures = render_tool::IsTextureScene(positional[0]);
    const bool shaders = positional[0] == "shaders";
    const bool graph = positional[0] == "graph";
    const bool stadium = positional[0] == "stadium";
    const bool kitPlayers = positional[0] == "kitplayers";
    const bool shirtBack = positional[0] == "shirtback";
    const bool player = positional[0] == "player" || kitPlayers || shirtBack;
    const bool grass = positional[0] == "grass";
    const bool banner = positional[0] == "banner";
    const bool net = positional[0] == "net";
    const bool kits = positional[0] == "kits";
    const bool sparks = positional[0] == "sparks";
    const bool flares = positional[0] == "flares";
    const bool lensFlare = positional[0] == "lensflare";
    const bool flag = positional[0] == "flag";
    const bool flashFog = positional[0] == "flashfog";
    const bool effects = sparks || flares || lensFlare || flag || flashFog;
    const bool look = render_tool::IsLookScene(positional[0]);
    const bool menuPlayer = positional[0] == "menuplayer";
    if (!kits && !look && !primitives && !depthCopy && !textures && !shaders && !graph && !stadium && !grass && !banner && !net && !player &&
        !menuPlayer && !effects && positional[0] != "viewports") {
        std::fprintf(stderr,
                     "football-render: no scene \"%s\" (scenes: primitives, viewports, depthcopy, shaders, graph, stadium, grass, banner, net, player, kitplayers, shirtback, menuplayer, sparks, "
                     "flares, lensflare, flag, flashfog, streamed, rendered, mipfloor, kits, look:NAME, symbol:NAME)\n",
                     positional[0].c_str());
        return 2;
    }

    platform::SetPrintEnabled(false);
    platform::SetDiscDirectory(disc.c_str());
    DeviceStartUpParams params;
    params.iopPack = nullptr;
    DeviceStartUp(params);
    FileSystem::InitRequestList();
    CreatePHeap(kGamePHeapHalf);
    THeap::Create(false);
    if (kits) {
        std::string error;
        if (render_tool::WriteKitSheet(positional[1].c_str(), &error)) return 0;
        std::fprintf(stderr, "football-render: %s\n", error.c_str());
        return 1;
    }

    BitMap backdrop;
    if (primitives) backdrop.InitPim(kBackdrop);

    platform::Gs().Reset();
    platform::Gs().Memory().Clear();
    DmaList chain;
    if (primitives) {
        DrawList list;
        list.OpenOnPacketHeap();
        render_tool::AppendPrimitivesScene(list, backdrop);
        chain = list.Close();
    } else if (depthCopy) {
        chain = render_tool::BuildDepthCopyScene();
    } else if (textures) {
        chain = render_tool::BuildTextureScene(positional[0]);
    } else if (shaders) {
        chain = render_tool::BuildShaderScene();
    } else if (graph) {
        chain = render_tool::BuildGraphScene();
    } else if (stadium || grass) {
        chain = render_tool::BuildStadiumScene(grass);
    } else if (net) {
        chain = render_tool::BuildNetScene();
    } else if (banner) {
        chain = render_tool::BuildBannerScene();
    } else if (player) {
        chain = render_tool::BuildPlayerScene(kitPlayers, shirtBack);
    } else if (look) {
        chain = render_tool::BuildLookScene(positional[0]);
    } else if (menuPlayer) {
        chain = render_tool::BuildMenuPlayerScene();
    } else if (effects) {
        chain = sparks      ? render_tool::BuildSparksScene()
                : flares    ? render_tool::BuildFlaresScene()
                : lensFlare ? render_tool::BuildLensFlareScene()
                : flashFog  ? render_tool::BuildFlashFogScene()
                            : render_tool::BuildFlagScene();
    } else {
        chain = render_tool::BuildViewPortScene();
    }

    platform::DmaRecorderSink recorder;
    platform::GifPacketRecorderSink gifRecorder;
    platform::TeeDmaSink both(platform::GsSink(), recorder);
    platform::TeeDmaSink withGif(record.empty() ? static_cast<platform::DmaSink&>(platform::GsSink()) : both,
                                 gifRecorder);
    platform::DmaSink* sink = &platform::GsSink();
    if (!recordGif.empty()) sink = &withGif;
    else if (!record.empty()) sink = &both;
    platform::SetDmaSink(sink);
    SendRenderLists(chain, nullptr, true);
    std::vector<uint8_t> rgba(size_t(render_tool::kFrameWidth) * render_tool::kFrameHeight * 4);
    if (depthCopy) render_tool::ReadBackDepthCopyScene(rgba);
    if (menuPlayer) {
        std::string target = positional[1], error;
        const size_t dot = target.rfind('.');
        target.insert(dot == std::string::npos ? target.size() : dot, "-target");
        if (!render_tool::WriteMenuPlayerTarget(target.c_str(), &error)) {
            std::fprintf(stderr, "football-render: %s: %s\n", target.c_str(), error.c_str());
            return 1;
        }
        std::printf("football-render: %s: the target menuplayer1\n", target.c_str());
    }
    platform::SetDmaSink(nullptr);
    if (textures) render_tool::ReleaseTextureScene();
    if (shaders) render_tool::ReleaseShaderScene();
    const std::string described = graph     ? render_tool::DescribeGraphScene()
                                  : stadium || grass || banner || net ? render_tool::DescribeStadiumScene()
                                  : player                     ? render_tool::DescribePlayerScene()
                                  : effects                    ? render_tool::DescribeEffectsScene()
                                  : look                       ? render_tool::DescribeLookScene()
                                  : menuPlayer                 ? render_tool::DescribeMenuPlayerScene()
                                                               : "";
    if (graph) render_tool::ReleaseGraphScene();
    if (stadium || grass || banner || net) render_tool::ReleaseStadiumScene();
    if (player) render_tool::ReleasePlayerScene();
    if (effects) render_tool::ReleaseEffectsScene();
    if (look) render_tool::ReleaseLookScene();
    if (menuPlayer) render_tool::ReleaseMenuPlayerScene();

    for (uint32_t y = 0; y < render_tool::kFrameHeight && !depthCopy; ++y)
        for (uint32_t x = 0; x < render_tool::kFrameWidth; ++x) {
            const uint32_t v = platform::Gs().Memory().ReadPixel(platform::kPsmCt32, render_tool::kFramePage * 32,
                                                                 render_tool::kFrameWidth / 64, x, y);
            uint8_t* p = &rgba[(size_t(y) * render_tool::kFrameWidth + x) * 4];
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
            p[3] = 0xFF;
        }
    std::string error;
    if (!platform::WritePngRgba(positional[1].c_str(), rgba.data(), render_tool::kFrameWidth,
                                render_tool::kFrameHeight, &error)) {
        std::fprintf(stderr, "football-render: %s: %s\n", positional[1].c_str(), error.c_str());
        return 1;
    }
    if (!record.empty() && !WriteFile(record.c_str(), platform::WriteDmaRecording(recorder.Take()))) {
        std::fprintf(stderr, "football-render: cannot write %s\n", record.c_str());
        return 1;
    }
    if (!recordGif.empty() && !WriteFile(recordGif.c_str(), platform::WriteDmaRecording(gifRecorder.Take()))) {
        std::fprintf(stderr, "football-render: cannot write %s\n", recordGif.c_str());
        return 1;
    }
    std::printf("football-render: %s: %u x %u, %llu pixels drawn\n", positional[1].c_str(), render_tool::kFrameWidth,
                render_tool::kFrameHeight, static_cast<unsigned long long>(platform::Gs().PixelsWritten()));
    if (!described.empty()) std::printf("football-render: %s\n", described.c_str());
    return 0;
}
