#!/usr/bin/env bash
# The release packages as a user gets them: the .deb held to Debian's rules (lintian --pedantic,
# its man pages made from --help, hardening-check, appstreamcli validate), installed on this
# machine with apt-get,
# its programs run from the PATH (the desktop program on an X server, clicked through against
# the panel simulator),
# its udev rule and menu entry validated, then removed without a trace; the Windows zip's
# contents against the expected set, and its monitor run under Wine.
#
# Usage: package_test.sh PACKAGES_DIR WINE_RUN
# Installs and removes a package: run it where that is allowed (CI, a test machine), as root or
# with sudo.
set -u
packages=$1 wine_run=$2
version=$(sed -n 's/^project(zr8_test_tool VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
deb="$packages/zr8-test-tool_${version}_amd64.deb"
zip="$packages/zr8-test-tool-${version}-windows-x64.zip"
work=$(mktemp -d)
sudo=''
[ "$(id -u)" -ne 0 ] && sudo=sudo

log() { echo "package_test: $*"; }
die() {
    echo "package_test: FAILED: $*" >&2
    exit 1
}
cleanup() {
    if dpkg-query -W zr8-test-tool >/dev/null 2>&1; then
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y zr8-test-tool >/dev/null 2>&1
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The forms of a program's usage in its --help (file $2): the Usage line and the lines under it
# that start with the program's name ($1), with runs of spaces made one.
usage_forms() {
    awk -v name="$1" '
        /^Usage: / { sub(/^Usage: +/, ""); in_usage = 1; print; next }
        in_usage && $1 == name { sub(/^ +/, ""); print; next }
        { in_usage = 0 }' "$2" | tr -s ' '
}
# The lines of a formatted man page's SYNOPSIS section, trimmed, with runs of spaces made one.
synopsis() {
    awk '/^SYNOPSIS/ { on = 1; next } /^[A-Z]/ { on = 0 } on && NF { sub(/^ +/, ""); print }' "$1" |
        tr -s ' '
}

[ -n "$version" ] || die "no project version in CMakeLists.txt"
[ -f "$deb" ] || die "no $deb (scripts/package.sh makes it)"
[ -f "$zip" ] || die "no $zip (scripts/package.sh makes it)"

log "contents of $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
programs='zr8-test-tool zr8-monitor zr8-decode zr8-panel-sim zr8-results'
appstream_id=invalid.orvan.zr8_test_tool
for path in /usr/lib/udev/rules.d/60-zr8-ftdi.rules /usr/share/applications/$appstream_id.desktop \
    /usr/share/metainfo/$appstream_id.metainfo.xml \
    /usr/share/icons/hicolor/48x48/apps/zr8-test-tool.png /usr/share/doc/zr8-test-tool/monitor.md \
    /usr/share/doc/zr8-test-tool/results.md /usr/share/doc/zr8-test-tool/61-zr8-ftdi-plugdev.rules /usr/share/doc/zr8-test-tool/copyright \
    /usr/share/doc/zr8-test-tool/changelog.gz \
    $(for p in $programs; do echo "/usr/bin/$p /usr/share/man/man1/$p.1.gz"; done); do
    grep -qx "$path" "$work/contents" || die "$path is not in the package"
done

log "lintian --pedantic (every tag fails the test unless the package overrides it with a reason)"
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.txt" 2>&1
lintian_status=$?
cat "$work/lintian.txt"
[ $lintian_status -eq 0 ] || die "lintian found: $(grep -c '^[EWIP]:' "$work/lintian.txt") tags (exit status $lintian_status)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || die "package version $(dpkg-deb -f "$deb" Version), not $version"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || die "no dependencies worked out: $(dpkg-deb -f "$deb" Depends)"

log "install"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "$(realpath "$deb")" >"$work/install.log" 2>&1 ||
    die "apt-get install: $(tail -5 "$work/install.log")"
installed=$(dpkg -L zr8-test-tool | sort)

[ "$(zr8-monitor --version)" = "zr8-monitor $version" ] || die "zr8-monitor --version: $(zr8-monitor --version)"
[ "$(zr8-decode --version)" = "zr8-decode $version" ] || die "zr8-decode --version"
[ "$(zr8-results --version)" = "zr8-results $version" ] || die "zr8-results --version"
zr8-panel-sim --help | grep -q '^Usage: zr8-panel-sim' || die "zr8-panel-sim --help"
[ "$(command -v zr8-test-tool)" = /usr/bin/zr8-test-tool ] || die "zr8-test-tool is not on the PATH"
# Answered without a display: the man page is made from it at build time.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY zr8-test-tool --version)" = "zr8-test-tool $version" ] ||
    die "zr8-test-tool --version without a display"

log "the man pages"
for p in $programs; do
    MANWIDTH=80 man -P cat -l "/usr/share/man/man1/$p.1.gz" >"$work/$p.man" 2>"$work/$p.man-errors" ||
        die "man -l $p.1.gz: $(head -3 "$work/$p.man-errors")"
    [ -s "$work/$p.man-errors" ] && die "man -l $p.1.gz complains: $(head -3 "$work/$p.man-errors")"
    # man justifies a NAME line that wraps, so the blanks around the dash may grow.
    grep -Eq "^ *$p +- " "$work/$p.man" || die "the man page of $p does not name it: $(head -5 "$work/$p.man")"
    # The page is the program's own help: each form of its usage is a line of the synopsis.
    usage_forms "$p" <("$p" --help) >"$work/$p.usage"
    [ -s "$work/$p.usage" ] || die "$p --help has no Usage line"
    synopsis "$work/$p.man" >"$work/$p.synopsis"
    while read -r form; do
        grep -qxF "$form" "$work/$p.synopsis" ||
            die "the synopsis of $p's man page has no line \"$form\": $(cat "$work/$p.synopsis")"
    done <"$work/$p.usage"
done

log "hardening of the installed programs"
# Not the branch protection: Debian 12's C start files have no CET mark, so no program linked on
# it has one (cmake/debian_buildflags.cmake).
for p in $programs; do
    hardening-check --nocfprotection "/usr/bin/$p" >"$work/hardening.txt" 2>&1 ||
        die "hardening-check $p: $(cat "$work/hardening.txt")"
    cat "$work/hardening.txt"
done

log "the software centre's entry"
appstreamcli validate --no-net --pedantic "/usr/share/metainfo/$appstream_id.metainfo.xml" ||
    die "appstreamcli validate"

log "the installed desktop program on an X server, driven by clicks, against the installed simulator"
if strings /usr/bin/zr8-test-tool | grep ZR8_AUTOPILOT >/dev/null; then
    die "the installed zr8-test-tool carries the autopilot"
fi
python3 "$(dirname "$0")/installed_desktop.py" --tool /usr/bin/zr8-test-tool \
    --panel-sim /usr/bin/zr8-panel-sim --source "$(dirname "$0")/../.." --work "$work/desktop" \
    >"$work/desktop.log" 2>&1 || die "the installed desktop program: $(tail -5 "$work/desktop.log")"
cat "$work/desktop.log"

log "the menu entry and the udev rule"
desktop-file-validate "/usr/share/applications/$appstream_id.desktop" || die "desktop-file-validate"
if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
    udevadm verify /usr/lib/udev/rules.d/60-zr8-ftdi.rules || die "udevadm verify"
    udevadm verify /usr/share/doc/zr8-test-tool/61-zr8-ftdi-plugdev.rules || die "udevadm verify (opt-in rule)"
else
    log "(no udevadm verify here: the rule's form is checked by its one line only)"
    grep -q '^SUBSYSTEM=="usb", .*ATTRS{idVendor}=="0403"' /usr/lib/udev/rules.d/60-zr8-ftdi.rules ||
        die "the udev rule is not the FTDI rule"
fi

log "remove"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y zr8-test-tool >"$work/remove.log" 2>&1 ||
    die "apt-get remove: $(tail -5 "$work/remove.log")"
while read -r path; do
    [ -d "$path" ] && continue  # shared folders such as /usr/bin stay
    [ -e "$path" ] && die "$path is still there after the removal"
done <<<"$installed"
[ -e /usr/share/doc/zr8-test-tool ] && die "/usr/share/doc/zr8-test-tool is still there"

log "the Windows zip"
python3 - "$zip" >"$work/zip-list" <<'PY' || die "the zip cannot be read"
import sys, zipfile
for name in sorted(zipfile.ZipFile(sys.argv[1]).namelist()):
    print(name)
PY
expected=$'LICENSE.txt\nREADME.txt\nzr8-decode.exe\nzr8-monitor.exe\nzr8-test-tool.exe'
[ "$(cat "$work/zip-list")" = "$expected" ] || die "the zip holds: $(tr '\n' ' ' <"$work/zip-list")"
python3 -c "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])" "$zip" "$work/zip"
# Stripped: no debug sections (the build tree keeps the full programs); the sizes for the log.
objdump=x86_64-w64-mingw32-objdump
for exe in zr8-test-tool.exe zr8-monitor.exe zr8-decode.exe; do
    sections=$("$objdump" -h "$work/zip/$exe") || die "$objdump cannot read $exe"
    grep -q ' \.text ' <<<"$sections" || die "$exe has no .text section: not a program objdump read"
    debug=$(awk '$2 ~ /^\.(debug|zdebug)/ {print $2}' <<<"$sections" | tr '\n' ' ')
    [ -z "$debug" ] || die "$exe is not stripped: $debug"
    log "$exe: $(stat -c %s "$work/zip/$exe") bytes, no debug sections"
done
"$wine_run" "$work/zip/zr8-monitor.exe" --help >"$work/wine-help.txt" 2>&1 || die "zr8-monitor.exe --help under Wine"
grep -q 'Usage: zr8-monitor' "$work/wine-help.txt" || die "zr8-monitor.exe --help printed: $(head -3 "$work/wine-help.txt")"
[ "$("$wine_run" "$work/zip/zr8-monitor.exe" --version 2>/dev/null | tr -d '\r')" = "zr8-monitor $version" ] ||
    die "zr8-monitor.exe --version"
log "passed"
