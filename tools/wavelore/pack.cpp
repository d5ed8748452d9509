/*
 * Reads the packer's lines one by one and builds one output block per section. A section header
 * closes the previous section, which appends its block to outputs, and then starts a new one.
 * Lines inside a section go to sample for a sample bank, or to program for instruments, songs and
 * effects. Program lines are assembled into one Assembler region while entries_ records where each
 * entry starts. close then prepends a tag, a count and a fixed-width header per entry, shifting
 * each start past the headers. Sample and instrument names persist across sections, so a later
 * section can refer to an earlier bank.
 */
#include "tools/wavelore/pack.h"

#include "tools/wavelore/assembler.h"
#include "tools/wavelore/wav.h"
#include "wavelore/wavelore.h"

#include <cctype>
#include <cmath>
#include <memory>
#include <set>

namespace wltools {

namespace {

constexpr size_t mMAX_SAMPLES = WL_MAX_SAMPLES;
// Frame counts beyond this are rejected only after from and frames have trimmed the sample.
constexpr size_t mMAX_FRAMES = 65535;
constexpr size_t mMAX_PARTS = 16;
constexpr size_t mMAX_TRACKS = 16;

// Little-endian, like every header field written here.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string at(const Line& line) {
    return "line " + std::to_string(line.number) + ": ";
}

// rate and root are in 16.16 hertz, the form that hertz and the wav path produce.
struct Sample {
    std::vector<int8_t> frames;
    uint32_t rate;
    uint32_t root;
};

// An entry of an instrument bank, a song or an effect: where its program starts, plus
// the entry's own fields.
struct Entry {
    // Offset within the assembler's bytes; close adds the header size when writing it.
    uint32_t start;
    uint32_t value; // sample index, or a track's priority byte
    // Counted from start, not from the block's beginning, and written by close unchanged.
    uint32_t release;
    bool hasRelease;
};

enum class Section { None, Samples, Instruments, Song, Effect };

class Packer {
public:
    Packer(const FileReader& reader, std::vector<PackOutput>& outputs)
        : reader_(reader), outputs_(outputs) {}

    // Stops at the first failing line; blocks of sections already closed stay in outputs.
    bool run(const std::vector<Line>& lines, std::string& error) {
        for (const Line& line : lines)
            if (!dispatch(line, error)) return false;
        return close(error);
    }

private:
    bool dispatch(const Line& line, std::string& error) {
        const std::string word = lower(line.tokens[0].text);
        if (word == "samples" || word == "instruments" || word == "song" || word == "effect") {
            // The previous section is written out before this header's own tokens are checked.
            if (!close(error)) return false;
            if (line.tokens.size() != 2 || !line.tokens[1].quoted) {
                error = at(line) + word + " takes the output file's name in quotes";
                return false;
            }
            path_ = line.tokens[1].text;
            section_ = word == "samples"       ? Section::Samples
                       : word == "instruments" ? Section::Instruments
                       : word == "song"        ? Section::Song
                                               : Section::Effect;
            const ProgramKind kind =
                section_ == Section::Song ? ProgramKind::Track : ProgramKind::Instrument;
            // Each section gets a fresh assembler, so labels never reach across sections; a
            // samples section gets one too but never feeds it.
            assembler_ = std::make_unique<Assembler>(kind, &instrumentNames_);
            entries_.clear();
            samples_.clear();
            // Names need only be unique within a section. sampleNames_ and instrumentNames_ keep
            // their entries, and a repeated name in a later bank overwrites the earlier index.
            bankNames_.clear();
            return true;
        }
        switch (section_) {
        case Section::None:
            error = at(line) + "expected samples, instruments, song or effect";
            return false;
        case Section::Samples: return sample(line, error);
        case Section::Instruments: return program(line, "instrument", error);
        case Section::Song: return program(line, "track", error);
        case Section::Effect: return program(line, "part", error);
        }
        return false;
    }

    bool hertz(const Line& line, size_t i, uint32_t& out, std::string& error) {
        double hz;
        if (i >= line.tokens.size() || !parseHertz(line.tokens[i].text, hz) || hz <= 0.0 ||
            hz >= 65536.0) {
            error = at(line) + "a rate or root is a frequency above 0 and below 65536 Hz";
            return false;
        }
        // Hertz become 16.16 fixed point, so 440 Hz gives 28835840.
        out = uint32_t(std::llround(hz * 65536.0));
        // A tiny positive frequency that rounds to zero is kept at the smallest step instead.
        if (out == 0) out = 1;
        return true;
    }

    bool sample(const Line& line, std::string& error) {
        const auto& t = line.tokens;
        if (lower(t[0].text) != "sample" || t.size() < 3) {
            error = at(line) + "expected: sample NAME wav \"FILE\" ... or sample NAME data ...";
            return false;
        }
        // The defaults are a 48000 Hz rate and a 440 Hz root, both in 16.16.
        Sample s{{}, 48000u << 16, 440u << 16};
        size_t i = 3;
        const std::string kind = lower(t[2].text);
        if (kind == "wav") {
            if (t.size() < 4 || !t[3].quoted) {
                error = at(line) + "wav takes a file name in quotes";
                return false;
            }
            std::vector<uint8_t> bytes;
            Wav wav;
            std::string why;
            if (!reader_(t[3].text, bytes, why) ||
                !parseWav(bytes.data(), bytes.size(), wav, why)) {
                error = at(line) + t[3].text + ": " + why;
                return false;
            }
            s.frames = toMono8(wav);
            // Checked because rate << 16 must fit in 32 bits.
            if (wav.rate >= 65536) {
                error = at(line) + t[3].text + ": the sample rate must be below 65536 Hz";
                return false;
            }
            s.rate = wav.rate << 16;
            i = 4;
        } else if (kind == "data") {
            int64_t v;
            // Data values run until the first token that is not an integer; the tokens after it
            // are read as key-value options.
            for (; i < t.size() && parseInteger(t[i].text, v); ++i) {
                if (v < -128 || v > 127) {
                    error = at(line) + "sample data are values from -128 to 127";
                    return false;
                }
                s.frames.push_back(int8_t(v));
            }
        } else {
            error = at(line) + "a sample is made from wav \"FILE\" or data VALUES";
            return false;
        }
        int64_t from = 0, frames = -1;
        // Options come in key-value pairs, and a key with no value after it fails.
        for (; i < t.size(); i += 2) {
            const std::string key = lower(t[i].text);
            bool ok = i + 1 < t.size();
            if (ok && key == "rate")
                ok = hertz(line, i + 1, s.rate, error);
            else if (ok && key == "root")
                ok = hertz(line, i + 1, s.root, error);
            else if (ok && key == "from")
                ok = parseInteger(t[i + 1].text, from) && from >= 0;
            else if (ok && key == "frames")
                ok = parseInteger(t[i + 1].text, frames) && frames >= 0;
            else
                ok = false;
            if (!ok) {
                // hertz may already have set a specific message; the generic one is written only
                // when error is still empty.
                if (error.empty()) error = at(line) + "unexpected '" + t[i].text + "'";
                return false;
            }
        }
        if (size_t(from) > s.frames.size()) {
            error = at(line) + "from is past the sample's end";
            return false;
        }
        // from trims first, then frames caps what is left. With 1000 frames, from 100 and frames
        // 50 keep frames 100 to 149.
        s.frames.erase(s.frames.begin(), s.frames.begin() + from);
        if (frames >= 0 && size_t(frames) < s.frames.size()) s.frames.resize(size_t(frames));
        // Checked after trimming, so a long WAV can be cut down to fit.
        if (s.frames.size() > mMAX_FRAMES) {
            error = at(line) + "a sample holds at most 65535 frames (use from and frames)";
            return false;
        }
        if (samples_.size() == mMAX_SAMPLES) {
            error = at(line) + "a sample bank holds at most " + std::to_string(mMAX_SAMPLES) +
                    " samples";
            return false;
        }
        // The index is the sample's position in the bank, taken before push_back.
        if (!name(line, t[1].text, uint32_t(samples_.size()), sampleNames_, error)) return false;
        samples_.push_back(s);
        return true;
    }

    bool name(const Line& line, const std::string& n, uint32_t index, Names& names,
              std::string& error) {
        // bankNames_ catches a name repeated among the samples or instruments of the current
        // section.
        if (!bankNames_.insert(n).second) {
            error = at(line) + "'" + n + "' is defined twice";
            return false;
        }
        names[n] = index;
        return true;
    }

    // A line of an instrument bank, a song or an effect: a new entry (head), or a statement
    // of the current entry's program.
    bool program(const Line& line, const char* head, std::string& error) {
        const auto& t = line.tokens;
        const std::string word = lower(t[0].text);
        // The head word starts a new entry; every other line belongs to the last entry.
        if (word == head) return entry(line, error);
        if (entries_.empty()) {
            error = at(line) + "expected " + head + " before program statements";
            return false;
        }
        // Checked before the assembler sees the line, so "release:" is never taken as a label.
        if (section_ == Section::Instruments && word == "release:" && t.size() == 1) {
            // mark flushes a pending wait first, and release counts from the entry's start; start
            // 20 and position 26 give 6.
            entries_.back().release = assembler_->mark() - entries_.back().start;
            entries_.back().hasRelease = true;
            return true;
        }
        return assembler_->statement(line, error);
    }

    bool entry(const Line& line, std::string& error) {
        const auto& t = line.tokens;
        Entry e{0, 0, 0, false};
        int64_t v = 0;
        if (section_ == Section::Song) {
            if (t.size() != 2 || !parseInteger(t[1].text, v) || v < -128 || v > 127) {
                error = at(line) + "track takes its priority, -128 to 127";
                return false;
            }
            if (entries_.size() == mMAX_TRACKS) {
                error = at(line) + "a song has at most 16 tracks";
                return false;
            }
            // The priority is kept as its low byte, so -1 becomes 0xFF.
            e.value = uint32_t(v) & 0xFF;
        } else {
            const size_t want = section_ == Section::Instruments ? 3 : 2;
            if (t.size() != want) {
                error = at(line) + (section_ == Section::Instruments
                                        ? "expected: instrument NAME SAMPLE"
                                        : "expected: part SAMPLE");
                return false;
            }
            const std::string& ref = t.back().text;
            // A sample name wins; otherwise a number is taken as a raw index, not checked against
            // the bank's size.
            if (sampleNames_.count(ref) != 0)
                e.value = sampleNames_.at(ref);
            else if (parseInteger(ref, v) && v >= 0 && v <= UINT32_MAX)
                e.value = uint32_t(v);
            else {
                error = at(line) + "unknown sample '" + ref + "'";
                return false;
            }
            if (section_ == Section::Effect && entries_.size() == mMAX_PARTS) {
                error = at(line) + "an effect has at most 16 parts";
                return false;
            }
            // An instrument's index is its position among the entries, which is the order close
            // writes them in.
            if (section_ == Section::Instruments &&
                !name(line, t[1].text, uint32_t(entries_.size()), instrumentNames_, error))
                return false;
        }
        // The previous instrument is ended only once the new head is valid. This happens before
        // the new start is taken, so that instrument's END lies before this entry.
        if (!closeEntry()) return false;
        e.start = assembler_->mark();
        entries_.push_back(e);
        return true;
    }

    // An instrument without a release position gets an END to be released to.
    bool closeEntry() {
        // Only instruments get this; songs and effects end as written.
        if (section_ != Section::Instruments || entries_.empty() || entries_.back().hasRelease)
            return true;
        Line end{0, {Token{"end", false}}};
        std::string unused;
        // Release points at the END about to be written, so a released instrument goes straight to
        // it.
        entries_.back().release = assembler_->mark() - entries_.back().start;
        return assembler_->statement(end, unused);
    }

    bool close(std::string& error) {
        if (section_ == Section::None) return true;
        const Section section = section_;
        // Cleared first, so a later call to close does nothing for this section.
        section_ = Section::None;
        std::vector<uint8_t> b;
        if (section == Section::Samples) {
            b = {'C', 'S', 'M', 'P'};
            put32(b, uint32_t(samples_.size()));
            // Sample data starts after the 8-byte tag and count and a 16-byte header per sample.
            // Two samples of 100 and 50 frames put their data at 40 and 140.
            uint32_t data = 8 + 16 * uint32_t(samples_.size());
            for (const Sample& s : samples_) {
                put32(b, data);
                put32(b, uint32_t(s.frames.size()));
                put32(b, s.rate);
                put32(b, s.root);
                data += uint32_t(s.frames.size());
            }
            for (const Sample& s : samples_)
                for (int8_t f : s.frames) b.push_back(uint8_t(f));
        } else {
            // closeEntry only acts in the instruments section, so section_ is restored around the
            // call.
            section_ = section;
            closeEntry();
            section_ = Section::None;
            // finish resolves labels over the whole region, so a call may target any entry of the
            // section.
            if (!assembler_->finish(error)) return false;
            const char* tag = section == Section::Instruments ? "CINS"
                              : section == Section::Song      ? "CMUS"
                                                              : "CSFX";
            // Bytes per header entry: sample, start and release for instruments; a priority byte
            // and start for tracks; sample and start for parts.
            const uint32_t width = section == Section::Instruments ? 12
                                   : section == Section::Song      ? 5
                                                                   : 8;
            b.assign(tag, tag + 4);
            put32(b, uint32_t(entries_.size()));
            // Program bytes follow the headers. Three tracks give a base of 8 + 15 = 23, so a
            // track starting at 0 is written as 23.
            const uint32_t base = 8 + width * uint32_t(entries_.size());
            for (const Entry& e : entries_) {
                if (section == Section::Song) {
                    b.push_back(uint8_t(e.value));
                    put32(b, base + e.start);
                } else {
                    put32(b, e.value);
                    put32(b, base + e.start);
                    if (section == Section::Instruments) put32(b, e.release);
                }
            }
            b.insert(b.end(), assembler_->bytes().begin(), assembler_->bytes().end());
        }
        // Stored under the name the section header gave, in the order the sections appear.
        outputs_.push_back(PackOutput{path_, std::move(b)});
        return true;
    }

    const FileReader& reader_;
    std::vector<PackOutput>& outputs_;
    Section section_ = Section::None;
    std::string path_;
    std::unique_ptr<Assembler> assembler_;
    std::vector<Entry> entries_;
    std::vector<Sample> samples_;
    Names sampleNames_;
    Names instrumentNames_;
    std::set<std::string> bankNames_;
};

} // namespace

bool pack(const std::string& text, const FileReader& readFile, std::vector<PackOutput>& outputs,
          std::string& error) {
    std::vector<Line> lines;
    if (!splitLines(text, lines, error)) return false;
    Packer packer(readFile, outputs);
    return packer.run(lines, error);
}

} // namespace wltools
