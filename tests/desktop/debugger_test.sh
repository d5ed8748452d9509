#!/usr/bin/env bash
# The debugger window on the demo, in a real window under a virtual X server: the backtick
# opens it beside the game window with the game stopped, a breakpoint typed at the prompt is
# run to, a step moves on from it, and closing the window lets the game run again.
#   debugger_test.sh QUILLMARK OUTPUT_FOLDER
# Screenshots: OUT/opened.png, OUT/at-break.png, OUT/stepped.png. Exits 77 (skipped) when no
# X server can run.
set -u
if [ "${1:-}" = "--inside" ]; then
    out=$2
    . "$(dirname "$0")/find_window.sh"
    fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }
    differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
    # wait_log PATTERN: waits up to five seconds for the prompt's log to show a line.
    wait_log() {
        for _ in $(seq 50); do grep -qE "^D $1" "$out/trace.txt" && return 0; sleep 0.1; done
        fail "the prompt never showed \"$1\""
    }
    # prompt TEXT: types a line at the debugger's prompt.
    prompt() {
        xdotool windowactivate --sync "$debugger" 2>/dev/null
        xdotool type --delay 20 "$1"
        xdotool key Return
    }

    start_window_manager "$out"
    start_program "$out"

    xdotool key --window "$window" grave
    debugger=$(window_named "Quillmark Debugger")
    [ -n "$debugger" ] || fail "the backtick opened no debugger window"
    sleep 1
    xdotool getwindowname "$debugger" | grep -q stopped || fail "the game does not stand"
    import -window root "$out/opened.png"
    import -window "$window" "$out/game-1.png"
    sleep 0.5
    import -window "$window" "$out/game-2.png"
    [ "$(differing "$out/game-1.png" "$out/game-2.png")" -eq 0 ] ||
        fail "the game moves while the debugger stands"

    # A routine that the demo calls many times a frame.
    prompt "break \$816E"
    wait_log "set 1: pc \\\$816E"
    prompt "run"
    wait_log "stopped: breakpoint 1"
    wait_log "> run" # the reply came after the command
    prompt "regs"
    wait_log "PC=\\\$816E"
    import -window root "$out/at-break.png"
    prompt "step"
    prompt "regs"
    for _ in $(seq 50); do
        [ "$(grep -cE '^D PC=' "$out/trace.txt")" -ge 2 ] && break
        sleep 0.1
    done
    grep -E '^D PC=' "$out/trace.txt" | tail -1 | grep -qv 'PC=\$816E' ||
        fail "the step did not move the PC"
    import -window root "$out/stepped.png"
    echo "break, run, step: $(grep -E '^D PC=' "$out/trace.txt" | tail -1)"

    # Tab completes a command name.
    xdotool windowactivate --sync "$debugger"
    xdotool type --delay 20 "hist"
    xdotool key Tab
    xdotool type --delay 20 "3"
    xdotool key Return
    wait_log "> history 3"

    # Closing the window detaches the debugger: the game runs again.
    xdotool windowactivate --sync "$debugger" 2>/dev/null
    xdotool key alt+F4
    sleep 1
    [ -z "$(window_named "Quillmark Debugger" 2)" ] || fail "Alt+F4 left the debugger open"
    import -window "$window" "$out/after-1.png"
    sleep 0.5
    import -window "$window" "$out/after-2.png"
    [ "$(differing "$out/after-1.png" "$out/after-2.png")" -gt 100 ] ||
        fail "the game stands after the debugger closed"

    close_program "$pid" "$window"
    grep -q '^\[debugger\]' "$out/Quillmark.ini" || fail "the layout was not kept"
    echo "closed: the game runs on, the layout is in Quillmark.ini"
    exit 0
fi

. "$(dirname "$0")/find_window.sh"
start_output "$1" "$2"
run_inside "$0" "$2" "-screen 0 1920x1080x24"
