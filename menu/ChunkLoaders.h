#pragma once
// Chunk loaders of the menu framework: menu documents, images, cursors,
// button-legend symbols and menu symbols. Stand-ins until the menu framework
// lands: the entries are skipped.
#include "core/ChunkFile.h"

void LoadMenuXmlChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadMenuPimChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadMenuCursorChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadLegendSymbolChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadMenuSymbolChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
