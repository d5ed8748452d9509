// Banks, songs and effects for the sound output's tests, and small helpers.
#pragma once

#include "hostmix/hostmix.h"
#include "tests/wavelore/blocks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace hmtest {

using wltest::Bytes;

// One sample of constant level, one instrument that loops it at full volume.
struct Content {
    Bytes samples;
    Bytes instruments;
    Bytes song;   // one track holding note 69 for a long time
    Bytes effect; // one part looping the sample at unit pitch
    Content() {
        using namespace wltest;
        samples = sampleBank({flat(40, 64)});
        Ins prog;
        prog.volume(127, 0).loop(0, 64).w(100000).end();
        instruments = instrumentBank({{0, prog}});
        Trk t;
        t.note(69).w(100000).nop();
        song = musicBlock({{1, t}});
        Ins part;
        part.volume(127, 0).pitch(0x10000, 0).loop(0, 64).w(100000).end();
        effect = effectBlock({{0, part}});
    }
};

inline const Content& content() {
    static const Content c;
    return c;
}

// Any non-null window handle.
inline void* window() {
    static int handle;
    return &handle;
}

// Opens Hostmix on the given device with the test banks.
inline hm_HRESULT openOn(const char* device) {
    hm_setDevice(device);
    const Content& c = content();
    return hm_initSized(window(), c.samples.data(), c.samples.size(), c.instruments.data(),
                        c.instruments.size());
}

inline unsigned ticks() {
    unsigned t = 0;
    hm_getState(nullptr, nullptr, nullptr, nullptr, &t, nullptr, nullptr);
    return t;
}

inline int isOpen() {
    int open = 0;
    hm_getState(nullptr, nullptr, nullptr, &open, nullptr, nullptr, nullptr);
    return open;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    return bytes;
}

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

inline bool fileExists(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// A fresh path in the test's temporary folder.
inline std::string tempPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/hostmix_" +
                       std::to_string(long(getpid())) + "_" + name;
    std::remove(path.c_str());
    return path;
}

} // namespace hmtest
