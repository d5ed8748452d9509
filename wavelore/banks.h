// Sample and instrument banks: acceptance, the rate and note tables, and look-ups.
#pragma once

#include "wavelore/engine.h"

namespace wavelore {

// Accepts a sample bank ("CSMP") and builds the rate table. False leaves the table unbuilt.
bool acceptSamples(Block_s bank);

// Accepts an instrument bank ("CINS") and builds the note table. False leaves it unbuilt.
bool acceptInstruments(Block_s bank);

// The sample with the given index, or the engine's silent empty sample when there is none.
SampleRef_s lookupSample(uint32_t index);

// True when the block is a music block whose first min(count, 16) track heads can be read;
// trackCount receives that number.
bool checkMusic(Block_s block, uint32_t& trackCount);

// True when the block is an effect block; partCount receives its part count.
bool checkEffect(Block_s block, uint32_t& partCount);

} // namespace wavelore
