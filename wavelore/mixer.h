// The voice mixer: one voice's 200 frames into the output block.
#pragma once

#include <cstdint>

namespace wavelore {

// Mixes voice i into block (200 frames of left, right). With first set the voice's output
// replaces what the block held (and a voice that ends clears the rest of the block);
// otherwise it is added with wrapping 16-bit sums. Returns false when the voice cannot
// sound (off, or a loop the mixer cannot honour, which turns it off).
bool mixVoice(int i, int16_t* block, bool first);

} // namespace wavelore
