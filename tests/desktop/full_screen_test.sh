#!/usr/bin/env bash
# Full screen as a person meets it in a real window under a virtual X server: a maximised
# window comes back maximised from full screen (Alt+Enter, then Esc), and Alt with the
# keypad's Enter enters and leaves full screen as Alt with the main Enter key does.
#   full_screen_test.sh QUILLMARK OUTPUT_FOLDER
# Exits 77 (skipped) when no X server can run.
set -u
if [ "${1:-}" = "--inside" ]; then
    out=$2
    fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }
    shot() { import -window root "$out/$1.png"; }
    . "$(dirname "$0")/find_window.sh"
    measure() { # the window's size after $1
        sleep 1.5
        eval "$(xdotool getwindowgeometry --shell "$window")"
        echo "$1: window ${WIDTH}x${HEIGHT}"
    }
    # A double click on the title bar maximises the window, or restores it (openbox).
    title_double_click() {
        xdotool mousemove --window "$window" $((WIDTH / 2)) -8 click --repeat 2 --delay 80 1
        xdotool mousemove 0 767 # out of the way
    }

    start_window_manager "$out"
    printf '[display]\nwidth=320\nheight=240\n' >"$out/Quillmark.ini"
    start_program "$out"
    measure "start"
    [ "$WIDTH" -eq 320 ] || fail "the window starts $WIDTH wide, not 320"
    normal_height=$HEIGHT

    title_double_click
    measure "a double click on the title"
    [ "$WIDTH" -eq 1024 ] && [ "$HEIGHT" -lt 768 ] || fail "the window was not maximised"
    maximised_height=$HEIGHT
    xdotool key --window "$window" alt+Return
    measure "Alt+Enter"
    [ "$WIDTH" -eq 1024 ] && [ "$HEIGHT" -eq 768 ] || fail "Alt+Enter did not cover the screen"
    xdotool key --window "$window" Escape
    measure "Esc"
    shot maximised-again
    [ "$WIDTH" -eq 1024 ] && [ "$HEIGHT" -eq "$maximised_height" ] ||
        fail "Esc gave a ${WIDTH}x$HEIGHT window, not the maximised one"
    title_double_click
    measure "a double click on the title"
    [ "$WIDTH" -eq 320 ] && [ "$HEIGHT" -eq "$normal_height" ] ||
        fail "restoring gave a ${WIDTH}x$HEIGHT window, not the normal one"

    xdotool key --window "$window" alt+KP_Enter
    measure "Alt + keypad Enter"
    shot keypad-full-screen
    [ "$WIDTH" -eq 1024 ] && [ "$HEIGHT" -eq 768 ] || fail "Alt + keypad Enter left the screen uncovered"
    xdotool key --window "$window" alt+KP_Enter
    measure "Alt + keypad Enter again"
    [ "$WIDTH" -eq 320 ] || fail "Alt + keypad Enter did not leave full screen"

    close_program "$pid" "$window"
    grep -q '^width=320$' "$out/Quillmark.ini" || fail "the settings do not keep the normal size"
    exit 0
fi

. "$(dirname "$0")/find_window.sh"
start_output "$1" "$2"
run_inside "$0" "$2" "-screen 0 1024x768x24"
