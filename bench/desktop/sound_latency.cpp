// sound_latency: how long a TIA register write takes to reach the sound device's play
// cursor, through the same path the desktop program uses (event queue, Hostmix's timer,
// ring and looping buffer, SDL2). Frames are paced at 60 per second; every two seconds the
// host turns channel 0's volume up (after a frame, as a game would inside it) and watches
// the device's buffer until the tone is written and then until it is under the play cursor. Run it
// with SDL_AUDIODRIVER=dummy on a machine without sound. An argument sets the seconds to run
// (62 by default), a second one the device ("sdl", the default, or "null", whose cursors
// follow the clock exactly); at the end it reports how often the device ran past what was
// written.
#include "core/Console.h"
#include "hostmix/Internals.h"
#include "hostmix/hostmix.h"
#include "media/ImageLoader.h"
#include "sound/SoundHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A 32K image whose program is one endless jump: the machine runs, the TIA is all we hear.
std::vector<unsigned char> idleImage() {
    std::vector<unsigned char> rom(32768, 0xEA);
    rom[0] = 0x4C; // JMP $8000
    rom[1] = 0x00;
    rom[2] = 0x80;
    for (int vector = 0x7FFA; vector < 0x8000; vector += 2) {
        rom[vector] = 0x00;
        rom[vector + 1] = 0x80;
    }
    return rom;
}

// Whether `bytes` of the device's buffer from `start` on hold any sound.
bool soundIn(const unsigned char* samples, uint32_t start, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i)
        if (samples[(start + i) % hostmix::mBUFFER_BYTES]) return true;
    return false;
}

enum class Reached { Nowhere, Buffer, PlayCursor };

// How far the tone has come: written ahead of the device's write cursor, or under its play
// cursor (the block just played).
Reached toneReached() {
    hostmix::SoundDevice* device = hostmix::openDevice();
    uint32_t play = 0, write = 0;
    if (!device || !device->cursors(play, write)) return Reached::Nowhere;
    const unsigned char* samples = device->data();
    const uint32_t block = hostmix::mBLOCK_BYTES;
    if (soundIn(samples, play + hostmix::mBUFFER_BYTES - block, block)) return Reached::PlayCursor;
    if (soundIn(samples, write, 24 * block)) return Reached::Buffer;
    return Reached::Nowhere;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (double v : values) sum += v;
    std::printf("%s: %zu onsets, mean %.1f ms, min %.1f ms, median %.1f ms, max %.1f ms\n", what,
                values.size(), sum / static_cast<double>(values.size()), values.front(),
                values[values.size() / 2], values.back());
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 62;
    const char* deviceName = argc > 2 ? argv[2] : "sdl";
    if (seconds < 4 || argc > 3 || hm_setDevice(deviceName) != 0) {
        std::fprintf(stderr, "usage: sound_latency [SECONDS (at least 4) [sdl|null]]\n");
        return 2;
    }
    // The desktop program's priority (host/qt/main.cpp), which SDL's audio thread inherits.
    if (setpriority(PRIO_PROCESS, 0, -10) != 0) {
        // kept at the normal one
    }
    Console console;
    std::vector<unsigned char> rom = idleImage();
    std::FILE* file = std::tmpfile();
    const bool written = file && std::fwrite(rom.data(), 1, rom.size(), file) == rom.size();
    if (file) std::rewind(file);
    const bool loaded = written && loadBin(console, file);
    if (file) std::fclose(file);
    if (!loaded) return 1;

    static constexpr SoundHost_s host = {
        [] { hm_getMutex(); },
        [] { hm_giveMutex(); },
        [](SoundRenderCall call) { hm_setRenderCall(call); },
    };
    setSoundHost(&host);
    int window = 0;
    if (hm_init(&window, console.getSampleBank(), console.getInstrumentBank()) < 0) {
        std::fprintf(stderr, "sound_latency: no sound device\n");
        return 1;
    }
    console.registerAudio();

    Bus& bus = console.getBus();
    bus.write(0x15, 4);    // AUDC0: pure tone
    bus.write(0x17, 0x08); // AUDF0
    bus.write(0x19, 0);    // AUDV0: silent for now

    std::vector<double> latencies;
    std::vector<double> buffered;
    const auto period = std::chrono::nanoseconds(1000000000 / 60);
    auto due = Clock::now();
    const auto started = due;
    unsigned int ticksAtStart = 0;
    hm_getState(nullptr, nullptr, nullptr, nullptr, &ticksAtStart, nullptr, nullptr);
    Clock::time_point onset{};
    bool waiting = false;
    bool seenInBuffer = false;
    // How late the frame after each onset started: the write waits for it, so a busy machine
    // that delays the frame loop delays the sound by as much.
    std::vector<double> frameLate;
    bool afterOnset = false;
    for (int frame = 1; frame <= 60 * seconds; ++frame) {
        if (afterOnset) {
            frameLate.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - due).count());
            afterOnset = false;
        }
        console.runFrame();
        console.handOverSound();
        // Half a second of tone every two seconds: the looping buffer (0.53 s) is all silence
        // again before the next onset.
        if (frame >= 120 && (frame % 120 == 0 || frame % 120 == 30)) {
            const bool on = frame % 120 == 0;
            bus.write(0x19, on ? 15 : 0);
            if (on) {
                onset = Clock::now();
                waiting = true;
                afterOnset = true;
                seenInBuffer = false;
            }
        }
        due += period;
        while (Clock::now() < due) {
            if (waiting) {
                const Reached reached = toneReached();
                if (reached != Reached::Nowhere && !seenInBuffer) {
                    buffered.push_back(msSince(onset));
                    seenInBuffer = true;
                }
                if (reached == Reached::PlayCursor) {
                    latencies.push_back(msSince(onset));
                    waiting = false;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    unsigned int ticksAtEnd = 0;
    hm_getState(nullptr, nullptr, nullptr, nullptr, &ticksAtEnd, nullptr, nullptr);
    const double tickRate = (ticksAtEnd - ticksAtStart) / (msSince(started) / 1000.0);
    hm_close();
    setSoundHost(nullptr);
    const uint32_t underruns = hostmix::streamState().underruns;
    const uint32_t blocksAhead = hostmix::streamState().latency;
    const uint32_t trim = hostmix::streamState().trim;

    if (latencies.empty()) {
        std::printf("no onset reached the play cursor\n");
        return 1;
    }
    report("register write to the device's buffer", buffered);
    report("register write to the play cursor", latencies);
    report("the next frame started late by", frameLate);
    std::printf("underruns in %d s on %s: %u, written %u blocks less %.2f ms ahead at the end; the "
                "device took %.2f blocks a second (240 in real time)\n",
                seconds, deviceName, underruns, blocksAhead,
                trim * 1000.0 / (hostmix::mFRAME_RATE * hostmix::mFRAME_BYTES), tickRate);
    return 0;
}
