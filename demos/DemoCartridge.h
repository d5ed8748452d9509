// The built-in demo cartridge, an ".a78" image assembled from demos/demo.s at build time.
#pragma once

#include <cstddef>

struct DemoImage_s {
    const unsigned char* data;
    std::size_t size;
};

/// The demo's image bytes.
DemoImage_s demoCartridge();
