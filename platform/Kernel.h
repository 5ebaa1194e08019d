#pragma once
// The console kernel's semaphores, behind the SDK's names. Ids are small
// positive integers; a negative id means failure, as the kernel answered.
#include <cstdint>

struct SemaParam {
    int initCount = 0;
    int maxCount = 1;
    uint32_t option = 0;
};

// Creates a semaphore; returns its id (>= 1) or -1 when the table is full.
int CreateSema(const SemaParam* param);
// Deletes it; 0 on success, -1 for an unknown id.
int DeleteSema(int semaId);
// Raises the count (never above the maximum); 0 on success, -1 for an unknown id.
int SignalSema(int semaId);
// Waits until the count is positive, then lowers it; 0 on success.
int WaitSema(int semaId);
// Lowers the count when positive and answers 0; answers -1 when it was 0.
int PollSema(int semaId);
// The current count, or -1 for an unknown id.
int ReferSemaCount(int semaId);
