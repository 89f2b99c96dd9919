#!/bin/sh
# Whole-program run on a real headless desktop, GNOME Shell or KDE Plasma's KWin (run by
# tests/support/gnome_session.sh or kde_session.sh, which pass copies of the programs), in one desktop start:
#   desktop_e2e.sh QNVIEW MKSTORE QNVIEW_CAPTURE
#  1. the viewer starts over a store: the thumbnail page, then (Down) the picture page; it stays on screen
#  2. the capture service, every 5 s through the desktop's portal: its capture holds what the compositor's
#     own screenshot holds, and the portal leaves no copy of the screen behind
#  3. the viewer closes through its Program menu (Exit), cleanly
#  4. a locked screen stops capturing (GNOME: with its screen saver proxy not running); unlocked, it resumes
#  5. a minute without input (idleMinutes=1) stops capturing; input brings it back
#  6. the service ends cleanly on SIGTERM, having left no copy of the screen anywhere
# Keys and pointer moves go through the desktop's own remote input ($DESKTOP_CONTROL). Capturing is judged by
# the service's screenshot requests on the session bus (dbus-monitor), as an unchanged screen is not stored.
# A compositor that cannot take screenshots (KWin without OpenGL, compositor_screenshots): 2 checks instead
# that the service says so and tries again at each interval, without pointing to any permission, and 6 that
# it ended having said nothing else; 1 and 3 to 5 are the same.
# Prints what it measured: the portal's wall time, the service's processor time a capture, when idle and
# lock took effect.
set -eu

qnview=$1
mkstore=$2
service=$3

work=$WAYLAND_SESSION_WORK
desktop=$XDG_CURRENT_DESKTOP
# cleanup, fail, wait_trace, say, since, no_portal_files (tests/support/e2e_common.sh), same_picture, has_detail
# (tests/support/picture_checks.sh): both staged beside this script
. "$(dirname "$0")/e2e_common.sh"
. "$(dirname "$0")/picture_checks.sh"
fail_label=$desktop
pids=""
trap cleanup EXIT
export QNVIEW_TRACE="$work/trace"
app="$work/app"
store="$work/captured"
mkdir -p "$app" "$HOME/.config/Korvex"
cp "$qnview" "$app/qnview"
today=$(date +%F)

# The service's screenshot requests to the portal so far, as the session bus carried them (a capture that
# shows the same screen as the stored one before is not stored, so the store alone does not tell).
captures() { grep -c 'interface=org.freedesktop.portal.Screenshot; member=Screenshot$' "$work/requests.log" || true; }
# Waits (at most $2 seconds) until there are more than $1 captures; fails with $3 otherwise.
wait_capture() {
    timeout "$2" sh -c "until [ \$(grep -c 'interface=org.freedesktop.portal.Screenshot; member=Screenshot\$' '$work/requests.log') -gt $1 ]; do sleep 0.2; done" ||
        fail "$3"
}
# The service's processor time so far, in clock ticks (user + system).
service_ticks() { awk '{ print $14 + $15 }' "/proc/$service_pid/stat"; }

# 1. The viewer over a small store, and Down for the picture page (a key through the desktop's remote
#    input; a window that has only just appeared may lose the first).
"$mkstore" --out "$app/scrnsav" --days 1 --captures 12 --seed 2 --today "$today" >/dev/null
first=$(ls "$app/scrnsav/$today" | head -n 1)
started=$(now)
"$app/qnview" 2>"$work/viewer.err" &
viewer=$!
pids="$pids $viewer"
wait_trace "change 1 $app/scrnsav/$today"
say "viewer: thumbnail page after $(since "$started") s"
for attempt in 1 2 3 4 5; do
    "$DESKTOP_CONTROL" keys 108
    timeout 3 sh -c "until grep -q '^change 2 ' '$QNVIEW_TRACE'; do sleep 0.1; done" && break
    [ "$attempt" -lt 5 ] || fail "Down did not show the picture page"
done
grep -qxF "change 2 $app/scrnsav/$today/$first" "$QNVIEW_TRACE" || fail "Down showed another picture"
sleep 1

shots=1
compositor_screenshots || shots=0
# The portal's own round trip, before the service uses it.
if [ "$shots" -eq 1 ]; then
    portal_times=$("$DESKTOP_CONTROL" portal 5 | tr '\n' ' ') || fail "the portal took no screenshot"
    say "portal wall time, 5 calls in a row: $portal_times s"
    no_portal_files
else
    dri=$(ls /dev/dri 2>/dev/null | tr '\n' ' ')
    say "the compositor offers no screenshots (no org.kde.KWin.ScreenShot2; /dev/dri: ${dri:-none})"
fi

# 2. The service, every 5 s, paused after a minute without input.
printf '[General]\nintervalSeconds=5\nidleMinutes=1\nrecognitionPaused=true\n' >"$HOME/.config/Korvex/qnview-capture.conf"
"$DESKTOP_CONTROL" poke
poked=$(now)
dbus-monitor --session "type='method_call',interface='org.freedesktop.portal.Screenshot',member='Screenshot'" \
    >"$work/requests.log" 2>&1 &
pids="$pids $!"
timeout 10 sh -c "until grep -q 'member=NameAcquired' '$work/requests.log'; do sleep 0.1; done" ||
    fail "dbus-monitor did not start"
"$service" --store "$store" >"$work/service.log" 2>"$work/service.err" &
service_pid=$!
pids="$pids $service_pid"
if [ "$shots" -eq 1 ]; then
    timeout 30 sh -c "until ls '$store/$today/'*.jpg >/dev/null 2>&1; do sleep 0.2; done" || fail "no capture within 30 s"
    capture=$(ls "$store/$today/"*.jpg | head -n 1)
    "$DESKTOP_CONTROL" grab "$work/reference.png" || fail "the desktop took no screenshot"
    has_detail "$work/reference.png" || fail "the screen shows nothing to compare"
    same_picture "$capture" "$work/reference.png" ||
        fail "the capture differs from the screen (root mean square difference $difference)"
    say "capture matches the compositor's screenshot (root mean square difference $difference)"
else
    timeout 30 sh -c "until grep -qF '$no_screenshots_text' '$work/service.err'; do sleep 0.2; done" ||
        fail "the service did not say that the compositor cannot take screenshots"
    grep -q 'Settings\|Permission\|refused' "$work/service.err" && fail "the service sent the person to permissions"
    say "service: \"$(grep -m 1 -F "$no_screenshots_text" "$work/service.err" | cut -c1-160)\""
fi
ticks0=$(service_ticks)
count0=$(captures)
wait_capture $((count0 + 2)) 30 "fewer than 3 captures in 30 s"
ticks1=$(service_ticks)
count1=$(captures)
say "service processor time: $(awk -v t=$((ticks1 - ticks0)) -v n=$((count1 - count0)) -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.0f ms", 1000 * t / hz / n }') a capture (over $((count1 - count0)) captures)"

# 3. Exit from the viewer's Program menu (before the lock, which may leave no window focused after it).
"$DESKTOP_CONTROL" keys 56+25 18
timeout 15 sh -c "while kill -0 $viewer 2>/dev/null; do sleep 0.1; done" || fail "Exit did not end the viewer"
code=0
wait "$viewer" || code=$?
[ "$code" -eq 0 ] || fail "the viewer ended with $code"
[ "$(tail -n 1 "$QNVIEW_TRACE")" = close ] || fail "the viewer's close handler did not run"

# 4. Locked: no capture until unlocked.
"$DESKTOP_CONTROL" lock || fail "the screen did not lock"
sleep 1 # a capture already under way
locked=$(captures)
sleep 12
[ "$(captures)" -eq "$locked" ] || fail "captured while the screen was locked ($(($(captures) - locked)) captures)"
"$DESKTOP_CONTROL" unlock || fail "the screen did not unlock"
"$DESKTOP_CONTROL" poke
poked=$(now)
wait_capture "$locked" 15 "no capture within 15 s of unlocking"
say "lock: no capture in 12 s locked; the first capture $(since "$poked") s after unlocking"
if [ "$desktop" = GNOME ]; then
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.gnome.ScreenSaver | grep -q false ||
        fail "GNOME's screen saver proxy runs: the lock was not seen without it"
fi

# 5. Idle: no input from here on. Capturing stops a minute after the last input, and comes back on input.
last=$(captures)
ticks0=$(service_ticks)
count0=$last
idle_seen=""
end=$(($(date +%s) + 95))
while [ "$(date +%s)" -lt "$end" ]; do
    sleep 1
    if [ "$(captures)" -ne "$last" ]; then
        last=$(captures)
        last_at=$(since "$poked")
    elif awk -v s="$(since "$poked")" -v l="${last_at:-0}" 'BEGIN { exit !(s - l > 15) }'; then
        idle_seen=1
        break
    fi
done
[ -n "$idle_seen" ] || fail "capturing went on for 95 s without input"
ticks1=$(service_ticks)
say "service processor time: $(awk -v t=$((ticks1 - ticks0)) -v n=$((last - count0)) -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.1f ms", 1000 * t / hz / n }') a capture over the minute before idling ($((last - count0)) captures)"
awk -v l="${last_at:-0}" 'BEGIN { exit !(l >= 50) }' || fail "capturing stopped $last_at s after the last input, before a minute"
say "idle: the last capture $last_at s after the last input, none for 15 s after it"
"$DESKTOP_CONTROL" poke
poked=$(now)
wait_capture "$last" 15 "no capture within 15 s of input after idling"
say "idle: capturing again $(since "$poked") s after input"

# 6. The service ends on SIGTERM.
kill "$service_pid"
code=0
wait "$service_pid" || code=$?
[ "$code" -eq 0 ] || fail "the service ended with $code"
if [ "$shots" -eq 1 ]; then
    grep -q "Capturing stopped" "$work/service.err" && fail "the service reported a failure"
else
    grep "Capturing stopped" "$work/service.err" | grep -qvF "$no_screenshots_text" &&
        fail "the service reported another failure"
    [ ! -d "$store/$today" ] || fail "something was stored without a screenshot"
fi
no_portal_files
say "$(captures) screenshots asked for, $(ls "$store/$today" 2>/dev/null | grep -c '\.jpg$') captures stored"
echo "PASS ($desktop)"
