// mkcutscene DESCRIPTION PACKDIR OUTDIR [--xml XMLDIR]: the part files of
// one clip for both video modes, OUTDIR/PAL/NAME_SET_PART.pcl (50 frames a
// second) and OUTDIR/NTSC/... (60), compiled as xmlc compiles, the
// animation pack embedded from PACKDIR. With --xml the sources are written
// there too.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mkcutscene/CutsceneText.h"
#include "tools/xmlc/XmlCompiler.h"

// Exit status is 2 for a wrong argument count and 1 when reading, parsing, compiling or writing
// fails. The first failure ends the run, and part files written before it stay on disk.
int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: mkcutscene DESCRIPTION PACKDIR OUTDIR [--xml XMLDIR]\n");
        return 2;
    }
    const std::string xmlDir = argc == 6 && std::string(argv[4]) == "--xml" ? argv[5] : "";
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkcutscene: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    mkcutscene::ClipText clip;
    std::string error;
    if (!mkcutscene::Parse(text.str(), clip, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    static constexpr struct {
        const char* directory;
        int fps;
    } kModes[] = {{"PAL", 50}, {"NTSC", 60}};
    // The description is parsed once and each part is built per mode, as only the frame rate
    // passed to PartXml differs. All PAL parts are written before the first NTSC one.
    for (const auto& mode : kModes)
        for (size_t part = 0; part < clip.parts.size(); ++part) {
            const std::string source = mkcutscene::PartXml(clip, part, mode.fps);
            const std::string name = mkcutscene::PartName(clip, part);
            if (!xmlDir.empty()) {
                // Both modes share this one directory and a part's name is the same in both, so
                // the mode goes into the file name, as in PAL_NAME_1_1.xml.
                std::ofstream xml(xmlDir + "/" + mode.directory + "_" + name + ".xml", std::ios::binary);
                xml << source;
            }
            std::vector<uint8_t> bytes;
            if (!xmlc::CompileText(source, name + ".xml", argv[2], bytes, error)) {
                std::fprintf(stderr, "%s: part %zu: %s\n", argv[1], part + 1, error.c_str());
                return 1;
            }
            // An ofstream creates no directories, so OUTDIR/PAL and OUTDIR/NTSC must already
            // exist.
            const std::string path = std::string(argv[3]) + "/" + mode.directory + "/" + name + ".pcl";
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            // Catches a failed open as well as a failed write, since either leaves the stream in a
            // failed state.
            if (!out) {
                std::fprintf(stderr, "mkcutscene: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    return 0;
}
