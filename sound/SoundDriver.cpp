/*
 * Turns sound requests into coded commands queued as 16-bit words, and keeps a local picture of
 * the driver's voices. A command method checks its arguments, updates the voice table and stages
 * its words between BeginCommand and EndCommand, which copies them behind the commands already
 * waiting. SendCommands passes the whole buffer over the link and hands the answer to DecodeReply,
 * which moves the voice states on. Bind has to come before the first send. A full buffer is sent
 * early, so a reply can also be decoded while commands are still being built.
 */
#include "sound/SoundDriver.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/ByteOrder.h"
#include "platform/SoundDriverHost.h"
#include "platform/Trace.h"

namespace {

// The frame's closing command (code, count, two words) always fits behind
// the last command: a command is written only when these words stay free.
constexpr int kClosingWords = 4;
constexpr int kBusyAttempts = 10;

}  // namespace

// The host's server answers the first bind, so there is no second asking.
bool IopSoundLink::Bind() { return qobSifBindRpc(&m_Client, platform::kSoundServerId, 0) == 0; }

bool IopSoundLink::Busy() { return qobSifCheckStatRpc(&m_Client) != 0; }

// The whole 2,048 bytes go out however few words are used; word 0 tells how many commands count.
bool IopSoundLink::Call(const uint8_t* send, uint8_t* receive, int mode) {
    return qobSifCallRpc(&m_Client, 0, mode, send, SoundDriver::kBufferBytes, receive, SoundDriver::kBufferBytes,
                         nullptr, nullptr) == 0;
}

SoundDriver& SoundDriver::Instance() {
    static IopSoundLink link;
    static SoundDriver driver(&link);
    return driver;
}

// Keeps the low 16 bits, low byte first, so -1 is written as 0xFFFF.
void SoundDriver::Word(int index, int value) {
    platform::WriteU16LE(m_Send + 2 * index, static_cast<uint16_t>(value));
}

// The table and bus levels are reset even when the bind fails. Queued commands, the stream voice
// count and the last sequence number are left as they are.
int SoundDriver::Bind() {
    for (Voice& v : m_Voices) v = Voice();
    for (int b = 0; b < 4; ++b) m_BusLeft[b] = m_BusRight[b] = 4096;
    const bool bound = m_Link->Bind();
    platform::Tracef(platform::kTraceSound, "sound: bind server 0x%X: %s\n", platform::kSoundServerId,
                     bound ? "bound" : "failed");
    return bound ? 0 : -1;
}

// Closes a command still open before taking the new code; EndCommand needs the old m_Code and
// m_Staged, so it must run first.
void SoundDriver::BeginCommand(int code) {
    EndCommand();
    m_Code = code;
    m_Staged = 0;
}

// Copies the staged command into the send buffer. With no command open (m_Code below 0) it does
// nothing, so a second call is harmless.
void SoundDriver::EndCommand() {
    if (m_Code < 0) return;
    // Word 0, the words in use, code and argument count, the arguments and the closing reserve
    // must fit in 1,024 words. In an empty buffer that leaves 1024 - 1 - 2 - 4 = 1017 arguments,
    // the same limit PushWord and PushText apply.
    if (1 + m_Pos + 2 + m_Staged + kClosingWords > kBufferWords) {
        // Full: what is there goes now, without the closing command.
        m_Ended = true;
        // The command being closed lives in m_Stage, not in m_Send, so it survives this send and
        // is then written at the start of the emptied buffer.
        if (SendCommands(0) < 0) {
            // No closing command is in the buffer: the next send must add one.
            m_Ended = false;
            m_Drop = true;
            m_Code = -1;
            return;
        }
    }
    Word(1 + m_Pos, m_Code);
    Word(2 + m_Pos, m_Staged);
    for (int i = 0; i < m_Staged; ++i) Word(3 + m_Pos + i, m_Stage[i]);
    m_Drop = false;
    m_Pos += m_Staged + 2;
    ++m_Count;
    m_Code = -1;
}

void SoundDriver::PushWord(int value) {
    // An argument list longer than a buffer could never be sent: ignored.
    if (m_Drop || m_Staged >= kBufferWords - 1 - 2 - kClosingWords) return;
    m_Stage[m_Staged++] = static_cast<uint16_t>(value);
}

// High half first: 0x00123456 becomes the words 0x0012 and 0x3456.
void SoundDriver::PushLong(uint32_t value) {
    PushWord(static_cast<int>(value >> 16));
    PushWord(static_cast<int>(value & 0xFFFF));
}

// Adds the text with its ending zero, padded to whole words: 3 characters take 2 words, 4
// characters take 3. A text that does not fit adds nothing, not a shortened copy.
void SoundDriver::PushText(const char* text) {
    if (m_Drop) return;
    const size_t length = std::strlen(text);
    const int words = static_cast<int>((length + 2) / 2);
    if (m_Staged + words > kBufferWords - 1 - 2 - kClosingWords) return;
    // The bytes are laid straight over the words; as Word writes the low byte first, the text
    // keeps its order in the buffer on a little-endian host.
    uint8_t* at = reinterpret_cast<uint8_t*>(m_Stage + m_Staged);
    std::memset(at, 0, 2 * static_cast<size_t>(words));
    std::memcpy(at, text, length);
    m_Staged += words;
}

// Sends what EndCommand has written; a command still staged is not included. The result counts the
// closing command but not word 0, so an empty buffer without EndFrame sends one command and
// returns 4.
int SoundDriver::SendCommands(int mode) {
    int attempts = 0;
    while (m_Link->Busy()) {
        // Gives up at the tenth busy answer. Position and count are untouched, so the waiting
        // commands go out with a later send.
        if (++attempts >= kBusyAttempts) {
            platform::Tracef(platform::kTraceSound, "sound: send mode %d: driver busy, %d commands kept\n", mode,
                             m_Count);
            return -1;
        }
        std::this_thread::yield();  // the console spun; the host lets the driver run
    }
    // EndFrame has already written a closing command, and an early send from EndCommand must go
    // without one; both set m_Ended to prevent this block.
    if (!m_Ended) {
        Word(1 + m_Pos, 9);
        Word(2 + m_Pos, 2);
        Word(3 + m_Pos, -1);
        Word(4 + m_Pos, 0);
        m_Pos += 4;
        ++m_Count;
    }
    Word(0, m_Count);
    m_Ended = false;
    if (platform::IsTracing(platform::kTraceSound)) TraceSend(mode);
    if (m_Link->Call(m_Send, m_Receive, mode)) DecodeReply(m_Receive);
    // The buffer is emptied whether or not the call succeeded, so the commands of a failed call
    // are not sent again.
    const int used = m_Pos;
    m_Pos = 0;
    m_Count = 0;
    return used;
}

// One line a send: its mode, the commands' codes (a code repeated in a row
// as "code xN") and the words used.
void SoundDriver::TraceSend(int mode) const {
    char codes[160] = "";
    size_t used = 0;
    int at = 1, last = -1, run = 0;
    auto flush = [&] {
        // snprintf returns the length it wanted, so `used` can pass the array's end; this test
        // then stops further output and keeps the size subtraction below from wrapping.
        if (run == 0 || used >= sizeof codes) return;
        const int w = run > 1 ? std::snprintf(codes + used, sizeof codes - used, "%s%d x%d", used ? " " : "", last, run)
                              : std::snprintf(codes + used, sizeof codes - used, "%s%d", used ? " " : "", last);
        used += w > 0 ? static_cast<size_t>(w) : 0;
    };
    for (int c = 0; c < m_Count; ++c) {
        const int code = platform::ReadU16LE(m_Send + 2 * at);
        if (code != last) {
            flush();
            last = code;
            run = 0;
        }
        ++run;
        // Steps over code, count and arguments to reach the next command.
        at += 2 + platform::ReadU16LE(m_Send + 2 * (at + 1));
    }
    flush();
    platform::Tracef(platform::kTraceSound, "sound: send mode %d: %d commands (%s), %d words\n", mode, m_Count, codes,
                     m_Pos);
}

// A bus level of 4096 leaves the value unchanged. Below 0x4000 the value itself is scaled; from
// there up its distance to 0x7FFF is. At level 2048, 0x1000 becomes 0x0800 and 0x7000 becomes
// 0x7800. Level 0 therefore gives 0x7FFF in the upper range, not 0.
int SoundDriver::ScaleLevel(int bus, int side, int v) const {
    const int b = side == 0 ? m_BusLeft[bus - 1] : m_BusRight[bus - 1];
    if (v < 0x4000) return b * v / 4096;
    return 0x7FFF - b * (0x7FFF - v) / 4096;
}

// Remembers the unscaled levels, then scales them by the voice's bus. The caller must have checked
// the voice and stored its bus beforehand; a bus outside 1 to 4 passes the levels through.
void SoundDriver::ScaleLevels(int voice, int left, int right, int* outLeft, int* outRight) {
    Voice& e = m_Voices[voice];
    e.left = static_cast<int16_t>(left);
    e.right = static_cast<int16_t>(right);
    const int bus = static_cast<int>(e.bus >> 16);
    if (bus >= 1 && bus <= 4) {
        *outLeft = ScaleLevel(bus, 0, e.left);
        *outRight = ScaleLevel(bus, 1, e.right);
    } else {
        *outLeft = left;
        *outRight = right;
    }
}

// Affects only levels scaled from now on; commands already queued keep theirs.
void SoundDriver::SetBusLevels(int bus, int left, int right) {
    if (bus < 1 || bus > 4) return;
    m_BusLeft[bus - 1] = static_cast<int16_t>(left);
    m_BusRight[bus - 1] = static_cast<int16_t>(right);
}

// `voice` carries the bus in its high half: 0x00020005 is voice 5 on bus 2. PushWord cuts the bus
// off, so it only serves the scaling here.
int SoundDriver::PlayResident(int slot, int voice, int left, int right, int pitch, int attackRelease) {
    const int v = voice & 0xFFFF;
    if (v > 47) return -5;
    Voice& e = m_Voices[v];
    // Lets the entry outlast one reply that does not show the voice yet; see the group states in
    // DecodeReply.
    e.groupState = 3;
    e.bus = static_cast<uint32_t>(voice) & 0xFFFF0000u;
    int l, r;
    ScaleLevels(v, left, right, &l, &r);
    BeginCommand(0);
    PushWord(slot);
    PushWord(voice);
    PushWord(l);
    PushWord(r);
    PushWord(pitch);
    PushWord(attackRelease);
    EndCommand();
    return 0;
}

// `channel` packs the table entry (low byte), the stream voice (next byte, 128 for any) and the
// bus (high half). With 0x00028003, entry 3 on bus 2 gets the first stream voice that is free or
// stopping. Until SetStreamVoiceCount has set a count above 0, every call returns -5.
int SoundDriver::PlayStream(int source, int channel, int left, int right, int pitch, int mode, int attackRelease) {
    const int index = channel & 0xFF;
    int voice = (channel >> 8) & 0xFF;
    if (voice == 128) {
        voice = -1;
        for (int v = 0; v < m_StreamVoices; ++v)
            if (m_Voices[v].state == 0 || m_Voices[v].state == 3) {
                voice = v;
                break;
            }
        if (voice < 0) return -5;
    } else if (voice >= m_StreamVoices) {
        return -5;
    }
    // Comes before the first write, so a refused call leaves the table unchanged.
    if (index > 47) return -5;
    m_Voices[voice].state = 2;
    m_Voices[voice].hold = 0;
    // Two entries are involved: the stream voice holds the playing state, while this one holds
    // bus, levels and the link that StopStream follows.
    Voice& e = m_Voices[index];
    int l = left, r = right;
    // From mode 2 up the levels go out unscaled and the entry keeps its earlier bus and levels.
    if (mode < 2) {
        e.groupState = 3;
        e.bus = static_cast<uint32_t>(channel) & 0xFFFF0000u;
        ScaleLevels(index, left, right, &l, &r);
    }
    if (mode == 126) m_Voices[voice].lastValue = 0;
    e.linked = static_cast<int8_t>(voice);
    BeginCommand(1);
    PushWord(source);
    PushWord(index + 256 * voice);
    PushWord(l);
    PushWord(r);
    PushWord(pitch);
    PushWord(mode);
    PushWord(attackRelease);
    EndCommand();
    return voice;
}

int SoundDriver::SetVoiceLevels(int voice, int left, int right) {
    if (voice < 0 || voice > 47) return -5;
    int l, r;
    ScaleLevels(voice, left, right, &l, &r);
    BeginCommand(2);
    PushWord(voice);
    PushWord(l);
    PushWord(r);
    EndCommand();
    return 0;
}

int SoundDriver::SetVoicePitch(int voice, int pitch) {
    if (voice < 0 || voice > 47) return -5;
    BeginCommand(3);
    PushWord(voice);
    PushWord(pitch);
    EndCommand();
    return 0;
}

int SoundDriver::StopVoice(int voice) {
    if (voice < 0 || voice > 47) return -5;
    BeginCommand(4);
    PushWord(voice);
    EndCommand();
    return 0;
}

// Takes a stream voice directly, or 64 plus a table entry to stop the voice linked to it: 67
// follows entry 3. Numbers 48 to 63 are neither and return -5.
int SoundDriver::StopStream(int voice) {
    if (voice < 0) return -5;
    if (voice >= 64) {
        const int entry = voice - 64;
        if (entry > 47) return -5;
        const int linked = m_Voices[entry].linked;
        if (linked < 0 || linked > 47) return -2;  // voice 0 is a stream voice too
        m_Voices[entry].linked = -1;
        voice = linked;
    }
    if (voice > 47) return -5;
    // Stays 3 while replies still report the voice; the first accepted reply without it frees the
    // entry.
    m_Voices[voice].state = 3;
    BeginCommand(5);
    PushWord(voice);
    EndCommand();
    return 0;
}

int SoundDriver::SetStreamVoiceCount(int count) {
    if (count < 0 || count > kMaxStreamVoices) return -5;
    m_StreamVoices = count;
    BeginCommand(16);
    PushWord(count);
    EndCommand();
    return 0;
}

void SoundDriver::EndFrame(int eventId) {
    BeginCommand(9);
    PushWord(eventId);
    PushWord(0);
    EndCommand();
    // Must follow EndCommand, which may send a full buffer and so decode a reply that sets
    // m_EventId. m_Ended is set last for the same reason, as a send clears it.
    if (eventId != -1) m_EventId = -1;
    m_Ended = true;
}

void SoundDriver::Init() {
    BeginCommand(7);
    EndCommand();
}

void SoundDriver::LoadBank(int slot, int kind, uint32_t word, const char* fileName) {
    BeginCommand(31);
    PushWord(slot);
    PushWord(kind);
    PushLong(word);
    PushText(fileName);
    EndCommand();
}

void SoundDriver::FreeBank(int slot) {
    BeginCommand(32);
    PushWord(slot);
    EndCommand();
}

void SoundDriver::SetupStreams(int first, int second, int third) {
    BeginCommand(12);
    PushWord(first);
    PushWord(second);
    PushWord(third);
    EndCommand();
}

void SoundDriver::SetStreamBuffer(int voice, uint32_t address, uint32_t size) {
    BeginCommand(13);
    PushWord(voice);
    PushLong(address);
    PushLong(size);
    EndCommand();
}

void SoundDriver::SetUploadAddress(uint32_t address) {
    BeginCommand(14);
    PushLong(address);
    EndCommand();
}

void SoundDriver::DefineSample(int slot, uint32_t address) {
    BeginCommand(28);
    PushWord(slot);
    PushLong(address);
    EndCommand();
}

void SoundDriver::FreeSample(int slot) {
    BeginCommand(40);
    PushWord(slot);
    EndCommand();
}

void SoundDriver::SetStreamSource(int slot, uint32_t offset, uint32_t size) {
    BeginCommand(41);
    PushWord(slot);
    PushLong(offset);
    PushLong(size);
    EndCommand();
}

void SoundDriver::BeginUpload() {
    BeginCommand(60);
    EndCommand();
}

void SoundDriver::AddToCode(int value, int count) {
    m_CodeReady = false;
    m_CodeValue = 0;
    BeginCommand(86);
    PushWord(value);
    PushWord(count);
    EndCommand();
}

void SoundDriver::RequestCode() {
    m_CodeReady = false;
    m_CodeValue = 0;
    BeginCommand(87);
    EndCommand();
}

void SoundDriver::ResetCode() {
    m_CodeReady = false;
    m_CodeValue = 0;
    BeginCommand(88);
    EndCommand();
}

// Returns 0 when no result has arrived, so ask IsCodeReady first to tell that from a real 0.
uint32_t SoundDriver::TakeCode() {
    const uint32_t value = m_CodeValue;
    m_CodeReady = false;
    m_CodeValue = 0;
    return value;
}

// Reads a count n, n records of 28 bytes, a status block at s, and m status words from s + 260. A
// refused or repeated reply changes nothing.
void SoundDriver::DecodeReply(const uint8_t* reply) {
    using platform::ReadU16LE;
    using platform::ReadU32LE;
    // Counts that would read past the buffer refuse the whole reply.
    const uint32_t n = ReadU32LE(reply);
    // Allows at most 63 records, which also keeps the unsigned subtraction in the next check from
    // wrapping.
    if (n > (kBufferBytes - 4 - 260) / 28) return;
    const uint32_t s = 4 + 28 * n;
    const uint32_t m = ReadU32LE(reply + s + 256);
    if (m > (kBufferBytes - s - 260) / 4) return;
    const uint32_t sequence = ReadU32LE(reply + s);
    // Decoding one reply twice would age the voice states twice. The flag lets the first reply
    // through even if its number is 0.
    if (m_HaveSequence && sequence == m_Sequence) return;
    m_HaveSequence = true;
    m_Sequence = sequence;

    // Playing voices are presumed ended until a record below reports them again. State 2 is left
    // alone, so a start the driver has not reported yet is not lost.
    for (Voice& e : m_Voices) {
        if (e.state == 1) e.state = 0;
        if (e.linked != 99) e.linked = -1;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = reply + 4 + 28 * i;
        const uint16_t head = ReadU16LE(r);
        // Bits 0-1 mark an event, 2-3 are twoBit, 4-9 the voice and 10-15 the owner: 0x0C51 is
        // voice 5, owner 3, event bits 1.
        const int voice = (head >> 4) & 0x3F;
        if (voice >= kVoices) continue;
        Voice& e = m_Voices[voice];
        const int ownerBefore = e.owner;
        e.state = e.state == 3 ? 4 : 1;
        e.twoBit = (head >> 2) & 3;
        e.owner = static_cast<uint8_t>((head >> 10) & 0x3F);
        e.value16 = ReadU16LE(r + 2);
        e.value32a = ReadU32LE(r + 4);
        e.value16b = ReadU16LE(r + 8);
        e.hold = r[10];
        e.value8 = r[12];
        e.value32b = ReadU32LE(r + 16);
        e.value32c = ReadU32LE(r + 20);
        e.lastValue = e.state == 1 ? ReadU32LE(r + 24) : 0;
        // The owner has six bits, so 48 to 63 can occur and name no entry.
        if (e.value8 == 0 && ownerBefore < kVoices) m_Voices[ownerBefore].linked = static_cast<int8_t>(voice);
        if ((head & 3) != 0) m_LastVoiceEvent = head;
    }
    // State 4 marks a stopping voice that was reported this time and returns to 3; a 3 still here
    // was not reported, so the voice is free.
    for (Voice& e : m_Voices) {
        if (e.state == 4)
            e.state = 3;
        else if (e.state == 3)
            e.state = 0;
    }
    m_EventId = static_cast<int32_t>(ReadU32LE(reply + s + 4));
    for (int v = 0; v < kVoices; ++v) {
        // Two bits a voice, sixteen voices a word, the first in the top bits: voice 17 uses bits
        // 28-29 of the second word.
        const uint32_t word = ReadU32LE(reply + s + 20 + 4 * (v / 16));
        const int next = static_cast<int>((word >> (30 - 2 * (v % 16))) & 3);
        Voice& e = m_Voices[v];
        // After a 3, the first 0 from the driver gives 4 and only the next gives 0.
        e.groupState = static_cast<int8_t>(next == 0 && e.groupState == 3 ? 4 : next);
        e.statusWord = static_cast<uint32_t>(v) < m ? ReadU32LE(reply + s + 260 + 4 * v) : 0;
    }
    const uint32_t bank = ReadU32LE(reply + s + 200);
    m_Bank.value8 = static_cast<uint8_t>(bank & 0xFF);
    m_Bank.value24 = bank >> 8;
    m_Bank.lastBankSize = ReadU32LE(reply + s + 204);
    m_Bank.word = ReadU32LE(reply + s + 208);
    // A reply without a result leaves an earlier one in place until it is taken or a new
    // accumulator command clears it.
    if (ReadU32LE(reply + s + 248) == 1) {
        m_CodeReady = true;
        m_CodeValue = ReadU32LE(reply + s + 252);
    }
}
