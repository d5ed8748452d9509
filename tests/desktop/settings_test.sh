#!/usr/bin/env bash
# Settings the program cannot take as written, and the colour dialog without frames, in a real
# window under a virtual X server with a 1024x768 screen:
# - width=100000 and height=100000 give a window no larger than the screen, and start-up ends;
# - brightness=nan gives the default picture (not a black one) and is written back as 0.5;
# - a 300-character autosave path is used whole: the exit save writes exactly that file;
# - paused, moving the colour dialog's brightness slider changes the picture.
#   settings_test.sh QUILLMARK OUTPUT_FOLDER
# Exits 77 (skipped) when no X server can run.
set -u
if [ "${1:-}" = "--inside" ]; then
    out=$2
    fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }
    differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
    shot() { import -window root "$out/$1.png"; }
    . "$(dirname "$0")/find_window.sh"

    start_window_manager "$out"
    folder="$out/$(printf 'a%.0s' $(seq 99))/$(printf 'b%.0s' $(seq 99))/$(printf 'c%.0s' $(seq 60))"
    mkdir -p "$folder"
    save="$folder/autosave.sav"
    printf '[general]\nautosave=y\nsave=%s\n[display]\nwidth=100000\nheight=100000\nbrightness=nan\n' \
        "$save" >"$out/Quillmark.ini"
    echo "autosave path: ${#save} characters"
    start_program "$out"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "width=100000, height=100000: window ${WIDTH}x${HEIGHT}"
    # The picture area is at most the screen's size; the menu bar comes on top of it.
    [ "$WIDTH" -le 1024 ] && [ "$HEIGHT" -le $((768 + 40)) ] || fail "the window is ${WIDTH}x${HEIGHT}"
    shot large
    # The default palette: the demo's title and bands, far from a black screen.
    mean=$(convert "$out/large.png" -colorspace Gray -format '%[fx:int(1000*mean)]' info:)
    echo "brightness=nan: mean grey level $mean/1000"
    [ "$mean" -gt 30 ] || fail "the picture is black"
    close_program "$pid"
    grep -q '^brightness=0.500000$' "$out/Quillmark.ini" || fail "brightness was written as $(
        grep '^brightness' "$out/Quillmark.ini")"
    [ -f "$save" ] || fail "the exit save did not write $save"
    [ "$(find "$out" -name '*.sav' | wc -l)" -eq 1 ] || fail "another state file was written"
    echo "exit: brightness=0.500000 written, the state saved to the whole path"

    # Paused, the colour dialog's brightness slider changes the picture.
    printf '[display]\nwidth=640\nheight=480\n' >"$out/Quillmark.ini"
    start_program "$out"
    xdotool key --window "$window" Pause
    sleep 0.5
    xdotool key --window "$window" F4
    dialog=$(window_named "Color Adjustments")
    [ -n "$dialog" ] || fail "F4 opened no colour dialog"
    sleep 1
    shot colour-before
    # The focus is on OK; the sliders come first, brightness the first of them.
    for _ in 1 2 3 4 5; do xdotool key --window "$dialog" shift+Tab; done
    xdotool key --window "$dialog" End
    sleep 1
    shot colour-after
    eval "$(xdotool getwindowgeometry --shell "$window")"
    crop="${WIDTH}x${HEIGHT}+${X}+${Y}"
    convert "$out/colour-before.png" -crop "$crop" "$out/picture-before.png"
    convert "$out/colour-after.png" -crop "$crop" "$out/picture-after.png"
    changed=$(differing "$out/picture-before.png" "$out/picture-after.png")
    echo "paused, brightness 150%: $changed pixels of the window changed"
    [ "$changed" -gt 10000 ] || fail "the picture did not show the new colours"
    xdotool key Escape # the dialog has the focus; Cancel keeps the sliders' values
    sleep 0.5
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    close_program "$pid" "$window"
    grep -q '^brightness=1.000000$' "$out/Quillmark.ini" || fail "brightness was not kept"
    exit 0
fi

. "$(dirname "$0")/find_window.sh"
start_output "$1" "$2"
run_inside "$0" "$2" "-screen 0 1024x768x24"
