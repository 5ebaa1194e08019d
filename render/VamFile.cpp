/*
 * Checks and splits vertex-animated mesh files held in memory, and builds new ones. ReadHeader
 * yields the common size of the frame blocks, with which a caller steps through the file and hands
 * each block to TicRecords. The records point into the caller's buffer, so they are valid only as
 * long as it is.
 */
#include "render/VamFile.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/ByteOrder.h"

using platform::ReadF32LE;
using platform::ReadU32LE;
using platform::WriteF32LE;
using platform::WriteU32LE;

namespace vam {

bool ReadHeader(const uint8_t* file, uint32_t size, Header* header, uint32_t* frameBytes, std::string* error) {
    if (size < kFileHeaderBytes) {
        *error = "file of " + std::to_string(size) + " bytes has no header";
        return false;
    }
    header->frames = ReadU32LE(file);
    header->duration = ReadU32LE(file + 4);
    header->scale = ReadF32LE(file + 8);
    if (header->frames == 0) {
        *error = "file has no frames";
        return false;
    }
    // Rounds down, so bytes behind the last whole block are ignored: 116 bytes with 3 frames give
    // (116 - 16) / 3 = 33 a block.
    const uint32_t bytes = (size - kFileHeaderBytes) / header->frames;
    if (bytes < kRecordHeaderBytes) {
        *error = std::to_string(header->frames) + " frames do not fit " + std::to_string(size) + " bytes";
        return false;
    }
    if (header->scale == 0.0f || header->duration == 0) {
        *error = "file has a zero scale or duration";
        return false;
    }
    *frameBytes = bytes;
    return true;
}

bool TicRecords(const uint8_t* frame, uint32_t frameBytes, std::vector<Record>* records, std::string* error) {
    records->clear();
    for (uint32_t at = 0; frameBytes - at >= kRecordHeaderBytes;) {
        const uint32_t bytes = ReadU32LE(frame + at + 4);
        // Tested by subtraction because at + 16 + bytes could wrap for a huge size; the loop
        // condition leaves at least 16 bytes here, so the right side cannot wrap either.
        if (bytes > frameBytes - at - kRecordHeaderBytes) {
            *error = "record at frame byte " + std::to_string(at) + " claims " + std::to_string(bytes) +
                     " bytes past its frame";
            return false;
        }
        char tag[4];
        std::memcpy(tag, frame + at, 4);
        // Comparing four characters takes in the zero behind "tic", so a tag such as "tick" is
        // skipped.
        if (strncasecmp(tag, "tic", 4) == 0) records->push_back({frame + at + kRecordHeaderBytes, bytes});
        at += kRecordHeaderBytes + bytes;
    }
    return true;
}

std::vector<uint8_t> Write(const Header& header, const std::vector<std::vector<std::vector<uint8_t>>>& frames) {
    std::vector<std::vector<uint8_t>> blocks;
    size_t longest = 0;
    for (const auto& frame : frames) {
        std::vector<uint8_t> block;
        for (const auto& body : frame) {
            const size_t at = block.size();
            block.resize(at + kRecordHeaderBytes, 0);
            std::memcpy(block.data() + at, "tic", 3);
            WriteU32LE(block.data() + at + 4, uint32_t(body.size()));
            block.insert(block.end(), body.begin(), body.end());
        }
        longest = std::max(longest, block.size());
        blocks.push_back(std::move(block));
    }
    std::vector<uint8_t> out(kFileHeaderBytes, 0);
    WriteU32LE(out.data(), uint32_t(frames.size()));
    WriteU32LE(out.data() + 4, header.duration);
    WriteF32LE(out.data() + 8, header.scale);
    for (auto& block : blocks) {
        const size_t missing = longest - block.size();
        // With a longest block of 96 bytes, one of 48 gets a "pad" record claiming 32. A gap under
        // 16 bytes cannot hold a record header and stays zero, which TicRecords takes as the
        // block's end.
        if (missing >= kRecordHeaderBytes) {
            const size_t at = block.size();
            block.resize(at + kRecordHeaderBytes, 0);
            std::memcpy(block.data() + at, "pad", 3);
            WriteU32LE(block.data() + at + 4, uint32_t(missing - kRecordHeaderBytes));
        }
        block.resize(longest, 0);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

}  // namespace vam
