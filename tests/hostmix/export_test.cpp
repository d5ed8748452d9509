// The shared library exports exactly its hm_ functions, with C linkage, and works from C.
#include "fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

// Defined in c_header.c and compiled as C, so it needs C linkage here.
extern "C" int hostmix_from_c(const unsigned char* samples, const unsigned char* instruments);

using namespace hmtest;

namespace {

TEST(HostmixExports, EveryFunctionIsExportedAndNothingInside) {
    Dl_info info{};
    // dladdr finds the shared object that holds hm_init. RTLD_NOLOAD then returns a handle only
    // because that object is already loaded.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&hm_init), &info), 0);
    void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << info.dli_fname;
    const char* names[] = {
        "hm_init",       "hm_initSized",      "hm_close",       "hm_pause",
        "hm_resume",     "hm_isPaused",       "hm_stopAll",     "hm_setRenderCall",
        "hm_playMusic",  "hm_playMusicSized", "hm_stopMusic",   "hm_attenMusic",
        "hm_checkMusic", "hm_getMood",        "hm_playSFX",     "hm_playSFXSized",
        "hm_stopSFX",    "hm_addSFX",         "hm_addSFXSized", "hm_dumpSFX",
        "hm_getMutex",   "hm_giveMutex",      "hm_logOutput",   "hm_closeLog",
        "hm_getState",   "hm_getInfo",        "hm_setDevice",   "hm_advanceDevice",
    };
    // Every name is looked up unmangled, which only works with C linkage.
    for (const char* name : names) EXPECT_NE(dlsym(library, name), nullptr) << name;
    // The library's inner functions stay hidden.
    EXPECT_EQ(dlsym(library, "_ZN7hostmix13timerCallbackEv"), nullptr);
    // The internal C++ functions are looked up by their mangled names and must not be visible.
    EXPECT_EQ(dlsym(library, "_ZN7hostmix6Stream4planERNS_11SoundDeviceE"), nullptr);
    dlclose(library);
}

TEST(HostmixExports, UsableFromC) {
    const Content& c = content();
    // The expected value is the tick count that the C function returns after advancing the manual
    // device by 48000 frames.
    EXPECT_EQ(hostmix_from_c(c.samples.data(), c.instruments.data()), 240);
}

} // namespace
