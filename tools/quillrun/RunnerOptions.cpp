/*
 * Parses quillrun's command line into a RunnerOptions_s and supplies the usage text.
 * parseRunnerOptions walks argv once from left to right: options with a value take the next
 * argument, a repeated single-value option overwrites the earlier one, and --press and --break
 * accumulate. After the walk it checks options that depend on each other, so their order on the
 * line does not matter. On the first error it returns false with a message in error, leaving
 * options partly filled.
 */
#include "tools/quillrun/RunnerOptions.h"

#include "host/InputActions.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// The whole text must be a decimal number that fits in u32: from_chars takes no sign, reports
// overflow as an error, and the end check refuses trailing text, so "12x" and "4294967296" both
// fail; empty text is refused before from_chars sees it.
bool parseNumber(std::string_view text, u32& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

/// ACTION@FIRST-LAST, or ACTION@FRAME for a single frame.
bool parseHeld(std::string_view text, HeldAction_s& held) {
    // "p1a@5-10" gives name p1a, first 5, last 10; "reset@3" gives first and last 3.
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) return false;
    held.name = std::string(text.substr(0, at));
    // The action name must be known before any frame number is read.
    if (findInputAction(held.name) == nullptr) return false;
    const std::string_view range = text.substr(at + 1);
    // Only the first dash splits the range, so "p1a@5--6" leaves "-6" for the last frame, which
    // parseNumber refuses.
    const std::size_t dash = range.find('-');
    if (dash == std::string_view::npos) {
        if (!parseNumber(range, held.first)) return false;
        held.last = held.first;
    } else if (!parseNumber(range.substr(0, dash), held.first) ||
               !parseNumber(range.substr(dash + 1), held.last)) {
        return false;
    }
    // Frames count from 1 and the range must not run backwards: "p1a@0" and "p1a@9-3" are refused.
    return held.first >= 1 && held.first <= held.last;
}

} // namespace

// One string made of adjacent literals; the option list here is the user's only reference, so it
// must follow parseRunnerOptions.
const char* runnerUsage() {
    return "usage: quillrun [options] [CARTRIDGE]\n"
           "Runs an Atari 7800 cartridge (.a78, .bin, .cdf, or a raw image) without a\n"
           "window;"
           " without a cartridge it runs the built-in demo.\n"
           "  --frames N             frames to run (default 600)\n"
           "  --pal                  run as a PAL console\n"
           "  --bios FILE            load a BIOS image first\n"
           "  --speed 1.79|3.58|7.16 processor speed in MHz\n"
           "  --coarse               render each line once at its end\n"
           "  --triple-bandwidth     graphic bytes cost Maria 1 clock instead of 3\n"
           "  --no-slow-cycles       TIA and RIOT accesses cost no extra time\n"
           "  --screenshot FILE.png  write the last frame as a PNG picture\n"
           "  --aspect square|television|native  picture geometry of the screenshot\n"
           "                         (television; native: the television picture unscaled,\n"
           "                         352 x 240 or 352 x 288, as the libretro core sends it)\n"
           "  --press ACTION@FIRST-LAST   hold an input action over frames (repeatable);\n"
           "                         actions: reset select pause p1up p1down p1left p1right\n"
           "                         p1a p1b p1vcs p2up p2down p2left p2right p2a p2b p2vcs\n"
           "  --wav FILE.wav         record the run's sound (deterministic)\n"
           "  --xboard               plug in the expansion module (the default)\n"
           "  --no-xboard            run without the expansion module\n"
           "  --state-in FILE        restore a save state before the first frame\n"
           "  --state-out FILE       save the state after the last frame\n"
           "  --port1 DEVICE         the device in the left jack, --port2 DEVICE the right\n"
           "                         one: joystick (two buttons, the default), joystick1\n"
           "                         (one button), paddles, driving, keypad, trakball,\n"
           "                         stmouse, amigamouse, snes (SNES2Atari), mega7800,\n"
           "                         savekey, atarivox, lightgun or none\n"
           "  --savekey FILE         the SaveKey's 32 KB memory file (default: the one in\n"
           "                         the user's data folder that every game shares)\n"
           "  --input FILE           controller input: lines FRAME CONTROL VALUE..., each\n"
           "                         value holding until a later line changes it:\n"
           "                           paddle1..paddle4 0.0-1.0 (1-2 left jack, 3-4 right)\n"
           "                           paddlebutton1..paddlebutton4 0|1\n"
           "                           wheel1 wheel2 STEPS per frame (positive clockwise)\n"
           "                           mouse1 mouse2 DX DY counts per frame (trak-ball, mice)\n"
           "                           mousebutton1 mousebutton2 0|1\n"
           "                           keypad1 keypad2 0-9 * # or -\n"
           "                           pad1 pad2 a comma list of up down left right a b c\n"
           "                             x y z l r start select mode, or -\n"
           "                         the joystick's buttons are --press p1a and the like;\n"
           "                         they also fire a driving controller or trak-ball\n"
           "  --debug-script FILE    run the debugger's commands in FILE (one per line, as\n"
           "                         typed at its prompt) and print their replies; the\n"
           "                         script's run, step and frame commands run the machine,\n"
           "                         and then --frames more frames run only if given\n"
           "  --break EXPR           stop when EXPR holds at an instruction (repeatable),\n"
           "                         print the registers and the last instructions and\n"
           "                         exit with status 3\n"
           "  --trace FILE           write one line per instruction to FILE\n"
           "  --trace-from EXPR      start the trace when EXPR holds\n"
           "  --trace-to EXPR        end the trace when EXPR holds\n"
           "  --exit-on-write ADDR   end the run when the program writes ADDR, with the\n"
           "                         value written as the exit status\n"
           "  --expect FILE.png      compare the last frame with a picture (as --screenshot\n"
           "                         would write it); exit 1 with the number of differing\n"
           "                         pixels when they differ\n"
           "  --record-movie FILE    record the run's input (from power-on, or from the\n"
           "                         --state-in state) into an input movie\n"
           "  --movie FILE           play an input movie back: its region, settings and\n"
           "                         devices replace the options, and the run lasts as\n"
           "                         long as the movie (or --frames, if fewer)\n"
           "  --digest               print a digest of every frame's picture, RAM and\n"
           "                         counters (equal digests: the same run)\n"
           "  --bench                time the run and print the speed\n"
           "  --dma-report FILE      write each line's Maria DMA clocks of the last frame\n"
           "                         (CSV: used and available before the cut-off, ran out,\n"
           "                         DLI, holes) and print the lines that ran out\n"
           "  --help                 show this text\n";
}

bool parseRunnerOptions(int argc, char** argv, RunnerOptions_s& options, std::string& error) {
    // Starts at 1 to skip the program's name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument by advancing i, so the loop does not read it again as an option;
        // when the option is last it fails with "<option> needs a value".
        const auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string_view v;
        // Help only sets a flag, so the remaining arguments are still parsed and can still fail.
        if (arg == "--help" || arg == "-h" || arg == "-?") {
            options.help = true;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            if (!parseNumber(v, options.frames)) {
                error = "--frames takes a whole number";
                return false;
            }
            // framesGiven tells an explicit --frames from the default, which --debug-script uses
            // to decide whether more frames run after the script.
            options.framesGiven = true;
        } else if (arg == "--pal") {
            options.pal = true;
        } else if (arg == "--bios") {
            if (!value(v)) return false;
            options.bios = std::string(v);
        } else if (arg == "--speed") {
            if (!value(v)) return false;
            // Speeds are matched as exact strings, so "3.580" is refused.
            if (v == "1.79")
                options.speedBits = mCTL_SPEED_179;
            else if (v == "3.58")
                options.speedBits = mCTL_SPEED_358;
            else if (v == "7.16")
                options.speedBits = mCTL_SPEED_716;
            else {
                error = "--speed takes 1.79, 3.58 or 7.16";
                return false;
            }
        } else if (arg == "--coarse") {
            options.coarse = true;
        } else if (arg == "--triple-bandwidth") {
            options.tripleBandwidth = true;
        } else if (arg == "--no-slow-cycles") {
            options.slowCycles = false;
        } else if (arg == "--screenshot") {
            if (!value(v)) return false;
            options.screenshot = std::string(v);
        } else if (arg == "--aspect") {
            if (!value(v)) return false;
            if (v == "square")
                options.aspect = Aspect_e::SquarePixels;
            else if (v == "television")
                options.aspect = Aspect_e::Television;
            else if (v == "native") {
                // native is the television geometry plus the flag for its unscaled size.
                options.aspect = Aspect_e::Television;
                options.nativeSize = true;
            } else {
                error = "--aspect takes square, television or native";
                return false;
            }
        } else if (arg == "--press") {
            if (!value(v)) return false;
            HeldAction_s held;
            if (!parseHeld(v, held)) {
                error = "--press takes ACTION@FIRST-LAST with a known action and frames from 1";
                return false;
            }
            options.held.push_back(held);
        } else if (arg == "--bench") {
            options.bench = true;
        } else if (arg == "--wav") {
            if (!value(v)) return false;
            options.wav = std::string(v);
        } else if (arg == "--xboard") {
            // --xboard and --no-xboard set the same field, so the last one given wins.
            options.xboard = true;
        } else if (arg == "--no-xboard") {
            options.xboard = false;
        } else if (arg == "--state-in") {
            if (!value(v)) return false;
            options.stateIn = std::string(v);
        } else if (arg == "--state-out") {
            if (!value(v)) return false;
            options.stateOut = std::string(v);
        } else if (arg == "--port1" || arg == "--port2") {
            if (!value(v)) return false;
            const std::optional<PortDevice_e> device = findPortDevice(v);
            if (!device) {
                error = std::string(arg) + ": unknown device " + std::string(v);
                return false;
            }
            // Index 0 is the left jack and 1 the right; the device found is stored in the chosen
            // slot.
            options.ports[arg == "--port1" ? 0 : 1] = device;
        } else if (arg == "--savekey") {
            if (!value(v)) return false;
            options.saveKey = std::string(v);
        } else if (arg == "--dma-report") {
            if (!value(v)) return false;
            options.dmaReport = std::string(v);
        } else if (arg == "--input") {
            if (!value(v)) return false;
            options.inputScript = std::string(v);
        } else if (arg == "--debug-script" || arg == "--trace" || arg == "--trace-from" ||
                   arg == "--trace-to" || arg == "--exit-on-write" || arg == "--expect" ||
                   arg == "--break") {
            if (!value(v)) return false;
            // --break values accumulate; the other options in this branch each pick their field
            // through a chain of conditionals that yields one member to assign, with exitOnWrite
            // as the fallback because it is the only option left. An option added to the condition
            // above must also get its own arm before that fallback.
            if (arg == "--break")
                options.breaks.emplace_back(v);
            else
                (arg == "--debug-script" ? options.debugScript
                 : arg == "--trace"      ? options.trace
                 : arg == "--trace-from" ? options.traceFrom
                 : arg == "--trace-to"   ? options.traceTo
                 : arg == "--expect"     ? options.expect
                                         : options.exitOnWrite) = std::string(v);
        } else if (arg == "--movie") {
            if (!value(v)) return false;
            options.movie = std::string(v);
        } else if (arg == "--record-movie") {
            if (!value(v)) return false;
            options.recordMovie = std::string(v);
        } else if (arg == "--digest") {
            options.digest = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + std::string(arg);
            return false;
        } else if (!options.cartridge.empty()) {
            error = "only one cartridge can be run";
            return false;
        } else {
            options.cartridge = std::string(arg);
        }
    }
    // Checked after the loop, so "--trace-from X --trace F" in either order is accepted.
    if (options.trace.empty() && (!options.traceFrom.empty() || !options.traceTo.empty())) {
        error = "--trace-from and --trace-to need --trace";
        return false;
    }
    if (!options.movie.empty()) {
        // A movie supplies its own input and starting point, so recording, held actions, an input
        // script or a starting state alongside it are refused.
        if (!options.recordMovie.empty() || !options.held.empty() || !options.inputScript.empty() ||
            !options.stateIn.empty()) {
            error = "--movie brings its own input and start: it takes no --record-movie, "
                    "--press, --input or --state-in";
            return false;
        }
    }
    return true;
}
