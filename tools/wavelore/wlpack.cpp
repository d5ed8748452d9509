// wlpack: builds Wavelore sample, instrument, music and effect files from a text description.
//
//     wlpack [-o DIR] FILE.wlt...
//
// Output files are named by the text; relative names are taken from DIR (by default the text
// file's own folder), and WAV files from the text file's folder.
#include "tools/wavelore/pack.h"
#include "tools/wavelore/wav.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string join(const std::string& folder, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return folder + "/" + name;
}

int usage() {
    std::fprintf(stderr, "usage: wlpack [-o DIR] FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string outDir;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-o") == 0) {
        outDir = argv[2];
        first = 3;
    }
    if (first >= argc) return usage();
    for (int a = first; a < argc; ++a) {
        const std::string source = argv[a];
        if (!source.empty() && source[0] == '-') return usage();
        std::vector<uint8_t> text;
        std::string error;
        if (!wltools::readFile(source, text, error)) {
            std::fprintf(stderr, "wlpack: %s\n", error.c_str());
            return 1;
        }
        const std::string folder = folderOf(source);
        auto reader = [&](const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
            return wltools::readFile(join(folder, path), bytes, why);
        };
        std::vector<wltools::PackOutput> outputs;
        if (!wltools::pack(std::string(text.begin(), text.end()), reader, outputs, error)) {
            std::fprintf(stderr, "wlpack: %s: %s\n", source.c_str(), error.c_str());
            return 1;
        }
        for (const wltools::PackOutput& o : outputs) {
            const std::string path = join(outDir.empty() ? folder : outDir, o.path);
            if (!wltools::writeFile(path, o.bytes, error)) {
                std::fprintf(stderr, "wlpack: %s\n", error.c_str());
                return 1;
            }
        }
    }
    return 0;
}
