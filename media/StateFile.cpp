// Save-state files: a header text, the console's timing block, the cartridge title, then one
// chunk per chip in a fixed order and the board's chunk last.
#include "media/StateFile.h"

#include "common/Record.h"
#include "core/Console.h"
#include "media/VectorStream.h"
#include "sound/SoundHost.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// The header text with its NUL. Any other version text is refused.
constexpr char mHEADER[] = "Quillmark [Save State] Core <0.9.6.3>";
constexpr char mSYNTHESIS_TAG[] = "SYNTH";
// frameCount, lineCount, totalClocks, lineClock, totalTicks, tickRemainder.
constexpr std::size_t mTIMING_SIZE = 24;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

/// Reads and checks what precedes the chunks: the header, the timing block (decoded into the
/// six counters) and the title, which must be the inserted cartridge's. Nothing is changed.
bool readHead(std::FILE* file, const char* title, u32* counters) {
    char header[sizeof mHEADER];
    if (std::fread(header, 1, sizeof header, file) != sizeof header ||
        std::memcmp(header, mHEADER, sizeof header) != 0)
        return false;
    u8 timing[mTIMING_SIZE];
    if (std::fread(timing, 1, mTIMING_SIZE, file) != mTIMING_SIZE) return false;
    RecordReader r(timing);
    for (int i = 0; i < 6; ++i) counters[i] = r.get32();
    // The line's clock and the tick remainder have fixed ranges; outside them the line loop
    // would count wrongly from then on.
    if (counters[3] >= mLINE_CLOCKS || counters[5] >= 4) return false;
    const std::size_t titleSize = std::strlen(title) + 1;
    char saved[256];
    return std::fread(saved, 1, titleSize, file) == titleSize &&
           std::memcmp(saved, title, titleSize) == 0;
}

} // namespace

bool Console::saveState(std::FILE* file) {
    if (!bus->hasCart() || !loaded || file == nullptr) return false;
    u8 timing[mTIMING_SIZE];
    RecordWriter w(timing);
    for (u32 v : {frameCount, lineCount, totalClocks, lineClock, totalTicks, tickRemainder})
        w.put32(v);
    const char* title = board->getName();
    const std::size_t titleSize = std::strlen(title) + 1;
    return w.complete() && std::fwrite(mHEADER, 1, sizeof mHEADER, file) == sizeof mHEADER &&
           std::fwrite(timing, 1, sizeof timing, file) == sizeof timing &&
           std::fwrite(title, 1, titleSize, file) == titleSize && bus->saveState(file) &&
           sally->saveState(file) && maria->saveState(file) && riot->saveState(file) &&
           tia->saveState(file) && xboard->saveState(file) && board->saveState(file) &&
           (!controllerPorts.isLive() || controllerPorts.saveState(file)) && saveSynthesis(file);
}

void Console::soundChips(Pokey* chips[3]) {
    chips[0] = xboard->getPokey();
    chips[1] = board->getPokey(0);
    chips[2] = board->getPokey(1);
}

// The sound chips' synthesis closes the state: the length of its record, which chips it
// holds, then the TIA's and each POKEY's. Without it the sound restarts from the registers.
bool Console::saveSynthesis(std::FILE* file) {
    Pokey* chips[3];
    soundChips(chips);
    SoundLockGuard lock; // the sound thread must not move on while the record is taken
    std::size_t size = 1 + tia->synthesisSize();
    u8 present = 0;
    for (int i = 0; i < 3; ++i) {
        if (chips[i] == nullptr) continue;
        present |= static_cast<u8>(1 << i);
        size += chips[i]->synthesisSize();
    }
    std::vector<u8> record(size);
    RecordWriter w(record.data(), size);
    w.put8(present);
    tia->saveSynthesis(w);
    for (Pokey* chip : chips)
        if (chip != nullptr) chip->saveSynthesis(w);
    u8 length[4];
    RecordWriter l(length);
    l.put32(static_cast<u32>(size));
    return w.complete() && writeChunkTag(mSYNTHESIS_TAG, file) &&
           std::fwrite(length, 1, 4, file) == 4 &&
           std::fwrite(record.data(), 1, size, file) == size;
}

bool Console::loadSynthesis(std::FILE* file) {
    // An older state ends here; one saved with a device in a jack that now holds none still
    // has the devices' chunk here. Either way the sound restarts from the registers.
    const int next = std::fgetc(file);
    if (next == EOF) return !std::ferror(file);
    if (next != mSYNTHESIS_TAG[0]) return true;
    u8 length[4];
    if (std::ungetc(next, file) == EOF || !readChunkTag(mSYNTHESIS_TAG, file) ||
        std::fread(length, 1, 4, file) != 4)
        return false;
    const u32 size = RecordReader(length).get32();
    // The queues hold at most 16384 writes of 10 bytes each.
    if (size == 0 || size > (1u << 20)) return false;
    std::vector<u8> record(size);
    if (std::fread(record.data(), 1, size, file) != size) return false;
    Pokey* chips[3];
    soundChips(chips);
    RecordReader r(record.data(), size);
    const u8 present = r.get8();
    for (int i = 0; i < 3; ++i)
        if ((chips[i] != nullptr) != ((present >> i & 1) != 0)) return false;
    SoundLockGuard lock;
    bool loaded = tia->loadSynthesis(r);
    for (Pokey* chip : chips) loaded = loaded && (chip == nullptr || chip->loadSynthesis(r));
    return loaded && r.complete();
}

// The devices that answer within the frame keep their state in a chunk after the board's,
// written only while one is plugged in. A file from a run without one goes on with another
// chunk or ends there: the devices then start afresh.
bool Console::loadPortsState(std::FILE* file) {
    if (!controllerPorts.isLive()) return true;
    const int next = std::fgetc(file);
    if (next == EOF && std::ferror(file)) return false;
    if (next != EOF && std::ungetc(next, file) == EOF) return false;
    if (next != 'P') {
        controllerPorts.resetDevices();
        return true;
    }
    return controllerPorts.loadState(file);
}

bool Console::applyState(const u32* counters, std::FILE* file) {
    reset();
    frameCount = counters[0];
    lineCount = counters[1];
    totalClocks = counters[2];
    lineClock = counters[3];
    totalTicks = counters[4];
    tickRemainder = counters[5];
    const bool restored = bus->loadState(file) && sally->loadState(file) &&
                          maria->loadState(file) && riot->loadState(file) && tia->loadState(file) &&
                          xboard->loadState(file) && board->loadState(file) &&
                          loadPortsState(file) && loadSynthesis(file);
    bus->syncPages(); // the board's banks and the module's windows as restored
    return restored;
}

bool Console::loadState(std::FILE* file) {
    if (!bus->hasCart() || !loaded || file == nullptr) return false;
    u32 counters[6];
    if (!readHead(file, board->getName(), counters)) return false;
    // A file can still fail inside a chunk, after the machine has begun to change. So that a
    // damaged file never costs the running game, the machine is kept first (with the picture
    // and the light-pen targets, which the state does not hold) and put back on failure.
    // The snapshot stays in memory, in a buffer kept between loads: run-ahead and rewind load
    // states every frame.
    thread_local std::vector<u8> snapshotBytes;
    FilePtr snapshot(openVectorWriter(snapshotBytes));
    if (!snapshot || !saveState(snapshot.get()) ||
        std::fwrite(frameBuffer.get(), 1, mFRAME_BUFFER_SIZE, snapshot.get()) !=
            mFRAME_BUFFER_SIZE ||
        std::fwrite(pens, sizeof pens, 1, snapshot.get()) != 1 || std::fflush(snapshot.get()) != 0)
        return false;
    stopSoundLibrary();
    if (applyState(counters, file)) return true;

    stopSoundLibrary();
    FilePtr reread(fmemopen(snapshotBytes.data(), snapshotBytes.size(), "rb"));
    const bool restored =
        reread && readHead(reread.get(), board->getName(), counters) &&
        applyState(counters, reread.get()) &&
        std::fread(frameBuffer.get(), 1, mFRAME_BUFFER_SIZE, reread.get()) == mFRAME_BUFFER_SIZE &&
        std::fread(pens, sizeof pens, 1, reread.get()) == 1;
    if (!restored) reset(); // the machine cannot be put back: it restarts from power-on
    return false;
}

bool saveStateFile(Console& console, const std::string& path) {
    namespace fs = std::filesystem;
    if (!console.isLoaded() || path.empty()) return false;
    // The temporary file sits beside the target, so the final rename stays on one volume.
    const std::string temporary = path + ".part";
    FilePtr file(std::fopen(temporary.c_str(), "wb"));
    if (!file) return false;
    bool ok =
        console.saveState(file.get()) && std::fflush(file.get()) == 0 && !std::ferror(file.get());
    ok = std::fclose(file.release()) == 0 && ok;
    std::error_code error;
    if (ok) fs::rename(temporary, path, error);
    if (!ok || error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

bool loadStateFile(Console& console, const std::string& path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    return file && console.loadState(file.get());
}
