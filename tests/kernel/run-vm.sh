#!/usr/bin/env bash
# Boots Debian's kernel under QEMU with this machine's root visible read-only
# over 9p and runs the kernel tests (cases/*.sh) inside, against a keyboard
# the kernel sees as a real HID device. Exit 0 when every case passed, 1 when
# one failed or the VM did not finish, 77 when no VM can be run here.
#
#   run-vm.sh BUILD_DIR [CASE_PATTERN]
#
# TARVELON_KERNEL_ARGS adds words to the kernel command line; tk.NAME=VALUE
# reaches the cases as TK_NAME (upper case). KVM is used only when a short boot
# under it reaches the initramfs; otherwise TCG, and the log says why.
# TARVELON_KERNEL_QEMU and TARVELON_KERNEL_KVM_DEVICE stand in for
# qemu-system-x86_64 and /dev/kvm (the tests of that choice use them), and
# TARVELON_KERNEL_WORK for BUILD_DIR/kernel-tests.
# The build tree must already hold tarvelon-vkbd, tarvelonctl and the program.
set -euo pipefail

build=$(cd "${1:?usage: run-vm.sh BUILD_DIR [CASE_PATTERN]}" && pwd)
pattern=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_root=$(cd "$here/../.." && pwd)

skip() {
    echo "SKIPPED: $*"
    exit 77
}

qemu=${TARVELON_KERNEL_QEMU:-$(command -v qemu-system-x86_64 || true)}
[ -n "$qemu" ] || skip "qemu-system-x86_64 is not installed (package qemu-system-x86)"
[ -x /bin/busybox ] || skip "/bin/busybox is not installed (package busybox-static)"
kernel_version=$(ls /lib/modules 2>/dev/null | sort -V | tail -n 1)
kernel=/boot/vmlinuz-$kernel_version
[ -n "$kernel_version" ] && [ -r "$kernel" ] || skip "no readable kernel with modules (package linux-image-amd64)"
for tool in cpio gzip modprobe; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done

work=${TARVELON_KERNEL_WORK:-$build/kernel-tests}
results=$work/results
rm -rf "$work/initramfs" "$results" "$work/console.log" "$work/qemu.log"
mkdir -p "$work/initramfs"/{bin,modules,proc,sys,dev,lower,upper,newroot} "$results"

# The first stage: busybox, the modules that reach the host's root (virtio,
# 9p, overlay), and our init. Everything else comes from the host's root.
cp /bin/busybox "$work/initramfs/bin/busybox"
cp "$here/initramfs-init" "$work/initramfs/init"
chmod 755 "$work/initramfs/init"
for module in virtio_pci 9pnet_virtio 9p overlay; do
    modprobe -S "$kernel_version" --show-depends "$module" | awk '$1 == "insmod" { print $2 }'
done | awk '!seen[$0]++' | while read -r ko; do
    cp "$ko" "$work/initramfs/modules/"
    basename "$ko" >> "$work/initramfs/modules/order"
done
(cd "$work/initramfs" && find . | cpio -o -H newc --quiet | gzip -1) > "$work/initramfs.cpio.gz"

# qboot starts a Linux kernel in a fraction of SeaBIOS's time under TCG.
firmware=()
[ -f /usr/share/qemu/qboot.rom ] && firmware=(-bios /usr/share/qemu/qboot.rom)

# boot_vm NAME SECONDS_TO_INIT SECONDS_IN_ALL KERNEL_ARGS ACCEL...: runs the VM with its
# console in $work/NAME.console and QEMU's own words in $work/NAME.qemu. A VM whose
# console has no "init: started" within SECONDS_TO_INIT is ended there and then (a
# stalled accelerator prints a firmware line or nothing, for as long as it is let).
# Sets boot_status: QEMU's exit (124 for the overall limit), or "no-init" when the
# VM never reached our init; boot_exit: QEMU's exit, "killed" when it was ended here.
boot_vm() {
    local name=$1 to_init=$2 in_all=$3 args=$4
    shift 4
    local console=$work/$name.console
    : > "$console"
    timeout --foreground "$in_all" "$qemu" \
        "$@" "${firmware[@]}" -smp 2 -m 2048 -nodefaults -no-reboot -display none \
        -serial "file:$console" -net none \
        -kernel "$kernel" -initrd "$work/initramfs.cpio.gz" \
        -append "console=ttyS0 quiet loglevel=4 panic=-1 $args" \
        -virtfs local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap \
        -virtfs "local,path=$results,mount_tag=results,security_model=none,multidevs=remap" \
        </dev/null 2>"$work/$name.qemu" &
    local vm=$! waited=0
    boot_status=
    while kill -0 "$vm" 2>/dev/null && ! grep -q "^init: started" "$console"; do
        if [ "$waited" -ge $((to_init * 10)) ]; then
            kill "$vm" 2>/dev/null || true
            wait "$vm" 2>/dev/null || true
            boot_status=no-init
            boot_exit=killed
            return 0
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$vm" && boot_exit=0 || boot_exit=$?
    boot_status=$boot_exit
    # QEMU that ended without reaching our init (it could not start, or its
    # accelerator failed) booted nothing either.
    grep -q "^init: started" "$console" || boot_status=no-init
}

# show_boot NAME: what a VM that did not boot left behind.
show_boot() {
    echo "   console ($(wc -c < "$work/$1.console") bytes):"
    sed 's/^/     | /' "$work/$1.console" | tail -n 20
    echo "   QEMU:"
    sed 's/^/     | /' "$work/$1.qemu" | tail -n 20
}

# KVM only when it proves itself: a boot that must reach our init and power off again.
# /dev/kvm that opens is no promise (a nested one can stall in the firmware for good).
kvm_device=${TARVELON_KERNEL_KVM_DEVICE:-/dev/kvm}
probe_limit=${TARVELON_KERNEL_KVM_PROBE_SECONDS:-15}
accel=(-accel tcg -cpu max)
accel_name=TCG
if [ -r "$kvm_device" ] && [ -w "$kvm_device" ]; then
    boot_vm kvm-probe "$probe_limit" $((probe_limit + 10)) tk.probe=1 -accel kvm -cpu host
    if [ "$boot_status" = 0 ] && grep -q "^init: probe done" "$work/kvm-probe.console"; then
        accel=(-accel kvm -cpu host)
        accel_name=KVM
        why="a KVM boot reached the initramfs"
    elif [ "$boot_exit" = killed ]; then
        why="$kvm_device opens, but a KVM boot did not reach the initramfs within ${probe_limit}s"
    else
        why="$kvm_device opens, but a KVM boot ended with QEMU's exit $boot_exit"
    fi
    if [ "$accel_name" = TCG ]; then
        echo "accelerator: TCG ($why):"
        show_boot kvm-probe
    else
        echo "accelerator: KVM ($why)"
    fi
else
    echo "accelerator: TCG ($kvm_device cannot be opened for reading and writing)"
fi

# Under TCG on a loaded machine the first init line comes within a few seconds; far
# past that nothing will come.
init_limit=${TARVELON_KERNEL_INIT_SECONDS:-60}
echo "kernel $kernel_version, $accel_name, cases: ${pattern:-all}"
started=$(date +%s%N)
# The console carries the log; the results folder (9p, writable) the verdict.
boot_vm vm "$init_limit" "${TARVELON_KERNEL_VM_TIMEOUT:-420}" \
    "tk.src=$source_root tk.build=$build tk.cases=$pattern ${TARVELON_KERNEL_ARGS:-}" "${accel[@]}"
status=$boot_status
elapsed=$(awk -v a="$started" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
cp "$work/vm.console" "$work/console.log"
cp "$work/vm.qemu" "$work/qemu.log"

cat "$work/console.log"
echo "-- VM wall time: ${elapsed}s (qemu exit $status)"
# QEMU that never reached our init could not run a VM here at all.
if [ "$status" = no-init ]; then
    echo "The VM did not reach the initramfs under $accel_name (QEMU: $boot_exit, limit ${init_limit}s):"
    show_boot vm
    skip "no accelerator can boot the VM here ($accel_name did not reach the initramfs)"
fi
if [ ! -f "$results/summary" ]; then
    echo "FAILED: the VM ended without a verdict (timed out or crashed)"
    exit 1
fi
cat "$results/summary"
grep -q "^0 failed" "$results/failed-count" 2>/dev/null || exit 1
grep -q "^RUN COMPLETE" "$results/summary" || exit 1
exit 0
