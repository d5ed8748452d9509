// Waveform tables shared by the sound chips: the outputs of the 4-, 5- and 9-bit polynomial
// counters, the divide-by-31 pattern and the divide-by-2 square wave, each with a mark where
// the output differs from the entry before it (cyclically).
#pragma once

#include "common/Types.h"

#include <array>
#include <cstddef>

template <std::size_t N> struct Waveform {
    std::array<u8, N> out{};
    std::array<u8, N> changes{};
};

namespace waveform_detail {

/// A shift register of `bits` bits started at all ones; entry i is bit 0 after i shifts, each
/// shift feeding bit 0 XOR bit `tap` into the top.
template <std::size_t N> constexpr Waveform<N> poly(int bits, int tap) {
    Waveform<N> w;
    u32 reg = (1u << bits) - 1;
    for (std::size_t i = 0; i < N; ++i) {
        w.out[i] = reg & 1;
        reg = (reg >> 1) | (((reg ^ (reg >> tap)) & 1) << (bits - 1));
    }
    for (std::size_t i = 0; i < N; ++i) w.changes[i] = w.out[i] != w.out[(i + N - 1) % N];
    return w;
}

constexpr Waveform<31> div31() {
    Waveform<31> w;
    for (std::size_t i = 0; i < 31; ++i) w.out[i] = i < 18 ? 1 : 0;
    for (std::size_t i = 0; i < 31; ++i) w.changes[i] = w.out[i] != w.out[(i + 30) % 31];
    return w;
}

} // namespace waveform_detail

inline constexpr Waveform<15> mPOLY4 = waveform_detail::poly<15>(4, 1);
inline constexpr Waveform<31> mPOLY5 = waveform_detail::poly<31>(5, 2);
inline constexpr Waveform<511> mPOLY9 = waveform_detail::poly<511>(9, 4);
inline constexpr Waveform<31> mDIV31 = waveform_detail::div31();
inline constexpr Waveform<2> mDIV2 = {{0, 1}, {1, 1}};
