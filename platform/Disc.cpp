/*
 * Turns device paths into host paths under one root directory and runs the console's file calls on
 * them. MapDiscPath does the main work: it strips the device and version, matches the path name by
 * name with FindName, and has InsideDisc check the result with links resolved. qobOpen and
 * DescribeMissingDiscFile both go through it and then ask for a regular file; the other qob calls
 * pass the descriptor straight to the host. The root is shared state under gDiscLock, chosen at
 * its first use unless SetDiscDirectory came earlier.
 */
#include "platform/Disc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr size_t kMaxDevicePath = 1024;

std::mutex gDiscLock;
std::string gDiscDirectory;
// Tells a directory not chosen yet from one set to empty text; once true, the environment is no
// longer consulted.
bool gDiscSet = false;

// The one name in `directory` equal to `name` without regard to case; the
// exact spelling wins when both exist.
bool FindName(const std::string& directory, const std::string& name, std::string* found) {
    struct stat info;
    std::string exact = directory + "/" + name;
    // lstat looks at the name itself, so a link that leads nowhere still counts as found here and
    // is left for InsideDisc to judge.
    if (lstat(exact.c_str(), &info) == 0) {
        *found = name;
        return true;
    }
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return false;
    bool ok = false;
    while (dirent* entry = readdir(dir)) {
        // When several entries differ only in case, the first one readdir gives wins, and that
        // order is up to the file system.
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            *found = entry->d_name;
            ok = true;
            break;
        }
    }
    closedir(dir);
    return ok;
}

// True when the host path, with its links resolved, lies inside the disc
// directory (resolved too). A name that does not exist yet is judged by its
// directory; a link that leads nowhere is refused.
bool InsideDisc(const std::string& host, const std::string& root) {
    char* realRoot = realpath(root.c_str(), nullptr);
    if (realRoot == nullptr) return false;
    std::string rootText = realRoot;
    std::free(realRoot);
    std::string target = host;
    char* real = realpath(target.c_str(), nullptr);
    struct stat own;
    // Only a name that is really absent falls back to its directory. For a dangling link realpath
    // fails with ENOENT too, but lstat finds the link, so real stays null and the path is refused.
    if (real == nullptr && errno == ENOENT && lstat(host.c_str(), &own) != 0) {
        target = host.substr(0, host.rfind('/'));
        real = realpath(target.c_str(), nullptr);
    }
    if (real == nullptr) return false;
    std::string text = real;
    std::free(real);
    // The character after the prefix must be a separator, or a root of /a/disc would also take in
    // /a/disc2/x. A root of / already ends in one and is exempt.
    return text == rootText || (text.compare(0, rootText.size(), rootText) == 0 &&
                                (rootText == "/" || text[rootText.size()] == '/'));
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The build's disc from the repository's root, else the one beside the
// executable (build/football and build/disc).
std::string DefaultDiscDirectory() {
    const std::string fromRoot = "build/disc";
    if (IsDirectory(fromRoot)) return fromRoot;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::string beside = (exe.parent_path() / "disc").string();
        if (IsDirectory(beside)) return beside;
    }
    return fromRoot;
}

}  // namespace

void SetDiscDirectory(const char* directory) {
    std::lock_guard<std::mutex> g(gDiscLock);
    gDiscDirectory = directory ? directory : "";
    gDiscSet = true;
}

const char* GetDiscDirectory() {
    std::lock_guard<std::mutex> g(gDiscLock);
    if (!gDiscSet) {
        const char* env = std::getenv("FOOTBALL_DISC");
        gDiscDirectory = (env != nullptr && *env != '\0') ? env : DefaultDiscDirectory();
        gDiscSet = true;
    }
    return gDiscDirectory.c_str();
}

bool MapDiscPath(const char* devicePath, std::string* hostPath, bool mustExist) {
    if (devicePath == nullptr) return false;
    size_t length = std::strlen(devicePath);
    if (length == 0 || length > kMaxDevicePath) return false;

    // The device is everything up to the first ':' when only letters and
    // digits come before it.
    const char* p = devicePath;
    if (const char* colon = std::strchr(devicePath, ':')) {
        bool device = colon != devicePath;
        for (const char* q = devicePath; q < colon; ++q)
            if (!((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || (*q >= '0' && *q <= '9'))) device = false;
        if (!device) return false;
        p = colon + 1;
    }
    std::string rest(p);
    // Only ;1 is dropped; another version keeps its ';' and is refused in the loop below.
    if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, ";1") == 0) rest.resize(rest.size() - 2);

    const std::string root = GetDiscDirectory();
    std::string host = root;
    std::string name;
    size_t names = 0;
    // Runs one step past the end, where a zero character acts as the separator that closes the
    // last name. For cdrom0:\ZELHOME\PACK_EE.PAK;1 the names are ZELHOME and then PACK_EE.PAK,
    // each looked up in the directory found so far.
    for (size_t i = 0; i <= rest.size(); ++i) {
        char c = i < rest.size() ? rest[i] : '\0';
        if (c == '\\' || c == '/' || c == '\0') {
            if (name.empty()) {
                if (c == '\0') break;
                continue;  // leading or doubled separators
            }
            if (name == "." || name == "..") return false;
            bool last = c == '\0' || rest.find_first_not_of("\\/", i) == std::string::npos;
            std::string found;
            if (FindName(host, name, &found)) {
                host += "/" + found;
            } else if (last && !mustExist) {
                host += "/" + name;
            } else {
                return false;
            }
            ++names;
            name.clear();
        } else if (c == ':' || c == ';') {
            return false;
        } else {
            name += c;
        }
    }
    // A bare device or a path of separators alone names nothing; without this check it would map
    // to the root itself.
    if (names == 0) return false;
    // A symbolic link on the disc must not lead out of it.
    if (!InsideDisc(host, root)) return false;
    *hostPath = host;
    return true;
}

std::string DescribeMissingDiscFile(const char* devicePath) {
    const std::string root = GetDiscDirectory();
    std::error_code ec;
    std::string shown = std::filesystem::absolute(root, ec).lexically_normal().string();
    if (ec) shown = root;
    if (!IsDirectory(root)) {
        return "there is no disc directory " + shown + " (give --disc DIR or set FOOTBALL_DISC)";
    }
    // The path as the disc's own: no device, no version, '/' between names.
    std::string file = devicePath ? devicePath : "";
    if (size_t colon = file.find(':'); colon != std::string::npos) file.erase(0, colon + 1);
    if (file.size() >= 2 && file.compare(file.size() - 2, 2, ";1") == 0) file.resize(file.size() - 2);
    for (char& c : file)
        if (c == '\\') c = '/';
    // If nothing but separators is left, the search gives npos and erase empties the text.
    file.erase(0, file.find_first_not_of('/'));
    std::string host;
    // mustExist keeps its default of true, so this message covers refused paths as well as absent
    // files.
    if (!MapDiscPath(devicePath, &host)) return "there is no " + file + " in the disc directory " + shown;
    struct stat info;
    if (stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return file + " in the disc directory " + shown + " is not a regular file";
    return "";
}

}  // namespace platform

int qobOpen(const char* name, int flags) {
    if (flags != platform::QOB_RDONLY) return -1;
    std::string host;
    if (!platform::MapDiscPath(name, &host)) return -1;
    struct stat info;
    // The host would let a directory be opened read-only, so anything but a regular file is turned
    // away first.
    if (stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return open(host.c_str(), O_RDONLY | O_CLOEXEC);
}

int qobRead(int fd, void* buffer, int size) {
    if (size < 0) return -1;
    ssize_t n = read(fd, buffer, static_cast<size_t>(size));
    // The count may be less than size, and 0 means the end of the file.
    return n < 0 ? -1 : static_cast<int>(n);
}

int qobLseek(int fd, int offset, int whence) {
    // A whence that is neither of the two tested is taken as a seek from the start.
    int how = whence == platform::QOB_SEEK_CUR ? SEEK_CUR : whence == platform::QOB_SEEK_END ? SEEK_END : SEEK_SET;
    off_t at = lseek(fd, offset, how);
    return at < 0 || at > INT32_MAX ? -1 : static_cast<int>(at);
}

int qobClose(int fd) { return close(fd) == 0 ? 0 : -1; }
