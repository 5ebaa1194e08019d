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

bool ReadFile(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    PackWriterOptions options;
    bool iop = false;
    std::string out, directory;
    std::vector<std::string> lists;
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
            for (std::string line; std::getline(names, line);)
                if (!line.empty()) paths.push_back(fs::path(directory) / line);
        }
        // A file two lists name is packed once.
        std::sort(paths.begin(), paths.end());
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    } else {
        for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file()) paths.push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "mkpack: cannot walk %s: %s\n", directory.c_str(), error.message().c_str());
        return 1;
    }
    std::sort(paths.begin(), paths.end());

    std::vector<PackSourceFile> files;
    for (const fs::path& p : paths) {
        PackSourceFile f;
        f.name = iop ? p.filename().string() : fs::relative(p, directory).generic_string();
        if (!ReadFile(p, &f.data)) {
            std::fprintf(stderr, "mkpack: cannot read %s\n", p.c_str());
            return 1;
        }
        files.push_back(std::move(f));
    }

    std::vector<uint8_t> image;
    std::string why;
    bool ok = iop ? BuildIopPack(files, &image, &why) : BuildPack(files, options, &image, &why);
    if (!ok) {
        std::fprintf(stderr, "mkpack: %s\n", why.c_str());
        return 1;
    }
    fs::path target(out);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    std::string temporary = out + ".tmp";
    {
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
