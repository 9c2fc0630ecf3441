#!/usr/bin/env bash
# Trap recording benchmarks against real peers.
# Burst: 10,000 unpaced v1 traps to the console and to snmptrapd (same receive
# buffer) in one run; prints received/recorded counts and the console's
# recording rate against the raw ODBC insert rate, with the trap window shown
# and then minimised (the list not drawn).
# Outage: a steady trap stream while the trap table is out of reach for
# SECONDS (15): SQLite file locked, SQLite file deleted and its data source
# written again, PostgreSQL stopped, PostgreSQL frozen; prints lines sent,
# stored and lost and the longest stall of the user-interface thread.
#   bench/traps/run.sh [COUNT [SECONDS]]     (build folder: ORLIX_BUILD_DIR, default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${ORLIX_BUILD_DIR:-build}
cmake --build "$build" --target bench_traps >/dev/null
export QT_QPA_PLATFORM=offscreen
bench="$build/bench/traps/bench_traps"
"$bench" burst "${1:-10000}"
"$bench" burst "${1:-10000}" --minimised
for kind in sqlite-lock sqlite-delete pg-stop pg-freeze; do
  "$bench" outage "$kind" "${2:-15}"
done
