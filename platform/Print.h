#pragma once
// Diagnostic output: what the console's runtime print wrote to its debug
// console goes to standard output here.

namespace platform {

void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A quiet run (the game's "--log quiet") silences the diagnostic print;
// fatal stops and crash reports still go to standard error.
void SetPrintEnabled(bool enabled);

// A host error the user must see whatever the log level (the memory card,
// the disc, frame shots): one line to standard error.
void HostError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
