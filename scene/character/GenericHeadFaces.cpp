// Generic heads' face textures and managers' head textures, composed from
// indexed pictures and palettes of the picture and animation lists
// (declared in scene/GenericHeadTables.h).
#include <cstdio>
#include <memory>

#include "gfx/BitMap.h"
#include "gfx/PictureLists.h"
#include "gfx/RleBitmap.h"
#include "scene/GenericHeadTables.h"

namespace {

constexpr size_t kNameBytes = 128;
// Mirror modes of BitMap::MirrorHalf: the right half onto the left.
constexpr int kRightOntoLeft = 1;

// The picture as a bitmap, run-length pictures decoded first; false when it
// is missing or cannot be read.
bool Unpack(BitMapCollection& pictures, const char* name, BitMap& into) {
    RleBitmap* source = pictures.FindBitmap(name);
    if (source == nullptr) return false;
    if (source->m_info.compression == RleBitmap::kNone) return into.InitFromRleBitmap(*source, true);
    std::unique_ptr<RleBitmap> decoded(DecodeRleBitmap(*source, name));
    return decoded != nullptr && into.InitFromRleBitmap(*decoded, true);
}

// Writes the composed colour table and texels into the output, which takes
// the composition's size and format when its own differ.
void WriteOut(const BitMap& composed, BitMap& out) {
    if (out.m_texels == nullptr || out.m_clut == nullptr || out.m_texelSize != composed.m_texelSize ||
        out.m_clutSize != composed.m_clutSize || out.m_pixelFormat != composed.m_pixelFormat) {
        out.CopyHeader(composed);
        out.AllocateTextureData();
    }
    out.TexelInfoOverwrite(composed.m_texels);
    out.ClutInfoOverwrite(reinterpret_cast<const uint8_t*>(composed.m_clut));
}

enum class Layer { kNoNames, kMissing, kFound };

// A layer's index picture unpacked and its palette, by the head's names.
Layer FindLayer(const GenericHeadInfo& info, int32_t kind, BitMapCollection& pictures,
                ActPaletteCollection& palettes, BitMap& picture, ActPalette** palette) {
    char index[kNameBytes], act[kNameBytes], mid[kNameBytes], tone[kNameBytes];
    if (!GenericHeadTables::GetGenericHeadTextureFilenames(info, kind, index, act, mid, tone, kNameBytes))
        return Layer::kNoNames;
    char pictureName[kNameBytes + 40], paletteName[kNameBytes + 40];
    std::snprintf(pictureName, sizeof pictureName, "%s/%s", GenericHeadTables::kTextureRoot, index);
    std::snprintf(paletteName, sizeof paletteName, "%s/%s", GenericHeadTables::kTextureRoot, act);
    *palette = palettes.FindPalette(paletteName);
    if (*palette == nullptr || !Unpack(pictures, pictureName, picture)) return Layer::kMissing;
    return Layer::kFound;
}

}  // namespace

bool GenericHeadTables::CreatePlayerFace(GenericHeadInfo& info, BitMap& out) {
    if (gPictureList == nullptr || gAnimationList == nullptr) return false;
    return CreatePlayerFace(info, out, *gPictureList, *gAnimationList);
}

bool GenericHeadTables::CreatePlayerFace(GenericHeadInfo& info, BitMap& out, BitMapCollection& pictures,
                                         ActPaletteCollection& palettes) {
    const int32_t tone = info.skinTone;
    if (info.skinTone == 0 || info.race == kRaceDB) info.skinTone = 1;
    BitMap face;
    ActPalette* palette = nullptr;
    if (FindLayer(info, kTemplateLayer, pictures, palettes, face, &palette) != Layer::kFound) {
        info.skinTone = tone;
        return false;
    }
    face.MirrorHalf(kRightOntoLeft);
    face.ApplyPalette(*palette);
    bool complete = true;
    {
        // The face shares the template's colour table: its palette goes over
        // the table (black entries keep the template's), its pixels over the
        // template's.
        BitMap layer;
        const Layer found = FindLayer(info, kFaceLayer, pictures, palettes, layer, &palette);
        if (found == Layer::kMissing) complete = false;
        if (found == Layer::kFound) {
            face.ApplyPaletteSkipBlack(*palette);
            face.Overlay(layer, false);
        }
    }
    for (int32_t kind : {kFacialHairLayer, kHairLayer}) {
        BitMap layer;
        const Layer found = FindLayer(info, kind, pictures, palettes, layer, &palette);
        if (found == Layer::kMissing) complete = false;
        if (found != Layer::kFound) continue;
        layer.MirrorHalf(kRightOntoLeft);
        layer.ApplyPalette(*palette);
        face.Overlay(layer, true);
    }
    WriteOut(face, out);
    info.skinTone = tone;
    return complete;
}

bool GenericHeadTables::GenerateManagerHeadTexture(const ManagerAppearance& appearance, BitMap& out) {
    return gPictureList != nullptr && GenerateManagerHeadTexture(appearance, out, *gPictureList);
}

bool GenericHeadTables::GenerateManagerHeadTexture(const ManagerAppearance& appearance, BitMap& out,
                                                   BitMapCollection& pictures) {
    char name[kNameBytes];
    const int number = appearance.head + 1;
    std::snprintf(name, sizeof name, "%s%s%.2d%c%s.bmp", kManagerTextureRoot, "MANAGER_", number, '_', "BALD");
    BitMap head;
    if (!Unpack(pictures, name, head)) return false;
    head.MirrorHalf(kRightOntoLeft);
    {
        BitMap face;
        std::snprintf(name, sizeof name, "%s%s%.2d%s.bmp", kManagerTextureRoot, "MANAGER_", number, "_FACE");
        if (Unpack(pictures, name, face)) head.Overlay(face, false);
    }
    const int styles[2] = {appearance.hair != 0 && appearance.hair < 4 ? appearance.hair : -1,
                           appearance.facialHair != 0 && appearance.facialHair < 4 ? 4 + appearance.facialHair : -1};
    for (int style : styles) {
        if (style < 0) continue;
        BitMap layer;
        std::snprintf(name, sizeof name, "%s%s%.2d%c%s.bmp", kManagerTextureRoot, "MANAGER_", number, '_',
                      s_aszHairStyleNames[style]);
        if (Unpack(pictures, name, layer)) head.Overlay(layer, true);
    }
    WriteOut(head, out);
    return true;
}
