#!/usr/bin/env bash
# Many windows: one poll cycle of N RV5300 windows against N agents (snmpd
# instances on 127.0.0.10 and up, each serving the RV5300 data set of the
# tests), for N = 1, 10 and 50, against the same requests made by N x 5
# concurrent `snmpwalk -v1` processes (one per walk root, each walking on to the
# end of the agent's MIB as the console's walks do). Rounds alternate which
# side goes first; each figure is given as min / median / max. Also prints the
# console's processor time per reply next to the per-variable processor time
# of the plain layer walk (bench/walk), and one RV6500 window's resident memory.
#   bench/manywindows/run.sh            (build folder: ORLIX_BUILD_DIR, default build)
#   ORLIX_BENCH_ROUNDS   rounds per N (default 5)
#   ORLIX_BENCH_WINDOWS  the values of N (default "1 10 50")
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${ORLIX_BUILD_DIR:-build}
rounds=${ORLIX_BENCH_ROUNDS:-5}
counts=${ORLIX_BENCH_WINDOWS:-1 10 50}
cmake --build "$build" --target bench_manywindows bench_walk >/dev/null
driver=$build/bench/manywindows/bench_manywindows
max=0
for n in $counts; do [ "$n" -gt "$max" ] && max=$n; done

tmp=$(mktemp -d /tmp/orlix-bench-windows-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 bench/manywindows/make_snmpd_conf.py tests/models/data/rv5300.snmprec >"$tmp/rv5300.conf"
python3 bench/manywindows/make_snmpd_conf.py tests/models/data/rv6500.snmprec >"$tmp/rv6500.conf"
mkdir -p "$tmp/none"
start_agent() {  # config address
  mkdir -p "$tmp/persist-$2"
  SNMP_PERSISTENT_DIR=$tmp/persist-$2 SNMPCONFPATH=$tmp/none \
    snmpd -f -C -c "$1" -M "$tmp/none" -m "" -Lf "$tmp/snmpd-$2.log" "udp:$2:$port" &
  pids+=($!)
}
address() { echo "127.0.0.$((10 + $1))"; }
for i in $(seq 0 $((max - 1))); do start_agent "$tmp/rv5300.conf" "$(address "$i")"; done
rv6500=127.0.0.$((10 + max))
start_agent "$tmp/rv6500.conf" "$rv6500"
for i in $(seq 0 "$max"); do
  a=$(address "$i")
  for _ in $(seq 1 100); do
    snmpget -v1 -c public -r0 -t0.2 -On -M "$tmp/none" -m "" "$a:$port" 1.3.6.1.4.1.232.12.2.2.1.0 >/dev/null 2>&1 && break
    sleep 0.1
  done
done
export ORLIX_SNMP_AGENT_PORT=$port ORLIX_SNMP_RETRIES=0 ORLIX_SNMP_TIMEOUT=5000 QT_QPA_PLATFORM=offscreen

roots="1.3.6.1.4.1.318.1.1.1 1.3.6.1.4.1.1597 1.3.6.1.4.1.1050.25 1.3.6.1.4.1.232.12 1.3.6.1.4.1.1098.104"
now() { date +%s%N; }
console_side() {  # N
  "$driver" --type 1 --windows "$1" --first 127.0.0.10 --cycles 1 | sed "s/^/$1 /" >>"$tmp/console"
}
walk_side() {  # N
  local t0 t1 i r
  t0=$(now)
  for i in $(seq 0 $(($1 - 1))); do
    for r in $roots; do
      # -CE past every OID: the walk goes on to the end of the agent's MIB.
      snmpwalk -v1 -c public -On -Oq -M "$tmp/none" -m "" -CE 2 "$(address "$i"):$port" "$r" >"$tmp/out-$i-${r//./_}" 2>/dev/null &
    done
  done
  wait $(jobs -p | grep -v -F -x -f <(printf '%s\n' "${pids[@]}")) 2>/dev/null || true
  t1=$(now)
  # Each walk's variables, plus the end-of-MIB reply that ends it.
  local lines
  lines=$(cat "$tmp"/out-* | grep -vc "End of MIB" || true)
  rm -f "$tmp"/out-*
  echo "$1 walk $(((t1 - t0) / 1000)) $((lines + $1 * 5))" >>"$tmp/walks"
}
: >"$tmp/console"
: >"$tmp/walks"
for n in $counts; do
  for r in $(seq 1 "$rounds"); do
    if [ $((r % 2)) -eq 1 ]; then console_side "$n"; walk_side "$n"; else walk_side "$n"; console_side "$n"; fi
  done
done

# One RV6500 window's resident memory: the console with 21 windows (all on the
# one RV6500 agent, every variable answered) less the console with 1, over 20.
"$driver" --type 2 --windows 1 --first "$rv6500" --memory >"$tmp/mem1" 2>/dev/null
"$driver" --type 2 --windows 21 --first "$rv6500" --memory >"$tmp/mem21" 2>/dev/null

walk_cpu=$(ORLIX_BENCH_ROUNDS=5 bash bench/walk/run.sh "$build" | sed -n 's/^layer processor time per variable: .*median \([0-9.]*\) us.*/\1/p')

python3 - "$tmp/console" "$tmp/walks" "$tmp/mem1" "$tmp/mem21" "${walk_cpu:-0}" "$rounds" <<'PY'
import statistics, sys
console, walks = {}, {}
for line in open(sys.argv[1]):
    n, _, wall, replies, cpu = line.split()
    console.setdefault(int(n), []).append((float(wall), int(replies), float(cpu)))
for line in open(sys.argv[2]):
    n, _, us, replies = line.split()
    walks.setdefault(int(n), []).append((int(us) / 1000.0, int(replies)))
mmm = lambda v: "%8.1f %8.1f %8.1f" % (min(v), statistics.median(v), max(v))
print("one poll cycle of N RV5300 windows, N agents (snmpd), %s rounds, sides alternating first" % sys.argv[6])
print("%4s %-34s %-28s %-28s %s" % ("N", "console cycle ms (min med max)", "snmpwalk x5N ms (min med max)",
                                   "ratio console/snmpwalk", "replies console / snmpwalk"))
base = None
for n in sorted(console):
    cw = [c[0] for c in console[n]]
    ww = [w[0] for w in walks[n]]
    ratios = [a / b for a, b in zip(cw, ww)]
    if base is None:
        base = statistics.median(cw)
    print("%4d %-34s %-28s %-28s %d / %d" % (n, mmm(cw), mmm(ww), "%.2f %.2f %.2f" % (min(ratios), statistics.median(ratios), max(ratios)),
                                          console[n][0][1], walks[n][0][1]))
print()
print("cycle time against one window (goal at most 1.5):")
for n in sorted(console):
    print("  N=%-3d %.2f" % (n, statistics.median([c[0] for c in console[n]]) / base))
walk_cpu = float(sys.argv[5])
print()
print("console processor time per reply (min med max, us), against the layer walk's %.1f us per variable (goal at most twice):" % walk_cpu)
for n in sorted(console):
    per = [c[2] / c[1] for c in console[n]]
    print("  N=%-3d %s   ratio %.2f" % (n, mmm(per), statistics.median(per) / walk_cpu if walk_cpu else 0))
m1 = open(sys.argv[3]).read().split()
m21 = open(sys.argv[4]).read().split()
if len(m1) == 4 and len(m21) == 4:
    per_window = (int(m21[3]) - int(m1[3])) / 20.0 / 1024
    print()
    print("RV6500 window resident memory: %.2f MB per window (console with 1 window %.1f MB, with 21 %.1f MB; goal at most 0.5 MB)"
          % (per_window, int(m1[3]) / 1024, int(m21[3]) / 1024))
PY
