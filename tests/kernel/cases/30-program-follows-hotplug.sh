# The program (offscreen) sees the uhid keyboard come, go and come back
# through the udev monitor of the hidraw backend, and without udev too.
source "$TK_SRC/tests/kernel/vm-lib.sh"
QUERY=$TK_BUILD/tests/tarvelon-query
KEYBOARD_COUNT=2

count_is() { [ "$("$QUERY" "$PROGRAM_PID" $KEYBOARD_COUNT)" = "$1" ]; }
tk_on_fail() {
    echo "program's count: $("$QUERY" "$PROGRAM_PID" $KEYBOARD_COUNT)"
    echo "keyboard nodes: $(keyboard_nodes | tr '\n' ' ')"
    cat "$TARVELON_PROMPT_LOG" 2>/dev/null || true
    threads_of "$PROGRAM_PID"
}

export TARVELON_PROMPT_LOG=$TK_WORK/prompts.log
spawn "$PROGRAM"
PROGRAM_PID=$SPAWNED
wait_until 60 "$QUERY" "$PROGRAM_PID" $KEYBOARD_COUNT
count_is 0 || fail "a keyboard before any was plugged"

start_keyboard uhid
wait_until 20 count_is 1
vkbd unplug
wait_until 20 count_is 0
vkbd plug
wait_until 20 count_is 1
echo "replug seen"
# After a second replug the program talks to the keyboard again.
vkbd log --clear >/dev/null
vkbd unplug
wait_until 20 count_is 0
vkbd plug
wait_until 20 count_is 1
wait_until 20 sh -c "'$VKBD' ctl log | grep -q cmd="

# A G-key bank toggle comes out of the consumer node; the program answers
# with the new bank on the LED node.
before=$(vkbd dump status)
vkbd event bank
wait_until 20 sh -c "[ \"\$('$VKBD' ctl dump status)\" != '$before' ]"
echo "bank status: '$before' then '$(vkbd dump status)'"

# With udev stalled (a slow rule, or no udev daemon in reach) the program
# still sees the keyboard leave: the node it reads fails.
udevd=$(pidof systemd-udevd)
trap 'kill -CONT $udevd 2>/dev/null; tk_cleanup' EXIT
kill -STOP $udevd
vkbd unplug
wait_until 20 count_is 0
echo "left without udev"
# ...and sees it come back: while it counts none it looks at the nodes itself.
vkbd plug
wait_until 20 count_is 1
echo "came back without udev"
kill -CONT $udevd
udevadm settle --timeout=20
vkbd unplug
wait_until 20 count_is 0
vkbd plug
wait_until 20 count_is 1
cat "$TARVELON_PROMPT_LOG" 2>/dev/null || true
