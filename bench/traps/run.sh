#!/usr/bin/env bash
# Trap recording benchmark: 10,000 unpaced v1 traps to the console and to
# snmptrapd in one run; prints received/recorded counts and the console's
# recording rate against the raw ODBC insert rate, with the trap window shown
# and then minimised (the list not drawn).
#   bench/traps/run.sh [COUNT]     (build folder: ORLIX_BUILD_DIR, default build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${ORLIX_BUILD_DIR:-build}
cmake --build "$build" --target bench_traps >/dev/null
export QT_QPA_PLATFORM=offscreen
"$build/bench/traps/bench_traps" "${1:-10000}"
"$build/bench/traps/bench_traps" "${1:-10000}" --minimised
