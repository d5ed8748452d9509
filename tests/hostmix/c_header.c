/* The public header as a C host sees it. */
#include "hostmix/hostmix.h"

static int addOne(void* block, unsigned int rate, unsigned int frames, int paused) {
    (void)rate;
    (void)frames;
    (void)paused;
    ((short*)block)[0] += 1;
    return -1;
}

/* Opens the manual device, runs one second and returns the ticks, or -1. */
int hostmix_from_c(const unsigned char* samples, const unsigned char* instruments) {
    static int window;
    unsigned int ticks = 0;
    if (hm_setDevice("manual") != 0) return -1;
    if (hm_init(&window, samples, instruments) != HM_S_OK) return -1;
    hm_setRenderCall(addOne);
    if (hm_advanceDevice(48000) != 250) return -1;
    hm_getState(0, 0, 0, 0, &ticks, 0, 0);
    hm_close();
    hm_setDevice(0);
    return (int)ticks;
}
