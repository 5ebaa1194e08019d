/*
 * Checks the choice of a layout file by number, the record count of a loaded layout, and the four
 * listener slots of the USB keyboard. The listener functions are static and act on the one
 * existing keyboard, so they give -1 while there is none.
 */
#include <gtest/gtest.h>

#include "core/Keyboard.h"

namespace {

// Five empty functions, one more than there are slots. A listener is recognised by its address.
void L1(int, int) {}
void L2(int, int) {}
void L3(int, int) {}
void L4(int, int) {}
void L5(int, int) {}

TEST(KeyboardTest, LayoutFileNames) {
    struct Case {
        int layout;
        // 13 still has a layout of its own, while 14 and -1 are out of range and fall back to the
        // file of layout 0.
        const char* file;
    } cases[] = {{0, "keyboard/American.kbdt"}, {14, "keyboard/American.kbdt"}, {-1, "keyboard/American.kbdt"},
                 {1, "keyboard/Belgian.kbdt"},  {4, "keyboard/British.kbdt"},   {9, "keyboard/Italian142.kbdt"},
                 {13, "keyboard/Swedish.kbdt"}};
    for (const Case& c : cases) EXPECT_STREQ(KeyboardLayoutFileName(c.layout), c.file) << c.layout;
}

TEST(KeyboardTest, LayoutEntriesAreWholeTenByteRecords) {
    // Static because the loader keeps this pointer and does not copy the bytes.
    static uint8_t table[1005];
    LoadKeyboardLayoutFile(table, "keyboard/American.kbdt", 1005);
    EXPECT_EQ(KeyboardLayoutTable(), table);
    // 1005 / 10 gives 100 whole records, and the 5 bytes left over are ignored. Nine bytes make no
    // record at all.
    EXPECT_EQ(KeyboardLayoutEntryCount(), 100);
    LoadKeyboardLayoutFile(table, "x.kbdt", 9);
    EXPECT_EQ(KeyboardLayoutEntryCount(), 0);
}

TEST(KeyboardTest, ListenerSlots) {
    EXPECT_EQ(USBKeyboard::Instance(), nullptr);
    EXPECT_EQ(USBKeyboard::AddListener(L1), -1) << "no keyboard";
    {
        // The constructor makes this object the current instance and the destructor takes it away,
        // which the checks after the block confirm.
        USBKeyboard keyboard;
        EXPECT_EQ(USBKeyboard::Instance(), &keyboard);
        EXPECT_EQ(USBKeyboard::AddListener(L1), 0);
        EXPECT_EQ(USBKeyboard::AddListener(L1), 0) << "same listener, same slot";
        EXPECT_EQ(USBKeyboard::AddListener(L2), 1);
        EXPECT_EQ(USBKeyboard::AddListener(L3), 2);
        EXPECT_EQ(USBKeyboard::AddListener(L4), 3);
        EXPECT_EQ(USBKeyboard::AddListener(L5), -1) << "all four taken";
        EXPECT_EQ(USBKeyboard::RemoveListener(L2), 1);
        EXPECT_EQ(USBKeyboard::RemoveListener(L2), -1);
        EXPECT_EQ(USBKeyboard::AddListener(L5), 1) << "first empty slot";
        EXPECT_EQ(keyboard.Listener(1), &L5);
    }
    EXPECT_EQ(USBKeyboard::Instance(), nullptr);
    EXPECT_EQ(USBKeyboard::RemoveListener(L1), -1);
}

}  // namespace
