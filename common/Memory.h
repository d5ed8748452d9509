// Power-on contents and image mirroring shared by every emulated memory.
#pragma once

#include "common/Types.h"

#include <cstddef>

/// Fills `length` bytes with the text "iamaduck" repeated (byte i = text[i mod 8]).
/// A null buffer or zero length does nothing.
void fillPowerOnPattern(u8* buffer, std::size_t length);

/// After `size` bytes of an image were loaded at the start of a `capacity`-byte buffer
/// pre-filled with 0xFF, repeats the image with a period of `size` rounded up to a power of
/// two. Bytes between `size` and that period keep their 0xFF.
void mirrorImage(u8* buffer, std::size_t size, std::size_t capacity);
