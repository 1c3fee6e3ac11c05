# Sourced by every kernel test case (cases/*.sh) inside the VM. A case is a
# bash script that exits 0 when it passed; it runs as root in its own empty
# folder ($TK_WORK) with its own HOME and runtime folder, and anything it
# started through `spawn` is stopped when it ends.
set -euo pipefail

BIN=$TK_BUILD/bin
VKBD=$BIN/tarvelon-vkbd
CTL=$BIN/tarvelonctl
PROGRAM=$BIN/Tarvelon

export HOME=$TK_WORK/home
export XDG_RUNTIME_DIR=$TK_WORK/run
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export TARVELON_VKBD_SOCKET=$XDG_RUNTIME_DIR/vkbd.sock
export QT_QPA_PLATFORM=offscreen
unset USBBRIDGE_BACKEND
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

TK_PIDS=()
tk_cleanup() {
    local pid
    for pid in "${TK_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${TK_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}
trap tk_cleanup EXIT
# The runner's time limit ends a hung case with TERM: clean up then too.
trap 'exit 143' TERM

fail() {
    echo "FAIL: $*" >&2
    # What a case knows of the state it failed in (tk_on_fail, when it has one).
    if declare -F tk_on_fail >/dev/null; then
        tk_on_fail >&2 || true
    fi
    exit 1
}

# threads_of PID: every thread's stack, for a failure that looks like a hang.
threads_of() {
    command -v gdb >/dev/null || return 0
    timeout 60 gdb -p "$1" -batch -ex "thread apply all bt" 2>&1 | grep -v '^\[New LWP' | head -n 400
}

# spawn CMD...: runs it in the background, stopped when the case ends; its pid in $SPAWNED.
spawn() {
    "$@" &
    SPAWNED=$!
    TK_PIDS+=("$SPAWNED")
}

# wait_until SECONDS CMD...: polls CMD every 50 ms until it succeeds; fails after SECONDS.
wait_until() {
    local limit=$1
    shift
    local deadline=$(($(date +%s) + limit))
    until "$@" >/dev/null 2>&1; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "gave up after ${limit}s waiting for: $*"
        sleep 0.05
    done
}

vkbd() { "$VKBD" ctl "$@"; }

# The hidraw nodes of the keyboard (0C45:672E on the USB bus), one per line.
keyboard_nodes() {
    local dir
    for dir in /sys/class/hidraw/hidraw*; do
        [ -e "$dir" ] || continue
        if grep -qi '^HID_ID=0003:00000C45:0000672E$' "$dir/device/uevent"; then
            echo "/dev/$(basename "$dir")"
        fi
    done
}

node_count_is() { [ "$(keyboard_nodes | wc -l)" -eq "$1" ]; }

# start_keyboard uhid|serve [OPTION...]: starts tarvelon-vkbd and waits until
# it serves; for uhid also until udev has made the three hidraw nodes.
start_keyboard() {
    local mode=$1
    shift
    spawn "$VKBD" "$mode" --socket "$TARVELON_VKBD_SOCKET" "$@"
    KEYBOARD_PID=$SPAWNED
    wait_until 20 vkbd dump status
    if [ "$mode" = uhid ]; then
        wait_until 20 node_count_is 3
        udevadm settle --timeout=20
    fi
}

stop_keyboard() {
    kill "$KEYBOARD_PID"
    wait "$KEYBOARD_PID" || true
}

# same_on_both_backends FUNCTION: runs FUNCTION (in a folder of its own, with
# a fresh keyboard) once through the virtual backend against `tarvelon-vkbd
# serve` and once through hidraw against `tarvelon-vkbd uhid`; fails unless
# the two folders end up identical. FUNCTION leaves there whatever must agree:
# outputs, exit codes, files, `vkbd log`, memory dumps.
same_on_both_backends() {
    local fn=$1 backend
    for backend in virtual hidraw; do
        if [ "$backend" = virtual ]; then
            start_keyboard serve
            export USBBRIDGE_BACKEND=virtual
        else
            start_keyboard uhid
            unset USBBRIDGE_BACKEND
        fi
        mkdir -p "$TK_WORK/$backend"
        (cd "$TK_WORK/$backend" && "$fn")
        stop_keyboard
    done
    unset USBBRIDGE_BACKEND
    diff -r "$TK_WORK/virtual" "$TK_WORK/hidraw" || fail "hidraw and the virtual backend disagree"
    echo "identical over both backends: $(ls "$TK_WORK/virtual" | tr '\n' ' ')"
}
