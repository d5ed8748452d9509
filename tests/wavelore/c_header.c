/* The public header as a C program sees it. */
#include "wavelore/wavelore.h"

static int32_t keep(void* block, uint32_t rate, uint32_t frames, int32_t paused) {
    (void)block;
    (void)rate;
    (void)frames;
    (void)paused;
    return 1;
}

/* Called by the tests: uses the records and a few functions from C. */
int wavelore_from_c(void) {
    Voice_s* voices = 0;
    Channel_s* channels = 0;
    Track_s* tracks = 0;
    unsigned count = 0;
    wl_setRenderCall(keep);
    wl_getState(&voices, &channels, &tracks);
    wl_getInfo(&count, 0, 0, 0, 0);
    return (int)count + (tracks[3].channel == &channels[3] ? 1 : 0) +
           (channels[3].voice == &voices[3] ? 1 : 0);
}
