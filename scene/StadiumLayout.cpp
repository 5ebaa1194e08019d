#include "scene/StadiumLayout.h"

namespace {
int32_t gLayoutCode = 0;
}  // namespace

int32_t GetStadiumLayoutCode() { return gLayoutCode; }
void SetStadiumLayoutCode(int32_t code) { gLayoutCode = code; }
