#pragma once
// The bank tool's work: a readable bank description becomes a bank in our
// format (platform/SoundBank.h) and a sample map; the map then fills the
// sound documents' sample references.
//
// A description, one line a sample after an optional "seed N" line:
//   NAME PITCH LOOP RECIPE [key=value ...]      # comments run to the line's end
// NAME (1 to 23 letters, digits, '_' or '-'), PITCH the driver pitch it is
// made for (it sounds at PITCH x 6.15 samples a second), LOOP 0 or 1, and a
// recipe of tools/soundbank/Synthesis.h.
//
// A map: "bank FILE SIZE" then "NAME OFFSET SIZE PITCH LOOP" a sample, where
// OFFSET and SIZE are the sample block's in the bank.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/soundbank/Synthesis.h"

namespace soundbank {

struct SampleLine {
    std::string name;
    int pitch = 0;
    bool loop = false;
    Recipe recipe;
    int line = 0;
};

struct Description {
    uint32_t seed = 1;
    std::vector<SampleLine> samples;
};

struct MapEntry {
    std::string name;
    uint32_t offset = 0, size = 0;
    int pitch = 0;
    bool loop = false;
};

struct SampleMap {
    std::string bank;  // the bank's file name
    uint32_t size = 0;
    std::vector<MapEntry> samples;
    const MapEntry* Find(const std::string& name) const;
};

// False, with "LINE: reason", for a malformed line, a duplicate name, a
// pitch outside 100..16383 or an unknown recipe.
bool ParseDescription(const std::string& text, Description* out, std::string* error);

// Synthesises every sample and writes the bank's bytes and its map text.
bool BuildBank(const Description& d, const std::string& bankName, std::vector<uint8_t>* bank, std::string* mapText,
               std::string* error);

bool ParseMap(const std::string& text, SampleMap* out, std::string* error);

// The stamp of a build: the description's text, the bank's name and the
// recipes' version.
std::string StampOf(const std::string& description, const std::string& bankName);

// Fills a sound document: every `Ref="BANK/NAME"` attribute becomes
// `MiniPak`, `Offset`, `Size` (and `Pitch`, unless the element gives one)
// from the maps, the pack id being the `ID` of the `MiniPak` element of
// `packsText` named BANK's file; every `MiniPak` element without `Size`
// whose `Name` is a mapped bank gets the bank's size. False, naming the
// reference, for an unknown bank or sample.
bool FillDocument(const std::string& text, const std::string& packsText, const std::vector<SampleMap>& maps,
                  std::string* out, std::string* error);

}  // namespace soundbank
