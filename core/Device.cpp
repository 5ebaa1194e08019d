/*
 * Queues asynchronous file reads to the IOP's pack module, tracks them in a fixed table of slots,
 * and mounts and searches one pack index. DeviceStartUp must run first: it shares the request and
 * result tables with the module, starts the thread that serves its calls and opens the slots for
 * use. QueueAsyncRead fills a request and sends it. CompleteFinished, run by polling and by the
 * service thread, finds the outcome in the result table, calls back and frees the slot. MountPack
 * uses the same reads to load the index that PackLookup searches.
 */
#include "core/Device.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/CrashScreen.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"
#include "platform/Disc.h"
#include "platform/Iop.h"
#include "platform/IopPackModule.h"
#include "platform/Print.h"

namespace Rq = platform::ReadRequestRecord;
namespace Rs = platform::ReadResultRecord;
using platform::kReadSlots;

namespace {

// An id is slot + kReadSlots * sequence, so no id is below kReadSlots * 64. PollAsyncRead relies
// on this to turn away negative and small numbers without looking at the table.
constexpr int kFirstSequence = 64;
constexpr int kServerBufferBytes = 128;

// The device layer's one instance: the tables shared with the pack module,
// what the main processor keeps beside them, and the mounted pack.
struct Devices {
    // Guards the slot arrays, the sequence and bytesInFlight. It is not held while a callback runs
    // or an IOP call is made.
    std::mutex lock;
    bool started = false;
    uint8_t* requests = nullptr;
    uint8_t* results = nullptr;
    uint8_t* callBuffer = nullptr;
    uint8_t* serverBuffer = nullptr;
    int slotStatus[kReadSlots];
    // The id last given out for each slot. It outlives the read, so a late poll still gets the
    // final status until the slot is used again.
    int slotId[kReadSlots];
    AsyncReadCallback callback[kReadSlots];
    void* argument[kReadSlots];
    int sequence = kFirstSequence;
    uint64_t bytesInFlight = 0;
    std::atomic<int> completing{0};

    bool fileDeviceIsDisc = true;
    bool discIsDisc = true;

    uint8_t* packImage = nullptr;
    PackIndex pack;
    bool mounted = false;
    uint32_t lastSize = 0;
    uint32_t lastThirdWord = 0;
    char lastDevicePath[8 + 64 + kPackPathBytes] = {};

    std::atomic<PackErrorCallback> errorCallback{nullptr};
    std::atomic<bool> discError{false};
    std::atomic<bool> streamReady{false};
    std::atomic<uint32_t> keptWord{0};
    // Lives here because ServeIopCall returns a pointer to it, which must stay valid after the
    // function has returned.
    uint8_t reply[16] = {};
};

Devices& D() {
    static Devices* devices = new Devices;  // the service thread outlives static destruction
    return *devices;
}

uint8_t* Request(Devices& d, int slot) { return d.requests + size_t(slot) * Rq::kBytes; }
uint8_t* Result(Devices& d, int slot) { return d.results + size_t(slot) * Rs::kBytes; }

void ClearTable(Devices& d) {
    std::lock_guard<std::mutex> g(d.lock);
    for (int i = 0; i < kReadSlots; ++i) {
        d.slotStatus[i] = kAsyncReadFree;
        d.slotId[i] = -1;
        d.callback[i] = nullptr;
        d.argument[i] = nullptr;
        platform::WriteS32LE(Result(d, i) + Rs::kStatus, kAsyncReadFree);
    }
    d.sequence = kFirstSequence;
    d.bytesInFlight = 0;
}

// Completes every finished request: the unaligned tail joins the data, the
// status is kept with the request, the callback runs, the slot is free. Runs
// on the main thread and on the service thread; a nested entry does nothing.
void CompleteFinished() {
    Devices& d = D();
    if (d.requests == nullptr) return;
    // A non-zero old count means a pass is already running, on the other thread or further up this
    // stack when a callback polls. This entry takes its count back and leaves the work to that
    // pass.
    if (d.completing.fetch_add(1) != 0) {
        d.completing.fetch_sub(1);
        return;
    }
    for (int slot = 0; slot < kReadSlots; ++slot) {
        AsyncReadCallback callback = nullptr;
        void* argument = nullptr;
        uint8_t* destination = nullptr;
        uint32_t size = 0;
        int status = kAsyncReadBusy;
        {
            std::lock_guard<std::mutex> g(d.lock);
            if (d.slotStatus[slot] != kAsyncReadBusy) continue;
            const uint8_t* result = Result(d, slot);
            status = platform::ReadS32LE(result + Rs::kStatus);
            if (status == kAsyncReadBusy) continue;
            uint8_t* record = Request(d, slot);
            std::memcpy(&destination, record + Rq::kDestination, sizeof destination);
            size = platform::ReadU32LE(record + Rq::kSize);
            uint32_t tail = platform::ReadU32LE(result + Rs::kTailLength);
            // The tail goes at the very end of the data: with size 100 and a tail of 4 it lands at
            // offset 96. The tail <= size test keeps the copy from starting before the
            // destination.
            if (status == 0 && tail > 0 && tail <= Rs::kTailBytes && tail <= size)
                std::memcpy(destination + size - tail, result + Rs::kTail, tail);
            d.bytesInFlight -= size;
            // Kept as one signed byte, which PollAsyncRead widens again: -5 is stored as 0xFB and
            // read back as -5. Values outside -128 to 127 would not survive.
            record[Rq::kStatus] = uint8_t(int8_t(status));
            callback = d.callback[slot];
            argument = d.argument[slot];
        }
        // Called without the lock, so the callback may queue another read. Its own slot is still
        // busy and cannot be handed out until it returns. A callback must not wait for a read: the
        // nested pass does nothing, so the wait would not end. A failed read reports 0 bytes.
        if (callback != nullptr) callback(destination, status == 0 ? int(size) : 0, argument);
        std::lock_guard<std::mutex> g(d.lock);
        d.slotStatus[slot] = kAsyncReadFree;
    }
    d.completing.fetch_sub(1);
}

bool AnyPending() {
    Devices& d = D();
    std::lock_guard<std::mutex> g(d.lock);
    for (int status : d.slotStatus)
        if (status == kAsyncReadBusy) return true;
    return false;
}

// The main processor's server for the pack module's calls.
const void* ServeIopCall(int function, void* data, int size, int* replySize) {
    Devices& d = D();
    *replySize = 0;
    switch (function) {
    case 0:
        CompleteFinished();
        return nullptr;
    case 1: case 2: case 3: case 4: case 5:
        // The function number is passed on as the error type, so these cases and the types of
        // PackErrorCallbackPrint have to stay in step.
        if (PackErrorCallback callback = d.errorCallback.load()) callback(function);
        return nullptr;
    case 7:
        d.streamReady = true;
        return nullptr;
    case 8:
        platform::WriteU32LE(d.reply, d.keptWord.load());
        *replySize = 4;
        return d.reply;
    case 9:
        // A payload shorter than four bytes leaves the kept word unchanged.
        if (size >= 4) d.keptWord = platform::ReadU32LE(data);
        return nullptr;
    default:
        return nullptr;
    }
}

// Waits for one request by polling; answers its final status.
int WaitForRead(int id, uint32_t* bytes) {
    // There is no sleep and no time limit. Polling also drives completion, so this ends even if
    // the service thread does none of the work; an unknown id ends it at once.
    for (;;) {
        int status = PollAsyncRead(id, bytes);
        if (status != kAsyncReadBusy) return status;
    }
}

void SendPath(int function, const char* path) {
    uint8_t block[96] = {};
    // The limit leaves room for the terminator: 95 characters is the longest path accepted.
    // FatalErrorf does not return, so a null path never reaches the copy.
    if (path == nullptr || std::strlen(path) >= sizeof block) FatalErrorf("Device path too long for the IOP: %s", path ? path : "(null)");
    std::memcpy(block, path, std::strlen(path));
    platform::IopCall(platform::kPackServerId, function, block, sizeof block, nullptr, 0);
}

}  // namespace

void PackErrorCallbackPrint(int type) {
    static const char* const kTexts[] = {
        "PFS(_PackErrorCallback): Open/Read failure!\n",
        "PFS(_PackErrorCallback): Tray open!\n",
        "PFS(_PackErrorCallback): Tray closed!\n",
        "PFS(_PackErrorCallback): Wrong disk inserted!\n",
        "PFS(_PackErrorCallback): Open/Read failure restored!\n",
    };
    if (type < 1 || type > 5) return;
    platform::Printf("%s", kTexts[type - 1]);
    // Types 1 and 2 raise the error state, 3 and 5 clear it; 4 is printed but leaves the state as
    // it was.
    if (type == 1 || type == 2) D().discError = true;
    if (type == 3 || type == 5) D().discError = false;
}

bool PackDiscError() { return D().discError.load(); }

void SetPackErrorCallback(PackErrorCallback callback) { D().errorCallback = callback; }

void SetMediaKinds(int fileDeviceKind, int discKind) {
    Devices& d = D();
    // Kinds from 2 up count as a disc. The module is told only once, in DeviceStartUp; a later
    // call changes just the flags on this side.
    d.fileDeviceIsDisc = fileDeviceKind >= 2;
    d.discIsDisc = discKind >= 2;
    if (d.fileDeviceIsDisc || d.discIsDisc)
        platform::Printf("Disc drive ready, media mode %s\n", discKind == 2 ? "CD" : "DVD");
}

void DeviceStartUp(const DeviceStartUpParams& params) {
    Devices& d = D();
    // The set-up runs once. Later calls only mount or send the packs named in their parameters.
    if (!d.started) {
        d.requests = static_cast<uint8_t*>(MallocAligned(64, kReadSlots * Rq::kBytes));
        d.results = static_cast<uint8_t*>(MallocAligned(64, kReadSlots * Rs::kBytes));
        d.callBuffer = static_cast<uint8_t*>(MallocAligned(64, 128));
        d.serverBuffer = static_cast<uint8_t*>(MallocAligned(64, kServerBufferBytes));
        std::memset(d.requests, 0, kReadSlots * Rq::kBytes);
        std::memset(d.results, 0, kReadSlots * Rs::kBytes);
        platform::IopShareReadTables(d.requests, d.results);
        if (params.iopImage != nullptr && *params.iopImage != '\0') platform::IopReboot(params.iopImage);
        SetMediaKinds(params.fileDeviceKind, params.discKind);

        // The server is registered before its thread starts and before the modules load, so it is
        // in place by the time PACKFS.IRX can call it.
        platform::EeRegisterServer(platform::kPackServerId, ServeIopCall, d.serverBuffer, kServerBufferBytes);
        std::thread([] { platform::EeServeCalls(platform::kPackServerId); }).detach();

        static const char* const kDrivers[] = {"SIO2MAN.IRX", "MTAPMAN.IRX", "MCMAN.IRX", "MCSERV.IRX",
                                               "PADMAN.IRX",  "LIBSD.IRX",   "SDRDRV.IRX"};
        std::string directory = params.moduleDirectory ? params.moduleDirectory : "";
        for (const char* driver : kDrivers) platform::IopLoadModule((directory + driver).c_str(), 0, nullptr);
        static const char kUsbArguments[] = "dev=5\0ed=32\0gtd=64\0itd=64\0ioreq=128\0conf=512\0hub=1\0port=8\0reportd=0";
        // The arguments are separate strings divided by zero bytes, so the length must come from
        // sizeof; strlen would stop after "dev=5".
        platform::IopLoadModule((directory + "USBD.IRX").c_str(), sizeof kUsbArguments, kUsbArguments);
        platform::IopLoadModule((directory + "CDVDSTM.IRX").c_str(), 0, nullptr);
        std::string own = params.ownModuleDirectory ? params.ownModuleDirectory : "";
        platform::IopLoadModule((own + "PACKFS.IRX").c_str(), 0, nullptr);
        platform::IopLoadModule((own + "STREAM.IRX").c_str(), 0, nullptr);

        // Tries again until the module's server can be bound, without a time limit.
        while (!platform::IopBind(platform::kPackServerId)) {
        }
        // Replaces any callback set before start-up; a caller's own has to be installed
        // afterwards.
        SetPackErrorCallback(PackErrorCallbackPrint);
        uint8_t flags[16] = {};
        platform::WriteU32LE(flags, d.discIsDisc ? 1 : 0);
        platform::WriteU32LE(flags + 4, d.fileDeviceIsDisc ? 1 : 0);
        platform::IopCall(platform::kPackServerId, 2, flags, sizeof flags, nullptr, 0);
        // The slots are cleared before started is set, because QueueAsyncRead hands out none until
        // then.
        ClearTable(d);
        d.started = true;
    }
    // Has to follow the set-up: MountPack stops the program when started is false.
    if (params.eePack != nullptr) MountPack(params.eePack);
    if (params.iopPack != nullptr) IopRpcSendPath(params.iopPack);
}

int QueueAsyncRead(int startSector, uint32_t size, void* destination, const char* path, int priority,
                   AsyncReadCallback callback, void* argument, uint32_t thirdWord) {
    Devices& d = D();
    size_t pathLength = path ? std::strlen(path) : 0;
    if (pathLength > kAsyncReadMaxPath) return kAsyncReadPathTooLong;
    if ((reinterpret_cast<uintptr_t>(destination) & 15) != 0) return kAsyncReadUnaligned;
    if (size == 0 || size > kAsyncReadMaxSize) return kAsyncReadBadSize;
    // A negative start sector counts by its magnitude, so -300 means 300. Widening to 64 bits
    // first keeps the negation of INT_MIN from overflowing.
    uint32_t sector = startSector < 0 ? uint32_t(-int64_t(startSector)) : uint32_t(startSector);
    if (sector > kAsyncReadMaxSector) return kAsyncReadBadSector;

    uint8_t block[Rq::kSentBytes];
    int id;
    {
        std::lock_guard<std::mutex> g(d.lock);
        if (!d.started) return kAsyncReadNoSlot;
        int slot = -1;
        // The search starts at a slot that moves with the sequence and then wraps to the front,
        // which delays the reuse of a slot just freed. Were there 8 slots, sequence 67 would start
        // at slot 3, giving id 3 + 8 * 67 = 539, and 539 % 8 leads back to slot 3.
        for (int i = d.sequence % kReadSlots; i < kReadSlots && slot < 0; ++i)
            if (d.slotStatus[i] == kAsyncReadFree) slot = i;
        for (int i = 0; i < kReadSlots && slot < 0; ++i)
            if (d.slotStatus[i] == kAsyncReadFree) slot = i;
        if (slot < 0) return kAsyncReadNoSlot;
        id = slot + kReadSlots * d.sequence;
        // Starts over before slot + kReadSlots * sequence could exceed INT32_MAX.
        d.sequence = d.sequence >= (INT32_MAX / kReadSlots) - 1 ? kFirstSequence : d.sequence + 1;

        uint8_t* record = Request(d, slot);
        // The path is copied without its terminator and relies on these zeros to end it.
        std::memset(record, 0, Rq::kBytes);
        const char* p = path ? path : "";
        if (d.fileDeviceIsDisc) {
            if (strncasecmp(p, "cdrom0:", 7) == 0) p += 7;
            else if (strncasecmp(p, "cdrom:", 6) == 0) p += 6;
        }
        std::memcpy(record + Rq::kPath, p, std::strlen(p));
        record[Rq::kPriority] = uint8_t(priority);
        record[Rq::kSlot] = uint8_t(slot);
        record[Rq::kStatus] = uint8_t(int8_t(kAsyncReadBusy));
        // Sector 0 means that none was given. Without a usable sector the record carries -1 and
        // only the path says what to read, as with MountPack's own reads.
        bool bySector = sector != 0 && d.mounted && d.pack.Kind() == 'P';
        platform::WriteS32LE(record + Rq::kSector, bySector ? int32_t(sector) : -1);
        platform::WriteU32LE(record + Rq::kSize, size);
        platform::WriteU32LE(record + Rq::kThirdWord, thirdWord);
        std::memcpy(record + Rq::kDestination, &destination, sizeof destination);
        // The copy lets the call go out after the lock is released, since the server's
        // CompleteFinished takes the same lock.
        std::memcpy(block, record, sizeof block);

        d.slotStatus[slot] = kAsyncReadBusy;
        d.slotId[slot] = id;
        d.callback[slot] = callback;
        d.argument[slot] = argument;
        d.bytesInFlight += size;
    }
    platform::IopCall(platform::kPackServerId, 0, block, sizeof block, nullptr, 0);
    return id;
}

int PollAsyncRead(int id, uint32_t* bytes) {
    Devices& d = D();
    if (bytes) *bytes = 0;
    if (!d.started || id < kReadSlots * kFirstSequence) return kAsyncReadFree;
    platform::IopPoll();
    CompleteFinished();
    std::lock_guard<std::mutex> g(d.lock);
    int slot = id % kReadSlots;
    // The slot has since gone to a newer request, so the status of this one is lost and the answer
    // is kAsyncReadFree.
    if (d.slotId[slot] != id) return kAsyncReadFree;
    if (bytes) *bytes = platform::ReadU32LE(Result(d, slot) + Rs::kTransferred);
    if (d.slotStatus[slot] == kAsyncReadBusy) return kAsyncReadBusy;
    // The slot may be free by now, but its record keeps the final status until the next request
    // overwrites it.
    return int8_t(Request(d, slot)[Rq::kStatus]);
}

int CompleteAsyncReads(bool onlyReport) {
    Devices& d = D();
    // With no pack mounted the answer is 1, the same as for reads still pending, and nothing is
    // polled.
    if (!d.mounted) return 1;
    for (;;) {
        platform::IopPoll();
        CompleteFinished();
        bool pending = AnyPending();
        if (onlyReport || !pending) return pending ? 1 : 0;
    }
}

int PollAsyncReads() { return CompleteAsyncReads(true); }

int QueueStreamRead(const char* path, int sector, uint32_t size, void* destination) {
    // Nothing else can mount the pack while this thread waits.
    if (!D().mounted) FatalErrorf("QueueStreamRead: no pack is mounted (%s)", path ? path : "(null)");
    return QueueAsyncRead(sector, size, destination, path, 255, nullptr, nullptr, 0);
}

bool IsStreamModuleReady() {
    // Once set, the flag stays set. Until then each call polls the IOP once and looks again,
    // without waiting.
    if (!D().streamReady.load()) {
        platform::IopPoll();
    }
    return D().streamReady.load();
}

void MountPack(const char* path) {
    Devices& d = D();
    if (!d.started) FatalErrorf("MountPack: devices not started (%s)", path ? path : "(null)");
    SendPath(4, path);
    // From here until the new index is in place, PackLookup answers 0 and reads are queued by path
    // rather than by sector.
    d.mounted = false;

    // 448 is 408 rounded up to a whole number of 64-byte units.
    uint8_t* header = static_cast<uint8_t*>(MallocAligned(64, 448));
    uint32_t bytes = 0;
    int id = QueueAsyncRead(0, 408, header, path, 255, nullptr, nullptr, 0);
    if (id < 0 || WaitForRead(id, &bytes) != 0) {
        const std::string why = platform::DescribeMissingDiscFile(path);
        FatalErrorf("MountPack: cannot read the header of %s%s%s", path, why.empty() ? "" : ": ", why.c_str());
    }
    uint64_t total = 0;
    PackIndex::IndexImageSize(header, 408, &total);
    Free(header);
    // The whole index is fetched by a single read, so it cannot be larger than one read may be.
    if (total > kAsyncReadMaxSize) FatalErrorf("MountPack: %s is corrupt: its index claims %llu bytes", path, (unsigned long long)total);

    uint8_t* image = static_cast<uint8_t*>(MallocAligned(64, size_t(total)));
    id = QueueAsyncRead(0, uint32_t(total), image, path, 255, nullptr, nullptr, 0);
    if (id < 0 || WaitForRead(id, &bytes) != 0) FatalErrorf("MountPack: %s is truncated: its index needs %llu bytes", path, (unsigned long long)total);
    PackIndex index;
    // Attach answers null on success, otherwise a text that says what is wrong.
    if (const char* fault = index.Attach(image, size_t(total))) FatalErrorf("MountPack: %s is corrupt: %s", path, fault);
    // Every file must lie inside the pack, or a read would fail long after
    // the mount with no word of why.
    const uint64_t packBytes = platform::IopMountedPackSize();
    if (index.FilesEnd() > packBytes)
        FatalErrorf("MountPack: pack %s is truncated (%llu bytes, entries reach %llu)", path,
                    (unsigned long long)packBytes, (unsigned long long)index.FilesEnd());

    // The old image is freed only once the new one has passed every check; index, image and flag
    // then change together under the lock.
    std::lock_guard<std::mutex> g(d.lock);
    if (d.packImage) Free(d.packImage);
    d.packImage = image;
    d.pack = std::move(index);
    d.mounted = true;
}

void IopRpcSendPath(const char* path) { SendPath(3, path); }

// Refers to the live index, whose contents the next MountPack replaces.
const PackIndex& MountedPack() { return D().pack; }

uint32_t PackLookup(const char* path, PackQuery query, int unit) {
    Devices& d = D();
    char normalised[kPackPathBytes];
    PackFileInfo info;
    // No pack, a path that cannot be normalised and a file not found all give 0.
    if (!d.mounted || !PackNormalisePath(path, normalised, sizeof normalised, d.pack.RootPrefix(0), d.pack.RootPrefix(1)))
        return 0;
    bool found = d.pack.Find(normalised, &info);
    switch (query) {
    case PackQuery::Locate:
        if (!found) return 0;
        // Only a successful Locate updates the values behind PackLastSize, PackLastThirdWord and
        // PackLastDevicePath; a miss or another query leaves the earlier ones.
        d.lastSize = info.size;
        d.lastThirdWord = info.thirdWord;
        std::snprintf(d.lastDevicePath, sizeof d.lastDevicePath, "cdrom0:\\%s%s", d.pack.RootPrefix(0), normalised);
        return info.sector;
    case PackQuery::RoundedSize: {
        if (!found) return 0;
        uint32_t u = unit <= 0 ? 1 : uint32_t(unit);
        // Rounds up to a multiple of the unit: size 5000 with unit 2048 gives 7047 / 2048 = 3, so
        // 6144. The sum is formed in 64 bits so that it cannot wrap.
        return uint32_t((uint64_t(info.size) + u - 1) / u * u);
    }
    case PackQuery::IsFile:
        return found ? 1 : 0;
    case PackQuery::Sector:
        return found ? info.sector : 0;
    }
    return 0;
}

uint32_t PackLastSize() { return D().lastSize; }
uint32_t PackLastThirdWord() { return D().lastThirdWord; }
// Points into a shared buffer that the next successful Locate overwrites, so copy the text to keep
// it.
const char* PackLastDevicePath() { return D().lastDevicePath; }
