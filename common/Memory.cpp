/*
 * Fills memory with the power-on text pattern and repeats short images through a larger buffer.
 */
#include "common/Memory.h"

#include <algorithm>
#include <cstring>

void fillPowerOnPattern(u8* buffer, std::size_t length) {
    static constexpr char pattern[8] = {'i', 'a', 'm', 'a', 'd', 'u', 'c', 'k'};
    if (buffer == nullptr) return;
    for (std::size_t i = 0; i < length; ++i) buffer[i] = static_cast<u8>(pattern[i & 7]);
}

void mirrorImage(u8* buffer, std::size_t size, std::size_t capacity) {
    // For size 3000 and capacity 8192, the period doubles up to 4096, the first 4096 bytes are
    // copied to offset 4096, and bytes 3000-4095 stay 0xFF in both copies.
    if (buffer == nullptr || size == 0 || capacity == 0 || size >= capacity) return;
    std::size_t period = 1;
    while (period < capacity && period < size) period <<= 1;
    // buffer[i] = buffer[i mod period], a period at a time.
    for (std::size_t i = period; i < capacity; i += period)
        std::memcpy(buffer + i, buffer, std::min(period, capacity - i));
}
