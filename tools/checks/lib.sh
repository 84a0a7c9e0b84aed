# Shared by the checks: a private home, a virtual X server with a window manager, a session bus,
# screenshots and waiting for windows. Sourced, never run.
set -euo pipefail
checks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$checks/../.." && pwd)
build=${VEL_BUILD:-$root/build/rel}
vel=$build/vel
velctl=$build/tools/velctl/velctl
shots=${VEL_SHOTS:-$root/docs/checks}
[ -x "$vel" ] && [ -x "$velctl" ] || {
    echo "check: build first: cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo" \
        "-DBUILD_TESTING=OFF && cmake --build build/rel" >&2
    exit 2
}

work=$(mktemp -d /tmp/vel-check.XXXXXX)
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state TMPDIR=$work/tmp
mkdir -p "$HOME" "$TMPDIR"
unset TMP TEMP QT_QPA_PLATFORM WAYLAND_DISPLAY
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "${VEL_KEEP:-}" ] && echo "check: kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT

fails=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
expect() { # expect DESCRIPTION COMMAND...: PASS or FAIL by the command's status
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
finish() {
    [ "$fails" -eq 0 ] && echo "check: all passed" || echo "check: $fails failed"
    exit $((fails > 0))
}

# A display of our own, its frame buffer in a file for screenshots, openbox so focus behaves.
start_x() {
    local n=$((100 + RANDOM % 800))
    while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    mkdir -p "$work/fb"
    Xvfb ":$n" -screen 0 1024x768x24 -fbdir "$work/fb" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    export DISPLAY=:$n
    local i
    for i in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    sleep 0.5
    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
    pids+=("${bus##*$'\n'}")
}

shot() { # shot NAME: docs/checks/NAME.png of the whole screen
    mkdir -p "$shots"
    cp "$work/fb/Xvfb_screen0" "$work/shot.xwd"
    python3 "$checks/xwd2png.py" "$work/shot.xwd" "$shots/$1.png"
    echo "check: screenshot $shots/$1.png"
}

# start_vel FILE...: Vel in the background; its pid in vel_pid, its window in vel_win.
start_vel() {
    "$vel" "$@" >>"$work/vel.log" 2>&1 &
    vel_pid=$!
    pids+=("$vel_pid")
    vel_win=$(wait_window "$vel_pid")
}

wait_window() { # wait_window PID: the id of the process's main window, once mapped
    local i w
    for i in $(seq 150); do
        w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | tail -1 || true)
        [ -n "$w" ] && { sleep 0.5; echo "$w"; return 0; }
        sleep 0.1
    done
    echo "check: no window of process $1" >&2
    return 1
}

activate() { # activate WINDOW: give it the focus, as a click would
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowactivate "$1"
    sleep 0.3
}

window_title() { xdotool getwindowname "$1"; }

# wait_for SECONDS COMMAND...: until the command succeeds, else status 1
wait_for() {
    local limit=$1 i
    shift
    for i in $(seq $((limit * 10))); do "$@" && return 0; sleep 0.1; done
    return 1
}

titles() { "$velctl" titles "$1"; }

# Settings as a fresh user's, with the changes given as KEY=DWORD (e.g. Save-Period=0).
settings() {
    "$velctl" settings --reset >/dev/null 2>&1
    local pair store=$XDG_CONFIG_HOME/Kestrel/Vel/1.0.reg
    for pair in "$@"; do
        sed -i "s/^\"${pair%%=*}\"=dword:.*/\"${pair%%=*}\"=dword:$(printf %08x "${pair#*=}")/" "$store"
    done
}

visible_windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l; }

hover_status_bar() { # hover_status_bar WINDOW: the mouse on the status bar's message, as to read it
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --window "$1" 60 $((HEIGHT - 12))
    sleep 0.3
    xdotool mousemove --window "$1" 64 $((HEIGHT - 12))
    sleep 1.5
}
