/*
 * Holds the start-up table of tags and loaders and registers its entries from top to bottom.
 */
#include "app/FileTypeLoaders.h"

#include "anim/ChunkLoaders.h"
#include "gfx/ChunkLoaders.h"
#include "menu/ChunkLoaders.h"
#include "render/MeshLoaders.h"
#include "render/PreloadedFiles.h"

// The size comes from the header's constant, so change both together: a longer list does not
// compile, and a shorter one leaves null entries that the loop would still register.
const StartUpFileTypeLoader gStartUpFileTypeLoaders[kStartUpFileTypeLoaders] = {
    {".hsm", LoadHsmChunk},
    {".ssm", LoadSsmChunk},
    {".bmp", LoadChunkFileBitmap},
    {".act", LoadChunkFilePalette},
    {"hbmp", LoadGenericHeadBitmap},
    {"xbmp", LoadManagerHeadBitmap},
    {"hact", LoadGenericHeadPalette},
    {".pim", LoadPimChunk},
    {".fcv", LoadFacialCurveChunk},
    {".hir", LoadSkeletonHierarchyChunk},
    {"comp", LoadCompMeshChunk},
    {".pri", AddPreloadedFile},
    {"mxml", LoadMenuXmlChunk},
    {"mpim", LoadMenuPimChunk},
    {"mcur", LoadMenuCursorChunk},
    {"lsym", LoadLegendSymbolChunk},
    {"msym", LoadMenuSymbolChunk},
};

void RegisterStartUpFileTypeLoaders() {
    for (const StartUpFileTypeLoader& l : gStartUpFileTypeLoaders) RegisterFileTypeLoader(l.tag, l.loader);
}
