#pragma once
// The relocatable-module runtime of the host: a module is a shared object
// whose bytes the game reads through its own file layer. The runtime hands
// the bytes to the dynamic loader through an anonymous memory file, which
// links the module against the symbols the executable exports and runs the
// module's constructors; unloading runs its destructors and unmaps it.
#include <cstddef>

namespace platform {

struct LoadedModule;

// Null on failure, with the loader's message in `error` (which may be null).
LoadedModule* LoadModuleImage(const void* bytes, size_t size, const char* name, const char** error);
void UnloadModuleImage(LoadedModule* module);
// The address of a symbol the module defines, null when it has none.
void* FindModuleSymbol(LoadedModule* module, const char* symbol);

}  // namespace platform
