#!/bin/sh
# The capture service on KDE Plasma while KWin restarts, on a private session bus (dbus-run-session) with
# stand-ins of KWin's scripting (tests/support/desktop_standins.py kwin) and of the desktop portal: once KWin
# goes, the window in front is unknown and nothing is captured while exclusions are set, the state the
# viewer reads says why; the KWin that comes next has the script loaded again, and its reports count: an
# excluded window keeps the screen out, another lets capturing go on. A report whose title is longer than
# any the service reads keeps the screen out too. Pictures asked for are counted on the portal's output.
#   kwin_restart.sh QNVIEW_CAPTURE FAKE_PORTAL DESKTOP_STANDINS
set -eu

capture=$1
portal=$2
standins=$3
work=$(cd "$(mktemp -d)" && pwd -P)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL (KWin restart): $*" >&2
    for log in "$work"/*.log; do sed "s|^|  $(basename "$log"): |" "$log" >&2; done
    exit 1
}

desktop=KDE
# HOME and the other folders, the settings, $work/screen.png, wait_for, pictures, state.
. "$(dirname "$0")/../support/standin_session.sh"
# kwin N [CLASS TITLE]: KWin number N takes the bus name, its active window CLASS TITLE; fd 4 feeds it, and
# closing fd 4 ends it (no other program may hold it open).
kwin() {
    n=$1
    shift
    exec 4>&-
    rm -f "$work/kwin-input"
    mkfifo "$work/kwin-input"
    "$standins" kwin "$@" <"$work/kwin-input" >"$work/kwin$n.log" 2>&1 4>&- &
    kwin_pid=$!
    pids="$pids $kwin_pid"
    exec 4>"$work/kwin-input"
    wait_for 20 'grep -qx ready "$work/kwin$n.log"' || fail "KWin stand-in $n did not start"
}

"$portal" picture "$work/screen.png" >"$work/portal.log" 2>&1 &
pids="$pids $!"
wait_for 20 'grep -qx ready "$work/portal.log"' || fail "the portal stand-in did not start"
kwin 1 org.kde.kate "Plain Editor"
"$capture" --store "$work/store" >"$work/service-out.log" 2>"$work/service.log" 4>&- &
service_pid=$!
pids="$pids $service_pid"
wait_for 20 'grep -q "^started :" "$work/kwin1.log"' || fail "the service did not load its script into KWin"
wait_for 30 '[ "$(pictures)" -ge 1 ]' || fail "nothing captured with a window in front that is not excluded"

# KWin goes: nothing more is captured, and the state says why.
exec 4>&-
wait "$kwin_pid" || true
wait_for 20 'grep -q "Not captured: the window in front is not known since the desktop restarted" "$work/service.log"' ||
    fail "KWin's going is not said"
state | grep -q "failing .*the window in front is not known since the desktop restarted" ||
    fail "the state the viewer reads does not say why: $(state)"
before=$(pictures)
sleep 11
[ "$(pictures)" -eq "$before" ] || fail "$(($(pictures) - before)) pictures taken while the window in front was unknown"

# The next KWin gets the script again; its excluded window keeps the screen out.
kwin 2 org.kde.kate "Secret Ledger - Notes"
wait_for 20 'grep -q "^started :" "$work/kwin2.log"' || fail "the script was not loaded into the new KWin"
wait_for 20 'grep -qF "Not captured: the window in front matches \"Secret Ledger\"" "$work/service.log"' ||
    fail "the new KWin's excluded window is not kept out"
before=$(pictures)
sleep 6
[ "$(pictures)" -eq "$before" ] || fail "the new KWin's excluded window was captured"
printf 'org.kde.kate\tPlain Editor\n' >&4
wait_for 20 'grep -q "Capturing again" "$work/service.log"' || fail "capturing does not go on after the new KWin's report"
wait_for 20 '[ "$(pictures)" -gt "$before" ]' || fail "nothing captured after the new KWin's report"

# A caption longer than any title read keeps the screen out.
printf 'org.kde.kate\t%s\n' "$(head -c 70000 /dev/zero | tr '\0' 'y')" >&4
wait_for 20 'grep -q "Not captured: the window in front has a title too long to read whole" "$work/service.log"' ||
    fail "a window with a caption too long to read is not kept out"

kill "$service_pid"
wait "$service_pid" || fail "the service did not end cleanly"
grep -q '^unloaded qnview-capture-front-window' "$work/kwin2.log" || fail "the script was not unloaded from KWin"
echo PASS
