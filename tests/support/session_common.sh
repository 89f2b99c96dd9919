# Pieces shared by wayland_session.sh and desktop_session.sh (each sources this from its own folder), which
# run a desktop and a command as an unprivileged uid of their own when started as root. Both set work (the
# session's folder, holding stage/) before calling these.

# Sets uid: this user's, or as root the first uid from $1 up that names neither a user nor a group.
choose_uid() {
    uid=$(id -u)
    [ "$uid" -ne 0 ] && return
    uid=$1
    while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null; do uid=$((uid + 1)); done
}

# Copies of the system's users and groups plus the uid (home folder $1) in $work/passwd and $work/group,
# for the desktop's processes through nss_wrapper; sets nss_wrapper to its library (empty when missing).
write_users() {
    cp /etc/passwd "$work/passwd"
    cp /etc/group "$work/group"
    if ! grep -q "^[^:]*:[^:]*:$uid:" /etc/passwd; then
        echo "qnview-test:x:$uid:$uid:QnView test:$1:/bin/sh" >>"$work/passwd"
        echo "qnview-test:x:$uid:" >>"$work/group"
    fi
    nss_wrapper=$(ls /usr/lib/*/libnss_wrapper.so 2>/dev/null | head -n 1 || true)
}

# Prints the path of a copy of file $1 in $work/stage, which the uid can read (the build tree may lie in a
# folder it cannot enter, such as root's home); a name already taken gets ".1" added.
stage() {
    copy="$work/stage/$(basename "$1")"
    while [ -e "$copy" ]; do copy="$copy.1"; done
    cp -p "$1" "$copy"
    echo "$copy"
}

# The shell functions the test scripts source, staged in the folder of the staged copies; $1 is the folder
# holding them (this one).
stage_helpers() {
    for helpers in e2e_common.sh picture_checks.sh; do cp -p "$1/$helpers" "$work/stage/$helpers"; done
}

# LSAN_OPTIONS with its leak suppressions file replaced by a staged copy.
stage_suppressions() {
    case "${LSAN_OPTIONS:-}" in
    *suppressions=*)
        file=$(echo "$LSAN_OPTIONS" | tr ':' '\n' | sed -n 's/^suppressions=//p')
        [ -f "$file" ] && LSAN_OPTIONS=$(echo "$LSAN_OPTIONS" | sed "s#\(^\|:\)suppressions=[^:]*#\1suppressions=$(stage "$file")#")
        ;;
    esac
    return 0
}

# Removes the session's folder (kept when WAYLAND_SESSION_KEEP is set), first unmounting the file system
# the document portal may have mounted in the runtime folder $1.
remove_work() {
    if [ -d "$1/doc" ]; then fusermount3 -uz "$1/doc" 2>/dev/null || umount -l "$1/doc" 2>/dev/null || true; fi
    [ -n "${WAYLAND_SESSION_KEEP:-}" ] || rm -rf "$work" 2>/dev/null || true
}
