#!/usr/bin/env bash
# Runs a test program with ZR8_TEST_POSTGRES_URL set from the file the server fixture wrote
# (tests/results/pg_server.sh). With no file the variable is set but empty, so a case that needs
# the server fails saying the fixture did not start, instead of passing by skipping; listing the
# cases (at build time, before any server) needs nothing.
set -euo pipefail
url_file=$1
shift
if [ -f "$url_file" ]; then
    ZR8_TEST_POSTGRES_URL=$(cat "$url_file")
else
    ZR8_TEST_POSTGRES_URL=
fi
export ZR8_TEST_POSTGRES_URL
export ZR8_TEST_POSTGRES_STATE=$(dirname "$url_file")
exec "$@"
