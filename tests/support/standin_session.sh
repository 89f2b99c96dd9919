# The capture service's surroundings for the scripts that run it on a private session bus against stand-ins
# of the desktop (tests/e2e/kwin_restart.sh, gnome_extension_bus.sh), sourced after they set work (their
# folder) and desktop (XDG_CURRENT_DESKTOP): a home, runtime and settings folder of their own, settings that
# capture every 5 s without reading text and keep "Secret Ledger" out, the portal's picture in
# $work/screen.png, and wait_for, pictures and state.

export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
export QT_QPA_PLATFORM=offscreen XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP="$desktop"
unset WAYLAND_DISPLAY DISPLAY
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Korvex" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '[General]\nintervalSeconds=5\nrecognitionPaused=true\nexcludeWindows=Secret Ledger\n' \
    >"$XDG_CONFIG_HOME/Korvex/qnview-capture.conf"
/usr/bin/python3 - "$work/screen.png" <<'PNG'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
rows = b''.join(b'\0' + bytes([40, 90, 160]) * 64 for _ in range(48))
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 64, 48, 8, 2, 0, 0, 0)) +
                              chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
PNG

# wait_for SECONDS COMMAND: until the shell command COMMAND (evaluated anew each time) succeeds.
wait_for() {
    limit=$(($1 * 5))
    i=0
    until eval "$2" >/dev/null 2>&1; do
        i=$((i + 1))
        [ "$i" -lt "$limit" ] || return 1
        sleep 0.2
    done
}
# The pictures the portal's stand-in was asked for.
pictures() { grep -c '^screenshot' "$work/portal.log" || true; }
# The state line the service answers the viewer with.
state() {
    /usr/bin/python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall(b"QNLINK 1 STATE\n")
print(s.makefile().readline().strip())' "$XDG_RUNTIME_DIR/TKorvexSvr"
}
