#!/usr/bin/env bash
# A PostgreSQL server of the tests' own: a cluster in a temporary folder, listening only on a Unix
# socket in that folder, run as an ordinary user (the server refuses root: as root the cluster
# belongs to the system user zr8pg, made here when missing).
#
#   pg_server.sh start STATE   makes and starts the cluster; writes the store URL to STATE/url
#   pg_server.sh stop STATE    stops it and removes its folder (fine when nothing runs)
#   pg_server.sh halt STATE    stops the server, keeping its cluster (an outage)
#   pg_server.sh resume STATE  starts the halted cluster again
#
# STATE is a folder the caller owns (the build folder's); the cluster's own folder is under /tmp,
# because a socket path is limited to about 100 bytes.
set -euo pipefail

command=${1:?usage: pg_server.sh start|stop|halt|resume STATE}
state=${2:?usage: pg_server.sh start|stop|halt|resume STATE}
database=zr8test

bindir=${ZR8_PG_BINDIR:-}
if [ -z "$bindir" ]; then
    # Debian keeps the server's programs off PATH, one folder per major version: the newest.
    bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/pg_ctl" ]; then
    echo "pg_server.sh: no PostgreSQL server programs under /usr/lib/postgresql (scripts/setup.sh installs them)" >&2
    exit 1
fi

as_owner=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
    owner=zr8pg
    if ! id -u "$owner" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$owner"
    fi
    as_owner=(runuser -u "$owner" --)
fi

cluster_of() { cat "$state/cluster" 2>/dev/null || true; }

start_server() {
    local cluster=$1
    # -w waits until the server takes connections (pg_ctl asks it, as pg_isready does); the log
    # stays in the cluster's folder for a failing run to show.
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 120 \
        -o "-k $cluster -c listen_addresses='' -c fsync=off -c max_connections=60" start >/dev/null \
        || { cat "$cluster/server.log" >&2; return 1; }
    "$bindir/pg_isready" -q -h "$cluster" -d "$database" -U "$owner" -t 60 || true
}

stop_server() {
    local cluster=$1
    if [ -n "$cluster" ] && [ -f "$cluster/data/postmaster.pid" ]; then
        "${as_owner[@]}" "$bindir/pg_ctl" -D "$cluster/data" -m fast -w -t 120 stop >/dev/null || true
    fi
}

case "$command" in
start)
    mkdir -p "$state"
    # A cluster a crashed run left behind is stopped and removed first.
    old=$(cluster_of)
    stop_server "$old"
    [ -n "$old" ] && rm -rf "$old"
    cluster=$(mktemp -d /tmp/zr8-pg.XXXXXX)
    echo "$cluster" >"$state/cluster"
    chmod 0755 "$cluster"
    [ "${#as_owner[@]}" -eq 0 ] || chown "$owner" "$cluster"
    # Trust on the socket alone: the folder is the cluster owner's, nothing listens on a network.
    "${as_owner[@]}" "$bindir/initdb" -D "$cluster/data" -U "$owner" -A trust -E UTF8 \
        --locale=C.UTF-8 >"$cluster/initdb.log" 2>&1 || { cat "$cluster/initdb.log" >&2; exit 1; }
    start_server "$cluster"
    "$bindir/createdb" -h "$cluster" -U "$owner" "$database"
    # libpq's URI form: an empty host part, the socket folder as a parameter.
    echo "postgresql://$owner@/$database?host=$cluster" >"$state/url.new"
    mv "$state/url.new" "$state/url"
    echo "PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') on $cluster"
    ;;
halt | resume)
    cluster=$(cluster_of)
    [ -n "$cluster" ] || { echo "pg_server.sh: no cluster in $state" >&2; exit 1; }
    if [ "$command" = halt ]; then
        stop_server "$cluster"
    else
        start_server "$cluster"
    fi
    ;;
stop)
    cluster=$(cluster_of)
    stop_server "$cluster"
    [ -n "$cluster" ] && rm -rf "$cluster"
    rm -f "$state/cluster" "$state/url"
    ;;
*)
    echo "pg_server.sh: unknown command $command" >&2
    exit 2
    ;;
esac
