/*
 * Captures the per-line Maria DMA budget of the console's last frame, writes it as CSV to the
 * given path, and then prints to stdout which lines ran out of DMA time. A failure to create or
 * write the file returns false with a message and prints nothing.
 */
#include "tools/quillrun/DmaReport.h"

#include "core/Console.h"
#include "debug/DmaBudget.h"

#include <cstdio>

bool writeDmaReport(const Console& console, const std::string& path, std::string& error) {
    DmaBudget budget;
    budget.capture(console.getMaria());
    const std::string csv = budget.toCsv();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot create the DMA report " + path;
        return false;
    }
    const bool written = std::fwrite(csv.data(), 1, csv.size(), file) == csv.size();
    // fclose runs even after a short write, so the file is closed either way; both failures give
    // the same message.
    if (std::fclose(file) != 0 || !written) {
        error = "cannot write the DMA report " + path;
        return false;
    }
    const std::vector<u32> out = budget.linesThatRanOut();
    if (out.empty()) {
        std::printf("DMA: no line ran out\n");
        return true;
    }
    std::printf("DMA ran out on %zu line%s:", out.size(), out.size() == 1 ? "" : "s");
    for (u32 line : out) std::printf(" %u", line);
    std::printf("\n");
    return true;
}
