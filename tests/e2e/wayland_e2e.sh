#!/bin/sh
# Whole-program runs on a headless Wayland desktop, with no X11 anywhere (run by
# tests/support/wayland_session.sh, which passes copies of the programs):
#   wayland_e2e.sh SCENARIO QNVIEW MKSTORE QNVIEW_CAPTURE FAKE_PORTAL VIRTUAL_POINTER TEXT_LINES FAKE_NOTIFICATIONS
#   (TEXT_LINES: tests/support/text_lines.sh, passed so that the session stages it)
# Scenarios:
#   viewer-starts    the viewer started many times in a row over a store of a few hundred captures: each
#                    start shows the thumbnail page, then (Down) the picture page, and closes cleanly
#   portal-capture   the capture service through the real desktop portal: its capture holds what a grim
#                    grab of the same screen holds, the portal's file is gone, pgrep -x finds the service
#   pause            the viewer's Program menu pauses and resumes the capture service (real portal): its
#                    status bar follows, and no capture comes while paused
#   copy-picture     Ctrl+C on the picture page puts the capture shown on the clipboard: wl-paste reads back
#                    a PNG of it at its full size
#   copy-text        a capture of real words as large as the screen, in full screen (F11): a drag along a
#                    line with the seat's cursor (swaymsg seat - cursor) and Ctrl+C put the line's words on the
#                    clipboard, as does a triple-click; Ctrl+Shift+C every line read (wl-paste reads them back)
#   portal-failures  a stand-in portal that hands over a picture, refuses, never answers, or is answered
#                    for by another program, and no portal at all: the picture is written and its file
#                    removed; each failure is reported once with what to do; a refusal is not asked again
#                    at the next interval, the others are retried; another program's answer is not taken
#   portal-late      a stand-in portal that answers 8 s after each call, writing its file first (as KDE
#                    Plasma's back end does, also for a request that was closed or whose caller left): the
#                    first request waits for it (the viewer's status bar says so meanwhile), later ones are
#                    reported late but never closed, no second request is made while one is outstanding,
#                    and the service stopped mid-request waits for the answer: no file is left anywhere
#   notifications    a stand-in notification service on the bus: a portal that refuses, and one that hands back
#                    black pictures, are each told once as a desktop notification ("Capturing stopped",
#                    "The desktop hands back blank screens"), no black capture is stored, a picture that
#                    shows something again is told as "Capturing again", and the service's end is told too,
#                    replacing the notification before it
# No scenario's programs print Qt's warning about a missing tray on standard error.
set -eu

scenario=$1
qnview=$2
mkstore=$3
service=$4
fake_portal=$5
virtual_pointer=${6:-}
text_lines=${7:-}
fake_notifications=${8:-}

work=$WAYLAND_SESSION_WORK
# cleanup, fail, wait_trace (tests/support/e2e_common.sh), same_picture, has_detail
# (tests/support/picture_checks.sh): both staged beside this script
. "$(dirname "$0")/e2e_common.sh"
. "$(dirname "$0")/picture_checks.sh"
fail_label=$scenario
pids=""
trap cleanup EXIT
export QNVIEW_TRACE="$work/trace"
app="$work/app"
mkdir -p "$app" "$HOME/.config/Korvex"
cp "$qnview" "$app/qnview"
today=$(date +%F)

# Qt's warning when a tray icon is made on a desktop without a tray.
no_tray_warning() {
    for log in "$work"/*.err; do
        [ -f "$log" ] || continue
        ! grep -q 'No such signal QPlatformNativeInterface::systemTrayWindowChanged' "$log" ||
            fail "$(basename "$log") holds Qt's warning about the tray"
    done
}

# Waits (at most $2 seconds, 30 by default) until file $1 holds a line matching the basic regex $3.
wait_line() {
    timeout "$2" sh -c "until grep -q -- '$3' '$1' 2>/dev/null; do sleep 0.1; done" ||
        fail "no line \"$3\" in $(basename "$1") after $2 s"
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

# Whether sway shows the (one) window in full screen: the first "fullscreen_mode" after the window's
# "type" (workspaces have one of their own, always 1).
window_full_screen() {
    swaymsg -t get_tree | awk '/"type": "(floating_)?con"/ { f = 1 } f && /"fullscreen_mode":/ { print; exit }' |
        grep -q '"fullscreen_mode": 1'
}

# F11 until sway shows the window in full screen: a key lost on a loaded machine is pressed again, after
# long enough that a late first press is not undone by the second.
press_f11_until_full_screen() {
    for attempt in 1 2 3; do
        wtype -s 300 -k F11
        i=0
        until window_full_screen; do
            i=$((i + 1))
            [ "$i" -lt 50 ] || break
            sleep 0.2
        done
        window_full_screen && return 0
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
copy-text)
    # One capture of real words as large as the output, indexed by the capture service's --index. In full
    # screen the picture page shows it at its own size from the output's top-left corner (inside the page's
    # frame), so a line's box in the index is where it lies on the output, and where the pointer goes.
    . "$text_lines"
    set -- $(swaymsg -rt get_outputs | python3 -c 'import json, sys
mode = json.load(sys.stdin)[0]["current_mode"]
print(mode["width"], mode["height"])')
    [ $# -eq 2 ] || fail "no output size: $(swaymsg -rt get_outputs)"
    width=$1
    height=$2
    "$mkstore" --out "$app/scrnsav" --text "$work/words" --days 1 --captures 1 --width "$width" \
        --height "$height" --seed 3 --today "$today" >/dev/null
    "$service" --index --store "$app/scrnsav" 2>"$work/indexing.err" || fail "--index failed"
    index="$app/scrnsav/.qnview-index.sqlite"
    # A line of three words or more, clear of the full-screen panel at the top and of the timeline below.
    set -- $(line_box "$index" 80 $((height - 124)))
    [ $# -eq 4 ] || fail "no line of three words in the index"
    words=$(line_words "$index" "$@")
    first=$(ls "$app/scrnsav/$today" | grep '\.jpg$' | head -n 1)
    # The seat has no pointer until one is made (tests/e2e/virtual_pointer.cpp says why sway's own cursor
    # commands cannot drag); the viewer binds it when it appears.
    mkfifo "$work/pointer.in"
    "$virtual_pointer" "$width" "$height" <"$work/pointer.in" >"$work/pointer.log" 2>"$work/pointer.err" &
    pids="$pids $!"
    exec 3>"$work/pointer.in"
    wait_line "$work/pointer.log" 10 '^ready$'
    handled=0
    # Sends the pointer the lines given, one an argument, and waits until it has handled them all.
    pointer() {
        printf '%s\n' "$@" >&3
        handled=$((handled + $#))
        timeout 5 sh -c "until [ \$(grep -cx ok '$work/pointer.log') -ge $handled ]; do sleep 0.05; done" ||
            fail "the pointer did not take: $*"
    }
    "$app/qnview" 2>"$work/viewer.err" &
    viewer=$!
    pids="$pids $viewer"
    wait_trace "change 1 $app/scrnsav/$today"
    press_down_until_picture || fail "Down did not show the picture page"
    press_f11_until_full_screen || fail "F11 did not put the window in full screen"
    # Between the panel at the top and the timeline below, the output shows the capture as it is, inside the
    # page's frame of 2 pixels (and left of its scroll bar: the frame leaves less than the capture's size).
    frame=2
    band="$((width - 40))x$((height - 204))"
    convert "$app/scrnsav/$today/$first" -crop "$band+0+80" +repage "$work/capture-band.png"
    shown=""
    for attempt in $(seq 60); do
        grim "$work/screen.png" || fail "grim could not read the screen"
        convert "$work/screen.png" -crop "$band+$frame+$((80 + frame))" +repage "$work/screen-band.png"
        if same_picture "$work/screen-band.png" "$work/capture-band.png"; then
            shown=yes
            break
        fi
        sleep 0.5
    done
    [ -n "$shown" ] || fail "in full screen the output does not show the capture at its own size ($difference)"
    clipboard() { timeout 5 wl-paste --no-newline --type text 2>/dev/null || true; }
    # Ctrl+C until the clipboard holds $1 (a virtual keyboard may lose a key); $2 says what was copied.
    copy_until() {
        for attempt in 1 2 3; do
            wtype -s 200 -M ctrl -k c -m ctrl
            if timeout 5 sh -c "until [ \"\$(wl-paste --no-newline --type text 2>/dev/null)\" = \"\$0\" ]; do sleep 0.2; done" "$1"; then
                return 0
            fi
        done
        fail "$2: the clipboard holds \"$(clipboard)\", not \"$1\""
    }
    # The line's box on the output.
    set -- $(($1 + frame)) $(($2 + frame)) $(($3 + frame)) $(($4 + frame))
    y=$((($2 + $4) / 2))
    pointer "move $(($1 + 2)) $y"
    sleep 0.3
    pointer press "move $(($1 + ($3 - $1) / 2)) $y" "move $(($3 - 2)) $y" release
    copy_until "$words" "Ctrl+C after a drag along the line"
    # A click where no word lies drops the selection: Ctrl+C copies the picture again, and the triple-click's
    # copy below is told from the drag's.
    pointer "move $((width - 60)) $((height - 140))" press release
    for attempt in 1 2 3; do
        wtype -s 200 -M ctrl -k c -m ctrl
        timeout 5 sh -c "until wl-paste --list-types 2>/dev/null | grep -qx image/png; do sleep 0.2; done" && break
    done
    wl-paste --list-types | grep -qx image/png || fail "Ctrl+C after a click beside the words copied no picture"
    # A triple-click in the middle of the line, its clicks sent together (Qt's double-click interval is
    # 400 ms), and away from where the drag's press was.
    pointer "move $(($1 + ($3 - $1) / 2)) $y"
    sleep 0.6
    pointer press release press release press release
    copy_until "$words" "Ctrl+C after a triple-click on the line"
    # Ctrl+Shift+C: every line read, in reading order (which the index does not hold: compared sorted).
    all_lines_sorted "$index" >"$work/read"
    for attempt in 1 2 3; do
        wtype -s 200 -M ctrl -M shift -k c -m shift -m ctrl
        timeout 5 sh -c "until wl-paste --no-newline --type text 2>/dev/null | sort | cmp -s - '$work/read'; do sleep 0.2; done" && break
    done
    wl-paste --no-newline --type text | sort | cmp -s - "$work/read" || fail "Ctrl+Shift+C copied \"$(clipboard)\""
    exec 3>&-
    swaymsg -q kill || fail "no window to close"
    expect_exit_0 "$viewer"
    echo "copy-text: the clipboard held the line dragged along, the line triple-clicked and all text"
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
    grep -q '^screenshot interactive=false ' "$work/portal.log" || fail "the portal was asked for a dialog"
    handed=$(sed -n 's/^picture //p' "$work/portal.log" | head -n 1)
    [ -n "$handed" ] || fail "the portal handed over no picture"
    timeout 5 sh -c "while [ -e '$handed' ]; do sleep 0.1; done" || fail "the portal's file $handed was left"
    same_picture "$capture" "$work/screen.png" || fail "the capture differs from the portal's picture ($difference)"
    stop_service
    kill "$portal"

    # Refused, never answered, answered by another program than the portal, and no portal on the bus:
    # each is a failure with what to do, told once. A refusal is not asked again at the next interval; a
    # request never answered is not closed (the session's first waits 30 s: the portal may be asking the
    # person); it ends when the portal leaves the bus. Another program's answer names a file that is
    # neither read nor removed.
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
        refuse) expected='The desktop refused to give QnView Capture a screenshot' ;;
        silent | impostor) expected='gave no screenshot within 30 s' ;;
        missing) expected='The desktop portal cannot take screenshots' ;;
        esac
        again='Trying again every 5 s'
        if [ "$mode" = refuse ]; then again='choose Ask again in QnView Capture.s settings'; fi
        # The service's first request can come late on a loaded machine; what it is told is timed from it.
        if [ "$mode" != missing ]; then
            wait_line "$work/portal.log" 60 '^screenshot '
        fi
        wait_line "$work/service.err" 45 "Capturing stopped: .*$expected.*$again"
        ! grep -qx close "$work/portal.log" || fail "$mode: the request was closed"
        if [ "$mode" = impostor ]; then
            handed=$(sed -n 's/^picture //p' "$work/portal.log" | head -n 1)
            [ -n "$handed" ] || fail "impostor: no answer was sent"
            [ -e "$handed" ] || fail "impostor: the file another program named was removed"
        fi
        if [ "$mode" = refuse ]; then
            # Not asked again at the following intervals (at most once an hour), and told once.
            sleep 11
            [ "$(grep -c '^screenshot ' "$work/portal.log")" -eq 1 ] || fail "$mode: asked again at once"
        fi
        if [ "$mode" = silent ]; then
            # Still outstanding: no second request.
            sleep 6
            [ "$(grep -c '^screenshot ' "$work/portal.log")" -eq 1 ] || fail "$mode: a second request was made"
        fi
        [ "$(grep -c 'Capturing stopped' "$work/service.err")" -eq 1 ] || fail "$mode: told more than once"
        [ ! -d "$work/captured/$today" ] || fail "$mode: something was written into the store"
        # The portal leaves first: an outstanding request then ends, and the service ends without waiting.
        if [ "$mode" != missing ]; then kill "$portal"; fi
        stop_service
    done
    ;;
notifications)
    "$fake_notifications" >"$work/notifications.log" 2>&1 &
    pids="$pids $!"
    wait_line "$work/notifications.log" 10 '^ready$'
    told() { grep -c "^notify [0-9]* [0-9]* QnView Capture|$1|" "$work/notifications.log" || true; }
    # The person's idle time is not asked: every black picture counts as one the person would have seen.
    config() {
        printf '[General]\nintervalSeconds=5\nidleMinutes=0\nrecognitionPaused=true\n' \
            >"$HOME/.config/Korvex/qnview-capture.conf"
    }

    # Refused: told once, with what to do, however many intervals pass; the end replaces it.
    "$fake_portal" refuse >"$work/portal.log" 2>&1 &
    portal=$!
    pids="$pids $portal"
    wait_line "$work/portal.log" 10 '^ready$'
    config
    "$service" --store "$work/captured" >"$work/service.log" 2>"$work/service.err" &
    service_pid=$!
    pids="$pids $service_pid"
    wait_line "$work/notifications.log" 30 '^notify [0-9]* 0 QnView Capture|Capturing stopped|The desktop refused.*Ask again'
    first=$(sed -n 's/^notify \([0-9]*\) 0 QnView Capture|Capturing stopped|.*/\1/p' "$work/notifications.log" | head -n 1)
    sleep 11
    [ "$(told 'Capturing stopped')" -eq 1 ] || fail "the refusal was told more than once"
    stop_service
    wait_line "$work/notifications.log" 10 "^notify $first $first QnView Capture|Capturing stopped|QnView Capture has ended"
    kill "$portal"

    # Black pictures: none is stored; after three in a row the person is told, once; a picture showing
    # something again is stored and told as capturing again.
    convert -size 1920x1080 xc:black "$work/screen.png"
    "$fake_portal" picture "$work/screen.png" >"$work/portal.log" 2>&1 &
    portal=$!
    pids="$pids $portal"
    wait_line "$work/portal.log" 10 '^ready$'
    config
    "$service" --store "$work/captured" >"$work/service.log" 2>"$work/service.err" &
    service_pid=$!
    pids="$pids $service_pid"
    wait_line "$work/notifications.log" 40 '^notify [0-9]* 0 QnView Capture|The desktop hands back blank screens|The last 3 captures (Wayland: .*) were each one colour.*none was stored'
    grep -q 'The desktop hands back blank screens: The last 3 captures' "$work/service.err" ||
        fail "the blank screens are not on standard error"
    [ "$(grep -c '^picture ' "$work/portal.log")" -ge 3 ] || fail "fewer than 3 pictures were handed over"
    ! ls "$work/captured/$today/"*.jpg >/dev/null 2>&1 || fail "a black capture was stored"
    sleep 6
    [ "$(told 'The desktop hands back blank screens')" -eq 1 ] || fail "the blank screens were told more than once"
    # Written aside and renamed, so that the portal never copies half a picture.
    convert -size 1920x1080 gradient:navy-orange -fill white -draw 'rectangle 100,100 700,400' "$work/shown.png"
    mv "$work/shown.png" "$work/screen.png"
    wait_line "$work/notifications.log" 20 '^notify [0-9]* [1-9][0-9]* QnView Capture|Capturing again|'
    first_capture >/dev/null
    stop_service
    kill "$portal"

    # Today's captures alone over the budget (1 GB, the day holding 1.1 GB): nothing more is written, and
    # the person is told once that the screen log is full.
    fallocate -l 1100M "$work/captured/$today/padding" || fail "cannot take 1.1 GB for today"
    stored=$(ls "$work/captured/$today" | grep -c '\.jpg$')
    "$fake_portal" picture "$work/screen.png" >"$work/portal.log" 2>&1 &
    portal=$!
    pids="$pids $portal"
    wait_line "$work/portal.log" 10 '^ready$'
    printf '[General]\nintervalSeconds=5\nidleMinutes=0\nrecognitionPaused=true\narchiveAfterDays=0\nkeepGigabytes=1\n' \
        >"$HOME/.config/Korvex/qnview-capture.conf"
    "$service" --store "$work/captured" >"$work/service.log" 2>"$work/service.err" &
    service_pid=$!
    pids="$pids $service_pid"
    wait_line "$work/notifications.log" 40 '^notify [0-9]* 0 QnView Capture|Capturing stopped: the screen log is full|today.s captures alone fill the budget of 1 GB'
    sleep 11
    [ "$(told 'Capturing stopped: the screen log is full')" -eq 1 ] || fail "the full budget was told more than once"
    [ "$(ls "$work/captured/$today" | grep -c '\.jpg$')" -le $((stored + 1)) ] ||
        fail "captures were written over the budget"
    stop_service
    kill "$portal"
    rm -f "$work/captured/$today/padding"
    ;;
portal-late)
    convert -size 1920x1080 gradient:navy-orange -fill white -draw 'rectangle 100,100 700,400' \
        "$work/screen.png"
    "$mkstore" --out "$app/scrnsav" --days 1 --captures 3 --width 640 --height 360 --seed 1 \
        --today "$today" >/dev/null
    captures() { ls "$app/scrnsav/$today" | grep -c '\.jpg$'; }
    before=$(captures)
    "$fake_portal" late 8000 "$work/screen.png" >"$work/portal.log" 2>&1 &
    portal=$!
    pids="$pids $portal"
    wait_line "$work/portal.log" 10 '^ready$'
    printf '[General]\nintervalSeconds=5\nrecognitionPaused=true\n' >"$HOME/.config/Korvex/qnview-capture.conf"
    "$service" --store "$app/scrnsav" >"$work/service.log" 2>"$work/service.err" &
    service_pid=$!
    pids="$pids $service_pid"
    "$app/qnview" 2>"$work/viewer.err" &
    viewer=$!
    pids="$pids $viewer"
    wait_trace "change 1 $app/scrnsav/$today"
    # The first request is under way for 8 s, within its allowance: waiting, then a capture.
    wait_trace "capture-service waiting"
    timeout 30 sh -c "until [ \$(ls '$app/scrnsav/$today' | grep -c '\.jpg\$') -gt $before ]; do sleep 0.2; done" ||
        fail "the first request's picture was not stored"
    grep -q "Capturing stopped" "$work/service.err" && fail "the first request was reported as a failure"
    # Later requests have 5 s: reported once, followed to their answer, whose file is removed unread.
    wait_line "$work/service.err" 30 'Capturing stopped: .*gave no screenshot within 5 s'
    timeout 40 sh -c "until [ \$(grep -c '^screenshot ' '$work/portal.log') -ge 3 ]; do sleep 0.1; done" ||
        fail "no third request"
    sleep 1
    # Stopped while the third request is outstanding: the service waits for its answer.
    kill "$service_pid"
    timeout 20 sh -c "while kill -0 $service_pid 2>/dev/null; do sleep 0.1; done" || fail "the service did not end"
    code=0
    wait "$service_pid" || code=$?
    [ "$code" -eq 0 ] || fail "the service ended with $code"
    grep -q 'waiting up to 30 s for the desktop portal' "$work/service.err" || fail "the service did not wait"
    ! grep -q 'outstanding=[2-9]' "$work/portal.log" || fail "a second request was made while one was outstanding"
    ! grep -qx close "$work/portal.log" || fail "a request was closed"
    ! grep -q '^dropped ' "$work/portal.log" || fail "an answer reached no one: $(grep '^dropped ' "$work/portal.log")"
    [ "$(grep -c '^picture ' "$work/portal.log")" -eq 3 ] || fail "not every request was answered"
    for file in $(sed -n 's/^picture //p' "$work/portal.log"); do
        [ ! -e "$file" ] || fail "the portal's file $file was left"
    done
    [ -z "$(ls -A "$HOME/Pictures" 2>/dev/null)" ] || fail "files left in ~/Pictures: $(ls "$HOME/Pictures")"
    [ "$(captures)" -eq $((before + 1)) ] || fail "a late answer was stored"
    kill "$viewer" "$portal" # (the viewer's own end is viewer-starts' matter)
    ;;
*)
    fail "unknown scenario"
    ;;
esac
no_tray_warning
echo "PASS ($scenario)"
