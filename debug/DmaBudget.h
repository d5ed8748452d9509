// Maria's display-list DMA, line by line: the clocks each line's display lists used against
// the clocks they had before the cut-off, the lines that ran out, and the lines that raised a
// display-list interrupt or walked a zone with holes. The figures are the ones Maria itself
// records during its pass.
#pragma once

#include "common/Types.h"
#include "core/Maria.h"

#include <string>
#include <vector>

struct DmaBudgetLine_s {
    u32 line = 0;      ///< Maria's line counter during the pass
    u32 walkStart = 0; ///< clock at which the display-list walk began
    u32 used = 0;      ///< clocks the walk took (a step begun before the cut-off completes)
    u32 available = 0; ///< clocks from the walk's start to the cut-off
    u32 halted = 0;    ///< clocks the processor was halted for the whole pass
    u8 flags = 0;      ///< mDMA_WALKED, mDMA_RAN_OUT, mDMA_DLI, mDMA_HOLES, mDMA_ZONE_FETCHED

    bool walked() const { return flags & mDMA_WALKED; }
    bool ranOut() const { return flags & mDMA_RAN_OUT; }
    bool dli() const { return flags & mDMA_DLI; }
    bool holes() const { return flags & mDMA_HOLES; }
    /// Clocks left before the cut-off; negative when the last step ran past it.
    int spare() const { return static_cast<int>(available) - static_cast<int>(used); }
};

class DmaBudget {
public:
    /// Takes the record of every line of the frame: each line as its last pass left it, so
    /// after a whole frame has run, the frame that just ended.
    void capture(const Maria& maria);
    const std::vector<DmaBudgetLine_s>& getLines() const { return lines; }
    /// The lines whose display lists did not finish before the cut-off.
    std::vector<u32> linesThatRanOut() const;
    /// One row per line:
    /// line,walk_start,used,available,spare,halted,ran_out,dli,holes,zone_fetched.
    std::string toCsv() const;
    /// A summary and a bar per walked line, with the lines that ran out, DLIs and holes marked.
    std::string toText(u32 barWidth = 48) const;

    /// Whether the line whose pass ran last ran out of time: cheap enough to ask after every
    /// line.
    static bool lastLineRanOut(const Maria& maria) { return maria.lastDmaLineRanOut(); }

private:
    std::vector<DmaBudgetLine_s> lines;
};
