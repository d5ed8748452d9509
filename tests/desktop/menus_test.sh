#!/usr/bin/env bash
# The menus and dialogs as a person meets them, in a real window under a virtual X server:
# F3 gives a 640x480 picture area, Alt+Enter covers the screen and comes back, Ctrl+S and
# Ctrl+L save and restore a state through the file dialogs, and the Input dialog binds
# player 1's Up to a new key that then moves the ship, while the other keys pressed during the
# sequence work no control of the dialog.
#   menus_test.sh QUILLMARK OUTPUT_FOLDER
# Exits 77 (skipped) when no X server can run.
set -u
if [ "${1:-}" = "--inside" ]; then
    out=$2
    fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }
    differing() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
    shot() { import -window root "$out/$1.png"; }
    . "$(dirname "$0")/find_window.sh"
    # Types a path into the file dialog that has the focus and accepts it, until the dialog
    # closes: the name field may already hold a stray letter, its completer may take the first
    # Return, and the completer's list popping up on a busy machine may swallow a letter.
    choose_file() { # name, dialog window, dialog title
        for attempt in 1 2 3; do
            xdotool key ctrl+a
            # A busy machine can drop the first key typed while the selection is still
            # being made (slot.sav came out as lot.sav once): let it settle first.
            sleep 0.4
            xdotool type --delay 80 "$1"
            sleep 0.3
            shot "typed-$1-$attempt"
            xdotool key Return
            sleep 0.5
            if xdotool getwindowname "$2" >/dev/null 2>&1 &&
                xdotool search --onlyvisible --name "$3" >/dev/null 2>&1; then
                xdotool key Return
                sleep 0.5
            fi
            xdotool getwindowname "$2" >/dev/null 2>&1 &&
                xdotool search --onlyvisible --name "$3" >/dev/null 2>&1 || return 0
            echo "the $3 dialog is still open after typing $1 (attempt $attempt)"
        done
        return 1
    }

    start_window_manager "$out"
    printf '[display]\nwidth=320\nheight=240\n' >"$out/Quillmark.ini"
    cd "$out" || exit 1 # the file dialogs open here
    start_program "$out"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "start: window ${WIDTH}x${HEIGHT}"
    # The settings asked for a 320x240 picture: the rest of the height is the menu bar.
    [ "$WIDTH" -eq 320 ] || fail "the window starts $WIDTH wide, not 320"
    menu_bar=$((HEIGHT - 240))
    shot small

    # F3: the default size.
    xdotool key --window "$window" F3
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "F3: window ${WIDTH}x${HEIGHT}, picture ${WIDTH}x$((HEIGHT - menu_bar))"
    [ "$WIDTH" -eq 640 ] && [ "$HEIGHT" -eq $((480 + menu_bar)) ] ||
        fail "F3 gave a picture of ${WIDTH}x$((HEIGHT - menu_bar))"
    shot default

    # Alt+Enter: the whole screen, and back.
    xdotool key --window "$window" alt+Return
    sleep 1.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "Alt+Enter: window ${WIDTH}x${HEIGHT} at $X,$Y"
    shot fullscreen
    [ "$WIDTH" -eq 1024 ] && [ "$HEIGHT" -eq 768 ] || fail "full screen is ${WIDTH}x${HEIGHT}"
    xdotool key alt+Return
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$window")"
    shot windowed-again
    [ "$WIDTH" -eq 640 ] || fail "leaving full screen gave a window $WIDTH wide"

    # The ship (the only white object of the demo) goes left, and Ctrl+S saves it there.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    ship_x() { # mean column of the white pixels below the title, in the window's picture
        convert "$out/$1.png" -crop "640x360+$X+$((Y + 120))" +repage txt:- |
            awk -F'[,:]' '/#FFFFFF/ { s += $1; n++ } END { print (n ? int(s / n) : -1) }'
    }
    xdotool keydown Left
    sleep 1.5
    xdotool keyup Left
    xdotool key --window "$window" Pause
    sleep 0.5
    shot saved-picture
    xdotool key --window "$window" ctrl+s
    dialog=$(window_named "Save As")
    [ -n "$dialog" ] || { shot no-save-dialog; fail "Ctrl+S opened no dialog"; }
    sleep 0.5
    shot save-dialog
    choose_file slot.sav "$dialog" "Save As" || fail "the Save As dialog did not take the name"
    for _ in $(seq 80); do [ -s "$out/slot.sav" ] && break; sleep 0.25; done
    [ -s "$out/slot.sav" ] || fail "Ctrl+S wrote no state"
    echo "Ctrl+S: $(stat -c %s "$out/slot.sav") bytes written"

    # The ship goes right; Ctrl+L brings it back where it was saved.
    xdotool key --window "$window" Pause
    xdotool keydown Right
    sleep 1.5
    xdotool keyup Right
    shot moved-on
    xdotool key --window "$window" ctrl+l
    dialog=$(window_named "^Open$")
    [ -n "$dialog" ] || fail "Ctrl+L opened no dialog"
    sleep 0.5
    choose_file slot.sav "$dialog" "^Open$" || fail "the Open dialog did not take the name"
    sleep 0.5
    shot restored
    saved_x=$(ship_x saved-picture)
    moved_x=$(ship_x moved-on)
    restored_x=$(ship_x restored)
    echo "ship at x=$saved_x when saved, $moved_x before Ctrl+L, $restored_x after it"
    [ "$saved_x" -ge 0 ] && [ "$moved_x" -gt $((saved_x + 100)) ] || fail "the ship did not move"
    [ "$restored_x" -lt $((saved_x + 30)) ] && [ "$restored_x" -gt $((saved_x - 30)) ] ||
        fail "Ctrl+L did not bring the saved machine back"

    # F2: Set Player 1, then T for Up; Escape ends the sequence, Return is OK.
    xdotool key --window "$window" F2
    dialog=$(window_named "^Input$")
    [ -n "$dialog" ] || fail "F2 opened no Input dialog"
    sleep 0.5
    click_control "$out" "$dialog" IDC_INPUT_SET_P1 || fail "the log does not place Set Player 1"
    sleep 0.5
    shot capturing
    # Space cannot be bound; it must not tick "Mouse as Player 1" either.
    xdotool key space
    sleep 0.3
    # The dialog samples the keys every 50 ms: the new key is held for a moment.
    xdotool keydown t
    sleep 0.3
    xdotool keyup t
    sleep 0.3
    xdotool key Escape
    sleep 0.3
    shot rebound
    xdotool key Return
    sleep 0.5
    # The main window takes the keyboard back (asked again while the window manager is slow).
    for _ in $(seq 20); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break
        xdotool windowactivate "$window" 2>/dev/null
        xdotool windowfocus "$window" 2>/dev/null
        sleep 0.25
    done
    sleep 0.5
    shot ship-before
    mark=$(($(wc -l <"$out/trace.txt") + 1))
    xdotool keydown t
    sleep 1
    xdotool keyup t
    shot ship-after
    # The frames run while T (virtual key 84) was down, and those with player 1's Up.
    counts=$(tail -n +"$mark" "$out/trace.txt" | awk '
        $1 == "K" && $3 == 84 { down = $4 }
        $1 == "F" && down { n++; if (int($5) % 2 == 1) up++ }
        END { print n + 0, up + 0 }')
    read -r held pressed <<<"$counts"
    echo "T held for a second: $pressed of the $held frames run meanwhile had player 1 Up"
    [ "$held" -gt 2 ] && [ "$pressed" -ge $((held - 1)) ] ||
        fail "the new key does not drive player 1's Up"
    moved=$(differing "$out/ship-before.png" "$out/ship-after.png")
    echo "the picture changed in $moved pixels"

    close_program "$pid" "$window"
    grep -q '^width=640$' "$out/Quillmark.ini" || fail "the settings do not keep 640x480"
    grep -qi '^p1up=' "$out/Quillmark.ini" || fail "the new binding was not saved"
    echo "settings: $(grep -i -E '^(p1up|pen1)=' "$out/Quillmark.ini" | tr '\n' ' ')"
    grep -q '^pen1=n$' "$out/Quillmark.ini" || fail "a key of the sequence ticked Mouse as Player 1"
    exit 0
fi

. "$(dirname "$0")/find_window.sh"
start_output "$1" "$2"
cp -r "$(dirname "$1")/manual" "$2/manual" 2>/dev/null || true
# Keys do not repeat: on a busy machine a release may come late, and a repeated letter would
# end up in a file dialog.
run_inside "$0" "$2" "-screen 0 1024x768x24 -ardelay 10000"
