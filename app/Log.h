#pragma once
// The game's diagnostic lines, filtered by the host's --log level (see
// app/CommandLine.h for the levels). Lines go to standard output.
extern int gLogLevel;

void LogPrintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
