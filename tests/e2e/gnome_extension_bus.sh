#!/bin/sh
# The package's GNOME Shell extension and the capture service on a private session bus (dbus-run-session):
# the extension's reporter runs in a stand-in of GNOME Shell (tests/support/gnome_shell_standin.js, gjs), the
# pictures come from the portal's stand-in. The extension tells the window in front to the capture service
# alone: another program calling Get is refused, and one listening to the Shell's signals (gdbus monitor)
# hears no title. The service keeps an excluded window out, and one whose title is longer than any it reads;
# once the extension is turned off nothing is captured while exclusions are set, the state the viewer reads
# says why, and turning the extension on again lets capturing go on. Pictures are counted on the portal's
# output.
#   gnome_extension_bus.sh QNVIEW_CAPTURE FAKE_PORTAL SHELL_STANDIN REPORTER_JS
set -eu

capture=$1
portal=$2
shell_standin=$3
reporter=$4
work=$(cd "$(mktemp -d)" && pwd -P)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL (GNOME extension on the bus): $*" >&2
    for log in "$work"/*.log; do sed "s|^|  $(basename "$log"): |" "$log" | cut -c 1-300 >&2; done
    exit 1
}

desktop=GNOME
# HOME and the other folders, the settings, $work/screen.png, wait_for, pictures, state.
. "$(dirname "$0")/../support/standin_session.sh"
logged() { grep -cF -- "$1" "$work/service.log" || true; }
# shell LINE: the Shell stand-in carries LINE out.
shell() {
    done_before=$(grep -c '^done' "$work/shell.log" || true)
    printf '%s\n' "$1" >&5
    wait_for 10 '[ "$(grep -c "^done" "$work/shell.log")" -gt "$done_before" ]' || fail "the Shell stand-in did not do: $1"
}
# Waits until the log holds TEXT on more lines than N.
more_logged() {
    text=$1 lines=$2
    wait_for 20 '[ "$(logged "$text")" -gt "$lines" ]' || fail "\"$text\" is not logged again"
}

"$portal" picture "$work/screen.png" >"$work/portal.log" 2>&1 &
pids="$pids $!"
mkfifo "$work/shell-input"
gjs "$shell_standin" "$reporter" <"$work/shell-input" >"$work/shell.log" 2>&1 &
pids="$pids $!"
exec 5>"$work/shell-input"
wait_for 20 'grep -qx ready "$work/portal.log"' || fail "the portal stand-in did not start"
wait_for 20 'grep -qx ready "$work/shell.log"' || fail "the Shell stand-in did not start"
gdbus monitor --session --dest org.gnome.Shell >"$work/monitor.log" 2>&1 5>&- &
pids="$pids $!"
shell "focus org.gnome.TextEditor	Plain Editor"

"$capture" --store "$work/store" >"$work/service-out.log" 2>"$work/service.log" 5>&- &
service_pid=$!
pids="$pids $service_pid"
wait_for 30 '[ "$(pictures)" -ge 1 ]' || fail "nothing captured with a window in front that is not excluded"

shell "focus org.gnome.TextEditor	Secret Ledger - Notes"
more_logged 'Not captured: the window in front matches "Secret Ledger"' 0
shell "title Plain Editor"
more_logged "Capturing again" 0
shell "title $(head -c 70000 /dev/zero | tr '\0' 'y')"
more_logged "Not captured: the window in front has a title too long to read whole" 0
shell "title Plain Editor"
more_logged "Capturing again" 1

# Turned off: the window in front is unknown.
shell disable
more_logged "Not captured: the window in front is not known since QnView's GNOME Shell extension stopped" 0
state | grep -q "failing .*not known since QnView's GNOME Shell extension stopped" ||
    fail "the state the viewer reads does not say why: $(state)"
before=$(pictures)
sleep 6
[ "$(pictures)" -eq "$before" ] || fail "captured while the extension was off"
shell enable
more_logged "Capturing again" 2
wait_for 20 '[ "$(pictures)" -gt "$before" ]' || fail "nothing captured once the extension is on again"

# Another program: refused, and it hears nothing.
if gdbus call --session --dest org.gnome.Shell --object-path /com/example/QnView/FrontWindow \
    --method com.example.QnView.FrontWindow.Get >"$work/other-get.log" 2>&1; then
    fail "another program was told the window in front: $(cat "$work/other-get.log")"
fi
grep -q AccessDenied "$work/other-get.log" || fail "another program's Get: $(cat "$work/other-get.log")"
if grep -q "Plain Editor\|Secret Ledger\|yyyy" "$work/monitor.log"; then
    fail "a program listening on the bus heard the window in front"
fi
kill "$service_pid"
wait "$service_pid" || fail "the service did not end cleanly"
echo PASS
