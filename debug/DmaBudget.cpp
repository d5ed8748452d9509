#include "debug/DmaBudget.h"

#include <algorithm>
#include <cstdio>

void DmaBudget::capture(const Maria& maria) {
    lines.clear();
    const u32 count = maria.getLinesPerFrame();
    lines.reserve(count);
    for (u32 line = 0; line < count; ++line) {
        const MariaDmaLine_s& r = maria.getDmaLine(line);
        DmaBudgetLine_s l;
        l.line = line;
        l.flags = r.flags;
        l.halted = r.passClocks;
        if (r.flags & mDMA_WALKED) {
            l.walkStart = r.walkStart;
            l.used = r.walkEnd - r.walkStart;
            l.available = r.walkStart < Maria::mDMA_CUTOFF ? Maria::mDMA_CUTOFF - r.walkStart : 0;
        }
        lines.push_back(l);
    }
}

std::vector<u32> DmaBudget::linesThatRanOut() const {
    std::vector<u32> out;
    for (const DmaBudgetLine_s& l : lines)
        if (l.ranOut()) out.push_back(l.line);
    return out;
}

std::string DmaBudget::toCsv() const {
    std::string out =
        "line,walk_start,used,available,spare,halted,ran_out,dli,holes,zone_fetched\n";
    char row[128];
    for (const DmaBudgetLine_s& l : lines) {
        std::snprintf(row, sizeof row, "%u,%u,%u,%u,%d,%u,%d,%d,%d,%d\n", l.line, l.walkStart,
                      l.used, l.available, l.walked() ? l.spare() : 0, l.halted, l.ranOut() ? 1 : 0,
                      l.dli() ? 1 : 0, l.holes() ? 1 : 0, (l.flags & mDMA_ZONE_FETCHED) ? 1 : 0);
        out += row;
    }
    return out;
}

std::string DmaBudget::toText(u32 barWidth) const {
    if (barWidth == 0) barWidth = 1;
    u32 walked = 0, most = 0, mostLine = 0;
    for (const DmaBudgetLine_s& l : lines)
        if (l.walked()) {
            ++walked;
            if (l.used > most) {
                most = l.used;
                mostLine = l.line;
            }
        }
    const std::vector<u32> out = linesThatRanOut();
    char text[160];
    std::snprintf(text, sizeof text,
                  "%u lines walked display lists; %zu ran out; the busiest, line %u, used %u "
                  "clocks\n",
                  walked, out.size(), mostLine, most);
    std::string result = text;
    if (!out.empty()) {
        result += "ran out:";
        for (u32 line : out) {
            result += ' ';
            result += std::to_string(line);
        }
        result += "\n";
    }
    result += "line     used/had  (# used, . spare; ! ran out, D interrupt, H holes)\n";
    // Runs of lines with the same figures and marks share a row.
    constexpr u8 marks = mDMA_RAN_OUT | mDMA_DLI | mDMA_HOLES;
    for (std::size_t i = 0; i < lines.size();) {
        const DmaBudgetLine_s& l = lines[i];
        std::size_t j = i + 1;
        if (!l.walked()) {
            i = j;
            continue;
        }
        while (j < lines.size() && lines[j].walked() && lines[j].used == l.used &&
               lines[j].available == l.available && (lines[j].flags & marks) == (l.flags & marks))
            ++j;
        const u32 have = l.available == 0 ? 1 : l.available;
        const u32 filled = std::min(barWidth, (l.used * barWidth + have / 2) / have);
        const std::string label =
            j - i == 1 ? std::to_string(l.line)
                       : std::to_string(l.line) + "-" + std::to_string(lines[j - 1].line);
        std::snprintf(text, sizeof text, "%-8s%4u/%-4u |", label.c_str(), l.used, l.available);
        result += text;
        result.append(filled, '#');
        result.append(barWidth - filled, '.');
        result += "|";
        if (l.ranOut()) result += " !";
        if (l.dli()) result += " D";
        if (l.holes()) result += " H";
        result += "\n";
        i = j;
    }
    return result;
}
