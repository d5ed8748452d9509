#!/usr/bin/env bash
# A paddle game follows the mouse: a small cartridge whose header names paddles for the left
# jack puts a block at the column its paddle reads; the mouse moved across the window moves
# the block the same way, checked on screenshots of the real window under a virtual X server.
#   paddle_test.sh QUILLMARK PADDLE_IMAGE OUTPUT_FOLDER
# Exits 77 (skipped) when no X server can run.
set -u
if [ "${1:-}" = "--inside" ]; then
    out=$2
    . "$(dirname "$0")/find_window.sh"
    fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }

    start_window_manager "$out"
    SDL_AUDIODRIVER=dummy QUILLMARK_TRACE="$out/trace.txt" "$out/quillmark" "$out/paddle.a78" \
        >"$out/quillmark.log" 2>&1 &
    pid=$!
    window=$(window_named "Paddle test")
    [ -n "$window" ] || fail "no window appeared"
    sleep 2 # the window is made again once the OpenGL picture joins it
    window=$(window_named "Paddle test")
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The picture is the bottom 480 lines of the window, below the menu bar.
    top=$((HEIGHT - 480))
    block_x() { # mean column of the block's white pixels in the picture, or -1
        convert "$out/$1.png" -crop "640x480+$X+$((Y + top))" +repage txt:- |
            awk -F'[,:]' '/#FFFFFF/ { s += $1; n++ } END { print (n ? int(s / n) : -1) }'
    }
    at_column() { # moves the mouse to a column of the picture and takes a screenshot
        xdotool mousemove --window "$window" "$1" $((top + 240))
        sleep 1
        import -window root "$out/$2.png"
    }
    at_column 100 left
    at_column 380 right
    at_column 240 middle
    left=$(block_x left)
    right=$(block_x right)
    middle=$(block_x middle)
    echo "mouse at columns 100, 380, 240: block at $left, $right, $middle"
    [ "$left" -ge 0 ] && [ "$right" -ge 0 ] && [ "$middle" -ge 0 ] || fail "no block on the screen"
    # The knob runs over the client area's width, the game's 160 positions over the picture's
    # 160 columns, somewhat less wide: the block moves some 70 pixels per 100 of the mouse,
    # to the right for a mouse moved right, and back halfway for a mouse moved back halfway.
    [ "$right" -gt $((left + 150)) ] && [ "$right" -lt $((left + 280)) ] ||
        fail "the block did not follow the mouse to the right"
    halfway=$(((left + right) / 2))
    [ "$middle" -gt $((halfway - 30)) ] && [ "$middle" -lt $((halfway + 30)) ] ||
        fail "the block did not come back halfway"
    close_program "$pid" "$window"
    exit 0
fi

. "$(dirname "$0")/find_window.sh"
start_output "$1" "$3"
cp "$2" "$3/paddle.a78"
run_inside "$0" "$3" "-screen 0 1024x768x24"
