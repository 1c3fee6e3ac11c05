# A keyboard that loses a reply, answers with another command code, refuses,
# answers late or out of order, or stalls, is met over hidraw as over the
# virtual backend: the same retries, the same outcome and exit code.
source "$TK_SRC/tests/kernel/vm-lib.sh"

faults() {
    local fault
    for fault in "drop 1" "code 2" "status ff 3" "late 1" "swap 1" "stall 1"; do
        vkbd fault $fault
        set +e
        "$CTL" slot 1 > "out-${fault// /-}" 2>&1
        echo "exit $?" >> "out-${fault// /-}"
        set -e
        vkbd fault clear
    done
    vkbd log > log
    vkbd dump info > memory-info
}

same_on_both_backends faults
grep -q "exit [1-9]" "virtual/out-status-ff-3" || fail "three refusals went unnoticed"
