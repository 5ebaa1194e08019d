#pragma once
// The pack module of the I/O processor ("PACKFS.IRX"), as a host service.
// It takes read requests by remote call, moves each file's bytes into the
// request's destination a step at a time (so a reader sees its data arrive),
// and reports finished requests back to the main processor.
//
// Remote calls it serves (server 0x791):
//   0  queue the read described by the 112-byte request record
//   2  the disc and file-device flags (16 bytes: two words, then unused)
//   3  a device path (96 bytes) of a pack for the I/O processor's own use
//   4  the device path (96 bytes) of the pack whose sectors requests address
// Calls it makes to the main processor: 0 requests finished; 1 to 5 disc
// errors (1 open/read failure, 2 tray open, 3 tray closed, 4 wrong disc,
// 5 failure cleared); 7 the stream module is ready.
#include <cstddef>
#include <cstdint>

namespace platform {

// Request record: 128 bytes per slot; the first 112 travel with call 0.
namespace ReadRequestRecord {
constexpr size_t kPath = 0;           // NUL-terminated, up to 94 characters
constexpr size_t kPathBytes = 96;
constexpr size_t kPriority = 96;      // u8
constexpr size_t kSlot = 97;          // u8
constexpr size_t kStatus = 98;        // s8, the result's status copied back
constexpr size_t kSector = 100;       // s32 start sector, -1 to read by path
constexpr size_t kSize = 104;         // u32
constexpr size_t kThirdWord = 108;    // u32
constexpr size_t kSentBytes = 112;
constexpr size_t kDestination = 112;  // host pointer, reached through shared memory
constexpr size_t kBytes = 128;
}  // namespace ReadRequestRecord

// Result record written by the module: 128 bytes per slot.
namespace ReadResultRecord {
constexpr size_t kTail = 0;           // the last size % 64 bytes of the file
constexpr size_t kTailBytes = 64;
constexpr size_t kStatus = 64;        // s32: -1 queued or reading, 0 done, -2..-4 error
constexpr size_t kTransferred = 68;   // u32 bytes in the destination (or the tail) so far
constexpr size_t kTailLength = 72;    // u32
constexpr size_t kBytes = 128;
}  // namespace ReadResultRecord

constexpr int kReadSlots = 64;
constexpr uint32_t kSectorBytes = 2048;
// Error statuses of a finished request.
constexpr int kReadErrorOpen = -2;
constexpr int kReadErrorRead = -3;
constexpr int kReadErrorRange = -4;

// The request and result tables (kReadSlots records each) in memory both
// processors reach.
void IopShareReadTables(uint8_t* requests, uint8_t* results);

// Bytes moved per IopPoll, over all requests (at least 64). Headless tests set
// a small step to watch data arrive.
void IopSetTransferStep(uint32_t bytes);
uint32_t IopTransferStep();
// Every byte the module has delivered since the process started.
uint64_t IopBytesDelivered();
// The pack the module serves sectors from, and the pack sent with call 3
// (empty when none).
const char* IopMountedPackPath();
// The bytes of the pack the module serves sectors from (0 when none opened).
uint64_t IopMountedPackSize();
const char* IopOwnPackPath();

// Raises a disc error report (1 to 5) towards the main processor at the next
// poll, as the drive would.
void IopRaiseDiscError(int type);

}  // namespace platform
