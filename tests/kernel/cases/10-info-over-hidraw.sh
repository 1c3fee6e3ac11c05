# The uhid keyboard is found through hidapi's enumeration and answers over hidraw.
source "$TK_SRC/tests/kernel/vm-lib.sh"

start_keyboard uhid --firmware 0x0217
keyboard_nodes
out=$("$CTL" info)
echo "$out"
grep -q "2.17\|0217\|0x0217" <<<"$out" || fail "tarvelonctl info did not show the keyboard's firmware"
# Exactly one keyboard, though hidapi lists each of its three nodes.
vkbd log | grep -q "cmd=03" || fail "the keyboard saw no read of its information block"
