#!/bin/sh
# Both programs answer --help and --version without a display, refuse a command line they cannot read
# with one line naming the problem and exit status 2 (before any display is needed), and the viewer
# refuses a --store folder that is not there with a message instead of a crash.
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

# refused PROGRAM ARGS... -- WORD: exit status 2 and one line on stderr that names WORD.
refused() {
    args=""
    while [ "$1" != -- ]; do args="$args $1"; shift; done
    word=$2
    # shellcheck disable=SC2086
    run $args
    [ "$code" -eq 2 ] || fail "$args: exit code $code, expected 2: $err"
    [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "$args: more than one line: $err"
    case "$err" in *"$word"*) ;; *) fail "$args: the message does not name $word: $err" ;; esac
}

for program in "$qnview" "$capture"; do
    refused "$program" --bogus -- bogus
    refused "$program" -bogus -- bogus
    refused "$program" --version --bogus -- bogus
    refused "$program" -platform xcb --bogus -- bogus
    refused "$program" --store -- store
    refused "$program" stray -- stray
done
refused "$capture" --search -- search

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
