#pragma once
// The bank tool's sound recipes. Everything is computed in double precision
// with our own sine and a seeded xorshift noise, so a description gives the
// same bytes on every host and every run.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace soundbank {

// One recipe and its named parameters (numbers), as a description line
// gives them.
struct Recipe {
    std::string kind;
    std::map<std::string, double> params;
};

// The recipe kinds a description may use.
bool IsRecipe(const std::string& kind);

// Synthesises `recipe` at `rate` samples a second into 8-bit signed PCM;
// `seed` feeds the noise. False, with the reason, for an unknown kind, a
// parameter out of its range or a sound over 2^22 samples.
bool Synthesise(const Recipe& recipe, double rate, uint32_t seed, std::vector<int8_t>* out, std::string* error);

// sin(2 pi x), x in turns: a range reduction and an odd polynomial, exact
// to about 1e-9, the same on every IEEE host.
double SineTurns(double x);

}  // namespace soundbank
