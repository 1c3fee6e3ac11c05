# One keyboard, several programs at once over hidraw, where the kernel hands
# every input report to every open reader: two tarvelonctl backups side by
# side beside the running program, each equal to the keyboard's own answer;
# then two slot changes at once, each left as written.
source "$TK_SRC/tests/kernel/vm-lib.sh"
QUERY=$TK_BUILD/tests/tarvelon-query
# TCG makes each process start slow; for more rounds run
#   TARVELON_KERNEL_VM_TIMEOUT=1500 TARVELON_KERNEL_ARGS="tk.shared_rounds=100 tk.case_seconds=1200" \
#       tests/kernel/run-vm.sh build/dev shared
ROUNDS=${TK_SHARED_ROUNDS:-4}

# The active slot in the keyboard's information block (byte 10).
keyboard_slot() { vkbd dump info | tr -s ' \n' '\n\n' | grep . | sed -n 11p; }

# The 1 ms of a full-speed interrupt endpoint per reply, as a real keyboard
# answers: exchanges last long enough for the processes' to overlap.
start_keyboard uhid --latency-us 1000
"$CTL" backup alone.fwc
export TARVELON_PROMPT_LOG=$TK_WORK/prompts.log
spawn "$PROGRAM"
PROGRAM_PID=$SPAWNED
wait_until 60 sh -c "[ \"\$('$QUERY' $PROGRAM_PID 2)\" = 1 ]"

for round in $(seq "$ROUNDS"); do
    "$CTL" backup a.fwc > a.out 2>&1 &
    a=$!
    "$CTL" backup b.fwc > b.out 2>&1 &
    b=$!
    wait "$a" || fail "round $round: backup a failed: $(cat a.out)"
    wait "$b" || fail "round $round: backup b failed: $(cat b.out)"
    cmp alone.fwc a.fwc || fail "round $round: backup a differs from the keyboard"
    cmp alone.fwc b.fwc || fail "round $round: backup b differs from the keyboard"

    slot=$((round % 3))
    "$CTL" slot "$slot" > s.out 2>&1 &
    a=$!
    "$CTL" lighting > l.out 2>&1 &
    b=$!
    wait "$a" || fail "round $round: slot failed: $(cat s.out)"
    wait "$b" || fail "round $round: lighting failed: $(cat l.out)"
    [ "$(keyboard_slot)" = "0$slot" ] || fail "round $round: the keyboard's slot is $(keyboard_slot), not $slot"
done
echo "$ROUNDS rounds: every backup equal to the keyboard's, every slot as written"
