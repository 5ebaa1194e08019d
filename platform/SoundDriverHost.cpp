/*
 * Runs the sound commands packed into one buffer and answers with a report of what sounds.
 * SoundDriverCall splits the buffer, Run changes the one Driver or the host mixer's voices, and
 * WriteReply reads the mixer back, so a reply shows the state after the whole batch. Sound data
 * goes from a pack file into a slot's bank, then either to a voice as a stream source or through
 * Upload and DefineSample into a slot's sample. A bank has to be loaded before its stream source
 * is set, since loading replaces the whole slot. The entry points take Driver::lock and the
 * helpers rely on it being held.
 */
#include "platform/SoundDriverHost.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Disc.h"
#include "platform/IopPackModule.h"
#include "platform/Print.h"
#include "platform/SoundBank.h"
#include "platform/HostAllocator.h"
#include "platform/SoundHost.h"
#include "platform/Trace.h"

namespace platform {
namespace {

constexpr int kWords = kSoundCallBytes / 2;

// The driver's memory is the I/O processor's, not the game's (HostAllocator).

// A sample as a voice plays it, in host memory.
struct HostSound {
    std::vector<int8_t, HostAllocator<int8_t>> data;
    bool loop = false;
    uint32_t loopStart = 0;
};

// Copies the samples out of the bank reader's ordinary vector into one that uses HostAllocator, so
// what a slot or voice keeps stays off the game's heap.
HostSound ToHost(const BankSample& s) {
    HostSound h;
    h.data.assign(s.data.begin(), s.data.end());
    h.loop = s.loop;
    h.loopStart = s.loopStart;
    return h;
}
// Size of one voice report in the reply; WriteReply also uses it to find where the status block
// after the reports begins.
constexpr int kReportBytes = 28;
// The mode word of command 1 that asks for an upload instead of a play.
constexpr int kUploadMode = 127;
constexpr size_t kStreamBufferBytes = 55040;

// Bank, stream source and sample are set and freed separately, so one slot can hold all three;
// SourceOf decides which of them sounds.
struct Slot {
    HostBytes bank;           // a loaded bank's bytes; empty for none
    bool hasSource = false;   // the stream source set on a bank slot
    uint32_t sourceOffset = 0, sourceSize = 0;
    bool hasSample = false;   // a sample defined in sound memory
    HostSound sample;
};

// A voice owns a copy of what it plays, so a slot may be redefined under it.
struct HostVoice {
    HostSound sound;
    // The slot the sound came from, or -1 once the voice is cut with its slot or found silent by
    // WriteReply. CutVoicesOf searches by it.
    int slot = -1;
    // The channel for a stream or an upload, the voice's own number for a resident play; the reply
    // carries its low six bits.
    int owner = 0;
    bool stream = false;
    // An upload ran on this voice: the next reply reports it busy once, so
    // the stream policy sees the voice taken and then free again.
    bool uploading = false;
};

struct Driver {
    // Not recursive: code that runs under it must not call the public functions below, which lock
    // it again.
    std::mutex lock;
    std::map<int, Slot, std::less<int>, HostAllocator<std::pair<const int, Slot>>> slots;
    HostVoice voices[kMixerVoices];
    HostBytes memory = HostBytes(kSoundMemoryBytes, 0);
    // Set by command 14 and not advanced by an upload, so a second upload without a new address
    // overwrites the first.
    uint32_t uploadAddress = 0;
    int streamVoices = 0;
    uint32_t sequence = 0;
    uint32_t lastBankSize = 0;
    // Running digest of the command 86 words. The same start value is restored by ResetLocked and
    // by command 88, so the three places must agree.
    uint32_t digest = 2166136261u;
    bool digestAsked = false;
    // Busy answers still to give; each SoundDriverBusy call uses up one.
    int busyAnswers = 0;
    SoundVoiceStarts starts;
};

// The challenge value the game reads: the running digest folded into the
// 20 bits the game's challenge code carries (larger values count as none).
uint32_t ChallengeValue(uint32_t digest) { return (digest ^ (digest >> 20)) & 0xFFFFFu; }

Driver& TheDriver() {
    // Never destroyed (blanks may mix until _Exit), and kept out of the main
    // heap with the rest of the driver's memory.
    alignas(Driver) static unsigned char storage[sizeof(Driver)];
    // The static initialiser runs once, on the first call, even when several threads arrive
    // together; later calls just return the same object.
    static Driver* driver = new (storage) Driver;
    return *driver;
}

// Mixes the word in low byte first, so 0x1234 goes in as 0x34 and then 0x12. The order matters to
// the result, both between bytes and between words.
void Digest(uint32_t* h, uint16_t word) {
    for (int i = 0; i < 2; ++i) {
        *h ^= (word >> (8 * i)) & 0xFF;
        *h *= 16777619u;
    }
}

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // At least one name has ended here, so they match only if both have: "abc" does not match
    // "abcd".
    return *a == *b;
}

// A file of the I/O processor's own pack, by name. Empty with a log line
// naming the pack or the file when it cannot be had.
HostBytes ReadOwnPackFile(const char* name) {
    const char* pack = IopOwnPackPath();
    std::string host;
    if (pack[0] == '\0' || !MapDiscPath(pack, &host)) {
        HostError("sound: bank %s: the I/O processor's pack \"%s\" is not on the disc\n", name, pack);
        return {};
    }
    // O_NONBLOCK keeps the open from hanging if the path is a FIFO; the S_ISREG test then turns
    // away whatever is not a plain file.
    const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) close(fd);
        HostError("sound: bank %s: %s is not a readable file\n", name, host.c_str());
        return {};
    }
    // The header and directory, then only the named file: the pack holds
    // every language's commentary bank, far more than one load wants.
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    uint8_t header[8];
    // The size test comes first, so a file too short for the header is refused without a read.
    if (fileSize < 8 || pread(fd, header, 8, 0) != 8 || std::memcmp(header, "IOPK", 4) != 0) {
        close(fd);
        HostError("sound: bank %s: %s is not an I/O processor pack\n", name, host.c_str());
        return {};
    }
    // Held in 64 bits so that count * 40 cannot wrap for any 32-bit count. Three entries, for
    // example, need a file of at least 8 + 120 = 128 bytes.
    const uint64_t count = ReadU32LE(&header[4]);
    if (8 + count * 40 > fileSize) {
        close(fd);
        HostError("sound: bank %s: the directory of %s runs past its end\n", name, host.c_str());
        return {};
    }
    HostBytes directory(static_cast<size_t>(count * 40));
    if (pread(fd, directory.data(), directory.size(), 8) != static_cast<ssize_t>(directory.size())) {
        close(fd);
        HostError("sound: bank %s: %s is not an I/O processor pack\n", name, host.c_str());
        return {};
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* r = &directory[i * 40];
        // One byte more than the name field, so a name that fills all 32 bytes is still
        // terminated.
        char entry[33] = {};
        std::memcpy(entry, r, 32);
        if (!SameName(entry, name)) continue;
        // Widened to 64 bits so that offset + size cannot wrap past the file size test. The offset
        // counts from the start of the pack.
        const uint64_t offset = ReadU32LE(r + 32), size = ReadU32LE(r + 36);
        // An entry that runs past the file gets an empty buffer, so a wrong size in the directory
        // does not cause a huge allocation, and the read below is not tried.
        HostBytes bytes(offset + size > fileSize ? 0 : static_cast<size_t>(size));
        const bool read = offset + size <= fileSize &&
                          pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                              static_cast<ssize_t>(bytes.size());
        close(fd);
        if (!read) {
            HostError("sound: bank %s runs past the end of %s\n", name, host.c_str());
            return {};
        }
        // The first entry with a matching name wins. An entry of size 0 comes back empty without a
        // log line, and FillBank then refuses it.
        return bytes;
    }
    close(fd);
    HostError("sound: bank %s is not in %s\n", name, host.c_str());
    return {};
}

// Stores the bytes in the slot only after the whole bank has passed its check, and creates no slot
// on failure. The caller clears the old slot beforehand.
bool FillBank(Driver& d, int slot, HostBytes bytes, const char* name) {
    std::string error;
    if (bytes.empty()) return false;
    // Checked in place: a copy of the samples would be made in the arena.
    if (!ReadSoundBank(bytes.data(), bytes.size(), name, nullptr, &error)) {
        HostError("sound: %s\n", error.c_str());
        return false;
    }
    d.slots[slot].bank = std::move(bytes);
    return true;
}

// Looks up without creating: d.slots[slot] would add an empty slot for each unknown number asked
// about.
Slot* FindSlot(Driver& d, int slot) {
    auto it = d.slots.find(slot);
    return it == d.slots.end() ? nullptr : &it->second;
}

// Cuts the voices reading a slot that goes away.
void CutVoicesOf(Driver& d, int slot) {
    for (int v = 0; v < kMixerVoices; ++v)
        if (d.voices[v].slot == slot) {
            WithHostMixer([&](SoundMixer& m) { m.Cut(v); });
            d.voices[v].slot = -1;
        }
}

// What a play command's source slot sounds: the stream source of a bank
// slot, else the sample defined there. False when the slot has neither.
bool SourceOf(Driver& d, int slotId, HostSound* out) {
    Slot* slot = FindSlot(d, slotId);
    if (slot == nullptr) return false;
    // A stream source takes precedence over a sample in the same slot. If its block is refused the
    // play fails; it does not fall back to the sample.
    if (slot->hasSource && !slot->bank.empty()) {
        std::string error;
        BankSample block;
        if (ReadSampleBlock(slot->bank.data(), slot->bank.size(), slot->sourceOffset, slot->sourceSize, "stream source",
                            &block, &error)) {
            *out = ToHost(block);
            return true;
        }
        HostError("sound: slot %d: %s\n", slotId, error.c_str());
        return false;
    }
    if (slot->hasSample) {
        *out = slot->sample;
        return true;
    }
    return false;
}

// Starts a sound that the caller has already resolved, so skipped play commands do not reach the
// start count or its digest. The voice takes over the sound by move.
void Play(Driver& d, int voice, int slot, int owner, bool stream, HostSound sound, int left, int right, int pitch,
          int attackRelease) {
    HostVoice& h = d.voices[voice];
    ++d.starts.count;
    for (const int word : {voice, slot, pitch, left, right}) Digest(&d.starts.digest, static_cast<uint16_t>(word));
    // The WAV frame it sounds from is the next one mixed.
    Tracef(kTraceCues, "cues: voice %d slot %d starts%s at sound frame %llu\n", voice, slot, stream ? " a stream" : "",
           static_cast<unsigned long long>(HostSoundFrames()));
    // The mixer was given a bare pointer into the voice's data, so the voice is cut before the
    // next line replaces that vector.
    WithHostMixer([&](SoundMixer& m) { m.Cut(voice); });
    h.sound = std::move(sound);
    h.slot = slot;
    h.owner = owner;
    h.stream = stream;
    MixerSound s;
    s.data = h.sound.data.data();
    s.count = static_cast<uint32_t>(h.sound.data.size());
    s.loop = h.sound.loop;
    s.loopStart = h.sound.loopStart;
    WithHostMixer([&](SoundMixer& m) {
        // Attack is the low byte and release the high one: 0x0503 gives attack 3 and release 5.
        m.Start(voice, s, static_cast<uint32_t>(pitch), left, right, attackRelease & 0xFF, attackRelease >> 8);
    });
}

// Subtracts instead of adding so that nothing can wrap; the first test keeps the subtraction from
// going below zero. At 0x1FFFF0 there are 16 bytes left, so a size of 16 fits and 17 does not.
bool FitsMemory(uint32_t address, uint64_t size) {
    return address <= kSoundMemoryBytes && size <= kSoundMemoryBytes - address;
}

// Joins two argument words, high word first: 0x0001, 0x2000 gives 0x12000.
uint32_t Long(const uint16_t* a) { return (uint32_t{a[0]} << 16) | a[1]; }

// Copies the slot's stream source, or without one its whole bank (a resident
// pack: its samples are then defined at the upload address plus their
// offsets), to the upload address.
void Upload(Driver& d, int slotId) {
    Slot* slot = FindSlot(d, slotId);
    if (slot == nullptr || slot->bank.empty() ||
        (slot->hasSource && uint64_t{slot->sourceOffset} + slot->sourceSize > slot->bank.size())) {
        Tracef(kTraceSound, "sound: driver: upload from slot %d without a bank skipped\n", slotId);
        return;
    }
    // With a whole bank uploaded at 0x1000, a block at bank offset 80 can be defined as a sample
    // at 0x1050.
    const uint32_t offset = slot->hasSource ? slot->sourceOffset : 0;
    const uint32_t size = slot->hasSource ? slot->sourceSize : static_cast<uint32_t>(slot->bank.size());
    if (!FitsMemory(d.uploadAddress, size)) {
        HostError("sound: upload of %u bytes at 0x%X does not fit the sound memory\n", size, d.uploadAddress);
        return;
    }
    std::memcpy(&d.memory[d.uploadAddress], &slot->bank[offset], size);
    Tracef(kTraceSound, "sound: driver: upload of slot %d, %u bytes at %u\n", slotId, size, d.uploadAddress);
}

// Turns a block lying in sound memory into the slot's sample. The slot's earlier sample and the
// voices playing it are left alone until the new block has passed every check.
void DefineSample(Driver& d, int slotId, uint32_t address) {
    BankSample sample;
    std::string error;
    if (!FitsMemory(address, kSampleBlockHeaderBytes)) {
        HostError("sound: sample %d at 0x%X lies outside the sound memory\n", slotId, address);
        return;
    }
    const uint64_t count = ReadU32LE(&d.memory[address + 4]);
    // The command gives no size, so it is worked out from the block's own count at one byte a
    // sample: 1000 samples make a block of 1016 bytes.
    const uint64_t block = kSampleBlockHeaderBytes + count;
    // Sound memory starts out zeroed, so a count of 0 is what an address without an upload shows.
    if (count == 0) {
        HostError("sound: sample %d at 0x%X: no sample was uploaded there\n", slotId, address);
        return;
    }
    // FitsMemory must come first: it bounds the block to the sound memory, so the cast to 32 bits
    // loses nothing. If it fails, error stays empty and the message below supplies its own reason.
    if (!FitsMemory(address, block) ||
        !ReadSampleBlock(d.memory.data(), d.memory.size(), address, static_cast<uint32_t>(block), "sound memory",
                         &sample, &error)) {
        HostError("sound: sample %d at 0x%X: %s\n", slotId, address,
                  error.empty() ? "runs past the sound memory" : error.c_str());
        return;
    }
    CutVoicesOf(d, slotId);
    Slot& slot = d.slots[slotId];
    slot.hasSample = true;
    slot.sample = ToHost(sample);
}

// Serves command 7 in the middle of a call, so the reply sequence is left running and forced busy
// answers stay. Voices are cut before their data is released, because the mixer has pointers into
// it.
void ResetLocked(Driver& d) {
    for (int v = 0; v < kMixerVoices; ++v) {
        WithHostMixer([&](SoundMixer& m) { m.Cut(v); });
        d.voices[v] = HostVoice();
    }
    d.slots.clear();
    std::fill(d.memory.begin(), d.memory.end(), 0);
    d.uploadAddress = 0;
    d.streamVoices = 0;
    d.lastBankSize = 0;
    d.digest = 2166136261u;
    d.digestAsked = false;
    d.starts = SoundVoiceStarts();
}

// One command; `a` its n argument words.
void Run(Driver& d, int code, const uint16_t* a, int n) {
    // Checks the argument count before a command reads its words; a shorter command is traced and
    // has no effect.
    auto need = [&](int words) {
        if (n >= words) return true;
        Tracef(kTraceSound, "sound: driver: command %d with %d words skipped\n", code, n);
        return false;
    };
    // The first word is the voice for commands 2 to 5 and the stream-voice count for 16. Other
    // commands read their words themselves.
    const int voice = n > 0 ? a[0] : 0;
    switch (code) {
        case 0: {
            if (!need(6)) return;
            const int v = a[1] & 0xFF;
            HostSound sound;
            if (v >= kMixerVoices || !SourceOf(d, a[0], &sound)) {
                Tracef(kTraceSound, "sound: driver: resident play of slot %d on voice %d skipped\n", a[0], a[1]);
                return;
            }
            Play(d, v, a[0], v, false, std::move(sound), a[2], a[3], a[4], a[5]);
            return;
        }
        case 1: {
            if (!need(7)) return;
            // A word of 0x0503 means channel 3 on voice 5.
            const int channel = a[1] & 0xFF, v = a[1] >> 8;
            if (a[5] == kUploadMode) {
                Upload(d, a[0]);
                if (v < kMixerVoices) {
                    // Set even when Upload refused the copy, so the voice still shows up as busy
                    // in the next reply.
                    d.voices[v].uploading = true;
                    d.voices[v].owner = channel;
                }
                return;
            }
            HostSound sound;
            if (v >= kMixerVoices || !SourceOf(d, a[0], &sound)) {
                Tracef(kTraceSound, "sound: driver: stream of slot %d on voice %d skipped\n", a[0], v);
                return;
            }
            Play(d, v, a[0], channel, true, std::move(sound), a[2], a[3], a[4], a[6]);
            return;
        }
        case 2:
            if (need(3) && voice < kMixerVoices) WithHostMixer([&](SoundMixer& m) { m.SetLevels(voice, a[1], a[2]); });
            return;
        case 3:
            if (need(2) && voice < kMixerVoices) WithHostMixer([&](SoundMixer& m) { m.SetPitch(voice, a[1]); });
            return;
        case 4:
        case 5:
            // Stop lets the release run, so the voice keeps its slot and stays in the replies
            // until the mixer no longer reports it sounding.
            if (need(1) && voice < kMixerVoices) WithHostMixer([&](SoundMixer& m) { m.Stop(voice); });
            return;
        case 7:
            ResetLocked(d);
            return;
        case 14:
            // Taken unchecked here; Upload tests it against the sound memory together with the
            // size.
            if (need(2)) d.uploadAddress = Long(a);
            return;
        case 16:
            // A count of kMixerVoices or more is ignored and the earlier one stays.
            if (need(1) && voice < kMixerVoices) d.streamVoices = voice;
            return;
        case 28:
            if (need(3)) DefineSample(d, a[0], Long(a + 1));
            return;
        case 31: {
            if (!need(5)) return;
            char name[kSoundCallBytes] = {};
            // The name fills the words after the first four. SoundDriverCall lets through at most
            // 1024 - 3 = 1021 words, so the name is at most 2034 bytes and the terminator fits in
            // the buffer.
            std::memcpy(name, a + 4, 2 * static_cast<size_t>(n - 4));
            name[2 * (n - 4)] = '\0';
            CutVoicesOf(d, a[0]);
            // The slot goes before the load is tried, with its stream source and sample, so a
            // failed load leaves it empty and reports a size of 0.
            d.slots.erase(a[0]);
            d.lastBankSize = FillBank(d, a[0], ReadOwnPackFile(name), name) ? uint32_t(d.slots[a[0]].bank.size()) : 0;
            Tracef(kTraceSound, "sound: driver: bank %s in slot %d, %u bytes\n", name, a[0], d.lastBankSize);
            return;
        }
        case 32:
        case 40:
            if (!need(1)) return;
            CutVoicesOf(d, a[0]);
            if (Slot* s = FindSlot(d, a[0])) {
                // Each command clears its own half and leaves the other in the slot, though voices
                // playing from the slot are cut in both cases.
                if (code == 32) {
                    s->bank.clear();
                    s->hasSource = false;
                } else {
                    s->hasSample = false;
                    s->sample = HostSound();
                }
            }
            return;
        case 41:
            if (need(5)) {
                // Creates the slot if there is none. The range is not compared with the bank until
                // a play or an upload uses it.
                Slot& s = d.slots[a[0]];
                s.hasSource = true;
                s.sourceOffset = Long(a + 1);
                s.sourceSize = Long(a + 3);
            }
            return;
        case 86:
            if (!need(2)) return;
            Digest(&d.digest, a[0]);
            Digest(&d.digest, a[1]);
            return;
        case 87:
            // The answer is written after the whole batch has run, so command 86 or 88 later in
            // the same call still changes it.
            d.digestAsked = true;
            return;
        case 88:
            d.digest = 2166136261u;
            return;
        case 9:
        case 12:
        case 13:
        case 60:
            return;  // kept by the console's driver for its own streaming; nothing to do here
        default:
            Tracef(kTraceSound, "sound: driver: unknown command %d skipped\n", code);
            return;
    }
}

void WriteReply(Driver& d, uint8_t* r) {
    std::memset(r, 0, kSoundCallBytes);
    uint32_t n = 0;
    uint32_t groups[3] = {};
    // The reports are packed in voice order without gaps, so a report's place says nothing about
    // its voice; the first word of the report does.
    for (int v = 0; v < kMixerVoices; ++v) {
        bool sounding = false;
        WithHostMixer([&](SoundMixer& m) { sounding = m.Sounding(v); });
        const bool uploading = d.voices[v].uploading;
        // Cleared as it is read, which limits the busy report to a single reply.
        d.voices[v].uploading = false;
        if (!sounding && !uploading) {
            d.voices[v].slot = -1;
            continue;
        }
        const HostVoice& h = d.voices[v];
        uint8_t* p = r + 4 + kReportBytes * n++;
        // The voice number starts at bit 4 and the owner at bit 10: voice 5 with owner 3 gives 80
        // + 3072 = 0xC50.
        WriteU16LE(p, static_cast<uint16_t>(v << 4 | (h.owner & 0x3F) << 10));
        // Byte 12 at 0 links a stream voice to its channel. A stream whose
        // data fits its voice's buffer holds (byte 10): it needs the disc no
        // more, so disc reads need not wait for it.
        p[12] = h.stream || uploading ? 0 : 1;
        p[10] = h.stream && h.sound.data.size() <= kStreamBufferBytes ? 1 : 0;
        // Two bits a voice, sixteen voices a word, from the top down: voice 0 sets bit 30 of the
        // first word and voice 17 bit 28 of the second. Three words have room for 48 voices.
        groups[v / 16] |= 1u << (30 - 2 * (v % 16));
    }
    WriteU32LE(r, n);
    // The status block follows the last report directly, so it moves with the count: after two
    // reports it starts at byte 60.
    uint8_t* s = r + 4 + kReportBytes * n;
    WriteU32LE(s, ++d.sequence);
    WriteU32LE(s + 4, 0xFFFFFFFFu);
    WriteU32LE(s + 8, static_cast<uint32_t>(d.streamVoices));
    for (int k = 0; k < 3; ++k) WriteU32LE(s + 20 + 4 * k, groups[k]);
    WriteU32LE(s + 204, d.lastBankSize);
    if (d.digestAsked) {
        WriteU32LE(s + 248, 1);
        WriteU32LE(s + 252, ChallengeValue(d.digest));
        d.digestAsked = false;
    }
    WriteU32LE(s + 256, 0);
}

}  // namespace

int SoundDriverCall(int function, const void* send, int sendSize, void* receive, int receiveSize) {
    if (function != 0) return -1;
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> g(d.lock);
    // Zeroed, so an empty buffer reads as a count of 0 commands and a reply is still made.
    uint16_t words[kWords] = {};
    const int have = std::min(sendSize, kSoundCallBytes) / 2;
    for (int i = 0; i < have; ++i) words[i] = ReadU16LE(static_cast<const uint8_t*>(send) + 2 * i);
    const int count = words[0];
    int at = 1;
    for (int c = 0; c < count; ++c) {
        // The first test guards the read of words[at + 1] in the second. Once a command overruns,
        // the start of the next is unknown, so the loop ends.
        if (at + 2 > have || at + 2 + words[at + 1] > have) {
            Tracef(kTraceSound, "sound: driver: command %d of %d runs past the buffer; the rest skipped\n", c + 1,
                   count);
            break;
        }
        Run(d, words[at], words + at + 2, words[at + 1]);
        // Steps over code, count and arguments: a command at word 1 with 2 arguments puts the next
        // one at word 5.
        at += 2 + words[at + 1];
    }
    uint8_t reply[kSoundCallBytes];
    // Built even when the caller wants no reply: it advances the sequence and uses up the upload
    // marks and the digest request.
    WriteReply(d, reply);
    if (receive != nullptr && receiveSize > 0)
        std::memcpy(receive, reply, static_cast<size_t>(std::min(receiveSize, kSoundCallBytes)));
    return 0;
}

bool SoundDriverBusy() {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> g(d.lock);
    if (d.busyAnswers <= 0) return false;
    --d.busyAnswers;
    return true;
}

void ForceSoundDriverBusy(int answers) {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> g(d.lock);
    d.busyAnswers = answers;
}

int SoundDriverStreamVoices() {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> g(d.lock);
    return d.streamVoices;
}

uint32_t SoundDriverDigest() {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> g(d.lock);
    // Reads the digest without clearing a pending command 87, so that request is still answered in
    // the next reply.
    return ChallengeValue(d.digest);
}

SoundVoiceStarts SoundDriverVoiceStarts() {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> g(d.lock);
    return d.starts;
}

uint32_t SoundDriverSequence() {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> g(d.lock);
    return d.sequence;
}

uint32_t SoundDriverBankSize(int slot) {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> g(d.lock);
    const Slot* s = FindSlot(d, slot);
    // Gives 0 both for a missing slot and for one that holds just a sample or a source.
    return s ? static_cast<uint32_t>(s->bank.size()) : 0;
}

bool SoundDriverHasSample(int slot) {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> g(d.lock);
    const Slot* s = FindSlot(d, slot);
    return s != nullptr && s->hasSample;
}

bool SoundDriverLoadBankBytes(int slot, const uint8_t* bytes, uint32_t size, const char* name) {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> g(d.lock);
    // Clears the slot as command 31 does, but leaves lastBankSize alone, so the bank status in the
    // replies does not change.
    CutVoicesOf(d, slot);
    d.slots.erase(slot);
    return FillBank(d, slot, HostBytes(bytes, bytes + size), name);
}

void ResetSoundDriver() {
    Driver& d = TheDriver();
    std::lock_guard<std::mutex> g(d.lock);
    ResetLocked(d);
    // ResetLocked keeps these two, so they are cleared here to get back to the first-call state.
    d.sequence = 0;
    d.busyAnswers = 0;
}

}  // namespace platform
