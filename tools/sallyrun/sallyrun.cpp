// sallyrun: runs a raw 6502 program image on the processor with a flat 64 KB memory until the
// program is caught in a trap (a jump or branch to itself), the processor jams, or a cycle
// limit is reached. Used to run the processor's test programs.
#include "core/FlatMemory.h"
#include "core/Sally.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Default for --max-cycles: 100000000 cycles.
constexpr unsigned long long mDEFAULT_MAX_CYCLES = 100000000ULL;

const char* const mUSAGE =
    "usage: sallyrun IMAGE --load ADDR --start ADDR [--max-cycles N] [--peek ADDR]... "
    "[--trace FILE]\n"
    "  Loads IMAGE at ADDR into a 64 KB memory and runs from --start (sp = $FD, status = $26,\n"
    "  A = X = Y = 0) until a jump or branch to itself, a halting opcode, or N cycles\n"
    "  (default 100000000). Prints each --peek byte, then how the run ended: 'trap at',\n"
    "  'jammed at' (the address of the trapping or halting instruction) or 'limit at' (pc).\n"
    "  --trace FILE writes every bus access (R/W AAAA VV) and each step's cycles (S N).\n"
    "  Addresses: 0x0400, $0400 or decimal.\n";

// haveLoad and haveStart record that the required options were seen, since 0 is a valid address.
struct Options {
    const char* image = nullptr;
    u16 load = 0;
    u16 start = 0;
    bool haveLoad = false;
    bool haveStart = false;
    unsigned long long maxCycles = mDEFAULT_MAX_CYCLES;
    std::vector<u16> peeks;
    const char* trace = nullptr;
};

// Accepts 0x-prefixed or $-prefixed hexadecimal and plain decimal, nothing else.
bool parseNumber(const char* text, unsigned long long limit, unsigned long long& value) {
    int base = 10;
    if (text[0] == '$') {
        base = 16;
        text += 1;
    } else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    if (*text == '\0') return false;
    for (const char* p = text; *p; ++p) {
        const bool digit = (*p >= '0' && *p <= '9');
        const bool hexDigit = (*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F');
        if (!digit && !(base == 16 && hexDigit)) return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, base);
    if (errno == ERANGE || *end != '\0' || v > limit) return false;
    value = v;
    return true;
}

// Always returns false, so a caller can print and fail in one statement: return fail(...).
bool fail(const std::string& message) {
    std::fprintf(stderr, "sallyrun: %s\n", message.c_str());
    return false;
}

bool parseAddress(const char* option, const char* text, u16& address) {
    unsigned long long v = 0;
    if (!parseNumber(text, 0xFFFF, v))
        return fail(std::string("bad address for ") + option + ": '" + text + "'");
    address = static_cast<u16>(v);
    return true;
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Any argument longer than two characters that starts with "--" takes the next argument as
        // its value. "--" alone, or "-x", is taken as an image path.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            if (i + 1 >= argc) return fail("missing value after " + arg);
            const char* value = argv[++i];
            if (arg == "--load") {
                if (!parseAddress("--load", value, options.load)) return false;
                options.haveLoad = true;
            } else if (arg == "--start") {
                if (!parseAddress("--start", value, options.start)) return false;
                options.haveStart = true;
            } else if (arg == "--peek") {
                u16 address = 0;
                if (!parseAddress("--peek", value, address)) return false;
                options.peeks.push_back(address);
            } else if (arg == "--max-cycles") {
                // Any 64-bit count is accepted. A count of 0 runs no steps and reports a limit at
                // the start address after 0 cycles.
                if (!parseNumber(value, ~0ULL, options.maxCycles))
                    return fail(std::string("bad cycle count for --max-cycles: '") + value + "'");
            } else if (arg == "--trace") {
                options.trace = value;
            } else {
                return fail("unknown option " + arg);
            }
        } else if (options.image == nullptr) {
            options.image = argv[i];
        } else {
            return fail("more than one image: '" + std::string(options.image) + "' and '" + arg +
                        "'");
        }
    }
    // Checked after all the arguments are read, so the options may come in any order.
    if (options.image == nullptr) return fail("no image given");
    if (!options.haveLoad) return fail("--load ADDR is required");
    if (!options.haveStart) return fail("--start ADDR is required");
    return true;
}

// One byte more than the room is read, so that an oversized image shows itself. In a 64 KB memory,
// --load $FF00 leaves 256 bytes; a 257th byte read back means the image does not fit.
bool loadImage(const Options& options, FlatMemory& memory) {
    std::FILE* file = std::fopen(options.image, "rb");
    if (file == nullptr)
        return fail(std::string("cannot open '") + options.image + "': " + std::strerror(errno));
    const std::size_t room = FlatMemory::mSIZE - options.load;
    std::vector<u8> bytes(room + 1);
    const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) return fail(std::string("cannot read '") + options.image + "'");
    if (size > room) {
        char text[96];
        std::snprintf(text, sizeof text, "image is larger than the %zu bytes from $%04X on", room,
                      static_cast<unsigned>(options.load));
        return fail(std::string("'") + options.image + "': " + text);
    }
    return memory.load(options.load, bytes.data(), size);
}

// Passes every access through to the flat memory and logs it; also logs each step's cycles.
class TracingMemory {
public:
    // Reads are logged after the value is known, and writes are logged before they reach memory.
    // Each line records the address and the value.
    TracingMemory(FlatMemory& inner, std::FILE* out) : inner(inner), out(out) {}
    u8 read(bool isDma, u16 address) {
        const u8 value = inner.read(isDma, address);
        std::fprintf(out, "R %04X %02X\n", static_cast<unsigned>(address),
                     static_cast<unsigned>(value));
        return value;
    }
    void write(u16 address, u8 value) {
        std::fprintf(out, "W %04X %02X\n", static_cast<unsigned>(address),
                     static_cast<unsigned>(value));
        inner.write(address, value);
    }
    // run calls this only because the type provides it; the untraced run skips it at compile time.
    void stepped(u32 cycles) { std::fprintf(out, "S %u\n", static_cast<unsigned>(cycles)); }

private:
    FlatMemory& inner;
    std::FILE* out;
};

// True for JMP absolute ($4C), JMP indirect ($6C) and the eight conditional branches $10, $30 and
// so on up to $F0, which the mask $1F selects. JSR is not matched.
bool jumpsOrBranches(u8 opcode) {
    return opcode == 0x4C || opcode == 0x6C || (opcode & 0x1F) == 0x10;
}

enum class Ending { trap, jammed, limit };

struct Outcome {
    Ending ending;
    u16 at;
    unsigned long long cycles;
};

// step() can stop inside an instruction. A step that begins outside one only notes where an opcode
// was fetched. Jams and traps are judged on steps that begin mid-instruction: a trap is the pc
// landing back on the address of a jump or branch.
template <typename Memory> Outcome run(Memory& memory, const Options& options) {
    SallyCore<Memory> cpu;
    cpu.attachBus(&memory);
    SallyRegisters_s start;
    start.pc = options.start;
    start.sp = 0xFD;
    start.status = 0x26;
    start.resetPending = false;
    cpu.setRegisters(start);

    unsigned long long cycles = 0;
    u16 instructionAt = options.start;
    // The limit is tested before each step, so the reported count can pass the limit by up to one
    // step's cycles.
    while (cycles < options.maxCycles) {
        const SallyRegisters_s before = cpu.getRegisters();
        const u32 used = cpu.step();
        cycles += used;
        if constexpr (requires { memory.stepped(used); }) memory.stepped(used);
        const SallyRegisters_s after = cpu.getRegisters();
        if (!before.midInstruction) {
            if (after.midInstruction) instructionAt = before.pc; // an opcode fetch
            continue;
        }
        if (after.jammed) return {Ending::jammed, instructionAt, cycles};
        if (after.pc == instructionAt && jumpsOrBranches(after.opcode))
            return {Ending::trap, instructionAt, cycles};
    }
    // A limit reports the current pc, not the address of the last instruction started.
    return {Ending::limit, cpu.getRegisters().pc, cycles};
}

} // namespace

// --help is looked for first, so it is not taken by parseOptions as an option that needs a value.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(mUSAGE, stdout);
            return 0;
        }
    }
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs(mUSAGE, stderr);
        return 2;
    }
    auto memory = std::make_unique<FlatMemory>();
    if (!loadImage(options, *memory)) return 2;

    Outcome outcome;
    if (options.trace != nullptr) {
        std::FILE* trace = std::fopen(options.trace, "w");
        if (trace == nullptr) {
            fail(std::string("cannot write trace '") + options.trace +
                 "': " + std::strerror(errno));
            return 2;
        }
        // The wrapper uses the same memory, so the peeks after the run see the program's writes.
        TracingMemory tracing(*memory, trace);
        outcome = run(tracing, options);
        // Buffered trace output can fail only when the file is closed, so the close is checked.
        if (std::fclose(trace) != 0) {
            fail(std::string("cannot finish trace '") + options.trace + "'");
            return 2;
        }
    } else {
        outcome = run(*memory, options);
    }

    // Printed in the order given, duplicates included.
    for (u16 address : options.peeks)
        std::printf("$%04X = $%02X\n", static_cast<unsigned>(address),
                    static_cast<unsigned>(memory->peek(address)));
    // Indexed by the Ending value, so the order must match the enum.
    static const char* const names[] = {"trap", "jammed", "limit"};
    std::printf("%s at $%04X after %llu cycles\n", names[static_cast<int>(outcome.ending)],
                static_cast<unsigned>(outcome.at), outcome.cycles);
    // Every ending exits 0. A caller tells how the run ended from the printed line.
    return 0;
}
