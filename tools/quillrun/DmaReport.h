// quillrun --dma-report: the per-line DMA budget of the last frame as CSV.
#pragma once

#include <string>

class Console;

/// Writes the budget of every line of the frame that ran last to `path` and prints the lines
/// that ran out of DMA time. On failure returns false with a message for the user.
bool writeDmaReport(const Console& console, const std::string& path, std::string& error);
