#pragma once
// Input documents written as source text and compiled in memory, and an AI
// controller whose words a test sets frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/framework/AiController.h"
#include "tests/ai/framework/TuningDocs.h"
#include "tools/xmlc/XmlCompiler.h"

inline std::unique_ptr<AttachedDocument> CompileSource(const std::string& text, const char* name = "input.xml") {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(xmlc::CompileText(text, name, ".", bytes, error)) << error;
    return std::make_unique<AttachedDocument>(bytes, name);
}

// Drives the controller's words as its update would from held buttons and
// the physical sticks (no camera: adjusted equals physical).
struct FakePadFrame {
    Ai::Controller& c;
    void Hold(uint16_t held, float lx = 0.0f, float ly = 0.0f, float rx = 0.0f, float ry = 0.0f) {
        c.m_leftNeutralBefore = c.m_adjustedLeft[0] == 0.0f && c.m_adjustedLeft[1] == 0.0f;
        c.m_rightNeutralBefore = c.m_adjustedRight[0] == 0.0f && c.m_adjustedRight[1] == 0.0f;
        c.m_previous = c.m_held;
        c.m_held = held;
        c.m_pressed = c.m_held & uint16_t(~c.m_previous);
        c.m_released = c.m_previous & uint16_t(~c.m_held);
        c.m_physicalLeft[0] = c.m_adjustedLeft[0] = lx;
        c.m_physicalLeft[1] = c.m_adjustedLeft[1] = ly;
        c.m_physicalRight[0] = c.m_adjustedRight[0] = rx;
        c.m_physicalRight[1] = c.m_adjustedRight[1] = ry;
    }
};
