#!/usr/bin/env bash
# Runs every libFuzzer target (or the ones named) for a given time each, one target after the
# other, from the committed seeds, then prints per target the inputs run, inputs per second and
# any finding, and the total.
#
#   scripts/fuzz-long.sh SECONDS [JOBS] [TARGET...]
#
# JOBS (default 1) runs that many fuzzing processes on the same target at once; their inputs are
# added up. Each target works on a copy of its seeds in build/fuzz/long/TARGET/, so the committed
# corpus stays as it is; a crash, leak, timeout or out-of-memory input stays there too and is
# named in the table. Exit status 1 when anything was found, 2 on wrong use.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: $0 SECONDS [JOBS] [TARGET...]" >&2
    exit 2
}
[ $# -ge 1 ] || usage
seconds=$1
shift
jobs=1
if [ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]]; then
    jobs=$1
    shift
fi
[[ $seconds =~ ^[1-9][0-9]*$ && $jobs =~ ^[1-9][0-9]*$ ]] || usage

all_targets=(zr8_fuzz_poll_input zr8_fuzz_frame_reader zr8_fuzz_capture_reader
    zr8_fuzz_panel_profile zr8_fuzz_report_fields zr8_fuzz_port_map zr8_fuzz_send_command)
if [ $# -ge 1 ]; then
    targets=("$@")
else
    targets=("${all_targets[@]}")
fi
for target in "${targets[@]}"; do
    [[ " ${all_targets[*]} " == *" $target "* ]] || { echo "unknown target: $target" >&2; exit 2; }
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=$PWD/build/fuzz
rows=()
total_inputs=0
total_seconds=0
found=0
for target in "${targets[@]}"; do
    seeds=fuzz/corpus/${target#zr8_fuzz_}
    work=$build/long/$target
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/findings"
    cp "$seeds"/* "$work/corpus/"
    echo "=== $target: $seconds s, $jobs job(s) ==="
    parallel=()
    if [ "$jobs" -gt 1 ]; then
        # Every job writes its log to fuzz-N.log in the folder it starts in.
        parallel=(-jobs="$jobs" -workers="$jobs")
    fi
    start=$(date +%s%N)
    status=0
    (cd "$work" && "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -timeout=10 "${parallel[@]}" -artifact_prefix="$work/findings/" "$work/corpus" \
        >"$work/run.log" 2>&1) || status=$?
    elapsed=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.1f", ns / 1e9 }')
    # With jobs, the run log repeats the jobs' logs: count each job once.
    logs=("$work/run.log")
    if [ "$jobs" -gt 1 ]; then
        logs=("$work"/fuzz-*.log)
    fi
    inputs=0
    for log in "${logs[@]}"; do
        [ -f "$log" ] || continue
        while read -r count; do
            inputs=$((inputs + count))
        done < <(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    done
    findings=$(find "$work/findings" -type f | sort | tr '\n' ' ')
    if [ -n "$findings" ]; then
        found=1
        finding=$findings
    elif [ "$status" -ne 0 ]; then
        found=1
        finding="exit status $status, no input kept: see $work/run.log"
    else
        finding=none
    fi
    rate=$(awk -v n="$inputs" -v s="$elapsed" 'BEGIN { printf "%d", n / s }')
    rows+=("$(printf '%-26s %12d %10d %8.0f  %s' "$target" "$inputs" "$rate" "$elapsed" "$finding")")
    total_inputs=$((total_inputs + inputs))
    total_seconds=$(awk -v a="$total_seconds" -v b="$elapsed" 'BEGIN { printf "%.1f", a + b }')
done

echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $jobs job(s) per target"
printf '%-26s %12s %10s %8s  %s\n' target inputs inputs/s seconds finding
for row in "${rows[@]}"; do
    echo "$row"
done
printf '%-26s %12d %10d %8.0f\n' total "$total_inputs" \
    "$(awk -v n="$total_inputs" -v s="$total_seconds" 'BEGIN { printf "%d", n / s }')" \
    "$total_seconds"
exit "$found"
