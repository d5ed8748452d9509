# Sourced by the desktop tests that run under the virtual X server.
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
