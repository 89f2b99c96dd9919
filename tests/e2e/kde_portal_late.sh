#!/bin/sh
# The capture service on a real headless KDE Plasma desktop (run by tests/support/kde_session.sh, which passes
# a copy of the program) whose portal back end, xdg-desktop-portal-kde, answers late:
#   kde_portal_late.sh QNVIEW_CAPTURE
#  1. with one capture through, the back end is paused (SIGSTOP) between two requests: the next request goes
#     unanswered past its 5 s allowance, the service says so and makes no second request; resumed (SIGCONT),
#     the back end writes its copy of the screen into ~/Pictures and answers, the service removes the file,
#     and capturing goes on
#  2. the back end paused again while a request is out, the service is ended (SIGTERM): it waits for the
#     answer; the back end resumed, the service removes the file and ends cleanly
# ~/Pictures is empty at the end of each. On a KWin that cannot take screenshots (without OpenGL, no
# org.kde.KWin.ScreenShot2) the back end answers without a picture: there the same steps check that the
# late answer is awaited, no second request is made meanwhile, the service says the compositor cannot take
# screenshots once the answer came, and its end waits for the answer; there is no file to follow.
# The back end is found as the owner of its name on the session's
# own bus. The service's requests and the portal's answers are read off the session bus (dbus-monitor).
# Prints how late each answer came and when its file went (~/Pictures is looked at every 20 ms).
set -eu

service=$1

work=$WAYLAND_SESSION_WORK
store="$work/captured"
# cleanup, fail, say, since, no_portal_files (tests/support/e2e_common.sh, staged beside this script)
. "$(dirname "$0")/e2e_common.sh"
fail_label="kde, late portal answer"
pids=""
backend=""
# The back end is resumed whatever happens, so that the desktop can be stopped.
resume_and_cleanup() {
    [ -n "$backend" ] && kill -CONT "$backend" 2>/dev/null || true
    cleanup
}
trap resume_and_cleanup EXIT
mkdir -p "$HOME/.config/Korvex"

# The service's screenshot requests and the portal's answers to them, as the session bus carried them.
request_line='interface=org.freedesktop.portal.Screenshot; member=Screenshot$'
answer_line='interface=org.freedesktop.portal.Request; member=Response$'
requests() { grep -c "$request_line" "$work/bus.log" || true; }
answers() { grep -c "$answer_line" "$work/bus.log" || true; }
# The bus's time of the last request, and of the last answer.
last_time() { grep "$1" "$work/bus.log" | tail -n 1 | sed 's/.* time=\([0-9.]*\) .*/\1/'; }
# The file the last answer named.
last_answer_file() {
    awk -v a="$answer_line" '$0 ~ a { file = ""; seen = 1 }
        seen && match($0, /"file:\/\/[^"]*"/) { file = substr($0, RSTART + 8, RLENGTH - 9); seen = 0 }
        END { print file }' "$work/bus.log"
}
# until_true SECONDS WHAT CONDITION: waits for the shell condition, failing with WHAT.
until_true() {
    end=$(($(date +%s) + $1))
    until eval "$3"; do
        [ "$(date +%s)" -lt "$end" ] || fail "$2"
        sleep 0.1
    done
}
# Until every request has its answer: the back end holds none.
wait_answered() {
    until_true "$1" "$2" '[ "$(answers)" -ge "$(requests)" ]'
}
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
# When ~/Pictures first held file $1, and when it no longer did (as looked at every 20 ms).
file_times() {
    awk -v f="$(basename "$1")" '{ held = index($0 " ", " " f " ") > 0 }
        held && a == "" { a = $1 } !held && a != "" && g == "" { g = $1 } END { print a, g }' "$work/pictures.log"
}

dbus-monitor --session "type='method_call',interface='org.freedesktop.portal.Screenshot',member='Screenshot'" \
    "type='signal',interface='org.freedesktop.portal.Request',member='Response'" >"$work/bus.log" 2>&1 &
pids="$pids $!"
until_true 10 "dbus-monitor did not start" "grep -q 'member=NameAcquired' '$work/bus.log'"
# What ~/Pictures holds, each time it changes.
(
    last=""
    while :; do
        held=$(ls -A "$HOME/Pictures" | tr '\n' ' ')
        [ "$held" = "$last" ] || echo "$(now) ${held:-(empty)}"
        last=$held
        sleep 0.02
    done
) >"$work/pictures.log" 2>&1 &
pids="$pids $!"

printf '[General]\nintervalSeconds=5\nrecognitionPaused=true\n' >"$HOME/.config/Korvex/qnview-capture.conf"
# Its settings window is on the desktop, which shows nothing else: a screen of one colour would be no capture.
"$service" --settings --store "$store" >"$work/service.log" 2>"$work/service.err" &
service_pid=$!
pids="$pids $service_pid"
shots=1
compositor_screenshots || shots=0
if [ "$shots" -eq 1 ]; then
    until_true 40 "no capture within 40 s" "ls '$store'/*/*.jpg >/dev/null 2>&1"
else
    until_true 40 "the service did not say that the compositor cannot take screenshots" \
        "grep -qF '$no_screenshots_text' '$work/service.err'"
    say "no screenshots on this compositor: the steps below follow answers without pictures"
fi
wait_answered 10 "the first request was not answered"
no_portal_files

# The back end: the owner of its name on this session's bus.
backend=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.impl.portal.desktop.kde |
    sed -n 's/^(uint32 \([0-9]*\),)$/\1/p')
[ -n "$backend" ] || fail "xdg-desktop-portal-kde is not on the session bus"
tr '\0' ' ' <"/proc/$backend/cmdline" | grep -q xdg-desktop-portal-kde ||
    fail "process $backend, which owns the back end's name, is not xdg-desktop-portal-kde"
say "xdg-desktop-portal-kde is process $backend"

# pause_between_requests: pauses the back end when it holds no request, and waits for the service's next one.
pause_between_requests() {
    wait_answered 15 "a request was not answered"
    kill -STOP "$backend"
    until_true 15 "no request within 15 s of pausing the back end" '[ "$(requests)" -gt "$(answers)" ]'
    asked=$(last_time "$request_line")
}
# resumed_answer: resumes the back end and waits for its answer to the request; prints how late it came.
resumed_answer() {
    kill -CONT "$backend"
    resumed=$(now)
    until_true 20 "no answer within 20 s of resuming the back end" '[ "$(answers)" -ge "$(requests)" ]'
    answered=$(last_time "$answer_line")
    if [ "$shots" -eq 0 ]; then
        say "$1: answer $(seconds "$asked" "$answered") s after the request ($(seconds "$resumed" "$answered") s after resuming), without a picture"
        return
    fi
    file=$(last_answer_file)
    [ -n "$file" ] || fail "the late answer named no file"
    until_true 5 "the late answer's file $file stayed" "[ ! -e '$file' ]"
    sleep 0.1
    set -- "$1" $(file_times "$file")
    if [ $# -eq 3 ]; then
        on_disk="on disk $(seconds "$2" "$3") s, gone $(seconds "$answered" "$3") s after the answer"
    else
        on_disk="gone before a look at ~/Pictures saw it"
    fi
    say "$1: answer $(seconds "$asked" "$answered") s after the request ($(seconds "$resumed" "$answered") s after resuming); its file $(basename "$file") $on_disk"
}

# 1. An answer past the allowance, while the service goes on.
pause_between_requests
# (Without screenshots the service is failing already, and says nothing new.)
if [ "$shots" -eq 1 ]; then
    until_true 10 "the service did not report the missing answer" \
        "grep -q 'Capturing stopped: The desktop portal gave no screenshot within 5 s' '$work/service.err'"
    say "1: reported after $(since "$asked") s without an answer"
else
    sleep 6 # past the allowance
fi
sleep 4 # two more intervals
[ "$(requests)" -eq $(($(answers) + 1)) ] || fail "a second request was made while one was outstanding"
resumed_answer 1
no_portal_files
if [ "$shots" -eq 1 ]; then
    until_true 15 "capturing did not resume after the late answer" "grep -q '^qnview-capture: Capturing again\.' '$work/service.err'"
fi
wait_answered 10 "the request after the late answer was not answered"
no_portal_files
say "1: asking again ($(requests) requests, $(answers) answers)"

# 2. The service ended while a request is out: it waits for the answer and removes its file.
pause_between_requests
sleep 1
kill "$service_pid"
ended=$(now)
until_true 5 "the service did not say it waits for the portal's answer" \
    "grep -q 'waiting up to 30 s for the desktop portal' '$work/service.err'"
sleep 3
kill -0 "$service_pid" 2>/dev/null || fail "the service ended without waiting for the answer"
resumed_answer 2
until_true 35 "the service did not end after the answer" "! kill -0 $service_pid 2>/dev/null"
code=0
wait "$service_pid" || code=$?
exited=$(now)
[ "$code" -eq 0 ] || fail "the service ended with $code"
say "2: the service ended $(seconds "$ended" "$exited") s after SIGTERM, $(seconds "$answered" "$exited") s after the answer"
grep -q 'the desktop portal has not answered' "$work/service.err" && fail "the service gave up waiting"
sleep 1
no_portal_files
[ -z "$(ls -A "$HOME/Pictures")" ] || fail "~/Pictures holds $(ls -A "$HOME/Pictures")"
say "~/Pictures held $(cut -d' ' -f2- "$work/pictures.log" | tr ' ' '\n' | grep '^Screenshot' | sort -u | wc -l) files over the run, each removed"
echo "PASS (kde, late portal answer)"
