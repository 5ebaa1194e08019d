// mkpack: packs a directory tree into "pack_ee.pak" (or, with --iop, the
// I/O processor's own "pack_iop.pak").
//
//   mkpack [--iop] [--prefix1 TEXT] [--prefix2 TEXT] [--short-entries] [--list FILE] -o OUT DIR
//
// With --list, only the files the list names (one path relative to DIR a
// line) are packed, so a staging folder may hold stale files; several lists
// add up (a tool that writes files by the hundred lists them itself).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/PackWriter.h"
#include "tools/ToolArgs.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: mkpack [--iop] [--prefix1 TEXT] [--prefix2 TEXT] [--short-entries] [--list FILE] -o OUT DIR\n"
    "       mkpack --help\n"
    "  --iop             the I/O processor's own pack\n"
    "  --prefix1 TEXT    the index's first root prefix\n"
    "  --prefix2 TEXT    the index's second root prefix\n"
    "  --short-entries   short index entries\n"
    "  --list FILE       pack only the files FILE names (one path relative to DIR a line);\n"
    "                    repeated, the lists add up\n"
    "  -o OUT            the pack to write\n";

int Usage() { return tools::BadUsage(kUsage, 2); }

// Replaces the old contents of bytes with the file's. A file that cannot be opened gives false,
// while an empty one gives true and no bytes, so the caller must not take an empty result for a
// failure.
bool ReadFile(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The I/O processor's pack ("IOPK", the count, a record a file of its name
// in 32 bytes, its offset and size, then the files' bytes), written file by
// file: the banks of every language together outgrow the arena a pack image
// would be built in. False with the reason.
bool WriteIopPack(const std::vector<fs::path>& paths, const std::string& out, uint64_t* total, std::string* why) {
    // 32 bytes of name, 4 of offset, 4 of size. With two files the head takes 8 + 2 * 40 = 88
    // bytes, so the first file's bytes start at 88 and, if it is 100 bytes long, the second's at
    // 188; nothing is padded in between.
    constexpr size_t kRecord = 40;
    std::vector<uint8_t> head(8 + paths.size() * kRecord, 0);
    std::memcpy(head.data(), "IOPK", 4);
    // Low byte first, whatever the host's byte order. The upper half of v is dropped, which is why
    // the 4 GB test below has to come before offsets and sizes are stored.
    auto put32 = [](uint8_t* at, uint64_t v) {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(&head[4], paths.size());
    uint64_t at = head.size();
    std::vector<uint64_t> sizes;
    // First pass: sizes only. The head goes out before the data, so the offsets must be known
    // before a single file is copied.
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string name = paths[i].filename().string();
        std::error_code error;
        const uint64_t size = fs::file_size(paths[i], error);
        if (error) {
            *why = "cannot read " + paths[i].string();
            return false;
        }
        // The limit is 31 so that the zero-filled record keeps at least one zero byte after the
        // name.
        if (name.size() >= 32) {
            *why = "module name longer than 31 characters: " + name;
            return false;
        }
        // The sum is taken in 64 bits, so it cannot wrap before it is compared with the largest
        // value a 32-bit field holds.
        if (at + size > 0xFFFFFFFFu) {
            *why = "the pack outgrows 4 GB at " + name;
            return false;
        }
        uint8_t* r = &head[8 + i * kRecord];
        std::memcpy(r, name.data(), name.size());
        put32(r + 32, at);
        put32(r + 36, size);
        sizes.push_back(size);
        at += size;
    }
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    // Offsets count from the start of the pack, so the head must go out first and in full, with
    // the data following in the order of the records.
    o.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    // Files pass through this one 1 MB buffer, so memory use does not grow with the size of the
    // banks.
    std::vector<char> buffer(1 << 20);
    for (size_t i = 0; i < paths.size() && o; ++i) {
        std::ifstream in(paths[i], std::ios::binary);
        // Second pass: copies exactly the size recorded in the head. A file that has shrunk since
        // then leaves left above zero and fails the pack; bytes added to it since are not copied,
        // so later offsets stay right.
        uint64_t left = sizes[i];
        while (left > 0 && in) {
            const std::streamsize n = std::streamsize(std::min<uint64_t>(left, buffer.size()));
            in.read(buffer.data(), n);
            if (in.gcount() != n) break;
            o.write(buffer.data(), n);
            left -= uint64_t(n);
        }
        if (left > 0) {
            *why = "cannot read " + paths[i].string();
            return false;
        }
    }
    // Closed before the check: a write the stream still buffered can fail here.
    o.close();
    if (!o) {
        *why = "cannot write " + out;
        return false;
    }
    *total = at;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    PackWriterOptions options;
    bool iop = false;
    std::string out, directory;
    std::vector<std::string> lists;
    // Options and DIR may come in any order. An option that lacks its value falls through to the
    // last branch and ends in the usage text, as does a second directory. When -o or a prefix is
    // repeated the last one counts, while --list collects.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--iop") {
            iop = true;
        } else if (a == "--short-entries") {
            options.longEntries = false;
        } else if ((a == "--prefix1" || a == "--prefix2" || a == "-o" || a == "--list") && i + 1 < argc) {
            std::string value = argv[++i];
            if (a == "--list") lists.push_back(value);
            else if (a == "--prefix1") options.rootPrefix1 = value;
            else if (a == "--prefix2") options.rootPrefix2 = value;
            else out = value;
        } else if (!a.empty() && a[0] != '-' && directory.empty()) {
            directory = a;
        } else {
            return Usage();
        }
    }
    if (out.empty() || directory.empty()) return Usage();

    std::vector<fs::path> paths;
    std::error_code error;
    if (!lists.empty()) {
        for (const std::string& list : lists) {
            std::ifstream names(list);
            if (!names) {
                std::fprintf(stderr, "mkpack: cannot read %s\n", list.c_str());
                return 1;
            }
            // Empty lines are skipped, since joined to the directory they would name the directory
            // itself.
            for (std::string line; std::getline(names, line);)
                if (!line.empty()) paths.push_back(fs::path(directory) / line);
        }
        // A file two lists name is packed once.
        std::sort(paths.begin(), paths.end());
        // std::unique drops neighbouring duplicates only, so it depends on the sort just before
        // it.
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    } else {
        // The error_code forms of the constructor and of increment report trouble through error
        // instead of throwing. A failure ends the walk, and the test below turns it into a failed
        // run rather than a pack with part of the files.
        for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file()) paths.push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "mkpack: cannot walk %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }
    // A directory walk comes in no set order; sorting makes the same tree give the same sequence
    // of files in every run.
    std::sort(paths.begin(), paths.end());

    fs::path target(out);
    // The result is not tested here: if the folder is still absent, the temporary file cannot be
    // opened and the write below reports it.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    // The pack is written beside its target and then renamed over it, so a run that fails while
    // building or writing leaves an earlier pack in place. Being in the same folder also keeps the
    // rename within one file system.
    std::string temporary = out + ".tmp";
    if (iop) {
        uint64_t total = 0;
        std::string why;
        if (!WriteIopPack(paths, temporary, &total, &why)) {
            // The file may be half written by now. The outcome of the removal does not matter, as
            // the run fails with why in either case.
            fs::remove(temporary, error);
            std::fprintf(stderr, "mkpack: %s\n", why.c_str());
            return 1;
        }
        fs::rename(temporary, target, error);
        if (error) {
            std::fprintf(stderr, "mkpack: cannot write %s: %s\n", out.c_str(), error.message().c_str());
            return 1;
        }
        std::printf("mkpack: %zu files, %llu bytes -> %s\n", paths.size(), static_cast<unsigned long long>(total),
                    out.c_str());
        return 0;
    }

    std::vector<PackSourceFile> files;
    for (const fs::path& p : paths) {
        PackSourceFile f;
        // The name in the index is the path below DIR with forward slashes on any host: with DIR
        // "stage", "stage/a/b.bin" becomes "a/b.bin".
        f.name = iop ? p.filename().string() : fs::relative(p, directory).generic_string();
        if (!ReadFile(p, &f.data)) {
            std::fprintf(stderr, "mkpack: cannot read %s\n", p.c_str());
            return 1;
        }
        files.push_back(std::move(f));
    }

    // Unlike WriteIopPack, this way holds the sources and the finished image in memory together.
    std::vector<uint8_t> image;
    std::string why;
    if (!BuildPack(files, options, &image, &why)) {
        std::fprintf(stderr, "mkpack: %s\n", why.c_str());
        return 1;
    }
    {
        // The enclosing block destroys the stream, and so closes the file, before the rename
        // below.
        std::ofstream o(temporary, std::ios::binary | std::ios::trunc);
        o.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        if (!o) {
            std::fprintf(stderr, "mkpack: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        std::fprintf(stderr, "mkpack: cannot write %s: %s\n", out.c_str(), error.message().c_str());
        return 1;
    }
    std::printf("mkpack: %zu files, %zu bytes -> %s\n", files.size(), image.size(), out.c_str());
    return 0;
}
