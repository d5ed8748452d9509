// Channels: instrument programs, effect parts and the per-tick channel stage.
#pragma once

#include "wavelore/engine.h"

namespace wavelore {

// Runs channel i's instrument program for one tick. The channel must be owned.
void runChannel(int i);

// Applies channel i's pitch, bend and volume movement to its voice.
void channelStage(int i);

// Starts every part of an effect request on the channels it wins.
void startEffect(const PlayRequest_s& request);

// Stops every effect channel whose priority is key.
void stopEffect(int8_t key);

// Points channel i at a program inside block, offset bytes from its start.
void setChannelProgram(int i, Block_s block, uint32_t offset);

// Puts a sample on voice i.
void setVoiceSample(int i, uint32_t sample);

// Clears channel i's program position, envelope and pitch, and rewinds voice i.
void resetChannel(int i);

} // namespace wavelore
