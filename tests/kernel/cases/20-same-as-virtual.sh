# The commands of tarvelonctl give over hidraw exactly what they give over the
# virtual backend: the same output, the same files, the same reports sent and
# the same keyboard memory afterwards.
source "$TK_SRC/tests/kernel/vm-lib.sh"

# Everything a user would do with tarvelonctl, on a keyboard that is not
# factory-fresh: key map 1 and the macro area hold what a backup must carry.
session() {
    vkbd dump default-keymap | sed '2s/02 02 29/02 02 2a/' > keymap1.hex
    echo "55 aa 01 00 04 00 01 02 03 04 05 06 07 08" > macros.hex
    vkbd load keymap 1 keymap1.hex
    vkbd load macros macros.hex
    "$CTL" info > info
    "$CTL" backup before.fwc > backup
    "$CTL" slot 2 > slot-set
    "$CTL" slot > slot
    "$CTL" lighting set --slot 2 mode=10 brightness=2 speed=1 colour=#12ab34 > lighting-set
    "$CTL" lighting --slot 2 > lighting
    "$CTL" export profile.json > export
    vkbd reset
    "$CTL" import profile.json > import
    "$CTL" restore before.fwc > restore
    "$CTL" info --json > info.json
    for area in info params "keymap 0" "keymap 1" "keymap 2" macros; do
        vkbd dump $area > "memory-${area/ /}"
    done
    vkbd log > log
}

same_on_both_backends session
cmp virtual/keymap1.hex virtual/memory-keymap1 || fail "the restore did not bring key map 1 back"
