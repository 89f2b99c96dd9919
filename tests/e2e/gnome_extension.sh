#!/bin/sh
# The one step a person takes on GNOME, as a person takes it (run by tests/support/gnome_session.sh with the
# extension installed but off, GNOME_SESSION_EXTENSION_OFF=1): the capture service's settings window,
# opened at start, offers to turn the extension on; Alt+T takes the offer, the extension runs, and from then
# on a window whose title holds an excluded word keeps the screen out of the log. While the service
# captures, the extension's camera shows in the top bar; its menu's Pause (chosen as a click chooses it)
# pauses the service, which the camera's menu then offers to resume; Resume resumes it.
#   gnome_extension.sh QNVIEW_CAPTURE TEXT_WINDOW
set -eu

capture=$1
window=$2
uuid=qnview-front-window@example.com
work=$WAYLAND_SESSION_WORK
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

fail() {
    echo "FAIL (gnome extension): $*" >&2
    [ -f "$work/log" ] && sed 's/^/  log: /' "$work/log" >&2
    exit 1
}

# Waits (at most $1 seconds) until the command after it succeeds.
wait_for() {
    limit=$(($1 * 5))
    shift
    i=0
    until "$@" >/dev/null 2>&1; do
        i=$((i + 1))
        [ "$i" -lt "$limit" ] || return 1
        sleep 0.2
    done
}

export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/Korvex"
printf '[General]\nintervalSeconds=5\nrecognitionPaused=true\nexcludeWindows=Secret Ledger\n' \
    >"$XDG_CONFIG_HOME/Korvex/qnview-capture.conf"

# GNOME 43 names the states ENABLED and DISABLED, GNOME 48 ACTIVE and INACTIVE.
gnome-extensions info "$uuid" | grep -q "State: \(INITIALIZED\|DISABLED\|INACTIVE\)" ||
    fail "the extension is not installed and off: $(gnome-extensions info "$uuid" 2>&1)"
"$capture" --store "$work/store" --settings 2>"$work/log" &
pids="$pids $!"
# Alt+T once the settings window is in front, again until the offer is taken (the button goes once used).
i=0
until gnome-extensions info "$uuid" | grep -q "State: \(ENABLED\|ACTIVE\)$"; do
    i=$((i + 1))
    [ "$i" -lt 20 ] || fail "the extension was not turned on: $(gnome-extensions info "$uuid" 2>&1)"
    sleep 1
    "$DESKTOP_CONTROL" keys 56+20
done

# What the top bar shows: the camera's state and its menu's items.
indicator() {
    gdbus call --session --dest org.gnome.Shell --object-path /com/example/QnView/Indicator \
        --method com.example.QnView.Indicator.State 2>/dev/null
}
choose() {
    gdbus call --session --dest org.gnome.Shell --object-path /com/example/QnView/Indicator \
        --method com.example.QnView.Indicator.Activate "$1" >/dev/null
}
shows() {
    [ "$(indicator)" = "$1" ]
}
wait_for 30 shows "('capturing', ['Pause', 'Open Viewer'])" || fail "no camera in the top bar: $(indicator)"
choose pause
wait_for 20 shows "('paused', ['Resume', 'Open Viewer'])" || fail "Pause in the top bar did not pause: $(indicator)"
choose pause
wait_for 20 shows "('capturing', ['Pause', 'Open Viewer'])" || fail "Resume in the top bar did not resume: $(indicator)"

"$window" "Secret ledger - Notes" demo &
pids="$pids $!"
wait_for 20 grep -q 'Not captured: the window in front matches "Secret Ledger"' "$work/log" ||
    fail "the excluded window was not kept out"
echo PASS
