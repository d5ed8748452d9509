#!/usr/bin/env bash
# An open menu holds the game, as a person meets it in a real window under a virtual X server:
# while the Game menu is open no frame runs, holding Down to move through the Options menu does
# not steer the ship, and the keys of a modal dialog (the About box) do not reach the game
# either. Each time the game goes on once the menu or the dialog is gone.
#   menu_loop_test.sh QUILLMARK OUTPUT_FOLDER
# Exits 77 (skipped) when no X server can run.
set -u
if [ "${1:-}" = "--inside" ]; then
    out=$2
    fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }
    shot() { import -window root "$out/$1.png"; }
    . "$(dirname "$0")/find_window.sh"
    # The measuring log has a line per frame run ("F time frame switches player1 player2")
    # and per key that reaches the input library ("K time virtual-key down").
    frames() { grep -c '^F' "$out/trace.txt"; }
    mark() { echo $(($(wc -l <"$out/trace.txt") + 1)); }
    # Frames since line $1 that ran with player 1's Down, and presses of Down (virtual key 40)
    # that reached the input library.
    steered() {
        tail -n +"$1" "$out/trace.txt" |
            awk '$1 == "F" && int($5) % 4 >= 2 { f++ } $1 == "K" && $3 == 40 && $4 == 1 { k++ }
                 END { print f + 0, k + 0 }'
    }
    goes_on() { # the game runs again after $1
        local a b
        a=$(frames)
        sleep 1
        b=$(frames)
        echo "after $1: $((b - a)) frames in a second"
        [ $((b - a)) -gt 20 ] || fail "the game did not go on after $1"
    }

    start_window_manager "$out"
    printf '[display]\nwidth=320\nheight=240\n' >"$out/Quillmark.ini"
    start_program "$out"
    goes_on "start-up"

    # The Game menu, open for two seconds.
    xdotool key --window "$window" alt+g
    sleep 0.5
    before=$(frames)
    sleep 2
    during=$(($(frames) - before))
    shot game-menu
    echo "Game menu open for two seconds: $during frames"
    [ "$during" -eq 0 ] || fail "$during frames ran while the Game menu was open"
    # Escape closes the menu, the second one leaves the menu bar.
    xdotool key Escape
    sleep 0.3
    xdotool key Escape
    goes_on "the Game menu"

    # Down held for a second moves through the Options menu, not the ship.
    from=$(mark)
    xdotool key --window "$window" alt+o
    sleep 0.5
    xdotool keydown Down
    sleep 1
    xdotool keyup Down
    sleep 0.3
    shot options-menu
    xdotool key Escape
    sleep 0.3
    xdotool key Escape
    sleep 0.5
    read -r down_frames down_keys <<<"$(steered "$from")"
    echo "Down held in the Options menu: $down_frames frames with player 1 Down, $down_keys" \
        "presses of Down reached the game"
    [ "$down_frames" -eq 0 ] && [ "$down_keys" -eq 0 ] || fail "the menu's Down steered the ship"
    goes_on "the Options menu"

    # The About box: a modal dialog keeps its keys and holds the game too.
    xdotool key --window "$window" alt+h
    sleep 0.5
    xdotool key a
    about=$(window_named "^About Quillmark$")
    [ -n "$about" ] || fail "Help, About... opened no dialog"
    from=$(mark)
    before=$(frames)
    xdotool keydown Down
    sleep 1
    xdotool keyup Down
    during=$(($(frames) - before))
    shot about
    read -r down_frames down_keys <<<"$(steered "$from")"
    echo "Down held in the About box: $during frames, $down_keys presses of Down reached the game"
    [ "$during" -eq 0 ] && [ "$down_keys" -eq 0 ] || fail "the About box's keys reached the game"
    xdotool key Return
    sleep 0.5
    xdotool getwindowname "$about" >/dev/null 2>&1 &&
        xdotool search --onlyvisible --name "^About Quillmark$" >/dev/null 2>&1 &&
        fail "Return did not close the About box"
    xdotool windowactivate "$window" 2>/dev/null
    goes_on "the About box"

    close_program "$pid" "$window"
    exit 0
fi

. "$(dirname "$0")/find_window.sh"
start_output "$1" "$2"
run_inside "$0" "$2" "-screen 0 1024x768x24"
