#pragma once
// A compiled menu document read in place from a menu chunk's bytes. The
// chunk keeps the bytes (the document does not own them) and they must
// outlive it; the document rewrites them as it parses, so a chunk is parsed
// once.
#include <cstdint>

#include "core/Xml.h"

class XmlStore : public XmlFile {
public:
    // Word-aligned bytes of the chunk; misaligned bytes or a corrupt document
    // stop the program naming it.
    XmlStore(void* bytes, uint32_t size, const char* name);
    ~XmlStore() override = default;
};
