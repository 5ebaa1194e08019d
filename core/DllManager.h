#pragma once
// The module table: the out-of-game menus ("ogmenus") and the action chooser
// of the computer-controlled sides ("ac") are modules on the disc,
// "dll/<name>.rel", loaded while they are needed. A module's functions are
// reached only between its load and its unload, through Function.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
struct LoadedModule;
}

class DllManager {
public:
    enum DllId { kOgMenus = 1, kAc = 2 };
    static constexpr int kDllCount = 3;  // ids 1 and 2; 0 unused

    // Reads the module file whole, checks it against the digest beside it
    // ("dll/<name>.rel.md5") and loads it; a file that cannot be read, does
    // not match its digest or cannot be loaded stops the program naming it.
    // Loading a loaded module does nothing.
    static void LoadDll(DllId id);
    // Unloads it (its destructors run) and remembers its image as the last
    // one unloaded. Unloading a module that is not loaded does nothing.
    static void UnloadDll(DllId id);

    static bool IsLoaded(DllId id);
    static const char* Name(DllId id);
    // The image of the loaded module (null when none) and of the last one
    // unloaded (null before the first unload). Identities only: the last
    // image has been released.
    static const void* Image(DllId id);
    static const void* LastImage(DllId id);

    // A function the loaded module exports, null when the module is not
    // loaded or has no such symbol.
    static void* Function(DllId id, const char* symbol);
    template <typename F>
    static F FunctionAs(DllId id, const char* symbol) {
        return reinterpret_cast<F>(Function(id, symbol));
    }

private:
    struct ResolvedSymbol {
        std::string name;
        void* address;
    };
    struct Entry {
        uint8_t* image = nullptr;
        const void* lastImage = nullptr;
        platform::LoadedModule* module = nullptr;
        std::vector<ResolvedSymbol> symbols;  // looked up since the load
    };
    static Entry* Find(DllId id);
    static Entry ms_entries[kDllCount];
};

// Starts the module runtime (once, at boot).
void InitModuleSystem();

// Code sections: 0 the run-once start-up code, 1 the front end's code.
//
// On the host, code cannot be rewritten with trap words, so the run-once
// section is a guard instead: every run-once function starts with
// RunOnceGuard, and after DiscardSection(0) a call of one stops the program
// loudly, naming it. The front end's section is never discarded.
void DiscardSection(int section);
// Brings a discarded section back: on the host the code never left memory,
// so this only lifts the guard.
void SectionManager(int section);
bool IsSectionDiscarded(int section);
void RunOnceGuard(const char* function);
