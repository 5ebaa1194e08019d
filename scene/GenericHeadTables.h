#pragma once
// The generic heads' constant tables: what each race draws its heads from
// (head shapes, faces, hair styles and colours, facial hair), header-only so
// that the menus can read them without the scene library; and the names of
// a generic head's files (scene/character/GenericHeadNames.cpp, in the scene
// library). Every name goes into a buffer the caller gives with its size: a
// name that does not fit is refused (false), never cut or overrun.
#include <cstddef>
#include <cstdint>

class ActPaletteCollection;
class BitMap;
class BitMapCollection;

enum Race : int32_t {
    kRaceW = 0, kRaceM = 1, kRaceB = 2, kRaceDB = 3, kRaceME = 4, kRaceO = 5, kRaceJ = 6, kRaceA = 7, kRaceSA = 8,
};

struct GenericHeadRace {
    const char* code;        // in directory and file names
    int32_t hairSet;         // the hair styles and the hair colours
    const char* shapeGroup;  // the head-shape group
    int32_t headShapes;
    int32_t faces;
};

// One generic head.
struct GenericHeadInfo {
    int32_t race = kRaceW;
    int32_t skinTone = 0;  // 0 "L", 1 "M", 2 "D"
    uint8_t hairStyle = 0;
    uint8_t hairColour = 0;
    int32_t facialHair = 0;  // 0 none
    uint8_t facialHairColour = 0;
    uint8_t face = 0;
    uint8_t headShape = 0;
};

// A team manager's head: his picture set and the two style values (0-3).
struct ManagerAppearance {
    uint8_t head = 0;
    uint8_t hair = 0;
    uint8_t facialHair = 0;
};

struct GenericHairStyle {
    const char* name;     // in hair model names
    const char* texture;  // in hair texture names; null: no hair layer
    int32_t alpha;        // the alpha-hair texture's number; 0 none
};

struct GenericHairColour {
    const char* name;
    const char* base;  // the colour whose index picture is used
};

class GenericHeadTables {
public:
    static constexpr int kRaces = 9;
    static constexpr int kHairColoursPerSet = 5;
    static constexpr int kHairSets = 3;
    static constexpr int kMaxHairStyles = 14;
    static constexpr int kFacialHairs = 6;

    enum TextureKind : int32_t { kFaceLayer = 0, kFacialHairLayer = 1, kHairLayer = 2, kTemplateLayer = 3 };
    enum FileType : int32_t { kHeadModel = 0, kHairModel = 1, kFaceSkeleton = 2, kFacialCurves = 3 };
    enum HeadType : int32_t { kSoftHead = 0, kHardHead = 1, kHardHeadLow = 2 };
    enum HairType : int32_t { kSoftHair = 0, kHardHair = 1, kHardHairLow = 2 };
    enum EyeColour : int32_t { kEyeBlue, kEyeGreen, kEyeBrown, kEyeDarkBrown, kEyeGrey, kEyeColours };

    static constexpr const char* kSkinTones[3] = {"L", "M", "D"};
    // Index pictures are drawn in the middle tone whatever the head's tone.
    static constexpr const char* kIndexTone = "M";
    static constexpr const char* kFacialHairNames[kFacialHairs] = {"NONE", "BEARD", "GOATIE1", "GOATIE2", "MOUSTACHE",
                                                                   "STUBBLE"};
    static constexpr const char* kTextureDirectories[4] = {"Faces", "Facial_Hair", "Hair", "Templates"};
    static constexpr const char* kFaceSkeletonDirectory = "Face_Skeletons";
    static constexpr const char* kEyeTextures[kEyeColours] = {"EYE_BLUE.pim", "EYE_GREEN.pim", "EYE_BROWN.pim",
                                                              "EYE_DARKBROWN.pim", "EYE_GREY.pim"};
    // Managers' style names: hair 0-3, then facial hair 0-3.
    static constexpr const char* s_aszHairStyleNames[8] = {"BALD", "RECEDED", "FULL", "MAX",
                                                           "NONE", "MOUSTACHE", "BEARD", "MAX"};
    static constexpr int kHairStylesBySet[kHairSets] = {13, 14, 14};
    // The last style of each set is the sample data's own: HEADBAND (set 0),
    // CORNROWS (set 1) and TOPKNOT (set 2).
    static constexpr GenericHairStyle kHairStyles[kHairSets][kMaxHairStyles] = {
        {{"BALD", nullptr, 0}, {"MIDCURLY", "HAIR00", 0}, {"MIDBRUSHBACK", "HAIR01", 0},
         {"LONGBRUSHBACK", "HAIR01", 1}, {"SPIKEY", "HAIR01", 0}, {"PONYTAIL", "HAIR02", 0},
         {"LONGCURTAINS", "HAIR02", 1}, {"SIDEPARTING", "HAIR02", 1}, {"MIDDLEPARTING", "HAIR02", 1},
         {"BALD", "HAIR04", 0}, {"MULLET", "HAIR01", 1}, {"MOHICAN", "HAIR02", 1}, {"HEADBAND", nullptr, 1},
         {nullptr, nullptr, 0}},
        {{"BALD", nullptr, 0}, {"BALD", "HAIR00", 0}, {"SHORTAFRO", "HAIR00", 0}, {"BIGAFRO", "HAIR00", 0},
         {"FLATTOP", "HAIR00", 0}, {"LONGBANDEDDREAD", "HAIR01", 2}, {"CURTAINDREAD", "HAIR01", 2},
         {"BRUSHBACKDREAD", "HAIR01", 2}, {"SHORTBRUSHBACKDREAD", "HAIR01", 2}, {"BALD", "HAIR02", 0},
         {"FLATTOP", "HAIR02", 0}, {"BALD", "HAIR03", 0}, {"PONYTAILDREAD", "HAIR01", 0}, {"CORNROWS", "HAIR04", 0}},
        {{"BALD", nullptr, 0}, {"LONGBOWL", "HAIR02", 1}, {"MIDDLEPARTING", "HAIR02", 1},
         {"SIDEPARTING", "HAIR02", 1}, {"PONYTAIL", "HAIR02", 0}, {"LONGCURTAINS", "HAIR02", 1},
         {"MIDBRUSHBACK", "HAIR03", 0}, {"LONGBRUSHBACK", "HAIR03", 1}, {"SPIKEY", "HAIR03", 0},
         {"BALD", "HAIR04", 0}, {"SHORTBOWL", "HAIR02", 1}, {"MULLET", "HAIR03", 1}, {"MOHICAN", "HAIR06", 3},
         {"TOPKNOT", nullptr, 1}},
    };
    static constexpr GenericHairColour kHairColours[kHairSets][kHairColoursPerSet] = {
        {{"BLACK", "BLACK"}, {"BROWN", "BLACK"}, {"GINGER", "BLACK"}, {"GREY", "BLACK"}, {"BLONDE", "BLONDE"}},
        {{"BLACK", "BLACK"}, {"BROWN", "BLACK"}, {"GINGER", "BLACK"}, {"BLEACH", "BLEACH"}, {"LBROWN", "BLEACH"}},
        {{"BLACK", "BLACK"}, {"BROWN", "BLACK"}, {"GINGER", "BLACK"}, {"GREY", "GREY"}, {"BLONDE", "BLONDE"}},
    };

    // The race's row; null for a value outside the table.
    static constexpr const GenericHeadRace* GetRace(int32_t race) {
        return race >= 0 && race < kRaces ? &kRaceTable[race] : nullptr;
    }
    // The race's hair kind (its hair and colour set); -1 outside the table.
    static constexpr int32_t GetHairKind(int32_t race) {
        const GenericHeadRace* r = GetRace(race);
        return r != nullptr ? r->hairSet : -1;
    }

    // The race's columns; -1 outside the table.
    static int32_t GetNumHairStyles(int32_t race);
    static int32_t GetNumFaces(int32_t race);
    static int32_t GetNumHeadShapes(int32_t race);
    static int32_t GetHairSet(const GenericHeadInfo& info) { return GetHairKind(info.race); }
    // The style of the info's hair set, or null outside it.
    static const GenericHairStyle* GetHairStyle(const GenericHeadInfo& info);
    static const char* GetEyeTextureFilename(int32_t eyeColour);

    // "G1_07": the head-shape group and the shape.
    static bool GetHeadShapeName(char* name, size_t size, const GenericHeadInfo& info);
    // "ALPHA1_BLONDE.PIM"; false for a style without alpha hair or a style
    // or colour outside the race's sets.
    static bool GetAlphaHairTexFilename(const GenericHeadInfo& info, char* name, size_t size);
    // The index picture, palette, mid-tone picture and tone picture of one
    // layer (each buffer `size` bytes); false when the layer has no names.
    static bool GetGenericHeadTextureFilenames(const GenericHeadInfo& info, int32_t kind, char* indexPicture,
                                               char* palette, char* midTonePicture, char* tonePicture, size_t size);
    // Head model, face skeleton and curves of a head type (the hair model
    // through the hair-type form).
    static bool GetGenericHeadModelFilenames(const GenericHeadInfo& info, int32_t fileType, HeadType headType,
                                             char* name, size_t size, bool compressed);
    static bool GetGenericHeadModelFilenames(const GenericHeadInfo& info, int32_t fileType, HairType hairType,
                                             char* name, size_t size, bool compressed);

    // Where the layers' pictures and palettes are registered: this root,
    // "/", and the layer's name.
    static constexpr const char* kTextureRoot = "/Resources/Generic_Head_Textures";
    static constexpr const char* kManagerTextureRoot = "resources/head/managers/textures/";
    // Composes a generic head's face texture from the picture and palette
    // lists (template, face, facial hair, hair) into `out`; false without a
    // template (`out` untouched) or when a face or hair picture or palette is
    // missing (the other layers still applied). Tone 0, and race 3's tones,
    // build as tone 1; the info is given back as it came.
    static bool CreatePlayerFace(GenericHeadInfo& info, BitMap& out);
    static bool CreatePlayerFace(GenericHeadInfo& info, BitMap& out, BitMapCollection& pictures,
                                 ActPaletteCollection& palettes);
    // A manager's head texture: his bald picture (needed, else false), his
    // face, hair and facial-hair pictures over it.
    static bool GenerateManagerHeadTexture(const ManagerAppearance& appearance, BitMap& out);
    static bool GenerateManagerHeadTexture(const ManagerAppearance& appearance, BitMap& out, BitMapCollection& pictures);

private:
    static constexpr GenericHeadRace kRaceTable[kRaces] = {
        {"W", 0, "G1", 30, 12}, {"M", 0, "G1", 30, 11},  {"B", 1, "G2", 15, 12},
        {"DB", 1, "G2", 15, 9}, {"ME", 0, "G4", 15, 12}, {"O", 2, "G3", 18, 12},
        {"J", 2, "G3", 18, 12}, {"A", 0, "G4", 15, 12},  {"SA", 0, "G1", 30, 12},
    };
};
