#!/usr/bin/env bash
# The results store's figures, both engines in one run: a PostgreSQL server of its own (as the
# tests start one: tests/results/pg_server.sh, stopped at the end) and SQLite files. Options go
# to the program: --reports N (import, default 5000), --runs N (the large store, default
# 100000), --items N (default 112), --repeat N (each query, default 7).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench --target zr8-results-bench
state=$(mktemp -d)
trap 'tests/results/pg_server.sh stop "$state"; rm -rf "$state"' EXIT
tests/results/pg_server.sh start "$state"
echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(uname -sr)"
build/bench/bench/results/zr8-results-bench --postgres "$(cat "$state/url")" "$@"
