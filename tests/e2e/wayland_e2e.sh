#!/bin/sh
# Whole-program runs on a headless Wayland desktop, with no X11 anywhere (run by
# tests/support/wayland_session.sh, which passes copies of the programs):
#   wayland_e2e.sh SCENARIO QNVIEW MKSTORE QNVIEW_CAPTURE FAKE_PORTAL
# Scenarios:
#   viewer-starts    the viewer started many times in a row over a store of a few hundred captures: each
#                    start shows the thumbnail page, then (Down) the picture page, and closes cleanly
#   portal-capture   the capture service through the real desktop portal: its capture holds what a grim
#                    grab of the same screen holds, the portal's file is gone, pgrep -x finds the service
#   pause            the viewer's Program menu pauses and resumes the capture service (real portal): its
#                    status bar follows, and no capture comes while paused
#   copy-picture     Ctrl+C on the picture page puts the capture shown on the clipboard: wl-paste reads back
#                    a PNG of it at its full size
#   portal-failures  a stand-in portal that hands over a picture, refuses, never answers, or is answered
#                    for by another program, and no portal at all: the picture is written and its file
#                    removed; each failure is reported once with what to do, and retried; another
#                    program's answer is not taken
set -eu

scenario=$1
qnview=$2
mkstore=$3
service=$4
fake_portal=$5

work=$WAYLAND_SESSION_WORK
pids=""
cleanup() {
    for pid in $pids; do kill -9 "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
export QNVIEW_TRACE="$work/trace"
app="$work/app"
mkdir -p "$app" "$HOME/.config/Korvex"
cp "$qnview" "$app/qnview"
today=$(date +%F)

fail() {
    echo "FAIL ($scenario): $*" >&2
    for log in "$work"/*.err "$work"/*.log "$QNVIEW_TRACE"; do
        [ -f "$log" ] && sed "s|^|  $(basename "$log"): |" "$log" | tail -n 30 >&2
    done
    exit 1
}

# Waits (at most $2 seconds, 30 by default) until file $1 holds a line matching the basic regex $3.
wait_line() {
    timeout "$2" sh -c "until grep -q -- '$3' '$1' 2>/dev/null; do sleep 0.1; done" ||
        fail "no line \"$3\" in $(basename "$1") after $2 s"
}

wait_trace() {
    timeout 30 sh -c "until grep -qxF -- '$1' '$QNVIEW_TRACE' 2>/dev/null; do sleep 0.1; done" ||
        fail "no trace line \"$1\""
}

# Waits (at most 30 s) for the child $1 to end; fails unless its exit code is 0.
expect_exit_0() {
    i=0
    while kill -0 "$1" 2>/dev/null; do
        i=$((i + 1))
        [ "$i" -le 300 ] || fail "process $1 did not end"
        sleep 0.1
    done
    code=0
    wait "$1" || code=$?
    [ "$code" -eq 0 ] || fail "process $1: exit code $code"
}

# Every 5 s; text recognition waits, which here would only slow the service's end (a recognition under way
# is finished first).
start_service() {
    printf '[General]\nintervalSeconds=5\nrecognitionPaused=true\n' >"$HOME/.config/Korvex/qnview-capture.conf"
    "$service" --store "$work/captured" >"$work/service.log" 2>"$work/service.err" &
    service_pid=$!
    pids="$pids $service_pid"
}

stop_service() {
    kill "$service_pid"
    expect_exit_0 "$service_pid"
}

# Waits (at most 30 s) for the first capture of today and prints its path.
first_capture() {
    timeout 30 sh -c "until ls '$work/captured/$today/'*.jpg >/dev/null 2>&1; do sleep 0.1; done" ||
        fail "no capture in $work/captured/$today"
    ls "$work/captured/$today/"*.jpg | head -n 1
}

# same_picture, has_detail (tests/support/picture_checks.sh, staged beside this script)
. "$(dirname "$0")/picture_checks.sh"

# Down in the tree selects the day's first capture, which the picture page shows. A virtual keyboard that
# has only just appeared may lose its first key, so the key is sent again until it arrives.
press_down_until_picture() {
    for attempt in 1 2 3 4 5; do
        wtype -s 300 -k Down
        if timeout 3 sh -c "until grep -q '^change 2 ' '$QNVIEW_TRACE'; do sleep 0.1; done"; then
            grep -qxF "change 2 $app/scrnsav/$today/$first" "$QNVIEW_TRACE"
            return
        fi
    done
    return 1
}

# Waits (at most $3 seconds) until the trace holds the line $1 at least $2 times.
wait_trace_count() {
    timeout "$3" sh -c "until [ \$(grep -cxF -- '$1' '$QNVIEW_TRACE') -ge $2 ]; do sleep 0.1; done"
}

# Alt+P, then key $1 in the Program menu, until the trace holds line $2 at least $3 times (the menu is
# closed with Escape before a new try, should a key have been lost).
program_menu() {
    for attempt in 1 2 3; do
        wtype -s 300 -M alt -k p -m alt -s 300 -k "$1"
        wait_trace_count "$2" "$3" 5 && return 0
        wtype -s 300 -k Escape -s 100 -k Escape
    done
    fail "Program menu, key $1: no trace line \"$2\""
}

case "$scenario" in
viewer-starts)
    # Three days of a hundred captures each; every start must show both pages and close by itself. The
    # thumbnail cache is emptied before each start, so that every first fill decodes and lasts while the
    # compositor sizes the new window.
    "$mkstore" --out "$app/scrnsav" --days 3 --captures 100 --interval 180 --width 640 --height 360 \
        --seed 1 --today "$today" >/dev/null
    first=$(ls "$app/scrnsav/$today" | head -n 1)
    starts=${WAYLAND_VIEWER_STARTS:-15}
    n=0
    while [ "$n" -lt "$starts" ]; do
        n=$((n + 1))
        rm -rf "$QNVIEW_TRACE" "$HOME/.cache"
        "$app/qnview" 2>"$work/viewer.err" &
        viewer=$!
        pids="$pids $viewer"
        wait_trace "change 1 $app/scrnsav/$today"
        if ! press_down_until_picture; then
            kill -0 "$viewer" 2>/dev/null || { code=0; wait "$viewer" || code=$?; fail "start $n: the viewer ended with $code"; }
            fail "start $n: Down did not show the picture page"
        fi
        swaymsg -q kill || fail "start $n: no window to close"
        expect_exit_0 "$viewer"
        [ "$(tail -n 1 "$QNVIEW_TRACE")" = close ] || fail "start $n: the close handler did not run"
    done
    echo "viewer: $n starts, each showed both pages and closed"
    ;;
portal-capture)
    # The wlroots portal writes every screenshot to this fixed path (the tests that take them hold a lock):
    # none may be left once the service has read its picture.
    rm -f /tmp/out.png 2>/dev/null || true
    # Something on the screen that stays still: the viewer over a small store of its own.
    "$mkstore" --out "$app/scrnsav" --days 1 --captures 12 --seed 2 --today "$today" >/dev/null
    "$app/qnview" 2>"$work/viewer.err" &
    pids="$pids $!"
    wait_trace "change 1 $app/scrnsav/$today"
    sleep 1
    start_service
    sleep 1
    pgrep -x qnview-capture | grep -qx "$service_pid" || fail "pgrep -x qnview-capture does not find the service"
    capture=$(first_capture)
    grim "$work/reference.png" || fail "grim could not read the screen"
    [ ! -e /tmp/out.png ] || fail "the portal's copy of the screen was left in /tmp/out.png"
    has_detail "$work/reference.png" || fail "the screen shows nothing to compare"
    same_picture "$capture" "$work/reference.png" ||
        fail "the capture differs from the screen (root mean square difference $difference)"
    grep -q "Capturing stopped" "$work/service.err" && fail "the service reported a failure"
    stop_service
    ;;
pause)
    # The real capture service through the real portal, every 5 s into the viewer's store. Pause capturing
    # in the viewer's Program menu reaches it: the status bar's section follows and no capture comes; Resume
    # capturing brings the captures back.
    "$mkstore" --out "$app/scrnsav" --days 1 --captures 3 --width 640 --height 360 --seed 1 \
        --today "$today" >/dev/null
    printf '[General]\nintervalSeconds=5\nrecognitionPaused=true\n' >"$HOME/.config/Korvex/qnview-capture.conf"
    "$service" --store "$app/scrnsav" >"$work/service.log" 2>"$work/service.err" &
    service_pid=$!
    pids="$pids $service_pid"
    timeout 30 sh -c "until [ -S '$XDG_RUNTIME_DIR/TKorvexSvr' ]; do sleep 0.1; done" ||
        fail "the service does not listen"
    captures() { ls "$app/scrnsav/$today" | grep -c '\.jpg$'; }
    "$app/qnview" 2>"$work/viewer.err" &
    viewer=$!
    pids="$pids $viewer"
    wait_trace "change 1 $app/scrnsav/$today"
    wait_trace "capture-service capturing"
    before=$(captures)
    timeout 30 sh -c "until [ \$(ls '$app/scrnsav/$today' | grep -c '\.jpg\$') -gt $before ]; do sleep 0.2; done" ||
        fail "no capture before the pause"
    program_menu p "capture-service paused" 1
    sleep 1 # a capture being taken when the pause came
    paused=$(captures)
    sleep 11
    [ "$(captures)" -eq "$paused" ] || fail "captured while paused"
    program_menu u "capture-service capturing" 2
    timeout 30 sh -c "until [ \$(ls '$app/scrnsav/$today' | grep -c '\.jpg\$') -gt $paused ]; do sleep 0.2; done" ||
        fail "no capture after Resume"
    swaymsg -q kill || fail "no window to close"
    expect_exit_0 "$viewer"
    grep -q "Capturing stopped" "$work/service.err" && fail "the service reported a failure"
    stop_service
    ;;
copy-picture)
    "$mkstore" --out "$app/scrnsav" --days 1 --captures 2 --width 640 --height 360 --seed 3 --today "$today" >/dev/null
    first=$(ls "$app/scrnsav/$today" | head -n 1)
    "$app/qnview" 2>"$work/viewer.err" &
    viewer=$!
    pids="$pids $viewer"
    wait_trace "change 1 $app/scrnsav/$today"
    press_down_until_picture || fail "Down did not show the picture page"
    copied=""
    for attempt in 1 2 3; do
        wtype -s 300 -M ctrl -k c -m ctrl
        if timeout 5 sh -c "until wl-paste --no-newline --type image/png >'$work/clip.png' 2>/dev/null; do sleep 0.2; done"; then
            copied=yes
            break
        fi
    done
    [ -n "$copied" ] || fail "no PNG on the clipboard after Ctrl+C: $(wl-paste --list-types 2>&1)"
    same_picture "$work/clip.png" "$app/scrnsav/$today/$first" || fail "the clipboard holds another picture"
    swaymsg -q kill || fail "no window to close"
    expect_exit_0 "$viewer"
    echo "copy-picture: the clipboard held the capture shown"
    ;;
portal-failures)
    # A portal that hands over a picture: it is written as a capture, and the portal's file is removed.
    convert -size 1920x1080 gradient:navy-orange -fill white -draw 'rectangle 100,100 700,400' \
        "$work/screen.png"
    "$fake_portal" picture "$work/screen.png" >"$work/portal.log" 2>&1 &
    portal=$!
    pids="$pids $portal"
    wait_line "$work/portal.log" 10 '^ready$'
    start_service
    capture=$(first_capture)
    grep -qx 'screenshot interactive=false' "$work/portal.log" || fail "the portal was asked for a dialog"
    handed=$(sed -n 's/^picture //p' "$work/portal.log" | head -n 1)
    [ -n "$handed" ] || fail "the portal handed over no picture"
    timeout 5 sh -c "while [ -e '$handed' ]; do sleep 0.1; done" || fail "the portal's file $handed was left"
    same_picture "$capture" "$work/screen.png" || fail "the capture differs from the portal's picture ($difference)"
    stop_service
    kill "$portal"

    # Refused, never answered, answered by another program than the portal, and no portal on the bus:
    # each is a failure with what to do, told once, and tried again at the next interval. Another program's
    # answer names a file that is neither read nor removed.
    for mode in refuse silent impostor missing; do
        rm -rf "$work/captured" "$work/portal.log"
        : >"$work/portal.log"
        if [ "$mode" != missing ]; then
            picture=""
            if [ "$mode" = impostor ]; then picture="$work/screen.png"; fi
            "$fake_portal" "$mode" $picture >"$work/portal.log" 2>&1 &
            portal=$!
            pids="$pids $portal"
            wait_line "$work/portal.log" 10 '^ready$'
        fi
        start_service
        case "$mode" in
        refuse) expected='Allow it to take screenshots: on GNOME in Settings > Apps' ;;
        silent | impostor) expected='gave no screenshot within 5 s' ;;
        missing) expected='The desktop portal cannot take screenshots' ;;
        esac
        wait_line "$work/service.err" 30 "Capturing stopped: .*$expected.*Trying again every 5 s"
        if [ "$mode" = silent ]; then wait_line "$work/portal.log" 10 '^close$'; fi
        if [ "$mode" = impostor ]; then
            handed=$(sed -n 's/^picture //p' "$work/portal.log" | head -n 1)
            [ -n "$handed" ] || fail "impostor: no answer was sent"
            [ -e "$handed" ] || fail "impostor: the file another program named was removed"
        fi
        if [ "$mode" = refuse ]; then
            # Retried at the next interval, and told once.
            timeout 15 sh -c "until [ \$(grep -c '^screenshot ' '$work/portal.log') -ge 2 ]; do sleep 0.1; done" ||
                fail "$mode: not tried again"
            sleep 0.5
        fi
        [ "$(grep -c 'Capturing stopped' "$work/service.err")" -eq 1 ] || fail "$mode: told more than once"
        [ ! -d "$work/captured/$today" ] || fail "$mode: something was written into the store"
        stop_service
        if [ "$mode" != missing ]; then kill "$portal"; fi
    done
    ;;
*)
    fail "unknown scenario"
    ;;
esac
echo "PASS ($scenario)"
