/*
 * Ends the program with a report, in one of two ways. A fatal message is formatted and handed to
 * the platform's stop. A processor fault comes in through the handler installed at start-up, is
 * gathered into a CrashReport, written out as text, then drawn frame by frame until the display
 * ends the loop, and the process exits. The written text and the full drawn report share one
 * formatter, so a change to its lines shows in both.
 */
#include "core/CrashScreen.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "core/DebugDraw.h"
#include "platform/Fatal.h"
#include "platform/Print.h"
#include "platform/Signals.h"

namespace {

// Stored once at start-up, read by a screen that may run in a signal
// handler: plain atomics, no lock.
std::atomic<uint16_t> gWidth{512};
std::atomic<uint16_t> gHeight{512};
std::atomic<uint16_t> gPixelFormat{0};

const char* const kRegisterNames[32] = {"00", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                        "t3", "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                        "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

const char* const kCauseNames[14] = {"Int (Interrupt)",
                                     "Mod (TLB Modified)",
                                     "TLBL (TLB Refill (instruction fetch or load))",
                                     "TLBS (TLB Refill (store))",
                                     "AdEL (Address error (instruction fetch or load))",
                                     "AdES (Address error (store))",
                                     "IBE (Bus error (instruction))",
                                     "DBE (Bus error (data))",
                                     "Sys (System call))",
                                     "Bp (Breakpoint)",
                                     "RI (Reserved instruction)",
                                     "CpU (Coprocessor Unusable)",
                                     "Ov (Overflow)",
                                     "Tr (Trap)"};

// Matched against the top six bits of an instruction word; the order has no effect on the answer.
const uint8_t kMemoryAccessOpcodes[] = {0x20, 0x24, 0x21, 0x25, 0x23, 0x27, 0x22, 0x26, 0x37,
                                        0x1A, 0x1B, 0x1E, 0x31, 0x36, 0x28, 0x29, 0x2B, 0x2A,
                                        0x2E, 0x3F, 0x2C, 0x2D, 0x1F, 0x39, 0x3E};

// DrawFullReport's box and rule use literal coordinates that fit these: the rule at 1910 falls
// between the last summary line at 1880 and the register table at 1980. Move them together.
constexpr int kReportX = 1800;
constexpr int kFaultLineY = 1800;
constexpr int kCauseY = 1820;
constexpr int kRegisterTableY = 1980;
constexpr int kFatalMessageX = 1900;
constexpr int kFatalMessageY = 2000;

// Bounded text building without stdio: the crash screen may run inside a
// signal handler.
class TextBuilder {
public:
    // capacity must be at least 1, as the terminator is written at once.
    TextBuilder(char* out, int capacity) : out_(out), capacity_(capacity) { out_[0] = '\0'; }
    TextBuilder& Add(const char* text) {
        while (*text != '\0' && length_ + 1 < capacity_) out_[length_++] = *text++;
        // Text that does not fit is cut and the buffer stays terminated: with a capacity of 4,
        // "epc " becomes "epc".
        out_[length_] = '\0';
        return *this;
    }
    // "0x" and eight upper-case hexadecimal digits.
    TextBuilder& AddHex(uint32_t value) {
        char digits[11] = "0x";
        // Highest digit first: i = 0 shifts by 28 and i = 7 by 0, so 26 becomes 0x0000001A.
        for (int i = 0; i < 8; ++i) digits[2 + i] = "0123456789ABCDEF"[(value >> (28 - 4 * i)) & 0xF];
        digits[10] = '\0';
        return Add(digits);
    }
    TextBuilder& AddRegister(int reg, const uint32_t* registers) {
        // Neither array is range-checked here, so reg must be 0 to 31; FormatCrashReport tests the
        // relevant register before it calls this.
        return Add(kRegisterNames[reg]).Add(" ").AddHex(registers[reg]);
    }
    int Length() const { return length_; }

private:
    char* out_;
    int capacity_;
    int length_ = 0;
};

// A null word means the instruction could not be read, and the line then shows the epc alone.
void FaultLineText(FaultLine& line, uint32_t epc, const uint32_t* word) {
    TextBuilder text(line.text, sizeof line.text);
    text.Add("epc ").AddHex(epc);
    if (word != nullptr) text.Add(" ins ").AddHex(*word);
}

CrashTextLine& NextLine(CrashTextLine* lines, int& count, int y) {
    // Takes the next array element without a bounds check; FormatCrashReport's fixed set of lines
    // is what keeps count in range.
    CrashTextLine& line = lines[count++];
    line.x = kReportX;
    line.y = y;
    line.text[0] = '\0';
    return line;
}

void RegisterPair(CrashTextLine& line, int left, int right, const uint32_t* registers) {
    TextBuilder(line.text, sizeof line.text).AddRegister(left, registers).Add("  ").AddRegister(right, registers);
}

void SetUpDisplay(const DebugDisplay& display, bool clearToBlack) {
    // Uses the values InstallExceptionHandlers stored, or the 512 by 512 defaults if it has not
    // run.
    display.setUpDoubleBuffer(gWidth.load(), gHeight.load(), gPixelFormat.load(), clearToBlack);
}

void DrawCause(const CrashReport& report) {
    if (const char* name = CrashCauseName(report.code)) DrawDebugText(kReportX, kCauseY, name);
}

void DrawFullReport(const CrashReport& report) {
    CrashTextLine lines[kMaxCrashReportLines];
    const int count = FormatCrashReport(report, lines);
    FillDebugBox(1800, 1800, 4000, 1920);
    bool ruled = false;
    for (int i = 0; i < count; ++i) {
        // Lines arrive with rising y, so this draws the rule once, just before the first row of
        // the register table.
        if (!ruled && lines[i].y >= kRegisterTableY) {
            DrawDebugLine(1800, 1910, 4000, 1910, 128, 0, 0, 128);
            ruled = true;
        }
        DrawDebugText(lines[i].x, lines[i].y, lines[i].text);
    }
}

void OnProcessorFault(const platform::ProcessorFault& fault) {
    // The fault carries no status value; CrashScreen ignores that argument, so 0 will do.
    CrashScreen(0, fault.cause, fault.epc, fault.badAddress, fault.registers);
}

}  // namespace

void FatalErrorScreen(const char* message) { platform::FatalStop(message); }

void FatalErrorf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // A message over 1023 characters is cut, and vsnprintf still terminates it.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    FatalErrorScreen(text);
}

CrashScreenSettings GetCrashScreenSettings() { return {gWidth.load(), gHeight.load(), gPixelFormat.load()}; }

void InstallExceptionHandlers(uint16_t width, uint16_t height, uint16_t pixelFormat) {
    // Exception codes 1 to 7 and 9 to 13; 8, the system call, stays the
    // system's. The host installs one handler for every processor fault.
    static const char* const kInstalled[] = {
        "Installed TLB change exception handler\n",
        "Installed TLB mismatch exceptoin (load or instruction fetch) handler\n",
        "Installed TLB mismatch exception (store) handler\n",
        "Installed address error exception (load or instruction fetch) handler\n",
        "Installed sddress error exception (store) handler\n",
        "Installed bus error exception (instruction fetch) handler\n",
        "Installed bus error exception (data load or store) handler\n",
        "Installed breakpoint exception handler\n",
        "Installed reserved instruction exception handler\n",
        "Installed coprocessor unused exception handler\n",
        "Installed calculation overflow exception handler\n",
        "Installed trap exception handler\n",
    };
    platform::Printf("Initing Exception Handler\n");
    // Stored before the handler goes in, so a fault right after installation already finds the
    // display settings.
    gWidth.store(width);
    gHeight.store(height);
    gPixelFormat.store(pixelFormat);
    platform::InstallProcessorFaultHandler(OnProcessorFault);
    for (const char* line : kInstalled) platform::Printf("%s", line);
    platform::Printf("Inited Exception Handler\n");
}

void CrashScreen(uint32_t /*status*/, uint32_t cause, uint64_t epc, uint64_t /*badAddress*/,
                 const uint64_t registers[32]) {
    CrashReport report;
    uint32_t word = 0;
    // The code word is read at the full 64-bit epc, but the report keeps only the low 32 bits of
    // it, as it does for the registers.
    report.fault = DescribeHostFault(epc, platform::ReadExecutableCodeWord(epc, &word) ? &word : nullptr);
    report.code = ExceptionCode(cause);
    for (int i = 0; i < 32; ++i) report.registers[i] = static_cast<uint32_t>(registers[i]);

    char text[2048];
    // Written before anything is drawn, so the report is out even when there is no display or the
    // drawing does not finish.
    WriteCrashReportText(report, text, sizeof text);
    platform::SignalSafeWrite(text);
    RunCrashScreen(report);
    // Reached when the display ends its loop, or at once without a display; the process ends here
    // with status 1 and does not go back to the caller.
    platform::SignalSafeExit(1);
}

bool IsValidCodeAddress(uint32_t address) {
    // Accepts 1 MiB up to, but not including, 32 MiB, in steps of four: 0x100004 passes and
    // 0x100002 does not.
    return address >= 0x100000 && address < 0x2000000 && (address & 3) == 0;
}

bool IsMemoryAccessOpcode(uint32_t instruction) {
    // For 0x8C820000 the top six bits are 0x23, which is in the table.
    const uint32_t opcode = instruction >> 26;
    for (uint8_t access : kMemoryAccessOpcodes) {
        if (opcode == access) return true;
    }
    return false;
}

// Takes bits 21 to 25: 0x8C820000 gives 4, the register named a0. The result is a base register
// only for an instruction that IsMemoryAccessOpcode accepts.
int GetBaseRegister(uint32_t instruction) { return static_cast<int>((instruction >> 21) & 0x1F); }

const char* CrashRegisterName(int reg) { return reg >= 0 && reg < 32 ? kRegisterNames[reg] : nullptr; }

// The code is unsigned, so one test covers the range; from 14 up the answer is null and callers
// leave the cause line out.
const char* CrashCauseName(uint32_t code) { return code < 14 ? kCauseNames[code] : nullptr; }

FaultLine DescribeFault(uint32_t epc, CodeFetch fetch) {
    FaultLine line;
    line.relevantRegister = -1;
    uint32_t word = 0;
    // The address is tested first, so fetch is not called for one outside the code range, and
    // fetch may still refuse. relevantRegister stays -1 unless a word was read and it is a memory
    // access.
    const bool haveWord = IsValidCodeAddress(epc) && fetch(epc, &word);
    FaultLineText(line, epc, haveWord ? &word : nullptr);
    if (haveWord && IsMemoryAccessOpcode(word)) line.relevantRegister = GetBaseRegister(word);
    return line;
}

FaultLine DescribeHostFault(uint64_t epc, const uint32_t* word) {
    FaultLine line;
    // Nothing is decoded from the word, so a report made by CrashScreen has no "Relevant Reg"
    // line.
    line.relevantRegister = -1;
    FaultLineText(line, static_cast<uint32_t>(epc), word);
    return line;
}

// Fills at most 20 lines: the cause, two register pairs, the relevant register and 16 table rows.
// kMaxCrashReportLines must allow for that, and a line added here needs room there too.
int FormatCrashReport(const CrashReport& report, CrashTextLine lines[kMaxCrashReportLines]) {
    int count = 0;
    if (const char* name = CrashCauseName(report.code)) {
        TextBuilder(NextLine(lines, count, kCauseY).text, sizeof lines[0].text).Add(name);
    }
    // The summary shows v0 with a0, then s0 with ra; the table below lists them again among all
    // 32.
    RegisterPair(NextLine(lines, count, 1840), 2, 4, report.registers);
    RegisterPair(NextLine(lines, count, 1860), 16, 31, report.registers);
    const int relevant = report.fault.relevantRegister;
    // -1 means no register was found; the test also keeps the index inside the register arrays.
    if (relevant >= 0 && relevant < 32) {
        TextBuilder(NextLine(lines, count, 1880).text, sizeof lines[0].text)
            .Add("Relevant Reg: ")
            .AddRegister(relevant, report.registers);
    }
    for (int i = 0; i < 16; ++i) {
        // Row i pairs register i with i + 16: row 3, at y 2040, shows v1 beside s3.
        RegisterPair(NextLine(lines, count, kRegisterTableY + 20 * i), i, i + 16, report.registers);
    }
    return count;
}

int WriteCrashReportText(const CrashReport& report, char* out, int capacity) {
    CrashTextLine lines[kMaxCrashReportLines];
    const int count = FormatCrashReport(report, lines);
    TextBuilder text(out, capacity);
    // FormatCrashReport leaves the fault line out, so it is put in front here. The result is the
    // length after any cut, without the terminator.
    text.Add(report.fault.text).Add("\n");
    for (int i = 0; i < count; ++i) text.Add(lines[i].text).Add("\n");
    return text.Length();
}

// Draws one frame and returns the value to pass in next, so frame is a stage as well as a counter.
// Up to kCrashFreshSetUpFrame it counts, showing the fault line and the cause. That frame sets the
// display up again, cleared to black, the kCrashReportFrame stage draws the full report once, and
// from then on kCrashFinalFrame repeats with only the fault line drawn.
uint32_t DrawCrashScreenFrame(const CrashReport& report, uint32_t frame) {
    // The low bit picks environment 0 or 1, so the two alternate while frame counts up; at
    // kCrashFinalFrame the choice stays the same.
    if (const DebugDisplay* display = GetDebugDisplay()) display->putEnvironments(static_cast<int>(frame & 1));
    DrawDebugText(kReportX, kFaultLineY, report.fault.text);
    if (frame < kCrashFreshSetUpFrame) {
        DrawCause(report);
        return frame + 1;
    }
    if (frame == kCrashFreshSetUpFrame) {
        if (const DebugDisplay* display = GetDebugDisplay()) SetUpDisplay(*display, true);
        return kCrashReportFrame;
    }
    if (frame == kCrashReportFrame) {
        DrawFullReport(report);
        return kCrashFinalFrame;
    }
    return kCrashFinalFrame;
}

uint32_t DrawFatalErrorFrame(const char* message, uint32_t frame) {
    if (const DebugDisplay* display = GetDebugDisplay()) display->putEnvironments(static_cast<int>(frame & 1));
    DrawDebugText(kFatalMessageX, kFatalMessageY, message);
    // There are no stages here: frame only selects the environment, and a wrap to 0 keeps the two
    // alternating.
    return frame + 1;
}

void RunFatalErrorScreen(const char* message) {
    const DebugDisplay* display = GetDebugDisplay();
    // With no display set there is nothing to draw on, and control returns to the caller at once.
    if (display == nullptr) return;
    SetUpDisplay(*display, false);
    for (uint32_t frame = 0;;) {
        frame = DrawFatalErrorFrame(message, frame);
        // endFrame() giving false is the only way out of the loop.
        if (!display->endFrame()) return;
    }
}

void RunCrashScreen(const CrashReport& report) {
    const DebugDisplay* display = GetDebugDisplay();
    if (display == nullptr) return;
    // Set up without the clear to black; DrawCrashScreenFrame asks for that later, before the full
    // report.
    SetUpDisplay(*display, false);
    for (uint32_t frame = 0;;) {
        // The returned value must be fed back, as it is what moves the screen from one stage to
        // the next.
        frame = DrawCrashScreenFrame(report, frame);
        if (!display->endFrame()) return;
    }
}
