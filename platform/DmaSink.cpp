/*
 * Turns the steps reported by the DMA walker into text, one line per step, gathered in a single
 * string. The free functions turn channels, tag ids and VIF codes into words, and the trace
 * methods put those words into their lines. Whatever is traced passes through Line, which alone
 * appends here, so the text keeps the order of the calls. No decoding state is held between calls:
 * GifData works out its place from the tag and offset it is handed.
 */
#include "platform/DmaSink.h"

#include <cstdarg>
#include <cstdio>

#include "platform/ByteOrder.h"

namespace platform {

const char* DmaChannelName(DmaChannel channel) {
    switch (channel) {
    case DmaChannel::Vif0: return "VIF0";
    case DmaChannel::Vif1: return "VIF1";
    case DmaChannel::Gif: return "GIF";
    }
    return "?";
}

const char* DmaTagName(uint8_t id) {
    static const char* const kNames[8] = {"REFE", "CNT", "NEXT", "REF", "REFS", "CALL", "RET", "END"};
    // The mask keeps the index inside the table for any byte: id 9 reads as 1, CNT.
    return kNames[id & 7];
}

std::string VifCodeText(uint32_t code) {
    // The command leaves out bit 31, which is tested at the end, so 0x6C020010 and 0xEC020010 both
    // give "UNPACK V4-32 2 at 0x010" and the second adds " +i".
    const unsigned cmd = (code >> 24) & 0x7F, num = (code >> 16) & 0xFF, imm = code & 0xFFFF;
    char text[96];
    switch (cmd) {
    case 0x00: std::snprintf(text, sizeof text, "NOP"); break;
    case 0x01: std::snprintf(text, sizeof text, "STCYCL cl %u wl %u", imm & 0xFF, imm >> 8); break;
    case 0x02: std::snprintf(text, sizeof text, "OFFSET 0x%03X", imm & 0x3FF); break;
    case 0x03: std::snprintf(text, sizeof text, "BASE 0x%03X", imm & 0x3FF); break;
    case 0x04: std::snprintf(text, sizeof text, "ITOP 0x%03X", imm & 0x3FF); break;
    case 0x05: std::snprintf(text, sizeof text, "STMOD %u", imm & 3); break;
    case 0x06: std::snprintf(text, sizeof text, "MSKPATH3 %s", (imm & 0x8000) ? "masked" : "open"); break;
    case 0x07: std::snprintf(text, sizeof text, "MARK 0x%04X", imm); break;
    case 0x10: std::snprintf(text, sizeof text, "FLUSHE"); break;
    case 0x11: std::snprintf(text, sizeof text, "FLUSH"); break;
    case 0x13: std::snprintf(text, sizeof text, "FLUSHA 0x%04X", imm); break;
    case 0x14: std::snprintf(text, sizeof text, "MSCAL 0x%03X", imm); break;
    case 0x15: std::snprintf(text, sizeof text, "MSCALF 0x%03X", imm); break;
    case 0x17: std::snprintf(text, sizeof text, "MSCNT"); break;
    case 0x20: std::snprintf(text, sizeof text, "STMASK"); break;
    case 0x30: std::snprintf(text, sizeof text, "STROW"); break;
    case 0x31: std::snprintf(text, sizeof text, "STCOL"); break;
    // A count of 0 means 256, which the 8-bit field cannot hold; DIRECT and DIRECTHL likewise read
    // 0 as 65536 quadwords.
    case 0x4A: std::snprintf(text, sizeof text, "MPG %u at 0x%03X", num ? num : 256, imm); break;
    case 0x50: std::snprintf(text, sizeof text, "DIRECT qwc %u", imm ? imm : 0x10000); break;
    case 0x51: std::snprintf(text, sizeof text, "DIRECTHL qwc %u", imm ? imm : 0x10000); break;
    default:
        // Commands 0x60 to 0x7F. The low four bits pick the format and bit 0x10 is the mask flag,
        // so 0x6C and 0x7C share V4-32.
        if ((cmd & 0x60) == 0x60) {
            static const char* const kFormats[16] = {"S-32", "S-16", "S-8", "S-?", "V2-32", "V2-16", "V2-8", "V2-?",
                                                     "V3-32", "V3-16", "V3-8", "V3-?", "V4-32", "V4-16", "V4-8", "V4-5"};
            std::snprintf(text, sizeof text, "UNPACK %s %u at 0x%03X%s%s%s", kFormats[cmd & 0xF], num ? num : 256,
                          imm & 0x3FF, (cmd & 0x10) ? " masked" : "", (imm & 0x4000) ? " unsigned" : "",
                          (imm & 0x8000) ? " +tops" : "");
        } else {
            std::snprintf(text, sizeof text, "code 0x%08X", code);
        }
        break;
    }
    std::string s(text);
    if (code & 0x80000000u) s += " +i";
    return s;
}

void TraceDmaSink::Line(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Cuts the text at 255 characters; the newline is added afterwards, so a cut line still ends
    // properly.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    m_text += text;
    m_text += '\n';
}

void TraceDmaSink::Begin(DmaChannel channel, uint32_t addr, bool chain, uint32_t qwc) {
    // A chain's line leaves out qwc, since each tag reports its own.
    if (chain) Line("%s chain 0x%08X", DmaChannelName(channel), addr);
    else if (addr != 0) Line("%s normal 0x%08X qwc %u", DmaChannelName(channel), addr, qwc);
    else Line("%s fifo qwc %u", DmaChannelName(channel), qwc);
}

void TraceDmaSink::End(DmaChannel channel) { Line("%s end", DmaChannelName(channel)); }

void TraceDmaSink::Tag(DmaChannel, const DmaTagInfo& t) {
    Line("  tag 0x%08X %s qwc %u addr 0x%08X%s", t.at, DmaTagName(t.id), t.qwc, t.address, t.irq ? " irq" : "");
}

void TraceDmaSink::VifCode(DmaChannel, uint32_t code, uint32_t) { Line("  vif %s", VifCodeText(code).c_str()); }

void TraceDmaSink::GifTag(int path, const GifTagInfo& t) {
    static const char* const kFormats[4] = {"PACKED", "REGLIST", "IMAGE", "IMAGE"};
    char regs[20];
    // Needs nreg of at most 16, which leaves room for the terminator. With regs 0x412 and nreg 3
    // the text is "214".
    for (uint32_t i = 0; i < t.nreg; ++i) regs[i] = "0123456789ABCDEF"[t.Reg(i)];  // first register first
    regs[t.nreg] = '\0';
    if (t.pre) Line("  gif%d %s nloop %u eop %d prim 0x%03X regs %s", path, kFormats[t.format], t.nloop, t.eop, t.prim, regs);
    else Line("  gif%d %s nloop %u eop %d regs %s", path, kFormats[t.format], t.nloop, t.eop, regs);
}

void TraceDmaSink::GifData(int path, const GifTagInfo& t, uint32_t offset, const uint8_t* data, uint32_t bytes) {
    if (t.format >= kGifImage) {
        Line("  gif%d image %u bytes", path, bytes);
        return;
    }
    const uint32_t unit = t.format == kGifPacked ? 16 : 8;
    const uint32_t regsTotal = t.nloop * t.nreg;
    for (uint32_t at = 0; at + unit <= bytes; at += unit) {
        // Counting from the tag rather than from this piece keeps the register right when data
        // arrives split: PACKED with nreg 3 and offset 64 gives n = 4, the second register of the
        // second loop.
        const uint32_t n = (offset + at) / unit;
        // Three REGLIST registers take 24 bytes padded to 32, so n = 3 stops here. With nreg 0 the
        // total is 0, and this also leaves before the modulo below.
        if (n >= regsTotal) break;  // REGLIST padding
        const uint8_t reg = t.Reg(n % t.nreg);
        const uint64_t lo = ReadU64LE(data + at);
        if (unit == 8) Line("    reg 0x%X 0x%016llX", reg, static_cast<unsigned long long>(lo));
        else if (reg == 0xE)
            Line("    A+D 0x%02X 0x%016llX", static_cast<unsigned>(ReadU64LE(data + at + 8) & 0xFF),
                 static_cast<unsigned long long>(lo));
        else
            Line("    reg 0x%X 0x%016llX%016llX", reg, static_cast<unsigned long long>(ReadU64LE(data + at + 8)),
                 static_cast<unsigned long long>(lo));
    }
}

void TraceDmaSink::MicroCall(int unit, uint32_t address, uint16_t image, uint32_t index, bool routine) {
    // A call without a routine still gets its line, with a note at the end.
    Line("  vu%d call 0x%03X image %u index %u%s", unit, address, image, index, routine ? "" : " (no routine)");
}

}  // namespace platform
