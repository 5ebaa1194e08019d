#include <gtest/gtest.h>

#include <string>

#include "camera/CutsceneManager.h"

namespace cutscene_manager_test {

std::string gCalls;
void Preload() { gCalls += "preload "; }
int32_t Process() {
    gCalls += "queue ";
    return 1;
}
void Hide() { gCalls += "hide "; }
void Show() { gCalls += "show "; }
const CutsceneEntityHooks kHooks = {Preload, Process, Hide, Show};

// The stand-in's people: the preload goes to the scene, the queue is worked
// every frame, and the bench is hidden while a cut-scene plays and shown
// when it runs out or is stopped.
TEST(CutsceneManagerPeople, TheBenchHidesWhileACutscenePlays) {
    CutsceneManager manager;
    CutsceneManager::SetEntityHooks(&kHooks);
    gCalls.clear();
    manager.PreloadCutsceneEntities();
    manager.Update(0.02f);
    manager.Request(3);
    manager.Play();
    manager.Play();
    manager.Update(CutsceneManager::kPlaySeconds);
    EXPECT_EQ(gCalls, "preload queue hide queue show ");
    gCalls.clear();
    manager.Request(4);
    manager.Play();
    manager.Stop();
    manager.Stop();
    EXPECT_EQ(gCalls, "hide show ");
    CutsceneManager::SetEntityHooks(nullptr);
    manager.Update(0.02f);
    EXPECT_EQ(gCalls, "hide show ");
}

}  // namespace cutscene_manager_test
