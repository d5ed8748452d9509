#!/usr/bin/env bash
# SIGTERM and SIGINT end the desktop program as "E&xit" does, also while a message box waits
# for someone to close it: without a sound device, message 5 comes up at start-up.
#   signal_test.sh QUILLMARK OUTPUT_FOLDER
# Exits 77 (skipped) when no X server can run.
set -u
if [ "${1:-}" = "--inside" ]; then
    out=$2
    . "$(dirname "$0")/find_window.sh"
    fail() { echo "FAIL: $*"; kill -9 "$pid" 2>/dev/null; exit 1; }

    start_window_manager "$out"
    for signal in TERM INT; do
        rm -f "$out/Quillmark.ini"
        SDL_AUDIODRIVER=none-such "$out/quillmark" >"$out/quillmark-$signal.log" 2>&1 &
        pid=$!
        # The main window and the message box over it.
        for _ in $(seq 60); do
            [ "$(xdotool search --onlyvisible --class quillmark 2>/dev/null | wc -l)" -ge 2 ] &&
                break
            sleep 0.5
        done
        [ "$(xdotool search --onlyvisible --class quillmark 2>/dev/null | wc -l)" -ge 2 ] ||
            fail "no message box appeared"
        sleep 1
        import -window root "$out/box-$signal.png"
        kill -"$signal" "$pid"
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$pid" 2>/dev/null && fail "SIG$signal did not end the program behind a message box"
        wait "$pid"
        status=$?
        [ "$status" -eq 0 ] || fail "SIG$signal: exit status $status"
        grep -q '^\[display\]' "$out/Quillmark.ini" || fail "SIG$signal: Quillmark.ini was not written"
        echo "SIG$signal with message 5 up: exit status 0, Quillmark.ini written"
    done
    exit 0
fi

. "$(dirname "$0")/find_window.sh"
start_output "$1" "$2"
run_inside "$0" "$2" "-screen 0 1024x768x24"
