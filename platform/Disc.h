#pragma once
// The disc is a host directory. Device paths ("cdrom0:\\ZELHOME\\PACK_EE.PAK;1",
// "host0:data/x.bin") map into it: the device and a ";1" version are dropped,
// backslashes become '/', and each name is matched without regard to case.
// Nothing outside the directory can be reached: "..", "." and empty names are
// refused rather than resolved, so a path never climbs out of the root.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The disc directory. Until set, FOOTBALL_DISC from the environment, else
// "build/disc" when that directory exists, else "disc" beside the executable
// when that exists (a build run from elsewhere), else "build/disc". The text
// is copied.
void SetDiscDirectory(const char* directory);
const char* GetDiscDirectory();

// The host path of a device path on the disc, or false when the path is
// refused (it would leave the disc, is empty or too long) or names nothing
// that exists. Directory names along the way must exist; the last name need
// not when `mustExist` is false (the host path then keeps its spelling).
bool MapDiscPath(const char* devicePath, std::string* hostPath, bool mustExist = true);

// Why a file the game needs cannot be had from the disc, naming the host
// directory: there is no such directory, the file is not in it, or it is not
// a regular file. Empty when the file is there.
std::string DescribeMissingDiscFile(const char* devicePath);

// The console's file calls over the disc directory, for the few files read
// outside the pack. Read-only: flags other than read-only are refused.
// qobOpen answers a descriptor (>= 0) or -1.
constexpr int QOB_RDONLY = 1;
constexpr int QOB_SEEK_SET = 0;
constexpr int QOB_SEEK_CUR = 1;
constexpr int QOB_SEEK_END = 2;

}  // namespace platform

int qobOpen(const char* name, int flags);
int qobRead(int fd, void* buffer, int size);
int qobLseek(int fd, int offset, int whence);
int qobClose(int fd);
