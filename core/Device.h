#pragma once
// The device layer: the pack index held in memory, and reads done by the I/O
// processor's pack module through a 64-slot request table.
#include <cstddef>
#include <cstdint>

#include "core/Pack.h"

// Queueing answers: a request id (>= 4096), or one of these.
constexpr int kAsyncReadNoSlot = -2;
constexpr int kAsyncReadBadSector = -3;
constexpr int kAsyncReadBadSize = -4;
constexpr int kAsyncReadUnaligned = -5;
constexpr int kAsyncReadPathTooLong = -6;
// Slot and poll statuses.
constexpr int kAsyncReadFree = -5;
constexpr int kAsyncReadBusy = -1;
constexpr int kAsyncReadDone = 0;

constexpr uint32_t kAsyncReadMaxSector = 2254438;
constexpr uint32_t kAsyncReadMaxSize = 0x2000000;
constexpr size_t kAsyncReadMaxPath = 94;

// Called on completion with the destination, the bytes read (0 for a failed
// request) and the argument given.
using AsyncReadCallback = void (*)(void* destination, int size, void* argument);

struct DeviceStartUpParams {
    int fileDeviceKind = 3;           // 0, 1: host; 2: CD; 3: DVD
    int discKind = 3;
    const char* iopImage = nullptr;   // IOP replacement image; null: no reboot
    const char* moduleDirectory = "cdrom0:\\ZELHOME\\MODULES\\";
    const char* ownModuleDirectory = "cdrom0:\\ZELHOME\\MODULES\\";
    const char* eePack = "\\ZELHOME\\pack_ee.pak";
    const char* iopPack = "\\ZELHOME\\pack_iop.pak";
};

// Start-up of the devices, once: tables, IOP reboot and modules, the service
// thread, the pack module's binding, then the two packs. Later calls only
// remount the packs.
void DeviceStartUp(const DeviceStartUpParams& params);

int QueueAsyncRead(int startSector, uint32_t size, void* destination, const char* path, int priority,
                   AsyncReadCallback callback, void* argument, uint32_t thirdWord);
// 0 complete (slot free), -1 queued or reading, the error status of a failed
// request, -5 for an id that is not valid (never given, or its slot reused).
// Gives the bytes transferred so far.
int PollAsyncRead(int id, uint32_t* bytes);
// With onlyReport, whether requests are pending; without, waits until none
// is. 1 when no pack is mounted.
int CompleteAsyncReads(bool onlyReport);
int PollAsyncReads();
int QueueStreamRead(const char* path, int sector, uint32_t size, void* destination);
bool IsStreamModuleReady();

// Look-ups in the mounted pack. Locate answers the start sector (0 when
// missing) and keeps the file's size, third word and device path.
enum class PackQuery { Locate, RoundedSize, IsFile, Sector };
uint32_t PackLookup(const char* path, PackQuery query, int unit = 1);
uint32_t PackLastSize();
uint32_t PackLastThirdWord();
const char* PackLastDevicePath();
const PackIndex& MountedPack();

// Mounts a pack: a corrupt or truncated one stops the program.
void MountPack(const char* path);
void IopRpcSendPath(const char* path);
void SetMediaKinds(int fileDeviceKind, int discKind);

using PackErrorCallback = void (*)(int type);
void SetPackErrorCallback(PackErrorCallback callback);
// The callback installed at start-up: prints the report and keeps the flag.
void PackErrorCallbackPrint(int type);
bool PackDiscError();
