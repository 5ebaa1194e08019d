/*
 * Each test's SetUp allocates a 128-byte-aligned buffer and creates the memory manager over it;
 * TearDown destroys the manager before it releases the memory underneath.
 */
#pragma once
// A fresh AI heap for each test, over a buffer of the tests' own.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "ai/framework/MemMngr.h"

class AiHeapTest : public testing::Test {
protected:
    static constexpr uint32_t kHeapBytes = Ai::kConsoleAiHeapBytes;

    void SetUp() override { CreateHeap(kHeapBytes); }
    void TearDown() override {
        Ai::MemMngr::Destroy();
        ::operator delete[](m_buffer, std::align_val_t(128));
    }
    void CreateHeap(uint32_t bytes) {
        m_buffer = static_cast<uint8_t*>(::operator new[](bytes, std::align_val_t(128)));
        Ai::MemMngr::Create(m_buffer, bytes);
    }
    Ai::MemMngr& Heap() { return *Ai::MemMngr::m_pInstance; }
    // Positions relative to the buffer let expectations hold wherever the allocation lands.
    uint32_t Offset(const void* p) const { return uint32_t(static_cast<const uint8_t*>(p) - m_buffer); }

    uint8_t* m_buffer = nullptr;
};
