/*
 * Expands an entry's stored run stream into a fresh aligned block, checking the kind, then the
 * header size, then the whole decode before either output is written.
 */
#include "render/RunStreamFile.h"

#include <cstdio>

#include "core/MemPool.h"
#include "core/RunStream.h"
#include "render/RunStreamFileManager.h"

void* RunStreamFile::Decompress(const std::string& typeName, bool* done, int* size) const {
    if (RunStreamFileManager::TypeFromName(typeName.c_str()) != m_kind) return nullptr;
    // The header alone (a 24-bit length and a byte) must be there.
    if (m_stored == nullptr || m_storedSize < 4) {
        std::fprintf(stderr, "Run-stream file %s: no stored data to decompress\n", m_name.c_str());
        return nullptr;
    }
    const uint32_t length = RunStreamSize(m_stored);
    // A length of 0 still allocates 16 bytes, so an empty stream gives the caller a block to free.
    void* out = MallocAligned(16, length != 0 ? length : 16);
    if (!RunStreamDecode(m_stored, m_storedSize, out)) {
        Free(out);
        std::fprintf(stderr, "Run-stream file %s: the stored data is corrupt\n", m_name.c_str());
        return nullptr;
    }
    *done = true;
    *size = int(length);
    return out;
}
