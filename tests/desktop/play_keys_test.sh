#!/usr/bin/env bash
# The play keys in a real window: holding T fast-forwards (more frames run in the same
# time), holding R rewinds and the game then replays the very frames it showed, and P saves
# a screenshot into the pictures folder.
#   play_keys_test.sh QUILLMARK OUTPUT_FOLDER
# Exits 77 (skipped) when no X server can run.
set -u
if [ "${1:-}" = "--inside" ]; then
    out=$2
    . "$(dirname "$0")/find_window.sh"
    fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }
    frames() { grep -c '^F ' "$out/trace.txt"; }
    # The console's frame counter at the last frame run or rewound.
    counter() { awk '$1 == "F" { c = $7 } $1 == "B" { c = $3 } END { print c }' "$out/trace.txt"; }
    shots() { grep -c '^S ' "$out/trace.txt"; }
    shot() { # presses P and prints the screenshot's frame counter and path
        local before
        before=$(shots)
        xdotool key --window "$window" p
        for _ in $(seq 50); do [ "$(shots)" -gt "$before" ] && break; sleep 0.1; done
        [ "$(shots)" -gt "$before" ] || fail "P saved no screenshot"
        grep '^S ' "$out/trace.txt" | tail -1 | cut -d' ' -f2-
    }

    export XDG_PICTURES_DIR="$out/pictures"
    start_window_manager "$out"
    start_program "$out"

    # Fast-forward: frames run in two seconds, then in two seconds with T held.
    a=$(frames); sleep 2; b=$(frames)
    xdotool keydown --window "$window" t
    sleep 2
    c=$(frames)
    xdotool keyup --window "$window" t
    sleep 0.5
    normal=$((b - a)); fast=$((c - b))
    echo "fast-forward: $normal frames in 2 s, $fast frames in 2 s with T held"
    [ "$fast" -gt $((normal * 2)) ] || fail "fast-forward did not raise the frame rate"
    d=$(frames); sleep 1; e=$(frames)
    echo "after the release: $((e - d)) frames in 1 s"
    [ $((e - d)) -lt $((normal * 3 / 4 + 10)) ] || fail "the frame rate stayed high"

    # A screenshot of a paused frame, then a second and a half more of play.
    xdotool key --window "$window" Pause
    sleep 0.5
    read -r first first_path <<<"$(shot)"
    [ -f "$first_path" ] || fail "no screenshot file at $first_path"
    echo "screenshot of frame $first: $first_path ($(identify -format '%wx%h' "$first_path"))"
    case "$first_path" in "$out/pictures/Quillmark/"*.png) ;; *) fail "screenshot outside the pictures folder" ;; esac
    xdotool key --window "$window" Pause
    sleep 1.5

    # Rewind for three seconds: back past the screenshot's frame, then pause.
    xdotool keydown --window "$window" r
    sleep 1
    import -window root "$out/rewinding.png"
    sleep 2
    xdotool keyup --window "$window" r
    xdotool key --window "$window" Pause
    sleep 0.5
    back=$(counter)
    echo "rewound to frame $back ($(grep -c '^B ' "$out/trace.txt") steps back)"
    [ "$back" -lt "$first" ] || fail "rewind did not go back past frame $first"
    # Step forward one frame at a time to the screenshot's frame: the same picture again.
    for _ in $(seq $((first - back))); do
        xdotool key --window "$window" shift+Pause
        sleep 0.05
    done
    for _ in $(seq 50); do [ "$(counter)" -ge "$first" ] && break; sleep 0.1; done
    [ "$(counter)" -eq "$first" ] || fail "frame stepping reached frame $(counter), not $first"
    read -r second second_path <<<"$(shot)"
    [ "$second" -eq "$first" ] || fail "the second screenshot is of frame $second"
    differ=$(compare -metric AE "$first_path" "$second_path" null: 2>&1 | cut -d' ' -f1)
    echo "frame $first after rewinding and replaying: $differ pixels differ from before"
    [ "$differ" -eq 0 ] || fail "rewind and replay did not bring back the same picture"

    close_program "$pid"
    grep -q '^run_ahead=0' "$out/Quillmark.ini" || fail "the [play] settings were not written"
    exit 0
fi

. "$(dirname "$0")/find_window.sh"
start_output "$1" "$2"
run_inside "$0" "$2" "-screen 0 1024x768x24"
