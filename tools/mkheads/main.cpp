// mkheads: draws the generic heads' index pictures and palettes and the
// managers' head pictures as PNGs, with the lists that mkbmp and mkact
// convert them by and the manifest mkchunk packs the generic heads from.
//   mkheads WORKDIR MANAGERDIR
//   mkheads --meshes WORKDIR STAGEDIR HIGH_HEAD.skel.txt MID_HEAD.skel.txt
//   mkheads --clothes OUTDIR
// WORKDIR gets png/ (the drawings), files/ (where the conversions go),
// bmp.list, act.list, managers_skin.list (16 indices), managers_hair.list
// (4) and genericheadtextures.chunk; the managers' pictures are converted
// into MANAGERDIR.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Png.h"
#include "scene/GenericHeadTables.h"
#include "tools/ToolArgs.h"
#include "tools/mkheads/CutsceneClothes.h"
#include "tools/mkheads/HeadArt.h"
#include "tools/mkprim/TextureText.h"
#include "tools/mkheads/HeadMeshes.h"

namespace {

const char kUsage[] =
    "usage: mkheads WORKDIR MANAGERDIR\n"
    "       mkheads --meshes WORKDIR STAGEDIR HIGH_HEAD.skel.txt MID_HEAD.skel.txt\n"
    "       mkheads --clothes OUTDIR\n"
    "       mkheads --help\n"
    "  draws every generic-head picture and palette a head of the tables can\n"
    "  name (the middle and dark tones: the light tone's are never read) and the\n"
    "  managers' pictures, and writes the lists that mkbmp, mkact and mkchunk take;\n"
    "  --meshes writes the description of every head-shape and hair mesh the\n"
    "  tables can name, the lists mkssm and mkhsm build them by into\n"
    "  STAGEDIR/resources/head/generic/ and the list of their disc paths;\n"
    "  --clothes paints the cut-scene crowd people's headwear in every crowd\n"
    "  colour and their tops' and bottoms' pictures into OUTDIR\n";

// The managers whose heads the sample disc carries (their models are
// MANAGER_01 to 25: a manager's head number and a team's assistant's, the
// team id, are taken modulo 25).
constexpr int kManagers = 25;

namespace fs = std::filesystem;

// Holds what a normal run shares: the work directory, the open lists, the counts and the error
// text. Main opens the lists before the first picture goes in. Picture and Palette add their list
// lines after Png has succeeded, so no list names a drawing that could not be written; main takes
// a non-empty error text as failure.
struct Writer {
    fs::path work;
    std::string error;
    std::ofstream bmpList, actList, managerSkin, managerHair, manifest;
    int pictures = 0, palettes = 0;

    bool Png(const std::string& rel, const std::vector<uint8_t>& rgba, int width, int height) {
        const fs::path path = work / "png" / rel;
        fs::create_directories(path.parent_path());
        return platform::WritePngRgba(path.string().c_str(), rgba.data(), uint32_t(width), uint32_t(height), &error);
    }
    // The name as the chunk holds it, the file it converts into.
    bool Picture(const std::string& name, const heads::IndexPicture& p) {
        // A name begins with a slash, cut here because joining a path that starts with one would
        // drop the work directory in front of it. For "/a/b" the drawing goes to png/a/b.png.
        const std::string rel = name.substr(1) + ".png";
        if (!Png(rel, heads::IndexRgba(p), heads::kHeadWidth, heads::kHeadHeight)) return false;
        fs::create_directories((work / "files" / name.substr(1)).parent_path());
        // The uncut name supplies the slash after "png" and "files": "/a/b" gives "png/a/b.png
        // files/a/b". Both paths count from WORKDIR, so the list has to be worked off from there.
        bmpList << "png" << name << ".png files" << name << "\n";
        manifest << "hbmp " << name << " files" << name << "\n";
        ++pictures;
        return true;
    }
    // Goes the way of Picture, but with the act list and a strip one pixel high and as wide as the
    // palette has colours: 16 colours give a 16 x 1 PNG.
    bool Palette(const std::string& name, const std::vector<heads::Rgb>& palette) {
        if (!Png(name.substr(1) + ".png", heads::StripRgba(palette), int(palette.size()), 1)) return false;
        fs::create_directories((work / "files" / name.substr(1)).parent_path());
        actList << "png" << name << ".png files" << name << "\n";
        manifest << "hact " << name << " files" << name << "\n";
        ++palettes;
        return true;
    }
};

// What each name of the tables is drawn from.
struct PictureSource {
    // The kind decides which of the others count: a face needs race and face, the hair kinds need
    // layer and base, the template none of them.
    int kind, race, face;
    std::string layer, base;
};
struct PaletteSource {
    int kind, race, tone, face;
    std::string colour;
};

}  // namespace

// Every head and hair mesh name of the tables, once: soft.list and
// hard.list for mkssm and mkhsm ("DESCRIPTION SKELETON OUT"), meshes.list the
// disc paths.
static int WriteMeshes(const fs::path& work, const fs::path& stage, const std::string& highSkeleton,
                const std::string& midSkeleton) {
    using T = GenericHeadTables;
    constexpr const char* kRoot = "resources/head/generic/";
    fs::create_directories(work / "meshes");
    std::ofstream soft(work / "soft.list"), hard(work / "hard.list"), disc(work / "meshes.list");
    // Names already described. Where two shapes or races arrive at one mesh name, the first
    // settles the proportions of its boxes.
    std::set<std::string> written;
    int heads = 0, hair = 0;
    // Writes a description and adds its line to the list of its form. It answers true for a
    // repeated name as well, so the counts below go by whether `written` has grown.
    auto write = [&](const std::string& name, const std::string& text, bool isSoft) {
        if (!written.insert(name).second) return true;
        const fs::path description = work / "meshes" / (fs::path(name).filename().string() + ".txt");
        std::ofstream out(description);
        out << text;
        if (!out) return false;
        // The directory is made now, since mkssm and mkhsm open their output file without making
        // directories.
        const fs::path target = stage / kRoot / name;
        fs::create_directories(target.parent_path());
        (isSoft ? soft : hard) << description.string() << " " << (isSoft ? highSkeleton : midSkeleton) << " "
                               << target.string() << "\n";
        disc << kRoot << name << "\n";
        return true;
    };
    constexpr size_t kBytes = 128;
    for (int race = 0; race < T::kRaces; ++race) {
        const GenericHeadRace* r = T::GetRace(race);
        for (int shape = 0; shape < T::GetNumHeadShapes(race); ++shape) {
            GenericHeadInfo info;
            info.race = race;
            info.headShape = uint8_t(shape);
            const heads::HeadShape proportions = heads::ShapeOf(r->shapeGroup, shape);
            // The soft form takes the high skeleton, the hard form the middle one. When the tables
            // give no head name for a form, its hair is passed over as well.
            for (bool isSoft : {true, false}) {
                char name[kBytes];
                if (!T::GetGenericHeadModelFilenames(info, T::kHeadModel, isSoft ? T::kSoftHead : T::kHardHead, name,
                                                     kBytes, false))
                    continue;
                const size_t before = written.size();
                if (!write(name, heads::HeadMeshText(proportions, isSoft), isSoft)) return 1;
                heads += written.size() > before ? 1 : 0;
                for (int style = 0; style < T::GetNumHairStyles(race); ++style) {
                    info.hairStyle = uint8_t(style);
                    const GenericHairStyle* s = T::GetHairStyle(info);
                    if (s == nullptr || !T::GetGenericHeadModelFilenames(info, T::kHairModel,
                                                                         isSoft ? T::kSoftHair : T::kHardHair, name,
                                                                         kBytes, false))
                        continue;
                    const size_t had = written.size();
                    if (!write(name, heads::HairMeshText(proportions, s->name, s->alpha != 0, isSoft), isSoft)) return 1;
                    hair += written.size() > had ? 1 : 0;
                }
            }
        }
    }
    // A stream that has failed stays failed, so one look at the end stands for a check after each
    // line.
    if (!soft || !hard || !disc) {
        std::fprintf(stderr, "mkheads: cannot write the mesh lists in %s\n", work.string().c_str());
        return 1;
    }
    std::printf("mkheads: %d head and %d hair mesh descriptions\n", heads, hair);
    return 0;
}

// The cut-scene crowd people's pictures, painted into OUTDIR.
static int WriteClothes(const fs::path& out) {
    std::error_code made;
    // With an error code the call does not throw; a directory that could not be made shows when a
    // picture in it cannot be opened below.
    fs::create_directories(out, made);
    int written = 0;
    for (const heads::ClothesPicture& p : heads::CutsceneCrowdPictures()) {
        std::vector<uint8_t> pim;
        std::string error;
        if (!mkprim::PaintTexture(p.text, p.file, &pim, &error)) {
            std::fprintf(stderr, "mkheads: %s\n", error.c_str());
            return 1;
        }
        std::ofstream file(out / p.file, std::ios::binary);
        file.write(reinterpret_cast<const char*>(pim.data()), std::streamsize(pim.size()));
        if (!file) {
            std::fprintf(stderr, "mkheads: cannot write %s\n", (out / p.file).string().c_str());
            return 1;
        }
        ++written;
    }
    std::printf("mkheads: %d cut-scene crowd pictures\n", written);
    return 0;
}

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    // STAGEDIR is made absolute because the output paths go into the lists, which then name the
    // same files from whichever directory they are read in. The description and skeleton paths
    // stay as given.
    if (argc == 6 && std::string(argv[1]) == "--meshes")
        return WriteMeshes(argv[2], fs::absolute(argv[3]), argv[4], argv[5]);
    if (argc == 3 && std::string(argv[1]) == "--clothes") return WriteClothes(argv[2]);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    Writer w;
    w.work = argv[1];
    // Absolute, because the managers' lists give their PNGs relative to WORKDIR while the
    // converted files lie elsewhere; this path holds from there too.
    const fs::path managers = fs::absolute(argv[2]);
    // Both directories have to exist before the lists are opened: opening a stream creates a file
    // but no directory.
    fs::create_directories(w.work);
    fs::create_directories(managers);
    w.bmpList.open(w.work / "bmp.list");
    w.actList.open(w.work / "act.list");
    w.managerSkin.open(w.work / "managers_skin.list");
    w.managerHair.open(w.work / "managers_hair.list");
    w.manifest.open(w.work / "genericheadtextures.chunk");
    w.manifest << "# Generated by mkheads: the generic heads' index pictures and palettes.\n";

    using T = GenericHeadTables;
    // Gathered first and drawn afterwards: several combinations can lead to one file name, and the
    // map keeps the first source of each, so a file is drawn once. Its sorted order also puts the
    // lists in name order.
    std::map<std::string, PictureSource> pictures;
    std::map<std::string, PaletteSource> palettes;
    constexpr size_t kBytes = 128;
    for (int race = 0; race < T::kRaces; ++race) {
        const int set = T::GetHairKind(race);
        for (int tone = 1; tone <= 2; ++tone)
            for (int kind : {T::kTemplateLayer, T::kFaceLayer, T::kFacialHairLayer, T::kHairLayer}) {
                // Each kind steps through just the choices that matter to it; the others run once
                // with 0. A template thus takes 1 * 1 * 1 * 1 passes for a race and tone, a hair
                // layer its styles times the colours of a set.
                const int faces = kind == T::kFaceLayer ? T::GetNumFaces(race) : 1;
                const int styles = kind == T::kHairLayer ? T::GetNumHairStyles(race) : 1;
                const int facial = kind == T::kFacialHairLayer ? T::kFacialHairs : 1;
                const int colours = kind == T::kHairLayer || kind == T::kFacialHairLayer ? T::kHairColoursPerSet : 1;
                for (int face = 0; face < faces; ++face)
                    for (int style = 0; style < styles; ++style)
                        for (int f = 0; f < facial; ++f)
                            for (int colour = 0; colour < colours; ++colour) {
                                GenericHeadInfo info;
                                info.race = race;
                                info.skinTone = tone;
                                info.face = uint8_t(face);
                                info.hairStyle = uint8_t(style);
                                // One loop serves both hair kinds, so the colour goes into both
                                // fields and the layer asked for finds it in its own.
                                info.hairColour = info.facialHairColour = uint8_t(colour);
                                info.facialHair = f;
                                char index[kBytes], act[kBytes], mid[kBytes], toned[kBytes];
                                // False leaves the combination out of both maps. Of the four names
                                // filled in, the index picture's and the palette's are used here.
                                if (!T::GetGenericHeadTextureFilenames(info, kind, index, act, mid, toned, kBytes))
                                    continue;
                                std::string layer;
                                if (kind == T::kHairLayer) layer = T::GetHairStyle(info)->texture;
                                if (kind == T::kFacialHairLayer) layer = T::kFacialHairNames[f];
                                const GenericHairColour& c = T::kHairColours[set][colour];
                                // The picture's source carries no tone, because the tone changes
                                // the colours and not the indices; a name met again in the second
                                // tone leaves the entry as it is.
                                pictures.emplace(std::string(T::kTextureRoot) + "/" + index,
                                                 PictureSource{kind, race, face, layer, c.base});
                                palettes.emplace(std::string(T::kTextureRoot) + "/" + act,
                                                 PaletteSource{kind, race, tone, face, c.name});
                            }
            }
    }
    for (const auto& [name, s] : pictures) {
        heads::IndexPicture p;
        if (s.kind == T::kTemplateLayer) p = heads::TemplatePicture();
        else if (s.kind == T::kFaceLayer) p = heads::FacePicture(s.race, s.face);
        else if (s.kind == T::kHairLayer) p = heads::HairPicture(s.layer, s.base);
        else p = heads::FacialHairPicture(s.layer, s.base);
        if (!w.Picture(name, p)) break;
    }
    for (const auto& [name, s] : palettes) {
        std::vector<heads::Rgb> p;
        if (s.kind == T::kTemplateLayer) p = heads::TemplatePalette(s.race, s.tone);
        else if (s.kind == T::kFaceLayer) p = heads::FacePalette(s.race, s.tone, s.face);
        else p = heads::HairPalette(s.colour, s.tone);
        if (!w.Palette(name, p)) break;
    }
    // The managers' pictures carry their own colours: the base and face share
    // one palette of the skin's indices, each hair layer its hair colour.
    static const char* const kManagerHair[3] = {"BLACK", "BROWN", "GREY"};
    // The break below leaves just the loop over kinds; the error text then ends this one.
    for (int head = 0; head < kManagers && w.error.empty(); ++head)
        for (const char* kind : {"BALD", "FACE", "RECEDED", "FULL", "MOUSTACHE", "BEARD"}) {
            char file[64];
            // Numbered from 1 with two digits: head 0 is MANAGER_01, head 24 MANAGER_25.
            std::snprintf(file, sizeof file, "MANAGER_%02d_%s", head + 1, kind);
            // The flag picks the palette and, further down, the list, since skin pictures and hair
            // pictures are converted with different numbers of indices.
            const bool skin = std::string(kind) == "BALD" || std::string(kind) == "FACE";
            // Hair colours go round in threes: heads 0, 1 and 2 get black, brown and grey, head 3
            // black again. The ramp is taken at tone 1 whatever the head.
            const std::vector<heads::Rgb> palette =
                skin ? heads::ManagerPalette(head) : heads::HairPalette(kManagerHair[head % 3], 1);
            // No leading slash here, since this name goes to Png uncut; the list line writes its
            // own "png/".
            const std::string rel = std::string("managers/") + file;
            if (!w.Png(rel + ".png", heads::IndexRgba(heads::ManagerPicture(head, kind)), heads::kHeadWidth,
                       heads::kHeadHeight) ||
                !w.Png(rel + "_palette.png", heads::StripRgba(palette), int(palette.size()), 1))
                break;
            (skin ? w.managerSkin : w.managerHair) << "png/" << rel << ".png " << (managers / (std::string(file) + ".bmp")).string() << " png/"
                          << rel << "_palette.png\n";
        }
    if (!w.error.empty()) {
        std::fprintf(stderr, "mkheads: %s\n", w.error.c_str());
        return 1;
    }
    std::printf("mkheads: %d pictures, %d palettes, %d managers' heads\n", w.pictures, w.palettes, kManagers);
    return 0;
}
