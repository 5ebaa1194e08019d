#pragma once
// A named entry of a stream file: its kind (0 for composite meshes, as
// RunStreamFileManager::TypeFromName gives) and its stored data, a run stream
// (core/RunStream.h). The entry does not own the stored bytes.
#include <cstdint>
#include <string>

class RunStreamFile {
public:
    RunStreamFile(const char* name, int32_t kind, const void* stored, uint32_t storedSize)
        : m_name(name != nullptr ? name : ""), m_kind(kind), m_stored(stored), m_storedSize(storedSize) {}

    // A new 16-byte-aligned main-heap block (the caller frees it) with the
    // stored data decompressed, when typeName's kind is the file's: *done
    // becomes true and *size the decompressed length. Null, both outputs
    // untouched, when the kinds differ. Null too, with a message naming the
    // file, when the stored data is not a whole run stream.
    void* Decompress(const std::string& typeName, bool* done, int* size) const;

    const std::string& Name() const { return m_name; }
    int32_t Kind() const { return m_kind; }

private:
    std::string m_name;
    int32_t m_kind;
    const void* m_stored;
    uint32_t m_storedSize;
};
