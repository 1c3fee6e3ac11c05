#!/bin/bash
# Second stage inside the test VM (process 1, in the host's root under a
# tmpfs overlay): start udev, load uhid, run every case and leave the verdict
# in the results folder, then power off.
set -u
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
set -a
source /run/tk.env
set +a
results=/run/tk-results

log() { echo "vm: $*"; }
uptime_s() { cut -d' ' -f1 /proc/uptime; }
finish() {
    sync
    busybox poweroff -f
}
trap finish EXIT

mkdir -p /dev/pts /dev/shm
ln -sf /proc/self/fd /dev/fd
ln -sf /proc/self/fd/0 /dev/stdin
ln -sf /proc/self/fd/1 /dev/stdout
ln -sf /proc/self/fd/2 /dev/stderr
mount -t devpts devpts /dev/pts
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
log "booted in $(uptime_s)s"

# The project's udev rule, installed as the package installs it.
install -m 644 "$TK_SRC/resources/udev/70-nivora-x1.rules" /usr/lib/udev/rules.d/
# No logind runs here; its seat file says who sits at seat0, and udev's own
# uaccess builtin (73-seat-late.rules) reads it to grant that user an ACL on
# every node tagged uaccess. The user at the seat is "nobody".
mkdir -p /run/systemd/seats
printf 'ACTIVE=c1\nACTIVE_UID=65534\n' > /run/systemd/seats/seat0
# No coldplug: nothing the tests look at exists before they make it.
/lib/systemd/systemd-udevd --daemon --resolve-names=never --children-max=4
modprobe uhid || log "cannot load uhid"
log "udev up in $(uptime_s)s"

passed=0
failed=0
: > "$results/cases"
for case in "$TK_SRC"/tests/kernel/cases/*.sh; do
    name=$(basename "$case" .sh)
    if [ -n "${TK_CASES:-}" ] && [[ "$name" != *$TK_CASES* ]]; then
        continue
    fi
    work=$(mktemp -d /tmp/case.XXXXXX)
    chmod 755 "$work"
    start=$(uptime_s)
    # Each case in its own folder and session, and a hang is a failure (the
    # limit is generous: a loaded host slows TCG several times over; longer
    # runs, such as many rounds of the shared keyboard, set tk.case_seconds).
    if (cd "$work" && TK_WORK=$work timeout "${TK_CASE_SECONDS:-240}" setsid bash "$case") > "$work/log" 2>&1; then
        verdict=PASS
        passed=$((passed + 1))
    else
        verdict="FAIL (exit $?)"
        failed=$((failed + 1))
    fi
    took=$(awk -v a="$start" -v b="$(uptime_s)" 'BEGIN { printf "%.1f", b - a }')
    line="$verdict $name (${took}s)"
    echo "$line" >> "$results/cases"
    log "$line"
    if [ "$verdict" != PASS ]; then
        sed 's/^/    /' "$work/log" | tail -n 60
    fi
    cp "$work/log" "$results/$name.log"
done

{
    cat "$results/cases"
    echo "kernel: $passed passed, $failed failed"
    echo "RUN COMPLETE after $(uptime_s)s of VM uptime"
} > "$results/summary"
echo "$failed failed" > "$results/failed-count"
log "done: $passed passed, $failed failed"
