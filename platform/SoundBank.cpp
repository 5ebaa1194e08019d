/*
 * Converts a set of samples to and from one byte image: a header, a directory with one entry per
 * sample, then the sample blocks. Writing takes two passes: the first checks the samples and lays
 * out their offsets, the second fills a zeroed buffer of the final size. Reading checks the header
 * and directory size, then passes each entry's offset and size to ReadSampleBlock, which does its
 * own bounds checks and so can also be called alone. A failure returns false and leaves a message
 * if the caller gave a string for it.
 */
#include "platform/SoundBank.h"

#include <cstring>

#include "platform/ByteOrder.h"

namespace platform {
namespace {

constexpr uint8_t kMagic[4] = {'S', 'B', 'N', 'K'};

// Rounds up to a multiple of 16: 33 becomes 48, and 48 stays 48.
uint32_t AlignBlock(uint32_t offset) { return (offset + 15u) & ~15u; }

bool Fail(std::string* error, const char* fileName, const std::string& why) {
    if (error) *error = std::string("sound bank ") + (fileName ? fileName : "?") + ": " + why;
    return false;
}

bool Refuse(std::string* error, const std::string& why) {
    if (error) *error = "cannot write the sound bank: " + why;
    return false;
}

}  // namespace

bool WriteSoundBank(const SoundBank& bank, std::vector<uint8_t>* out, std::string* error) {
    const size_t count = bank.samples.size();
    // The header stores the count in 16 bits.
    if (count > 0xFFFF) return Refuse(error, "more than 65535 samples");
    uint64_t end = kSoundBankHeaderBytes + uint64_t{kSoundBankDirEntryBytes} * count;
    std::vector<uint32_t> offsets;
    for (const BankSample& s : bank.samples) {
        // A name must be shorter than its field, so that a zero byte always follows it;
        // ReadSoundBank refuses a name without one.
        if (s.name.size() >= kSoundBankNameBytes) return Refuse(error, "sample name too long: " + s.name);
        if (s.codec != kCodecPcm8) return Refuse(error, "unknown codec of sample " + s.name);
        // This also refuses a looped sample without data, as a loop start of 0 is not below a size
        // of 0.
        if (s.loop && s.loopStart >= s.data.size())
            return Refuse(error, "loop start outside sample " + s.name);
        end = AlignBlock(static_cast<uint32_t>(end));
        offsets.push_back(static_cast<uint32_t>(end));
        end += kSampleBlockHeaderBytes + s.data.size();
        if (end > 0xFFFFFFFFu) return Refuse(error, "bank over 4 GiB");
    }
    // The zero fill supplies the ends of the names, the gaps between blocks and the header bytes
    // not written below.
    out->assign(static_cast<size_t>(end), 0);
    uint8_t* b = out->data();
    std::memcpy(b, kMagic, 4);
    WriteU16LE(b + 4, kSoundBankVersion);
    WriteU16LE(b + 6, static_cast<uint16_t>(count));
    WriteU32LE(b + 8, static_cast<uint32_t>(end));
    for (size_t i = 0; i < count; ++i) {
        const BankSample& s = bank.samples[i];
        uint8_t* entry = b + kSoundBankHeaderBytes + kSoundBankDirEntryBytes * i;
        std::memcpy(entry, s.name.data(), s.name.size());
        // Counts the block's header and data, but not the padding up to the next block.
        const uint32_t blockSize = kSampleBlockHeaderBytes + static_cast<uint32_t>(s.data.size());
        WriteU32LE(entry + 24, offsets[i]);
        WriteU32LE(entry + 28, blockSize);
        uint8_t* block = b + offsets[i];
        WriteU8(block, s.codec);
        WriteU8(block + 1, s.loop ? 1 : 0);
        WriteU32LE(block + 4, static_cast<uint32_t>(s.data.size()));
        WriteU32LE(block + 8, s.loopStart);
        // An empty vector may have a null data(), which memcpy must not be given even for zero
        // bytes.
        if (!s.data.empty()) std::memcpy(block + kSampleBlockHeaderBytes, s.data.data(), s.data.size());
    }
    return true;
}

bool ReadSampleBlock(const uint8_t* bytes, size_t size, uint32_t offset, uint32_t blockSize, const char* fileName,
                     BankSample* out, std::string* error) {
    const std::string where = "block at " + std::to_string(offset);
    // offset > size is tested before the subtraction, which therefore cannot wrap. In a file of
    // 100 bytes, a block of 20 at offset 90 is refused because only 10 remain.
    if (blockSize < kSampleBlockHeaderBytes || offset > size || size - offset < blockSize)
        return Fail(error, fileName, where + " (size " + std::to_string(blockSize) + ") lies outside the file");
    const uint8_t* block = bytes + offset;
    const uint8_t codec = ReadU8(block);
    const uint8_t loop = ReadU8(block + 1);
    const uint32_t count = ReadU32LE(block + 4);
    const uint32_t loopStart = ReadU32LE(block + 8);
    if (codec != kCodecPcm8) return Fail(error, fileName, where + " has unknown codec " + std::to_string(codec));
    if (loop > 1) return Fail(error, fileName, where + " has loop flag " + std::to_string(loop));
    // blockSize is known to cover the header here, so the difference cannot wrap. A block larger
    // than its samples need is accepted and the extra bytes are ignored.
    if (count > blockSize - kSampleBlockHeaderBytes)
        return Fail(error, fileName, where + ": " + std::to_string(count) + " samples do not fit its size");
    if (loop && loopStart >= count)
        return Fail(error, fileName, where + ": loop start " + std::to_string(loopStart) + " is not below the count");
    // With a null out the call only validates. All checks come before the first write, so a
    // refused block leaves *out as it was.
    if (out == nullptr) return true;
    out->codec = codec;
    out->loop = loop != 0;
    out->loopStart = loopStart;
    // The bytes are taken as signed samples: 0xFF is -1.
    const int8_t* data = reinterpret_cast<const int8_t*>(block + kSampleBlockHeaderBytes);
    out->data.assign(data, data + count);
    return true;
}

bool ReadSoundBank(const uint8_t* bytes, size_t size, const char* fileName, SoundBank* out, std::string* error) {
    // The size test comes first, so the magic and the fixed header fields lie within the bytes.
    if (size < kSoundBankHeaderBytes || std::memcmp(bytes, kMagic, 4) != 0)
        return Fail(error, fileName, "not a sound bank (no SBNK header)");
    if (ReadU16LE(bytes + 4) != kSoundBankVersion)
        return Fail(error, fileName, "version " + std::to_string(ReadU16LE(bytes + 4)) + " is not 1");
    const uint32_t count = ReadU16LE(bytes + 6);
    const uint32_t declared = ReadU32LE(bytes + 8);
    // The sizes must match exactly, so both a shortened file and one with bytes appended are
    // refused.
    if (declared != size)
        return Fail(error, fileName,
                    "size field " + std::to_string(declared) + " is not the file's " + std::to_string(size) + " bytes");
    if (uint64_t{kSoundBankHeaderBytes} + uint64_t{kSoundBankDirEntryBytes} * count > size)
        return Fail(error, fileName, "the directory of " + std::to_string(count) + " samples is truncated");
    // The list gets its full length up front; if a later entry fails, it keeps the samples read so
    // far and defaults for the rest.
    if (out != nullptr) out->samples.assign(count, BankSample());
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + kSoundBankHeaderBytes + kSoundBankDirEntryBytes * i;
        // The search stops at the field's width, and a result equal to that width means no zero
        // byte was found.
        const size_t nameLength = strnlen(reinterpret_cast<const char*>(entry), kSoundBankNameBytes);
        if (nameLength == kSoundBankNameBytes) return Fail(error, fileName, "sample name without its end");
        BankSample* s = out != nullptr ? &out->samples[i] : nullptr;
        if (s != nullptr) s->name.assign(reinterpret_cast<const char*>(entry), nameLength);
        if (!ReadSampleBlock(bytes, size, ReadU32LE(entry + 24), ReadU32LE(entry + 28), fileName, s, error))
            return false;
    }
    return true;
}

}  // namespace platform
