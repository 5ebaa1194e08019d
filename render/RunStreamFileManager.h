#pragma once
// The registry of run-stream files and composite-mesh data, made at start-up
// and kept for the whole run. Nothing registers in it until the composite
// meshes land, so destroying an entry only forgets its ownership flag.
#include "core/ResourceManager.h"

class RunStreamFileManager : public ResourceManager {
public:
    static RunStreamFileManager* m_pInstance;

    void DestroyResource(void* handle) override { m_owned.erase(handle); }
};
