// The hm_ functions on the manual device: results while closed, init failures, the render
// callback contract, the engine mutex, capture sizes and deterministic output.
#include "fixture.h"
#include "hostmix/Internals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace hmtest;

namespace {

class Hostmix : public ::testing::Test {
protected:
    void TearDown() override {
        hm_close();
        hm_setDevice(nullptr);
    }
};

// What the render callback saw.
struct Calls {
    int count = 0;
    unsigned rate = 0;
    unsigned frames = 0;
    int paused = 1;
    int keep = -1;
    int mutexResults = 0; // sum of hm_getMutex + hm_giveMutex results inside the callback
    bool lockInside = false;
    int advanceResult = 0; // hm_advanceDevice from inside
};
Calls calls;

int record(void* block, unsigned rate, unsigned frames, int paused) {
    ++calls.count;
    calls.rate = rate;
    calls.frames = frames;
    calls.paused = paused;
    if (calls.lockInside) {
        calls.mutexResults += hm_getMutex();
        calls.mutexResults += hm_getMutex();
        calls.mutexResults += hm_giveMutex();
        calls.mutexResults += hm_giveMutex();
        hm_attenMusic(100); // a locked forward from inside
        calls.advanceResult = hm_advanceDevice(800);
    }
    static_cast<int16_t*>(block)[0] += 1;
    return calls.keep;
}

TEST_F(Hostmix, ClosedStateResults) {
    hm_close();
    EXPECT_EQ(isOpen(), 0);
    EXPECT_EQ(hm_getMutex(), -1);
    EXPECT_EQ(hm_giveMutex(), -1);
    EXPECT_EQ(hm_isPaused(), -1);
    EXPECT_EQ(hm_checkMusic(), 0);
    EXPECT_EQ(hm_getMood(), 0);
    EXPECT_EQ(hm_advanceDevice(800), -1);
    const std::string path = tempPath("closed.wav");
    EXPECT_EQ(hm_logOutput(path.c_str()), -1);
    EXPECT_FALSE(fileExists(path));
    // The forwarders do nothing.
    const Content& c = content();
    hm_pause();
    hm_resume();
    hm_stopAll();
    hm_stopMusic();
    hm_playMusic(c.song.data());
    hm_playSFX(c.effect.data(), 3, 127, 127);
    hm_addSFX(c.effect.data(), 3, 127, 127);
    hm_dumpSFX();
    hm_closeLog();
    hm_close();
    EXPECT_EQ(isOpen(), 0);
}

TEST_F(Hostmix, InitFailuresAreNegativeAndLeaveNothingOpen) {
    const Content& c = content();
    const std::vector<uint8_t> refused = {'X', 'S', 'M', 'P', 0, 0, 0, 0};
    const struct {
        const char* name;
        void* window;
        const unsigned char* samples;
        const unsigned char* instruments;
        hm_HRESULT expected;
    } cases[] = {
        {"null window", nullptr, c.samples.data(), c.instruments.data(), HM_E_FAIL},
        {"null samples", window(), nullptr, c.instruments.data(), HM_E_FAIL},
        {"null instruments", window(), c.samples.data(), nullptr, HM_E_FAIL},
        {"refused bank", window(), refused.data(), c.instruments.data(), HM_E_FAIL},
    };
    hm_setDevice("manual");
    for (const auto& k : cases) {
        EXPECT_EQ(hm_init(k.window, k.samples, k.instruments), k.expected) << k.name;
        EXPECT_LT(k.expected, 0);
        EXPECT_EQ(isOpen(), 0) << k.name;
        EXPECT_EQ(hm_getMutex(), -1) << k.name;
        EXPECT_EQ(hostmix::openDevice(), nullptr) << k.name;
        hm_close();
    }
    EXPECT_EQ(
        hm_initSized(window(), c.samples.data(), 12, c.instruments.data(), c.instruments.size()),
        HM_E_FAIL);
    EXPECT_EQ(isOpen(), 0);
}

TEST_F(Hostmix, TheDeviceSettingChoosesTheDevice) {
    const Content& c = content();
    EXPECT_EQ(hm_setDevice("bogus"), -1);
    // The environment applies when no choice was made; an unknown name fails the init.
    hm_setDevice(nullptr);
    setenv("HOSTMIX_DEVICE", "bogus", 1);
    EXPECT_EQ(hm_init(window(), c.samples.data(), c.instruments.data()), HM_E_INVALIDARG);
    EXPECT_EQ(isOpen(), 0);
    setenv("HOSTMIX_DEVICE", "manual", 1);
    EXPECT_EQ(hm_init(window(), c.samples.data(), c.instruments.data()), HM_S_OK);
    EXPECT_GE(hm_advanceDevice(800), 4);
    // A choice overrides the environment.
    EXPECT_EQ(hm_setDevice("null"), 0);
    EXPECT_EQ(hm_init(window(), c.samples.data(), c.instruments.data()), HM_S_OK);
    EXPECT_EQ(hm_advanceDevice(800), -1);
    unsetenv("HOSTMIX_DEVICE");
    // An SDL driver that does not exist: the device cannot open.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(openOn("sdl"), HM_E_NODEVICE);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(isOpen(), 0);
}

TEST_F(Hostmix, InfoReportsTheEngine) {
    EXPECT_EQ(hm_getInfo(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    unsigned v = 0, rate = 0, tick = 0, samples = 0, size = 0;
    EXPECT_EQ(hm_getInfo(&v, &rate, &tick, &samples, &size), 0);
    EXPECT_EQ(v, 16u);
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(tick, 240u);
    EXPECT_EQ(samples, 256u);
    EXPECT_EQ(size, 32768u);
}

TEST_F(Hostmix, TicksMatchTheBlocksTheDeviceConsumed) {
    ASSERT_EQ(openOn("manual"), HM_S_OK);
    EXPECT_EQ(ticks(), 0u);
    // One second is 250 timer periods and 240 blocks.
    EXPECT_EQ(hm_advanceDevice(48000), 250);
    EXPECT_EQ(ticks(), 240u);
    int runs = 0;
    for (int frame = 0; frame < 60; ++frame) runs += hm_advanceDevice(800);
    EXPECT_EQ(runs, 250);
    EXPECT_EQ(ticks(), 480u);
    // Between callbacks nothing runs.
    EXPECT_EQ(hm_advanceDevice(100), 0);
    EXPECT_EQ(ticks(), 480u);
    // A new init starts counting again.
    ASSERT_EQ(openOn("manual"), HM_S_OK);
    EXPECT_EQ(ticks(), 0u);
}

TEST_F(Hostmix, RenderCallbackContract) {
    calls = Calls{};
    hm_setRenderCall(record); // while closed: ignored
    ASSERT_EQ(openOn("manual"), HM_S_OK);
    hm_advanceDevice(48000);
    EXPECT_EQ(calls.count, 0) << "registered before init";

    hm_setRenderCall(record);
    const unsigned before = ticks();
    hm_advanceDevice(48000);
    EXPECT_EQ(unsigned(calls.count), ticks() - before) << "once per tick";
    EXPECT_EQ(calls.rate, 48000u);
    EXPECT_EQ(calls.frames, 200u);
    EXPECT_EQ(calls.paused, 0);

    hm_pause();
    EXPECT_EQ(hm_isPaused(), -1);
    hm_advanceDevice(800);
    EXPECT_EQ(calls.paused, -1);
    hm_resume();
    EXPECT_EQ(hm_isPaused(), 0);

    // Returning 0 unregisters it after that call.
    calls.keep = 0;
    const int count = calls.count;
    hm_advanceDevice(4800);
    EXPECT_EQ(calls.count, count + 1);

    // A new init forgets the callback.
    calls.keep = -1;
    hm_setRenderCall(record);
    ASSERT_EQ(openOn("manual"), HM_S_OK);
    const int after = calls.count;
    hm_advanceDevice(4800);
    EXPECT_EQ(calls.count, after);
}

TEST_F(Hostmix, EngineMutexIsReentrantAndCountedPerThread) {
    ASSERT_EQ(openOn("manual"), HM_S_OK);
    EXPECT_EQ(hm_getMutex(), 0);
    EXPECT_EQ(hm_getMutex(), 0);
    // Callbacks run on this thread here, and take the mutex again inside.
    calls = Calls{};
    calls.lockInside = true;
    hm_setRenderCall(record);
    EXPECT_GT(hm_advanceDevice(4800), 0);
    EXPECT_GT(calls.count, 0);
    EXPECT_EQ(calls.mutexResults, 0);
    // A device advance from inside a callback is refused rather than run nested.
    EXPECT_EQ(calls.advanceResult, -1);
    EXPECT_EQ(hm_giveMutex(), 0);
    EXPECT_EQ(hm_giveMutex(), 0);
    EXPECT_EQ(hm_giveMutex(), -1);
}

TEST_F(Hostmix, CaptureSizesFollowTheTicks) {
    const std::string path = tempPath("second.wav");
    ASSERT_EQ(openOn("manual"), HM_S_OK);
    ASSERT_EQ(hm_logOutput(path.c_str()), 0);
    EXPECT_EQ(hm_logOutput(path.c_str()), -1) << "one capture at a time";
    hm_advanceDevice(48000);
    hm_closeLog();
    std::vector<uint8_t> wav = readFile(path);
    ASSERT_EQ(wav.size(), 44u + 192000u);
    EXPECT_EQ(le32(wav, 4), 192036u);
    EXPECT_EQ(le32(wav, 40), 192000u);
    hm_closeLog(); // nothing to finish

    // Started and finished at once.
    ASSERT_EQ(hm_logOutput(path.c_str()), 0);
    hm_closeLog();
    wav = readFile(path);
    ASSERT_EQ(wav.size(), 44u);
    EXPECT_EQ(le32(wav, 4), 36u);
    EXPECT_EQ(le32(wav, 40), 0u);

    // hm_close finishes a running capture; so does an init while open.
    for (int viaInit = 0; viaInit < 2; ++viaInit) {
        ASSERT_EQ(hm_logOutput(path.c_str()), 0);
        hm_advanceDevice(4800);
        if (viaInit != 0)
            ASSERT_EQ(openOn("manual"), HM_S_OK);
        else
            hm_close();
        wav = readFile(path);
        ASSERT_EQ(wav.size(), 44u + 24 * 800u);
        EXPECT_EQ(le32(wav, 40), 24 * 800u);
        ASSERT_EQ(openOn("manual"), HM_S_OK);
    }
    std::remove(path.c_str());
}

// What the capture call received, as bytes.
std::vector<uint8_t> captured;

// Plays the song and an effect through every block-taking call and captures two seconds.
std::vector<uint8_t> playAndCapture(bool sized, const std::string& path) {
    const Content& c = content();
    captured.clear();
    hm_setCaptureCall([](const short* block, unsigned int frames) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(block);
        captured.insert(captured.end(), bytes, bytes + frames * 4);
    });
    EXPECT_EQ(openOn("manual"), HM_S_OK);
    EXPECT_EQ(hm_logOutput(path.c_str()), 0);
    calls = Calls{};
    hm_setRenderCall(record);
    if (sized)
        hm_playMusicSized(c.song.data(), c.song.size());
    else
        hm_playMusic(c.song.data());
    for (int frame = 0; frame < 120; ++frame) {
        if (frame == 30) {
            if (sized)
                hm_playSFXSized(c.effect.data(), c.effect.size(), 5, 127, 0);
            else
                hm_playSFX(c.effect.data(), 5, 127, 0);
        }
        if (frame == 60) {
            if (sized)
                hm_addSFXSized(c.effect.data(), c.effect.size(), 6, 0, 127);
            else
                hm_addSFX(c.effect.data(), 6, 0, 127);
            hm_dumpSFX();
        }
        if (frame == 90) hm_stopSFX(5);
        hm_advanceDevice(800);
    }
    EXPECT_EQ(hm_checkMusic(), 1);
    hm_close();
    hm_setCaptureCall(nullptr);
    return readFile(path);
}

TEST_F(Hostmix, SameCallsGiveTheSameCapture) {
    const std::string path = tempPath("same.wav");
    const std::vector<uint8_t> first = playAndCapture(true, path);
    const std::vector<uint8_t> again = playAndCapture(true, path);
    const std::vector<uint8_t> unsized = playAndCapture(false, path);
    ASSERT_EQ(first.size(), 44u + 480 * 800u);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first, unsized);
    // The capture call got the same blocks as the file.
    EXPECT_TRUE(std::equal(first.begin() + 44, first.end(), captured.begin(), captured.end()));
    // The song is heard on both sides, the effects on one side each; the callback's mark too.
    auto at = [&](int tick, int channel) {
        const size_t i = 44 + size_t(tick) * 800 + size_t(channel) * 2;
        return int16_t(first[i] | first[i + 1] << 8);
    };
    const int16_t song = at(100, 1);
    EXPECT_NE(song, 0);
    EXPECT_NE(at(200, 0), at(200, 1)) << "an effect on the left only";
    EXPECT_EQ(at(100, 0), song + 1) << "the render callback adds into the first sample";
    std::remove(path.c_str());
}

} // namespace
