#!/usr/bin/env bash
# GetNext walk of one snmpd's MIB, through the WinSNMP layer (bench_walk) and with
# `snmpwalk -v1`, back to back in one run; prints the time ratio (goal <= 1.05).
#   bench/walk/run.sh [BUILD_DIR]
#   ORLIX_BENCH_ROOT    subtree to walk (default 1.3.6.1.2.1)
#   ORLIX_BENCH_ROUNDS  walks of each kind, alternating (default 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
root=${ORLIX_BENCH_ROOT:-1.3.6.1.2.1}
rounds=${ORLIX_BENCH_ROUNDS:-5}
driver=$build/bench/walk/bench_walk
[ -x "$driver" ] || { echo "build $driver first (cmake --build $build --target bench_walk)" >&2; exit 1; }

tmp=$(mktemp -d /tmp/orlix-bench-walk-XXXXXX)
snmpd_pid=
cleanup() {
  [ -n "$snmpd_pid" ] && kill "$snmpd_pid" 2>/dev/null && wait "$snmpd_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# snmpd with its own minimal configuration only (-C), on loopback, state in $tmp.
cat > "$tmp/snmpd.conf" <<CONF
rocommunity public 127.0.0.1
CONF
mkdir -p "$tmp/persist" "$tmp/none"
export SNMP_PERSISTENT_DIR=$tmp/persist SNMPCONFPATH=$tmp/none
snmpd -f -C -c "$tmp/snmpd.conf" -Lf "$tmp/snmpd.log" -p "$tmp/snmpd.pid" "udp:127.0.0.1:$port" &
snmpd_pid=$!
for _ in $(seq 1 100); do
  snmpget -v1 -c public -r0 -t0.2 -On "127.0.0.1:$port" 1.3.6.1.2.1.1.1.0 >/dev/null 2>&1 && break
  sleep 0.1
done

export ORLIX_SNMP_AGENT_PORT=$port
now() { date +%s%N; }
layer_ns=0
walk_ns=0
for _ in $(seq 1 "$rounds"); do
  t0=$(now)
  layer_count=$("$driver" 127.0.0.1 public "$root")
  t1=$(now)
  walk_count=$(snmpwalk -v1 -c public -On -Oq "127.0.0.1:$port" "$root" 2>/dev/null | wc -l)
  t2=$(now)
  layer_ns=$((layer_ns + t1 - t0))
  walk_ns=$((walk_ns + t2 - t1))
done

python3 - "$layer_ns" "$walk_ns" "$layer_count" "$walk_count" "$rounds" <<'PY'
import sys
layer, walk, lc, wc, rounds = (int(x) for x in sys.argv[1:])
print(f"walk of {lc} variables (snmpwalk: {wc}), {rounds} rounds each")
print(f"layer    {layer / rounds / 1e6:9.1f} ms per walk")
print(f"snmpwalk {walk / rounds / 1e6:9.1f} ms per walk")
print(f"ratio layer/snmpwalk = {layer / walk:.3f} (goal <= 1.05)")
PY
