# Sourced by the desktop tests, outside and inside the virtual X server.
# window_named TITLE_REGEX [TRIES]: prints a visible window whose title matches, asking again
# every half second (xdotool gives up when a window vanishes while it looks, and on a busy
# machine the window may come late or be made again when the OpenGL picture joins it).
window_named() {
    local found
    for _ in $(seq "${2:-40}"); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        if [ -n "$found" ] && xdotool getwindowname "$found" >/dev/null 2>&1; then
            echo "$found"
            return
        fi
        sleep 0.5
    done
}

# click_control OUT WINDOW NAME: clicks the middle of the control named NAME in the dialog
# WINDOW, where the program's measuring log (OUT/trace.txt) placed it when the dialog last
# opened ("W name x y width height" in the dialog's own coordinates). Fails when the log names
# no such control.
click_control() {
    local place
    place=$(awk -v name="$3" '$1 == "W" && $2 == name { p = $3 " " $4 " " $5 " " $6 }
        END { print p }' "$1/trace.txt")
    [ -n "$place" ] || return 1
    read -r x y width height <<<"$place"
    xdotool mousemove --window "$2" $((x + width / 2)) $((y + height / 2)) click 1
}

# start_window_manager OUT: starts openbox (its log in OUT) for the program's window. Mesa's
# drivers and D-Bus keep allocations to the end of the process, and the drivers are unloaded
# before the leak check can name them; the offscreen test checks our own leaks.
start_window_manager() {
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    openbox >"$1/openbox.log" 2>&1 &
    sleep 1
}

# start_program OUT: starts OUT/quillmark (its process id in `pid`), waits for its window (its
# id in `window`; the test's fail when none appears) and gives that window the focus.
start_program() {
    SDL_AUDIODRIVER=dummy QUILLMARK_TRACE="$1/trace.txt" "$1/quillmark" >"$1/quillmark.log" 2>&1 &
    pid=$!
    window=$(window_named "Quillmark")
    [ -n "$window" ] || fail "no window appeared"
    # The window is made again once the OpenGL picture joins it.
    sleep 2
    window=$(window_named "Quillmark")
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 1
}

# close_program PID [WINDOW]: sends Alt+F4 (to WINDOW when given), waits up to thirty seconds
# for the program to end, and calls the test's fail unless it ends with status 0. On a busy
# machine the window manager can drop the key: it is sent again every ten seconds.
close_program() {
    for attempt in 1 2 3; do
        if [ -n "${2:-}" ]; then xdotool key --window "$2" alt+F4; else xdotool key alt+F4; fi
        for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$1" 2>/dev/null || break
        echo "Alt+F4 (try $attempt) left the program running"
    done
    kill -0 "$1" 2>/dev/null && fail "Alt+F4 did not end the program"
    wait "$1"
    local status=$?
    [ "$status" -eq 0 ] || fail "exit status $status"
}

# start_output PROGRAM OUT: exits 77 (skipped) when a tool the tests need is missing; otherwise
# makes OUT afresh with a copy of the program in it, so that its settings file starts afresh.
start_output() {
    for tool in xvfb-run Xvfb xauth openbox xdotool import compare; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
    done
    rm -rf "$2"
    mkdir -p "$2"
    cp "$1" "$2/quillmark"
}

# run_inside SCRIPT OUT SERVER_ARGS: runs `SCRIPT --inside OUT` under a virtual X server
# started with SERVER_ARGS and exits with its status. xvfb-run itself fails (status 1 before
# the script runs) when no server can start: that exits 77 (skipped).
run_inside() {
    xvfb-run -a -s "$3" "$1" --inside "$2"
    local status=$?
    [ -f "$2/openbox.log" ] || { echo "skipped: no X server could be started"; exit 77; }
    exit $status
}
