#!/usr/bin/env bash
# Boots Debian's kernel under QEMU with this machine's root visible read-only
# over 9p and runs the kernel tests (cases/*.sh) inside, against a keyboard
# the kernel sees as a real HID device. Exit 0 when every case passed, 1 when
# one failed or the VM did not finish, 77 when no VM can be run here.
#
#   run-vm.sh BUILD_DIR [CASE_PATTERN]
#
# TARVELON_KERNEL_ARGS adds words to the kernel command line; tk.NAME=VALUE
# reaches the cases as TK_NAME (upper case).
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

qemu=$(command -v qemu-system-x86_64 || true)
[ -n "$qemu" ] || skip "qemu-system-x86_64 is not installed (package qemu-system-x86)"
[ -x /bin/busybox ] || skip "/bin/busybox is not installed (package busybox-static)"
kernel_version=$(ls /lib/modules 2>/dev/null | sort -V | tail -n 1)
kernel=/boot/vmlinuz-$kernel_version
[ -n "$kernel_version" ] && [ -r "$kernel" ] || skip "no readable kernel with modules (package linux-image-amd64)"
for tool in cpio gzip modprobe; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done

work=$build/kernel-tests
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

accel=(-accel tcg -cpu max)
if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
    accel=(-accel kvm -cpu host)
fi

# qboot starts a Linux kernel in a fraction of SeaBIOS's time under TCG.
firmware=()
[ -f /usr/share/qemu/qboot.rom ] && firmware=(-bios /usr/share/qemu/qboot.rom)

echo "kernel $kernel_version, ${accel[1]}, cases: ${pattern:-all}"
started=$(date +%s%N)
status=0
# The console carries the log; the results folder (9p, writable) the verdict.
timeout --foreground "${TARVELON_KERNEL_VM_TIMEOUT:-420}" "$qemu" \
    "${accel[@]}" "${firmware[@]}" -smp 2 -m 2048 -nodefaults -no-reboot -display none \
    -serial "file:$work/console.log" -net none \
    -kernel "$kernel" -initrd "$work/initramfs.cpio.gz" \
    -append "console=ttyS0 quiet loglevel=4 panic=-1 tk.src=$source_root tk.build=$build tk.cases=$pattern ${TARVELON_KERNEL_ARGS:-}" \
    -virtfs local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$results,mount_tag=results,security_model=none,multidevs=remap" \
    </dev/null 2>"$work/qemu.log" || status=$?
elapsed=$(awk -v a="$started" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')

touch "$work/console.log"
cat "$work/console.log"
echo "-- VM wall time: ${elapsed}s (qemu exit $status)"
# QEMU that never reached our init could not run a VM here at all.
if [ "$status" -ne 124 ] && ! grep -q "^init: started" "$work/console.log"; then
    skip "QEMU could not boot a VM here (exit $status): $(tail -n 5 "$work/qemu.log")"
fi
if [ ! -f "$results/summary" ]; then
    echo "FAILED: the VM ended without a verdict (timed out or crashed)"
    exit 1
fi
cat "$results/summary"
grep -q "^0 failed" "$results/failed-count" 2>/dev/null || exit 1
grep -q "^RUN COMPLETE" "$results/summary" || exit 1
exit 0
