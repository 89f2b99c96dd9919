#!/bin/sh
# qnview-capture --export from the command line, without any display: a table of command lines and the exit
# status each must give, the videos written counted frame by frame (ffprobe), over a store of three days of
# which the oldest is archived as video.
#   export_verb.sh QNVIEW_CAPTURE MKSTORE
set -eu

service=$1
mkstore=$2
work=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset DISPLAY WAYLAND_DISPLAY
. "$(dirname "$0")/../support/picture_checks.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

store="$work/scrnsav"
# Three days of ten captures a minute apart from 08:00, 640 x 360.
"$mkstore" --out "$store" --days 3 --captures 10 --interval 60 --width 640 --height 360 --today 2026-05-03 >/dev/null
"$service" --archive --older-than 1 --store "$store" 2>"$work/archiving" || fail "--archive: $(cat "$work/archiving")"
[ -f "$store/2026-05-01/archive.mkv" ] || fail "the oldest day was not archived"
mkdir "$work/out"

# expected status | frames written (- for none) | --from | --to | --out | more options
while IFS='|' read -r expected frames from to out more; do
    [ -n "$expected" ] || continue
    rm -f "$work/err"
    status=0
    # shellcheck disable=SC2086
    "$service" --export ${from:+--from "$from"} ${to:+--to "$to"} ${out:+--out "$work/$out"} --store "$store" $more \
        2>"$work/err" || status=$?
    [ "$status" = "$expected" ] || fail "--from '$from' --to '$to' --out '$out' $more: status $status, not $expected: $(cat "$work/err")"
    if [ "$frames" = - ]; then
        [ -z "$out" ] || [ ! -e "$work/$out" ] || fail "--out $out was written though the export failed"
    else
        [ "$(video_frames "$work/$out")" = "$frames" ] || fail "$out holds $(video_frames "$work/$out") frames, not $frames"
    fi
done <<'TABLE'
0|5|2026-05-03 08:02|2026-05-03 08:06|out/today.mp4|
0|10|2026-05-01 08:00|2026-05-01 09:00|out/archived.mp4|
0|20|2026-05-01 08:05|2026-05-03 08:04|out/three-days.mp4|
0|1|2026-05-03 08:09|2026-05-03 08:09|out/one.mp4|
0|3|2026-05-02 08:00|2026-05-02 08:02|out/subtitled.mp4|--subtitles
1|-|2026-05-03 10:00|2026-05-03 11:00|out/nothing.mp4|
1|-|2026-05-03 08:00|2026-05-03 09:00|missing/folder.mp4|
1|-|2026-05-03 08:00|2026-05-03 09:00|scrnsav/2026-05-03/inside.mp4|
1|-|2026-05-03 08:00|2026-05-03 09:00|scrnsav/inside.mp4|
2|-|2026-05-03 8:00|2026-05-03 09:00|out/bad-time.mp4|
2|-|2026-05-03 08:00|2026-05-02 09:00|out/backwards.mp4|
2|-|2026-05-03 08:00||out/no-end.mp4|
2|-|2026-05-03 08:00|2026-05-03 09:00||
2|-|2026-05-03 08:00|2026-05-03 09:00|out/stray.mp4|--yes
TABLE
# Without --export, its options are refused.
status=0
"$service" --from "2026-05-03 08:00" --store "$store" 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "--from without --export: status $status"
# Nothing but the videos asked for, and nothing in the store.
# --subtitles: one subtitle a frame, each the capture's time.
subtitles=$(ffprobe -v error -select_streams s:0 -show_entries stream=codec_name -of csv=p=0 "$work/out/subtitled.mp4")
[ "$subtitles" = mov_text ] || fail "no mov_text subtitle track: '$subtitles'"
ffmpeg -v error -i "$work/out/subtitled.mp4" -map 0:s:0 -f srt - >"$work/times.srt" || fail "the subtitles cannot be read"
[ "$(grep -c '2026-05-02 08:0[0-2]:00' "$work/times.srt")" = 3 ] || fail "the subtitles: $(cat "$work/times.srt")"
[ "$(ls -A "$work/out" | tr '\n' ' ')" = "archived.mp4 one.mp4 subtitled.mp4 three-days.mp4 today.mp4 " ] ||
    fail "the out folder holds $(ls -A "$work/out")"
[ -z "$(find "$store" -name '*.mp4' -o -name '.*.mp4.*')" ] || fail "something was written into the store"
echo "PASS (export verb)"
