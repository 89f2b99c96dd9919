#!/bin/sh
# Records a working day of real programs for bench_archive: qnview-capture itself, every 5 s, on the tests'
# headless Wayland desktop (sway, 1920 x 1080), while a script works in two foot terminals (commands and
# their output), Vim in a third (scrolling, searching and typing code into a copy of one of the project's
# sources) and Firefox ESR (QnView's help, folder listings and a licence, scrolled and followed page to page).
# Windows float and overlap as on a desktop of windows; every few captures another one is brought to the
# front and moved to another place.
#   bench/record_workday.sh QNVIEW_CAPTURE HELP_HTML SOURCE OUT [CAPTURES [busy|calm]]
# writes the store OUT/scrnsav (CAPTURES captures, 240 unless told: 20 minutes). A busy day (the default)
# brings a screenful of news to the window in front at each capture: a command's output, a page further
# down, half a page of code; a calm day mostly a little: a line typed, a few lines scrolled, with a
# command's output or a new page now and then. Then
#   bench_archive --day OUT/scrnsav/DAY
# archives that day instead of a generated one. Needs foot and firefox-esr (tools/install-deps, WITH_TESTS=1).
# Record one day at a time, with no desktop test beside it: the desktop portal's wlroots back end writes
# every screenshot to the same file in /tmp, so two desktops would each store the other's screens.
set -eu

if [ -z "${WAYLAND_SESSION_WORK:-}" ]; then
    [ $# -ge 4 ] || { echo "usage: $0 QNVIEW_CAPTURE HELP_HTML SOURCE OUT [CAPTURES [busy|calm]]" >&2; exit 2; }
    for program in foot firefox-esr sway wtype; do
        command -v "$program" >/dev/null || { echo "$0: $program is not installed" >&2; exit 1; }
    done
    out=$4
    if [ -e "$out" ] && [ -n "$(ls -A "$out")" ]; then
        echo "$0: $out is not empty; the day is recorded into a new or empty folder" >&2
        exit 1
    fi
    mkdir -p "$out"
    # The desktop runs as an unprivileged uid of its own: the folder is open to it while it records, and
    # closed again however the recording ends.
    chmod 777 "$out"
    trap 'chmod 755 "$out"; [ "$(id -u)" -ne 0 ] || chown -R 0:0 "$out"' EXIT
    trap 'exit 130' INT TERM
    sh "$(dirname "$0")/../tests/support/wayland_session.sh" sh "$0" "$1" "$2" "$3" "$(cd "$out" && pwd -P)" \
        "${5:-240}" "${6:-busy}"
    exit
fi

capture=$1
help=$2
source=$3
out=$4
captures=$5
pace=$6
work=$WAYLAND_SESSION_WORK
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

swaymsg 'for_window [app_id=".*"] floating enable' >/dev/null
swaymsg 'default_border normal 2' >/dev/null
swaymsg 'output HEADLESS-1 bg #2f4358 solid_color' >/dev/null 2>&1 || true
export PS1='ana@desk:\W\$ ' SHELL=/bin/bash
cp "$source" "$work/$(basename "$source")"
printf 'set number\nsyntax on\nset hlsearch\n' >"$HOME/.vimrc"
# Firefox opens the page it is given, and nothing else: no first-run pages, no reports, no updates.
mkdir -p "$work/firefox"
cat >"$work/firefox/user.js" <<'EOF'
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.enabled", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.tabs.warnOnClose", false);
EOF

# open APP_ID X Y WIDTH HEIGHT COMMAND...: starts a window and puts it in its place.
open() {
    app=$1 x=$2 y=$3 w=$4 h=$5
    shift 5
    "$@" >"$work/$app.log" 2>&1 &
    pids="$pids $!"
    i=0
    until swaymsg -t get_tree | grep -q "\"app_id\": \"$app\""; do
        i=$((i + 1))
        [ "$i" -lt 300 ] || { echo "record_workday: $app did not open" >&2; cat "$work/$app.log" >&2; exit 1; }
        sleep 0.1
    done
    swaymsg "[app_id=\"$app\"] resize set $w $h, move position $x $y" >/dev/null
}

cd "$work"
open browser 560 40 1300 980 firefox-esr --no-remote --profile "$work/firefox" --name browser "file://$help"
open shell 40 80 1000 620 foot --app-id shell --font 'DejaVu Sans Mono:size=11' bash --norc
open build 120 420 1100 600 foot --app-id build --font 'DejaVu Sans Mono:size=10' bash --norc
open editor 700 120 1150 860 foot --app-id editor --font 'DejaVu Sans Mono:size=11' vim "$work/$(basename "$source")"
sleep 3

mkdir -p "$work/config/Korvex"
printf '[General]\nintervalSeconds=5\nidleMinutes=0\nrecognitionPaused=true\n' >"$work/config/Korvex/qnview-capture.conf"
XDG_CONFIG_HOME="$work/config" "$capture" --store "$out/scrnsav" >"$work/capture.log" 2>&1 &
pids="$pids $!"

# wtype: a program's first key after a new keymap can be lost, so a Shift goes first.
type_line() { wtype -k Shift_L "$1" -k Return; }

shell_commands='ls -la /usr/share/doc | head -n 40
cat /etc/os-release
df -h
ps -eo pid,user,rss,comm --sort=-rss | head -n 30
ls -l /usr/bin | tail -n 35
uname -a; date
grep -rn "include" --include=*.cpp . | head -n 30
free -m
dpkg -l | sed -n 1,40p
find /usr/share/fonts -name "*.ttf" | head -n 30
clear
ls -R /usr/share/doc/sway 2>/dev/null | head -n 20; wc -l /etc/services
head -n 45 /etc/services
env | sort | head -n 30
ip addr 2>/dev/null || cat /proc/net/dev
sed -n 1,35p /etc/passwd
du -sh /usr/share/* 2>/dev/null | sort -h | tail -n 30
history | tail -n 20'
# The commands are typed into a terminal as they stand, for its shell to expand.
# shellcheck disable=SC2016
build_commands='for f in /usr/include/*.h; do echo "compiling $(basename "$f" .h).o"; done | head -n 40
gcc --version
ls -la /usr/lib/x86_64-linux-gnu | head -n 45
cat /proc/cpuinfo | head -n 28
make --version; cmake --version
find /usr/include -name "*.h" | head -n 40
grep -c processor /proc/cpuinfo; nproc
tail -n 40 /var/log/dpkg.log 2>/dev/null || ls /var/log
clear
stat /etc/hostname /etc/hosts
od -A x -t x1z /etc/hostname | head; ls -la ~
python3 -c "import sys; print(sys.version); print(sys.path)"'
editor_keys='ctrl-d
/void
n
ocodes.push_back(line.trimmed());
ctrl-d
:120
O// Keeps the last entry when the list is cut.
ctrl-u
G
ggn
ctrl-d
ctrl-d
:w'
# Pages every Debian system has: QnView's help, folder listings and a licence's plain text.
pages="file://$help
file:///usr/share/doc/
file:///usr/share/common-licenses/GPL-3
file:///etc/
file:///usr/share/common-licenses/Apache-2.0"

# The nth line (counted from 1, cycling) of text $2.
nth() { printf '%s\n' "$2" | awk -v n="$1" 'BEGIN { c = 0 } { l[c++] = $0 } END { print l[(n - 1) % c] }'; }

# A calm day's small steps: a line of a comment typed at the prompt, a line of code, a few lines scrolled.
notes='# check the size of the new build
# then run the tests again
# the fallback happened on the busy day only
# look at the keyframe spacing next'
code_lines='o    const int width = frame.width();
o    // The frame before this one is the reference.
o    if (width <= 0) return false;
o    frames.push_back(std::move(frame));
4j
3k
o    total += packet.size;'

editor_step() {
    key=$(nth "$1" "$editor_keys")
    [ "$pace" = busy ] || [ $(($1 % 4)) -eq 0 ] || key=$(nth "$1" "$code_lines")
    case $key in
    ctrl-?) wtype -k Shift_L -M ctrl -k "${key#ctrl-}" -m ctrl ;;
    o* | O*) wtype -k Shift_L "$key" -k Escape ;;
    /* | :*) type_line "$key" ;;
    *) wtype -k Shift_L "$key" ;;
    esac
}

browser_step() {
    if [ "$pace" = calm ] && [ $(($1 % 10)) -ne 0 ]; then
        wtype -k Shift_L -k Down -k Down -k Down -k Down
    elif [ $(($1 % 5)) -eq 0 ]; then
        wtype -k Shift_L -M ctrl -k l -m ctrl
        sleep 0.3
        type_line "$(nth $(($1 / 5)) "$pages")"
    else
        wtype -k Shift_L -k Next
    fi
}

stored() { find "$out/scrnsav" -name '*.jpg' 2>/dev/null | wc -l; }

# Each window stays in front for a few steps, then the next comes forward, moved somewhere else.
windows="shell editor browser build editor shell browser"
step=0
turn=0
front=shell
swaymsg "[app_id=\"$front\"] focus" >/dev/null
while [ "$(stored)" -lt "$captures" ]; do
    step=$((step + 1))
    if [ $((step % 6)) -eq 0 ]; then
        turn=$((turn + 1))
        front=$(nth "$turn" "$(echo "$windows" | tr ' ' '\n')")
        x=$(((turn * 173) % 700 + 20))
        y=$(((turn * 97) % 260 + 20))
        swaymsg "[app_id=\"$front\"] focus, move position $x $y" >/dev/null
    fi
    case $front in
    shell | build)
        if [ "$pace" = calm ] && [ $((step % 3)) -ne 0 ]; then
            type_line "$(nth "$step" "$notes")"
        elif [ "$front" = shell ]; then
            type_line "$(nth "$step" "$shell_commands")"
        else
            type_line "$(nth "$step" "$build_commands")"
        fi
        ;;
    editor) editor_step "$step" ;;
    browser) browser_step "$step" ;;
    esac
    sleep 5
    if [ $((step % 24)) -eq 0 ]; then echo "record_workday: $(stored) of $captures captures"; fi
done
echo "record_workday: $(stored) captures in $out/scrnsav"
