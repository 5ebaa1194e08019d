/*
 * Finds which knowledge file each side of a match uses, reads both files asynchronously into
 * buffers it owns, and hands those buffers out on request. The file numbers come from a map of
 * 32-bit words keyed by team id. The read completion and the exported query are static, so both
 * reach the object through ms_pCurrent, which the constructor sets. A side is answered only
 * between its read's completion and FreeBuffers.
 */
#include "ai/framework/AcKnowledge.h"

#include <cstdio>

#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"

namespace Ai {

AcKnowledge* AcKnowledge::ms_pCurrent = nullptr;

AcKnowledge::AcKnowledge() { ms_pCurrent = this; }

AcKnowledge::~AcKnowledge() {
    FreeBuffers();
    // An object made later has already taken the pointer over, and destroying this one must not
    // cut that one off.
    if (ms_pCurrent == this) ms_pCurrent = nullptr;
}

void AcKnowledge::MakeKnowledgeFileName(uint16_t number, char (&name)[kNameBytes]) {
    std::snprintf(name, sizeof name, "Ai/Ac/Knowledge/ackn%04X.ack2", static_cast<unsigned>(number));
}

void AcKnowledge::FindKnowledgeNumbers(const uint8_t* map, int size, int16_t homeTeam, int16_t awayTeam,
                                       uint16_t numbers[2]) {
    numbers[0] = numbers[1] = kNoKnowledge;
    const int words = map != nullptr && size > 0 ? size / 4 : 0;
    int assignments = 0;
    for (int i = 0; i < words && assignments < 2; ++i) {
        // With home team 5, the word 0x0005000A has 5 in its upper half and gives numbers[0] = 10,
        // so the file name ends in ackn000A.ack2.
        const uint32_t word = platform::ReadU32LE(map + 4 * i);
        const uint16_t team = static_cast<uint16_t>(word >> 16);
        const uint16_t number = static_cast<uint16_t>(word);
        if (team == static_cast<uint16_t>(homeTeam)) {
            numbers[0] = number;
            ++assignments;
        }
        if (team == static_cast<uint16_t>(awayTeam)) {
            numbers[1] = number;
            ++assignments;
        }
    }
}

void AcKnowledge::LoadKnowledgeMap(int16_t homeTeam, int16_t awayTeam) {
    FreeBuffers();
    int mapSize = 0;
    void* map = LoadFile_func(nullptr, kMapPath, &mapSize);
    uint16_t numbers[2];
    FindKnowledgeNumbers(static_cast<const uint8_t*>(map), mapSize, homeTeam, awayTeam, numbers);
    Free(map);
    for (int side = 0; side < 2; ++side) {
        m_loaded[side] = 0;
        MakeKnowledgeFileName(numbers[side], m_names[side]);
        const int size = static_cast<int>(FileSystem::GetFileSize(m_names[side], 1));
        if (size <= 0) continue;  // no file: nothing to read, GetAcKnowledge answers 0
        // Whole 64-byte units: the reads move data in such units.
        m_buffers[side] = MallocAligned(64, (static_cast<unsigned>(size) + 63u) & ~63u);
        // Keeps the true size, not the rounded one: 100 bytes are allocated as 128, yet the query
        // reports 100. Buffer and size are stored before the read is queued because OnReadComplete
        // recognises the side by its buffer address.
        m_sizes[side] = size;
        if (FileSystem::ReadAsync(m_names[side], m_buffers[side], &OnReadComplete) == 0) {
            // With no read queued nothing would set the loaded flag, and a buffer left here would
            // make FreeBuffers wait for it.
            Free(m_buffers[side]);
            m_buffers[side] = nullptr;
            m_sizes[side] = 0;
        }
    }
}

void AcKnowledge::OnReadComplete(void* buffer, const char*, int size) {
    AcKnowledge* knowledge = ms_pCurrent;
    if (knowledge == nullptr || buffer == nullptr) return;
    for (int side = 0; side < 2; ++side) {
        // A failed read reports 0 bytes and leaves the side unloaded.
        if (knowledge->m_buffers[side] == buffer && size > 0) knowledge->m_loaded[side] = 1;
    }
}

int AcKnowledge::GetAcKnowledge(int side, void*& data, int& size) const {
    if (!IsLoaded(side)) return 0;
    data = m_buffers[side];
    size = m_sizes[side];
    return 1;
}

void AcKnowledge::FreeBuffers() {
    // A read still under way would land in freed memory.
    if ((m_buffers[0] != nullptr && m_loaded[0] == 0) || (m_buffers[1] != nullptr && m_loaded[1] == 0))
        FileSystem::WaitForRequests();
    for (int side = 0; side < 2; ++side) {
        Free(m_buffers[side]);
        m_buffers[side] = nullptr;
        m_sizes[side] = 0;
        m_loaded[side] = 0;
    }
}

int AcKnowledge::GetCurrentAcKnowledge(int side, void*& data, int& size) {
    return ms_pCurrent != nullptr ? ms_pCurrent->GetAcKnowledge(side, data, size) : 0;
}

}  // namespace Ai
