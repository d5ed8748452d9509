// Descriptor-loaded boards for the LATTICE and GALLEON tests: a scratch folder with the files
// a descriptor names, and a recorder of the music controls that the boards call.
#pragma once

#include "cart/CartBoard.h"
#include "sound/MusicHost.h"
#include "tests/media/ScratchFolder.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

/// Loads a board from the lines that follow its board line; null when it refuses them.
template <typename Board>
std::unique_ptr<Board> boardFromLines(const ScratchFolder& files, std::unique_ptr<Board> board,
                                      const std::string& lines) {
    files.writeText("board.cdf", lines);
    std::FILE* cdf = std::fopen(files.path("board.cdf").c_str(), "r");
    const bool ok = cdf != nullptr && board->loadCdf(files.folder().c_str(), cdf);
    if (cdf != nullptr) std::fclose(cdf);
    if (!ok) {
        board->unload();
        return nullptr;
    }
    board->reset();
    return board;
}

/// Records every music control the boards call, as text ("play 3", "atten 127", ...); a song
/// is named by its first byte.
class MusicRecorder {
public:
    MusicRecorder() {
        calls().clear();
        static constexpr MusicHost_s host = {
            [](const u8* song, std::size_t) { calls().push_back("play " + std::to_string(*song)); },
            [] { calls().push_back("stop"); },
            [] { calls().push_back("stopall"); },
            [] { calls().push_back("pause"); },
            [] { calls().push_back("resume"); },
            [](signed char level) { calls().push_back("atten " + std::to_string(level)); },
        };
        setMusicHost(&host);
    }
    ~MusicRecorder() { setMusicHost(nullptr); }
    /// The calls since the last take.
    std::vector<std::string> take() {
        std::vector<std::string> all;
        all.swap(calls());
        return all;
    }

private:
    static std::vector<std::string>& calls() {
        static std::vector<std::string> list;
        return list;
    }
};

/// Sound-library files for a board's WAVELORE line: two banks and `songs` songs, song n
/// holding the byte n.
inline std::string writeSoundFiles(const ScratchFolder& files, int songs) {
    files.write("samples.csmp", {'C', 'S', 'M', 'P', 0, 0, 0, 0});
    files.write("instruments.cins", {'C', 'I', 'N', 'S', 0, 0, 0, 0});
    std::string lines = "WAVELORE\nsamples.csmp\ninstruments.cins\n";
    for (int n = 0; n < songs; ++n) {
        const std::string name = "song" + std::to_string(n) + ".cmus";
        files.write(name, {static_cast<u8>(n)});
        lines += name + "\n";
    }
    return lines;
}
