// The names of a generic head's files: texture layers, alpha hair, head and
// hair models, face skeletons and curves (declared in scene/
// GenericHeadTables.h with the tables they read).
#include <cstdarg>
#include <cstdio>

#include "scene/GenericHeadTables.h"

namespace {

// Formats into the caller's buffer; false (and an empty name) when the name
// does not fit.
__attribute__((format(printf, 3, 4))) bool Format(char* out, size_t size, const char* format, ...) {
    if (out == nullptr || size == 0) return false;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out, size, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs without its terminator, so a result equal
    // to size is already cut: a 16-byte buffer holds at most 15 characters. Emptying the buffer
    // keeps a shortened name from being looked up as a real one.
    if (n < 0 || size_t(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

// Hair and facial hair both pick their colour here from the row of the head's hair set. Null when
// the head has no set or the number lies past the row, so callers test it before reading a name.
const GenericHairColour* Colour(const GenericHeadInfo& info, uint8_t colour) {
    const int32_t set = GenericHeadTables::GetHairSet(info);
    if (set < 0 || colour >= GenericHeadTables::kHairColoursPerSet) return nullptr;
    return &GenericHeadTables::kHairColours[set][colour];
}

// The limit of 100 keeps the shape to the two digits the file names give it, whatever count the
// race has.
bool ValidHeadShape(const GenericHeadInfo& info) {
    const int32_t shapes = GenericHeadTables::GetNumHeadShapes(info.race);
    return info.headShape < shapes && info.headShape < 100;
}

}  // namespace

// An unknown race gives -1, not 0, so callers can tell it from a race with an empty set.
int32_t GenericHeadTables::GetNumHairStyles(int32_t race) {
    const int32_t set = GetHairKind(race);
    return set >= 0 ? kHairStylesBySet[set] : -1;
}

int32_t GenericHeadTables::GetNumFaces(int32_t race) {
    const GenericHeadRace* r = GetRace(race);
    return r != nullptr ? r->faces : -1;
}

int32_t GenericHeadTables::GetNumHeadShapes(int32_t race) {
    const GenericHeadRace* r = GetRace(race);
    return r != nullptr ? r->headShapes : -1;
}

// The limit depends on the head's set, so a style number valid for one race may be null for
// another. The result points into the shared table and must not be freed.
const GenericHairStyle* GenericHeadTables::GetHairStyle(const GenericHeadInfo& info) {
    const int32_t set = GetHairSet(info);
    if (set < 0 || info.hairStyle >= kHairStylesBySet[set]) return nullptr;
    return &kHairStyles[set][info.hairStyle];
}

const char* GenericHeadTables::GetEyeTextureFilename(int32_t eyeColour) {
    return eyeColour >= 0 && eyeColour < kEyeColours ? kEyeTextures[eyeColour] : nullptr;
}

// The shape number is not checked here; the model names run ValidHeadShape first. Shape 3 ends the
// name in "_03".
bool GenericHeadTables::GetHeadShapeName(char* name, size_t size, const GenericHeadInfo& info) {
    const GenericHeadRace* r = GetRace(info.race);
    return r != nullptr && Format(name, size, "%s_%02d", r->shapeGroup, int(info.headShape));
}

bool GenericHeadTables::GetAlphaHairTexFilename(const GenericHeadInfo& info, char* name, size_t size) {
    const GenericHairStyle* style = GetHairStyle(info);
    const GenericHairColour* colour = Colour(info, info.hairColour);
    // An alpha number of 0 marks a style without an alpha picture. This return leaves the caller's
    // buffer as it was.
    if (style == nullptr || colour == nullptr || style->alpha == 0) return false;
    return Format(name, size, "ALPHA%01d_%s.PIM", style->alpha, colour->name);
}

// CreatePlayerFace treats false as a layer the head does not have and skips it without calling the
// face incomplete; only the template is indispensable.
bool GenericHeadTables::GetGenericHeadTextureFilenames(const GenericHeadInfo& info, int32_t kind, char* indexPicture,
                                                       char* palette, char* midTonePicture, char* tonePicture,
                                                       size_t size) {
    const GenericHeadRace* race = GetRace(info.race);
    // Kind and skin tone index name tables below, so both are checked before the first lookup.
    if (race == nullptr || kind < 0 || kind > 3 || info.skinTone < 0 || info.skinTone > 2) return false;
    const char* R = race->code;
    const char* T = kSkinTones[info.skinTone];
    const char* M = kIndexTone;
    char directory[64];
    if (!Format(directory, sizeof directory, "%s/%s", R, kTextureDirectories[kind])) return false;
    if (kind == kFaceLayer || kind == kTemplateLayer) {
        char layer[16];
        if (kind == kFaceLayer) {
            if (info.face >= 100 || !Format(layer, sizeof layer, "%s%02d", "FACE", int(info.face))) return false;
        } else {
            // Eight characters always fit the 16 bytes, so the result needs no test.
            Format(layer, sizeof layer, "TEMPLATE");
        }
        // The index picture's name carries no skin tone: one picture serves every tone and the
        // palette colours it. The chain stops at the first name that does not fit, so the buffers
        // count only when the result is true.
        return Format(indexPicture, size, "%s/%s_%s.BMP", directory, R, layer) &&
               Format(palette, size, "%s/%s/%s_%s_%s.ACT", directory, T, R, T, layer) &&
               Format(midTonePicture, size, "%s/%s/%s_%s_%s.BMP", directory, M, R, M, layer) &&
               Format(tonePicture, size, "%s/%s/%s_%s_%s.BMP", directory, T, R, T, layer);
    }
    const char* layer = nullptr;
    const GenericHairColour* colour = nullptr;
    if (kind == kFacialHairLayer) {
        // Facial hair 0 means clean-shaven: no layer, hence no names.
        if (info.facialHair <= 0 || info.facialHair >= kFacialHairs) return false;
        layer = kFacialHairNames[info.facialHair];
        colour = Colour(info, info.facialHairColour);
    } else {
        const GenericHairStyle* style = GetHairStyle(info);
        if (style == nullptr || style->texture == nullptr) return false;
        layer = style->texture;
        colour = Colour(info, info.hairColour);
    }
    if (colour == nullptr) return false;
    const char* C = colour->name;
    const char* B = colour->base;
    // Index and mid-tone pictures go by the colour's base, palette and tone picture by its own
    // name, so colours with the same base share an index picture.
    return Format(indexPicture, size, "%s/%s_%s_%s.BMP", directory, R, layer, B) &&
           Format(palette, size, "%s/%s/%s_%s_%s_%s.ACT", directory, T, R, T, layer, C) &&
           Format(midTonePicture, size, "%s/%s/%s_%s_%s_%s.BMP", directory, M, R, M, layer, B) &&
           Format(tonePicture, size, "%s/%s/%s_%s_%s_%s.BMP", directory, T, R, T, layer, C);
}

bool GenericHeadTables::GetGenericHeadModelFilenames(const GenericHeadInfo& info, int32_t fileType, HeadType headType,
                                                     char* name, size_t size, bool compressed) {
    if (!ValidHeadShape(info) || headType < kSoftHead || headType > kHardHeadLow) return false;
    char shape[16];
    if (!GetHeadShapeName(shape, sizeof shape, info)) return false;
    switch (fileType) {
        case kHeadModel:
            // The compressed flag changes only the hard meshes' names; a soft head ignores it.
            if (headType == kSoftHead) return Format(name, size, "SoftSkin_Heads/%s_HIGH4n.ssm", shape);
            return Format(name, size, "HardSkin_Heads/%s%s_MID.hsm2", compressed ? "COMP_" : "", shape);
        case kFaceSkeleton:
            // One face skeleton per head shape serves every head type: the
            // hard-skinned heads keep the face joints, only unanimated.
            return Format(name, size, "%s/%s.hir", kFaceSkeletonDirectory, shape);
        case kFacialCurves:
            // Only the soft head has curves, in keeping with the hard heads' unanimated joints.
            return headType == kSoftHead && Format(name, size, "%s/%s.fcv3", kFaceSkeletonDirectory, shape);
        default:
            return false;  // the hair model comes from the hair-type form
    }
}

bool GenericHeadTables::GetGenericHeadModelFilenames(const GenericHeadInfo& info, int32_t fileType, HairType hairType,
                                                     char* name, size_t size, bool compressed) {
    // Hair models are made per head shape, so the shape must be valid here too.
    if (fileType != kHairModel || !ValidHeadShape(info) || hairType < kSoftHair || hairType > kHardHairLow) return false;
    const GenericHairStyle* style = GetHairStyle(info);
    const GenericHeadRace* race = GetRace(info.race);
    if (style == nullptr || race == nullptr) return false;
    const bool soft = hairType == kSoftHair;
    // Unlike the heads, soft hair also takes the "COMP_" prefix. Compressed hard hair for shape 3
    // reads "HardSkin_Hair/COMP_", the shape group, "_03_", the style name, then "_MID.hsm2".
    return Format(name, size, "%s/%s%s_%02d_%s_%s.%s", soft ? "SoftSkin_Hair" : "HardSkin_Hair", compressed ? "COMP_" : "",
                  race->shapeGroup, int(info.headShape), style->name, soft ? "HIGH4n" : "MID", soft ? "ssm" : "hsm2");
}
