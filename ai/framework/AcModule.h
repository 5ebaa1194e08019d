#pragma once
// The contract with the action-chooser module "ac" (dll/ac.rel): the classes
// it defines, as both sides see them. The module defines every member
// function; the program never links against them and reaches them only by
// symbol while the module is loaded (ai/framework/ActionChooser.h). The
// program touches the data members declared here directly: the
// configuration's two name slots, a controller's chooser and a position's
// three components.
#include <cstdint>

#include "platform/ByteOrder.h"

#define AC_MODULE_API __attribute__((visibility("default")))

// The action record exchanged with the module: 76 bytes of little-endian
// 32-bit words, read and written word by word.
struct ZELACHighLevelActionInfo {
    static constexpr int kBytes = 76;
    // Byte offsets of the words.
    static constexpr int kKind = 0;
    static constexpr int kUnread4 = 4;
    static constexpr int kDirectionX = 12, kDirectionY = 16, kDirectionZ = 20;
    static constexpr int kTarget = 24;
    static constexpr int kSpeed = 28;
    static constexpr int kStrength = 32;
    static constexpr int kCopied36 = 36;
    static constexpr int kValues = 40;  // two 8-byte values, 40-55
    static constexpr int kSecondValue = 48;
    static constexpr int kOption = 56;
    static constexpr int kCopied60 = 60, kCopied64 = 64;
    static constexpr int kUnread68 = 68;
    static constexpr int kCopied72 = 72;

    uint8_t bytes[kBytes] = {};

    int32_t Word(int offset) const { return platform::ReadS32LE(bytes + offset); }
    void SetWord(int offset, int32_t value) { platform::WriteS32LE(bytes + offset, value); }
};

// Three signed 16-bit components in eighths of a metre.
class AC_MODULE_API FBPosition {
public:
    FBPosition(short x, short y, short z);
    int16_t x, y, z;
};

// The configuration: slot 0 names the home side's knowledge file, slot 1 the
// away side's. The names are the program's; the module reads them in Init.
class AC_MODULE_API ZELAC2Config {
public:
    static ZELAC2Config* GetInstance();
    const char* m_knowledgeFileName[2] = {nullptr, nullptr};
};

class AC_MODULE_API ZELAC2ActionChooser {
public:
    void OnFrameStart();
    void OnFrameEnd();
    signed char m_side = 0;
    int32_t m_frame = 0;  // frame starts since Init
};

class AC_MODULE_API ZELAC2SprintSmoother {
public:
    static ZELAC2SprintSmoother* GetInstance(unsigned side);
    void Process(ZELACHighLevelActionInfo& info);
    unsigned m_side = 0;
};

// One per side (0 home, 1 away) between Init and Done.
class AC_MODULE_API ZELAC2ControlZv {
public:
    static void Init();
    static void Done();
    static bool InstanceExists(signed char side);
    static ZELAC2ControlZv* GetInstance(signed char side);

    // 1 when the module drives the side.
    int IsActing() const;
    // noAction: the previous request produced no action.
    void UpdateActorType(int side, bool noAction);
    void OnNewState();
    // 1 when it filled in an action.
    int GetAction(ZELACHighLevelActionInfo& info);
    void PopAction();
    void PreprocessAction(ZELACHighLevelActionInfo& info) const;

    // First, so the program finds it by layout.
    ZELAC2ActionChooser m_chooser;
    struct Knowledge;  // the module's own
    Knowledge* m_knowledge = nullptr;
};
