#pragma once
// The texture manager as the match build uses it. Stand-in until textures
// land: a registry of named pictures (a name may be an alias of another) and
// the global colour adjustment with its palette pass counted. Pictures are
// kept as the bitmaps the caller hands over; nothing goes to video memory.
#include <cstdint>
#include <string>
#include <vector>

class BitMap;

class TexManager {
public:
    struct ColourAdjustment {
        uint16_t lightness = 0, saturation = 0, whiteness = 0;
    };

    // Takes the bitmap (deleted when the name goes); replaces a picture or
    // alias of the same name.
    static void RegisterNamedTexture(const char* name, BitMap* bitmap);
    // The name answers with the target's picture; false when the target is
    // not registered (nothing is made then).
    static bool AliasNamedTexture(const char* alias, const char* target);
    // The named picture, following aliases; null when absent.
    static BitMap* GetPotentiallyNullNamedTexture(const char* name);
    static bool HasNamedTexture(const char* name) { return GetPotentiallyNullNamedTexture(name) != nullptr; }
    // The name an alias stands for, the name itself for a picture, "" when absent.
    static std::string ResolveName(const char* name);
    static int Count();
    // Destroys every registered picture and alias.
    static void RemoveAll();

    static void SetGlobalAdjustment(const ColourAdjustment& adjustment) { ms_adjustment = adjustment; }
    static const ColourAdjustment& GetGlobalAdjustment() { return ms_adjustment; }
    static void SetAdjustmentOn(bool on) { ms_adjustmentOn = on; }
    static bool IsAdjustmentOn() { return ms_adjustmentOn; }
    // Re-applies the adjustment to every palette when forced or changed;
    // counts the passes that applied it.
    static void UpdatePaletteAdjustment(bool force);
    static int PaletteAdjustmentPasses() { return ms_adjustmentPasses; }
    static void ResetAdjustmentForTest();

private:
    static ColourAdjustment ms_adjustment;
    static inline bool ms_adjustmentOn = false;
    static inline int ms_adjustmentPasses = 0;
};
