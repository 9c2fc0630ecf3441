#!/usr/bin/env bash
# Start-up benchmark: the console (password on the command line, its own
# ORLIX_HOME set up as scripts/run does) against a bare toolkit program with a
# main window and an MDI area, from exec to the main window mapped, under Xvfb.
#   bench/startup/run.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-20}
cmake --build "$build" --target orlix orlix-password orlix-trapdsn bench_startup bench_startup_bare >/dev/null

home=$(mktemp -d /tmp/orlix-bench-startup-XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
export ORLIX_HOME=$home
unset QT_QPA_PLATFORM XDG_RUNTIME_DIR
password=bench-pw
printf '%s\n%s\n' "$password" "$password" | "$build/tools/password/orlix-password" --stdin >/dev/null
"$build/tools/trapdsn/orlix-trapdsn" >/dev/null

# A free display of our own; Xvfb writes its number to the given descriptor.
exec 5< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&5
read -r display <&5
export DISPLAY=:$display

"$build/bench/startup/bench_startup" "$rounds" \
  console "Velkora Orlix" "$PWD/$build/console/orlix" "$password" -- \
  bare "bare toolkit program" "$PWD/$build/bench/startup/bench_startup_bare"
