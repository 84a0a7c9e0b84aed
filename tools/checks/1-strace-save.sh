#!/usr/bin/env bash
# velctl add (a new file) and velctl set (an existing one) under strace: the lock, the temporary
# file, its fsync, the rename, the folder's fsync and the lock file removed, in that order.
. "$(dirname "$0")/lib.sh"
cd "$work"
calls=openat,fcntl,fsync,fdatasync,rename,renameat2,unlink,unlinkat

# trace LOG CMD...: the traced run's calls that touch the notes file, its lock or its folder
trace() {
    local log=$1
    shift
    strace -f -o "$work/$log.raw" -e trace=$calls "$@"
    grep -v -E '"/(usr|lib|etc|proc|sys|dev)/|\.reg"|F_GETFL|F_SETFL|F_GETFD|F_SETFD|F_DUPFD' \
        "$work/$log.raw" | sed -E 's/^[0-9]+ +//' >"$work/$log"
    echo "--- $*"
    cat "$work/$log"
}

# in_order LOG REGEX...: each pattern matches a line after the line the one before matched
in_order() {
    local log=$1 at=0 line
    shift
    for pattern in "$@"; do
        line=$(awk -v from="$at" -v re="$pattern" 'NR > from && $0 ~ re { print NR; exit }' "$log")
        [ -n "$line" ] || { echo "  missing after line $at: $pattern"; return 1; }
        at=$line
    done
}

durable() {
    local log=$1
    in_order "$log" \
        'openat\(.*"\.notes\.vel\.lock", O_RDWR\|O_CREAT\|O_NOFOLLOW' \
        'fcntl\([0-9]+, F_OFD_SETLK, \{l_type=F_WRLCK' \
        'openat\(.*"\.vel-[0-9]+-[0-9a-f]+\.tmp", O_WRONLY\|O_CREAT\|O_EXCL\|O_NOFOLLOW' \
        '^f(data)?sync\(' \
        'rename(at2)?\(.*"\.vel-[0-9]+-[0-9a-f]+\.tmp".*"notes\.vel"' \
        'openat\(.*O_DIRECTORY' \
        '^f(data)?sync\(' \
        'unlink(at)?\(.*"\.notes\.vel\.lock"'
}

echo first | trace add.log "$velctl" add notes.vel First
expect "velctl add: lock, temporary file, fsync, rename, folder fsync, lock removed" durable add.log
echo changed | trace set.log "$velctl" set notes.vel First
expect "velctl set: lock, temporary file, fsync, rename, folder fsync, lock removed" durable set.log
expect "no lock file left" test ! -e .notes.vel.lock
expect "no temporary file left" test -z "$(find . -maxdepth 1 -name '.vel-*')"
expect "the note holds the new text" test "$("$velctl" show notes.vel First)" = "$(printf 'changed\r')"
finish
