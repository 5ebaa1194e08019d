#pragma once
// The crowd colours: a team's crowd colour is the nearest of them to its
// shirt, and the cut-scene crowd's headwear comes in each of them (its
// pictures "HAT_%2.2d.pim" and the others are numbered by the table, which
// tools/mkheads paints them from). The first five are greys, then the
// colours teams wear.
#include <cstdint>

namespace CrowdColours {

constexpr int32_t kCount = 50;
constexpr uint8_t kTable[kCount][3] = {
    {255, 255, 255}, {204, 204, 204}, {103, 103, 103}, {52, 52, 52},    {1, 1, 1},       {200, 16, 46},
    {150, 20, 30},   {255, 90, 60},   {250, 120, 0},   {255, 200, 0},   {250, 230, 90},  {150, 200, 40},
    {0, 140, 70},    {0, 90, 40},     {20, 60, 30},    {0, 170, 160},   {0, 120, 130},   {110, 180, 240},
    {60, 130, 220},  {0, 70, 170},    {0, 40, 110},    {10, 20, 60},    {90, 60, 170},   {120, 20, 100},
    {200, 60, 150},  {255, 160, 190}, {130, 70, 30},   {190, 140, 80},  {230, 210, 170}, {160, 30, 60},
    {100, 0, 20},    {255, 110, 110}, {240, 240, 150}, {180, 220, 120}, {90, 110, 60},   {60, 80, 90},
    {130, 150, 170}, {200, 220, 235}, {250, 150, 80},  {210, 80, 20},   {170, 110, 0},   {100, 70, 140},
    {40, 40, 90},    {0, 60, 80},     {60, 160, 110},  {230, 60, 90},   {140, 0, 0},     {255, 240, 220},
    {20, 20, 20},    {70, 0, 90},
};
// The preset headwear colours drawn instead of the team's.
constexpr int32_t kPresetHats[8] = {1, 2, 3, 4, 9, 24, 4, 49};

}  // namespace CrowdColours
