/*
 * Loads shared objects from memory and hands out owning handles to them. The LoadedModule from
 * LoadModuleImage goes to FindModuleSymbol as often as needed and then once to UnloadModuleImage,
 * which also frees it; addresses found before must not be used afterwards.
 */
#include "platform/ModuleRuntime.h"

#include <cstdio>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

struct LoadedModule {
    void* handle;
};

LoadedModule* LoadModuleImage(const void* bytes, size_t size, const char* name, const char** error) {
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        if (error != nullptr) *error = "memfd_create failed";
        return nullptr;
    }
    const char* p = static_cast<const char*>(bytes);
    size_t left = size;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) {
            close(fd);
            if (error != nullptr) *error = "writing the module image failed";
            return nullptr;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    char path[64];
    // dlopen wants a path; descriptor 5 becomes "/proc/self/fd/5".
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    // RTLD_LOCAL: a module's own symbols never satisfy the executable's or
    // the next module's look-ups; RTLD_NOW: a missing export fails here, not
    // at the first call.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    // Once loaded, the mappings keep the memory file alive without the descriptor.
    close(fd);
    if (handle == nullptr) {
        if (error != nullptr) *error = dlerror();
        return nullptr;
    }
    return new LoadedModule{handle};
}

void UnloadModuleImage(LoadedModule* module) {
    if (module == nullptr) return;
    dlclose(module->handle);
    delete module;
}

void* FindModuleSymbol(LoadedModule* module, const char* symbol) {
    if (module == nullptr) return nullptr;
    return dlsym(module->handle, symbol);
}

}  // namespace platform
