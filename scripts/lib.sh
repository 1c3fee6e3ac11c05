# Shared by scripts/demo and scripts/test: installs only what is missing.
set -euo pipefail

TARVELON_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building the program and its package needs (Debian 12 and 13): the list the
# README's "Installing" section names, for users building from source.
TARVELON_BUILD_PACKAGES=(
    g++ cmake ninja-build pkg-config dpkg-dev file
    qt6-base-dev libhidapi-dev libudev-dev libxcb1-dev libwayland-dev
)

# What scripts/demo runs beside the program: a private display, a notification
# area, the screenshot, and fonts for both languages.
TARVELON_DEMO_PACKAGES=(
    xvfb xauth imagemagick trayer xdotool fonts-dejavu-core fonts-noto-cjk
)

# What the tests add (scripts/test): test and benchmark libraries, clang with its
# sanitizer and fuzzer runtimes, and the tools the end-to-end and desktop tests drive.
TARVELON_TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-dev
    openbox x11-apps x11-utils
    # The accessibility bus and a client of it, for the screen reader test (tests/a11y).
    at-spi2-core python3-pyatspi
    desktop-file-utils appstream lintian
    # The notification area through StatusNotifierItem on a private session bus.
    dbus python3-dbus python3-gi libglib2.0-bin
    # Stand-ins for logind and the screensavers, for the screen lock tests.
    python3-dbusmock
    # The program as a native Wayland client, and its tests under sway's headless backend
    # (foot: a native Wayland window with an app id of the test's choice).
    qt6-wayland sway grim foot
)

# A real OpenRGB SDK client for the program's server (the npm package openrgb-sdk)
# needs node and npm. Installed only when npm is missing: a node from elsewhere
# (NodeSource's, which carries its own npm) conflicts with Debian's npm package.
TARVELON_NODE_PACKAGES=(nodejs npm)

# The kernel tests (tests/kernel): a VM booting Debian's kernel over this
# machine's root, with udev, uhid and dummy_hcd inside (gdb: a case that fails
# waiting on the program prints its threads).
TARVELON_KERNEL_TEST_PACKAGES=(
    qemu-system-x86 linux-image-amd64 busybox-static cpio kmod udev gdb
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# ensure_packages PKG...: apt-get update and install only when something is missing.
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ensure_npm_package FOLDER PACKAGE@VERSION: installs an npm package into FOLDER/node_modules
# unless that version is there already. The end-to-end test of the OpenRGB server drives the
# program with it; without node, npm or the registry the test skips and says why.
ensure_npm_package() {
    local folder=$1 spec=$2
    local name=${spec%@*} version=${spec##*@}
    if [ -f "$folder/node_modules/$name/package.json" ] &&
        grep -q "\"version\": *\"$version\"" "$folder/node_modules/$name/package.json"; then
        return 0
    fi
    if ! command -v npm >/dev/null; then
        echo "npm is missing: the tests that need $name will skip"
        return 0
    fi
    mkdir -p "$folder"
    [ -f "$folder/package.json" ] || echo '{"private": true}' >"$folder/package.json"
    npm install --no-audit --no-fund --prefix "$folder" "$spec" >/dev/null ||
        echo "npm could not install $spec: the tests that need it will skip"
}

# build_preset NAME [TARGET...]: configure once, then build.
build_preset() {
    local preset=$1
    shift
    if [ ! -f "$TARVELON_ROOT/build/$preset/build.ninja" ]; then
        cmake --preset "$preset" -S "$TARVELON_ROOT" >/dev/null
    fi
    if [ $# -gt 0 ]; then
        cmake --build "$TARVELON_ROOT/build/$preset" --target "$@"
    else
        cmake --build "$TARVELON_ROOT/build/$preset"
    fi
}
