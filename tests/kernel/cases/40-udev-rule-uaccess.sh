# The shipped udev rule gives the user at the seat the keyboard's hidraw
# nodes, and nothing else. Its match (ATTRS{idVendor}) needs a USB device
# above the node, so the keyboard here is a USB gadget on dummy_hcd (the
# kernel's loopback USB controller) with the uhid keyboard's descriptors.
# The user at the seat is "nobody" (see vm-stage2.sh); udev's uaccess builtin
# gives it an ACL on tagged nodes, as logind's seat would.
source "$TK_SRC/tests/kernel/vm-lib.sh"

# Two controllers: the keyboard, and a device of the same vendor with another product.
modprobe dummy_hcd num=2
modprobe libcomposite
modprobe usb_f_hid
modprobe usbhid
mountpoint -q /sys/kernel/config || mount -t configfs configfs /sys/kernel/config

# make_gadget NAME PRODUCT UDC INTERFACE...: HID interfaces (vendor, consumer,
# leds) with the uhid keyboard's descriptors, bound to UDC.
make_gadget() {
    local g=/sys/kernel/config/usb_gadget/$1 name
    mkdir "$g"
    echo 0x0c45 > "$g/idVendor"
    echo "$2" > "$g/idProduct"
    mkdir "$g/strings/0x409" "$g/configs/c.1"
    echo "Nivora-X1 test gadget" > "$g/strings/0x409/product"
    for name in "${@:4}"; do
        mkdir "$g/functions/hid.$name"
        echo 0 > "$g/functions/hid.$name/protocol"
        echo 0 > "$g/functions/hid.$name/subclass"
        echo 64 > "$g/functions/hid.$name/report_length"
        "$VKBD" descriptor "$name" > "$g/functions/hid.$name/report_desc"
        ln -s "$g/functions/hid.$name" "$g/configs/c.1/"
    done
    echo "$3" > "$g/UDC"
}

# The hidraw nodes whose USB device has the product id $1.
nodes_of_product() {
    local dir
    for dir in /sys/class/hidraw/hidraw*; do
        [ -e "$dir" ] || continue
        if grep -qi "^HID_ID=0003:00000C45:0000$1\$" "$dir/device/uevent"; then
            echo "/dev/$(basename "$dir")"
        fi
    done
}
count_of_product() { [ "$(nodes_of_product "$1" | wc -l)" -eq "$2" ]; }

SECONDS=0
udcs=($(ls /sys/class/udc))
[ "${#udcs[@]}" -ge 2 ] || fail "dummy_hcd offers ${#udcs[@]} controllers"
# The HID function has four minors in all: three for the keyboard, one for the other.
make_gadget keyboard 0x672e "${udcs[0]}" vendor consumer leds
make_gadget other 0x6720 "${udcs[1]}" vendor
wait_until 30 count_of_product 672E 3
wait_until 30 count_of_product 6720 1
udevadm settle --timeout=30
echo "gadgets enumerated after ${SECONDS}s"

as_nobody_open() {
    setpriv --reuid=65534 --regid=65534 --clear-groups -- sh -c 'exec 3<>"$1"' sh "$1"
}

for node in $(nodes_of_product 672E); do
    info=$(udevadm info --query=property "$node")
    grep -q '^TAGS=.*:uaccess:' <<<"$info" || fail "$node of the keyboard is not tagged uaccess"
    as_nobody_open "$node" || fail "the user at the seat cannot open $node"
    echo "$node: tagged uaccess, opened by the user at the seat"
done
# The rule is what did it: udev's dry run of the same event without the rule
# leaves the tag out.
mapfile -t keyboard < <(nodes_of_product 672E)
with=$(udevadm info --query=property "${keyboard[0]}" | grep '^CURRENT_TAGS=')
rules=/usr/lib/udev/rules.d/70-nivora-x1.rules
mv "$rules" "$TK_WORK/"
# udev 252 prints the properties at the start of the line, later ones indented
# under "Properties:"; TAGS there keeps every tag the device ever had, CURRENT_TAGS
# is this event's. Whatever udevadm prints, the rule goes back in place.
without=$(udevadm test "/sys/class/hidraw/$(basename "${keyboard[0]}")" 2>/dev/null |
    sed -n 's/^[[:space:]]*\(CURRENT_TAGS=\)/\1/p' || true)
mv "$TK_WORK/70-nivora-x1.rules" "$rules"
echo "${keyboard[0]}: with the rule $with, in udevadm test without it $without"
[[ "$with" == *:uaccess:* && -n "$without" && "$without" != *:uaccess:* ]] ||
    fail "the uaccess tag does not come from the rule"

for node in $(nodes_of_product 6720); do
    ! grep -q '^TAGS=.*:uaccess:' <<<"$(udevadm info --query=property "$node")" ||
        fail "$node of another product is tagged uaccess"
    ! as_nobody_open "$node" 2>/dev/null || fail "the user at the seat can open $node of another product"
    echo "$node (0c45:6720): untagged, closed to the user at the seat"
done

echo "checked after ${SECONDS}s"
# The uhid keyboard has no USB device above it: the rule cannot tag it, and
# only root opens it.
echo "" > /sys/kernel/config/usb_gadget/keyboard/UDC
wait_until 30 count_of_product 672E 0
start_keyboard uhid
for node in $(keyboard_nodes); do
    ! as_nobody_open "$node" 2>/dev/null || fail "the user at the seat can open the uhid node $node"
    echo "$node (uhid): closed to the user at the seat"
done
