#pragma once
// The two last-resort stops: FatalErrorScreen for an orderly fatal condition
// (an exhausted heap, a corrupt data file) and the crash screen for a
// processor fault. Neither returns.

// Shows the message and stops the program. This is the one orderly stop.
[[noreturn]] void FatalErrorScreen(const char* message);

// printf-style form for messages that name a file or a value; the text is cut
// at 1 KiB.
[[noreturn]] void FatalErrorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
