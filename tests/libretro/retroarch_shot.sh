#!/bin/sh
# Runs the core in RetroArch under Xvfb for a number of frames, takes RetroArch's screenshot
# of the last one and compares it pixel for pixel with quillrun's picture of the same frame.
#   retroarch_shot.sh CORE.so INFO_DIR QUILLRUN DEMOS_DIR CONTENT|- FRAMES [OUT_DIR]
# CONTENT is a file in DEMOS_DIR, or - for no content (the built-in demo). The pictures are
# kept in OUT_DIR when it is given.
set -eu
core=$(realpath "$1"); info=$(realpath "$2"); quillrun=$(realpath "$3"); demos=$(realpath "$4")
content=$5; frames=$6; out=${7:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each program gets its own copy of the cartridges: the board demos write their storage.
mkdir -p "$work/home" "$work/system" "$work/saves" "$work/states" "$work/shots" \
    "$work/config" "$work/ra" "$work/qr"
for f in "$demos"/*.cdf "$demos"/*.bin "$demos"/*.a78 "$demos"/*.csmp "$demos"/*.cins \
    "$demos"/*.cmus; do
    [ -e "$f" ] && cp "$f" "$work/ra/" && cp "$f" "$work/qr/"
done
cat > "$work/ra.cfg" <<CFG
video_driver = "gl"
input_driver = "x"
joypad_driver = "udev"
audio_driver = "null"
menu_driver = "rgui"
video_gpu_screenshot = "false"
video_vsync = "false"
video_threaded = "false"
pause_nonactive = "false"
config_save_on_exit = "false"
quit_press_twice = "false"
gamemode_enable = "false"
core_info_cache_enable = "false"
history_list_enable = "false"
content_runtime_log = "false"
savestate_file_compression = "false"
auto_screenshot_filename = "false"
libretro_info_path = "$info"
system_directory = "$work/system"
savefile_directory = "$work/saves"
savestate_directory = "$work/states"
screenshot_directory = "$work/shots"
rgui_config_directory = "$work/config"
CFG
ra_content=""
qr_content=""
if [ "$content" != "-" ]; then
    ra_content="$work/ra/$content"
    qr_content="$work/qr/$content"
fi
# shellcheck disable=SC2086
if ! DBUS_FATAL_WARNINGS=0 HOME="$work/home" timeout 300 \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    retroarch -c "$work/ra.cfg" --verbose --log-file="$work/ra.log" -L "$core" \
    --max-frames="$frames" --max-frames-ss --max-frames-ss-path="$work/retroarch.png" \
    $ra_content >"$work/stdout.log" 2>&1; then
    echo "retroarch failed:" >&2
    tail -n 30 "$work/ra.log" >&2
    exit 1
fi
test -s "$work/retroarch.png" || { echo "retroarch wrote no screenshot" >&2; exit 1; }
# shellcheck disable=SC2086
"$quillrun" --frames "$frames" --aspect native --screenshot "$work/quillrun.png" \
    $qr_content >/dev/null
[ -n "$out" ] && mkdir -p "$out" && cp "$work/retroarch.png" "$work/quillrun.png" "$out/"
differing=$(compare -metric AE "$work/retroarch.png" "$work/quillrun.png" null: 2>&1) || {
    echo "RetroArch's picture differs from quillrun's in $differing pixels" >&2
    exit 1
}
echo "RetroArch's frame $frames equals quillrun's"
