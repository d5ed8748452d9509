#!/usr/bin/env bash
# The desktop program as a person meets it: a real window under a virtual X server with a
# window manager, keys sent with xdotool and screenshots taken with ImageMagick.
#   window_test.sh QUILLMARK OUTPUT_FOLDER
# Checks that the picture moves, that it stops on Pause, and that Alt+F4 ends the program
# with status 0 after writing Quillmark.ini. Exits 77 (skipped) when no X server can run.
set -u
if [ "${1:-}" = "--inside" ]; then
    out=$2
    . "$(dirname "$0")/find_window.sh"
    fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }
    differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

    start_window_manager "$out"
    start_program "$out"

    import -window root "$out/running-1.png"
    sleep 0.5
    import -window root "$out/running-2.png"
    moved=$(differing "$out/running-1.png" "$out/running-2.png")
    echo "running: $moved pixels changed in half a second"
    [ "$moved" -gt 100 ] || fail "the picture does not move"

    xdotool key --window "$window" Pause
    sleep 0.5
    import -window root "$out/paused-1.png"
    sleep 0.5
    import -window root "$out/paused-2.png"
    still=$(differing "$out/paused-1.png" "$out/paused-2.png")
    echo "paused: $still pixels changed in half a second"
    [ "$still" -eq 0 ] || fail "the picture moves while paused"

    close_program "$pid"
    grep -q '^\[display\]' "$out/Quillmark.ini" || fail "Quillmark.ini was not written"
    echo "Alt+F4: exit status 0, Quillmark.ini written"
    exit 0
fi

. "$(dirname "$0")/find_window.sh"
start_output "$1" "$2"
run_inside "$0" "$2" "-screen 0 1024x768x24"
