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

# run_export OUT [FROM TO [STORE]]: an export of today's 08:00 to 09:00 (or FROM to TO of STORE) to OUT;
# its status in $status, its messages in $work/err.
run_export() {
    status=0
    "$service" --export --from "${2:-2026-05-03 08:00}" --to "${3:-2026-05-03 09:00}" --out "$1" \
        --store "${4:-$store}" 2>"$work/err" || status=$?
}
said() {
    grep -qF -- "$1" "$work/err" || fail "the message does not say '$1': $(cat "$work/err")"
}

# What stands at --out and is no file (or link to one) is refused, named, and left exactly as it was.
odd="$work/odd"
mkdir "$odd" "$odd/folder"
mkfifo "$odd/fifo"
ln -s "$work/nowhere" "$odd/dangling"
ln -s "$odd/folder" "$odd/folder-link"
for target in fifo dangling folder folder-link; do
    before=$(stat -c '%F %a %i' "$odd/$target")
    run_export "$odd/$target"
    [ "$status" = 1 ] || fail "--out $target: status $status: $(cat "$work/err")"
    [ "$(stat -c '%F %a %i' "$odd/$target")" = "$before" ] || fail "--out $target was changed"
done
run_export "$odd/fifo"
said "is a pipe (FIFO), not a file"
run_export "$odd/dangling"
said "is a link to something that is not there"
# A device: a node of its own where the test may make one (as root, where a fault would otherwise replace the
# machine's /dev/null), else /dev/null.
device=/dev/null
if [ "$(id -u)" = 0 ] && mknod "$odd/null" c 1 3 2>/dev/null; then device="$odd/null"; fi
run_export "$device"
[ "$status" = 1 ] && [ -c "$device" ] || fail "--out $device: status $status, $(stat -c %F "$device")"
said "$device is a device, not a file"
# A folder given with or without its separator is said to be one, as is the store; none "does not exist".
for target in "$odd/folder" "$odd/folder/" "$store/" "$store"; do
    run_export "$target"
    [ "$status" = 1 ] || fail "--out $target: status $status"
    if grep -q "does not exist" "$work/err"; then fail "--out $target: $(cat "$work/err")"; fi
done
run_export "$odd/folder/"
said "$odd/folder/ is a folder; name the video's file"
run_export "$store/"
said "is the screen log's store"
[ -z "$(ls -A "$odd/folder")" ] || fail "something was written into the folder: $(ls -A "$odd/folder")"
# A file there is replaced, and said to be; it keeps its permissions. Through a link, the file the link
# points to is replaced and the link stays.
echo old >"$odd/kept.mp4"
chmod 644 "$odd/kept.mp4"
ln -s kept.mp4 "$odd/link.mp4"
run_export "$odd/kept.mp4"
[ "$status" = 0 ] || fail "replacing a file: status $status: $(cat "$work/err")"
said "replacing the file that was there"
[ "$(stat -c %a "$odd/kept.mp4")" = 644 ] || fail "the file replaced went from 644 to $(stat -c %a "$odd/kept.mp4")"
[ "$(video_frames "$odd/kept.mp4")" = 10 ] || fail "the file replaced holds no video of ten frames"
run_export "$odd/link.mp4" "2026-05-03 08:00" "2026-05-03 08:01"
[ "$status" = 0 ] && [ -L "$odd/link.mp4" ] || fail "exporting through a link: status $status, $(stat -c %F "$odd/link.mp4")"
[ "$(video_frames "$odd/kept.mp4")" = 2 ] || fail "the file linked to was not replaced"
# A new file is the owner's only; a name of 250 bytes, legal, is written (its partial name fits too).
long=$(printf '%0246d.mp4' 0)
run_export "$odd/$long"
[ "$status" = 0 ] || fail "a 250-byte name: status $status: $(cat "$work/err")"
[ "$(stat -c %a "$odd/$long")" = 600 ] || fail "a new export is open to others"
[ "$(video_frames "$odd/$long")" = 10 ] || fail "the 250-byte name holds no video"
rm "$odd/$long"
# A time with a sign is no time; an age of days out of range says the range.
status=0
"$service" --export --from "-001-01-01 00:00" --to "2026-05-03 09:00" --out "$odd/sign.mp4" --store "$store" \
    2>"$work/err" || status=$?
[ "$status" = 2 ] || fail "--from -001-01-01: status $status: $(cat "$work/err")"
status=0
"$service" --archive --older-than 99999999999 --store "$store" 2>"$work/err" || status=$?
[ "$status" = 2 ] || fail "--older-than 99999999999: status $status"
said "from 1 to 2147483647"
run_export "$odd/one.mp4" "2026-05-03 08:09" "2026-05-03 08:09"
said "Exported 1 capture from"

# Damaged captures are left out and named, the others exported; a day of an odd first capture gets the
# frame size of most of its captures. A day's archive cut short gives the frames it holds.
damaged="$work/damaged"
cp -r "$store" "$damaged"
"$mkstore" --hostile --out "$work/hostile" --today 2026-05-03 >/dev/null
day="$damaged/2026-05-03"
cp "$work/hostile/2026-05-03/09-10-00.jpg" "$day/08-00-30.jpg"  # 0 bytes
cp "$work/hostile/2026-05-03/09-20-00.jpg" "$day/08-01-30.jpg"  # garbage
cp "$work/hostile/2026-05-03/09-30-00.jpg" "$day/08-02-30.jpg"  # a header of 60000 x 60000
"$mkstore" --out "$work/tiny" --days 1 --captures 1 --start 07:59:00 --width 1 --height 1 --today 2026-05-03 >/dev/null
cp "$work/tiny/2026-05-03/07-59-00.jpg" "$day/"
run_export "$odd/damaged.mp4" "2026-05-03 07:00" "2026-05-03 09:00" "$damaged"
[ "$status" = 0 ] || fail "a stretch with damaged captures: status $status: $(cat "$work/err")"
said "3 damaged captures were left out"
for name in 08-00-30.jpg 08-01-30.jpg 08-02-30.jpg; do said "2026-05-03/$name: "; done
[ "$(video_frames "$odd/damaged.mp4")" = 11 ] || fail "the damaged stretch holds $(video_frames "$odd/damaged.mp4") frames"
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$odd/damaged.mp4")
[ "$size" = 640,360 ] || fail "the frame size is $size, not that of most captures"
archive="$damaged/2026-05-01/archive.mkv"
truncate -s $(($(stat -c %s "$archive") * 6 / 10)) "$archive"
run_export "$odd/cut.mp4" "2026-05-01 08:00" "2026-05-01 09:00" "$damaged"
[ "$status" = 0 ] || fail "an archive cut short: status $status: $(cat "$work/err")"
frames=$(video_frames "$odd/cut.mp4")
[ "$frames" -ge 3 ] && [ "$frames" -lt 10 ] || fail "the archive cut short gave $frames frames"
said "damaged captures were left out: 2026-05-01/"
# A junk line in place of a frame's, a trailing space and CRLF line ends in a day's index cost only that
# frame's capture, which is named.
indexed="$work/indexed"
cp -r "$store" "$indexed"
index="$indexed/2026-05-01/archive.frames"
awk 'NR == 3 { print "junk"; next } NR == 2 { print $0 " "; next } { print }' "$index" | sed 's/$/\r/' >"$work/index"
cp "$work/index" "$index"
run_export "$odd/index.mp4" "2026-05-01 00:00" "2026-05-01 23:59" "$indexed"
[ "$status" = 0 ] || fail "a damaged index: status $status: $(cat "$work/err")"
said "2026-05-01/archive.frames is damaged (line 3)"
[ "$(video_frames "$odd/index.mp4")" = 9 ] || fail "the damaged index gave $(video_frames "$odd/index.mp4") frames"

# SIGINT and SIGTERM during an export remove its partial file; one a kill left is removed by the next export
# to that target, and nothing else beside it is.
"$mkstore" --out "$work/long" --days 1 --captures 400 --interval 5 --width 640 --height 360 --today 2026-05-03 >/dev/null
for signal in INT TERM KILL; do
    "$service" --export --from "2026-05-03 00:00" --to "2026-05-03 23:59" --out "$odd/long.mp4" \
        --store "$work/long" 2>"$work/err" &
    exporter=$!
    timeout 60 sh -c "until ls -A '$odd' | grep -q '^\.long\.mp4\.'; do sleep 0.05; done" ||
        fail "no partial file appeared: $(cat "$work/err")"
    kill -"$signal" "$exporter"
    status=0
    wait "$exporter" || status=$?
    [ "$status" -gt 128 ] || fail "SIG$signal: status $status: $(cat "$work/err")"
    [ ! -e "$odd/long.mp4" ] || fail "SIG$signal: the export was put in place"
    if [ "$signal" != KILL ]; then
        [ -z "$(ls -A "$odd" | grep '^\.long\.mp4\.')" ] || fail "SIG$signal left $(ls -A "$odd")"
    fi
done
[ -n "$(ls -A "$odd" | grep '^\.long\.mp4\.')" ] || fail "kill -9 left no partial file to remove"
: >"$odd/.long.mp4.keep" && : >"$odd/.other.mp4.AbC123" && : >"$odd/.long.mp4.AB-123"
run_export "$odd/long.mp4" "2026-05-03 08:00" "2026-05-03 08:10" "$work/long"
[ "$status" = 0 ] || fail "the export after a kill: status $status: $(cat "$work/err")"
left=$(LC_ALL=C ls -A "$odd" | grep '^\.' | tr '\n' ' ')
[ "$left" = ".long.mp4.AB-123 .long.mp4.keep .other.mp4.AbC123 " ] || fail "beside the target after the next export: $left"
echo "PASS (export verb)"
