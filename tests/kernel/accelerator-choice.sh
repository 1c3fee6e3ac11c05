#!/usr/bin/env bash
# run-vm.sh uses what boots, not what exists: on a machine whose /dev/kvm opens but
# whose KVM stalls or fails, it says so, runs under TCG and passes; where nothing
# boots, it skips (77) with the reason, within seconds. QEMU is stood in for by
# stand-in-qemu.sh and /dev/kvm by a file anyone can open.
#   accelerator-choice.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:?usage: accelerator-choice.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$build/kernel-tests-accelerator
rm -rf "$work"
mkdir -p "$work"
touch "$work/kvm"

failures=0
# name; KVM's boot; TCG's boot; exit wanted; patterns (ERE) the log must hold
cases=(
    "kvm stalls in the firmware;stall;real;0;accelerator: TCG \(.*did not reach the initramfs within 5s;Probing EDD;PASS 10-info-over-hidraw"
    "kvm fails at once;fail;real;0;accelerator: TCG \(.*ended with QEMU's exit 1;failed to initialize kvm;PASS 10-info-over-hidraw"
    "nothing boots;stall;stall;77;did not reach the initramfs under TCG \(QEMU: killed;SKIPPED: no accelerator can boot the VM"
)
for row in "${cases[@]}"; do
    IFS=';' read -r name kvm tcg want rest <<< "$row"
    IFS=';' read -r -a patterns <<< "$rest"
    log=$work/${name// /-}.log
    started=$(date +%s)
    STAND_IN_KVM=$kvm STAND_IN_TCG=$tcg \
        TARVELON_KERNEL_QEMU="$here/stand-in-qemu.sh" TARVELON_KERNEL_KVM_DEVICE="$work/kvm" \
        TARVELON_KERNEL_WORK="$work/vm" TARVELON_KERNEL_KVM_PROBE_SECONDS=5 TARVELON_KERNEL_INIT_SECONDS=20 \
        bash "$here/run-vm.sh" "$build" 10-info > "$log" 2>&1
    got=$?
    took=$(($(date +%s) - started))
    verdict=ok
    [ "$got" = "$want" ] || verdict="exit $got, wanted $want"
    for pattern in "${patterns[@]}"; do
        grep -qE -- "$pattern" "$log" || verdict="no line matching \"$pattern\""
    done
    echo "$name: $verdict (${took}s)"
    if [ "$verdict" != ok ]; then
        failures=$((failures + 1))
        sed 's/^/    /' "$log"
    fi
done
[ "$failures" = 0 ]
