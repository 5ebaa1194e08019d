#include "menu/ChunkLoaders.h"

void LoadMenuXmlChunk(void*, const char*, int, const FileTypeHandler*) {}
void LoadMenuPimChunk(void*, const char*, int, const FileTypeHandler*) {}
void LoadMenuCursorChunk(void*, const char*, int, const FileTypeHandler*) {}
void LoadLegendSymbolChunk(void*, const char*, int, const FileTypeHandler*) {}
void LoadMenuSymbolChunk(void*, const char*, int, const FileTypeHandler*) {}
