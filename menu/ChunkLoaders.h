#pragma once
// Chunk loaders of the menu framework, each given an entry's data and name:
// menu documents ("mxml", kept in place and registered by name), pictures
// ("mpim", registered as the name + "pim"), cursors ("mcur", a cursor
// document or a vector symbol, registered as the name and the second
// player's name + "p2"), button-legend symbols ("lsym") and menu
// symbols ("msym"). The entry's data stays with its chunk set, which must
// outlive what the loaders made from it.
#include "core/ChunkFile.h"

void LoadMenuXmlChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadMenuPimChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadMenuCursorChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadLegendSymbolChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
void LoadMenuSymbolChunk(void* data, const char* entry, int size, const FileTypeHandler* handler);
