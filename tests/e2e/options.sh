#!/bin/sh
# Both programs answer --help and --version without a display, and the viewer refuses a --store folder
# that is not there with a message instead of a crash.
#   options.sh QNVIEW QNVIEW_CAPTURE VERSION
set -eu

qnview=$1
capture=$2
version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No display: a program that started its GUI here would abort.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# run PROGRAM ARGS...: sets $code, $out and $err.
run() {
    code=0
    "$@" >"$work/out" 2>"$work/err" </dev/null || code=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

for program in "$qnview" "$capture"; do
    name=$(basename "$program")
    for help in --help -h; do
        run "$program" "$help"
        [ "$code" -eq 0 ] || fail "$name $help: exit code $code: $err"
        for expected in "Usage: $name [options]" "--version" "--store <dir>"; do
            case "$out" in *"$expected"*) ;; *) fail "$name $help lacks \"$expected\": $out" ;; esac
        done
    done
    run "$program" --version
    [ "$code" -eq 0 ] || fail "$name --version: exit code $code: $err"
    [ "$out" = "$name $version" ] || fail "$name --version: $out"
    # Qt's own options before ours are no reason to start the GUI.
    run "$program" -platform xcb --version
    [ "$out" = "$name $version" ] || fail "$name -platform xcb --version: $out"
done

run "$capture" --help
case "$out" in *--settings*) ;; *) fail "qnview-capture --help lacks --settings" ;; esac
# It says how this session's screen is read.
for session in x11:X11 wayland:Wayland; do
    export XDG_SESSION_TYPE="${session%:*}"
    run "$capture" --help
    case "$out" in *"In this session: ${session#*:}"*) ;; *) fail "--help in a ${session%:*} session: $out" ;; esac
done
unset XDG_SESSION_TYPE

run "$qnview" --store "$work/missing"
[ "$code" -eq 1 ] || fail "--store of a missing folder: exit code $code"
[ "$err" = "qnview: The store folder $work/missing does not exist." ] || fail "--store of a missing folder: $err"
: >"$work/file"
run "$qnview" --store "$work/file"
[ "$code" -eq 1 ] || fail "--store of a file: exit code $code"
[ "$err" = "qnview: The store $work/file is not a folder." ] || fail "--store of a file: $err"
echo PASS
