/*
 * Serves file reads for the main processor from a queue. PackModuleCall queues reads and mounts
 * packs, while PackModulePoll moves the data within a byte budget and writes progress into the
 * shared result table. The tables must be shared through IopShareReadTables before a read is
 * accepted. What happened during a poll is gathered under the module's lock and reported through
 * IopCallEe once it is released.
 */
#include "platform/IopPackModule.h"

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Disc.h"
#include "platform/Fatal.h"
#include "platform/Iop.h"
#include "platform/Print.h"

namespace platform {
namespace {

namespace Rq = ReadRequestRecord;
namespace Rs = ReadResultRecord;

struct ActiveRead {
    int slot = 0;
    int priority = 0;
    // Zero or above reads from the mounted pack at that sector; a negative value reads the file
    // named by path.
    int32_t sector = -1;
    uint32_t size = 0;
    uint8_t* destination = nullptr;
    std::string path;
    int fd = -1;
    // True for a file opened for this read alone. A pack read borrows packFd, which Finish must
    // leave open for the others.
    bool ownFd = false;
    uint64_t base = 0;
    // Bytes already placed at destination; the tail is not added here.
    uint32_t done = 0;
    // Opening waits until the read is first served, so a bad path or range shows up in a poll and
    // not in the call that queued it.
    bool opened = false;
};

struct PackModule {
    std::mutex lock;
    uint8_t* requests = nullptr;
    uint8_t* results = nullptr;
    std::vector<ActiveRead> reads;  // in arrival order
    // The byte budget of one poll, 1,048,576 by default.
    uint32_t step = 1u << 20;
    // Running total over all reads, including the part delivered by reads that failed later.
    uint64_t delivered = 0;
    int packFd = -1;
    uint64_t packSize = 0;
    std::string packPath;
    std::string ownPackPath;
    uint32_t discFlag = 0;
    uint32_t fileDeviceFlag = 0;
    bool streamReadyToSend = false;
    std::vector<int> errorsToSend;
};

PackModule& Module() {
    static PackModule* module = new PackModule;  // outlives static destruction
    return *module;
}

std::string PathFromBlock(const void* send, int sendSize) {
    const char* text = static_cast<const char*>(send);
    size_t n = sendSize > 0 ? strnlen(text, static_cast<size_t>(sendSize)) : 0;
    return std::string(text, n);
}

uint8_t* Result(PackModule& m, int slot) { return m.results + size_t(slot) * Rs::kBytes; }

void Finish(PackModule& m, ActiveRead& r, int status) {
    uint8_t* result = Result(m, r.slot);
    // A failed read reports zero bytes even if some had already reached its destination, and
    // leaves one type 1 error for this poll to send.
    if (status != 0) {
        WriteU32LE(result + Rs::kTransferred, 0);
        WriteU32LE(result + Rs::kTailLength, 0);
        m.errorsToSend.push_back(1);
    }
    WriteS32LE(result + Rs::kStatus, status);
    if (r.ownFd && r.fd >= 0) close(r.fd);
    r.fd = -1;
}

// Opens a regular file for reading, or answers -1. Opening does not wait (a
// FIFO or a device on the disc would block for ever) and anything but a
// regular file is refused.
int OpenRegularFile(const std::string& host, uint64_t* size) {
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    // Non-blocking mode was needed only for the open itself; the reads that follow use the
    // ordinary mode.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *size = uint64_t(info.st_size);
    return fd;
}

// Opens the request's source: a range of the mounted pack, or a file by path.
int Open(PackModule& m, ActiveRead& r) {
    r.opened = true;
    if (r.sector >= 0) {
        if (m.packFd < 0) return kReadErrorOpen;
        // Widened to 64 bits before the multiplication, so a high sector number does not wrap.
        r.base = uint64_t(uint32_t(r.sector)) * kSectorBytes;
        // The first test keeps the subtraction from going below zero, and subtracting avoids
        // overflow in base + size. With a pack of 100 bytes and base 90, a size of 10 fits and 11
        // is refused.
        if (r.base > m.packSize || r.size > m.packSize - r.base) return kReadErrorRange;
        r.fd = m.packFd;
        return 0;
    }
    std::string host;
    if (!MapDiscPath(r.path.c_str(), &host)) return kReadErrorOpen;
    uint64_t size = 0;
    r.fd = OpenRegularFile(host, &size);
    if (r.fd < 0) return kReadErrorOpen;
    // Set before the size check, so that Finish closes the file when that check fails.
    r.ownFd = true;
    if (size < r.size) return kReadErrorRead;
    return 0;
}

// Loops because pread may return fewer bytes than asked. End of file counts as failure, and zero
// bytes succeed at once. The explicit offset lets several reads share the pack's descriptor
// without moving each other's position.
bool ReadAll(int fd, uint8_t* to, size_t bytes, uint64_t at) {
    while (bytes > 0) {
        ssize_t n = pread(fd, to, bytes, static_cast<off_t>(at));
        if (n <= 0) return false;
        to += n;
        at += uint64_t(n);
        bytes -= size_t(n);
    }
    return true;
}

// The queued read served next: the highest priority, the earliest among equals.
size_t NextRead(const PackModule& m) {
    // The queue must not be empty. Priorities 1, 3, 3 give index 1, since an equal priority does
    // not replace the best so far.
    size_t best = 0;
    for (size_t i = 1; i < m.reads.size(); ++i)
        if (m.reads[i].priority > m.reads[best].priority) best = i;
    return best;
}

}  // namespace

int PackModuleCall(int function, const void* send, int sendSize, void*, int) {
    PackModule& m = Module();
    std::lock_guard<std::mutex> g(m.lock);
    switch (function) {
    case 0: {
        if (sendSize < int(Rq::kSentBytes) || m.requests == nullptr) return -1;
        const uint8_t* block = static_cast<const uint8_t*>(send);
        ActiveRead r;
        r.slot = block[Rq::kSlot];
        if (r.slot >= kReadSlots) return -1;
        r.priority = block[Rq::kPriority];
        r.sector = ReadS32LE(block + Rq::kSector);
        r.size = ReadU32LE(block + Rq::kSize);
        r.path = PathFromBlock(block + Rq::kPath, int(Rq::kPathBytes));
        uint8_t* record = m.requests + size_t(r.slot) * Rq::kBytes;
        // The pointer comes from the shared request table, not from the sent block, so it must be
        // in the record before the call and stay valid until the read finishes. Copying the bytes
        // makes no demand on the record's alignment.
        std::memcpy(&r.destination, record + Rq::kDestination, sizeof r.destination);
        uint8_t* result = Result(m, r.slot);
        // Clears what an earlier read left in this slot before the new one is queued.
        WriteS32LE(result + Rs::kStatus, -1);
        WriteU32LE(result + Rs::kTransferred, 0);
        WriteU32LE(result + Rs::kTailLength, 0);
        m.reads.push_back(std::move(r));
        return 0;
    }
    case 2:
        if (sendSize >= 8) {
            m.discFlag = ReadU32LE(send);
            m.fileDeviceFlag = ReadU32LE(static_cast<const uint8_t*>(send) + 4);
        }
        // Sent by the next poll as function 7; several of these calls before it lead to one
        // report.
        m.streamReadyToSend = true;
        return 0;
    case 3: {
        m.ownPackPath = PathFromBlock(send, sendSize);
        std::string host;
        struct stat info;
        if (MapDiscPath(m.ownPackPath.c_str(), &host) && stat(host.c_str(), &info) == 0)
            Printf("IOP: own pack %s (%lld bytes)\n", m.ownPackPath.c_str(), static_cast<long long>(info.st_size));
        else
            HostError("IOP: own pack %s not found on the disc\n", m.ownPackPath.c_str());
        return 0;
    }
    case 4: {
        if (m.packFd >= 0) close(m.packFd);
        m.packFd = -1;
        m.packSize = 0;
        m.packPath = PathFromBlock(send, sendSize);
        std::string host;
        // A failed mount still answers 0. It shows later, as a mounted size of 0 and
        // kReadErrorOpen for reads by sector.
        if (MapDiscPath(m.packPath.c_str(), &host)) m.packFd = OpenRegularFile(host, &m.packSize);
        return 0;
    }
    default:
        return -1;
    }
}

void PackModulePoll() {
    PackModule& m = Module();
    bool finished = false;
    bool streamReady = false;
    std::vector<int> errors;
    {
        std::lock_guard<std::mutex> g(m.lock);
        uint32_t budget = m.step;
        while (!m.reads.empty()) {
            // Chosen afresh on each pass, so an urgent read queued between polls overtakes a
            // half-finished one, which later resumes from its done count.
            size_t index = NextRead(m);
            ActiveRead& r = m.reads[index];
            int status = r.opened ? 0 : Open(m, r);
            uint8_t* result = Result(m, r.slot);
            // Whole blocks go to the destination and the remainder into the result record: a size
            // of three blocks plus 5 bytes gives a tail of 5.
            uint32_t tail = r.size % Rs::kTailBytes;
            uint32_t direct = r.size - tail;
            if (status == 0 && r.done < direct) {
                if (budget == 0) break;
                // With the default step, 2,621,440 direct bytes take three polls: 1,048,576 twice,
                // then 524,288.
                uint32_t n = direct - r.done < budget ? direct - r.done : budget;
                if (ReadAll(r.fd, r.destination + r.done, n, r.base + r.done)) {
                    r.done += n;
                    budget -= n;
                    m.delivered += n;
                    WriteU32LE(result + Rs::kTransferred, r.done);
                } else {
                    status = kReadErrorRead;
                }
            }
            // Reached in the same pass as the last direct bytes. A read shorter than one block
            // starts here, and an empty one finishes here with a tail of 0.
            if (status == 0 && r.done == direct) {
                if (budget < tail) break;  // the tail counts against the step too
                budget -= tail;
                if (ReadAll(r.fd, result + Rs::kTail, tail, r.base + direct)) {
                    m.delivered += tail;
                    WriteU32LE(result + Rs::kTailLength, tail);
                    WriteU32LE(result + Rs::kTransferred, r.size);
                } else {
                    status = kReadErrorRead;
                }
            }
            if (status != 0 || r.done == direct) {
                // Must come before the erase, which ends the life of the element r refers to.
                Finish(m, r, status);
                m.reads.erase(m.reads.begin() + std::ptrdiff_t(index));
                finished = true;
            }
        }
        // Leaves the module's list empty, so each error is sent once.
        errors.swap(m.errorsToSend);
        streamReady = m.streamReadyToSend;
        m.streamReadyToSend = false;
    }
    // Reports go out after the module's lock is released: the main
    // processor's server may call back in.
    for (int type : errors) {
        uint8_t word[16] = {};
        WriteU32LE(word, uint32_t(type));
        IopCallEe(kPackServerId, type, word, sizeof word, nullptr, 0);
    }
    if (streamReady) IopCallEe(kPackServerId, 7, nullptr, 0, nullptr, 0);
    // Sent last, after the errors, and once however many reads ended in this poll, failed ones
    // included.
    if (finished) IopCallEe(kPackServerId, 0, nullptr, 0, nullptr, 0);
}

void IopShareReadTables(uint8_t* requests, uint8_t* results) {
    PackModule& m = Module();
    std::lock_guard<std::mutex> g(m.lock);
    m.requests = requests;
    m.results = results;
    m.reads.clear();
}

void IopSetTransferStep(uint32_t bytes) {
    PackModule& m = Module();
    std::lock_guard<std::mutex> g(m.lock);
    // The floor keeps polls moving: with a step of 0, a read with direct bytes would stay queued
    // for ever.
    m.step = bytes < 64 ? 64 : bytes;
}

uint32_t IopTransferStep() {
    PackModule& m = Module();
    std::lock_guard<std::mutex> g(m.lock);
    return m.step;
}

uint64_t IopBytesDelivered() {
    PackModule& m = Module();
    std::lock_guard<std::mutex> g(m.lock);
    return m.delivered;
}

const char* IopMountedPackPath() { return Module().packPath.c_str(); }

uint64_t IopMountedPackSize() {
    PackModule& m = Module();
    std::lock_guard<std::mutex> g(m.lock);
    return m.packFd >= 0 ? m.packSize : 0;
}
const char* IopOwnPackPath() { return Module().ownPackPath.c_str(); }

void IopRaiseDiscError(int type) {
    PackModule& m = Module();
    std::lock_guard<std::mutex> g(m.lock);
    // Other types are ignored. An accepted one waits for the next poll, which sends it both as the
    // function number and as the first word of the data.
    if (type >= 1 && type <= 5) m.errorsToSend.push_back(type);
}

}  // namespace platform
