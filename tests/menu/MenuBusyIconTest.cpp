// The busy icon: a blank handler that services the sound while the main
// thread loads, synchronously headless and through its own thread in real
// time.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/VSyncInts.h"
#include "menu/Menu.h"
#include "platform/VBlank.h"

namespace menu_busy_icon_test {

TEST(MenuBusyIconTest, HeadlessTheBlankServicesTheSoundUntilTheIconGoes) {
    const int others = VSyncInts::FunctionCount(VSyncInts::kBlankEnd);
    Menu::ShowFlashingIcon(0.5f, 0.5f, "busy");
    Menu::ShowFlashingIcon(0.5f, 0.5f, "busy");  // shown once only
    EXPECT_TRUE(Menu::IsBusyIconShown());
    EXPECT_EQ(VSyncInts::FunctionCount(VSyncInts::kBlankEnd), others + 1);
    const uint32_t before = Menu::BusySoundServices();
    for (int i = 0; i < 3; ++i) platform::WaitVBlank();
    EXPECT_EQ(Menu::BusySoundServices(), before + 3);
    Menu::RemoveFlashingIcon();
    EXPECT_FALSE(Menu::IsBusyIconShown());
    platform::WaitVBlank();
    EXPECT_EQ(Menu::BusySoundServices(), before + 3);
    Menu::RemoveFlashingIcon();  // already gone: nothing
}

TEST(MenuBusyIconTest, InRealTimeItsThreadServicesTheSoundAndStops) {
    ASSERT_TRUE(platform::StartRealTimeVBlank(50));
    Menu::ShowFlashingIcon(0.0f, 0.0f, nullptr);
    const uint32_t before = Menu::BusySoundServices();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Menu::BusySoundServices() < before + 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Menu::RemoveFlashingIcon();
    platform::StopRealTimeVBlank();
    EXPECT_GE(Menu::BusySoundServices(), before + 2);
    EXPECT_FALSE(Menu::IsBusyIconShown());
}

}  // namespace menu_busy_icon_test
