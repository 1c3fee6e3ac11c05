#!/bin/sh
# Runs a test program as an unprivileged user: sway will not run as root. As
# root it creates the system user tarvelon-desktop once and runs the program
# as that user; as anyone else it runs the program as it is.
set -eu
user=tarvelon-desktop
if [ "$(id -u)" -ne 0 ]; then
    exec "$@"
fi
if ! id "$user" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
fi
cd /
exec runuser -u "$user" -- env TMPDIR=/tmp "$@"
