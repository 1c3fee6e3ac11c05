#!/usr/bin/env bash
# QEMU as a machine with a broken accelerator shows it, for the tests of run-vm.sh's
# choice. STAND_IN_KVM and STAND_IN_TCG say what a boot with that accelerator does:
#   real   runs qemu-system-x86_64 itself
#   stall  prints the firmware's first line on the console and nothing more, for good
#          (a nested KVM that hangs in the guest's firmware)
#   fail   ends at once as QEMU does when it cannot open the accelerator
set -u
accel=tcg
console=
previous=
for arg in "$@"; do
    case "$previous" in
    -accel) accel=$arg ;;
    -serial) console=${arg#file:} ;;
    esac
    previous=$arg
done
case "$accel" in
kvm) behaviour=${STAND_IN_KVM:-real} ;;
*) behaviour=${STAND_IN_TCG:-real} ;;
esac
case "$behaviour" in
real) exec qemu-system-x86_64 "$@" ;;
stall)
    [ -n "$console" ] && printf 'Probing EDD (edd=off to disable)... ok\n' > "$console"
    exec sleep 3600
    ;;
fail)
    echo "qemu-system-x86_64: -accel $accel: failed to initialize $accel: Invalid argument" >&2
    exit 1
    ;;
esac
