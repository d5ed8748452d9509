#!/usr/bin/env bash
# Measures the desktop program in a real window under Xvfb and openbox: frame pacing (mean
# rate and jitter of the frame starts), CPU use, and the latency from a key event to the
# presented frame that first ran with that key's input.
#   pacing.sh QUILLMARK [SECONDS] [NTSC|PAL] [GAPI] [RUN_AHEAD]
# (GAPI: d3d9 OpenGL, ddraw software; RUN_AHEAD: 0, 1 or 2 frames)
# The program's measuring log (QUILLMARK_TRACE) has one line per frame run ("F time frame
# switches player1 player2"), per present ("P time frame") and per key event ("K time key
# down"), with steady-clock nanoseconds.
set -eu
if [ "${1:-}" = "--inside" ]; then
    folder=$2
    seconds=$3
    openbox >/dev/null 2>&1 &
    sleep 1
    SDL_AUDIODRIVER=dummy QUILLMARK_TRACE="$folder/trace.txt" "$folder/quillmark" 2>/dev/null &
    pid=$!
    # The render path's probe may show a window of its own first: wait until the path is
    # chosen (the measuring log's "R" line) before looking for the main window.
    for _ in $(seq 200); do
        grep -q '^R ' "$folder/trace.txt" 2>/dev/null && break
        sleep 0.1
    done
    window=$(timeout 20 xdotool search --sync --onlyvisible --name Quillmark | head -1)
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    sleep 2
    ticks0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    start=$(date +%s%N)
    end=$((start + seconds * 1000000000))
    # The up arrow (player 1 up) pressed for a fifth of a second every second and a half.
    while [ "$(date +%s%N)" -lt "$end" ]; do
        xdotool keydown --window "$window" Up
        sleep 0.2
        xdotool keyup --window "$window" Up
        sleep 1.3
    done
    ticks1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    elapsed=$(($(date +%s%N) - start))
    awk -v t="$((ticks1 - ticks0))" -v hz="$(getconf CLK_TCK)" -v ns="$elapsed" \
        'BEGIN { printf "cpu %.1f\n", t * 100 / hz / (ns / 1e9) }' >"$folder/cpu.txt"
    kill -TERM "$pid"
    wait "$pid" || true
    exit 0
fi

program=$1
seconds=${2:-60}
region=${3:-NTSC}
gapi=${4:-}
ahead=${5:-0}
folder=$(mktemp -d)
cp "$program" "$folder/quillmark"
printf '[display]\nmode=%s\ngapi=%s\n[play]\nrun_ahead=%s\n' "$region" "$gapi" "$ahead" \
    >"$folder/Quillmark.ini"
xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$folder" "$seconds"

period=$([ "$region" = PAL ] && echo 20 || echo 16.6666667)
echo "run-ahead $ahead, region $region, render path $(sed -n 's/^R //p' "$folder/trace.txt" | head -1) (1 software, 2 OpenGL), about $seconds s, measuring log in $folder/trace.txt"
awk '{print "CPU: " $2 " % of one core"}' "$folder/cpu.txt"
# Pacing: frames started in the measured window (after the first two seconds).
awk -v period="$period" '
    $1 == "F" { t[n++] = $2 / 1e6 }
    END {
        skip = int(2000 / period); first = t[skip]; last = t[n - 1]
        for (i = skip + 1; i < n; i++) {
            d = t[i] - t[i - 1]; sum += d; sq += d * d; m++
            if (d - period > worst) worst = d - period
            if (period - d > worst) worst = period - d
            # Deviation of each frame start from the ideal grid through the first.
            e = (t[i] - first) - (i - skip) * period; esum += e; esq += e * e
        }
        mean = sum / m
        printf "pacing: %d frames, mean rate %.4f frames/s, interval %.3f ms +- %.3f ms (std dev), worst %.3f ms\n",
               m, 1000 / mean, mean, sqrt(sq / m - mean * mean), worst
        emean = esum / m
        printf "frame starts against the ideal grid: std dev %.3f ms\n", sqrt(esq / m - emean * emean)
    }' "$folder/trace.txt"
# Presents: how long after its frame started each frame was on screen.
awk '$1 == "F" { f[$3] = $2 } $1 == "P" && ($3 in f) { d = ($2 - f[$3]) / 1e6; s += d; n++; if (d > w) w = d }
     END { printf "frame run to present done: mean %.2f ms, worst %.2f ms\n", s / n, w }' "$folder/trace.txt"
# Key latency: key-down event (virtual key 0x26, up arrow) to the present of the first frame
# that ran with player 1's up bit set.
awk '
    $1 == "K" && $3 == 38 && $4 == 1 { key = $2; waiting = 1 }
    $1 == "F" && waiting && $5 % 2 == 1 { frame = $3; waiting = 0 }
    $1 == "P" && frame != "" && $3 == frame { d = ($2 - key) / 1e6; s += d; n++; if (d > w) w = d; if (n == 1 || d < lo) lo = d; frame = "" }
    END { printf "key event to presented frame: %d presses, mean %.2f ms, min %.2f ms, max %.2f ms\n", n, s / n, lo, w }
' "$folder/trace.txt"
