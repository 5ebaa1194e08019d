/*
 * Keeps named files below one directory on the host's file system and reports failures as text. A
 * name is checked before a path is built from it, in reading, writing, removing and renaming
 * alike. Writing goes through a temporary file in the target's own directory that is renamed over
 * the target once it is complete, so a reader finds either the old contents or the new. Temporary
 * files left by a write that never finished are found again by their name pattern and deleted.
 */
#include "platform/MemCard.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// mkstemp's pattern; RemoveLeftovers knows it too.
constexpr char kTemporarySuffix[] = ".tmp.XXXXXX";

std::string Describe(const std::string& path, const char* what, int err) {
    return "memory card file \"" + path + "\": " + what + ": " + std::strerror(err);
}

// mkdir -p; true when the directory exists afterwards.
bool MakeDirectories(const std::string& dir, std::string* error) {
    if (dir.empty()) return true;
    std::string partial;
    size_t pos = 0;
    // Each pass takes one more component: "/a/b" gives "/a", then "/a/b". The search starts at pos
    // + 1, which steps over a leading slash, and the last pass has no slash left, so substr takes
    // the whole string.
    while (pos != std::string::npos) {
        size_t slash = dir.find('/', pos + 1);
        partial = dir.substr(0, slash);
        pos = slash;
        if (partial.empty() || partial == "/") continue;
        if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
            *error = Describe(partial, "cannot make directory", errno);
            return false;
        }
    }
    // EEXIST above also covers a plain file of that name, so the final path is checked to be a
    // directory.
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) {
        *error = Describe(dir, "cannot reach directory", errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = Describe(dir, "cannot use as a directory", ENOTDIR);
        return false;
    }
    return true;
}

// write may accept fewer bytes than asked, so the loop moves on by what was taken and repeats a
// call a signal interrupted. On failure errno is still the one write set, which Write reports.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// A relative XDG_DATA_HOME is passed over in favour of HOME. With neither usable the result is
// relative to the working directory.
std::string DefaultMemCardDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/football/memcard";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/football/memcard";
    return "memcard";
}

// Checks the name word by word between slashes. Empty words, "." and ".." are refused, so "a/b"
// passes while "a//b", "a/" and "../a" do not, and a name cannot climb above the card's directory.
bool MemCard::ValidName(const char* name) {
    if (name == nullptr || name[0] == '\0' || name[0] == '/') return false;
    const char* word = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\0') {
            size_t len = static_cast<size_t>(p - word);
            if (len == 0 || (len == 1 && word[0] == '.') || (len == 2 && word[0] == '.' && word[1] == '.')) {
                return false;
            }
            if (*p == '\0') return true;
            word = p + 1;
        }
    }
}

std::string MemCard::PathOf(const char* name) const { return m_directory + "/" + name; }

MemCard::ReadResult MemCard::Read(const char* name, std::vector<uint8_t>* out, std::string* error) const {
    if (!ValidName(name)) {
        *error = std::string("memory card file name \"") + (name ? name : "") + "\" is not allowed";
        return ReadResult::Error;
    }
    std::string path = PathOf(name);
    // Without blocking: a FIFO or a device in the file's place must be
    // refused by the type check below, not wait for a writer for ever.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A file that does not exist is an answer of its own, not an error: neither out nor error
        // is touched.
        if (errno == ENOENT) return ReadResult::Missing;
        *error = Describe(path, "cannot open", errno);
        return ReadResult::Error;
    }
    struct stat st;
    // Asks about the open descriptor rather than the path, so the file checked is the very one
    // read below, even if the path is replaced meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = "memory card file \"" + path + "\": not a regular file";
        close(fd);
        return ReadResult::Error;
    }
    // Checked before the buffer is allocated, as the size decides how much memory is taken.
    if (static_cast<size_t>(st.st_size) > kMemCardMaxFileBytes) {
        *error = "memory card file \"" + path + "\": larger than a memory card";
        close(fd);
        return ReadResult::Error;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = Describe(path, "cannot read", errno);
            close(fd);
            return ReadResult::Error;
        }
        if (n == 0) break;  // shrank while reading: what was read is the file
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    *out = std::move(bytes);
    return ReadResult::Ok;
}

bool MemCard::Write(const char* name, const uint8_t* data, size_t size, std::string* error) const {
    if (!ValidName(name)) {
        *error = std::string("memory card file name \"") + (name ? name : "") + "\" is not allowed";
        return false;
    }
    std::string path = PathOf(name);
    // The name may hold slashes itself, so its subdirectories are made too: "a/b" needs "a" below
    // the card's directory.
    std::string dir = path.substr(0, path.rfind('/'));
    if (!MakeDirectories(dir, error)) return false;

    // Placed beside the target because rename replaces a file in one step only within a file
    // system. mkstemp writes the real name over the X's in temp, which the later rename and unlink
    // use.
    std::string temp = path + kTemporarySuffix;
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = Describe(path, "cannot make a temporary file", errno);
        return false;
    }
    const char* step = nullptr;
    if (!WriteAll(fd, data, size)) {
        step = "cannot write";
    } else if (fsync(fd) != 0) {
        step = "cannot flush";
    }
    // Saved before close, which may overwrite errno. The value counts only when step is set; later
    // failures store their own, and the first failure is the one reported.
    int err = errno;
    if (close(fd) != 0 && step == nullptr) {
        step = "cannot close";
        err = errno;
    }
    // Renaming comes only after the data was flushed and the file closed; done earlier, a crash
    // could leave the final name on incomplete contents.
    if (step == nullptr && rename(temp.c_str(), path.c_str()) != 0) {
        step = "cannot replace";
        err = errno;
    }
    if (step != nullptr) {
        // The target still has its old contents here, so only the temporary file is dropped.
        unlink(temp.c_str());
        *error = Describe(path, step, err);
        return false;
    }
    // The rename itself must reach the disk too.
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    // The new file is already in place, so the result stays true whether or not the directory can
    // be opened and flushed.
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

bool MemCard::Remove(const char* name, std::string* error) const {
    if (!ValidName(name)) {
        *error = std::string("memory card file name \"") + (name ? name : "") + "\" is not allowed";
        return false;
    }
    std::string path = PathOf(name);
    // A file that is already gone counts as removed, so repeating the call succeeds.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        *error = Describe(path, "cannot remove", errno);
        return false;
    }
    return true;
}

bool MemCard::KeepAside(const char* name, const char* aside, std::string* error) const {
    if (!ValidName(name) || !ValidName(aside)) {
        *error = std::string("memory card file name \"") + (name ? name : "") + "\" is not allowed";
        return false;
    }
    std::string path = PathOf(name);
    // rename replaces a file already kept under the aside name. A missing source counts as
    // success, with nothing to keep.
    if (rename(path.c_str(), PathOf(aside).c_str()) != 0 && errno != ENOENT) {
        *error = Describe(path, ("cannot keep it aside as " + PathOf(aside)).c_str(), errno);
        return false;
    }
    return true;
}

// Must not run while a Write of the same name is under way, since that write's temporary file
// matches the pattern too. Returns how many files were deleted.
int MemCard::RemoveLeftovers(const char* name) const {
    if (!ValidName(name)) return 0;
    std::string path = PathOf(name);
    size_t slash = path.rfind('/');
    std::string dir = path.substr(0, slash);
    std::string prefix = path.substr(slash + 1) + ".tmp.";
    // Length of the part mkstemp fills in: 11 characters less the 5 of ".tmp." leaves 6. For
    // "save" the prefix has 9 characters, so only names of exactly 15 match.
    const size_t suffixLength = sizeof kTemporarySuffix - 1 - (sizeof ".tmp." - 1);
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return 0;
    // Names are gathered first and deleted after closedir, so the directory does not change while
    // it is being listed.
    std::vector<std::string> leftovers;
    while (dirent* entry = readdir(d)) {
        std::string file = entry->d_name;
        if (file.size() == prefix.size() + suffixLength && file.compare(0, prefix.size(), prefix) == 0)
            leftovers.push_back(dir + "/" + file);
    }
    closedir(d);
    int removed = 0;
    for (const std::string& file : leftovers) {
        struct stat st;
        // lstat does not follow links, so a symbolic link or directory with a matching name is
        // left alone.
        if (lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(file.c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace platform
