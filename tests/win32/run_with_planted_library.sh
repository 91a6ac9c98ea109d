#!/usr/bin/env bash
# Runs one case of a Windows test program from a copy in a folder of its own, with a planted
# FTD2XX.dll beside the copy and another in the folder it runs in (as a download folder or a
# folder on a share would hold one); fails unless that case ran and passed (a skip is not a
# pass).
# Usage: run_with_planted_library.sh WINE_RUN TEST_EXE PLANTED_DLL GTEST_FILTER
set -u
wine_run=$1
test_exe=$2
planted=$3
filter=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/program" "$work/current"
cp "$test_exe" "$work/program/"
cp "$planted" "$work/program/FTD2XX.dll"
cp "$planted" "$work/current/FTD2XX.dll"
output=$(cd "$work/current" && timeout 60 "$wine_run" \
    "$work/program/$(basename "$test_exe")" --gtest_filter="$filter" 2>&1)
status=$?
echo "$output"
[ "$status" -eq 0 ] || exit "$status"
if ! grep -q '^\[  PASSED  \] 1 test' <<<"$output" || grep -q 'SKIPPED' <<<"$output"; then
    echo "the case did not run and pass in the copy with planted libraries" >&2
    exit 1
fi
