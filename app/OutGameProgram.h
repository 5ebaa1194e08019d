#pragma once
// The front end's programs. OutGameProgram loads everything the menus need
// when a front-end phase is applied and gives all of it back when the phase
// ends, so that a match finds the heaps and managers as start-up left them.
// Its two children run each frame: OutGameMenus processes the menus, then
// OutGameResources draws them.
#include <cstdint>
#include <memory>

#include "app/Program.h"

class HardSkinnedBatch;
class LightSet;
class SoftSkinnedBatch;

class OutGameProgram : public ProgramList {
public:
    OutGameProgram();
    ~OutGameProgram() override;

    // The "menuresources" chunk's data.
    void* MenuResources() const { return m_menuResources; }

private:
    // The menus' 3D players are drawn through these.
    std::unique_ptr<SoftSkinnedBatch> m_softBatch;
    std::unique_ptr<HardSkinnedBatch> m_hardBatch;
    void* m_menuResources = nullptr;
};

class OutGameMenus : public Program {
public:
    OutGameMenus();
    ~OutGameMenus() override;
    void Update() override;
    int FramesRun() const { return m_frames; }

private:
    int m_frames = 0;
};

class OutGameResources : public Program {
public:
    static constexpr int kLightSets = 4;

    OutGameResources();
    ~OutGameResources() override;
    void Update() override;

    const LightSet* GetLightSet(int i) const { return m_lightSets[i]; }
    void* PlayerTextures() const { return m_playerTextures; }

private:
    LightSet* m_lightSets[kLightSets] = {};
    void* m_playerTextures = nullptr;
};

// The menu module's per-frame entry, looked up in "ogmenus" by this name:
// it stands in for the front-end screens the module will supply.
extern "C" {
using OgMenusFrameFunction = void (*)(int frame);
}
constexpr const char* kOgMenusFrameSymbol = "OgMenusFrame";

// The layer files the kit composer and the menus' flags find by label.
struct LayerFile {
    const char* path;
    const char* label;
};
constexpr int kLayerFiles = 3;
extern const LayerFile kLayerFileTable[kLayerFiles];
