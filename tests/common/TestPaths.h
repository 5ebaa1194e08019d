#pragma once
// Where a test finds the source tree (content/) and the build tree (the
// sample disc in <build>/disc, the tools' executables).
#include <string>

namespace test {

inline std::string SourceDir() { return FOOTBALL_SOURCE_DIR; }
inline std::string BuildDir() { return FOOTBALL_BUILD_DIR; }
inline std::string DiscDir() { return std::string(FOOTBALL_BUILD_DIR) + "/disc"; }

}  // namespace test
