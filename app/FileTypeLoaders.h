#pragma once
// The file-type loaders the program registers at start-up, by tag, in the
// order of registration.
#include "core/ChunkFile.h"

struct StartUpFileTypeLoader {
    const char* tag;
    FileTypeLoader loader;
};

constexpr int kStartUpFileTypeLoaders = 17;
extern const StartUpFileTypeLoader gStartUpFileTypeLoaders[kStartUpFileTypeLoaders];

void RegisterStartUpFileTypeLoaders();
