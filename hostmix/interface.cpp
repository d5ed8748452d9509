// The exported hm_ functions, the library's state and the timer callback.
#include "hostmix/Internals.h"
#include "hostmix/ManualDevice.h"
#include "hostmix/NullDevice.h"
#include "hostmix/PeriodicTimer.h"
#if HOSTMIX_HAVE_SDL2
#include "hostmix/SdlDevice.h"
#endif
#include "hostmix/hostmix.h"

#include "wavelore/wavelore.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>

static_assert(std::is_same_v<hm_RenderCall, wl_RenderCall>,
              "the render callback is handed to the engine as it is");

namespace hostmix {

std::chrono::microseconds timedCallback();

namespace {

// A quarter of a block: the stream writes less than two blocks ahead of the write cursor
// (see mTRIM), so it is topped up well before the device can reach the end of what was
// written. Each run also says when the next block falls due, and the next run comes then
// if that is sooner, so a block is rendered as it falls due.
constexpr std::chrono::microseconds mTIMER_PERIOD{1000};
// A run that wakes this long after a block falls due finds it due despite rounding.
constexpr uint64_t mDUE_SLACK_US = 30;

// How much closer than two blocks the stream starts to write on the devices with a clock of
// their own (1 ms: between 3.2 and 7.3 ms ahead of the write cursor); an underrun takes it
// away, and quiet stretches bring it back a step at a time. A timer run up to about 3 ms late
// still finds the next block due before the device reaches it. The manual device keeps
// whole blocks.
constexpr uint32_t mTRIM = mTRIM_STEP;

// A saved state: the device's place (2 words), the stream's (10) and the block count, then
// the ring, then the engine's state.
constexpr size_t mSAVED_WORDS = 13;
constexpr size_t mRING_BYTES = sizeof(int16_t) * mRING_BLOCKS * mBLOCK_SAMPLES;
constexpr size_t mSAVED_SIZE = 4 * mSAVED_WORDS + mRING_BYTES;

struct Hostmix_s {
    std::atomic<bool> initialised{false};
    // The timer callback holds guardMutex for its whole run and engineMutex while it
    // renders; in that order, and hm_close takes them in the same order. Both live as long
    // as the library.
    std::mutex guardMutex;
    std::recursive_mutex engineMutex;
    Stream stream;
    std::atomic<uint32_t> tickCount{0};
    // What the last timer run found left of the device's play until the next block falls
    // due (bytes), read by the timer thread after the run has let go of guardMutex.
    std::atomic<uint32_t> untilDue{mBLOCK_BYTES};
    CaptureLog log;
    std::atomic<hm_CaptureCall> capture{nullptr};
    std::unique_ptr<SoundDevice> device;
    ManualDevice* manual = nullptr; // the device, when it is the manual one
    bool playing = false;
    const char* deviceChoice = nullptr; // from hm_setDevice
    // Last, so that it is stopped first when the library is unloaded while open.
    PeriodicTimer timer;
};

Hostmix_s state;

// Holds of the engine mutex that this thread took through hm_getMutex.
thread_local int engineHolds = 0;
// Set while this thread runs the timer callback.
thread_local bool inCallback = false;

const char* const mDEVICE_NAMES[] = {"sdl", "null", "manual"};

const char* knownDeviceName(const char* name) {
    for (const char* known : mDEVICE_NAMES)
        if (std::strcmp(name, known) == 0) return known;
    return nullptr;
}

// Null for a name that is no device; a device that cannot open is reported by its open.
std::unique_ptr<SoundDevice> makeDevice(const char* name) {
#if HOSTMIX_HAVE_SDL2
    if (std::strcmp(name, "sdl") == 0) return std::make_unique<SdlDevice>();
#endif
    if (std::strcmp(name, "null") == 0) return std::make_unique<NullDevice>();
    if (std::strcmp(name, "manual") == 0) return std::make_unique<ManualDevice>();
    return nullptr;
}

// Runs f under the engine mutex when open.
template <class F> void lockedForward(F f) {
    if (!state.initialised.load(std::memory_order_acquire)) return;
    std::lock_guard<std::recursive_mutex> hold(state.engineMutex);
    f();
}

// As lockedForward for a result, with the closed-state value.
template <class F> int lockedResult(int closed, F f) {
    if (!state.initialised.load(std::memory_order_acquire)) return closed;
    std::lock_guard<std::recursive_mutex> hold(state.engineMutex);
    return f();
}

hm_HRESULT fail(hm_HRESULT result) {
    hm_close();
    return result;
}

hm_HRESULT open(void* window, const unsigned char* samples, size_t samplesSize,
                const unsigned char* instruments, size_t instrumentsSize, bool sized) {
    if (inCallback) return HM_E_FAIL;
    Hostmix_s& s = state;
    // Opening while open would leave the timer and the device running behind the new ones.
    hm_close();
    s.initialised.store(false);
    s.tickCount.store(0);
    s.stream.reset();

    if (window == nullptr || samples == nullptr || instruments == nullptr) return fail(HM_E_FAIL);
    const int accepted = sized ? wl_initSized(samples, samplesSize, instruments, instrumentsSize)
                               : wl_init(samples, instruments);
    if (accepted != 0) return fail(HM_E_FAIL);

    const char* name = s.deviceChoice;
    if (name == nullptr) name = std::getenv("HOSTMIX_DEVICE");
    if (name == nullptr || *name == '\0') name = "sdl";
    if (knownDeviceName(name) == nullptr) return fail(HM_E_INVALIDARG);
    s.device = makeDevice(name);
    if (!s.device) return fail(HM_E_NODEVICE); // built without it
    const int32_t opened = s.device->open();
    if (opened != 0) return fail(opened);

    LockedSpan_s span;
    if (!s.device->lock(0, mBUFFER_BYTES, span)) return fail(HM_E_FAIL);
    std::memset(span.first, 0, span.firstBytes);
    if (span.second != nullptr) std::memset(span.second, 0, span.secondBytes);
    if (!s.device->unlock()) return fail(HM_E_FAIL);
    s.device->setPlayPosition(0);

    s.device->play();
    s.playing = true;

    const bool manual = std::strcmp(name, "manual") == 0;
    s.stream.setTrim(manual ? 0 : mTRIM);
    s.stream.reset();
    if (manual) {
        s.manual = static_cast<ManualDevice*>(s.device.get());
    } else {
        const int error = s.timer.start(mTIMER_PERIOD, &timedCallback);
        if (error != 0) return fail(error > 0 ? HM_HRESULT_FROM_ERROR(error) : HM_E_FAIL);
    }
    s.initialised.store(true, std::memory_order_release);
    return HM_S_OK;
}

} // namespace

void timerCallback() {
    Hostmix_s& s = state;
    std::unique_lock<std::mutex> guard(s.guardMutex, std::try_to_lock);
    if (!guard.owns_lock() || !s.device) return;
    inCallback = true;
    const uint32_t toRender = s.stream.plan(*s.device);
    if (toRender > 0) {
        {
            std::lock_guard<std::recursive_mutex> engine(s.engineMutex);
            for (uint32_t i = 0; i < toRender; ++i) {
                wl_update(s.stream.renderBlock());
                s.log.append(s.stream.renderBlock(), mBLOCK_BYTES);
                if (const hm_CaptureCall call = s.capture.load(std::memory_order_acquire))
                    call(s.stream.renderBlock(), mBLOCK_BYTES / mFRAME_BYTES);
                s.stream.rendered();
                s.tickCount.fetch_add(1, std::memory_order_relaxed);
            }
        }
        // Rendered blocks go to the device at once: what was just synthesised is the next
        // thing written ahead of the write cursor.
        s.stream.deliver(*s.device);
    }
    s.untilDue.store(s.stream.bytesUntilDue(), std::memory_order_relaxed);
    inCallback = false;
}

// The timer thread's run: the callback, then the time until the next block falls due, so
// that the next run comes as the block does rather than up to a period later.
std::chrono::microseconds timedCallback() {
    timerCallback();
    const uint32_t bytes = state.untilDue.load(std::memory_order_relaxed);
    return std::chrono::microseconds(uint64_t(bytes / mFRAME_BYTES) * 1000000u / mFRAME_RATE +
                                     mDUE_SLACK_US);
}

SoundDevice* openDevice() {
    return state.device.get();
}

const StreamState_s& streamState() {
    return state.stream.state();
}

const CaptureLog& captureLog() {
    return state.log;
}

} // namespace hostmix

using hostmix::state;

extern "C" {

HM_API hm_HRESULT hm_init(void* window, const unsigned char* samples,
                          const unsigned char* instruments) {
    return hostmix::open(window, samples, 0, instruments, 0, false);
}

HM_API hm_HRESULT hm_initSized(void* window, const unsigned char* samples, size_t samplesSize,
                               const unsigned char* instruments, size_t instrumentsSize) {
    return hostmix::open(window, samples, samplesSize, instruments, instrumentsSize, true);
}

HM_API void hm_close(void) {
    if (hostmix::inCallback) return;
    hostmix::Hostmix_s& s = state;
    s.initialised.store(false);
    if (s.device && s.playing) s.device->stop();
    s.playing = false;
    // Joining the timer thread lets a running callback finish first.
    s.timer.stop();
    s.manual = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.guardMutex);
        std::lock_guard<std::recursive_mutex> engine(s.engineMutex);
        // Only now that no callback can append to it.
        s.log.finish();
        if (s.device) {
            s.device->close();
            s.device.reset();
        }
    }
}

HM_API void hm_pause(void) {
    hostmix::lockedForward([] { wl_pause(); });
}

HM_API void hm_resume(void) {
    hostmix::lockedForward([] { wl_resume(); });
}

HM_API int hm_isPaused(void) {
    return hostmix::lockedResult(-1, [] { return wl_isPaused(); });
}

HM_API void hm_stopAll(void) {
    hostmix::lockedForward([] { wl_stopAll(); });
}

HM_API void hm_setRenderCall(hm_RenderCall callback) {
    hostmix::lockedForward([callback] { wl_setRenderCall(callback); });
}

HM_API void hm_playMusic(const unsigned char* block) {
    hostmix::lockedForward([block] { wl_playMusic(block); });
}

HM_API void hm_playMusicSized(const unsigned char* block, size_t size) {
    hostmix::lockedForward([block, size] { wl_playMusicSized(block, size); });
}

HM_API void hm_stopMusic(void) {
    hostmix::lockedForward([] { wl_stopMusic(); });
}

HM_API void hm_attenMusic(signed char atten) {
    hostmix::lockedForward([atten] { wl_attenMusic(atten); });
}

HM_API int hm_checkMusic(void) {
    return hostmix::lockedResult(0, [] { return wl_checkMusic(); });
}

HM_API int hm_getMood(void) {
    return hostmix::lockedResult(0, [] { return wl_getMood(); });
}

HM_API void hm_playSFX(const unsigned char* block, signed char priority, signed char left,
                       signed char right) {
    if (priority == 0) return;
    hostmix::lockedForward([=] { wl_playSFX(block, priority, left, right); });
}

HM_API void hm_playSFXSized(const unsigned char* block, size_t size, signed char priority,
                            signed char left, signed char right) {
    if (priority == 0) return;
    hostmix::lockedForward([=] { wl_playSFXSized(block, size, priority, left, right); });
}

HM_API void hm_stopSFX(signed char key) {
    hostmix::lockedForward([key] { wl_stopSFX(key); });
}

HM_API void hm_addSFX(const unsigned char* block, signed char priority, signed char left,
                      signed char right) {
    if (state.initialised.load(std::memory_order_acquire) && priority != 0)
        wl_addSFX(block, priority, left, right);
}

HM_API void hm_addSFXSized(const unsigned char* block, size_t size, signed char priority,
                           signed char left, signed char right) {
    if (state.initialised.load(std::memory_order_acquire) && priority != 0)
        wl_addSFXSized(block, size, priority, left, right);
}

HM_API void hm_dumpSFX(void) {
    hostmix::lockedForward([] { wl_dumpSFX(); });
}

HM_API int hm_getMutex(void) {
    if (!state.initialised.load(std::memory_order_acquire)) return -1;
    state.engineMutex.lock();
    ++hostmix::engineHolds;
    return 0;
}

HM_API int hm_giveMutex(void) {
    // Released by holds, not by the open state: a hold taken just before hm_close must still
    // be given back, and a thread that holds nothing must not release another's.
    if (hostmix::engineHolds == 0) return -1;
    --hostmix::engineHolds;
    state.engineMutex.unlock();
    return 0;
}

HM_API int hm_logOutput(const char* path) {
    return hostmix::lockedResult(-1, [path] { return state.log.start(path) ? 0 : -1; });
}

HM_API void hm_closeLog(void) {
    hostmix::lockedForward([] { state.log.finish(); });
}

HM_API void hm_getState(void** voices, void** channels, void** tracks, int* initialised,
                        unsigned int* ticks, short** ring, unsigned int* ringSamples) {
    Voice_s* v = nullptr;
    Channel_s* c = nullptr;
    Track_s* t = nullptr;
    wl_getState(&v, &c, &t);
    if (voices != nullptr) *voices = v;
    if (channels != nullptr) *channels = c;
    if (tracks != nullptr) *tracks = t;
    if (initialised != nullptr) *initialised = state.initialised.load() ? -1 : 0;
    if (ticks != nullptr) *ticks = state.tickCount.load(std::memory_order_relaxed);
    if (ring != nullptr) *ring = state.stream.ring();
    if (ringSamples != nullptr) *ringSamples = hostmix::mRING_BLOCKS * hostmix::mBLOCK_SAMPLES;
}

HM_API int hm_getInfo(unsigned int* voiceCount, unsigned int* outputRate, unsigned int* tickRate,
                      unsigned int* maxSamples, unsigned int* maxSampleSize) {
    unsigned info[5] = {};
    wl_getInfo(&info[0], &info[1], &info[2], &info[3], &info[4]);
    unsigned int* out[5] = {voiceCount, outputRate, tickRate, maxSamples, maxSampleSize};
    for (int i = 0; i < 5; ++i)
        if (out[i] != nullptr) *out[i] = info[i];
    return info[0] == 16 && info[1] == 48000 && info[2] == 240 ? 0 : -1;
}

HM_API int hm_setDevice(const char* name) {
    if (name == nullptr) {
        state.deviceChoice = nullptr;
        return 0;
    }
    const char* known = hostmix::knownDeviceName(name);
    if (known == nullptr) return -1;
    state.deviceChoice = known;
    return 0;
}

HM_API void hm_setCaptureCall(hm_CaptureCall call) {
    state.capture.store(call, std::memory_order_release);
}

HM_API int hm_advanceDevice(unsigned int frames) {
    if (!state.initialised.load(std::memory_order_acquire) || state.manual == nullptr ||
        hostmix::inCallback)
        return -1;
    return state.manual->advanceTimed(frames, &hostmix::timerCallback);
}

HM_API size_t hm_saveState(void* out, size_t size) {
    if (!state.initialised.load(std::memory_order_acquire) || state.manual == nullptr) return 0;
    std::lock_guard<std::mutex> guard(state.guardMutex);
    std::lock_guard<std::recursive_mutex> engine(state.engineMutex);
    const size_t engineSize = wl_saveState(nullptr, 0);
    if (engineSize == 0) return 0;
    const size_t total = hostmix::mSAVED_SIZE + engineSize;
    if (out == nullptr || size < total) return total;
    uint32_t words[hostmix::mSAVED_WORDS];
    const hostmix::StreamState_s& s = state.stream.state();
    state.manual->getPlace(words[0], words[1]);
    const uint32_t stream[] = {s.fillMark,
                               s.nextLock,
                               s.writeAt,
                               s.latency,
                               s.gap,
                               s.underruns,
                               s.calm,
                               uint32_t(s.resync) | uint32_t(s.starved) << 1 |
                                   uint32_t(s.warming) << 2,
                               s.planned,
                               s.ringWrite,
                               state.tickCount.load(std::memory_order_relaxed)};
    static_assert(sizeof stream == 4 * (hostmix::mSAVED_WORDS - 2), "the words after the place");
    std::memcpy(words + 2, stream, sizeof stream);
    unsigned char* at = static_cast<unsigned char*>(out);
    std::memcpy(at, words, sizeof words);
    std::memcpy(at + sizeof words, state.stream.ring(), hostmix::mRING_BYTES);
    wl_saveState(at + hostmix::mSAVED_SIZE, engineSize);
    return total;
}

HM_API int hm_loadState(const void* in, size_t size) {
    if (!state.initialised.load(std::memory_order_acquire) || state.manual == nullptr ||
        in == nullptr || size < hostmix::mSAVED_SIZE)
        return -1;
    std::lock_guard<std::mutex> guard(state.guardMutex);
    std::lock_guard<std::recursive_mutex> engine(state.engineMutex);
    uint32_t w[hostmix::mSAVED_WORDS];
    const unsigned char* at = static_cast<const unsigned char*>(in);
    std::memcpy(w, at, sizeof w);
    using hostmix::mBLOCK_BYTES;
    using hostmix::mBUFFER_BYTES;
    hostmix::StreamState_s s;
    s.fillMark = w[2];
    s.nextLock = w[3];
    s.writeAt = w[4];
    s.latency = w[5];
    s.gap = w[6];
    s.underruns = w[7];
    s.calm = w[8];
    s.resync = (w[9] & 1) != 0;
    s.starved = (w[9] & 2) != 0;
    s.warming = (w[9] & 4) != 0;
    s.planned = w[10];
    s.ringWrite = w[11];
    if (s.fillMark >= mBUFFER_BYTES || s.fillMark % mBLOCK_BYTES != 0 ||
        s.nextLock >= mBUFFER_BYTES || s.writeAt >= mBUFFER_BYTES || s.gap >= mBUFFER_BYTES ||
        s.latency > hostmix::mMAX_LATENCY || s.planned > hostmix::mRING_BLOCKS ||
        s.ringWrite > s.planned || w[9] > 7)
        return -1;
    uint32_t play = 0, untilDue = 0;
    state.manual->getPlace(play, untilDue);
    if (!state.manual->setPlace(w[0], w[1])) return -1;
    if (wl_loadState(at + hostmix::mSAVED_SIZE, size - hostmix::mSAVED_SIZE) != 0) {
        state.manual->setPlace(play, untilDue);
        return -1;
    }
    int16_t ring[hostmix::mRING_BLOCKS * hostmix::mBLOCK_SAMPLES];
    std::memcpy(ring, at + sizeof w, sizeof ring);
    state.stream.restore(s, ring);
    state.tickCount.store(w[12], std::memory_order_relaxed);
    return 0;
}

} // extern "C"
