#!/bin/sh
# The capture service given a --store folder that is not its user's own: a shared sticky folder, one open
# to others that holds another user's file, and one that belongs to another user are each refused with a
# message naming the folder and why, exit status 1, and left exactly as they were (mode and contents). Its
# own folder left open by an umask is closed to its owner, and one it makes is its owner's from the start.
# The last two kinds need another user's files, made only as root; elsewhere they are left out.
#   store_folder.sh QNVIEW_CAPTURE
set -eu

capture=$1
work=$(cd "$(mktemp -d)" && pwd -P)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL (store folder): $*" >&2
    exit 1
}

export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=offscreen XDG_SESSION_TYPE=x11 DBUS_SESSION_BUS_ADDRESS=disabled:
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Korvex"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '[General]\nintervalSeconds=5\nrecognitionPaused=true\n' >"$XDG_CONFIG_HOME/Korvex/qnview-capture.conf"

# What a folder is: its mode, owner and entries with theirs.
state() { (cd "$1" && stat -c '%a %u %n' . * 2>/dev/null) || true; }

# refused FOLDER WORDS: the service exits 1 at once, naming FOLDER and WORDS, and FOLDER is unchanged.
refused() {
    before=$(state "$1")
    code=0
    timeout 30 "$capture" --store "$1" >"$work/out" 2>"$work/err" </dev/null || code=$?
    [ "$code" -eq 1 ] || fail "--store $1: exit status $code, expected 1: $(cat "$work/err")"
    grep -qF "$1" "$work/err" || fail "--store $1: the message does not name the folder: $(cat "$work/err")"
    grep -qF "$2" "$work/err" || fail "--store $1: the message does not say \"$2\": $(cat "$work/err")"
    [ "$(state "$1")" = "$before" ] || fail "--store $1 was changed: $before became $(state "$1")"
    ! find "$1" -name '*.jpg' | grep -q . || fail "--store $1: a capture was written"
}

mkdir -m 1777 "$work/shared"
chmod 1777 "$work/shared"
refused "$work/shared" "sticky"
if [ "$(id -u)" -eq 0 ]; then
    other=65534 # nobody
    mkdir -p "$work/open" "$work/theirs"
    chmod 777 "$work/open"
    touch "$work/open/their-notes.txt" "$work/shared/their-notes.txt"
    chown "$other" "$work/open/their-notes.txt" "$work/shared/their-notes.txt" "$work/theirs"
    chmod 755 "$work/theirs"
    refused "$work/shared" "sticky"
    refused "$work/open" "holds another user's their-notes.txt"
    refused "$work/theirs" "belongs to another user"
else
    echo "not root: the folders holding another user's files are not tried"
fi

# own FOLDER: the service starts and says the folder is closed, which it then is.
own() {
    "$capture" --store "$1" >"$work/out" 2>"$work/err" </dev/null &
    pid=$!
    pids="$pids $pid"
    i=0
    until grep -q "it is now its owner's alone" "$work/err" 2>/dev/null; do
        i=$((i + 1))
        kill -0 "$pid" 2>/dev/null || fail "--store $1: the service ended: $(cat "$work/err")"
        [ "$i" -lt 100 ] || fail "--store $1: not closed: $(cat "$work/err")"
        sleep 0.2
    done
    kill "$pid"
    wait "$pid" || true
    [ "$(stat -c %a "$1")" = 700 ] || fail "--store $1: mode $(stat -c %a "$1"), expected 700"
}
mkdir -p "$work/mine/2027-01-01"
chmod 755 "$work/mine"
own "$work/mine"
echo PASS
