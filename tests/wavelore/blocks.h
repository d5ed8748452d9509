// Small hand-made banks, songs and effects for the engine's tests.
#pragma once

#include "wavelore/wavelore.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace wltest {

using Bytes = std::vector<uint8_t>;

// Little-endian: put32 with 0x12345678 appends 78 56 34 12.
inline void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Overwrites four bytes in place, low byte first; b must already hold at + 4 bytes.
inline void set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A program under construction; instrument and track programs share the byte format.
struct Prog {
    Bytes bytes;
    Prog& raw(std::initializer_list<int> v) {
        for (int x : v) bytes.push_back(uint8_t(x));
        return *this;
    }
    // Emits seven bits per byte, low bits first, each byte with bit 7 set; 300 becomes 0xAC 0x82,
    // and 0 still gives one byte, 0x80, because the loop runs at least once.
    Prog& wait(uint32_t n) {
        do {
            bytes.push_back(uint8_t(0x80 | (n & 0x7F)));
            n >>= 7;
        } while (n != 0);
        return *this;
    }
    // Offset where the next byte will go, used to make relative targets.
    uint32_t here() const { return uint32_t(bytes.size()); }
};

// Instrument (and effect part) program opcodes.
struct Ins : Prog {
    // Re-declared so chained calls keep returning Ins&.
    Ins& raw(std::initializer_list<int> v) {
        Prog::raw(v);
        return *this;
    }
    Ins& end() { return op(0); }
    Ins& play() { return op(1); }
    // Opcode 2 with start and end as 16-bit little-endian values.
    Ins& loop(uint16_t start, uint16_t end) {
        op(2);
        put16(bytes, start);
        put16(bytes, end);
        return *this;
    }
    // Opcode 3, a level byte, then a 16-bit rate; a negative rate is stored in two's complement.
    Ins& volume(uint8_t level, int16_t rate) {
        op(3).bytes.push_back(level);
        put16(bytes, uint16_t(rate));
        return *this;
    }
    // Opcode 4 with a 32-bit pitch and a 32-bit rate; the tests pass 0x10000 as the pitch.
    Ins& pitch(int32_t pitch, int32_t rate) {
        op(4);
        put32(bytes, uint32_t(pitch));
        put32(bytes, uint32_t(rate));
        return *this;
    }
    // Opcode 5 followed by the count as one byte.
    Ins& repeat(int8_t n) { return op(5).op(uint8_t(n)); }
    Ins& next() { return op(6); }
    Ins& nop() { return op(7); }
    Ins& w(uint32_t n) {
        wait(n);
        return *this;
    }
    Ins& op(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
};

// Track program opcodes.
struct Trk : Prog {
    // Track opcodes are numbered apart from instrument ones: 3 is note here but volume in Ins.
    Trk& priority(uint8_t p) { return op(0).op(p); }
    Trk& pan(int8_t l, int8_t r) { return op(1).op(uint8_t(l)).op(uint8_t(r)); }
    Trk& instrument(uint8_t i) { return op(2).op(i); }
    Trk& note(uint8_t n) { return op(3).op(n); }
    Trk& release() { return op(4); }
    Trk& bend(int32_t bend, int32_t rate) {
        op(5);
        put32(bytes, uint32_t(bend));
        put32(bytes, uint32_t(rate));
        return *this;
    }
    Trk& repeat(int8_t n) { return op(6).op(uint8_t(n)); }
    Trk& next() { return op(7); }
    // CALL to an absolute position of this program.
    Trk& call(uint32_t target) {
        // The operand is relative to the byte after it: called at offset 10, here() is 11, so
        // call(0) stores 0 - 15 as 0xFFFFFFF1.
        op(8);
        put32(bytes, target - (here() + 4));
        return *this;
    }
    Trk& ret() { return op(9); }
    Trk& returnAll() { return op(10); }
    Trk& nop() { return op(11); }
    // Opcode 12 with a 32-bit value, which the banks tests read back through wl_getMood.
    Trk& mood(uint32_t v) {
        op(12);
        put32(bytes, v);
        return *this;
    }
    Trk& w(uint32_t n) {
        wait(n);
        return *this;
    }
    Trk& op(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
};

// rate and root are 16.16 Hz, so the defaults are 48000 Hz and 440 Hz; frames are signed 8-bit.
struct SampleDef {
    std::vector<int8_t> frames;
    uint32_t rate = 48000u << 16;
    uint32_t root = 440u << 16;
};

// Four tag bytes and a 32-bit count, eight bytes in all; tag must have at least four characters.
inline Bytes header(const char* tag, uint32_t count) {
    Bytes b(tag, tag + 4);
    put32(b, count);
    return b;
}

// Each entry takes 16 bytes (data offset from the bank's start, frame count, rate, root), and all
// frames follow the table; two 8-frame samples start at 40 and 48.
inline Bytes sampleBank(const std::vector<SampleDef>& samples) {
    Bytes b = header("CSMP", uint32_t(samples.size()));
    uint32_t data = 8 + 16 * uint32_t(samples.size());
    for (const SampleDef& s : samples) {
        put32(b, data);
        put32(b, uint32_t(s.frames.size()));
        put32(b, s.rate);
        put32(b, s.root);
        data += uint32_t(s.frames.size());
    }
    for (const SampleDef& s : samples)
        for (int8_t f : s.frames) b.push_back(uint8_t(f));
    return b;
}

struct InstrumentDef {
    uint32_t sample;
    Prog program;
    uint32_t release = 0;
};

// Twelve-byte entries of sample index, program offset and release, then the programs back to back.
inline Bytes instrumentBank(const std::vector<InstrumentDef>& instruments) {
    Bytes b = header("CINS", uint32_t(instruments.size()));
    uint32_t at = 8 + 12 * uint32_t(instruments.size());
    for (const InstrumentDef& i : instruments) {
        put32(b, i.sample);
        put32(b, at);
        put32(b, i.release);
        at += uint32_t(i.program.bytes.size());
    }
    for (const InstrumentDef& i : instruments)
        b.insert(b.end(), i.program.bytes.begin(), i.program.bytes.end());
    return b;
}

struct TrackDef {
    int8_t priority;
    Prog program;
};

// Five-byte entries (priority byte, then 32-bit program offset), so offsets after the first entry
// are not 4-byte aligned.
inline Bytes musicBlock(const std::vector<TrackDef>& tracks) {
    Bytes b = header("CMUS", uint32_t(tracks.size()));
    uint32_t at = 8 + 5 * uint32_t(tracks.size());
    for (const TrackDef& t : tracks) {
        b.push_back(uint8_t(t.priority));
        put32(b, at);
        at += uint32_t(t.program.bytes.size());
    }
    for (const TrackDef& t : tracks)
        b.insert(b.end(), t.program.bytes.begin(), t.program.bytes.end());
    return b;
}

struct PartDef {
    uint32_t sample;
    Prog program;
};

// Eight-byte entries of sample index and program offset, then the programs.
inline Bytes effectBlock(const std::vector<PartDef>& parts) {
    Bytes b = header("CSFX", uint32_t(parts.size()));
    uint32_t at = 8 + 8 * uint32_t(parts.size());
    for (const PartDef& p : parts) {
        put32(b, p.sample);
        put32(b, at);
        at += uint32_t(p.program.bytes.size());
    }
    for (const PartDef& p : parts)
        b.insert(b.end(), p.program.bytes.begin(), p.program.bytes.end());
    return b;
}

// Runs the engine over banks it keeps alive; every test starts from a fresh wl_initSized.
class Engine {
public:
    Engine(Bytes samples, Bytes instruments)
        : samples_(std::move(samples)), instruments_(std::move(instruments)) {
        // wl_resume runs before init, and the init result is kept in result for tests to check.
        wl_resume();
        result = wl_initSized(samples_.data(), samples_.size(), instruments_.data(),
                              instruments_.size());
        // Fetches pointers to the engine's voice, channel and track state, which tests read
        // directly.
        wl_getState(&voices, &channels, &tracks);
    }
    void play(const Bytes& song) { wl_playMusicSized(song.data(), song.size()); }
    // Pan defaults to 127 on both sides.
    void sfx(const Bytes& e, int8_t priority, int8_t l = 127, int8_t r = 127) {
        wl_playSFXSized(e.data(), e.size(), priority, l, r);
    }
    // Runs n ticks; block holds the last one's output.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) wl_update(block);
    }
    // Zero until the first tick; each wl_update writes into it.
    int16_t block[400] = {};
    int result = -1;
    Voice_s* voices = nullptr;
    Channel_s* channels = nullptr;
    Track_s* tracks = nullptr;

private:
    Bytes samples_;
    Bytes instruments_;
};

// Eight frames of a constant value, for mixer checks.
inline SampleDef flat(int8_t v, size_t n = 8) {
    // Only frames are set, so the default rate and root apply.
    return SampleDef{std::vector<int8_t>(n, v)};
}

} // namespace wltest
