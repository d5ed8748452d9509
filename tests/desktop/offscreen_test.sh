#!/usr/bin/env bash
# The desktop program on a platform without OpenGL (Qt's offscreen platform): the automatic
# choice falls back to the software path, frames run and are presented, and a termination
# signal ends the program like Exit, with status 0 and its settings written.
#   offscreen_test.sh QUILLMARK OUTPUT_FOLDER
set -u
program=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
cp "$program" "$out/quillmark"
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy QUILLMARK_TRACE="$out/trace.txt" \
    "$out/quillmark" >"$out/quillmark.log" 2>&1 &
pid=$!
sleep 3
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    echo "FAIL: the program ignored SIGTERM"
    exit 1
fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat "$out/quillmark.log"; exit 1; }
grep -q '^R 1$' "$out/trace.txt" || { echo "FAIL: not the software path"; head -1 "$out/trace.txt"; exit 1; }
presented=$(grep -c '^P ' "$out/trace.txt")
echo "software path, $presented frames presented"
[ "$presented" -gt 30 ] || { echo "FAIL: too few frames"; exit 1; }
grep -q '^\[display\]' "$out/Quillmark.ini" || { echo "FAIL: Quillmark.ini was not written"; exit 1; }
