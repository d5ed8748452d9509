// Processor tests on a flat memory that records every bus access.
#include "core/FlatMemory.h"
#include "core/Sally.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Flat memory that logs each access as "R AAAA VV" or "W AAAA VV".
class RecordingMemory {
public:
    // Every processor read is expected to be non-DMA. The value is fetched first so the log
    // records the byte actually returned.
    u8 read(bool isDma, u16 address) {
        EXPECT_FALSE(isDma);
        const u8 value = flat.read(false, address);
        log.push_back(entry('R', address, value));
        return value;
    }
    // The entry records the value being written, not the byte it replaces.
    void write(u16 address, u8 value) {
        log.push_back(entry('W', address, value));
        flat.write(address, value);
    }
    // place pokes the flat memory directly, bypassing read and write, so setting up code and data
    // never adds log entries.
    void place(u16 address, const std::vector<u8>& bytes) {
        for (u8 b : bytes) flat.poke(address++, b);
    }
    FlatMemory flat;
    std::vector<std::string> log;

private:
    // The format gives nine characters plus the terminator, well inside 16; for example 'W',
    // 0x01FD, 0x5A gives "W 01FD 5A".
    static std::string entry(char kind, u16 address, u8 value) {
        char text[16];
        std::snprintf(text, sizeof text, "%c %04X %02X", kind, address, value);
        return text;
    }
};

using Cpu = SallyCore<RecordingMemory>;
using Pokes = std::vector<std::pair<u16, u8>>;
using Log = std::vector<std::string>;

// These are the status bit masks. U (bit 5) is included in nearly every status the tests set or
// expect.
constexpr u8 C = 0x01, Z = 0x02, I = 0x04, D = 0x08, B = 0x10, U = 0x20, V = 0x40, N = 0x80;

class SallyTest : public ::testing::Test {
protected:
    // The CPU keeps a pointer to memory; both are fixture members, so the bus lives as long as the
    // CPU that uses it.
    SallyTest() { cpu.attachBus(&memory); }

    // Registers at an instruction boundary, reset already done.
    void set(u16 pc, u8 a = 0, u8 x = 0, u8 y = 0, u8 status = U | I, u8 sp = 0xFD) {
        SallyRegisters_s r;
        r.pc = pc;
        r.a = a;
        r.x = x;
        r.y = y;
        r.sp = sp;
        r.status = status;
        // Clearing resetPending makes the next step start at pc instead of spending seven cycles
        // on the reset vector.
        r.resetPending = false;
        cpu.setRegisters(r);
    }
    void poke(const Pokes& pokes) {
        for (auto [address, value] : pokes) memory.flat.poke(address, value);
    }
    // Fetch and body of one instruction; the log holds just its accesses.
    u32 instruction() {
        // The log is cleared first so it holds only this instruction's accesses, opcode fetch
        // included.
        memory.log.clear();
        // step runs one instruction in two calls: the opcode fetch, always 1 cycle, leaves
        // midInstruction set, and the second call runs the body. The sum is returned; for example
        // LDA # gives 1 + 1 = 2.
        const u32 fetch = cpu.step();
        EXPECT_EQ(fetch, 1u);
        EXPECT_TRUE(cpu.getRegisters().midInstruction);
        return fetch + cpu.step();
    }
    SallyRegisters_s regs() const { return cpu.getRegisters(); }

    RecordingMemory memory;
    Cpu cpu;
};

// ---- power-on and reset ----

TEST_F(SallyTest, ResetFetchesVectorLowThenHigh) {
    // The reset vector is stored low byte first: 0x34 at 0xFFFC and 0x12 at 0xFFFD give 0x1234.
    memory.place(0xFFFC, {0x34, 0x12});
    memory.flat.poke(0x1234, 0xEA);
    EXPECT_TRUE(regs().resetPending);
    // Reset takes 7 cycles but logs only the two vector reads, so nothing is written to the stack.
    // The resulting status 0x26 is U | I | Z by the masks above.
    EXPECT_EQ(cpu.step(), 7u);
    EXPECT_EQ(memory.log, (Log{"R FFFC 34", "R FFFD 12"}));
    EXPECT_EQ(regs().pc, 0x1234);
    EXPECT_EQ(regs().status, 0x26);
    EXPECT_EQ(regs().sp, 0xFD);
    EXPECT_FALSE(regs().resetPending);
    memory.log.clear();
    EXPECT_EQ(cpu.step(), 1u);
    EXPECT_EQ(memory.log, (Log{"R 1234 EA"}));
}

TEST_F(SallyTest, ResetOutranksPendingInterruptsAndForgetsThem) {
    // This lays out the NMI vector at 0xFFFA (0x3000), the reset vector at 0xFFFC (0x2000) and the
    // IRQ vector at 0xFFFE (0x4000).
    memory.place(0xFFFA, {0x00, 0x30, 0x00, 0x20, 0x00, 0x40});
    memory.flat.poke(0x2000, 0xEA);
    cpu.setNmi();
    cpu.setIrq();
    EXPECT_EQ(cpu.step(), 7u);
    EXPECT_EQ(regs().pc, 0x2000);
    // A 1-cycle step right after reset proves both pending requests were discarded, not just
    // postponed.
    EXPECT_EQ(cpu.step(), 1u); // an opcode fetch, no interrupt entry
    EXPECT_EQ(regs().pc, 0x2001);
}

// ---- cycle table: every opcode ----

// Whole-instruction cycles with no page crossing (branches not taken) ...
constexpr u8 kCycles[256] = {
    7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
    6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, 2, 6, 2, 5, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 4,
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, 2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4,
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, 2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 4, 4, 7, 7,
};
// ... and with the index carrying into the next page (branches taken to another page).
constexpr u8 kCyclesCrossed[256] = {
    7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6, 4, 6, 2, 8, 4, 4, 6, 6, 2, 5, 2, 7, 5, 5, 7, 7,
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6, 4, 6, 2, 8, 4, 4, 6, 6, 2, 5, 2, 7, 5, 5, 7, 7,
    6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6, 4, 6, 2, 8, 4, 4, 6, 6, 2, 5, 2, 7, 5, 5, 7, 7,
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6, 4, 6, 2, 8, 4, 4, 6, 6, 2, 5, 2, 7, 5, 5, 7, 7,
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, 4, 6, 2, 8, 4, 4, 6, 6, 2, 5, 2, 7, 5, 5, 7, 7,
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, 4, 6, 2, 8, 4, 4, 6, 6, 2, 5, 2, 7, 5, 5, 7, 7,
};

// Branch opcodes are those whose low five bits are 0x10: 0x10, 0x30, and so on up to 0xF0.
bool isBranch(int op) {
    return (op & 0x1F) == 0x10;
}
// Status that makes the branch `op` go (or not go) its way.
u8 branchStatus(int op, bool taken) {
    // Bits 7–6 of the opcode pick the flag: 0x10 and 0x30 test N, 0x50 and 0x70 test V, 0x90 and
    // 0xB0 test C, 0xD0 and 0xF0 test Z. Bit 5 says the branch goes when the flag is set. For BNE
    // 0xD0 with taken, whenSet is false, so the flag is left clear and the branch goes.
    static constexpr u8 flagOf[4] = {N, V, C, Z};
    const bool whenSet = (op & 0x20) != 0;
    return static_cast<u8>(U | ((whenSet == taken) ? flagOf[op >> 6] : 0));
}

TEST_F(SallyTest, EveryOpcodeTakesItsCycles) {
    for (int op = 0; op < 256; ++op) {
        SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << op);
        // Operands 0x10 0x20: zero page 0x10, absolute 0x2010; the pointer at 0x10 holds 0x2010.
        memory.place(0x3000, {static_cast<u8>(op), 0x10, 0x20});
        // The pointer at 0x10 holds 0x2010, so indirect modes resolve to the same address as
        // absolute mode.
        memory.place(0x0010, {0x10, 0x20});
        set(0x3000, 0, 0, 0, isBranch(op) ? branchStatus(op, false) : U);
        // With X and Y zero nothing carries, and branches are given the status that makes them
        // fall through.
        EXPECT_EQ(instruction(), kCycles[op]);
        if (isBranch(op)) {
            set(0x3000, 0, 0, 0, branchStatus(op, true));
            // The taken branch goes from 0x3002 to 0x3002 + 0x10 = 0x3012, in the same page, so it
            // takes 3 cycles.
            EXPECT_EQ(instruction(), 3u); // taken within the page
            // A branch at 0x30F0 with offset 0x20 continues from 0x30F2 and lands at 0x3112. That
            // is page 0x31 instead of 0x30, so the crossed table applies.
            memory.place(0x30F0, {static_cast<u8>(op), 0x20});
            set(0x30F0, 0, 0, 0, branchStatus(op, true));
            EXPECT_EQ(instruction(), kCyclesCrossed[op]);
            EXPECT_EQ(regs().pc, 0x3112);
        } else {
            // Index 0xF0 carries 0x2010 (and the pointer 0x2010) into page 0x21.
            memory.place(0x3000, {static_cast<u8>(op), 0x10, 0x20});
            memory.place(0x0010, {0x10, 0x20});
            set(0x3000, 0, 0xF0, 0xF0, U);
            EXPECT_EQ(instruction(), kCyclesCrossed[op]);
        }
    }
}

// ---- bus accesses of the addressing modes and the control instructions ----

struct AccessCase {
    const char* name;
    std::vector<u8> code; // placed at 0x0200
    Pokes pokes;
    u8 a, x, y, status;
    u32 cycles;
    // The opcode fetch at 0x0200 is left out here; the test adds it in front of these entries.
    Log accesses; // after the opcode fetch
    u16 pcAfter;
};

// Each case runs once at 0x0200 on zeroed memory. In "LDA zp,X wraps", 0xF0 + 0x20 = 0x110 stays
// in page 0 as 0x10. JSR writes the high byte 0x02 to 0x01FD and then the low byte 0x02 to 0x01FC,
// giving 0x0202. BRK pushes status 0x39, which is U | B | D | C.
const AccessCase kAccessCases[] = {
    {"LDA #", {0xA9, 0x05}, {}, 0, 0, 0, U, 2, {"R 0201 05"}, 0x0202},
    {"TAX touches no memory", {0xAA}, {}, 0, 0, 0, U, 2, {}, 0x0201},
    {"LDA zp,X wraps in page 0",
     {0xB5, 0xF0},
     {{0x0010, 0x66}},
     0,
     0x20,
     0,
     U,
     4,
     {"R 0201 F0", "R 0010 66"},
     0x0202},
    {"LDA abs,X within the page",
     {0xBD, 0x10, 0x20},
     {{0x2015, 0x77}},
     0,
     5,
     0,
     U,
     4,
     {"R 0201 10", "R 0202 20", "R 2015 77"},
     0x0203},
    {"LDA abs,X reads uncarried then correct address",
     {0xBD, 0xF0, 0x20},
     {{0x2010, 0x11}, {0x2110, 0x22}},
     0,
     0x20,
     0,
     U,
     5,
     {"R 0201 F0", "R 0202 20", "R 2010 11", "R 2110 22"},
     0x0203},
    {"STA abs,X reads uncarried address once, no crossing",
     {0x9D, 0x10, 0x20},
     {{0x2015, 0x99}},
     0x42,
     5,
     0,
     U,
     5,
     {"R 0201 10", "R 0202 20", "R 2015 99", "W 2015 42"},
     0x0203},
    {"STA abs,Y crossing",
     {0x99, 0xF0, 0x20},
     {},
     0x42,
     0,
     0x20,
     U,
     5,
     {"R 0201 F0", "R 0202 20", "R 2010 00", "W 2110 42"},
     0x0203},
    {"LDA (zp,X) pointer wraps in page 0",
     {0xA1, 0xF0},
     {{0x00FF, 0x34}, {0x0000, 0x12}, {0x1234, 0x5A}},
     0,
     0x0F,
     0,
     U,
     6,
     {"R 0201 F0", "R 00FF 34", "R 0000 12", "R 1234 5A"},
     0x0202},
    {"LDA (zp),Y crossing reads only the correct address",
     {0xB1, 0x40},
     {{0x0040, 0xF0}, {0x0041, 0x20}, {0x2110, 0x3C}},
     0,
     0,
     0x20,
     U,
     6,
     {"R 0201 40", "R 0040 F0", "R 0041 20", "R 2110 3C"},
     0x0202},
    {"LDA (zp),Y pointer high byte wraps to 0x00",
     {0xB1, 0xFF},
     {{0x00FF, 0x34}, {0x0000, 0x12}},
     0,
     0,
     0x01,
     U,
     5,
     {"R 0201 FF", "R 00FF 34", "R 0000 12", "R 1235 00"},
     0x0202},
    {"STA (zp),Y no uncarried read",
     {0x91, 0x40},
     {{0x0040, 0xF0}, {0x0041, 0x20}},
     0x42,
     0,
     0x20,
     U,
     6,
     {"R 0201 40", "R 0040 F0", "R 0041 20", "W 2110 42"},
     0x0202},
    {"ASL zp writes once",
     {0x06, 0x10},
     {{0x0010, 0x81}},
     0,
     0,
     0,
     U,
     5,
     {"R 0201 10", "R 0010 81", "W 0010 02"},
     0x0202},
    {"INC abs,X crossing",
     {0xFE, 0xF0, 0x20},
     {{0x2010, 0x01}, {0x2110, 0x07}},
     0,
     0x20,
     0,
     U,
     7,
     {"R 0201 F0", "R 0202 20", "R 2010 01", "R 2110 07", "W 2110 08"},
     0x0203},
    {"SLO abs,Y crossing",
     {0x1B, 0xF0, 0x20},
     {{0x2110, 0x40}},
     0,
     0,
     0x20,
     U,
     7,
     {"R 0201 F0", "R 0202 20", "R 2010 00", "R 2110 40", "W 2110 80"},
     0x0203},
    {"DCP (zp),Y",
     {0xD3, 0x40},
     {{0x0040, 0x00}, {0x0041, 0x21}, {0x2105, 0x10}},
     0,
     0,
     0x05,
     U,
     8,
     {"R 0201 40", "R 0040 00", "R 0041 21", "R 2105 10", "W 2105 0F"},
     0x0202},
    {"NOP abs,X reads like a load",
     {0x1C, 0xF0, 0x20},
     {},
     0,
     0x20,
     0,
     U,
     5,
     {"R 0201 F0", "R 0202 20", "R 2010 00", "R 2110 00"},
     0x0203},
    {"SHA abs,Y reads the address, writes A&X&(low+1)",
     {0x9F, 0xF0, 0x20},
     {{0x2110, 0x55}},
     0xFF,
     0xFF,
     0x20,
     U,
     5,
     {"R 0201 F0", "R 0202 20", "R 2010 00", "R 2110 55", "W 2110 11"},
     0x0203},
    {"SHA (zp),Y",
     {0x93, 0x40},
     {{0x0040, 0x02}, {0x0041, 0x30}},
     0x0F,
     0x3F,
     0x01,
     U,
     5,
     {"R 0201 40", "R 0040 02", "R 0041 30", "R 3003 00", "W 3003 04"},
     0x0202},
    {"SHY abs,X",
     {0x9C, 0x10, 0x20},
     {},
     0,
     0x05,
     0xFF,
     U,
     5,
     {"R 0201 10", "R 0202 20", "R 2015 00", "W 2015 16"},
     0x0203},
    {"SHX abs,Y",
     {0x9E, 0x10, 0x20},
     {},
     0,
     0x0E,
     0x05,
     U,
     5,
     {"R 0201 10", "R 0202 20", "R 2015 00", "W 2015 06"},
     0x0203},
    {"TAS abs,Y",
     {0x9B, 0x10, 0x20},
     {},
     0xF3,
     0x3F,
     0x00,
     U,
     5,
     {"R 0201 10", "R 0202 20", "R 2010 00", "W 2010 11"},
     0x0203},
    {"JMP abs", {0x4C, 0x34, 0x12}, {}, 0, 0, 0, U, 3, {"R 0201 34", "R 0202 12"}, 0x1234},
    {"JMP (0x12FF) takes the high byte from 0x1200",
     {0x6C, 0xFF, 0x12},
     {{0x12FF, 0x78}, {0x1200, 0x56}, {0x1300, 0xEE}},
     0,
     0,
     0,
     U,
     5,
     {"R 0201 FF", "R 0202 12", "R 12FF 78", "R 1200 56"},
     0x5678},
    {"JSR pushes the address of its last byte",
     {0x20, 0x34, 0x12},
     {},
     0,
     0,
     0,
     U,
     6,
     {"R 0201 34", "W 01FD 02", "W 01FC 02", "R 0202 12"},
     0x1234},
    {"RTS adds one",
     {0x60},
     {{0x01FE, 0x02}, {0x01FF, 0x03}},
     0,
     0,
     0,
     U,
     6,
     {"R 01FE 02", "R 01FF 03"},
     0x0303},
    {"RTI pulls across the top of the stack page",
     {0x40},
     {{0x01FE, 0xC3}, {0x01FF, 0x02}, {0x0100, 0x03}},
     0,
     0,
     0,
     U,
     6,
     {"R 01FE C3", "R 01FF 02", "R 0100 03"},
     0x0302},
    {"BRK skips a byte and pushes B",
     {0x00, 0x77},
     {{0xFFFE, 0x00}, {0xFFFF, 0x40}},
     0,
     0,
     0,
     U | D | C,
     7,
     {"R 0201 77", "W 01FD 02", "W 01FC 02", "W 01FB 39", "R FFFE 00", "R FFFF 40"},
     0x4000},
    {"PHA", {0x48}, {}, 0x5A, 0, 0, U, 3, {"W 01FD 5A"}, 0x0201},
    {"PHP pushes B and bit 5", {0x08}, {}, 0, 0, 0, N | C, 3, {"W 01FD B1"}, 0x0201},
    {"PLA", {0x68}, {{0x01FE, 0x80}}, 0, 0, 0, U, 4, {"R 01FE 80"}, 0x0201},
    {"PLP", {0x28}, {{0x01FE, 0xFF}}, 0, 0, 0, U, 4, {"R 01FE FF"}, 0x0201},
    {"BNE not taken", {0xD0, 0x10}, {}, 0, 0, 0, U | Z, 2, {"R 0201 10"}, 0x0202},
    {"BNE taken in the page", {0xD0, 0x10}, {}, 0, 0, 0, U, 3, {"R 0201 10"}, 0x0212},
    {"BNE taken back into the previous page",
     {0xD0, 0xF0},
     {},
     0,
     0,
     0,
     U,
     4,
     {"R 0201 F0"},
     0x01F2},
    {"halting opcode", {0x02}, {}, 0, 0, 0, U, 2, {}, 0x0201},
};

TEST_F(SallyTest, AddressingModesAndControlMakeTheirAccesses) {
    for (const AccessCase& c : kAccessCases) {
        SCOPED_TRACE(c.name);
        // Zeroing all memory keeps bytes left by earlier cases out of the logged values, for
        // example "R 2010 00".
        memory.flat.fill(0);
        memory.place(0x0200, c.code);
        poke(c.pokes);
        set(0x0200, c.a, c.x, c.y, c.status);
        EXPECT_EQ(instruction(), c.cycles);
        // The expected log starts with the opcode fetch, formatted like the recorder's entries,
        // for example "R 0200 A9".
        Log expected{"R 0200 " + [&] {
            char t[3];
            // The three-byte buffer holds the two hex digits and the terminator.
            std::snprintf(t, sizeof t, "%02X", c.code[0]);
            return std::string(t);
        }()};
        expected.insert(expected.end(), c.accesses.begin(), c.accesses.end());
        EXPECT_EQ(memory.log, expected);
        EXPECT_EQ(regs().pc, c.pcAfter);
    }
}

TEST_F(SallyTest, StackInstructionsMoveThePointerAndWrap) {
    // The code is PHA, PLA, TXS, TSX, started with sp 0x00 so the push and the pull both wrap.
    memory.place(0x0200, {0x48, 0x68, 0x9A, 0xBA});
    set(0x0200, 0x5A, 0x00, 0, U, 0x00);
    instruction(); // PHA at sp 0x00 writes 0x0100 and wraps to 0xFF
    EXPECT_EQ(memory.log.back(), "W 0100 5A");
    EXPECT_EQ(regs().sp, 0xFF);
    instruction(); // PLA wraps back and reads 0x0100
    EXPECT_EQ(memory.log.back(), "R 0100 5A");
    EXPECT_EQ(regs().sp, 0x00);
    instruction(); // TXS: X = 0 and no flags change
    EXPECT_EQ(regs().status, U);
    instruction(); // TSX sets Z
    EXPECT_EQ(regs().status, U | Z);
}

// ---- values and flags ----

struct ValueCase {
    // Y is always set to 0 for these cases. The memory fields hold the zero-page byte at 0x10
    // before and after the instruction.
    const char* name;
    std::vector<u8> code; // at 0x0200; zero-page operands use 0x10
    u8 a, x, status, memory;
    u8 aAfter, xAfter, statusAfter, memoryAfter;
};

// For "ADC signed overflow", 0x50 + 0x50 = 0xA0: two positives give a negative, so N and V are
// set. For "ADC decimal 58+46+1", 58 + 46 + 1 = 105, which leaves 0x05 with carry out.
const ValueCase kValueCases[] = {
    // Binary arithmetic.
    {"ADC signed overflow", {0x69, 0x50}, 0x50, 0, U, 0, 0xA0, 0, U | N | V, 0},
    {"ADC carry out, zero", {0x69, 0x01}, 0xFF, 0, U, 0, 0x00, 0, U | Z | C, 0},
    {"ADC carry in", {0x69, 0x01}, 0x01, 0, U | C, 0, 0x03, 0, U, 0},
    {"SBC borrow and overflow", {0xE9, 0xB0}, 0x50, 0, U | C, 0, 0xA0, 0, U | N | V, 0},
    {"SBC no borrow", {0xE9, 0x01}, 0x01, 0, U | C, 0, 0x00, 0, U | Z | C, 0},
    {"CMP less", {0xC9, 0x20}, 0x10, 0, U | C, 0, 0x10, 0, U | N, 0},
    {"CPX equal", {0xE0, 0x20}, 0, 0x20, U, 0, 0, 0x20, U | Z | C, 0},
    {"BIT copies bits 7 and 6", {0x24, 0x10}, 0x3F, 0, U, 0xC0, 0x3F, 0, U | N | V | Z, 0xC0},
    {"ROR through carry", {0x66, 0x10}, 0, 0, U | C, 0x01, 0, 0, U | N | C, 0x80},
    {"DEC zp to zero", {0xC6, 0x10}, 0, 0, U, 0x01, 0, 0, U | Z, 0x00},
    // Decimal mode.
    {"ADC decimal 58+46+1", {0x69, 0x46}, 0x58, 0, U | D | C, 0, 0x05, 0, U | D | V | C, 0},
    {"ADC decimal 99+01", {0x69, 0x01}, 0x99, 0, U | D, 0, 0x00, 0, U | D | Z | C, 0},
    {"ADC decimal 79+07 sets V from the plain sum",
     {0x69, 0x07},
     0x79,
     0,
     U | D,
     0,
     0x86,
     0,
     U | D | N | V,
     0},
    {"ADC decimal invalid digits", {0x69, 0x0F}, 0x0F, 0, U | D, 0, 0x14, 0, U | D, 0},
    {"SBC decimal 46-12", {0xE9, 0x12}, 0x46, 0, U | D | C, 0, 0x34, 0, U | D | C, 0},
    {"SBC decimal 12-21 borrows", {0xE9, 0x21}, 0x12, 0, U | D | C, 0, 0x91, 0, U | D | N, 0},
    {"SBC decimal 00-01", {0xE9, 0x01}, 0x00, 0, U | D | C, 0, 0x99, 0, U | D | N, 0},
    {"SBC decimal with borrow in", {0xE9, 0x25}, 0x50, 0, U | D, 0, 0x24, 0, U | D | C, 0},
    {"SBC decimal overflow", {0xE9, 0x01}, 0x80, 0, U | D | C, 0, 0x79, 0, U | D | C | V, 0},
    // Undocumented.
    {"ANC zero sets Z and C", {0x0B, 0x0F}, 0xF0, 0, U, 0, 0x00, 0, U | Z | C, 0},
    {"ANC negative clears C", {0x2B, 0xFF}, 0x80, 0, U | C, 0, 0x80, 0, U | N, 0},
    {"ALR", {0x4B, 0x03}, 0xFF, 0, U, 0, 0x01, 0, U | C, 0},
    {"ARR bits 6,5 = 1,1", {0x6B, 0xFF}, 0xC0, 0, U, 0, 0x60, 0, U | C, 0},
    {"ARR bits 6,5 = 1,0", {0x6B, 0xFF}, 0x80, 0, U, 0, 0x40, 0, U | C | V, 0},
    {"ARR carry in, decimal alike", {0x6B, 0xFF}, 0x7F, 0, U | D | C, 0, 0xBF, 0, U | D | N | V, 0},
    {"XAA", {0x8B, 0xFF}, 0xAA, 0x0F, U, 0, 0x0F, 0x0F, U, 0},
    {"LXA", {0xAB, 0x3F}, 0xF3, 0x00, U, 0, 0x33, 0x33, U, 0},
    {"AXS borrow", {0xCB, 0x10}, 0xFF, 0x0F, U | C, 0, 0xFF, 0xFF, U | N, 0},
    {"AXS", {0xCB, 0x05}, 0xFF, 0x0F, U, 0, 0xFF, 0x0A, U | C, 0},
    {"SBC 0xEB decimal", {0xEB, 0x12}, 0x46, 0, U | D | C, 0, 0x34, 0, U | D | C, 0},
    {"SLO", {0x07, 0x10}, 0x02, 0, U, 0x81, 0x02, 0, U | C, 0x02},
    {"RLA", {0x27, 0x10}, 0xFF, 0, U, 0x81, 0x02, 0, U | C, 0x02},
    {"SRE", {0x47, 0x10}, 0xFF, 0, U, 0x03, 0xFE, 0, U | N | C, 0x01},
    {"RRA rotates memory, ANDs into A",
     {0x67, 0x10},
     0xF0,
     0,
     U | C,
     0x03,
     0x80,
     0,
     U | N | C,
     0x81},
    {"DCP", {0xC7, 0x10}, 0x0F, 0, U, 0x10, 0x0F, 0, U | Z | C, 0x0F},
    {"ISC decimal", {0xE7, 0x10}, 0x20, 0, U | D | C, 0x09, 0x10, 0, U | D | C, 0x0A},
    {"LAX", {0xA7, 0x10}, 0, 0, U, 0x80, 0x80, 0x80, U | N, 0x80},
    {"SAX leaves flags", {0x87, 0x10}, 0xF0, 0x3C, U | Z, 0x00, 0xF0, 0x3C, U | Z, 0x30},
    {"NOP zp,X", {0x14, 0x10}, 0x01, 0x00, U, 0x55, 0x01, 0x00, U, 0x55},
};

TEST_F(SallyTest, OperationsSetValuesAndFlags) {
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.name);
        memory.place(0x0200, c.code);
        // All zero-page operands in the cases are 0x10, so this one byte is the operand for every
        // case that reads memory.
        memory.flat.poke(0x0010, c.memory);
        set(0x0200, c.a, c.x, 0, c.status);
        instruction();
        EXPECT_EQ(regs().a, c.aAfter);
        EXPECT_EQ(regs().x, c.xAfter);
        EXPECT_EQ(regs().status, c.statusAfter);
        EXPECT_EQ(memory.flat.peek(0x0010), c.memoryAfter);
    }
}

TEST_F(SallyTest, PulledStatusKeepsBit5AndTreatsBit4ByInstruction) {
    memory.place(0x0200, {0x28, 0x40});
    memory.flat.poke(0x01FE, 0x00);
    set(0x0200, 0, 0, 0, U, 0xFD);
    // PLP at 0x0200 pulls from 0x01FE because sp starts at 0xFD.
    instruction(); // PLP 0x00: bit 5 forced on
    EXPECT_EQ(regs().status, U);
    memory.flat.poke(0x01FE, 0xFF);
    set(0x0200, 0, 0, 0, U, 0xFD);
    instruction(); // PLP 0xFF: bit 4 forced off
    EXPECT_EQ(regs().status, 0xEF);
    // With sp 0xF0, RTI at 0x0201 pulls status 0x10 from 0x01F1, then pc low 0x00 and high 0x03
    // from 0x01F2 and 0x01F3, giving 0x0300.
    memory.place(0x01F1, {0x10, 0x00, 0x03});
    set(0x0201, 0, 0, 0, U, 0xF0);
    instruction(); // RTI keeps bit 4 as pulled
    EXPECT_EQ(regs().status, B | U);
    EXPECT_EQ(regs().pc, 0x0300);
}

// The bytes are 0xBB abs 0x2010, then TAS 0x9B abs 0x2010 at 0x0203.
TEST_F(SallyTest, LasAndTasChangeTheStackPointer) {
    memory.place(0x0200, {0xBB, 0x10, 0x20, 0x9B, 0x10, 0x20});
    memory.flat.poke(0x2010, 0x3C);
    set(0x0200, 0, 0x77, 0, U, 0xF5);
    instruction();
    // 0x3C AND sp 0xF5 = 0x34 goes into both A and sp, while X keeps 0x77.
    EXPECT_EQ(regs().sp, 0x34);
    EXPECT_EQ(regs().a, 0x34);
    EXPECT_EQ(regs().x, 0x77);
    set(0x0203, 0xF3, 0x3F, 0, U, 0x00);
    instruction();
    // TAS puts A AND X = 0xF3 & 0x3F = 0x33 into sp.
    EXPECT_EQ(regs().sp, 0x33);
}

// ---- interrupts ----

class SallyInterruptTest : public SallyTest {
protected:
    SallyInterruptTest() {
        // The IRQ vector is at 0xFFFE; the zeros at 0xFFFC point reset at 0x0000.
        memory.place(0xFFFA, {0x00, 0x30, 0x00, 0x00, 0x00, 0x40}); // NMI 0x3000, IRQ 0x4000
        memory.place(0x0200, {0xEA, 0x58, 0xEA, 0xEA});             // NOP CLI NOP NOP
        memory.place(0x3000, {0x58, 0xEA, 0xEA});                   // CLI NOP NOP
    }
};

TEST_F(SallyInterruptTest, IrqPushesPcAndStatusWithoutB) {
    set(0x0200, 0, 0, 0, U | D | B | C);
    cpu.setIrq();
    EXPECT_EQ(cpu.step(), 7u);
    // The return address 0x0200 is pushed high byte first. The status pushed is 0x29 (U | D | C):
    // B is not pushed even though it is set in the register.
    EXPECT_EQ(memory.log, (Log{"W 01FD 02", "W 01FC 00", "W 01FB 29", "R FFFE 00", "R FFFF 40"}));
    EXPECT_EQ(regs().pc, 0x4000);
    EXPECT_EQ(regs().status, U | D | B | C | I); // D is not cleared
    // Three pushes take sp from 0xFD to 0xFA.
    EXPECT_EQ(regs().sp, 0xFA);
}

TEST_F(SallyInterruptTest, NmiWinsAndForgetsTheIrq) {
    set(0x0200);
    cpu.setIrq();
    cpu.setNmi();
    EXPECT_EQ(cpu.step(), 7u);
    // NMI is taken first. The handler's CLI clears I, yet no IRQ entry follows, so the IRQ request
    // was cleared along with it.
    EXPECT_EQ(regs().pc, 0x3000);
    instruction(); // CLI in the handler
    EXPECT_EQ(cpu.step(), 1u);
    EXPECT_EQ(regs().pc, 0x3002); // fetched the NOP: the request did not survive
}

TEST_F(SallyInterruptTest, IrqUnderIIsDroppedNotHeld) {
    set(0x0200, 0, 0, 0, U | I);
    cpu.setIrq();
    EXPECT_EQ(cpu.step(), 1u); // the boundary fetches instead
    EXPECT_EQ(memory.log, (Log{"R 0200 EA"}));
    cpu.step();
    instruction(); // CLI
    instruction(); // NOP
    EXPECT_EQ(regs().pc, 0x0203);
    // sp is unchanged after CLI and the NOP, so the dropped request never caused an interrupt
    // entry.
    EXPECT_EQ(regs().sp, 0xFD);
}

// A held line asks after every step: a request dropped under I comes back once CLI runs.
TEST_F(SallyInterruptTest, HeldLineAsksAfterEveryStep) {
    set(0x0200, 0, 0, 0, U | I);
    cpu.setIrqLine(true);
    // setIrqLine holds the line level, and stepWithLine raises a request from it at each step.
    EXPECT_EQ(cpu.stepWithLine(), 1u); // NOP fetched
    cpu.stepWithLine();
    EXPECT_EQ(cpu.stepWithLine(), 1u); // the request is dropped under I: CLI fetched
    cpu.stepWithLine();
    EXPECT_EQ(cpu.stepWithLine(), 7u); // asked again after CLI
    EXPECT_EQ(regs().pc, 0x4000);
    // The pushed return address is 0x0202; its low byte 0x02 sits at 0x01FC.
    EXPECT_EQ(memory.flat.peek(0x01FC), 0x02); // returns to the NOP after CLI
}

// A line let go during an instruction's body has already asked after its fetch; after that,
// nothing more.
TEST_F(SallyInterruptTest, LineLetGoInTheBodyHasAskedAfterTheFetch) {
    set(0x0200, 0, 0, 0, U);
    cpu.setIrqLine(true);
    EXPECT_EQ(cpu.stepWithLine(), 1u); // NOP fetched
    // The line is dropped after the NOP fetch, but the request raised by that fetch still enters
    // the IRQ at the next boundary.
    cpu.setIrqLine(false);
    cpu.stepWithLine();
    EXPECT_EQ(cpu.stepWithLine(), 7u);
    EXPECT_EQ(regs().pc, 0x4000);
    set(0x0200, 0, 0, 0, U);
    EXPECT_EQ(cpu.stepWithLine(), 1u);
    cpu.stepWithLine();
    EXPECT_EQ(cpu.stepWithLine(), 1u);
}

TEST_F(SallyInterruptTest, RequestWaitsForTheBodyOfAFetchedInstruction) {
    set(0x0200);
    EXPECT_EQ(cpu.step(), 1u);
    // A request made between a fetch and its body waits until the body has run.
    cpu.setNmi();
    EXPECT_EQ(cpu.step(), 1u); // NOP body
    EXPECT_EQ(cpu.step(), 7u);
    EXPECT_EQ(regs().pc, 0x3000);
    // The low byte 0x01 of the pushed return address shows the handler returns to 0x0201, after
    // the NOP.
    EXPECT_EQ(memory.flat.peek(0x01FC), 0x01); // returns after the NOP
}

// ---- jam ----

TEST_F(SallyTest, HaltingOpcodeStopsUntilReset) {
    memory.place(0x0200, {0x72, 0xEA});
    memory.place(0xFFFC, {0x00, 0x02});
    set(0x0200);
    EXPECT_EQ(cpu.step(), 1u);
    // Opcode 0x72 takes a normal fetch and a 1-cycle body, which sets jammed.
    EXPECT_EQ(cpu.step(), 1u);
    EXPECT_TRUE(regs().jammed);
    cpu.setNmi();
    memory.log.clear();
    // While jammed, each step takes 0 cycles and makes no bus access, even with an NMI pending,
    // and pc stays at 0x0201.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cpu.step(), 0u);
    EXPECT_TRUE(memory.log.empty());
    EXPECT_EQ(regs().pc, 0x0201);
    cpu.reset();
    // Only reset clears the jam; the vector at 0xFFFC sends it back to 0x0200.
    EXPECT_EQ(cpu.step(), 7u);
    EXPECT_FALSE(regs().jammed);
    EXPECT_EQ(regs().pc, 0x0200);
}

// ---- save states ----

class SallyStateTest : public SallyTest {
protected:
    // tmpfile may return null, so the destructor closes the file only if one was opened.
    SallyStateTest() : file(std::tmpfile()) {}
    ~SallyStateTest() override {
        if (file) std::fclose(file);
    }
    std::vector<u8> fileBytes() {
        std::vector<u8> bytes;
        // Rewinding before and after the read means the next save or load starts at the beginning
        // of the file.
        std::rewind(file);
        for (int ch; (ch = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<u8>(ch));
        std::rewind(file);
        return bytes;
    }
    void writeBytes(const std::vector<u8>& bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // The file is rewound so a loadState that follows reads from byte 0.
        std::rewind(file);
    }
    std::FILE* file;
};

TEST_F(SallyStateTest, RecordLayout) {
    memory.place(0x1234, {0xA7, 0x10}); // LAX: undocumented
    set(0x1234, 0x11, 0x22, 0x33, U | C, 0xF7);
    instruction();
    EXPECT_EQ(cpu.step(), 1u); // fetch the next opcode (0x00)
    cpu.setIrq();
    ASSERT_TRUE(cpu.saveState(file));
    // The 16-byte record is the tag "SALLY" plus a NUL, then a byte of state flags, status U | Z |
    // C, pc 0x1237 stored low byte first, a stack word 0x01F7, the fetched opcode 0x00, then A, X
    // and Y. pc is 0x1237 because LAX spans 0x1234–0x1235 and the next fetch advances past 0x1236.
    // LAX loaded 0 from 0x10, so Z is set and A and X are 0.
    const std::vector<u8> expected = {'S',  'A',  'L',  'L',  'Y',  0,    0x64, U | Z | C,
                                      0x37, 0x12, 0xF7, 0x01, 0x00, 0x00, 0x00, 0x33};
    EXPECT_EQ(fileBytes(), expected);
}

TEST_F(SallyStateTest, ResumesTheBodyOfASavedFetch) {
    memory.place(0x0200, {0xE8}); // INX
    set(0x0200, 0, 0x41);
    EXPECT_EQ(cpu.step(), 1u);
    ASSERT_TRUE(cpu.saveState(file));
    std::rewind(file);

    Cpu other;
    RecordingMemory otherMemory;
    other.attachBus(&otherMemory); // no INX there: the body comes from the saved opcode
    ASSERT_TRUE(other.loadState(file));
    EXPECT_TRUE(other.getRegisters().midInstruction);
    EXPECT_EQ(other.step(), 1u);
    // The saved INX body runs on the second CPU: X goes from 0x41 to 0x42 and pc to 0x0201.
    EXPECT_EQ(other.getRegisters().x, 0x42);
    EXPECT_EQ(other.getRegisters().pc, 0x0201);
}

TEST_F(SallyStateTest, IgnoresUnusedFlagBitsAndTheStackWordHighByte) {
    // The flag byte 0x88 sets none of the pending, mid-instruction or jammed states. pc is 0x8000
    // from the bytes 0x00 0x80, and the stack word 0x42 0xFF keeps only its low byte 0x42.
    writeBytes({'S', 'A', 'L', 'L', 'Y', 0, 0x88, 0xE3, 0x00, 0x80, 0x42, 0xFF, 0xEA, 1, 2, 3});
    ASSERT_TRUE(cpu.loadState(file));
    const SallyRegisters_s r = regs();
    EXPECT_FALSE(r.resetPending);
    EXPECT_FALSE(r.midInstruction);
    EXPECT_FALSE(r.jammed);
    EXPECT_EQ(r.status, 0xE3);
    EXPECT_EQ(r.pc, 0x8000);
    EXPECT_EQ(r.sp, 0x42);
    EXPECT_EQ(r.a, 1);
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 3);
}

TEST_F(SallyStateTest, RefusesDamagedOrShortChunksAndChangesNothing) {
    // Each variant of this valid record is damaged one way: a wrong tag letter, a non-NUL at byte
    // 5, one byte short, tag only, or empty. Each must fail and leave the registers set just
    // before as they were.
    const std::vector<u8> good = {'S',  'A',  'L',  'L',  'Y',  0, 0x10, 0xFF,
                                  0x00, 0x80, 0x42, 0x01, 0xEA, 1, 2,    3};
    std::vector<u8> wrongTag = good;
    wrongTag[4] = 'X';
    std::vector<u8> missingNul = good;
    missingNul[5] = 'Z';
    const std::vector<u8> truncated(good.begin(), good.end() - 1);
    const std::vector<u8> tagOnly(good.begin(), good.begin() + 6);
    for (const auto& bytes : {wrongTag, missingNul, truncated, tagOnly, std::vector<u8>{}}) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
        set(0x0200, 9, 8, 7, U | C, 0x55);
        ASSERT_FALSE(cpu.loadState(f));
        const SallyRegisters_s r = regs();
        EXPECT_EQ(r.pc, 0x0200);
        EXPECT_EQ(r.a, 9);
        EXPECT_EQ(r.x, 8);
        EXPECT_EQ(r.y, 7);
        EXPECT_EQ(r.sp, 0x55);
        EXPECT_EQ(r.status, U | C);
        EXPECT_FALSE(r.jammed);
        std::fclose(f);
    }
    // Both calls return false on a null file.
    EXPECT_FALSE(cpu.loadState(nullptr));
    EXPECT_FALSE(cpu.saveState(nullptr));
}

TEST_F(SallyStateTest, ResetClearsTheUndocumentedMark) {
    // Running the undocumented NOP sets a mark in the saved flag byte, and reset must clear it.
    memory.place(0x0200, {0x1A}); // undocumented NOP
    set(0x0200);
    instruction();
    cpu.reset();
    ASSERT_TRUE(cpu.saveState(file));
    const std::vector<u8> bytes = fileBytes();
    ASSERT_EQ(bytes.size(), 16u);
    // After reset() and before any step, the flag byte holds just resetPending (0x01), status
    // already reads 0x26, and the saved opcode byte is 0xEA.
    EXPECT_EQ(bytes[6], 0x01); // only resetPending
    EXPECT_EQ(bytes[7], 0x26);
    EXPECT_EQ(bytes[12], 0xEA);
}

} // namespace
