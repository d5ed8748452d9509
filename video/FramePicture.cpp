#include "video/FramePicture.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUILL_PICTURE_AVX2 1
#endif

namespace {
/// The first byte of the picture in the frame buffer: row 17, the television picture's first
/// column of the source image (which starts at column 67).
constexpr u32 mPICTURE_START = 17 * mLINE_CLOCKS + 67 + mTELEVISION_FIRST_COLUMN;
} // namespace

static_assert(FramePicture::mWIDTH % 16 == 0, "rows are compared 16 pixels at a time");

void FramePicture::setPalette(const u32 colours[256]) {
    std::memcpy(palette, colours, sizeof palette);
    valid = false;
}

namespace {

#if defined(__SSE2__)
/// Converts the runs of 8 pixels from `x` on that the bits of `changed` mark (one bit per
/// pixel, `bits` of them).
[[gnu::always_inline]] inline void convertRuns(const u32* __restrict colours,
                                               const u8* __restrict source, u32* __restrict out,
                                               u32 x, u32 changed, u32 bits) {
    for (u32 run = 0; run < bits; run += 8)
        if ((changed >> run) & 0xFF)
            for (u32 k = x + run; k < x + run + 8; ++k) out[k] = colours[source[k]];
}

/// Converts the pixels of the 16 from `x` on that differ from the values shown, and takes
/// them as shown.
[[gnu::always_inline]] inline void convertChanged16(const u32* __restrict colours,
                                                    const u8* __restrict source,
                                                    u8* __restrict shown, u32* __restrict out,
                                                    u32 x) {
    const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shown + x));
    const u32 changed = ~static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(now, before))) & 0xFFFF;
    if (changed == 0) return;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shown + x), now);
    convertRuns(colours, source, out, x, changed, 16);
}
#endif

/// Converts the pixels of a row that differ from the values shown, and takes them as shown.
void convertChanged(const u32* __restrict colours, const u8* __restrict source,
                    u8* __restrict shown, u32* __restrict out) {
#if defined(__SSE2__)
    for (u32 x = 0; x < FramePicture::mWIDTH; x += 16)
        convertChanged16(colours, source, shown, out, x);
#else
    // The runs of 8 pixels that changed.
    for (u32 x = 0; x < FramePicture::mWIDTH; x += 8) {
        u64 now, before;
        std::memcpy(&now, source + x, 8);
        std::memcpy(&before, shown + x, 8);
        if (now == before) continue;
        std::memcpy(shown + x, &now, 8);
        for (u32 k = x; k < x + 8; ++k) out[k] = colours[source[k]];
    }
#endif
}

#if QUILL_PICTURE_AVX2
static_assert(FramePicture::mWIDTH % 16 == 0, "rows are compared 32 and 16 pixels at a time");

/// Whether a row differs from the values shown, 32 pixels at a time and in line.
[[gnu::target("avx2"), gnu::always_inline]] inline bool rowDiffersWide(const u8* source,
                                                                       const u8* shown) {
    constexpr u32 mWHOLE = FramePicture::mWIDTH & ~31u;
    __m256i same = _mm256_set1_epi8(-1);
    for (u32 x = 0; x < mWHOLE; x += 32) {
        const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shown + x));
        same = _mm256_and_si256(same, _mm256_cmpeq_epi8(now, before));
    }
    if (_mm256_movemask_epi8(same) != -1) return true;
    if constexpr (mWHOLE == FramePicture::mWIDTH) return false;
    const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + mWHOLE));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shown + mWHOLE));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(now, before)) != 0xFFFF;
}

/// The same as `convertChanged`, 32 pixels at a time.
[[gnu::target("avx2"), gnu::always_inline]] inline void
convertChangedWide(const u32* __restrict colours, const u8* __restrict source, u8* __restrict shown,
                   u32* __restrict out) {
    constexpr u32 mWHOLE = FramePicture::mWIDTH & ~31u;
    for (u32 x = 0; x < mWHOLE; x += 32) {
        const __m256i now = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shown + x));
        const u32 changed = ~static_cast<u32>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(now, before)));
        if (changed == 0) continue;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(shown + x), now);
        convertRuns(colours, source, out, x, changed, 32);
    }
    if constexpr (mWHOLE < FramePicture::mWIDTH)
        convertChanged16(colours, source, shown, out, mWHOLE);
}

/// The changed rows' pixels, for processors that compare 32 bytes at a time.
[[gnu::target("avx2")]] void convertChangedRows(const u32* __restrict colours,
                                                const u8* __restrict source, u8* __restrict shown,
                                                u32* __restrict out, u32 height) {
    for (u32 y = 0; y < height; ++y) {
        if (rowDiffersWide(source, shown)) convertChangedWide(colours, source, shown, out);
        source += mLINE_CLOCKS;
        shown += FramePicture::mWIDTH;
        out += FramePicture::mWIDTH;
    }
}
#endif

} // namespace

FramePicture::FramePicture()
    : picture(static_cast<std::size_t>(mWIDTH) * mMAX_HEIGHT),
      shownValues(static_cast<std::size_t>(mWIDTH) * mMAX_HEIGHT) {
#if QUILL_PICTURE_AVX2
    wide = wideAvailable = __builtin_cpu_supports("avx2");
#endif
}

const u32* FramePicture::convert(const u8* frameBuffer, bool pal) {
    // Most frames change a part of the screen. Local copies and restrict pointers let the
    // compiler keep the palette in place instead of reading it again for every pixel.
    u32 colours[256];
    std::memcpy(colours, palette, sizeof colours);
    const u8* __restrict source = frameBuffer + mPICTURE_START;
    u8* __restrict shown = shownValues.data();
    u32* __restrict out = picture.data();
    const u32 height = sourceHeight(pal);
#if QUILL_PICTURE_AVX2
    if (valid && wide) {
        convertChangedRows(colours, source, shown, out, height);
        return picture.data();
    }
#endif
    for (u32 y = 0; y < height; ++y) {
        if (!valid) {
            std::memcpy(shown, source, mWIDTH);
            for (u32 x = 0; x < mWIDTH; ++x) out[x] = colours[source[x]];
        } else if (std::memcmp(shown, source, mWIDTH) != 0) {
            convertChanged(colours, source, shown, out);
        }
        source += mLINE_CLOCKS;
        shown += mWIDTH;
        out += mWIDTH;
    }
    valid = true;
    return picture.data();
}
