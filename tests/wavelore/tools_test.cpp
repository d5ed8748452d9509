// The packer, the WAV reader and writer, and the reference song rendered by the tools.
#include "tools/wavelore/pack.h"
#include "tools/wavelore/text.h"
#include "tools/wavelore/wav.h"

#include <gtest/gtest.h>

#include <map>

using namespace wltools;

namespace {

// Packs text whose WAV files come from a map instead of the disk.
bool packText(const std::string& text, std::vector<PackOutput>& out, std::string& error,
              const std::map<std::string, std::vector<uint8_t>>& files = {}) {
    // The reader lambda stands in for the disk: pack hands it each WAV path and gets the map's
    // bytes, or false with a reason that the "missing.wav" case expects to find in pack's error as
    // "cannot open".
    auto reader = [&](const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
        const auto found = files.find(path);
        if (found == files.end()) {
            why = "cannot open " + path;
            return false;
        }
        // The stored bytes are assigned into the caller's vector, so the map, held by const
        // reference, serves every request unchanged.
        bytes = found->second;
        return true;
    };
    // Every test drives pack through this wrapper, so no test of the packer touches the file
    // system; an empty map makes every WAV reference fail.
    return pack(text, reader, out, error);
}

// Builds a WAV file with the library's own writer from a rate, a channel count and interleaved
// samples, so the packer and reader tests read files that encodeWav produced.
std::vector<uint8_t> wavOf(uint32_t rate, uint16_t channels, std::vector<int16_t> samples) {
    Wav w;
    w.rate = rate;
    w.channels = channels;
    w.samples = std::move(samples);
    return encodeWav(w);
}

// One source text declares all four kinds of output, and pack returns them in the order of their
// headings (samples, instruments, song, effect); each result is compared byte for byte, so any
// change to a format must update these tables.
TEST(WaveloreTools, PackerAssemblesPrograms) {
    const std::string text = R"(
        samples "s.csmp"
        sample beep data 1 -2 3 rate 22050.5 root 440
        instruments "i.cins"
        instrument bell beep
            volume 200 -256
            pitch 1.5 -1
        release:
            wait 130
            end
        song "m.cmus"
        track -112
            instrument bell
            note F#3
            wait 1
        again:
            wait 2
            call sub
            return all
        sub: # a routine shared by every track
            mood -1
            return
        track 5
            bend -0.5 0x10
            call again
        effect "e.csfx"
        part 7
            loop 2 9
    )";
    std::vector<PackOutput> out;
    std::string error;
    // ASSERT rather than EXPECT: without a successful pack, out may be short and the indexing
    // below would be invalid.
    ASSERT_TRUE(packText(text, out, error)) << error;
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].path, "s.csmp");
    const std::vector<uint8_t> samples = {'C',  'S',  'M', 'P', 1,    0, 0, 0,    24,
                                          0,    0,    0,   3,   0,    0, 0, 0,    0x80,
                                          0x22, 0x56, 0,   0,   0xB8, 1, 1, 0xFE, 3};
    EXPECT_EQ(out[0].bytes, samples);
    const std::vector<uint8_t> instruments = {
        'C',  'I',  'N',  'S',  1,  0,    0,    0,    0,    0,   0,    0,
        20,   0,    0,    0,    13, 0,    0,    0,    3,    200, 0x00, 0xFF, // volume 200 -256
        4,    0x00, 0x80, 0x01, 0,  0xFF, 0xFF, 0xFF, 0xFF,                  // pitch 1.5 -1
        0x82, 0x81, 0};                                                      // wait 130, end
    EXPECT_EQ(out[1].bytes, instruments);
    const std::vector<uint8_t> song = {
        'C', 'M',  'U',  'S',  2,    0,    0, 0, 0x90, 18, 0,    0,
        0,   5,    37,   0,    0,    0,    2, 0, 3,    54, 0x81, // instrument, note F#3, wait 1
        11,  0x82,                                  // again: a NOP keeps the two waits apart
        8,   1,    0,    0,    0,    10,            // call sub (+1), return all
        12,  0xFF, 0xFF, 0xFF, 0xFF, 9,             // sub: mood -1, return
        5,   0x00, 0x80, 0xFF, 0xFF, 0x10, 0, 0, 0, // bend -0.5 16
        8,   0xE4, 0xFF, 0xFF, 0xFF};               // call again (-28)
    EXPECT_EQ(out[2].bytes, song);
    const std::vector<uint8_t> effect = {'C', 'S', 'F', 'X', 1, 0, 0, 0, 7, 0, 0,
                                         0,   16,  0,   0,   0, 2, 2, 0, 9, 0};
    EXPECT_EQ(out[3].bytes, effect);
}

// Each case is a short source and a fragment its error must contain; the fragment starts with
// "line N:", so the reported line number is checked as well as the message.
TEST(WaveloreTools, PackerReportsTheLineAtFault) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"sample a data 1", "line 1: expected samples"},
        {"samples \"s\"\nsample a data 1 200", "line 2: sample data are values"},
        {"samples \"s\"\nsample a wav \"missing.wav\"", "line 2: missing.wav: cannot open"},
        {"samples \"s\"\nsample a wav \"bad.wav\"", "line 2: bad.wav: not a RIFF WAVE file"},
        {"samples \"s\"\nsample a data 1\nsample a data 2", "line 3: 'a' is defined twice"},
        {"samples \"s\"\nsample a data 1 root 0", "line 2: a rate or root"},
        {"samples \"s\"\nsample a data 1 from 5", "line 2: from is past"},
        {"instruments \"i\"\nvolume 1 1", "line 2: expected instrument before"},
        {"instruments \"i\"\ninstrument x nosuch", "line 2: unknown sample 'nosuch'"},
        {"instruments \"i\"\ninstrument x 0\nvolume 256 0", "line 3: volume: '256' is not"},
        {"instruments \"i\"\ninstrument x 0\nnote 5", "line 3: unknown instrument statement"},
        {"instruments \"i\"\ninstrument x 0\nloop 1", "line 3: loop takes 2 operands"},
        {"song \"m\"\ntrack 1\nnote H4", "line 3: note: 'H4' is not a note"},
        {"song \"m\"\ntrack 1\nnote 128", "line 3: note: '128' is not a note"},
        {"song \"m\"\ntrack 1\ninstrument piano", "line 3: instrument: unknown instrument"},
        {"song \"m\"\ntrack 1\ncall nowhere", "line 3: no label 'nowhere'"},
        {"song \"m\"\ntrack 1\nx:\nx:", "line 4: label 'x' is defined twice"},
        {"song \"m\"\ntrack 200", "line 2: track takes its priority"},
        {"song \"m\"\ntrack 1\nwait -1", "line 3: wait takes"},
        {"song m", "line 1: song takes the output file's name in quotes"},
        {"effect \"e\"\npart 0 1", "line 2: expected: part SAMPLE"},
        {"song \"m\"\ntrack 1\nmood \"x", "line 3: unterminated quote"},
    };
    // Only bad.wav exists, holding just the four bytes "RIFF", so missing.wav fails in the reader
    // lambda while bad.wav gets through it and fails in the WAV parser.
    const std::map<std::string, std::vector<uint8_t>> files = {{"bad.wav", {'R', 'I', 'F', 'F'}}};
    for (const auto& c : cases) {
        std::vector<PackOutput> out;
        std::string error;
        // Fresh out and error for every case, so one case's output or message cannot satisfy the
        // next case's checks.
        EXPECT_FALSE(packText(c.text, out, error, files)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(WaveloreTools, PackerTakesSamplesFromWavFiles) {
    // stereo.wav holds three stereo frames; loud.wav holds one mono frame at 96000 Hz, a rate pack
    // must refuse.
    const std::map<std::string, std::vector<uint8_t>> files = {
        {"stereo.wav", wavOf(22050, 2, {0x1000, 0x3000, -0x4000, -0x4000, 0x7F00, 0x7F00})},
        {"loud.wav", wavOf(96000, 1, {0})},
    };
    std::vector<PackOutput> out;
    std::string error;
    ASSERT_TRUE(packText("samples \"s\"\nsample a wav \"stereo.wav\" from 1 frames 1\n"
                         "sample b wav \"stereo.wav\" rate 11025",
                         out, error, files))
        << error;
    // Sample a keeps one frame, starting at frame 1 of stereo.wav; sample b keeps all three
    // frames, at the rate given in the text instead of the file's.
    const std::vector<uint8_t>& b = out[0].bytes;
    // An 8-byte head, 16 bytes for each of the two samples as in the first test, then a's single
    // frame and b's three frames, one byte each.
    ASSERT_EQ(b.size(), 8u + 32u + 1u + 3u);
    EXPECT_EQ(b[12], 1);    // a: one frame
    EXPECT_EQ(b[18], 0x22); // a: 22050 Hz, integer half
    EXPECT_EQ(b[34], 0x11); // b: 11025 Hz given in the text
    // Frame 1 of stereo.wav is (-0x4000, -0x4000); one 8-bit value of -0x40 is its high byte.
    EXPECT_EQ(int8_t(b[40]), -0x40);
    // b's first frame is (0x1000, 0x3000): their mean is 0x2000, whose high byte is 0x20, so the
    // two channels are mixed into one.
    EXPECT_EQ(int8_t(b[41]), 0x20);
    // The third frame (0x7F00, 0x7F00) becomes 0x7F, the highest 8-bit value.
    EXPECT_EQ(int8_t(b[43]), 0x7F);
    // Emptied before the second pack so that its result is judged on its own.
    out.clear();
    EXPECT_FALSE(packText("samples \"s\"\nsample a wav \"loud.wav\"", out, error, files));
    EXPECT_NE(error.find("below 65536"), std::string::npos) << error;
}

// Puts a 12-byte RIFF header with a zero size field before a body; the length argument is needed
// because the literal holds NUL bytes and would otherwise end at the first one.
std::vector<uint8_t> riff(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> b;
    for (char c : std::string("RIFF\0\0\0\0WAVE", 12)) b.push_back(uint8_t(c));
    for (uint8_t c : body) b.push_back(c);
    return b;
}

// Builds a 16-byte fmt chunk for a format tag, channel count and bit depth; the byte-rate field is
// left zero, and the accepted cases show the reader does not need it.
std::vector<uint8_t> fmtChunk(uint16_t tag, uint16_t channels, uint16_t bits) {
    // Integer division: 12 bits gives a block of 1 byte per channel, which keeps the 12-bit case
    // well formed until its sample size is refused.
    const uint8_t bytesPer = uint8_t(bits / 8 * channels);
    return {'f',
            'm',
            't',
            ' ',
            16,
            0,
            0,
            0,
            uint8_t(tag),
            uint8_t(tag >> 8),
            uint8_t(channels),
            0,
            0x80,
            0xBB,
            0,
            0,
            0,
            0,
            0,
            0,
            bytesPer,
            0,
            uint8_t(bits),
            0};
}

// Takes a by value and appends b to that copy, so both arguments can be temporaries.
std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    for (uint8_t c : b) a.push_back(c);
    return a;
}

TEST(WaveloreTools, WavReaderDecodesFormatsAndRefusesDamage) {
    // 8-bit WAV data are unsigned, so 0x00 is the lowest level: (0 - 128) shifted up by 8 gives
    // -0x8000.
    const std::vector<uint8_t> data8 = {'d', 'a', 't', 'a', 2, 0, 0, 0, 0x00, 0xFF};
    // Little-endian 0x923400; its top 16 bits 0x9234 read as signed give 0x9234 - 0x10000 =
    // -0x6DCC.
    const std::vector<uint8_t> data24 = {'d', 'a', 't', 'a', 3, 0, 0, 0, 0x00, 0x34, 0x92};
    // The float 0.5 times 32768 gives 16384.
    const std::vector<uint8_t> dataF = {'d', 'a', 't', 'a', 4, 0, 0, 0, 0, 0, 0, 0x3F}; // 0.5
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        int16_t first; // first sample, or 0 when refused
        const char* error;
    } cases[] = {
        {"8-bit", riff(concat(fmtChunk(1, 1, 8), data8)), -0x8000, nullptr},
        {"24-bit", riff(concat(fmtChunk(1, 1, 24), data24)), -0x6DCC, nullptr},
        {"float", riff(concat(fmtChunk(3, 1, 32), dataF)), 16384, nullptr},
        {"empty", {}, 0, "not a RIFF WAVE"},
        {"no data", riff(fmtChunk(1, 1, 16)), 0, "no data chunk"},
        {"no format", riff(data8), 0, "data chunk comes before"},
        {"compressed", riff(concat(fmtChunk(2, 1, 16), data8)), 0, "only PCM"},
        {"12-bit", riff(concat(fmtChunk(1, 1, 12), data8)), 0, "unsupported sample size"},
        {"no channels", riff(concat(fmtChunk(1, 0, 16), data8)), 0, "no channels"},
        {"chunk past the end", riff({'d', 'a', 't', 'a', 0xFF, 0xFF, 0, 0, 1}), 0, "runs past"},
        {"short format", riff({'f', 'm', 't', ' ', 2, 0, 0, 0, 1, 0}), 0, "too short"},
    };
    for (const auto& c : cases) {
        Wav wav;
        std::string error;
        const bool ok = parseWav(c.file.data(), c.file.size(), wav, error);
        // A case passes only when parseWav succeeds exactly for the cases with no expected error;
        // refused cases then must name the right fault.
        EXPECT_EQ(ok, c.error == nullptr) << c.name << ": " << error;
        if (ok)
            EXPECT_EQ(wav.samples.at(0), c.first) << c.name;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    // What the writer writes, the reader reads back.
    const std::vector<uint8_t> file = wavOf(48000, 2, {1, -2, 32767, -32768});
    Wav back;
    std::string error;
    ASSERT_TRUE(parseWav(file.data(), file.size(), back, error));
    EXPECT_EQ(back.rate, 48000u);
    EXPECT_EQ(back.samples, (std::vector<int16_t>{1, -2, 32767, -32768}));
}

TEST(WaveloreTools, NoteNamesAndNumbers) {
    const struct {
        const char* text;
        int64_t value; // -1 when refused
    } cases[] = {{"A4", 69},   {"C4", 60},  {"C-1", 0},   {"G9", 127}, {"Bb2", 46}, {"E#4", 65},
                 {"Cb-1", -1}, {"G#9", -1}, {"127", 127}, {"128", -1}, {"c4", 60},  {"X1", -1}};
    for (const auto& c : cases) {
        int64_t v = -1;
        const bool ok = parseNote(c.text, v);
        // A refused note counts as -1 whatever parseNote left in v.
        EXPECT_EQ(ok ? v : -1, c.value) << c.text;
    }
}

// The reference song as wlpack and wlrender made it at build time (see reference.wlt).
TEST(WaveloreTools, ReferenceSongRendersAsWritten) {
    std::vector<uint8_t> bytes;
    std::string error;
    // WAVELORE_REFERENCE_WAV is the path of the file rendered during the build, so this test
    // checks the whole tool chain's output rather than calling the renderer.
    ASSERT_TRUE(readFile(WAVELORE_REFERENCE_WAV, bytes, error)) << error;
    Wav wav;
    ASSERT_TRUE(parseWav(bytes.data(), bytes.size(), wav, error)) << error;
    ASSERT_EQ(wav.rate, 48000u);
    ASSERT_EQ(wav.channels, 2u);
    // 192 ticks of song, and the tick in which it ends.
    ASSERT_EQ(wav.frames(), 193u * 200u);
    // Samples are interleaved: frame f's left value is at 2f and its right value at 2f + 1.
    auto left = [&](size_t f) { return wav.samples[2 * f]; };
    auto right = [&](size_t f) { return wav.samples[2 * f + 1]; };
    // Flat sample 100: full volume and level give gain 62, half volume 31.
    for (size_t tick = 0; tick < 193; ++tick) {
        // Each of the 193 ticks covers 200 frames; the left channel must equal organ plus effect
        // exactly in every frame: 6200 before tick 24, 3100 through tick 35, silence after, plus
        // 3100 at ticks 60 and 61.
        const int16_t organ = tick < 24 ? 6200 : tick < 36 ? 3100 : 0;
        const int16_t effect = tick == 60 || tick == 61 ? 3100 : 0;
        for (size_t f = tick * 200; f < tick * 200 + 200; ++f)
            ASSERT_EQ(left(f), organ + effect) << "frame " << f;
    }
    // The square wave of +-50 sounds at +-3100, changing sign every 4 frames at A4 and
    // every 2 frames an octave up.
    for (size_t tick = 0; tick < 192; ++tick) {
        const int16_t effect = tick == 60 || tick == 61 ? 3100 : 0;
        int changes = 0;
        for (size_t f = tick * 200; f < tick * 200 + 200; ++f) {
            // Removing the effect leaves only the square wave, which must sit at exactly +3100 or
            // -3100.
            const int16_t v = int16_t(right(f) - effect);
            ASSERT_TRUE(v == 3100 || v == -3100) << "frame " << f;
            // Sign changes are counted only inside the tick, so a change between two ticks is not
            // counted; 200 frames changing every 4 give about 49 and every 2 about 99.
            if (f > tick * 200 && (v > 0) != (right(f - 1) - effect > 0)) ++changes;
        }
        // The octave alternates every 48 ticks: ticks 48 to 95 and 144 to 191 are an octave up.
        const bool octaveUp = (tick / 48) % 2 == 1;
        EXPECT_NEAR(changes, octaveUp ? 99 : 49, 1) << "tick " << tick;
    }
    // In the closing tick the right channel must be silent.
    for (size_t f = 192 * 200; f < 193 * 200; ++f) ASSERT_EQ(right(f), 0);
}

} // namespace
