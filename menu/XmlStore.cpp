/*
 * Requires a chunk's bytes to start on a 4-byte boundary before attaching the document.
 */
#include "menu/XmlStore.h"

#include <cstdint>

#include "core/CrashScreen.h"

XmlStore::XmlStore(void* bytes, uint32_t size, const char* name) {
    if (reinterpret_cast<uintptr_t>(bytes) % 4 != 0)
        FatalErrorf("XmlStore: the chunk bytes of \"%s\" are not word-aligned", name);
    Attach(bytes, size, name);
}
