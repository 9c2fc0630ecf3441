#!/usr/bin/env bash
# GetNext walk of one snmpd's MIB, through the WinSNMP layer (bench_walk) and with
# `snmpwalk -v1`, in one run. The two sides take turns going first; each round's
# time ratio is printed with min / median / max (goal: median <= 1.00). Also
# prints the layer's processor time per variable walked, the figure the
# many-windows benchmark compares the console's cost per reply with.
#   bench/walk/run.sh [BUILD_DIR]
#   ORLIX_BENCH_ROOT    subtree to walk (default 1.3.6.1.2.1)
#   ORLIX_BENCH_ROUNDS  rounds, each one walk of each kind (default 25: on a
#                       shared machine one round's ratio spreads over 0.7 to
#                       1.4 even with snmpwalk on both sides, and the median of
#                       9 such rounds still over about +-10 %)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
root=${ORLIX_BENCH_ROOT:-1.3.6.1.2.1}
rounds=${ORLIX_BENCH_ROUNDS:-25}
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
SNMP_PERSISTENT_DIR=$tmp/persist SNMPCONFPATH=$tmp/none \
  snmpd -f -C -c "$tmp/snmpd.conf" -Lf "$tmp/snmpd.log" -p "$tmp/snmpd.pid" "udp:127.0.0.1:$port" &
snmpd_pid=$!
for _ in $(seq 1 100); do
  snmpget -v1 -c public -r0 -t0.2 -On "127.0.0.1:$port" 1.3.6.1.2.1.1.1.0 >/dev/null 2>&1 && break
  sleep 0.1
done

export ORLIX_SNMP_AGENT_PORT=$port
now() { date +%s%N; }
layer_side() {
  local t0 t1 out
  t0=$(now)
  out=$("$driver" 127.0.0.1 public "$root")
  t1=$(now)
  echo "layer $((t1 - t0)) $out" >>"$tmp/times"
}
walk_side() {
  local t0 t1 n
  t0=$(now)
  # Numeric OIDs, no MIB files: snmpwalk prints what it walks and nothing else.
  n=$(snmpwalk -v1 -c public -On -Oq -M "$tmp/none" -m "" "127.0.0.1:$port" "$root" 2>/dev/null | wc -l)
  t1=$(now)
  echo "walk $((t1 - t0)) $n" >>"$tmp/times"
}
: >"$tmp/times"
for r in $(seq 1 "$rounds"); do
  if [ $((r % 2)) -eq 1 ]; then layer_side; walk_side; else walk_side; layer_side; fi
done

python3 - "$tmp/times" "$rounds" <<'PY'
import statistics, sys
layer, walk, cpu = [], [], []
lc = wc = 0
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == "layer":
        layer.append(int(f[1]) / 1e6); lc = int(f[2]); cpu.append(float(f[3]))
    else:
        walk.append(int(f[1]) / 1e6); wc = int(f[2])
ratios = [a / b for a, b in zip(layer, walk)]
mmm = lambda v: f"min {min(v):8.1f}  median {statistics.median(v):8.1f}  max {max(v):8.1f}"
print(f"walk of {lc} variables through the layer, {wc} with snmpwalk; {sys.argv[2]} rounds, sides alternating first")
print(f"layer    ms per walk: {mmm(layer)}")
print(f"snmpwalk ms per walk: {mmm(walk)}")
print(f"ratio layer/snmpwalk: min {min(ratios):.3f}  median {statistics.median(ratios):.3f}  max {max(ratios):.3f} (goal: median <= 1.00)")
per = [c / lc * 1e6 for c in cpu] if lc else [0]
print(f"layer processor time per variable: min {min(per):.1f} us  median {statistics.median(per):.1f} us  max {max(per):.1f} us")
PY
