#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with. The one place that
# lists them: add a package here, nowhere else.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config python3
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev libftdi1-dev libgl-dev
    g++-mingw-w64-x86-64 wine wine64 xvfb xdotool xauth
    openbox icewm x11-apps x11-utils weston qt6-wayland
    # Many desktops bring it (Chromium does): Wine then draws the dialog font with another
    # face, which the desktop suites must hold, so every run has it.
    fonts-liberation
    clang libclang-rt-14-dev valgrind
    dpkg-dev desktop-file-utils
    # xmllint: the monitor's JUnit files are checked against the JUnit schema in the tests.
    libxml2-utils
    # The results store's default engine: SQLite, a store in one file.
    libsqlite3-dev
    # The .deb's checks: Debian's policy checker, the metainfo validator, hardening-check
    # (devscripts), help2man writing the man pages from --help, man -l reading them.
    lintian appstream devscripts help2man man-db
    # The results store: PostgreSQL's client library for the engine and its server for the tests
    # (a cluster of their own, tests/results/pg_server.sh).
    libpq-dev postgresql
    qemu-system-x86 busybox-static cpio xz-utils
    # The results dashboard's page is opened in headless Chromium by its test (screenshot, DOM).
    chromium
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
