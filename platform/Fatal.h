#pragma once
// The host's last step of every fatal stop. Game code stops through
// FatalErrorScreen (core/CrashScreen.h); this is what it ends in, and what the
// platform itself uses below the core (the arena, the host services).

namespace platform {

// Writes the message and a newline to standard error, runs the display hook
// (the crash screen draws there once a display exists) and ends the process
// with status 1 without running static destructors: the heaps may be mid-way
// through an operation when a fatal condition is found.
[[noreturn]] void FatalStop(const char* message);

// printf-style form; the text is cut at 1 KiB.
[[noreturn]] void FatalStopf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Called by FatalStop with the message before the process ends. One hook;
// installing replaces the previous one. Null removes it.
using FatalDisplayHook = void (*)(const char* message);
void SetFatalDisplayHook(FatalDisplayHook hook);

}  // namespace platform
