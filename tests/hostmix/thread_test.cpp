// Hostmix with its own timer thread, on the null device and on SDL's dummy driver. Numbers
// here depend on the clock, so the checks only ask for progress and consistency.
#include "fixture.h"
#include "hostmix/NullDevice.h"
#if HOSTMIX_HAVE_SDL2
#include "hostmix/SdlDevice.h"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

using namespace hmtest;

namespace {

using namespace std::chrono_literals;

class HostmixThread : public ::testing::Test {
protected:
    void TearDown() override {
        hm_close();
        hm_setDevice(nullptr);
    }
};

// Counted under the engine mutex, like the emulator's own sound state.
int renderCalls = 0;
int nestedFailures = 0;

int count(void* block, unsigned, unsigned, int) {
    ++renderCalls;
    // The emulator's chips take the lock again from inside the callback.
    if (hm_getMutex() != 0) ++nestedFailures;
    static_cast<int16_t*>(block)[1] += 3;
    if (hm_giveMutex() != 0) ++nestedFailures;
    return -1;
}

// Waits until the timer has run at least n ticks, at most a few seconds.
bool waitForTicks(unsigned n) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (ticks() < n) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST_F(HostmixThread, TimerTicksWhileTheHostUsesTheEngine) {
    const Content& c = content();
    const std::string path = tempPath("thread.wav");
    ASSERT_EQ(openOn("null"), HM_S_OK);
    // The timer runs from hm_init on, and its first run renders four ticks at once: a host
    // that registers late misses some. Count from the registration on, under the lock.
    ASSERT_EQ(hm_getMutex(), 0);
    hm_setRenderCall(count);
    renderCalls = nestedFailures = 0;
    const unsigned before = ticks();
    ASSERT_EQ(hm_giveMutex(), 0);
    ASSERT_EQ(hm_logOutput(path.c_str()), 0);
    hm_playMusicSized(c.song.data(), c.song.size());
    // The host keeps calling in while the timer thread renders.
    const auto until = std::chrono::steady_clock::now() + 60ms;
    int calls = 0;
    while (std::chrono::steady_clock::now() < until || calls < 50) {
        ASSERT_EQ(hm_getMutex(), 0);
        ++calls;
        ASSERT_EQ(hm_giveMutex(), 0);
        hm_playSFXSized(c.effect.data(), c.effect.size(), 4, 64, 64);
        hm_addSFX(c.effect.data(), 3, 64, 64);
        hm_dumpSFX();
        hm_checkMusic();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(waitForTicks(before + 8));
    ASSERT_EQ(hm_getMutex(), 0);
    const unsigned rendered = ticks();
    EXPECT_EQ(unsigned(renderCalls), rendered - before);
    EXPECT_EQ(nestedFailures, 0);
    hm_closeLog();
    EXPECT_EQ(hm_giveMutex(), 0);
    const std::vector<uint8_t> wav = readFile(path);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ((wav.size() - 44) % 800, 0u);
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
    EXPECT_LE((wav.size() - 44) / 800, rendered - before);
    hm_close();
    EXPECT_EQ(isOpen(), 0);
    std::remove(path.c_str());
}

TEST_F(HostmixThread, CloseWhileCapturingAndReopenRepeatedly) {
    const std::string path = tempPath("cycle.wav");
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(openOn("null"), HM_S_OK) << i;
        hm_setRenderCall(count);
        ASSERT_EQ(hm_logOutput(path.c_str()), 0);
        std::this_thread::sleep_for(10ms);
        hm_close();
        const std::vector<uint8_t> wav = readFile(path);
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(le32(wav, 4), wav.size() - 8) << i;
    }
    std::remove(path.c_str());
}

TEST_F(HostmixThread, PriorityZeroEffectReturnsWhileAnotherThreadHoldsTheLock) {
    const Content& c = content();
    ASSERT_EQ(openOn("null"), HM_S_OK);
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&] {
        hm_getMutex();
        held.set_value();
        release.get_future().wait();
        hm_giveMutex();
    });
    held.get_future().wait();
    auto call = std::async(std::launch::async, [&] { hm_playSFX(c.effect.data(), 0, 127, 127); });
    EXPECT_EQ(call.wait_for(2s), std::future_status::ready);
    release.set_value();
    holder.join();
    call.wait();
}

TEST_F(HostmixThread, AHoldTakenBeforeCloseIsGivenBackAfterIt) {
    // Another thread (the render callback, say) holds the engine mutex when the host closes:
    // hm_close waits for it, and the hold must still be released once the library reads as
    // closed, or that wait never ends.
    ASSERT_EQ(openOn("manual"), HM_S_OK);
    std::promise<void> held;
    std::atomic<int> given{1};
    std::thread holder([&] {
        hm_getMutex();
        held.set_value();
        while (isOpen() != 0) std::this_thread::sleep_for(1ms);
        given = hm_giveMutex();
    });
    held.get_future().wait();
    hm_close();
    holder.join();
    EXPECT_EQ(given.load(), 0);
    EXPECT_EQ(hm_giveMutex(), -1) << "this thread holds nothing";
}

TEST_F(HostmixThread, SdlDeviceOpensAndTicksOnTheDummyDriver) {
#if !HOSTMIX_HAVE_SDL2
    GTEST_SKIP() << "built without SDL2";
#endif
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(openOn("sdl"), HM_S_OK);
    renderCalls = nestedFailures = 0;
    hm_setRenderCall(count);
    EXPECT_TRUE(waitForTicks(12));
    hm_close();
    EXPECT_GT(renderCalls, 0);
    EXPECT_EQ(nestedFailures, 0);
    unsetenv("SDL_AUDIODRIVER");
}

// The write cursor keeps its distance ahead of the play cursor, and both move on with time.
void checkCursors(hostmix::SoundDevice& device, uint32_t margin) {
    using hostmix::mBUFFER_BYTES;
    ASSERT_EQ(device.open(), 0);
    device.play();
    uint32_t play = 0, write = 0;
    ASSERT_TRUE(device.cursors(play, write));
    const uint32_t first = write;
    std::this_thread::sleep_for(30ms);
    ASSERT_TRUE(device.cursors(play, write));
    EXPECT_EQ((write + mBUFFER_BYTES - play) % mBUFFER_BYTES, margin);
    EXPECT_EQ(play % 4, 0u);
    const uint32_t moved = (write + mBUFFER_BYTES - first) % mBUFFER_BYTES;
    EXPECT_GT(moved, 0u);
    EXPECT_LT(moved, mBUFFER_BYTES / 2);
    device.stop();
    device.close();
}

TEST(HostmixDevices, CursorsKeepTheirMarginAndMoveOn) {
    hostmix::NullDevice null;
    checkCursors(null, hostmix::NullDevice::mWRITE_MARGIN);
#if HOSTMIX_HAVE_SDL2
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    hostmix::SdlDevice sdl;
    checkCursors(sdl, hostmix::SdlDevice::mPULL_FRAMES * hostmix::mFRAME_BYTES); // one pull
    unsetenv("SDL_AUDIODRIVER");
#endif
}

} // namespace
